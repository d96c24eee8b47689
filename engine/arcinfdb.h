// arcinfdb.h -- the ArcInfo map layer: vector maps exported from a GIS as
// a ".geo" text file of layers, each a list of shapes (points, polylines,
// polygons, multipoints, multipatches) with a colour, a width and labels.
//
// Loading a file re-centres the radar on the file's box and fits both
// radar ranges to the box's east-west extent. The runtime calls
// ArcInfDb_rebuild on every view change and ArcInfDb_draw in modes 1, 2
// and 4, after the elevation layer and before the nautical chart.
#pragma once
#include "geo.h"

#include <cstdint>
#include <string>
#include <vector>

// Shape type codes of the ESRI shapefile format.
enum ArcInfoType {
    ArcInfoPointType = 1, ArcInfoPolyLine = 3, ArcInfoPolygon = 5, ArcInfoMultiPoint = 8,
    ArcInfoPointZ = 11, ArcInfoPolyLineZ = 13, ArcInfoPolygonZ = 15, ArcInfoMultiPointZ = 18,
    ArcInfoMultiPointM = 28, ArcInfoMultiPatch = 31,
};

struct ArcInfoPoint {
    Position position;   // metric after loading
    float    dist;       // m from the previous point of its list; 0 at a list's or part's start
    float    screenX;    // screen units in the current mode
    float    screenY;
    int32_t  newPart;    // nonzero: starts a part (pen-up; a new strip or fan)
    int32_t  partType;   // multipatch triangles: 0 strip, 1 fan
    int32_t  brk;        // 1: the B-scope projection jumps too far from the previous point
    int32_t  visible;    // 1 drawn, 0 hidden
};

constexpr int kArcInfoNameSize = 32;   // feature names and layer titles, zero byte included

struct ArcInfoFeature {
    int32_t     type;                     // ArcInfoType, or another code (never drawn)
    char        name[kArcInfoNameSize];   // label: a field of `text`
    std::string text;                     // attribute text, fields separated by ","
    Position    corner1;                  // the feature's box, converted like the points
    Position    corner2;
    std::vector<ArcInfoPoint> points;     // the point, the part's points or the patch outline
    std::vector<ArcInfoPoint> triangles;  // multipatch triangle points
};

struct ArcInfoLayer {
    int32_t     geodetic;     // 1: latitude/longitude degrees converted at load; 0: metres
    int32_t     hidden;       // not drawn when nonzero
    int32_t     labelField;   // 1-based field of the text that names each feature; 0: none
    int32_t     filled;       // lines and polygons filled (never in the B-scope)
    int32_t     width;        // line width and point size, pixels
    std::string name;
    char        title[kArcInfoNameSize];
    Position    corner1;
    Position    corner2;
    int32_t     colour;       // 0x00BBGGRR
    float       red, green, blue;   // the colour / 255; raised once when all are dark
    float       spacing;      // m between drawn points of lines and multipoints; 0: every point
    std::vector<ArcInfoFeature> features;
};

// ---- Commands
// 1 loaded; 0 when no candidate path opened or the file did not parse
// (one log line naming the file; the loaded layers stay as they were).
int  ArcInfDb_load(const char* file);
void ArcInfDb_display(int on);
void ArcInfDb_freeMem();   // the layers only; flag, accuracy and box stay

// ---- Engine entries
void ArcInfDb_init();
void ArcInfDb_rebuild();
void ArcInfDb_draw();
// accuracy := value in 1..100; every layer's spacing from it and the box.
void ArcInfDb_setAccuracy(int value);

// ---- Draw decisions (what ArcInfDb_draw emits for one list)
// Index pairs of the segments the line walk draws; returns their number.
int ArcInfDb_walkSegments(const std::vector<ArcInfoPoint>& points, float spacing, std::vector<int>* pairs);
// Indices of the multipoint points drawn; returns their number.
int ArcInfDb_multiPointsTaken(const std::vector<ArcInfoPoint>& points, float spacing, std::vector<int>* taken);

// ---- Read-outs
int                 ArcInfDb_layerCount();
ArcInfoLayer*       ArcInfDb_layer(int i);   // null outside 0..count-1
int                 ArcInfDb_accuracy();
int                 ArcInfDb_isDisplayed();
int                 ArcInfDb_version();      // of the last file loaded; 0 for none
