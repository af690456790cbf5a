// The thinker list that runs every object once per tic, the 16-bit mobj IDs
// that name map objects between server and clients, and the visit counter
// of the walks that must see each object once. Main thread only.
#ifndef P_THINK_H
#define P_THINK_H

#include "qx_exports.h"  // P_InitThinkers, P_RunThinkers, P_AddThinker, P_RemoveThinker

#define MAX_MOBJ_IDS 65536

// The sentinel of the thinker ring (EngineLinks: thinkerCap).
extern Thinker thinkerCap;

// Advanced once by every walk that must visit each line, sector, polyobject
// or object once; a record whose stamp equals it was visited in this walk
// (EngineLinks: validCount).
extern int32_t validCount;

// Exported, declared with their contracts in qx_map.h: P_InitThinkers,
//   P_RunThinkers, P_AddThinker, P_RemoveThinker.

// 1 when the function is one of the game's map-object thinkers.
int32_t P_IsMobjThinker(ThinkerFunc function);

// Frees every ID but 0, which stays taken, and starts handing out at 1 again.
void P_ClearMobjIDs(void);
int32_t P_IsUsedMobjID(uint16_t id);
// Marks the ID used (1) or free (0); ID 0 stays taken.
void P_SetMobjID(uint16_t id, int32_t used);
// The next free ID after the last one handed out, wrapping past 65535, marked
// used; 0 when every ID is taken.
uint16_t P_NewMobjID(void);

#endif
