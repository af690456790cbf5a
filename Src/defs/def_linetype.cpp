// Line and sector type definitions turned into the game's records: fields
// copied, names resolved to sound, texture, thing and lump numbers, and the
// integer parameters that a line class names resolved by the class rules.
#include "defs/def_linetype.h"

#include "core/w_wad.h"
#include "defs/def_lex.h"
#include "defs/def_lookup.h"
#include "defs/def_main.h"
#include "render/r_texture.h"

#include <algorithm>
#include <cstring>

// Finds a line or sector type by number in qxDefs and fills a game record from it. Each copy
// starts from a zeroed record, moves plain numbers over as they are and sends names through
// lookups. For a line type the integer parameters are copied as numbers first; then the class's
// row in lineClassRules says which of them also have a name to resolve, and the result is stored
// over the number. Nothing here changes the database, so a record can be filled again at any time.
#define LTR_MAX_RULES 20  // rules a row may hold

// A rule is a parameter index, with a kind in its high bits when the name is not flag text. In the
// row of class 11, parameter 0 is tried as music and then as flags, and parameter 2 only as flags.
// A class without a row, such as 4 or 10, keeps its plain numbers.
const int32_t lineClassRules[] = {
    1,  0, 0, -1,
    2,  0, 2, 3, 4 | LTR_SOUND, 5 | LTR_SOUND, 6 | LTR_SOUND, 7, 8 | LTR_LUMP, 9,
        10 | LTR_LUMP, 11, 13, -1,
    3,  0, 4 | LTR_SOUND, 5 | LTR_SOUND, 6 | LTR_SOUND, 7 | LTR_SOUND, -1,
    6,  0, -1,
    7,  0, -1,
    8,  0, 4, 6, -1,
    9,  0, -1,
    11, 0 | LTR_MUSIC, 2, -1,
    12, 0, -1,
    13, 0, 1, 3, -1,
    14, 0, -1,
    15, 0, -1,
    17, 0, 2, 3 | LTR_LUMP, -1,
    18, 0, 3 | LTR_TEXTURE, 4 | LTR_TEXTURE, 5 | LTR_TEXTURE, -1,
    20, 0, 2 | LTR_SOUND, -1,
    21, 0, 2, -1,
    -1,
};

LineTypeDefinition *Def_GetLineType(int32_t number)
{
    // Walking from the end lets a later definition replace an earlier one of the same number. With
    // no definitions i starts at -1 and the loop does not run.
    for (int32_t i = qxDefs.counts[DK_LINE_TYPES].count - 1; i >= 0; i--) {
        if (qxDefs.lineTypes[i].id == number)
            return &qxDefs.lineTypes[i];
    }
    return nullptr;
}

SectorTypeDefinition *Def_GetSectorType(int32_t number)
{
    for (int32_t i = qxDefs.counts[DK_SECTOR_TYPES].count - 1; i >= 0; i--) {
        if (qxDefs.sectorTypes[i].id == number)
            return &qxDefs.sectorTypes[i];
    }
    return nullptr;
}

// The lookups below bound their compares by the field's width.

// A sound ID's number, 0 when not defined.
static int32_t Def_SoundOrZero(const char *id)
{
    // The lookup gives -1 for an empty or unknown ID, which becomes 0 here.
    return std::max(Def_GetSoundNum(id), 0);
}

// A wall texture's number, 0 when not found.
static int32_t Def_TextureOrZero(const char *name)
{
    return std::max(R_CheckTextureNumForName(name), 0);
}

// Parameter i resolved from its name by one rule's kind.
static void Def_ResolveParameter(int32_t *parm, const char *name, int32_t kind)
{
    // The kinds differ in what a failed lookup does to the number already in parm: an unknown
    // sound sets it to 0, while music and flags leave it alone.
    switch (kind) {
    case LTR_SOUND:
        *parm = Def_SoundOrZero(name);
        return;
    case LTR_TEXTURE:
        *parm = Def_TextureOrZero(name);
        return;
    case LTR_LUMP:
        // Without a name the copied number stands; a name that finds no lump replaces it with 0.
        if (name[0])
            *parm = std::max(W_CheckNumForName(name), 0);
        return;
    case LTR_MUSIC:
        // Music number 0 looks the same as a miss here, so it too goes on to the flags.
        if (int32_t music = std::max(Def_GetMusicNum(name), 0)) {
            *parm = music;
            return;
        }
        break;  // then as flags
    default:
        break;
    }
    // Text that evaluates to 0 does not clear the number that was copied.
    if (int32_t flags = (int32_t)Def_EvalFlags(name))
        *parm = flags;
}

// The first word of the class's rules; null when the class has no row.
static const int32_t *Def_ClassRules(uint32_t lineClass)
{
    const int32_t *word = lineClassRules;
    // Testing the sign first keeps the closing -1 from matching a class of 0xFFFFFFFF in the
    // unsigned compare.
    while (*word >= 0) {
        if ((uint32_t)*word == lineClass)
            return word + 1;
        // Skips to the row's negative word. The kind bits leave the sign bit clear, so a rule with
        // a kind does not end the row early.
        while (*++word >= 0) {}
        word++;  // past the row's end
    }
    return nullptr;
}

