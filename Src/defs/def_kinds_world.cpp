// QEF blocks of the world: map infos with their sky layers and sky models,
// texts, texture environments, values, details, reflections, and particle
// generators with their stages.
#include "defs/def_kinds_world.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static constexpr size_t textValueSize = 65536;  // a Text value: 65535 characters
static constexpr size_t valueTextSize = 4096;   // a value of a Values block: 4095

// A text label that also says which kind of name the field holds.
#define MARKED_TEXT(text, Record, field, marked, value) \
    {.label = (text), .form = QVF_TEXT, .offset = offsetof(Record, field), \
     .size = sizeof(Record::field), .mark = QEF_MARK(Record, marked, value)}

//
// Map
//

static const QEFLabel skyLayerLabels[] = {
    QEF_FLAGS_LABEL("Flags", SkyLayerDefinition, flags, "slf_"),
    QEF_LABEL("Texture", QVF_TEXT, SkyLayerDefinition, texture),
    QEF_LABEL("Offset", QVF_FLOAT, SkyLayerDefinition, offset),
    QEF_LABEL("Color limit", QVF_FLOAT, SkyLayerDefinition, colorLimit),
    {.label = nullptr},
};

// The same labels serve both sky layers. Which layer is written is decided by the row of the map
// table that opens the block.
static const QEFBlockKind skyLayerBlock = {skyLayerLabels};

// Execute is a heap text that the sky model owns, so it must be released with the map record that
// contains the model.
static const QEFLabel skyModelLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, SkyModelDefinition, id),
    QEF_LABEL("Layer", QVF_INT, SkyModelDefinition, layer),
    QEF_LABEL("Frame interval", QVF_FLOAT, SkyModelDefinition, frameInterval),
    QEF_LABEL("Yaw", QVF_FLOAT, SkyModelDefinition, yaw),
    QEF_LABEL("Yaw speed", QVF_FLOAT, SkyModelDefinition, yawSpeed),
    QEF_LABEL("Rotate", QVF_FLOATS, SkyModelDefinition, rotate),
    QEF_LABEL("Offset factor", QVF_FLOATS, SkyModelDefinition, offsetFactor),
    QEF_LABEL("Color", QVF_FLOATS, SkyModelDefinition, color),
    QEF_LABEL("Execute", QVF_TEXT_ALLOC, SkyModelDefinition, execute),
    {.label = nullptr},
};

// Sky models are reached only through the Sky Model row of a map.
static const QEFBlockKind skyModelBlock = {skyModelLabels};

// The block's n-th sky model: the adder's defaults or the copied map's.
static void *QEF_NextSkyModel(QEFBlock *parent)
{
    // The counter is the next index, so comparing with >= refuses the block that would land one
    // past the end of the array.
    if (parent->nested >= QEF_MAX_SKY_MODELS) {
        QEF_SetError("Too many sky models.");
        return nullptr;
    }
    // Repeated Sky Model blocks move on by one slot each time, whereas a sky layer is chosen by
    // its label.
    return &((MapInfoDefinition *)parent->record)->skyModels[parent->nested++];
}

// The three color parts have separate labels, so a block may set one and leave the others as they
// were.
#define FOG_COLOR(text, i) \
    {.label = (text), .form = QVF_FLOAT, .offset = offsetof(MapInfoDefinition, fogColor[i])}
// Has an offset in place of a subRecord function: the label itself fixes the layer. A second Sky
// Layer 1 block therefore changes the same layer again instead of taking the next.
#define SKY_LAYER(text, i) \
    {.label = (text), .form = QVF_BLOCK, .offset = offsetof(MapInfoDefinition, skyLayers[i]), \
     .block = &skyLayerBlock}

