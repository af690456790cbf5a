// Lookups by ID and name in the engine's definitions and runtime tables,
// each kind with its own compare and order, and the state sequence test.
// A null ID or name counts as empty.
#include "defs/def_lookup.h"

#include "console/con_print.h"
#include "core/qx_state.h"
#include "defs/def_main.h"

#include <strings.h>

#include <cstring>

#define DEF_SEQUENCE_STEPS 16  // next-state links a sequence test follows

static const char *Def_Text(const char *text)
{
    return text ? text : "";
}

// The oldest record whose ID field is the ID (exact case); -1 when none.
// The field's width bounds the compare.
template <typename Record, size_t N>
static int32_t Def_FindOldest(const Record *records, DefinitionKind kind,
                              char (Record::*field)[N], const char *id)
{
    for (int32_t i = 0; i < qxDefs.counts[kind].count; i++) {
        if (!std::strncmp(records[i].*field, id, N))
            return i;
    }
    return -1;
}

int32_t Def_GetSpriteNum(const char *name)
{
    for (int32_t i = 0; i < spriteNameTable.count; i++) {
        const char *sprite = spriteNameTable.names[i].name;
        if (!strncasecmp(sprite, Def_Text(name), sizeof(spriteNameTable.names[i].name)))
            return i;
    }
    return -1;
}

int32_t Def_GetMobjNum(const char *id)
{
    if (!id || !id[0])
        return -1;
    return Def_FindOldest(qxDefs.things, DK_THINGS, &ThingDefinition::id, id);
}

int32_t Def_GetStateNum(const char *id)
{
    return Def_FindOldest(qxDefs.states, DK_STATES, &StateDefinition::id, Def_Text(id));
}

int32_t Def_GetSoundNum(const char *id)
{
    if (!id || !id[0])
        return -1;
    return Def_FindOldest(qxDefs.sounds, DK_SOUNDS, &SoundDefinition::id, id);
}

int32_t Def_GetMusicNum(const char *id)
{
    if (!id || !id[0])
        return -1;
    return Def_FindOldest(qxDefs.music, DK_MUSIC, &MusicDefinition::id, id);
}

int32_t Def_GetSoundNumForLump(const char *lumpName)
{
    for (int32_t i = 0; i < soundInfoTable.count; i++) {
        const char *lump = soundInfoTable.items[i].lumpName;
        if (!strncasecmp(lump, Def_Text(lumpName), sizeof(soundInfoTable.items[i].lumpName)))
            return i;
    }
    return 0;
}

ActionFunction GetActionPtr(const char *name)
{
    const ActionLink *link =
        reinterpret_cast<const ActionLink *>(gameLinks.getGameValue(GAME_VALUE_ACTION_LINKS));
    if (!link)
        Con_Error("GetActionPtr: Game DLL doesn't have an action function link table.\n");
    for (; link->name; link++) {
        if (!std::strcmp(link->name, Def_Text(name)))
            return link->function;
    }
    return nullptr;
}

MapInfoDefinition *Def_GetMapInfo(const char *mapId)
{
    for (int32_t i = qxDefs.counts[DK_MAP_INFOS].count - 1; i >= 0; i--) {
        MapInfoDefinition *map = &qxDefs.mapInfos[i];
        if (!strncasecmp(map->id, Def_Text(mapId), sizeof(map->id)))
            return map;
    }
    return nullptr;
}

// Both texture kinds or both flat kinds.
static int Def_SameKind(int32_t isTexture, int32_t otherIsTexture)
{
    return !isTexture == !otherIsTexture;
}

DecorationDefinition *Def_GetDecoration(int32_t number, int32_t isTexture, int32_t external)
{
    for (int32_t i = qxDefs.counts[DK_DECORATIONS].count - 1; i >= 0; i--) {
        DecorationDefinition *decor = &qxDefs.decorations[i];
        // R_IsAllowedDecoration (decor, number, external) joins the test
        // once the wall textures exist.
        if (decor->surfaceIndex == number && Def_SameKind(decor->isTexture, isTexture))
            return decor;
    }
    return nullptr;
}

ReflectionDefinition *Def_GetReflection(int32_t number, int32_t isTexture)
{
    for (int32_t i = qxDefs.counts[DK_REFLECTIONS].count - 1; i >= 0; i--) {
        ReflectionDefinition *ref = &qxDefs.reflections[i];
        if (ref->surfaceIndex == number && Def_SameKind(ref->isTexture, isTexture))
            return ref;
    }
    return nullptr;
}

int32_t Def_SameStateSequence(const State *a, const State *b)
{
    if (!a || !b)
        return 0;
    if (a == b)
        return 1;
    const int32_t target = (int32_t)(a - stateTable.items);
    const int32_t start = (int32_t)(b - stateTable.items);
    int32_t state = b->nextState;
    for (int32_t step = 0; step < DEF_SEQUENCE_STEPS; step++) {
        if (state == target)
            return 1;
        if (state < 0 || state >= stateTable.count || state == start)
            return 0;
        int32_t next = stateTable.items[state].nextState;
        if (next == state)
            return 0;
        state = next;
    }
    return 0;
}
