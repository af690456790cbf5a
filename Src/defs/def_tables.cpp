// Building the runtime tables from the engine's definitions: sprite names,
// states with their lights and generators, things and the owners of their
// states, sounds, music merged into the oldest definition, texts, details.
// A later definition with an ID already defined fills the oldest one's entry.
#include "defs/def_tables.h"

#include "console/con_print.h"
#include "core/m_fixed.h"
#include "core/qx_state.h"
#include "core/w_wad.h"
#include "defs/def_lookup.h"
#include "defs/def_main.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

// Together with the state the thing names, one walk covers at most 17 states.
#define DEF_OWNER_STEPS 16         // following states a thing comes to own
#define DEF_GENERATOR_ADD 0x10000  // the generator joins the state's chain

SpriteNameTable spriteNameTable;
DefTable<State> stateTable;
DefTable<MobjInfo> mobjInfoTable;
DefTable<SoundInfo> soundInfoTable;
// Owns its texts, which are freed one by one. Entries may be null where a later definition gave
// its text to an earlier number.
TextTable textTable;
// Runs parallel to stateTable: the entry at a state's number is the thing that owns the state, or
// null.
DefTable<MobjInfo *> stateOwnerTable;
DefTable<DetailInfo> detailInfoTable;

// ---------------------------------------------------------------------------
// Table memory

template <typename T>
static void Def_NewTable(T *&items, int32_t &count, int32_t &capacity, int32_t n)
{
    // The entries start zeroed, and later steps count on it: a state without an owner, a light or
    // generators holds null. With n of 0 or less the table is empty and its pointer null. An old
    // pointer is overwritten, not freed.
    items = n > 0 ? (T *)std::calloc((size_t)n, sizeof(T)) : nullptr;
    if (n > 0 && !items)
        Con_Error("Def_NewTable: Out of memory (%i entries).\n", n);
    count = capacity = n > 0 ? n : 0;
}

template <typename T>
static void Def_NewTable(DefTable<T> &table, int32_t n)
{
    Def_NewTable(table.items, table.count, table.capacity, n);
}

// Leaves the table empty, so that it can be freed again or built anew.
template <typename T>
static void Def_FreeTable(T *&items, int32_t &count, int32_t &capacity)
{
    std::free(items);
    items = nullptr;
    count = capacity = 0;
}

template <typename T>
static void Def_FreeTable(DefTable<T> &table)
{
    Def_FreeTable(table.items, table.count, table.capacity);
}

// Frees nothing and only forgets the pointers. Tables that still hold memory have to go through
// Def_FreeTables first, or that memory is lost.
void Def_ClearTables(void)
{
    spriteNameTable = {};
    stateTable = {};
    mobjInfoTable = {};
    soundInfoTable = {};
    textTable = {};
    stateOwnerTable = {};
    detailInfoTable = {};
}

void Def_FreeTables(void)
{
    // The texts have to go before the array that holds their pointers. Null entries need no test,
    // since free accepts them.
    for (int32_t i = 0; i < textTable.count; i++)
        std::free(textTable.texts[i]);
    Def_FreeTable(textTable.texts, textTable.count, textTable.capacity);
    Def_FreeTable(spriteNameTable.names, spriteNameTable.count, spriteNameTable.capacity);
    Def_FreeTable(stateTable);
    Def_FreeTable(mobjInfoTable);
    Def_FreeTable(soundInfoTable);
    Def_FreeTable(stateOwnerTable);
    Def_FreeTable(detailInfoTable);
}

// ---------------------------------------------------------------------------
// Helpers

static int32_t Def_Count(DefinitionKind kind)
{
    return qxDefs.counts[kind].count;
}

// The entry a definition fills: the oldest one with its ID, or its own when
// its ID finds nothing (an empty ID).
static int32_t Def_Entry(int32_t found, int32_t own)
{
    // Say definitions 2 and 7 share an ID. The lookup gives 2 for both, so entry 2 is filled twice
    // and ends with the values of 7, while entry 7 stays zeroed. The table still has one entry per
    // definition, which keeps the numbers in step.
    return found >= 0 ? found : own;
}

