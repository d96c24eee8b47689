// draw.h -- immediate-mode drawing helpers and plane geometry shared by the
// display modes, the rings, the sweep and the layers.
//
// Coordinates are screen (GL) units: x right, y up, the view spanning
// -viewWidth..viewWidth by -viewHeight..viewHeight (g_radarView). Angles are
// radians clockwise from +y. Filled polygons go through one GLU tessellator
// and one vertex array, both kept for the life of the process.
// Single engine thread only; every Draw_ call needs the current GL context.
#pragma once

// One point of the arrays that layers and overlays keep for drawing; every
// array operation here skips a point whose `visible` is exactly 0.
struct DrawPoint {
    float x;
    float y;
    float visible;
};

// ---- Colour
// (r, g, b) x intensity; opaque when transparency is exactly 0, else alpha
// 1 - transparency.
void Draw_setColor(float r, float g, float b, float intensity, float transparency);
// 0x00BBGGRR, each byte / 255, opaque.
void Draw_setColorRgb(int rgb);

// ---- Filled shapes (blend non-zero: alpha blending for this shape only)
void Draw_quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
               short blend);
void Draw_rect(float x1, float y1, float x2, float y2, short blend);
// Centred on (cx, cy), turned clockwise by angle about its centre.
void Draw_rotatedRect(float cx, float cy, float width, float height, float angle, short blend);
// Fills the polygon of the visible points; concave and self-touching
// outlines fill too. Nothing when count < 3 or points is null.
void Draw_filledPolygon(int count, const DrawPoint* points);
// Open and close one polygon with one contour on the shared tessellator;
// Draw_filledPolygon uses them around its vertices.
void Draw_beginPolygon();
void Draw_endPolygon();

// ---- Lines and marks
// Line loop (closed non-zero) or strip through the visible points; nothing
// when count < 3 or points is null.
void Draw_outline(int count, const DrawPoint* points, int closed);
// Line strip through the visible points; nothing when count < 2 or points is null.
void Draw_polyline(int count, const DrawPoint* points);
// Pattern 0xAAAA repeated `factor` times per bit; leaves stippling on.
void Draw_setStipple(int factor);
// Draw_polyline with the stipple of `factor`; stippling is off afterwards.
void Draw_stippledPolyline(int count, const DrawPoint* points, int factor);
// Vertical and horizontal strokes of length size through (x, y).
void Draw_cross(float x, float y, short size);
void Draw_point(float x, float y);
// The outline of the square of half side `half` about (x, y), 1 px wide.
void Draw_squareOutline(float x, float y, float half);
// Line smoothing with its blending when on is non-zero; the result goes to
// Draw_endSmooth, which undoes only what was switched on.
bool Draw_beginSmooth(int on);
void Draw_endSmooth(bool on);

// ---- Discs
// A filled disc about (x, y): a triangle fan from the centre through n + 1
// rim points (the last closes the circle) and back to the centre; n is
// clamped to 1..300. Its vertices have depth z.
void Draw_fan(int x, int y, int r, int segments, float z = 0.0f);

// ---- Bitmap text
// Text in GLUT's 12-point Helvetica, in the colour (r, g, b), as
// glRasterPos2f(x, y) and glutBitmapCharacter draw it (nothing when the
// raster position is not valid). The GL colour and the matrices are left
// as they were. Strings given between Draw_beginTextBatch and
// Draw_endTextBatch are drawn together, placed with the matrices in force
// when they are drawn: at the end, or earlier when text or (through
// Draw_batchColor) anything else of another colour comes. While blending is
// on at the begin, every string is drawn at once. The view must be the
// whole window, as the engine's is.
void Draw_beginTextBatch();
void Draw_endTextBatch();
void Draw_bitmapText(float x, float y, float r, float g, float b, const char* text);
// A batch for a run of strings with nothing else drawn in between (no
// Draw_batchColor either): it opens whatever the blending, and
// Draw_bitmapTextNow joins it. Draw_endTextBatch ends it.
void Draw_beginTextRun();
// The string drawn at once, as Draw_bitmapText draws it outside a batch,
// even while a batch is open; inside a run it joins the run. False, with
// nothing drawn, while an open batch holds strings (they are to be drawn
// after this one).
bool Draw_bitmapTextNow(float x, float y, float r, float g, float b, const char* text);
// glColor3f(r, g, b) for what follows, after the batch's text of another colour.
void Draw_batchColor(float r, float g, float b);
// Draw_squareOutline in the colour of the last Draw_batchColor: inside an
// open batch it is drawn with the batch, before its text of that colour
// (as it came before it); at once in a run of strings or outside a batch.
void Draw_batchSquareOutline(float x, float y, float half);