// A row either names a field by its offset or, as Sky Model does, names a function that picks the
// record to fill. Name, author and the like are arrays in the record, while Execute is a heap
// text.
static const QEFLabel mapLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, MapInfoDefinition, id),
    QEF_LABEL("Name", QVF_TEXT, MapInfoDefinition, name),
    QEF_LABEL("Author", QVF_TEXT, MapInfoDefinition, author),
    QEF_FLAGS_LABEL("Flags", MapInfoDefinition, flags, "mif_"),
    QEF_LABEL("Music", QVF_TEXT, MapInfoDefinition, music),
    QEF_LABEL("Par time", QVF_FLOAT, MapInfoDefinition, parTime),
    FOG_COLOR("Fog color R", 0),
    FOG_COLOR("Fog color G", 1),
    FOG_COLOR("Fog color B", 2),
    QEF_LABEL("Fog start", QVF_FLOAT, MapInfoDefinition, fogStart),
    QEF_LABEL("Fog end", QVF_FLOAT, MapInfoDefinition, fogEnd),
    QEF_LABEL("Fog density", QVF_FLOAT, MapInfoDefinition, fogDensity),
    QEF_LABEL("Ambient light", QVF_FLOAT, MapInfoDefinition, ambient),
    QEF_LABEL("Gravity", QVF_FLOAT, MapInfoDefinition, gravity),
    QEF_LABEL("Sky height", QVF_FLOAT, MapInfoDefinition, skyHeight),
    QEF_LABEL("Horizon offset", QVF_FLOAT, MapInfoDefinition, horizonOffset),
    QEF_LABEL("Execute", QVF_TEXT_ALLOC, MapInfoDefinition, execute),
    QEF_LABEL("Sky light color", QVF_FLOATS, MapInfoDefinition, skyLightColor),
    SKY_LAYER("Sky Layer 1", 0),
    SKY_LAYER("Sky Layer 2", 1),
    {.label = "Sky Model", .form = QVF_BLOCK, .block = &skyModelBlock,
     .subRecord = QEF_NextSkyModel},
    {.label = nullptr},
};

#undef FOG_COLOR
#undef SKY_LAYER

// The nested layers and models write straight into the map record, so nothing has to be gathered
// when the block ends.
const QEFBlockKind qefMapInfoBlock = {mapLabels};

//
// Text
//

// One quoted string into a heap text of exactly its length.
static int32_t QEF_ReadTextValue(QEFBlock *block, const QEFLabel *label)
{
    // Static to keep 64 KB off the stack. It is only a stopover: the record gets its own copy, so
    // the next text may overwrite it.
    static char buffer[textValueSize];
    // Read before the old text is freed, so a syntax error leaves the record with the text it had.
    if (!QEF_ReadString(buffer, sizeof(buffer))) {
        QEF_SetError("Syntax error in text value.");
        return 0;
    }
    char **text = (char **)((char *)block->record + label->offset);
    // The field may already hold a text from an earlier label. It must be null or a heap text, and
    // it is replaced right away, so no freed pointer remains in the record.
    std::free(*text);
    *text = QEF_DupText(buffer);
    return 1;
}

// Text has its own read function, which puts the string through a large buffer and stores a copy
// of just the needed size.
static const QEFLabel textLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, TextDefinition, id),
    {.label = "Text", .form = QVF_TEXT_ALLOC, .offset = offsetof(TextDefinition, text),
     .read = QEF_ReadTextValue},
    {.label = nullptr},
};

// A Text block holds an id and one owned text; giving the Text label twice keeps the second.
const QEFBlockKind qefTextBlock = {textLabels};

//
// Texture environment
//

typedef char TextureName[32];

// An entry is a bare array of 32 characters without a struct around it. So the offset is 0, and
// the size is taken from the type by hand instead of from a member.
static const QEFLabel envTextureLabels[] = {
    {.label = "ID", .form = QVF_TEXT, .offset = 0, .size = sizeof(TextureName)},
    {.label = nullptr},
};

// Each Texture block inside an environment adds one name through this table.
static const QEFBlockKind envTextureBlock = {envTextureLabels};

// A new entry at the end of the environment's texture list.
static void *QEF_NextEnvTexture(QEFBlock *parent)
{
    TextureEnvDefinition *env = (TextureEnvDefinition *)parent->record;
    // The list is allocated in steps of TextureName but indexed by the type of env->textures. If
    // the two sizes differed, entries would overlap or leave gaps.
    static_assert(sizeof(*env->textures) == sizeof(TextureName), "texture names");
    // Gets the addresses of the list and of its count, so that it can change both as the list
    // grows. There is no fixed limit to test here, unlike the sky models.
    return QEF_NewEntry((void **)&env->textures, &env->textureCount, sizeof(TextureName));
}

// ID names the environment; the ID of a texture belongs to the nested block, so the two labels
// don't collide.
static const QEFLabel textureEnvLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, TextureEnvDefinition, id),
    {.label = "Texture", .form = QVF_BLOCK, .block = &envTextureBlock,
     .subRecord = QEF_NextEnvTexture},
    {.label = nullptr},
};

// The textures are added to the list one by one while reading, so its count is already right when
// the block ends.
const QEFBlockKind qefTextureEnvBlock = {textureEnvLabels};

//
// Values
//

