// navchartdb.h -- the nautical chart layer: electronic navigation charts
// converted to a ".nav" text file, each a table of S-57 object classes and
// a list of features with point, line, area or multipoint geometry in
// latitude and longitude.
//
// Land, built-up, sea and lake areas are filled (or outlined) in fixed
// chart colours, lines are red, points are crosses in their class colour.
// Loading a file re-centres the radar on the file's box and fits both
// radar ranges to its east-west extent. The runtime projects the charts on
// every view change and draws them after the ArcInfo layer.
#pragma once
#include "draw.h"
#include "geo.h"

#include <cstdint>
#include <string>
#include <vector>

struct ChartPart {
    std::vector<float>     coords;   // latitude, longitude (degrees), height per point
    std::vector<DrawPoint> points;   // screen x, y and visible flag per point
};

constexpr int kChartAttributeNameSize = 10;   // 9 characters and the zero byte
constexpr int kChartNameSize = 100;           // 99 characters and the zero byte

struct ChartAttribute {
    char        name[kChartAttributeNameSize];
    int16_t     type;     // 1 integer, 2 real, 3 text; any other: no value
    int32_t     intValue;
    float       realValue;
    std::string text;
};

enum ChartGeometry { ChartPoint = 1, ChartLine = 2, ChartArea = 3, ChartMultiPoint = 4 };

struct ChartFeature {
    int32_t classId;    // id of its class in the chart
    std::vector<ChartAttribute> attributes;   // kept; not drawn
    int32_t geometry;   // ChartGeometry; 0 or another value: not drawn
    std::vector<ChartPart> parts;
    float   boxMin[2];  // latitude, longitude of the points' box
    float   boxMax[2];
    int32_t classIndex; // index into the chart's classes; -1: no class has that id
};

struct ChartClass {
    int32_t     id;
    float       red, green, blue;   // 0..1
    int16_t     size;               // point size, cross size and line width, pixels
    int16_t     hidden;             // features of the class are not drawn when nonzero
    std::string name;               // S-57 object class ("LNDARE", ...)
};

struct NavChart {
    int32_t  hidden;        // not drawn when nonzero
    int32_t  outlineOnly;   // areas as closed outlines instead of fills
    int32_t  lineStyle;     // 1 stippled at the class size; 0 plain at half the size
    Position box[2];        // the points' box (latitude, longitude)
    char     name[kChartNameSize];
    std::vector<ChartClass>   classes;
    std::vector<ChartFeature> features;
    int32_t  index;         // position in the file
};

// ---- Commands
// 1 loaded (and displayed); 0 when no candidate path opened or the file did
// not parse (one log line naming the file; the loaded charts stay).
int  NavChartDb_load(const char* file);
void NavChartDb_display(int on);
void NavChartDb_freeMem();   // every chart; also undisplays

// ---- Engine entries
void NavChartDb_init();
void NavChartDb_rebuild();   // boxes, class links and projection of every chart
void NavChartDb_project();   // projection of every chart
void NavChartDb_draw();

// ---- Read-outs
int             NavChartDb_chartCount();
const NavChart* NavChartDb_chart(int i);   // null outside 0..count-1
int             NavChartDb_isDisplayed();
int             NavChartDb_version();      // of the last file loaded; 0 for none