// A fixed text field copied into a shorter or longer one, cut and ended.
template <size_t N, size_t M>
static void Def_CopyText(char (&dest)[N], const char (&text)[M])
{
    // Clearing first provides the ending NUL. At most N - 1 bytes are copied, and no more than M
    // are looked at, so a source that fills its field without a NUL is not read past its end. From
    // 32 bytes into 9, up to 8 characters arrive.
    std::memset(dest, 0, N);
    std::memcpy(dest, text, strnlen(text, std::min(N - 1, M)));
}

// For fields of a thing, where 0 stands for none. The sprite and next state of a state keep the
// lookup's result as it is.
static int32_t Def_NumberOrZero(int32_t number)
{
    return number >= 0 ? number : 0;
}

// The result is a new text that the caller has to free; whatever *out held before is not freed. A
// null text gives an empty one.
void Def_UnescapeText(char **out, const char *text)
{
    static const char escapes[][2] = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'_', ' '}, {'s', ' '}};
    std::string result;
    for (const char *c = text ? text : ""; *c; c++) {
        if (*c != '\\') {
            result += *c;
            continue;
        }
        // A backslash at the very end has nothing to escape and is dropped. Stopping here also
        // keeps the loop's step from moving past the NUL.
        if (!*++c)
            break;
        // A character without a row in the table stands for itself, so a doubled backslash gives a
        // single one. The text a\nb\_c becomes a, a line feed, b, a space and c.
        char converted = *c;
        for (const auto &escape : escapes) {
            if (*c == escape[0])
                converted = escape[1];
        }
        result += converted;
    }
    *out = QEF_DupText(result.c_str());
}

// ---------------------------------------------------------------------------
// Sprites and states

static void Def_BuildSpriteNames(void)
{
    Def_NewTable(spriteNameTable.names, spriteNameTable.count, spriteNameTable.capacity,
                 Def_Count(DK_SPRITES));
    for (int32_t i = 0; i < spriteNameTable.count; i++)
        Def_CopyText(spriteNameTable.names[i].name, qxDefs.sprites[i].name);
}

static void Def_BuildStates(void)
{
    Def_NewTable(stateTable, Def_Count(DK_STATES));
    for (int32_t i = 0; i < stateTable.count; i++) {
        StateDefinition *def = &qxDefs.states[i];
        // Definitions are taken in order, so when several share an ID the last one's values remain
        // in the oldest entry.
        int32_t m = Def_Entry(Def_GetStateNum(def->id), i);
        State *state = &stateTable.items[m];
        state->sprite = Def_GetSpriteNum(def->sprite);
        state->flags = def->flags;
        state->frame = def->frame;
        state->tics = def->tics;
        state->action = GetActionPtr(def->action);
        state->nextState = Def_GetStateNum(def->nextState);
        std::memcpy(state->misc, def->misc, sizeof(state->misc));
        // For its own entry there is nothing to move. Going on would free the command and then
        // clear the pointer to it.
        if (m == i)
            continue;
        // The command to run on entering the state goes with its content.
        std::free(qxDefs.states[m].execute);
        // Ownership moves to the oldest definition, and the later one is set to null so that the
        // text is not freed twice. A later definition without a command thereby removes the older
        // one.
        qxDefs.states[m].execute = def->execute;
        def->execute = nullptr;
    }
}

static void Def_AttachLights(void)
{
    for (int32_t i = 0; i < Def_Count(DK_LIGHTS); i++) {
        // The state gets a pointer into the definitions, not a copy, so the lights array must stay
        // in place while the table is in use.
        LightDefinition *light = &qxDefs.lights[i];
        int32_t state = Def_GetStateNum(light->state);
        // State 0 can have a light, and the last light that names a state wins. A light with a map
        // ID may do without a state, so only the others are reported.
        if (state >= 0)
            stateTable.items[state].light = light;
        else if (!light->uniqueMapId[0])
            Con_Message("Def_Read: Lights: Undefined state '%s'.\n", light->state);
    }
}

// ---------------------------------------------------------------------------
// Things

// A state or sound field of a thing with the ID that names it.
struct ThingField {
    // The array length is part of the pointer's type, so only ID fields of exactly 32 bytes can be
    // listed.
    char (ThingDefinition::*id)[32];
    int32_t MobjInfo::*number;
};

