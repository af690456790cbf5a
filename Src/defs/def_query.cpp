// The game's definition queries (Def_Get) and its run-time changes of sound
// and music definitions (Def_Set). Lookups that find newest first walk the
// database from its end; names compare as each kind's lookup does.
#include "qx_defs.h"

#include "audio/s_cache.h"
#include "audio/s_main.h"
#include "console/con_print.h"
#include "core/w_wad.h"
#include "defs/def_linetype.h"
#include "defs/def_lookup.h"
#include "defs/def_main.h"

#include <strings.h>

#include <cstring>

// Answers the game's questions about definitions and changes sounds and music while it runs.
// Def_Get and Def_Set pick a helper by the query or kind number; the helper searches qxDefs or
// soundInfoTable and either returns its answer or writes it through the caller's pointer. What a
// miss returns depends on the query: -1 where the answer is an index into the database, 0 for most
// others. Sound changes go to the runtime table, music changes to the database itself. Null text
// from the caller is compared as an empty string.
static const char *Def_Text(const char *text)
{
    return text ? text : "";
}

// Copies the text into a fixed field, cut to its width with the NUL kept.
template <size_t N>
static void Def_SetText(char (&field)[N], const char *text)
{
    const size_t length = strnlen(text, N - 1);
    // The rest of the field is zeroed as well, so no tail of a longer old text stays behind.
    std::memcpy(field, text, length);
    std::memset(field + length, 0, N - length);
}

// ---------------------------------------------------------------------------
// Def_Get

static int32_t Def_GetText(const char *id, const char **out)
{
    // Oldest first, unlike the values below. The index is returned, so 0 is a hit.
    for (int32_t i = 0; i < qxDefs.counts[DK_TEXTS].count; i++) {
        if (!strncasecmp(qxDefs.texts[i].id, Def_Text(id), sizeof(qxDefs.texts[i].id))) {
            if (out)
                *out = qxDefs.texts[i].text;
            return i;
        }
    }
    return -1;
}

static int32_t Def_GetValue(const char *key, const char **out)
{
    for (int32_t i = qxDefs.counts[DK_VALUES].count - 1; i >= 0; i--) {
        const ValueDefinition *value = &qxDefs.values[i];
        // The stored key may be null too, so both sides go through Def_Text.
        if (!strcasecmp(Def_Text(value->key), Def_Text(key))) {
            // The caller gets a pointer to the database's own text, not a copy; a null out only
            // asks whether the key exists.
            if (out)
                *out = value->text;
            return 1;
        }
    }
    return 0;
}

static int32_t Def_GetMapInfoAnswer(const char *mapId, DefMapInfo *out)
{
    const MapInfoDefinition *map = Def_GetMapInfo(mapId);
    if (!map)
        return 0;
    out->name = map->name;
    out->author = map->author;
    // The music ID is turned into a definition number, -1 when it is empty or unknown.
    out->music = Def_GetMusicNum(map->music);
    out->flags = map->flags;
    out->ambient = map->ambient;
    out->gravity = map->gravity;
    out->parTime = map->parTime;
    return 1;
}

// Which ID of a finale a finale query compares.
enum FinaleKey { FINALE_ID, FINALE_AFTER, FINALE_BEFORE };

static const FinaleDefinition *Def_FindFinale(FinaleKey key, const char *id)
{
    for (int32_t i = qxDefs.counts[DK_FINALES].count - 1; i >= 0; i--) {
        const FinaleDefinition *finale = &qxDefs.finales[i];
        const char *field = key == FINALE_ID      ? finale->id
                            : key == FINALE_AFTER ? finale->afterMap
                                                  : finale->beforeMap;
        // An empty ID matches the newest finale whose chosen field is empty.
        if (!strncasecmp(field, Def_Text(id), sizeof(finale->id)))
            return finale;
    }
    return nullptr;
}

// The answer's word 2 is the caller's and stays as it was.
static int32_t Def_GetFinaleAnswer(FinaleKey key, const char *mapId, DefFinale *out)
{
    const FinaleDefinition *finale = Def_FindFinale(key, mapId);
    if (!finale)
        return 0;
    out->afterMap = finale->afterMap;
    out->beforeMap = finale->beforeMap;
    out->script = finale->script;
    return 1;
}

static int32_t Def_GetFinaleScript(const char *id, const char **out)
{
    const FinaleDefinition *finale = Def_FindFinale(FINALE_ID, id);
    if (!finale)
        return 0;
    *out = finale->script;
    return 1;
}

static int32_t Def_GetLineTypeAnswer(int32_t number, LineTypeInfo *out)
{
    const LineTypeDefinition *def = Def_GetLineType(number);
    // A null out is allowed and only asks whether the type exists; out is left untouched when it
    // does not.
    if (def && out)
        Def_CopyLineType(out, def);
    return def != nullptr;
}

static int32_t Def_GetSectorTypeAnswer(int32_t number, SectorTypeInfo *out)
{
    const SectorTypeDefinition *def = Def_GetSectorType(number);
    if (def && out)
        Def_CopySectorType(out, def);
    return def != nullptr;
}

static int32_t Def_GetSoundLumpName(int32_t number, char *out)
{
    if (number < 0 || number >= soundInfoTable.count)
        return 0;
    const char *lump = soundInfoTable.items[number].lumpName;
    // The caller's buffer must hold DEF_LUMP_NAME_SIZE bytes: at most one less is copied, then the
    // NUL.
    const size_t length = strnlen(lump, DEF_LUMP_NAME_SIZE - 1);
    std::memcpy(out, lump, length);
    out[length] = 0;
    return 1;
}

