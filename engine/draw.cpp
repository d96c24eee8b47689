// draw.cpp -- immediate-mode drawing helpers and plane geometry.
//
// Every mode, overlay and layer draws through these. Most calls are one
// glBegin/glEnd pair; bitmap text and sprites can also be gathered in
// batches that draw the same picture with far fewer GL state changes. The
// state is in s_draw: one GLU tessellator and the vertex memory it reads,
// the glyphs read back for text, and the two batch queues.
//
// Sections: Colour, Filled shapes, Polygons, Lines and marks, Outline
// queue, Discs, Bitmap text, Strings kept whole, Text as quads, Lone
// quads, Sprites, View, Geometry.

#include "draw.h"

#include "radar.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GL/glut.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

constexpr int kCombineBlock = 256;             // vertices per block of the combine pool
constexpr int kMaxCombineVertices = 1 << 16;   // new vertices one polygon may ask for

constexpr int kMaxFanSegments = 300;   // segments of the largest disc outline
constexpr int kGlyphCodes = 256;       // character codes of a font (0 ends a string)
constexpr int kTextQueue = 1024;       // strings a text batch holds before it draws early
constexpr int kTextPool = 16384;       // characters of those strings
constexpr int kStringSlots = 4096;     // strings the string texture keeps (a power of two)
constexpr int kSpriteQueue = 4096;     // sprites a sprite batch holds before it draws early
constexpr int kOutlineQueue = 4096;    // outlines a text batch holds before it draws them early
constexpr int kOutlinePoints = 5;      // points of one outline's line strip

// A glyph read back from glutBitmapCharacter: the box of its set pixels.
struct Glyph {
    int16_t dx, dy;    // lower left of the box from the truncated raster position, pixels
    int16_t w, h;      // box size; 0 wide when the glyph sets no pixel
    int16_t s, t;      // lower left of the box in the glyph texture, texels
    float   advance;   // raster position step, pixels
    int32_t bits;      // first of its w x h mask bytes (0 or 255, rows from the bottom) in glyphBits
};

// A string kept whole in the string texture: drawn as one quad instead of
// one per glyph.
constexpr int kStringKeyChars = 24;   // longest string kept, its zero included
struct CachedString {
    char    key[kStringKeyChars];   // the string; empty marks a free slot
    int16_t s, t, w, h;             // its box in the string texture, texels; 0 wide: no pixel set
    int16_t dx, dy;                 // lower left of the box from the first glyph's truncated raster position
};

// One string of a text batch.
struct TextItem {
    float x, y;       // raster position, object coordinates
    float rgb[3];     // colour
    int   start;      // first character in the pool
    int   length;     // characters
};

struct DrawState {
    GLUtesselator*       tess;            // shared tessellator, null until the first polygon
    int                  tessFailed;      // 1 when gluNewTess failed: polygons are not drawn
    int                  polygonOpen;     // 1 between Draw_beginPolygon and Draw_endPolygon
    std::vector<double>  vertices;        // x, y, 0 per point of the current polygon; only grows
    std::vector<double*> combineBlocks;   // blocks of kCombineBlock x, y, z triples; kept
    int                  combineUsed;     // triples handed out in the current polygon

    int   fanSegments;                    // segments of the cached unit circle, 0: none yet
    float fanCos[kMaxFanSegments + 1];    // cos of k 2pi/n, k = 0..n
    float fanSin[kMaxFanSegments + 1];    // sin of k 2pi/n

    int   glyphState;                     // 0 not read yet, 1 read, -1 unreadable: GLUT draws
    int   glyphTexW, glyphTexH;           // size of the glyph texture, texels
    Glyph glyphs[kGlyphCodes];
    std::vector<unsigned char> glyphBits; // masks of all glyphs, filled once
    int      textOpen;                    // 1 between Draw_beginTextBatch and Draw_endTextBatch
    int      textRun;                     // 1 between Draw_beginTextRun and Draw_endTextBatch
    int      textCount;                   // queued strings
    int      textChars;                   // pool characters in use
    TextItem text[kTextQueue];
    char     textPool[kTextPool];
    float    textPlace[2 * kTextQueue];   // window raster position of each string; x NaN: invalid
    int      textSlot[kTextQueue];        // string slot of each string; -1: drawn glyph by glyph

    int          stringTexReady;          // 1 once the string texture exists
    int          stringCount;             // slots in use
    int          shelfX, shelfY, shelfH;  // where the next string goes in the string texture
    CachedString strings[kStringSlots];   // open addressing on a hash of the string
    std::vector<unsigned char> stringBits;   // one string's mask while it is composed

    int     loneFunc;                     // alpha test function before Draw_beginLoneQuads
    GLfloat loneRef;                      // and its reference
    int     loneFlip;                     // which of the two references is set

    int        spriteOpen;                // 1 between Draw_beginSpriteBatch and Draw_endSpriteBatch
    int        spriteCount;               // queued sprites
    DrawSprite sprites[kSpriteQueue];
    float      quadXyz[3 * 4 * kSpriteQueue];   // the queued quads' corners, for one vertex array
    float      quadSt[2 * 4 * kSpriteQueue];    // and their texture corners
    float      quadRgb[3 * 4 * kSpriteQueue];   // and their greys
    GLint      drawFirst[kSpriteQueue];         // first vertex of each quad or disc of one multi-draw
    GLsizei    drawCount[kSpriteQueue];         // and its vertices
    int     outlineCount;                                // outlines a text batch holds
    float   outlineRgb[3];                               // their colour
    GLint   outlineFirst[kOutlineQueue];                 // first point of each one's strip
    GLsizei outlineLength[kOutlineQueue];                // and its points
    float   outlineXy[2 * kOutlinePoints * kOutlineQueue];   // x, y of every point
    float   batchRgb[3];                                 // colour of the last Draw_batchColor

    std::vector<float>  discXyz;                // the discs' rim points, one disc after another; only grows
    std::vector<GLuint> discIndex;              // their triangles, three rim points each; only grows
    std::vector<int>    discCut;                // rim point indices of the cut of one disc
    int                 discCutSegments;        // segments that cut is for, 0: none yet
};

static DrawState s_draw;

// ---- Colour

void Draw_setColor(float r, float g, float b, float intensity, float transparency) {
    if (transparency == 0.0f) glColor3f(r * intensity, g * intensity, b * intensity);
    else glColor4f(r * intensity, g * intensity, b * intensity, 1.0f - transparency);
}

void Draw_setColorRgb(int rgb) {
    glColor3f((float)(rgb & 0xFF) / 255.0f, (float)((rgb >> 8) & 0xFF) / 255.0f,
              (float)((rgb >> 16) & 0xFF) / 255.0f);
}

// ---- Filled shapes