// Each row pairs an ID field with the number field it fills. A further state field needs just a
// row here, and its states then get their owner as well.
static const ThingField thingStates[] = {
    {&ThingDefinition::spawnState, &MobjInfo::spawnState},
    {&ThingDefinition::seeState, &MobjInfo::seeState},
    {&ThingDefinition::painState, &MobjInfo::painState},
    {&ThingDefinition::meleeState, &MobjInfo::meleeState},
    {&ThingDefinition::missileState, &MobjInfo::missileState},
    {&ThingDefinition::crashState, &MobjInfo::crashState},
    {&ThingDefinition::deathState, &MobjInfo::deathState},
    {&ThingDefinition::xDeathState, &MobjInfo::xDeathState},
    {&ThingDefinition::raiseState, &MobjInfo::raiseState},
};

static const ThingField thingSounds[] = {
    {&ThingDefinition::seeSound, &MobjInfo::seeSound},
    {&ThingDefinition::attackSound, &MobjInfo::attackSound},
    {&ThingDefinition::painSound, &MobjInfo::painSound},
    {&ThingDefinition::deathSound, &MobjInfo::deathSound},
    {&ThingDefinition::activeSound, &MobjInfo::activeSound},
};

// The state number of the ID, 0 when not defined. The thing comes to own a
// state above 0 and the states that follow it, up to the first one owned
// already, a number of 0 or below, or DEF_OWNER_STEPS steps.
static int32_t Def_ReadStateOwners(const char *id, MobjInfo *thing)
{
    int32_t number = Def_NumberOrZero(Def_GetStateNum(id));
    if (number <= 0)
        return number;
    // The named state is taken even when another thing has it already, so the last thing to name
    // it owns it. Only the states that follow respect an earlier owner.
    stateOwnerTable.items[number] = thing;
    int32_t state = number;
    for (int32_t step = 0; step < DEF_OWNER_STEPS; step++) {
        state = stateTable.items[state].nextState;
        // The owner test also ends loops. With states 5, 6, 7 and back to 5, the thing gets 5,
        // then 6 and 7, and stops on finding 5 owned.
        if (state <= 0 || stateOwnerTable.items[state])
            break;
        stateOwnerTable.items[state] = thing;
    }
    return number;
}

static void Def_FillThing(MobjInfo *info, const ThingDefinition *def)
{
    info->editorNumber = def->editorNumber;
    info->spawnHealth = def->spawnHealth;
    info->reactionTime = def->reactionTime;
    info->painChance = def->painChance;
    // The definitions hold these three sizes as floats, while the table has them in fixed point.
    info->speed = Util_FloatToFixed(def->speed);
    info->radius = Util_FloatToFixed(def->radius);
    info->height = Util_FloatToFixed(def->height);
    info->mass = def->mass;
    info->damage = def->damage;
    info->flags = def->flags;
    info->flags2 = def->flags2;
    info->flags3 = def->flags3;
    std::memcpy(info->misc, def->misc, sizeof(info->misc));
    // The owner table keeps this info pointer, so the thing table has to be at its full size
    // before the first thing is filled and must not move afterwards.
    for (const ThingField &field : thingStates)
        info->*field.number = Def_ReadStateOwners(def->*field.id, info);
    for (const ThingField &field : thingSounds)
        info->*field.number = Def_NumberOrZero(Def_GetSoundNum(def->*field.id));
}

static void Def_BuildThings(void)
{
    // Sized by the states, which therefore have to be built already; their next states are also
    // what the walk over owned states follows.
    Def_NewTable(stateOwnerTable, stateTable.count);
    Def_NewTable(mobjInfoTable, Def_Count(DK_THINGS));
    for (int32_t i = 0; i < mobjInfoTable.count; i++) {
        const ThingDefinition *def = &qxDefs.things[i];
        Def_FillThing(&mobjInfoTable.items[Def_Entry(Def_GetMobjNum(def->id), i)], def);
    }
}

// ---------------------------------------------------------------------------
// Sounds and music