// The queries whose answer is written, never returned alone.
static bool Def_NeedsOutput(int32_t id)
{
    // The helpers for these queries write through out without testing it. Those for texts, values,
    // line types and sector types test it themselves and are not listed.
    return id == DEFQ_MAP_INFO || id == DEFQ_FINALE_AFTER || id == DEFQ_FINALE_BEFORE ||
           id == DEFQ_SOUND_LUMP_NAME || id == DEFQ_FINALE;
}

int32_t Def_Get(int32_t id, const char *name, void *out)
{
    if (!out && Def_NeedsOutput(id)) {
        Con_Message("Def_Get: Query %i has no place for its answer.\n", id);
        return 0;
    }
    // Line type, sector type and sound lump name queries carry a number in the pointer argument:
    // line type 5 arrives as a pointer of value 5 and is not dereferenced. The name queries ignore
    // this value.
    const int32_t number = (int32_t)(intptr_t)name;
    switch (id) {
    case DEFQ_THING:
        return Def_GetMobjNum(name);
    case DEFQ_STATE:
        return Def_GetStateNum(name);
    case DEFQ_SPRITE:
        return Def_GetSpriteNum(name);
    case DEFQ_SOUND:
        return Def_GetSoundNum(name);
    case DEFQ_MUSIC:
        return Def_GetMusicNum(name);
    case DEFQ_MAP_INFO:
        return Def_GetMapInfoAnswer(name, (DefMapInfo *)out);
    case DEFQ_TEXT:
        return Def_GetText(name, (const char **)out);
    case DEFQ_VALUE:
        return Def_GetValue(name, (const char **)out);
    case DEFQ_LINE_TYPE:
        return Def_GetLineTypeAnswer(number, (LineTypeInfo *)out);
    case DEFQ_SECTOR_TYPE:
        return Def_GetSectorTypeAnswer(number, (SectorTypeInfo *)out);
    case DEFQ_FINALE_AFTER:
        return Def_GetFinaleAnswer(FINALE_AFTER, name, (DefFinale *)out);
    case DEFQ_FINALE_BEFORE:
        return Def_GetFinaleAnswer(FINALE_BEFORE, name, (DefFinale *)out);
    case DEFQ_SOUND_FOR_LUMP:
        return Def_GetSoundNumForLump(name);
    case DEFQ_SOUND_LUMP_NAME:
        return Def_GetSoundLumpName(number, (char *)out);
    case DEFQ_FINALE:
        return Def_GetFinaleScript(name, (const char **)out);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Def_Set

// Drops every cached sample that the sound's data makes, so that the next
// start reads the new lump; sounds linked to it share its data.
static void Def_UncacheSound(const SoundInfo *sound)
{
    for (int32_t i = 1; i < soundInfoTable.count; i++) {
        // Matches by the record that S_GetSoundInfo gives, not by index, so several sounds may
        // match and the whole table is walked.
        if (S_GetSoundInfo(i, nullptr, nullptr) != sound)
            continue;
        if (SampleCacheNode *node = Sfx_GetCached(i))
            Sfx_Uncache(node);
    }
}

static int32_t Def_SetSound(int32_t index, int32_t property, const void *value)
{
    // The index is checked before the property, so a bad one is fatal even when nothing would
    // change.
    if (index < 0 || index >= soundInfoTable.count)
        Con_Error("Def_Set: Sound index %i is invalid.\n", index);
    // Other properties and a null name change nothing but still return 1.
    if (property != DEFP_LUMP || !value)
        return 1;
    SoundInfo *sound = &soundInfoTable.items[index];
    if (index > 0)  // sound 0 is no sound; stopping it would stop them all
        S_StopSound(index, nullptr);
    Def_SetText(sound->lumpName, (const char *)value);
    // Looks up the name as stored, after any cut, so that lump number and name agree. The cache is
    // dropped last, once both are new.
    sound->lump = W_CheckNumForName(sound->lumpName);
    Def_UncacheSound(sound);
    return 1;
}

static int32_t Def_SetMusic(int32_t index, int32_t property, const void *value)
{
    int32_t result = 1;
    // Index -2 asks for a new record, whose number is returned in place of the usual 1. The
    // property is then set on it in the same call.
    if (index == -2) {
        index = QEF_AddMusic(&qxDefs, "");
        result = index;
    }
    if (index < 0 || index >= qxDefs.counts[DK_MUSIC].count)
        Con_Error("Def_Set: Music index %i is invalid.\n", index);
    // Taken after the add, since -2 names no record until then.
    MusicDefinition *music = &qxDefs.music[index];
    // An ID or lump name needs a non-null value. The CD track is a number carried in the pointer,
    // so null there is a valid track value of 0.
    if (property == DEFP_ID && value)
        Def_SetText(music->id, (const char *)value);
    else if (property == DEFP_LUMP && value)
        Def_SetText(music->lump, (const char *)value);
    else if (property == DEFP_CD_TRACK)
        music->cdTrack = (int32_t)(intptr_t)value;
    return result;
}

int32_t Def_Set(int32_t kind, int32_t index, int32_t property, const void *value)
{
    // Kinds share their numbers with the Def_Get queries; any kind but these two returns 0 and
    // changes nothing.
    switch (kind) {
    case DEFQ_SOUND:
        return Def_SetSound(index, property, value);
    case DEFQ_MUSIC:
        return Def_SetMusic(index, property, value);
    default:
        return 0;
    }
}
