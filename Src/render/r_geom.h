// Small geometry on the map's 16.16 coordinates for the renderer and the play
// layer: the side of a BSP partition, angles seen from the view origin, the
// subsector at a point, point-in-sector tests and lookups by map element.
#ifndef R_GEOM_H
#define R_GEOM_H

#include "qx_exports.h"  // R_AngleBetweenPoints, R_SubsectorAtPoint

#define SLOPERANGE 2048

// The view origin that R_PointToAngle measures from; the refresh sets it
// every frame and R_AngleBetweenPoints moves it.
extern FixedPoint viewX, viewY;

// Entry i: the BinAngle of atan(i / SLOPERANGE), through single precision;
// 0 to 0x20000000 (45 degrees).
extern const BinAngle (&tanToAngle)[SLOPERANGE + 1];

// 0 when the point is in front of (right of) the node's partition, 1 behind.
int32_t R_PointOnSide(FixedPoint x, FixedPoint y, const Node *node);

// The table index of num / den: SLOPERANGE when den < 512, else
// num x 8 / (den >> 8), at most SLOPERANGE.
int32_t R_SlopeDiv(uint32_t num, uint32_t den);

// The BinAngle from the view origin to the point; 0 for the origin itself.
BinAngle R_PointToAngle(FixedPoint x, FixedPoint y);

// Exported, declared with their contracts in qx_render.h: R_AngleBetweenPoints,
//   R_SubsectorAtPoint.

// 1 when the point lies inside the sector's outline (even-odd crossings of
// its lines; lines with the sector on both sides do not count).
int32_t R_IsPointInSector(FixedPoint x, FixedPoint y, const Sector *sector);

// 1 when the subsector at the point belongs to the sector and the point is
// inside that subsector's polygon.
int32_t R_IsPointInSubsectorOfSector(FixedPoint x, FixedPoint y, const Sector *sector);

// The first line of the side's sector whose front or back side it is; null
// when none is.
Line *R_FindLineOfSide(int32_t side);

// The index of the sector whose sound origin is at the address, or -1.
int32_t R_SectorOfSoundOrigin(const void *origin);

#endif