// ---- Lone quads
// Mesa draws a textured quad given on its own and the same quad within a
// run of quads (one draw) to texels a step apart. To draw quads exactly as
// if each were drawn alone, call Draw_nextLoneQuad after each one's glEnd,
// between Draw_beginLoneQuads and Draw_endLoneQuads: it ends the draw by
// flipping the alpha test's reference, which the picture does not use
// while the test is off. The end restores the reference.
void Draw_beginLoneQuads();
void Draw_nextLoneQuad();
void Draw_endLoneQuads();

// ---- Sprites
// A textured quad and, over it, a translucent disc.
struct DrawSprite {
    float x, y;           // quad centre, screen units
    float half;           // quad half size
    float grey;           // quad colour (grey, grey, grey); texture corners (0,0) .. (1,1)
    int   texture;        // GL texture name of the quad
    int   discX, discY;   // disc centre
    int   discRadius;     // 0: no disc
    int   discSegments;   // segments of the disc outline (Draw_fan)
    float discColor[4];   // r, g, b, a, blended with source alpha
};
// Outside a batch a sprite is drawn at once: texturing on, the quad,
// texturing off; then blending on, the disc, blending off. Inside a batch
// the sprites are drawn together to the same pixels, at the end or at
// Draw_flushSprites (the batch borrows the depth buffer; it draws them one
// by one when depth is in use or the view is not orthographic). A caller
// that draws anything else in between flushes first. The GL colour ends as
// the last sprite leaves it.
void Draw_sprite(const DrawSprite& sprite);
void Draw_beginSpriteBatch();
void Draw_flushSprites();
void Draw_endSpriteBatch();

// ---- Window coordinates
// Object coordinates that are window pixels of the viewport vp (x, y, w,
// h), pushed on both matrix stacks; the pop restores both.
void Draw_pushWindowMatrices(const int vp[4]);
void Draw_popWindowMatrices();

// 1 when the circle of radius r about (x, y) is not wholly inside the view.
int  Draw_isOutOfView(int x, int y, int r);

// The empty step for slots of type void(). Calling a function through a
// pointer of another type is undefined, so each module that has hook slots
// of another type defines a typed no-op of its own beside that type.
void Draw_noop();

// ---- Plane geometry (double precision unless said otherwise)
double Geom_distance(double x1, double y1, double x2, double y2);
double Geom_distanceSquared(double x1, double y1, double x2, double y2);
// (x, y) turned clockwise by angle about (cx, cy).
void   Geom_rotatePoint(double cx, double cy, float angle, double x, double y, float* outX,
                        float* outY);
// Bearing of point 2 seen from point 1: north (+y) 0, east pi/2, south pi,
// west -pi/2.
double Geom_bearing(double x1, double y1, double x2, double y2);
// (x + d sin a, y + d cos a).
void   Geom_polarOffset(double x, double y, double angle, double distance, double* outX,
                        double* outY);
// Crossings of the whole line through (x1, y1) and (x2, y2) with the circle,
// in single precision: 0, 1 (into out1) or 2 (out1 the one further along
// the direction from point 1 to point 2). 0 also when the two points are the
// same (no line) or an input is not finite.
int    Geom_segmentCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r,
                          float out1[2], float out2[2]);
