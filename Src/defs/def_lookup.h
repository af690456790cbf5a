// Lookups by ID and name in the engine's definitions and runtime tables.
// Each kind has its own rule: thing, state, sound and music IDs and action
// names compare exactly and find the oldest; sprite and lump names ignore
// case; map infos ignore case and are found newest first.
#ifndef DEF_LOOKUP_H
#define DEF_LOOKUP_H

#include "defs/def_tables.h"

// From Begin to End the first-match lookups below (sprites, things, states,
// sounds, music, actions) use indexes made on first use from the database,
// the sprite names and the game's action table as they then stand; these
// must not change in between. The runtime table build brackets itself so.
void Def_BeginLookupIndex(void);
void Def_EndLookupIndex(void);

// The runtime sprite names, case-blind, first match; -1 when none.
int32_t Def_GetSpriteNum(const char *name);

// Definition numbers, exact case, oldest first; -1 when none. An empty ID
// finds no thing, sound or music, but does find a state without an ID.
int32_t Def_GetMobjNum(const char *id);
int32_t Def_GetStateNum(const char *id);
int32_t Def_GetSoundNum(const char *id);
int32_t Def_GetMusicNum(const char *id);

// The runtime sound of a lump name, case-blind, first match; 0 when none.
int32_t Def_GetSoundNumForLump(const char *lumpName);

// The game's action function of the name, exact case; null when none.
// Fatal when the game has no action table.
ActionFunction GetActionPtr(const char *name);

// The newest map info of the map ID, case-blind; null when none.
MapInfoDefinition *Def_GetMapInfo(const char *mapId);

// The newest decoration or reflection of a resolved texture or flat number
// (isTexture nonzero for textures); null when none.
DecorationDefinition *Def_GetDecoration(int32_t number, int32_t isTexture, int32_t external);
ReflectionDefinition *Def_GetReflection(int32_t number, int32_t isTexture);

// 1 when a is b or follows b through next-state links (at most 16 steps);
// 0 for a null state, a link out of the table or a cycle that leaves a out.
int32_t Def_SameStateSequence(const State *a, const State *b);

#endif