static void blendOn(short blend) {
    if (!blend) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void blendOff(short blend) {
    if (blend) glDisable(GL_BLEND);
}

void Draw_quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
               short blend) {
    blendOn(blend);
    glBegin(GL_QUADS);
    glVertex3f(x1, y1, 0);
    glVertex3f(x2, y2, 0);
    glVertex3f(x3, y3, 0);
    glVertex3f(x4, y4, 0);
    glEnd();
    blendOff(blend);
}

void Draw_rect(float x1, float y1, float x2, float y2, short blend) {
    blendOn(blend);
    glRectf(x1, y1, x2, y2);
    blendOff(blend);
}

void Draw_rotatedRect(float cx, float cy, float width, float height, float angle, short blend) {
    const float hw = width / 2, hh = height / 2;
    if (angle == 0.0f) {
        Draw_rect(cx - hw, cy - hh, cx + hw, cy + hh, blend);
        return;
    }
    float x[4], y[4];
    Geom_rotatePoint(cx, cy, angle, cx - hw, cy - hh, &x[0], &y[0]);
    Geom_rotatePoint(cx, cy, angle, cx + hw, cy - hh, &x[1], &y[1]);
    Geom_rotatePoint(cx, cy, angle, cx + hw, cy + hh, &x[2], &y[2]);
    Geom_rotatePoint(cx, cy, angle, cx - hw, cy + hh, &x[3], &y[3]);
    Draw_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], blend);
}

// ---- Polygons
//
// The tessellator cuts the outline into triangles. Where edges cross or
// touch (outlines from data files do) it asks the combine callback for a
// new vertex; those come from a pool that is reused from the next polygon
// on. Errors are ignored so that whatever the tessellator can make of a
// broken outline is still drawn.

static void GLAPIENTRY tessBegin(GLenum type) { glBegin(type); }
static void GLAPIENTRY tessVertex(void* data) { glVertex3dv((const GLdouble*)data); }
static void GLAPIENTRY tessEnd() { glEnd(); }
static void GLAPIENTRY tessError(GLenum) {}

// Null once the pool is full: the tessellator then gives the polygon up.
static double* combineVertex() {
    if (s_draw.combineUsed >= kMaxCombineVertices) return nullptr;
    const size_t block = (size_t)(s_draw.combineUsed / kCombineBlock);
    if (block >= s_draw.combineBlocks.size()) s_draw.combineBlocks.push_back(new double[3 * kCombineBlock]);
    double* v = s_draw.combineBlocks[block] + 3 * (s_draw.combineUsed % kCombineBlock);
    s_draw.combineUsed++;
    return v;
}

static void GLAPIENTRY tessCombine(GLdouble coords[3], void* [4], GLfloat [4], void** out) {
    double* v = combineVertex();
    if (v) {
        v[0] = coords[0];
        v[1] = coords[1];
        v[2] = coords[2];
    }
    *out = v;
}

static bool ensureTessellator() {
    if (s_draw.tess) return true;
    if (s_draw.tessFailed) return false;
    s_draw.tess = gluNewTess();
    if (!s_draw.tess) {
        s_draw.tessFailed = 1;
        return false;
    }
    gluTessCallback(s_draw.tess, GLU_TESS_BEGIN, (_GLUfuncptr)tessBegin);
    gluTessCallback(s_draw.tess, GLU_TESS_VERTEX, (_GLUfuncptr)tessVertex);
    gluTessCallback(s_draw.tess, GLU_TESS_END, (_GLUfuncptr)tessEnd);
    gluTessCallback(s_draw.tess, GLU_TESS_COMBINE, (_GLUfuncptr)tessCombine);
    gluTessCallback(s_draw.tess, GLU_TESS_ERROR, (_GLUfuncptr)tessError);
    return true;
}

void Draw_beginPolygon() {
    if (s_draw.polygonOpen) Draw_endPolygon();
    if (!ensureTessellator()) return;
    s_draw.combineUsed = 0;
    gluTessBeginPolygon(s_draw.tess, nullptr);
    gluTessBeginContour(s_draw.tess);
    s_draw.polygonOpen = 1;
}

// The triangles are drawn here, so the combine pool is free again after it.
void Draw_endPolygon() {
    if (!s_draw.polygonOpen) return;
    gluTessEndContour(s_draw.tess);
    gluTessEndPolygon(s_draw.tess);
    s_draw.polygonOpen = 0;
    s_draw.combineUsed = 0;
}