// The labels of the open groups, each followed by '|', and where each
// group's label starts in the path.
struct ValuePath {
    // Ends with '|' whenever a group is open and is empty otherwise, so a label can be appended
    // directly to form a key.
    std::string path;
    // One entry for each open group, so its size is the depth. Opening Player and then Speed gives
    // the path Player|Speed| and the starts 0 and 7.
    std::vector<size_t> starts;
};

// Reads the string after the '=' and stores it under the full key. With the path Player|Speed| and
// the label Walk, the key is Player|Speed|Walk.
static int32_t QEF_AddPathValue(DefinitionDatabase *db, const ValuePath *path, const char *label)
{
    // Shared by all values, which is why the record is given a heap copy below.
    static char text[valueTextSize];
    // Read before the record is added, so a malformed string doesn't leave a value without text in
    // the database.
    if (!QEF_ReadString(text, sizeof(text))) {
        QEF_SetError("Syntax error in string value.");
        return 0;
    }
    // The joined key is a temporary string that lives until the end of this statement, so the
    // pointer is good for the call but must not be kept here.
    int32_t index = QEF_AddValue(db, (path->path + label).c_str());
    // The array is reached through db after the adder has run, because adding a record may move
    // it.
    db->values[index].text = QEF_DupText(text);
    return QEF_CheckSemicolon();
}

static void QEF_OpenGroup(ValuePath *path, const char *label)
{
    // The length must be noted before the label is added. Taken afterwards, it would leave the
    // label in the path when the group closes.
    path->starts.push_back(path->path.size());
    path->path += label;
    path->path += '|';
}

// A '}' inside the block closes the innermost group.
static int32_t QEF_CloseGroup(ValuePath *path)
{
    // Cuts the path back to its length before the group was opened: Player|Speed| with 7 as the
    // last start becomes Player| again. There must be an open group, as back() on an empty list is
    // undefined; QEF_ReadValues ensures it by ending the block on a '}' at depth zero.
    path->path.resize(path->starts.back());
    path->starts.pop_back();
    // A closed group is followed by the same semicolon check as a value, and its result decides
    // whether reading goes on.
    return QEF_CheckSemicolon();
}

// One label of the block other than its own closing '}'.
static int32_t QEF_ReadValueItem(DefinitionDatabase *db, ValuePath *path, const char *label)
{
    // Tested first, since a closing brace arrives in the place of a label and has no '=' or '{' of
    // its own to look at.
    if (!std::strcmp(label, "}"))
        return QEF_CloseGroup(path);
    // The label was copied to its own buffer, and the current token is now the one after it. That
    // token tells a value from a group.
    if (QEF_IsToken("="))
        return QEF_AddPathValue(db, path, label);
    if (QEF_IsToken("{")) {
        // Only the path changes here. The group's contents are read by further rounds of the
        // caller's loop, so nesting needs no recursion.
        QEF_OpenGroup(path, label);
        return 1;
    }
    // A label followed by anything but '=' or '{' ends the block with an error.
    QEF_SetError("Illegal token.");
    return 0;
}

// A tree of groups and values: each value's key is the path of group labels
// down to it joined by '|', then its own label.
static int32_t QEF_ReadValues(QEFBlock *block)
{
    // A local object, so each Values block starts at the top level and the path is released on
    // every return.
    ValuePath path;
    // A buffer apart from the current token, because the token is replaced while the label is
    // still needed for the key.
    char label[QEF_TOKEN_SIZE];
    for (;;) {
        if (!QEF_ReadLabel(label))
            return 0;
        // The bar separates the parts of a key. A label A|B at the top would give the same key as
        // the label B inside the group A.
        if (std::strchr(label, '|')) {
            QEF_SetError("Value labels can't include | characters (ASCII 124).");
            return 0;
        }
        // With no group open, the brace is the block's own end. At any other depth it goes on to
        // QEF_ReadValueItem and closes a group.
        if (!std::strcmp(label, "}") && path.starts.empty())
            return 1;
        if (!QEF_ReadValueItem(block->db, &path, label))
            return 0;
    }
}

// There is no label table because the labels are free names chosen in the text. QEF_ReadValues
// reads the whole block instead, up to its closing brace.
const QEFBlockKind qefValuesBlock = {nullptr, QEF_ReadValues};

//
// Detail
//

