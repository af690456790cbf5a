// The object blocks of the QEF reader: the label tables of Thing, State,
// Sprite, Light, Model (with its sub-models), Sound and Music, and the
// Model block's rules: one scale for all axes, at most eight sub-models, and
// "-" fields taken from the text's previous model.
#include "defs/def_kinds_objects.h"

#include <cstring>

// A block kind holds the table without a row count, so the null label marks where it stops. Each
// table in this file must end with it.
#define END_OF_LABELS {.label = nullptr}

//
// Thing
//

static const QEFLabel thingLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, ThingDefinition, id),
    QEF_LABEL("Editor number", QVF_INT, ThingDefinition, editorNumber),
    QEF_LABEL("Name", QVF_TEXT, ThingDefinition, name),
    QEF_LABEL("Spawn state", QVF_TEXT, ThingDefinition, spawnState),
    QEF_LABEL("See state", QVF_TEXT, ThingDefinition, seeState),
    QEF_LABEL("Pain state", QVF_TEXT, ThingDefinition, painState),
    QEF_LABEL("Melee state", QVF_TEXT, ThingDefinition, meleeState),
    QEF_LABEL("Missile state", QVF_TEXT, ThingDefinition, missileState),
    QEF_LABEL("Crash state", QVF_TEXT, ThingDefinition, crashState),
    QEF_LABEL("Death state", QVF_TEXT, ThingDefinition, deathState),
    QEF_LABEL("Xdeath state", QVF_TEXT, ThingDefinition, xDeathState),
    QEF_LABEL("Raise state", QVF_TEXT, ThingDefinition, raiseState),
    QEF_LABEL("See sound", QVF_TEXT, ThingDefinition, seeSound),
    QEF_LABEL("Attack sound", QVF_TEXT, ThingDefinition, attackSound),
    QEF_LABEL("Pain sound", QVF_TEXT, ThingDefinition, painSound),
    QEF_LABEL("Death sound", QVF_TEXT, ThingDefinition, deathSound),
    QEF_LABEL("Active sound", QVF_TEXT, ThingDefinition, activeSound),
    QEF_LABEL("Reaction time", QVF_INT, ThingDefinition, reactionTime),
    QEF_LABEL("Pain chance", QVF_INT, ThingDefinition, painChance),
    QEF_LABEL("Spawn health", QVF_INT, ThingDefinition, spawnHealth),
    QEF_LABEL("Speed", QVF_FLOAT, ThingDefinition, speed),
    QEF_LABEL("Radius", QVF_FLOAT, ThingDefinition, radius),
    QEF_LABEL("Height", QVF_FLOAT, ThingDefinition, height),
    QEF_LABEL("Mass", QVF_INT, ThingDefinition, mass),
    QEF_LABEL("Damage", QVF_INT, ThingDefinition, damage),
    QEF_FLAGS_LABEL("Flags", ThingDefinition, flags, "mf_"),
    QEF_FLAGS_LABEL("Flags2", ThingDefinition, flags2, "mf2_"),
    QEF_FLAGS_LABEL("Flags3", ThingDefinition, flags3, "mf3_"),
    QEF_LABEL("Misc1", QVF_INT, ThingDefinition, misc[0]),
    QEF_LABEL("Misc2", QVF_INT, ThingDefinition, misc[1]),
    QEF_LABEL("Misc3", QVF_INT, ThingDefinition, misc[2]),
    QEF_LABEL("Misc4", QVF_INT, ThingDefinition, misc[3]),
    END_OF_LABELS,
};

// The state and sound rows store names as text and look nothing up here. Misc1 to Misc4 count from
// one while the array counts from zero, so Misc4 writes misc[3].
const QEFBlockKind qefThingBlock = {thingLabels};

//
// State and Sprite
//

static const QEFLabel stateLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, StateDefinition, id),
    QEF_FLAGS_LABEL("Flags", StateDefinition, flags, "statef_"),
    QEF_LABEL("Sprite", QVF_TEXT, StateDefinition, sprite),
    QEF_LABEL("Frame", QVF_INT, StateDefinition, frame),
    QEF_LABEL("Tics", QVF_INT, StateDefinition, tics),
    QEF_LABEL("Action", QVF_TEXT, StateDefinition, action),
    QEF_LABEL("Next state", QVF_TEXT, StateDefinition, nextState),
    QEF_LABEL("Misc1", QVF_INT, StateDefinition, misc[0]),
    QEF_LABEL("Misc2", QVF_INT, StateDefinition, misc[1]),
    QEF_LABEL("Misc3", QVF_INT, StateDefinition, misc[2]),
    QEF_LABEL("Execute", QVF_TEXT_ALLOC, StateDefinition, execute),
    END_OF_LABELS,
};