static void Def_ResolveIntParameters(LineTypeInfo *info, const LineTypeDefinition *def)
{
    const int32_t *rule = Def_ClassRules(def->lineClass);
    for (int32_t n = 0; rule && n < LTR_MAX_RULES && rule[n] >= 0; n++) {
        // For 4 | LTR_SOUND, which is 0x1000004, the mask gives index 4 and its complement gives
        // LTR_SOUND.
        int32_t i = rule[n] & LTR_INDEX_MASK;
        if (i >= QEF_LINE_IPARMS)
            continue;
        char name[sizeof(def->iparmName[0])];
        // The lookups take NUL-terminated text, so the name is copied and its last byte set to
        // NUL, whatever the field holds there.
        std::memcpy(name, def->iparmName[i], sizeof(name));
        name[sizeof(name) - 1] = 0;
        Def_ResolveParameter(&info->iparm[i], name, rule[n] & ~LTR_INDEX_MASK);
    }
}

template <typename T, size_t N>
static void Def_CopyArray(T (&out)[N], const T (&in)[N])
{
    std::copy(in, in + N, out);
}

void Def_CopyLineType(LineTypeInfo *info, const LineTypeDefinition *def)
{
    *info = LineTypeInfo{};
    info->id = def->id;
    info->flags = def->flags;
    info->flags2 = def->flags2;
    info->flags3 = def->flags3;
    info->lineClass = def->lineClass;
    info->actType = def->actType;
    info->actCount = def->actCount;
    info->actTime = def->actTime;
    info->actTag = def->actTag;
    std::copy(def->aparm, def->aparm + 9, info->aparm);
    // The tenth value is a thing ID in the definition. Unlike the sounds, it stays -1 when empty
    // or unknown.
    info->aparm[9] = Def_GetMobjNum(def->aparm9);
    info->tickerStart = def->tickerStart;
    info->tickerEnd = def->tickerEnd;
    info->tickerInterval = def->tickerInterval;
    info->actSound = Def_SoundOrZero(def->actSound);
    info->deactSound = Def_SoundOrZero(def->deactSound);
    info->evChain = def->evChain;
    info->actChain = def->actChain;
    info->deactChain = def->deactChain;
    info->wallSection = def->wallSection;
    info->actTexture = Def_TextureOrZero(def->actTexture);
    info->deactTexture = Def_TextureOrZero(def->deactTexture);
    info->actMessage = def->actMessage;
    info->deactMessage = def->deactMessage;
    info->texMoveAngle = def->texMoveAngle;
    info->texMoveSpeed = def->texMoveSpeed;
    Def_CopyArray(info->iparm, def->iparm);
    // Must follow the copy of iparm, which would otherwise overwrite the resolved numbers.
    Def_ResolveIntParameters(info, def);
    Def_CopyArray(info->fparm, def->fparm);
    for (int32_t i = 0; i < QEF_LINE_SPARMS; i++)
        info->sparm[i] = def->sparm[i];
}

void Def_CopySectorType(SectorTypeInfo *info, const SectorTypeDefinition *def)
{
    *info = SectorTypeInfo{};
    info->id = def->id;
    info->flags = def->flags;
    info->actTag = def->actTag;
    Def_CopyArray(info->chain, def->chain);
    Def_CopyArray(info->chainFlags, def->chainFlags);
    Def_CopyArray(info->start, def->start);
    Def_CopyArray(info->end, def->end);
    // Copied row by row, because std::copy cannot assign one array element to another.
    for (int32_t i = 0; i < QEF_SECTOR_CHAINS; i++)
        Def_CopyArray(info->interval[i], def->interval[i]);
    Def_CopyArray(info->count, def->count);
    info->ambientSound = Def_SoundOrZero(def->ambientSound);
    Def_CopyArray(info->ambientInterval, def->ambientInterval);
    Def_CopyArray(info->texMoveAngle, def->texMoveAngle);
    Def_CopyArray(info->texMoveSpeed, def->texMoveSpeed);
    info->windAngle = def->windAngle;
    info->windSpeed = def->windSpeed;
    info->verticalWind = def->verticalWind;
    info->gravity = def->gravity;
    info->friction = def->friction;
    info->lightFunc = def->lightFunc;
    Def_CopyArray(info->lightInterval, def->lightInterval);
    for (int32_t i = 0; i < 3; i++) {
        info->colorFunc[i] = def->colorFunc[i];
        Def_CopyArray(info->colorInterval[i], def->colorInterval[i]);
    }
    info->floorFunc = def->floorFunc;
    info->floorScale = def->floorScale;
    info->floorOffset = def->floorOffset;
    Def_CopyArray(info->floorInterval, def->floorInterval);
    info->ceilingFunc = def->ceilingFunc;
    info->ceilingScale = def->ceilingScale;
    info->ceilingOffset = def->ceilingOffset;
    Def_CopyArray(info->ceilingInterval, def->ceilingInterval);
}
