// The engine's own movement of map objects, for the cases where it moves
// them itself (prediction, checks of reported positions, sector height
// changes) and for a game that walks through it: state changes, the
// position check, single and stepped moves, horizontal movement with
// friction and wall sliding, vertical movement with gravity, and the height
// re-fit. Main thread only.
#ifndef P_MOBJ_H
#define P_MOBJ_H

#include "qx_exports.h"  // P_SetState

#define MAXMOVE (30 * FRACUNIT)      // the most an object moves in one step
#define MAXSTEP (24 * FRACUNIT)      // the highest step a player climbs
#define STOPSPEED 0x1000             // momentum below it counts as standing
#define DEFAULT_FRICTION 0xE800      // 0.90625
#define MAXRADIUS (32 * FRACUNIT)    // added to the cells of thing checks
#define VIEWHEIGHT (41 * FRACUNIT)   // a player's eye height at rest
#define DDMAXINT INT32_MAX           // a tested z of it: no height checks
#define PF_NO_CLIP 0x80              // a player flag: moves through everything

// The results of the last position check: the highest floor (or top of an
// object stood on), the lowest ceiling, the lowest floor under the box, and
// the object that blocked (null when none).
extern FixedPoint posFloorZ, posCeilingZ, posDropoffZ;
extern Mobj *posBlocker;

// Set by a network client: position checks ignore other objects.
extern int32_t dontHitMobjs;

// A player's view height and its change per tic, as the movement moves
// them; kept per player number.
struct PlayerView {
    FixedPoint height, delta;
};
extern PlayerView playerViews[MAXPLAYERS];

// Exported:
//   P_SetState (mobj, state): the object enters the runtime state: tics,
//     sprite and frame from it; the state's execute text then runs as a
//     silent console command with the trust of data. A state number outside
//     the runtime table is refused with a message, the object unchanged.

// 1 when nothing blocks the object at (x, y, z); z = DDMAXINT tests no
// heights. Sets posFloorZ, posCeilingZ, posDropoffZ, posBlocker and the
// object's onMobj and wallHit.
QX_API int32_t P_CheckPosition(Mobj *mobj, FixedPoint x, FixedPoint y, FixedPoint z);

// 1 when the object was moved to (x, y, z).
QX_API int32_t P_TryMove(Mobj *mobj, FixedPoint x, FixedPoint y, FixedPoint z);

// Moves by (dx, dy, dz) in steps of at most MAXMOVE, halving a step that
// fails; 1 when the whole move was made, 0 when it stopped short.
QX_API int32_t P_StepMove(Mobj *mobj, FixedPoint dx, FixedPoint dy, FixedPoint dz);

// Applies the horizontal momentum: pieces of at most half MAXMOVE, sliding
// for a player, then friction (the record's, or DEFAULT_FRICTION without
// one). The record may be null.
QX_API void P_XYMovement(Mobj *mobj, const PlayerMove *move);

// Applies the vertical momentum and gravity between floor and ceiling.
QX_API void P_ZMovement(Mobj *mobj);

// Re-fits the object between the floor and ceiling at its position; 0 when
// it no longer fits.
QX_API int32_t P_HeightClip(Mobj *mobj);

// Height-clips every object in or touching the sector; 1 when any of them
// no longer fits.
QX_API int32_t P_ClipSectorMobjs(Sector *sector);

#endif