// Execute is the one row whose text lives on the heap and belongs to the record. The other text
// rows fill arrays inside the record.
const QEFBlockKind qefStateBlock = {stateLabels};

// The ID label fills the field called name, as a sprite definition is read from nothing but its
// name.
static const QEFLabel spriteLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, SpriteDefinition, name),
    END_OF_LABELS,
};

// With a single label in the table, any further rule for sprites would start as a new row there.
const QEFBlockKind qefSpriteBlock = {spriteLabels};

//
// Light
//

static const QEFLabel lightLabels[] = {
    QEF_LABEL("State", QVF_TEXT, LightDefinition, state),
    QEF_LABEL("Map", QVF_TEXT, LightDefinition, uniqueMapId),
    QEF_LABEL("X Offset", QVF_FLOAT, LightDefinition, origin[0]),
    QEF_LABEL("Y Offset", QVF_FLOAT, LightDefinition, origin[1]),
    QEF_LABEL("Origin", QVF_FLOATS, LightDefinition, origin),
    QEF_LABEL("Size", QVF_FLOAT, LightDefinition, size),
    QEF_LABEL("Intensity", QVF_FLOAT, LightDefinition, size),
    QEF_LABEL("Red", QVF_FLOAT, LightDefinition, color[0]),
    QEF_LABEL("Green", QVF_FLOAT, LightDefinition, color[1]),
    QEF_LABEL("Blue", QVF_FLOAT, LightDefinition, color[2]),
    QEF_LABEL("Color", QVF_FLOATS, LightDefinition, color),
    QEF_LABEL("Sector levels", QVF_INTS, LightDefinition, sectorLevels),
    QEF_FLAGS_LABEL("Flags", LightDefinition, flags, "lgf_"),
    QEF_LABEL("Top map", QVF_TEXT, LightDefinition, topMap.name),
    QEF_LABEL("Bottom map", QVF_TEXT, LightDefinition, bottomMap.name),
    QEF_LABEL("Side map", QVF_TEXT, LightDefinition, sideMap.name),
    END_OF_LABELS,
};

// Several labels share storage, so the order in the text matters. X Offset 4 followed by Origin 1
// 2 3 leaves origin[0] at 1, while the opposite order leaves it at 4. Red, Green and Blue overlap
// Color in the same way, and Size and Intensity are two labels for one field.
const QEFBlockKind qefLightBlock = {lightLabels};

//
// Model
//

static const QEFLabel submodelLabels[] = {
    QEF_LABEL("File", QVF_TEXT, SubmodelDefinition, modelFile),
    QEF_LABEL("Frame", QVF_TEXT, SubmodelDefinition, frame),
    QEF_LABEL("Frame range", QVF_INT, SubmodelDefinition, frameRange),
    QEF_FLAGS_LABEL("Blending mode", SubmodelDefinition, blendMode, "bm_"),
    QEF_LABEL("Skin", QVF_INT, SubmodelDefinition, skin),
    QEF_LABEL("Skin file", QVF_TEXT, SubmodelDefinition, skinFile),
    QEF_LABEL("Skin range", QVF_INT, SubmodelDefinition, skinRange),
    QEF_LABEL("Offset XYZ", QVF_FLOATS, SubmodelDefinition, offset),
    QEF_FLAGS_LABEL("Flags", SubmodelDefinition, flags, "df_"),
    QEF_LABEL("Transparent", QVF_FLOAT, SubmodelDefinition, transparency),
    QEF_LABEL("Parm", QVF_FLOAT, SubmodelDefinition, parameter),
    QEF_LABEL("Selskin mask", QVF_BYTE, SubmodelDefinition, selSkinMask),
    QEF_LABEL("Selskin shift", QVF_BYTE, SubmodelDefinition, selSkinShift),
    QEF_LABEL("Selskins", QVF_BYTES, SubmodelDefinition, selSkins),
    QEF_LABEL("Shiny skin", QVF_TEXT, SubmodelDefinition, shinySkin),
    QEF_LABEL("Shiny", QVF_FLOAT, SubmodelDefinition, shininess),
    QEF_LABEL("Shiny color", QVF_FLOATS, SubmodelDefinition, shinyColor),
    QEF_LABEL("Shiny reaction", QVF_FLOAT, SubmodelDefinition, shinyReaction),
    END_OF_LABELS,
};