static const QEFLabel detailLabels[] = {
    QEF_LABEL("Wall", QVF_TEXT, DetailDefinition, wall),
    QEF_LABEL("Texture", QVF_TEXT, DetailDefinition, wall),
    QEF_LABEL("Flat", QVF_TEXT, DetailDefinition, flat),
    MARKED_TEXT("Lump", DetailDefinition, detailFile, isFile, 0),
    MARKED_TEXT("File", DetailDefinition, detailFile, isFile, 1),
    QEF_LABEL("Scale", QVF_FLOAT, DetailDefinition, scale),
    QEF_LABEL("Strength", QVF_FLOAT, DetailDefinition, strength),
    QEF_LABEL("Distance", QVF_FLOAT, DetailDefinition, maxDistance),
    {.label = nullptr},
};

// Wall and Texture are two labels for the field wall. Lump and File both fill detailFile, and the
// mark sets isFile to 0 or 1, so the later of the two decides the name and how it is meant.
const QEFBlockKind qefDetailBlock = {detailLabels};

//
// Reflection
//

static const QEFLabel reflectionLabels[] = {
    QEF_LABEL("Shininess", QVF_FLOAT, ReflectionDefinition, shininess),
    QEF_LABEL("Min color", QVF_FLOATS, ReflectionDefinition, minColor),
    QEF_FLAGS_LABEL("Blending mode", ReflectionDefinition, blendMode, "bm_"),
    QEF_LABEL("Shiny map", QVF_TEXT, ReflectionDefinition, shinyMap),
    QEF_LABEL("Mask map", QVF_TEXT, ReflectionDefinition, maskMap),
    QEF_LABEL("Mask width", QVF_FLOAT, ReflectionDefinition, maskWidth),
    QEF_LABEL("Mask height", QVF_FLOAT, ReflectionDefinition, maskHeight),
    MARKED_TEXT("Texture", ReflectionDefinition, name, isTexture, 1),
    MARKED_TEXT("Flat", ReflectionDefinition, name, isTexture, 0),
    {.label = nullptr},
};

// Texture and Flat share the name field, with isTexture telling them apart. As the mark is set
// together with the name, the two can't get out of step when both labels appear.
const QEFBlockKind qefReflectionBlock = {reflectionLabels};

//
// Generator
//

#define STAGE_SOUND(text, field) \
    {.label = (text), .form = QVF_TEXT, .offset = offsetof(GeneratorStageDefinition, field.id), \
     .size = sizeof(GeneratorSoundDefinition::id)}
// Sound and volume are members of one nested sound record, so the field argument names that record
// and the macro adds the member.
#define STAGE_VOLUME(text, field) \
    {.label = (text), .form = QVF_FLOAT, \
     .offset = offsetof(GeneratorStageDefinition, field.volume)}

// Sound with Volume and Hit sound with Hit volume fill two separate nested records of the same
// type. Each label stands alone, so a volume may be given without a sound.
static const QEFLabel stageLabels[] = {
    QEF_FLAGS_LABEL("Type", GeneratorStageDefinition, type, "pt_"),
    QEF_LABEL("Tics", QVF_INT, GeneratorStageDefinition, tics),
    QEF_LABEL("Rnd", QVF_FLOAT, GeneratorStageDefinition, ticsRandom),
    QEF_LABEL("Color", QVF_FLOATS, GeneratorStageDefinition, color),
    QEF_LABEL("Radius", QVF_FLOAT, GeneratorStageDefinition, radius),
    QEF_LABEL("Radius rnd", QVF_FLOAT, GeneratorStageDefinition, radiusRandom),
    QEF_FLAGS_LABEL("Flags", GeneratorStageDefinition, flags, "ptf_"),
    QEF_LABEL("Bounce", QVF_FLOAT, GeneratorStageDefinition, bounce),
    QEF_LABEL("Gravity", QVF_FLOAT, GeneratorStageDefinition, gravity),
    QEF_LABEL("Resistance", QVF_FLOAT, GeneratorStageDefinition, resistance),
    QEF_LABEL("Frame", QVF_TEXT, GeneratorStageDefinition, frameName),
    QEF_LABEL("End frame", QVF_TEXT, GeneratorStageDefinition, endFrameName),
    QEF_LABEL("Spin", QVF_FLOATS, GeneratorStageDefinition, spin),
    QEF_LABEL("Spin resistance", QVF_FLOATS, GeneratorStageDefinition, spinResistance),
    STAGE_SOUND("Sound", sound),
    STAGE_VOLUME("Volume", sound),
    STAGE_SOUND("Hit sound", hitSound),
    STAGE_VOLUME("Hit volume", hitSound),
    QEF_LABEL("Force", QVF_FLOATS, GeneratorStageDefinition, force),
    {.label = nullptr},
};

