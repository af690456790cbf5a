// Small geometry of the play layer: distances, the side of a point or a box
// relative to a line, crossings in fixed point and in floats, the opening of
// a two-sided line, sector boxes, blockmap rings and the notices that a
// sector plane moved. Main thread only.
#ifndef P_MAPUTIL_H
#define P_MAPUTIL_H

#include "qx_exports.h"  // P_AccurateDistance ... P_GetBlockRing, P_ApproxDistance3

// The 16.16 product of a and b.
inline FixedPoint FixedMul(FixedPoint a, FixedPoint b)
{
    return (FixedPoint)(((int64_t)a * b) >> FRACBITS);
}

// Written by P_LineOpening, read right after it (engine values 38 to 41).
// range is 0 after a one-sided line, which leaves the others as they were.
extern FixedPoint openTop, openBottom, openRange, lowFloor;

// Exported:
//   P_AccurateDistance (dx, dy): the length in map units, as a float.
//   P_ApproxDistance (dx, dy): |dx| + |dy| - min(|dx|, |dy|) / 2.
//   P_ApproxDistance3 (dx, dy, dz): that of (P_ApproxDistance(dx, dy),
//     1.2 dz).
//   P_PointOnLineSide (x, y, line): 0 front, 1 back.
//   P_BoxOnLineSide (box, line): 0 or 1 when the box is on one side, -1
//     when the line crosses it.
//   P_MakeDivline (line, out): the line's first vertex and direction.
//   P_PointOnDivlineSide (x, y, divline): 0 or 1.
//   P_InterceptVector (trace, line): the fraction along the trace where the
//     line's infinite line crosses it; 0 when parallel.
//   P_LineOpening (line): sets openTop, openBottom, openRange, lowFloor.
//   P_GetBlockRing (index): the ring of a cell index inside the blockmap.

// A float line: a point and a direction.
struct FloatLine {
    float x, y, dx, dy;
};

// The line's direction divided by its approximate length; (0, 0) for a
// line of no length.
void P_LineUnitVector(const Line *line, float unit[2]);

// Distance in map units from the object to the other object, or else to the
// point (x, y, z in map units); 0 without an object or without either.
float P_MobjDistance(const Mobj *mobj, const Mobj *other, const float *point);

// 1 when the point is on or left of the line's direction, else 0.
int32_t P_FloatPointOnLineSide(const float point[2], const FloatLine *line);

// The fraction r along a -> b where the segment meets the line, and the
// point a + r (b - a) in out; 0 and a when they are parallel.
float P_FloatIntersection(const float a[2], const float b[2], const FloatLine *line,
                          float out[2]);

// The box of the first vertices of the sector's lines, whole map units as
// floats; nothing is written for a sector without lines.
void P_SectorBoundingBox(const Sector *sector, FloatBox *box);

// Every side texture number above textureCount - 1 becomes 0; negative
// numbers stay. The texture list calls it when its count changes.
void P_ValidateSideTextures(int32_t textureCount);

// Tell the bias lighting that a sector's floor (PLN_FLOOR) or ceiling moved.
void P_SectorPlaneMoved(Sector *sector, int32_t plane);
void P_SectorFloorMoved(Sector *sector);
void P_SectorCeilingMoved(Sector *sector);

// The ring of the cell (column, row), null outside the grid; the ring of
// the cell that holds the point, null outside the grid.
BlockRing *P_GetBlockRingXY(int32_t column, int32_t row);
BlockRing *P_GetBlockRingAt(FixedPoint x, FixedPoint y);

// The cell column and row of a map coordinate (may lie outside the grid).
int32_t P_BlockColumn(FixedPoint x);
int32_t P_BlockRow(FixedPoint y);

// 1 when the boxes overlap (edges that touch do not).
int32_t P_FixedBoxesOverlap(const FixedBox *a, const FixedBox *b);

// The box of the line's two vertices.
void P_LineVertexBox(const Line *line, FixedBox *box);

#endif
