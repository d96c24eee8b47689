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
