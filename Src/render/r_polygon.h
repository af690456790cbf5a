// The convex polygons of the subsectors, clipped from the BSP partitions and
// the segs (or taken from the seg vertices), and the choice of the vertex
// each plane's triangle fan starts from.
#ifndef R_POLYGON_H
#define R_POLYGON_H

#include "map/p_maputil.h"  // FloatLine

// A plane drawn as a fan around the midpoint has two vertices more than its
// polygon, and the rendering lists take planes of up to 64 vertices.
#define PLANE_MAX_VERTICES 64
#define POLYGON_MAX_POINTS (PLANE_MAX_VERTICES - 2)

// Subsector flag: no vertex gives a fan without slivers; the planes fan out
// from the midpoint.
#define SSF_MIDPOINT_FAN 0x80

// Clips the points by each line in turn, keeping what lies on or to the
// right of it, then drops points equal to the one before and points where
// the outline doubles back on itself. The new count; more than
// POLYGON_MAX_POINTS on the way is a fatal error.
int32_t R_ClipPolygon(Vec2 points[POLYGON_MAX_POINTS], int32_t count, const FloatLine *lines,
                      int32_t lineCount);

// Every subsector's polygon: by clipping the square of the map's range with
// the partitions down the BSP and the subsector's segs, or from the seg
// start vertices (fromSegs). The box and midpoint are set too.
void R_BuildPolygons(int32_t fromSegs);

// Rotates each polygon to start at the first vertex whose fan has no
// triangle of area 0.1 or less; with none, SSF_MIDPOINT_FAN.
void R_ChooseFanStarts(void);

// 1 when the fan from vertex j of the polygon has no sliver (a triangle
// always has none).
int32_t R_IsGoodFanStart(const Vec2 *points, int32_t count, int32_t j);

#endif