static void Def_FillSound(SoundInfo *sound, const SoundDefinition *def)
{
    Def_CopyText(sound->id, def->id);
    Def_CopyText(sound->lumpName, def->lump);
    // Looked up by the copied name, so a lump name that was cut to fit is searched for in its cut
    // form.
    sound->lump = W_CheckNumForName(sound->lumpName);
    Def_CopyText(sound->name, def->name);
    int32_t link = Def_GetSoundNum(def->link);
    // May point to an entry that is not filled yet. That works because the whole table is
    // allocated before the first sound, and the address does not change.
    sound->link = link >= 0 ? &soundInfoTable.items[link] : nullptr;
    sound->linkPitch = def->linkPitch;
    sound->linkVolume = def->linkVolume;
    sound->priority = def->priority;
    sound->channels = def->channels;
    sound->flags = def->flags;
    sound->group = def->group;
    Def_CopyText(sound->externalFile, def->externalFile);
}

static void Def_BuildSounds(void)
{
    Def_NewTable(soundInfoTable, Def_Count(DK_SOUNDS));
    for (int32_t i = 0; i < soundInfoTable.count; i++) {
        const SoundDefinition *def = &qxDefs.sounds[i];
        Def_FillSound(&soundInfoTable.items[Def_Entry(Def_GetSoundNum(def->id), i)], def);
    }
}

// A later song of an ID gives the oldest one its data.
static void Def_MergeMusic(void)
{
    for (int32_t i = 0; i < Def_Count(DK_MUSIC); i++) {
        const MusicDefinition *def = &qxDefs.music[i];
        int32_t m = Def_GetMusicNum(def->id);
        // Skips songs whose ID finds nothing and the oldest song of each ID, which would only be
        // copied onto itself.
        if (m < 0 || m == i)
            continue;
        MusicDefinition *oldest = &qxDefs.music[m];
        // Only these three fields move over. Songs get no runtime table: lookups by ID reach the
        // oldest definition, so its data is what counts, and the last song read wins.
        std::memcpy(oldest->lump, def->lump, sizeof(oldest->lump));
        std::memcpy(oldest->externalFile, def->externalFile, sizeof(oldest->externalFile));
        oldest->cdTrack = def->cdTrack;
    }
}

// ---------------------------------------------------------------------------
// Texts

