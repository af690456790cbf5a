// Animation groups of wall textures and flats: made by the game or by Group
// definitions, stepped once per tic through the members' translations; and
// the switch pairs, groups that never animate.
#ifndef R_ANIM_H
#define R_ANIM_H

#include "qx_exports.h"
#include "qx_texture.h"

extern AnimGroup *animGroups;
extern int32_t numAnimGroups;

// The group of a 1-based id, null for others.
AnimGroup *R_GetAnimGroup(int32_t id);

// 1 when the group exists, is of the kind (5 textures, 50 flats) and has
// the number among its frames.
int32_t R_IsInAnimGroup(int32_t id, int32_t kind, int32_t number);

// The group of a definition: its members found by name (missing ones
// skipped), made at the first one found.
void R_InitAnimGroup(const GroupDefinition *def);

// A switch group for every SW1 texture whose SW2 partner exists.
void R_InitSwitchAnimGroups(void);

// Every animated group back to its last frame, then one step: all show
// frame 0 and their translations are set.
void R_ResetAnimGroups(void);

// One tic of every animated group; nothing while the world is paused.
void R_AnimateAnimGroups(void);

// Forgets every group.
void R_ClearAnimGroups(void);

// Exported, declared in qx_exports.h:
//   R_CreateAnimGroup (kind, flags): kind 5 textures or 50 flats; the new id.
//   R_AddToAnimGroup (id, number, tics, randomTics): appends a frame; an
//     unknown id or a negative number is ignored.

#endif