// Used by both sub-model keywords of the Model block and not visible outside this file.
static const QEFBlockKind submodelBlock = {submodelLabels};

// The next sub-model of the block; a ninth is refused before it is written.
static void *QEF_NextSubmodel(QEFBlock *parent)
{
    // The parent's record is the model being read. Its state is also what the message below names,
    // so it is empty or inherited-looking if the State label comes after the sub-models.
    ModelDefinition *model = (ModelDefinition *)parent->record;
    // Con_Error is used here in place of an error text and a null result, so this limit doesn't go
    // back through the reader like a syntax error. The line after it relies on Con_Error not
    // returning.
    if (parent->nested >= QEF_MAX_SUBMODELS)
        Con_Error("QEF_ReadData: Too many submodels (%s).\n", model->state);
    // The counter is raised after use, so the sub-models fill sub[0], sub[1] and so on in the
    // order of the text.
    return &model->sub[parent->nested++];
}

// One value for all three axes.
static int32_t QEF_ReadScale(QEFBlock *block, const QEFLabel *label)
{
    // The row's form is a single float at the start of scale, so the general reader writes
    // scale[0] and leaves the other two axes alone. If it fails, they keep their old values.
    if (!QEF_ReadValue(block, label))
        return 0;
    float *scale = ((ModelDefinition *)block->record)->scale;
    // Copied only after a successful read: Scale 2 gives 2, 2, 2. A later Scale XYZ in the same
    // block replaces all three.
    scale[1] = scale[2] = scale[0];
    return 1;
}

// Md2 and Sub differ only in their label. They share one counter, so an Md2 followed by a Sub
// fills sub[0] and then sub[1].
#define SUBMODEL_BLOCK(text) \
    {.label = (text), .form = QVF_BLOCK, .block = &submodelBlock, .subRecord = QEF_NextSubmodel}

// Scale and Scale XYZ write the same array, and Offset writes just the middle element of the one
// that Offset XYZ fills. In both cases the label that comes later in the block wins for the
// elements it covers.
static const QEFLabel modelLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, ModelDefinition, id),
    QEF_LABEL("State", QVF_TEXT, ModelDefinition, state),
    QEF_LABEL("Off", QVF_INT, ModelDefinition, off),
    QEF_LABEL("Sprite", QVF_TEXT, ModelDefinition, sprite),
    QEF_LABEL("Sprite frame", QVF_INT, ModelDefinition, spriteFrame),
    QEF_FLAGS_LABEL("Group", ModelDefinition, group, "mg_"),
    QEF_LABEL("Selector", QVF_INT, ModelDefinition, selector),
    QEF_FLAGS_LABEL("Flags", ModelDefinition, flags, "df_"),
    QEF_LABEL("Inter", QVF_FLOAT, ModelDefinition, inter),
    QEF_LABEL("Interpolate", QVF_FLOATS, ModelDefinition, interpolate),
    QEF_LABEL("Skin tics", QVF_INT, ModelDefinition, skinTics),
    {.label = "Scale", .form = QVF_FLOAT, .offset = offsetof(ModelDefinition, scale),
     .read = QEF_ReadScale},
    QEF_LABEL("Scale XYZ", QVF_FLOATS, ModelDefinition, scale),
    QEF_LABEL("Resize", QVF_FLOAT, ModelDefinition, resize),
    QEF_LABEL("Offset", QVF_FLOAT, ModelDefinition, offset[1]),
    QEF_LABEL("Offset XYZ", QVF_FLOATS, ModelDefinition, offset),
    QEF_LABEL("Shadow radius", QVF_FLOAT, ModelDefinition, shadowRadius),
    SUBMODEL_BLOCK("Md2"),
    SUBMODEL_BLOCK("Sub"),
    END_OF_LABELS,
};

#undef SUBMODEL_BLOCK

// The text fields that a "-" takes from the previous model of the text.
struct InheritedText {
    // Counted from the start of the record, so that one copying function can serve models and
    // sub-models alike.
    size_t offset;
    // Size of the whole character array with its terminator, not the length of the text in it.
    size_t size;
};

// Takes offset and size from the same member, so the two can't disagree. The field must be a
// character array; for a pointer, sizeof would give the pointer's size and the copy would share
// the text.
#define INHERITED(Record, field) {offsetof(Record, field), sizeof(Record::field)}

// A "-" in a model text that isn't listed here, such as ID, stays as written.
static const InheritedText inheritedModelTexts[] = {
    INHERITED(ModelDefinition, state),
    INHERITED(ModelDefinition, sprite),
};