// Each ID's text is the last one read, at the number of its first
// definition; the later numbers hold null.
static void Def_BuildTexts(void)
{
    Def_NewTable(textTable.texts, textTable.count, textTable.capacity, Def_Count(DK_TEXTS));
    // Maps each ID to the number of its first definition.
    std::unordered_map<std::string, int32_t> first;
    for (int32_t i = 0; i < textTable.count; i++) {
        const TextDefinition *def = &qxDefs.texts[i];
        Def_UnescapeText(&textTable.texts[i], def->text);
        // The length is bounded because an ID may fill its field without a NUL. emplace leaves an
        // existing entry alone, so for a repeated ID it returns the first number and a false
        // second.
        auto found = first.emplace(std::string(def->id, strnlen(def->id, sizeof(def->id))), i);
        if (found.second)
            continue;
        char *&oldest = textTable.texts[found.first->second];
        // The older text is freed before its place is taken, and the later entry is set to null so
        // that a single entry owns the text. With IDs A, B, A, entry 0 ends with the third text,
        // entry 1 keeps its own and entry 2 is null.
        std::free(oldest);
        oldest = textTable.texts[i];
        textTable.texts[i] = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Particle generators

static void Def_ResolveGenerator(GeneratorDefinition *gen)
{
    // Without a flat name no lump is looked up, and -1 stands for none.
    gen->flatLump = gen->flat[0] ? W_CheckNumForName(gen->flat) : -1;
    gen->type = Def_GetMobjNum(gen->typeId);
    gen->altType = Def_GetMobjNum(gen->altTypeId);
    gen->damageType = Def_GetMobjNum(gen->damageTypeId);
    for (int32_t i = 0; i < gen->stageCount.count; i++) {
        // The list holds pointers, so the numbers are written into the stage itself. A sound
        // without an ID keeps the number it had.
        for (GeneratorSoundDefinition *sound : {&gen->stages[i].sound, &gen->stages[i].hitSound}) {
            if (sound->id[0])
                sound->number = Def_GetSoundNum(sound->id);
        }
    }
}

// With DEF_GENERATOR_ADD the generator goes in front of the state's chain;
// otherwise it replaces the chain, whose members are unlinked.
static void Def_HangGenerator(State *state, GeneratorDefinition *gen)
{
    // Say A comes without the flag, B with it, then C without it, all on one state. The chain is
    // A, then B and A, then C alone, with the links of A and B cleared.
    if (!(gen->flags & DEF_GENERATOR_ADD)) {
        for (GeneratorDefinition *old = state->generators; old;) {
            // The link has to be saved before it is cleared, or the rest of the chain could not be
            // reached.
            GeneratorDefinition *next = old->next;
            old->next = nullptr;
            old = next;
        }
        state->generators = nullptr;
    }
    gen->next = state->generators;
    state->generators = gen;
}

static void Def_AttachGenerators(void)
{
    // Taken in order, so among generators added to one state the latest stands first. The chains
    // run through the definitions themselves, which must therefore stay in place.
    for (int32_t i = 0; i < Def_Count(DK_GENERATORS); i++) {
        GeneratorDefinition *gen = &qxDefs.generators[i];
        Def_ResolveGenerator(gen);
        int32_t state = Def_GetStateNum(gen->state);
        // Neither an unknown state nor state 0 gets a generator; the generator's numbers are
        // resolved all the same.
        if (state > 0)
            Def_HangGenerator(&stateTable.items[state], gen);
    }
}

// ---------------------------------------------------------------------------
// The build

void Def_BuildDetailTable(void)
{
    // The old table is released first, so this can be called again. It is no part of buildSteps,
    // which only logs the number of details.
    Def_FreeTable(detailInfoTable);
    Def_NewTable(detailInfoTable, Def_Count(DK_DETAILS));
    for (int32_t i = 0; i < detailInfoTable.count; i++) {
        const DetailDefinition *def = &qxDefs.details[i];
        DetailInfo *detail = &detailInfoTable.items[i];
        // Entry i belongs to definition i; repeated details are not merged.
        detail->wallTexture = R_CheckTextureNumForName(def->wall);
        detail->flatLump = W_CheckNumForName(def->flat);
        detail->detailLump = W_CheckNumForName(def->detailFile);
    }
}

// The steps in their order, each with the kind whose count it logs.
static const struct {
    // States have to come before things, lights and generators, which all use stateTable.
    // Def_BuildThings also takes the size of its owner table from there.
    void (*build)(void);  // null: only the count is logged
    DefinitionKind kind;
    const char *name;
} buildSteps[] = {
    {Def_BuildSpriteNames, DK_SPRITES, "sprite names"},
    {Def_BuildStates, DK_STATES, "states"},
    {Def_BuildThings, DK_THINGS, "things"},
    {nullptr, DK_MODELS, "models"},
    {Def_AttachLights, DK_LIGHTS, "lights"},
    {Def_BuildSounds, DK_SOUNDS, "sound effects"},
    {Def_MergeMusic, DK_MUSIC, "songs"},
    {Def_BuildTexts, DK_TEXTS, "text strings"},
    {Def_AttachGenerators, DK_GENERATORS, "particle generators"},
    {nullptr, DK_DETAILS, "detail textures"},
    {nullptr, DK_GROUPS, "animation groups"},
    {nullptr, DK_DECORATIONS, "surface decorations"},
    {nullptr, DK_REFLECTIONS, "surface reflections"},
    {nullptr, DK_MAP_INFOS, "map infos"},
    {nullptr, DK_FINALES, "finales"},
    {nullptr, DK_LINE_TYPES, "line types"},
    {nullptr, DK_SECTOR_TYPES, "sector types"},
};

// The tables must be empty on entry, cleared or freed, since the steps overwrite their pointers.
void Def_BuildRuntimeTables(void)
{
    if (!Def_Count(DK_STATES) || !Def_Count(DK_THINGS))
        Con_Error("QX_ReadDefs: No state or mobj definitions found!\n");
    // Keeps the lookup index in use for just as long as the steps run. The destructor ends it on
    // leaving the function, so no exit added later can forget to.
    struct IndexedLookups {
        IndexedLookups() { Def_BeginLookupIndex(); }
        ~IndexedLookups() { Def_EndLookupIndex(); }
    } indexed;
    for (const auto &step : buildSteps) {
        if (step.build)
            step.build();
        int32_t count = Def_Count(step.kind);
        // Kinds without a definition are listed only in verbose mode.
        if (count || verbose > 0)
            Con_Message("%5i %s\n", count, step.name);
    }
}
