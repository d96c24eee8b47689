// draw.cpp -- immediate-mode drawing helpers and plane geometry.
//
// Every mode, overlay and layer draws through these; each call is one
// glBegin/glEnd pair. The polygon fill owns the only state: one GLU
// tessellator and the vertex memory it reads, in s_draw.
//
// Sections: Colour, Filled shapes, Polygons, Lines and marks, View,
// Geometry.

#include "draw.h"

#include "radar.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <vector>

constexpr int kCombineBlock = 256;             // vertices per block of the combine pool
constexpr int kMaxCombineVertices = 1 << 16;   // new vertices one polygon may ask for

struct DrawState {
    GLUtesselator*       tess;            // shared tessellator, null until the first polygon
    int                  tessFailed;      // 1 when gluNewTess failed: polygons are not drawn
    int                  polygonOpen;     // 1 between Draw_beginPolygon and Draw_endPolygon
    std::vector<double>  vertices;        // x, y, 0 per point of the current polygon; only grows
    std::vector<double*> combineBlocks;   // blocks of kCombineBlock x, y, z triples; kept
    int                  combineUsed;     // triples handed out in the current polygon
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

void Draw_point(float x, float y) {
    glBegin(GL_POINTS);
    glVertex3f(x, y, 0);
    glEnd();
}

void Draw_noop() {}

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