#undef STAGE_SOUND
#undef STAGE_VOLUME

// Stages are read only inside a generator, through its Stage row.
static const QEFBlockKind stageBlock = {stageLabels};

// The block's n-th stage: a copied generator's stages are changed in order,
// further ones are added with the stage adder's defaults.
static void *QEF_NextStage(QEFBlock *parent)
{
    GeneratorDefinition *gen = (GeneratorDefinition *)parent->record;
    // Counts the Stage blocks of this text, which need not equal the number of stages in the
    // record when the generator was copied.
    int32_t n = parent->nested++;
    // With three copied stages, the first three Stage blocks get n = 0, 1 and 2 and change those.
    // The fourth has n = 3, which is not below the count, so a new stage is added and its index
    // used. If the block has just one Stage, the other two copied stages remain.
    if (n >= gen->stageCount.count)
        n = QEF_AddGeneratorStage(gen);
    // The address is taken after a possible addition, since the list of stages may have moved
    // while growing.
    return &gen->stages[n];
}

// Force is a single number here but a vector in the Stage table. The same label can serve both,
// because each block is read with its own table.
static const QEFLabel generatorLabels[] = {
    QEF_LABEL("State", QVF_TEXT, GeneratorDefinition, state),
    QEF_LABEL("Flat", QVF_TEXT, GeneratorDefinition, flat),
    QEF_LABEL("Mobj", QVF_TEXT, GeneratorDefinition, typeId),
    QEF_LABEL("Alt mobj", QVF_TEXT, GeneratorDefinition, altTypeId),
    QEF_LABEL("Damage mobj", QVF_TEXT, GeneratorDefinition, damageTypeId),
    QEF_LABEL("Map", QVF_TEXT, GeneratorDefinition, map),
    QEF_FLAGS_LABEL("Flags", GeneratorDefinition, flags, "gnf_"),
    QEF_LABEL("Speed", QVF_FLOAT, GeneratorDefinition, speed),
    QEF_LABEL("Speed Rnd", QVF_FLOAT, GeneratorDefinition, speedRandom),
    QEF_LABEL("Vector", QVF_FLOATS, GeneratorDefinition, vector),
    QEF_LABEL("Vector Rnd", QVF_FLOAT, GeneratorDefinition, vectorRandom),
    QEF_LABEL("Init vector Rnd", QVF_FLOAT, GeneratorDefinition, initVectorRandom),
    QEF_LABEL("Center", QVF_FLOATS, GeneratorDefinition, center),
    QEF_LABEL("Submodel", QVF_INT, GeneratorDefinition, subModel),
    QEF_LABEL("Spawn radius", QVF_FLOAT, GeneratorDefinition, spawnRadius),
    QEF_LABEL("Min spawn radius", QVF_FLOAT, GeneratorDefinition, minSpawnRadius),
    QEF_LABEL("Distance", QVF_FLOAT, GeneratorDefinition, maxDistance),
    QEF_LABEL("Spawn age", QVF_INT, GeneratorDefinition, spawnAge),
    QEF_LABEL("Max age", QVF_INT, GeneratorDefinition, maxAge),
    QEF_LABEL("Particles", QVF_INT, GeneratorDefinition, particles),
    QEF_LABEL("Spawn rate", QVF_FLOAT, GeneratorDefinition, spawnRate),
    QEF_LABEL("Spawn Rnd", QVF_FLOAT, GeneratorDefinition, spawnRandom),
    QEF_LABEL("Presim", QVF_INT, GeneratorDefinition, presimTics),
    QEF_LABEL("Alt start", QVF_INT, GeneratorDefinition, altStart),
    QEF_LABEL("Alt Rnd", QVF_FLOAT, GeneratorDefinition, altRandom),
    QEF_LABEL("Force axis", QVF_FLOATS, GeneratorDefinition, forceAxis),
    QEF_LABEL("Force radius", QVF_FLOAT, GeneratorDefinition, forceRadius),
    QEF_LABEL("Force", QVF_FLOAT, GeneratorDefinition, force),
    QEF_LABEL("Force origin", QVF_FLOATS, GeneratorDefinition, forceOrigin),
    {.label = "Stage", .form = QVF_BLOCK, .block = &stageBlock, .subRecord = QEF_NextStage},
    {.label = nullptr},
};

// The adder keeps the stage count up to date as stages are read, so unlike a group, a generator
// needs no step at its end.
const QEFBlockKind qefGeneratorBlock = {generatorLabels};

#undef MARKED_TEXT