// Applied to each sub-model slot separately. Skin file and Shiny skin aren't listed, so a "-" in
// them is kept.
static const InheritedText inheritedSubmodelTexts[] = {
    INHERITED(SubmodelDefinition, modelFile),
    INHERITED(SubmodelDefinition, frame),
};

#undef INHERITED

// Works on raw bytes, so both records must be of the type that the table's offsets were taken
// from. The number of entries comes from the array's type, which lets a table grow without a count
// to update.
template <size_t N>
static void QEF_InheritTexts(char *record, const char *earlier, const InheritedText (&texts)[N])
{
    // The fields are independent of each other: one may be inherited while the next keeps its own
    // text.
    for (const InheritedText &text : texts) {
        // The same offset is used in both records, which is how a field finds its counterpart.
        char *field = record + text.offset;
        // Only a text that is exactly "-" is replaced; one that merely starts with a dash is kept.
        // The whole array is copied, so the terminator comes along.
        if (!std::strcmp(field, "-"))
            std::memcpy(field, earlier + text.offset, text.size);
    }
}

// Runs after the model's labels are read and replaces its dashes. As each model is resolved at its
// own end, the values pass along a chain: if the first model has state A and the next two have
// "-", the second takes A from the first and the third takes it from the second.
static int32_t QEF_EndModel(QEFBlock *block)
{
    // A negative index means that the text has no earlier model. Dashes then stay in the fields as
    // they are, and the block still succeeds.
    if (block->previous < 0)
        return 1;
    // Both records are found by index in the database's growable array. An index still names the
    // same record after the array has moved, which a kept pointer would not.
    ModelDefinition *model = &block->db->models[block->index];
    const ModelDefinition *earlier = &block->db->models[block->previous];
    QEF_InheritTexts((char *)model, (const char *)earlier, inheritedModelTexts);
    // Goes through all slots, not just those this block filled. Slots without a "-" are
    // unaffected, and slot i takes its text from slot i of the earlier model, never from a
    // neighbour.
    for (int32_t i = 0; i < QEF_MAX_SUBMODELS; i++)
        QEF_InheritTexts((char *)&model->sub[i], (const char *)&earlier->sub[i],
                     inheritedSubmodelTexts);
    return 1;
}

// The inheritance sits in the end step because the labels may come in any order, and the dashes
// are known only once the whole block is read.
const QEFBlockKind qefModelBlock = {modelLabels, nullptr, QEF_EndModel};

//
// Sound and Music
//

static const QEFLabel soundLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, SoundDefinition, id),
    QEF_LABEL("Lump", QVF_TEXT, SoundDefinition, lump),
    QEF_LABEL("Name", QVF_TEXT, SoundDefinition, name),
    QEF_LABEL("Link", QVF_TEXT, SoundDefinition, link),
    QEF_LABEL("Link pitch", QVF_INT, SoundDefinition, linkPitch),
    QEF_LABEL("Link volume", QVF_INT, SoundDefinition, linkVolume),
    QEF_LABEL("Priority", QVF_INT, SoundDefinition, priority),
    QEF_LABEL("Max channels", QVF_INT, SoundDefinition, channels),
    QEF_LABEL("Group", QVF_INT, SoundDefinition, group),
    QEF_FLAGS_LABEL("Flags", SoundDefinition, flags, "sf_"),
    QEF_LABEL("Ext", QVF_TEXT, SoundDefinition, externalFile),
    QEF_LABEL("File", QVF_TEXT, SoundDefinition, externalFile),
    QEF_LABEL("File name", QVF_TEXT, SoundDefinition, externalFile),
    END_OF_LABELS,
};

// Ext, File and File name are three spellings for the one field externalFile, so the last of them
// in a block counts.
const QEFBlockKind qefSoundBlock = {soundLabels};

// As with sounds, three labels lead to externalFile. Lump and CD track have fields of their own,
// so a block can set all three sources and this table doesn't choose between them.
static const QEFLabel musicLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, MusicDefinition, id),
    QEF_LABEL("Lump", QVF_TEXT, MusicDefinition, lump),
    QEF_LABEL("File name", QVF_TEXT, MusicDefinition, externalFile),
    QEF_LABEL("File", QVF_TEXT, MusicDefinition, externalFile),
    QEF_LABEL("Ext", QVF_TEXT, MusicDefinition, externalFile),
    QEF_LABEL("CD track", QVF_INT, MusicDefinition, cdTrack),
    END_OF_LABELS,
};

// No step at the end: a music record is complete as soon as its labels are read.
const QEFBlockKind qefMusicBlock = {musicLabels};