// The vertex array is sized before the polygon opens: the tessellator keeps
// pointers into it until Draw_endPolygon. Points that are not finite are
// left out like invisible ones; the tessellator has no answer for them.
void Draw_filledPolygon(int count, const DrawPoint* points) {
    if (count < 3 || !points) return;
    const size_t need = 3 * (size_t)count;
    if (s_draw.vertices.size() < need) s_draw.vertices.resize(need);
    double* v = s_draw.vertices.data();
    int n = 0;
    for (int i = 0; i < count; i++) {
        const DrawPoint& p = points[i];
        if (p.visible == 0.0f || !std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        v[3 * n] = p.x;
        v[3 * n + 1] = p.y;
        v[3 * n + 2] = 0.0;
        n++;
    }
    if (n < 3) return;
    Draw_beginPolygon();
    if (!s_draw.polygonOpen) return;
    for (int i = 0; i < n; i++) gluTessVertex(s_draw.tess, &v[3 * i], &v[3 * i]);
    Draw_endPolygon();
}

// ---- Lines and marks

static void visibleVertices(int count, const DrawPoint* points) {
    for (int i = 0; i < count; i++)
        if (points[i].visible != 0.0f) glVertex3f(points[i].x, points[i].y, 0);
}

void Draw_outline(int count, const DrawPoint* points, int closed) {
    if (count < 3 || !points) return;
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    visibleVertices(count, points);
    glEnd();
}

void Draw_polyline(int count, const DrawPoint* points) {
    if (count < 2 || !points) return;
    glBegin(GL_LINE_STRIP);
    visibleVertices(count, points);
    glEnd();
}

void Draw_setStipple(int factor) {
    glLineStipple(factor, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
}

void Draw_stippledPolyline(int count, const DrawPoint* points, int factor) {
    if (!points) return;
    Draw_setStipple(factor);
    Draw_polyline(count, points);
    glDisable(GL_LINE_STIPPLE);
}

void Draw_cross(float x, float y, short size) {
    const float h = size / 2.0f;
    glBegin(GL_LINES);
    glVertex3f(x, y - h, 0);
    glVertex3f(x, y + h, 0);
    glVertex3f(x - h, y, 0);
    glVertex3f(x + h, y, 0);
    glEnd();
}

void Draw_squareOutline(float x, float y, float half) {
    glLineWidth(1);
    glBegin(GL_LINE_STRIP);
    glVertex2f(x - half, y - half);
    glVertex2f(x + half, y - half);
    glVertex2f(x + half, y + half);
    glVertex2f(x - half, y + half);
    glVertex2f(x - half, y - half);
    glEnd();
}

void Draw_point(float x, float y) {
    glBegin(GL_POINTS);
    glVertex3f(x, y, 0);
    glEnd();
}

// Smoothed lines need blending; both are switched off again at the end so
// the fills drawn after them stay opaque.
bool Draw_beginSmooth(int on) {
    if (!on) return false;
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void Draw_endSmooth(bool on) {
    if (!on) return;
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

void Draw_noop() {}

// ---- Outline queue
//
// The square outlines of a text batch (Draw_batchSquareOutline) are a
// line strip each; queued, they go out in one multi-draw of the same strips
// in the same order, which sets the same pixels, before the batch's text
// of their colour (they came before it).

static void drawOutlines() {
    if (s_draw.outlineCount == 0) return;
    glLineWidth(1);
    glPushAttrib(GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glColor3f(s_draw.outlineRgb[0], s_draw.outlineRgb[1], s_draw.outlineRgb[2]);
    glEnableClientState(GL_VERTEX_ARRAY);
    const GLenum off[] = {GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY, GL_EDGE_FLAG_ARRAY};
    for (GLenum a : off) glDisableClientState(a);
    glVertexPointer(2, GL_FLOAT, 0, s_draw.outlineXy);
    glMultiDrawArrays(GL_LINE_STRIP, s_draw.outlineFirst, s_draw.outlineLength, s_draw.outlineCount);
    glPopClientAttrib();
    glPopAttrib();
    s_draw.outlineCount = 0;
}

// The outline's five corners, the first closing it, as Draw_squareOutline
// gives them.
static void queueOutline(float x, float y, float half) {
    if (s_draw.outlineCount >= kOutlineQueue) drawOutlines();
    const int n = s_draw.outlineCount++;
    const float xs[kOutlinePoints] = {x - half, x + half, x + half, x - half, x - half};
    const float ys[kOutlinePoints] = {y - half, y - half, y + half, y + half, y - half};
    for (int k = 0; k < kOutlinePoints; k++) {
        s_draw.outlineXy[2 * (kOutlinePoints * n + k)] = xs[k];
        s_draw.outlineXy[2 * (kOutlinePoints * n + k) + 1] = ys[k];
    }
    s_draw.outlineFirst[n] = kOutlinePoints * n;
    s_draw.outlineLength[n] = kOutlinePoints;
}

// ---- Discs

// The unit circle of n segments is kept: the discs of a frame share one size.
static void fanOutline(int n) {
    if (s_draw.fanSegments == n) return;
    for (int k = 0; k <= n; k++) {
        const double phi = 2.0 * M_PI * k / n;
        s_draw.fanCos[k] = (float)std::cos(phi);
        s_draw.fanSin[k] = (float)std::sin(phi);
    }
    s_draw.fanSegments = n;
}

static int fanSegments(int n) { return n < 1 ? 1 : (n > kMaxFanSegments ? kMaxFanSegments : n); }

// The rim's last point closes the circle; the centre ends the fan.
void Draw_fan(int x, int y, int r, int segments, float z) {
    const int n = fanSegments(segments);
    fanOutline(n);
    const float cx = (float)x, cy = (float)y, rf = (float)r;
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(cx, cy, z);
    for (int k = 0; k <= n; k++) glVertex3f(cx + rf * s_draw.fanCos[k], cy + rf * s_draw.fanSin[k], z);
    glVertex3f(cx, cy, z);
    glEnd();
}

// ---- Bitmap text
//
// GLUT draws a character with one glBitmap call, which costs Mesa about as
// much as a draw, and far more when other drawing is pending: a thousand
// labels in a full frame took tens of milliseconds. So the glyphs are read
// back once from a drawing of each, and the text of a batch becomes one
// primitive of textured quads (a quad per string once the string is kept
// whole, below), each at the pixels glBitmap would set, in the string's
// colour. Pixels of one colour come out the same in any order (every write
// is the same operation), so a batch holds text of one colour and is drawn
// before anything of another colour (Draw_batchColor) or at its end.

constexpr int    kGlyphCell    = 32;           // pixels of the capture cell of one glyph
constexpr int    kGlyphOrigin  = 10;           // raster position inside a capture cell, pixels
constexpr int    kGlyphTexW    = 256;          // width of the glyph texture, texels
constexpr GLuint kGlyphTexture = 0x54455854u;  // fixed name, far from the engine's 10 and 99
// glBitmap truncates the raster position plus this (Mesa, after SGI's GL),
// so a position a rounding error below a whole pixel counts as that pixel.
constexpr float  kBitmapEpsilon = 0.0001f;

static void* textFont() { return GLUT_BITMAP_HELVETICA_12; }

// Window coordinates as object coordinates, for the capture and the quads.
static void pushWindowMatrices(const GLint vp[4]) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

static void popWindowMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void Draw_pushWindowMatrices(const int vp[4]) { pushWindowMatrices(vp); }
void Draw_popWindowMatrices() { popWindowMatrices(); }

static void plainPixelStore() {
    const GLenum names[] = {GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                            GL_PACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST,
                            GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};
    for (GLenum n : names) glPixelStorei(n, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Fragment state under which glBitmap and a textured quad write the same:
// nothing but the colour, blending and the masks act on the fragments.
static void plainFragments() {
    const GLenum off[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST,
                          GL_FOG, GL_LIGHTING, GL_CULL_FACE, GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE,
                          GL_SCISSOR_TEST, GL_BLEND, GL_COLOR_LOGIC_OP};
    for (GLenum e : off) glDisable(e);
}

// The set pixels of glyph `code`, drawn at cell (cx, cy) of `pixels` (RGBA
// rows of `rowPixels`): its box and mask. False when a pixel lies on the
// cell's edge (the glyph may be larger than the cell).
static bool readGlyph(const std::vector<unsigned char>& pixels, int rowPixels, int cx, int cy,
                      Glyph* g, std::vector<unsigned char>* mask) {
    int x0 = kGlyphCell, y0 = kGlyphCell, x1 = -1, y1 = -1;
    for (int y = 0; y < kGlyphCell; y++)
        for (int x = 0; x < kGlyphCell; x++) {
            if (pixels[4 * ((size_t)(cy + y) * rowPixels + cx + x)] == 0) continue;
            if (x == 0 || y == 0 || x == kGlyphCell - 1 || y == kGlyphCell - 1) return false;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    mask->clear();
    if (x1 < 0) {
        g->dx = g->dy = g->w = g->h = 0;
        return true;
    }
    g->dx = (int16_t)(x0 - kGlyphOrigin);
    g->dy = (int16_t)(y0 - kGlyphOrigin);
    g->w = (int16_t)(x1 - x0 + 1);
    g->h = (int16_t)(y1 - y0 + 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            mask->push_back(pixels[4 * ((size_t)(cy + y) * rowPixels + cx + x)] != 0 ? 255 : 0);
    return true;
}

// Draws the glyphs white on black, cell by cell, into a corner of the draw
// buffer and reads them back; the corner is put back as it was. Returns
// false (text is then drawn by GLUT) when the view is smaller than a cell
// or a glyph does not fit its cell.
static bool captureGlyphs(std::vector<std::vector<unsigned char>>* masks) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    const int cols = std::min(vp[2] / kGlyphCell, 16), rows = std::min(vp[3] / kGlyphCell, 16);
    if (cols < 1 || rows < 1) return false;
    const int areaW = cols * kGlyphCell, areaH = rows * kGlyphCell;
    std::vector<unsigned char> saved((size_t)areaW * areaH * 4), pixels(saved.size());
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    plainPixelStore();
    plainFragments();
    glReadBuffer((GLenum)drawBuffer);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelZoom(1.0f, 1.0f);
    pushWindowMatrices(vp);
    glReadPixels(vp[0], vp[1], areaW, areaH, GL_RGBA, GL_UNSIGNED_BYTE, saved.data());

    bool ok = true;
    std::vector<unsigned char> mask;
    for (int first = 1; first < kGlyphCodes && ok; first += cols * rows) {
        glScissor(vp[0], vp[1], areaW, areaH);
        glEnable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glColor4f(1, 1, 1, 1);
        const int n = std::min(cols * rows, kGlyphCodes - first);
        for (int k = 0; k < n; k++) {
            const float x = (float)(vp[0] + (k % cols) * kGlyphCell + kGlyphOrigin) + 0.5f;
            const float y = (float)(vp[1] + (k / cols) * kGlyphCell + kGlyphOrigin) + 0.5f;
            glRasterPos2f(x, y);
            glutBitmapCharacter(textFont(), first + k);
        }
        glReadPixels(vp[0], vp[1], areaW, areaH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int k = 0; k < n && ok; k++) {
            Glyph* g = &s_draw.glyphs[first + k];
            ok = readGlyph(pixels, areaW, (k % cols) * kGlyphCell, (k / cols) * kGlyphCell, g, &mask);
            g->advance = (float)glutBitmapWidth(textFont(), first + k);
            (*masks)[first + k] = mask;
        }
    }
    // A quarter pixel in: the position is valid and the image's pixels are
    // the window's whole pixels from the corner.
    glRasterPos2f((float)vp[0] + 0.25f, (float)vp[1] + 0.25f);
    glDrawPixels(areaW, areaH, GL_RGBA, GL_UNSIGNED_BYTE, saved.data());
    popWindowMatrices();
    glPopClientAttrib();
    glPopAttrib();
    return ok;
}

// Packs the glyph masks in rows of kGlyphTexW texels into one RGBA texture:
// white, opaque where the glyph sets its pixel, transparent elsewhere.
static bool uploadGlyphs(const std::vector<std::vector<unsigned char>>& masks) {
    int x = 0, y = 0, rowH = 0;
    for (int c = 1; c < kGlyphCodes; c++) {
        Glyph& g = s_draw.glyphs[c];
        if (g.w > kGlyphTexW) return false;
        if (x + g.w > kGlyphTexW) x = 0, y += rowH, rowH = 0;
        g.s = (int16_t)x;
        g.t = (int16_t)y;
        x += g.w;
        rowH = std::max(rowH, (int)g.h);
    }
    int texH = 1;
    while (texH < y + rowH) texH *= 2;
    if (texH > 1024) return false;
    std::vector<unsigned char> texels((size_t)kGlyphTexW * texH * 4, 0);
    for (int c = 1; c < kGlyphCodes; c++) {
        const Glyph& g = s_draw.glyphs[c];
        for (int j = 0; j < g.h; j++)
            for (int i = 0; i < g.w; i++) {
                unsigned char* t = &texels[4 * ((size_t)(g.t + j) * kGlyphTexW + g.s + i)];
                t[0] = t[1] = t[2] = 255;
                t[3] = masks[c][(size_t)j * g.w + i];
            }
    }
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    plainPixelStore();
    glBindTexture(GL_TEXTURE_2D, kGlyphTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kGlyphTexW, texH, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glPopClientAttrib();
    glPopAttrib();
    s_draw.glyphTexW = kGlyphTexW;
    s_draw.glyphTexH = texH;
    return true;
}

static void keepMasks(const std::vector<std::vector<unsigned char>>& masks) {
    s_draw.glyphBits.clear();
    for (int c = 1; c < kGlyphCodes; c++) {
        s_draw.glyphs[c].bits = (int32_t)s_draw.glyphBits.size();
        s_draw.glyphBits.insert(s_draw.glyphBits.end(), masks[c].begin(), masks[c].end());
    }
}

// The glyph texture belongs to the context it was made in: a new context
// (a window opened again) reads the glyphs again.
static bool glyphsReady() {
    if (s_draw.glyphState == 1 && !glIsTexture(kGlyphTexture)) s_draw.glyphState = 0;
    if (s_draw.glyphState == 0) {
        std::vector<std::vector<unsigned char>> masks(kGlyphCodes);
        s_draw.glyphState = captureGlyphs(&masks) && uploadGlyphs(masks) ? 1 : -1;
        if (s_draw.glyphState == 1) keepMasks(masks);
    }
    return s_draw.glyphState == 1;
}

// State under which the quads would not match glBitmap: the bitmap's
// fragments would be textured, lit, fogged or tested with the raster
// position's values. GLUT then draws.
static bool fragmentsArePlain() {
    const GLenum special[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_ALPHA_TEST, GL_DEPTH_TEST,
                              GL_STENCIL_TEST, GL_FOG, GL_LIGHTING};
    for (GLenum e : special)
        if (glIsEnabled(e)) return false;
    return true;
}

static void drawTextByGlut() {
    for (int i = 0; i < s_draw.textCount; i++) {
        const TextItem& t = s_draw.text[i];
        glColor3f(t.rgb[0], t.rgb[1], t.rgb[2]);
        glRasterPos2f(t.x, t.y);
        for (int k = 0; k < t.length; k++)
            glutBitmapCharacter(textFont(), (unsigned char)s_draw.textPool[t.start + k]);
    }
}

// ---- Strings kept whole
//
// Most labels are the same from frame to frame, so each string is composed
// once from the glyph masks into a texture of strings and then drawn as one
// quad. The composition assumes the glyphs land at their whole advances
// from the first; a string whose raster positions round otherwise (a
// position a hair below a whole pixel) is drawn glyph by glyph.

constexpr int    kStringTexW    = 1024;         // texels
constexpr int    kStringTexH    = 1024;
constexpr GLuint kStringTexture = 0x53545247u;  // fixed name, as the glyph texture's

static uint32_t hashText(const char* p, int n) {
    uint32_t h = 2166136261u;
    for (int k = 0; k < n; k++) h = (h ^ (unsigned char)p[k]) * 16777619u;
    return h;
}

// The slot of the string, or the free slot where it would go; -1 when the
// table is full.
static int stringSlot(const char* p, int n, bool* found) {
    uint32_t i = hashText(p, n) & (kStringSlots - 1);
    for (int probe = 0; probe < kStringSlots; probe++, i = (i + 1) & (kStringSlots - 1)) {
        const CachedString& c = s_draw.strings[i];
        if (c.key[0] == 0) break;
        if (strncmp(c.key, p, (size_t)n) == 0 && c.key[n] == 0) {
            *found = true;
            return (int)i;
        }
    }
    *found = false;
    return s_draw.strings[i].key[0] == 0 ? (int)i : -1;
}

static void forgetStrings() {
    for (CachedString& c : s_draw.strings) c.key[0] = 0;
    s_draw.stringCount = 0;
    s_draw.shelfX = s_draw.shelfY = s_draw.shelfH = 0;
}

// Empties the table and the texture's shelves once either is mostly used.
static void makeRoomForStrings() {
    if (s_draw.stringCount >= kStringSlots * 3 / 4 || s_draw.shelfY >= kStringTexH - 64) forgetStrings();
}

// The string texture, made in the current context; a new context (a window
// opened again) starts with no strings kept.
static void stringTextureReady() {
    if (s_draw.stringTexReady && glIsTexture(kStringTexture)) return;
    forgetStrings();
    std::vector<unsigned char> zero((size_t)kStringTexW * kStringTexH, 0);
    glBindTexture(GL_TEXTURE_2D, kStringTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kStringTexW, kStringTexH, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 zero.data());
    s_draw.stringTexReady = 1;
}

// The box of the string's set pixels from its first glyph, with the glyphs
// at whole advances. False for advances that are not whole pixels.
static bool stringBox(const char* p, int n, int* x0, int* y0, int* x1, int* y1) {
    int pen = 0;
    *x0 = *y0 = INT32_MAX;
    *x1 = *y1 = INT32_MIN;
    for (int k = 0; k < n; k++) {
        const Glyph& g = s_draw.glyphs[(unsigned char)p[k]];
        if (g.advance != std::floor(g.advance) || std::fabs(g.advance) > 1000.0f) return false;
        if (g.w > 0) {
            *x0 = std::min(*x0, pen + g.dx), *x1 = std::max(*x1, pen + g.dx + g.w);
            *y0 = std::min(*y0, (int)g.dy), *y1 = std::max(*y1, g.dy + g.h);
        }
        pen += (int)g.advance;
    }
    if (*x1 < *x0) *x0 = *y0 = *x1 = *y1 = 0;
    return true;
}

// Composes the string into the next place on the shelves and uploads it.
static bool composeString(CachedString* c, const char* p, int n) {
    int x0, y0, x1, y1;
    if (!stringBox(p, n, &x0, &y0, &x1, &y1)) return false;
    const int w = x1 - x0, h = y1 - y0;
    if (w > kStringTexW || h > kStringTexH) return false;
    if (s_draw.shelfX + w > kStringTexW) {
        s_draw.shelfX = 0;
        s_draw.shelfY += s_draw.shelfH;
        s_draw.shelfH = 0;
    }
    if (s_draw.shelfY + h > kStringTexH) return false;
    c->s = (int16_t)s_draw.shelfX, c->t = (int16_t)s_draw.shelfY;
    c->w = (int16_t)w, c->h = (int16_t)h, c->dx = (int16_t)x0, c->dy = (int16_t)y0;
    s_draw.shelfX += w;
    s_draw.shelfH = std::max(s_draw.shelfH, h);
    if (w == 0) return true;
    s_draw.stringBits.assign((size_t)w * h, 0);
    int pen = 0;
    for (int k = 0; k < n; k++) {
        const Glyph& g = s_draw.glyphs[(unsigned char)p[k]];
        for (int j = 0; j < g.h; j++)
            for (int i = 0; i < g.w; i++)
                if (s_draw.glyphBits[(size_t)g.bits + (size_t)j * g.w + i])
                    s_draw.stringBits[(size_t)(g.dy - y0 + j) * w + (pen + g.dx - x0 + i)] = 255;
        pen += (int)g.advance;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, c->s, c->t, w, h, GL_ALPHA, GL_UNSIGNED_BYTE, s_draw.stringBits.data());
    return true;
}

// The slot of a queued string, composed now if it is new; -1 when it is
// drawn glyph by glyph.
static int keptString(const TextItem& t) {
    if (t.length >= kStringKeyChars) return -1;
    const char* p = &s_draw.textPool[t.start];
    bool found = false;
    const int slot = stringSlot(p, t.length, &found);
    if (slot < 0 || found) return slot;
    CachedString* c = &s_draw.strings[slot];
    if (!composeString(c, p, t.length)) return -1;
    memcpy(c->key, p, (size_t)t.length);
    c->key[t.length] = 0;
    s_draw.stringCount++;
    return slot;
}

// Whether every glyph of the string lands where the kept string has it:
// its truncated raster position that many whole pixels from the first's.
static bool wholeAdvancesHold(const TextItem& t, float rx) {
    const float first = std::floor(rx + kBitmapEpsilon);
    float pen = 0.0f;
    for (int k = 0; k < t.length; k++) {
        const Glyph& g = s_draw.glyphs[(unsigned char)s_draw.textPool[t.start + k]];
        if (g.w > 0 && std::floor(rx + kBitmapEpsilon) - first != pen) return false;
        rx += g.advance;
        pen += g.advance;
    }
    return true;
}

// ---- Text as quads

// The raster positions come from GL itself, with the caller's matrices, so
// that each string starts on the pixel and with the validity glBitmap sees.
static void rasterPositions() {
    float* place = s_draw.textPlace;
    for (int i = 0; i < s_draw.textCount; i++) {
        glRasterPos2f(s_draw.text[i].x, s_draw.text[i].y);
        GLboolean valid = GL_FALSE;
        glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
        GLfloat rp[4] = {0, 0, 0, 0};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, rp);
        place[2 * i] = valid ? rp[0] : NAN;
        place[2 * i + 1] = rp[1];
    }
}

static void texelQuad(float x0, float y0, int w, int h, int s, int t, float sw, float th) {
    const float s0 = s * sw, s1 = (s + w) * sw, t0 = t * th, t1 = (t + h) * th;
    glTexCoord2f(s0, t0); glVertex2f(x0, y0);
    glTexCoord2f(s1, t0); glVertex2f(x0 + w, y0);
    glTexCoord2f(s1, t1); glVertex2f(x0 + w, y0 + h);
    glTexCoord2f(s0, t1); glVertex2f(x0, y0 + h);
}

// Strings kept whole, one quad each; a string whose glyphs would not land
// as kept goes back to the glyph pass.
static void drawKeptStrings() {
    int* slot = s_draw.textSlot;
    const float* place = s_draw.textPlace;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    plainPixelStore();
    stringTextureReady();
    glBindTexture(GL_TEXTURE_2D, kStringTexture);
    makeRoomForStrings();
    for (int i = 0; i < s_draw.textCount; i++)
        slot[i] = std::isnan(place[2 * i]) ? -1 : keptString(s_draw.text[i]);
    glPopClientAttrib();
    const float sw = 1.0f / (float)kStringTexW, th = 1.0f / (float)kStringTexH;
    glBegin(GL_QUADS);
    for (int i = 0; i < s_draw.textCount; i++) {
        if (slot[i] < 0) continue;
        const TextItem& t = s_draw.text[i];
        if (!wholeAdvancesHold(t, place[2 * i])) {
            slot[i] = -1;
            continue;
        }
        const CachedString& c = s_draw.strings[slot[i]];
        if (c.w == 0) continue;
        glColor3f(t.rgb[0], t.rgb[1], t.rgb[2]);
        const float x0 = std::floor(place[2 * i] + kBitmapEpsilon) + c.dx;
        const float y0 = std::floor(place[2 * i + 1] + kBitmapEpsilon) + c.dy;
        texelQuad(x0, y0, c.w, c.h, c.s, c.t, sw, th);
    }
    glEnd();
}

// The other strings, one quad per glyph, each at the pixel glBitmap uses.
static void drawGlyphByGlyph() {
    const float* place = s_draw.textPlace;
    glBindTexture(GL_TEXTURE_2D, kGlyphTexture);
    const float sw = 1.0f / (float)s_draw.glyphTexW, th = 1.0f / (float)s_draw.glyphTexH;
    glBegin(GL_QUADS);
    for (int i = 0; i < s_draw.textCount; i++) {
        const TextItem& t = s_draw.text[i];
        float rx = place[2 * i];
        if (std::isnan(rx) || s_draw.textSlot[i] >= 0) continue;
        glColor3f(t.rgb[0], t.rgb[1], t.rgb[2]);
        const float y0 = std::floor(place[2 * i + 1] + kBitmapEpsilon);
        for (int k = 0; k < t.length; k++) {
            const Glyph& g = s_draw.glyphs[(unsigned char)s_draw.textPool[t.start + k]];
            if (g.w > 0) texelQuad(std::floor(rx + kBitmapEpsilon) + g.dx, y0 + g.dy, g.w, g.h, g.s, g.t, sw, th);
            rx += g.advance;
        }
    }
    glEnd();
}

static void drawTextAsQuads() {
    rasterPositions();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NOTEQUAL, 0.0f);
    const GLenum off[] = {GL_CULL_FACE, GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE, GL_POLYGON_OFFSET_FILL};
    for (GLenum e : off) glDisable(e);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    pushWindowMatrices(vp);
    drawKeptStrings();
    drawGlyphByGlyph();
    popWindowMatrices();
}

// The GL colour and raster position are as before: glBitmap changes
// neither the colour nor, here, anything a later glRasterPos would not set.
static void flushText() {
    drawOutlines();
    if (s_draw.textCount == 0) return;
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT |
                 GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    if (fragmentsArePlain() && glyphsReady()) drawTextAsQuads();
    else drawTextByGlut();
    glPopAttrib();
    s_draw.textCount = 0;
    s_draw.textChars = 0;
}

static bool sameColor(const float a[3], float r, float g, float b) {
    return a[0] == r && a[1] == g && a[2] == b;
}

// With blending on, a smoothed line's pixels are not plain writes of its
// colour, so the batch stays closed and every string is drawn at once.
void Draw_beginTextBatch() {
    flushText();
    s_draw.textOpen = glIsEnabled(GL_BLEND) ? 0 : 1;
    s_draw.textRun = 0;
}

// Nothing but strings comes until the end, so no smoothed line can fall
// between two of them: the batch opens even with blending on.
void Draw_beginTextRun() {
    flushText();
    s_draw.textOpen = 1;
    s_draw.textRun = 1;
}

void Draw_endTextBatch() {
    flushText();
    s_draw.textOpen = 0;
    s_draw.textRun = 0;
}

// Whether the batch holds text or outlines of a colour other than (r, g, b).
static bool batchHoldsOther(float r, float g, float b) {
    if (s_draw.textCount > 0 && !sameColor(s_draw.text[0].rgb, r, g, b)) return true;
    return s_draw.outlineCount > 0 && !sameColor(s_draw.outlineRgb, r, g, b);
}

void Draw_batchColor(float r, float g, float b) {
    if (batchHoldsOther(r, g, b)) flushText();
    s_draw.batchRgb[0] = r, s_draw.batchRgb[1] = g, s_draw.batchRgb[2] = b;
    glColor3f(r, g, b);
}

// Outside a text batch (or in a run of strings) the outline is drawn at once.
void Draw_batchSquareOutline(float x, float y, float half) {
    if (!s_draw.textOpen || s_draw.textRun) {
        Draw_squareOutline(x, y, half);
        return;
    }
    const float* rgb = s_draw.batchRgb;
    if (batchHoldsOther(rgb[0], rgb[1], rgb[2])) flushText();
    memcpy(s_draw.outlineRgb, rgb, sizeof s_draw.outlineRgb);
    queueOutline(x, y, half);
}

void Draw_bitmapText(float x, float y, float r, float g, float b, const char* text) {
    if (!text || !*text) return;
    const int length = (int)strnlen(text, kTextPool);
    if (batchHoldsOther(r, g, b)) flushText();
    if (s_draw.textCount >= kTextQueue || s_draw.textChars + length > kTextPool) flushText();
    TextItem& t = s_draw.text[s_draw.textCount++];
    t.x = x;
    t.y = y;
    t.rgb[0] = r, t.rgb[1] = g, t.rgb[2] = b;
    t.start = s_draw.textChars;
    t.length = length;
    memcpy(&s_draw.textPool[s_draw.textChars], text, (size_t)length);
    s_draw.textChars += length;
    if (!s_draw.textOpen) flushText();
}

// A string at once, as if no batch were open; in a run of strings it
// joins the run. While an open batch holds strings this one cannot go
// first without drawing them (they must come after it): false, and the
// caller draws it its own way.
bool Draw_bitmapTextNow(float x, float y, float r, float g, float b, const char* text) {
    if (s_draw.textRun) {
        Draw_bitmapText(x, y, r, g, b, text);
        return true;
    }
    if (s_draw.textCount > 0 || s_draw.outlineCount > 0) return false;
    const int open = s_draw.textOpen;
    s_draw.textOpen = 0;
    Draw_bitmapText(x, y, r, g, b, text);
    s_draw.textOpen = open;
    return true;
}

// ---- Lone quads
//
// Mesa draws a textured quad given on its own and the same quad in a run
// of quads (one draw) to texels a step apart. Quads that must look as
// drawn one by one are therefore each ended by a change of a state the
// picture does not use: the alpha test's reference, while the test is off.

void Draw_beginLoneQuads() {
    GLint func = GL_ALWAYS;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    glGetFloatv(GL_ALPHA_TEST_REF, &s_draw.loneRef);
    s_draw.loneFunc = func;
    s_draw.loneFlip = 0;
}

void Draw_nextLoneQuad() {
    s_draw.loneFlip ^= 1;
    const GLfloat other = s_draw.loneRef == 0.0f ? 1.0f : 0.0f;
    glAlphaFunc((GLenum)s_draw.loneFunc, s_draw.loneFlip ? other : s_draw.loneRef);
}

void Draw_endLoneQuads() {
    glAlphaFunc((GLenum)s_draw.loneFunc, s_draw.loneRef);
}

// ---- Sprites
//
// A sprite is a textured quad with, over it, a translucent disc: drawn one
// at a time, two draws and four state changes each. A batch draws its
// quads in order, then all its discs in one draw, and gets the same pixels
// through the depth buffer. On any pixel the quads replace what is there
// and every disc applies the same blend (the discs of a batch share one
// colour), so the pixel ends as the last quad over it with one blend per
// later disc over it. The quads write, with their colours, depths that
// fall in the order they come; a disc, coming just after its own quad,
// passes the depth test exactly where no later quad lies. The batch clears the depth buffer
// before and after; nothing else in the engine uses it.

// A depth buffer of 16 bits or more, not in use, the alpha test off (every
// pixel of a quad takes its depth), every colour written, and
// matrices under which a vertex's z changes neither x, y nor w (the
// engine's orthographic view). The projection comes back with its z row
// made the identity's.
static bool depthOrderUsable(float projection[16]) {
    if (glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_ALPHA_TEST)) return false;
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    if (bits < 16 || !mask[0] || !mask[1] || !mask[2] || !mask[3]) return false;
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const float* p = projection;   // column-major: element (row r, column c) at [4 c + r]
    const bool modelviewZ = m[8] == 0 && m[9] == 0 && m[11] == 0 && m[2] == 0 && m[6] == 0 &&
                            m[10] == 1 && m[14] == 0;
    const bool affine = p[8] == 0 && p[9] == 0 && p[3] == 0 && p[7] == 0 && p[11] == 0 && p[15] == 1;
    if (!modelviewZ || !affine) return false;
    projection[2] = 0, projection[6] = 0, projection[10] = 1, projection[14] = 0;
    return true;
}

static void quadCorner(const DrawSprite& s, int k, float z) {
    static const float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    glTexCoord2f(kU[k], kV[k]);
    glVertex3f(k == 0 || k == 3 ? s.x - s.half : s.x + s.half, k < 2 ? s.y - s.half : s.y + s.half, z);
}

// One GL_QUADS quad, corners (x - h, y - h), (x + h, y - h), (x + h, y + h),
// (x - h, y + h) with texture corners (0,0), (1,0), (1,1), (0,1).
static void quadOf(const DrawSprite& s) {
    glColor3f(s.grey, s.grey, s.grey);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++) quadCorner(s, k, 0.0f);
    glEnd();
}

static void quadsOn(const DrawSprite& s) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, (GLuint)s.texture);
}

static void discsOn(const DrawSprite& s) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(s.discColor[0], s.discColor[1], s.discColor[2], s.discColor[3]);
}

static void drawOneSprite(const DrawSprite& s) {
    quadsOn(s);
    quadOf(s);
    glDisable(GL_TEXTURE_2D);
    if (s.discRadius <= 0) return;
    discsOn(s);
    Draw_fan(s.discX, s.discY, s.discRadius, s.discSegments, 0.0f);
    glDisable(GL_BLEND);
}

// Corner k of the quad, as quadCorner gives it.
static void cornerOf(const DrawSprite& s, int k, float* x, float* y) {
    *x = k == 0 || k == 3 ? s.x - s.half : s.x + s.half;
    *y = k < 2 ? s.y - s.half : s.y + s.half;
}

// Fills the quads' arrays: corners at the depths of drawInDepthOrder,
// texture corners and greys.
static void fillQuadArrays(int n, float step) {
    static const float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    float *xyz = s_draw.quadXyz, *st = s_draw.quadSt, *rgb = s_draw.quadRgb;
    for (int i = 0; i < n; i++) {
        const DrawSprite& s = s_draw.sprites[i];
        for (int k = 0; k < 4; k++, xyz += 3, st += 2, rgb += 3) {
            cornerOf(s, k, &xyz[0], &xyz[1]);
            xyz[2] = 1.0f - (float)(2 * i + 1) * step;
            st[0] = kU[k], st[1] = kV[k];
            rgb[0] = rgb[1] = rgb[2] = s.grey;
        }
    }
}

static void arraysOn(const float* xyz, const float* st, const float* rgb) {
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    if (st) glTexCoordPointer(2, GL_FLOAT, 0, st);
    if (rgb) glColorPointer(3, GL_FLOAT, 0, rgb);
    if (st) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (rgb) glEnableClientState(GL_COLOR_ARRAY);
    else glDisableClientState(GL_COLOR_ARRAY);
}

// The quads of the batch, each its own draw of one multi-draw (so each is
// sampled as a quad drawn alone), with its grey from the colour array.
static void drawQuadsAlone(int n) {
    for (int i = 0; i < n; i++) s_draw.drawFirst[i] = 4 * i, s_draw.drawCount[i] = 4;
    arraysOn(s_draw.quadXyz, s_draw.quadSt, s_draw.quadRgb);
    glMultiDrawArrays(GL_QUADS, s_draw.drawFirst, s_draw.drawCount, n);
    const float g = s_draw.sprites[n - 1].grey;
    glColor3f(g, g, g);   // the colour array leaves the current colour undefined
}

// The disc of Draw_fan as triangles of its own rim points: one big
// triangle in the middle, then each arc between two of its corners halved
// again and again. Any cut of a convex polygon into triangles of its
// corners covers the same pixels exactly once each (the rasteriser's edge
// rule gives a pixel on a shared edge to one side only), and the rim edges
// keep their direction, so the pixels are the fan's. The fan's thin wedges
// leave most blocks of pixels partly covered, and the rasteriser shades a
// partly covered block in full for every wedge that touches it: cut this
// way, far fewer blocks are shaded more than once.
static void arcTriangles(int a, int b, std::vector<int>* corners) {
    if (b - a < 2) return;
    const int m = (a + b) / 2;
    corners->insert(corners->end(), {a, m, b});
    arcTriangles(a, m, corners);
    arcTriangles(m, b, corners);
}

// Rim point indices 0..n (n is the closing point, the same as 0), three per
// triangle, counter-clockwise as the fan's.
static const std::vector<int>& discTriangles(int n) {
    std::vector<int>& corners = s_draw.discCut;
    if (s_draw.discCutSegments == n) return corners;
    corners.clear();
    if (n >= 3) {
        const int p = n / 3, q = 2 * n / 3;
        corners.insert(corners.end(), {0, p, q});
        arcTriangles(0, p, &corners);
        arcTriangles(p, q, &corners);
        arcTriangles(q, n, &corners);
    }
    s_draw.discCutSegments = n;
    return corners;
}

// The disc of Draw_fan about (x, y) at depth z: its rim points appended to
// the discs' array, its triangles to their indices. A disc of fewer than 3
// segments has no area.
static void appendDisc(int x, int y, int r, int segments, float z) {
    const int n = fanSegments(segments);
    fanOutline(n);
    const float cx = (float)x, cy = (float)y, rf = (float)r;
    std::vector<float>& v = s_draw.discXyz;
    const GLuint first = (GLuint)(v.size() / 3);
    for (int k = 0; k <= n; k++) v.insert(v.end(), {cx + rf * s_draw.fanCos[k], cy + rf * s_draw.fanSin[k], z});
    for (int k : discTriangles(n)) s_draw.discIndex.push_back(first + (GLuint)k);
}

// The discs where no later quad lies, in order, in one draw.
static void drawDiscs(int n, float step) {
    s_draw.discXyz.clear();
    s_draw.discIndex.clear();
    int discs = 0;
    for (int i = 0; i < n; i++) {
        const DrawSprite& s = s_draw.sprites[i];
        if (s.discRadius <= 0) continue;
        appendDisc(s.discX, s.discY, s.discRadius, s.discSegments, 1.0f - (float)(2 * i + 2) * step);
        if (discs++ == 0) discsOn(s);
    }
    if (discs == 0) return;
    arraysOn(s_draw.discXyz.data(), nullptr, nullptr);
    glDrawElements(GL_TRIANGLES, (GLsizei)s_draw.discIndex.size(), GL_UNSIGNED_INT, s_draw.discIndex.data());
    glDisable(GL_BLEND);
}

// Depths (as z of the view, -1..1) from 1 down: quad i at step 2i + 1, its
// disc at 2i + 2, of 2n + 2 steps; n <= kSpriteQueue keeps the steps 8 or
// more apart in a 16-bit buffer. The colours are the one-by-one drawing's:
// each quad its own draw (its depth written whatever is there), the discs
// with the blend of each.
static void drawInDepthOrder(const float projection[16]) {
    const int n = s_draw.spriteCount;
    const float step = 1.0f / (float)(n + 1);
    fillQuadArrays(n, step);
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(projection);
    glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The quads' colours, and the depth of the last quad over each pixel.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    quadsOn(s_draw.sprites[0]);
    drawQuadsAlone(n);
    glDisable(GL_TEXTURE_2D);
    // The discs where no later quad lies.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    drawDiscs(n, step);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

// The GL colour ends as the last sprite leaves it.
void Draw_flushSprites() {
    const int n = s_draw.spriteCount;
    if (n == 0) return;
    float projection[16];
    if (depthOrderUsable(projection)) {
        drawInDepthOrder(projection);
    } else {
        for (int i = 0; i < n; i++) drawOneSprite(s_draw.sprites[i]);
    }
    const DrawSprite& last = s_draw.sprites[n - 1];
    if (last.discRadius > 0) glColor4f(last.discColor[0], last.discColor[1], last.discColor[2], last.discColor[3]);
    else glColor3f(last.grey, last.grey, last.grey);
    s_draw.spriteCount = 0;
}

void Draw_beginSpriteBatch() {
    Draw_flushSprites();
    s_draw.spriteOpen = 1;
}

void Draw_endSpriteBatch() {
    Draw_flushSprites();
    s_draw.spriteOpen = 0;
}

// A sprite of another texture or disc colour starts a new batch: within
// one, every disc must be the same blend.
static bool fitsBatch(const DrawSprite& s) {
    if (s_draw.spriteCount == 0) return true;
    const DrawSprite& b = s_draw.sprites[0];
    return s.texture == b.texture && memcmp(s.discColor, b.discColor, sizeof s.discColor) == 0;
}

void Draw_sprite(const DrawSprite& s) {
    if (!s_draw.spriteOpen) {
        drawOneSprite(s);
        return;
    }
    if (!fitsBatch(s) || s_draw.spriteCount >= kSpriteQueue) Draw_flushSprites();
    s_draw.sprites[s_draw.spriteCount++] = s;
}

// ---- View

// In 64 bits: callers pass projected positions that may lie far outside.
int Draw_isOutOfView(int x, int y, int r) {
    const long long w = g_radarView.viewWidth, h = g_radarView.viewHeight;
    const long long lx = x, ly = y, lr = r;
    return (lx - lr < -w || ly - lr < -h || lx + lr > w || ly + lr > h) ? 1 : 0;
}

// ---- Geometry

double Geom_distance(double x1, double y1, double x2, double y2) {
    return std::sqrt(Geom_distanceSquared(x1, y1, x2, y2));
}

double Geom_distanceSquared(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    return dx * dx + dy * dy;
}

void Geom_rotatePoint(double cx, double cy, float angle, double x, double y, float* outX,
                      float* outY) {
    const double dx = x - cx, dy = y - cy;
    const double c = std::cos(angle), s = std::sin(angle);
    if (outX) *outX = (float)(cx + dx * c + dy * s);
    if (outY) *outY = (float)(cy - dx * s + dy * c);
}

// atan2 of the offsets is the bearing exactly; a point seen from itself
// counts as east (pi/2), as the quadrant rule x1 <= x2, y1 >= y2 gives it.
double Geom_bearing(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0 && dy == 0.0) return M_PI / 2;
    return std::atan2(dx, dy);
}

void Geom_polarOffset(double x, double y, double angle, double distance, double* outX,
                      double* outY) {
    if (outX) *outX = x + distance * std::sin(angle);
    if (outY) *outY = y + distance * std::cos(angle);
}

// Solves a t^2 + b t + c = 0 for p1 + t (p2 - p1) in floats, as the callers'
// screen positions are; t is not limited to 0..1.
int Geom_segmentCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r,
                       float out1[2], float out2[2]) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float a = dx * dx + dy * dy;
    const float b = 2.0f * (dx * (x1 - cx) + dy * (y1 - cy));
    const float c = cx * cx + cy * cy + x1 * x1 + y1 * y1 - 2.0f * (y1 * cy + x1 * cx) - r * r;
    const float disc = b * b - 4.0f * a * c;
    if (!(a > 0.0f) || !std::isfinite(disc) || disc < 0.0f) return 0;
    if (disc == 0.0f) {
        const float t = -b / (2.0f * a);
        if (!std::isfinite(t)) return 0;
        if (out1) {
            out1[0] = x1 + t * dx;
            out1[1] = y1 + t * dy;
        }
        return 1;
    }
    const float root = std::sqrt(disc);
    const float t1 = (root - b) / (2.0f * a), t2 = (-b - root) / (2.0f * a);
    if (!std::isfinite(t1) || !std::isfinite(t2)) return 0;
    if (out1) {
        out1[0] = x1 + t1 * dx;
        out1[1] = y1 + t1 * dy;
    }
    if (out2) {
        out2[0] = x1 + t2 * dx;
        out2[1] = y1 + t2 * dy;
    }
    return 2;
}
