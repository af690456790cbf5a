// Lookups by ID and name in the engine's definitions and runtime tables,
// each kind with its own compare and order, and the state sequence test.
// A null ID or name counts as empty. While the runtime tables are built the
// first-match lookups go through hash indexes made once per build.
#include "defs/def_lookup.h"

#include "console/con_print.h"
#include "core/qx_game.h"
#include "defs/def_main.h"
#include "render/r_texture.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#define DEF_SEQUENCE_STEPS 16  // next-state links a sequence test follows

static const char *Def_Text(const char *text)
{
    return text ? text : "";
}

// ---------------------------------------------------------------------------
// Build-time indexes

// The first number of each key. Keys are the text up to the field's width,
// which is what a compare bounded by the width sees; case-blind keys are
// folded to upper case into texts the index keeps.
struct DefIndex {
    bool built = false;
    std::unordered_map<std::string_view, int32_t> first;
    std::vector<std::string> folded;
};

enum { DEF_INDEX_THINGS, DEF_INDEX_STATES, DEF_INDEX_SOUNDS, DEF_INDEX_MUSIC,
       DEF_INDEX_SPRITES, DEF_INDEX_ACTIONS, NUM_DEF_INDEXES };

static bool defIndexing;  // between Def_BeginLookupIndex and Def_EndLookupIndex
static DefIndex defIndexes[NUM_DEF_INDEXES];

void Def_BeginLookupIndex(void)
{
    Def_EndLookupIndex();
    defIndexing = true;
}

void Def_EndLookupIndex(void)
{
    defIndexing = false;
    for (DefIndex &index : defIndexes)
        index = DefIndex{};
}

static std::string_view Def_Key(const char *text, size_t width)
{
    return std::string_view(text, strnlen(text, width));
}

static std::string Def_Folded(std::string_view text)
{
    std::string folded(text);
    for (char &c : folded)
        c = (char)std::toupper((unsigned char)c);
    return folded;
}

// The index of the kind, made on its first use in a build; null outside one.
template <typename Fill>
static DefIndex *Def_UseIndex(int which, Fill fill)
{
    if (!defIndexing)
        return nullptr;
    DefIndex *index = &defIndexes[which];
    if (!index->built) {
        fill(index);
        index->built = true;
    }
    return index;
}

static int32_t Def_Found(const DefIndex *index, std::string_view key)
{
    auto found = index->first.find(key);
    return found == index->first.end() ? -1 : found->second;
}

// The oldest record whose ID field is the ID (exact case); -1 when none.
// The field's width bounds the compare.
template <typename Record, size_t N>
static int32_t Def_FindOldest(const Record *records, DefinitionKind kind,
                              char (Record::*field)[N], const char *id, int which)
{
    const int32_t count = qxDefs.counts[kind].count;
    DefIndex *index = Def_UseIndex(which, [&](DefIndex *made) {
        for (int32_t i = 0; i < count; i++)
            made->first.emplace(Def_Key(records[i].*field, N), i);
    });
    if (index)
        return Def_Found(index, Def_Key(id, N));
    for (int32_t i = 0; i < count; i++) {
        if (!std::strncmp(records[i].*field, id, N))
            return i;
    }
    return -1;
}

int32_t Def_GetSpriteNum(const char *name)
{
    const size_t width = sizeof(spriteNameTable.names[0].name);
    DefIndex *index = Def_UseIndex(DEF_INDEX_SPRITES, [&](DefIndex *made) {
        made->folded.reserve((size_t)spriteNameTable.count);  // the keys view these
        for (int32_t i = 0; i < spriteNameTable.count; i++) {
            made->folded.push_back(Def_Folded(Def_Key(spriteNameTable.names[i].name, width)));
            made->first.emplace(made->folded.back(), i);
        }
    });
    if (index)
        return Def_Found(index, Def_Folded(Def_Key(Def_Text(name), width)));
    for (int32_t i = 0; i < spriteNameTable.count; i++) {
        const char *sprite = spriteNameTable.names[i].name;
        if (!strncasecmp(sprite, Def_Text(name), width))
            return i;
    }
    return -1;
}

int32_t Def_GetMobjNum(const char *id)
{
    if (!id || !id[0])
        return -1;
    return Def_FindOldest(qxDefs.things, DK_THINGS, &ThingDefinition::id, id, DEF_INDEX_THINGS);
}

int32_t Def_GetStateNum(const char *id)
{
    return Def_FindOldest(qxDefs.states, DK_STATES, &StateDefinition::id, Def_Text(id),
                          DEF_INDEX_STATES);
}

int32_t Def_GetSoundNum(const char *id)
{
    if (!id || !id[0])
        return -1;
    return Def_FindOldest(qxDefs.sounds, DK_SOUNDS, &SoundDefinition::id, id, DEF_INDEX_SOUNDS);
}

int32_t Def_GetMusicNum(const char *id)
{
    if (!id || !id[0])
        return -1;
    return Def_FindOldest(qxDefs.music, DK_MUSIC, &MusicDefinition::id, id, DEF_INDEX_MUSIC);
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
    DefIndex *index = Def_UseIndex(DEF_INDEX_ACTIONS, [&](DefIndex *made) {
        for (int32_t i = 0; link[i].name; i++)
            made->first.emplace(link[i].name, i);
    });
    if (index) {
        int32_t found = Def_Found(index, Def_Text(name));
        return found >= 0 ? link[found].function : nullptr;
    }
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
        if (decor->surfaceIndex == number && Def_SameKind(decor->isTexture, isTexture) &&
            R_IsAllowedDecoration(decor, number, external))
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
