// Line of sight between two map objects or two points: the reject matrix,
// then the blockmap cells along the 2D line (one-sided lines block at once),
// then a vertical window of slopes narrowed at each opening in distance
// order. Main thread only; shares the intercepts with P_PathTraverse.
#ifndef P_SIGHT_H
#define P_SIGHT_H

#include "qx_exports.h"  // P_CheckSight

// The eye height and the window of the last check (EngineLinks: the sight
// slopes); a slope is a height at the target, relative to the eye.
extern FixedPoint sightZStart, topSlope, bottomSlope;

// Exported:
//   P_CheckSight (looker, target): 1 when the target can be seen: both in
//     a subsector, not rejected, the target not a camera player, and the
//     window from three quarters of the looker's height to the target's
//     height stays open.

// 1 when the line between the points (map units) is clear within one unit
// above and below the target point; the reject matrix is not consulted.
int32_t P_CheckLineSight(const float from[3], const float to[3]);

// 0 when the reject matrix says that s1 cannot see s2, else 1.
int32_t P_CheckReject(const Sector *s1, const Sector *s2);

// The trace itself, with sightZStart and the slopes already set.
int32_t P_SightTrace(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2);

#endif
