// The QEF reader: the top-level loop with its directives and copy mark, the
// table-driven block reader and value forms, the Header and Flag blocks, and
// the file and lump entry points.
#include "defs/def_read.h"

#include "core/fs_dir.h"
#include "core/fs_vfile.h"
#include "core/m_util.h"
#include "core/w_wad.h"
#include "defs/def_kinds_effects.h"
#include "defs/def_kinds_objects.h"
#include "defs/def_kinds_world.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Results of one top-level item.
enum { QEF_FAILED = 0, QEF_GO_ON = 1, QEF_STOP = 2 };

// One text being read: the copy mark and each kind's previous block.
struct QEFText {
    DefinitionDatabase *db;
    // Set by Copy or * and cleared after the next item that is not a semicolon, so in "Copy ;
    // Light {" the mark still reaches the light.
    int32_t copyMark;
    // Updated once a block has been read. Finale and InFine use the same slot, since both belong
    // to DK_FINALES.
    int32_t previous[NUM_DEFINITION_KINDS];  // record index, -1 none
    // Stays empty when no directory can be made from the source name.
    char directory[UTIL_MAX_PATH];           // for relative includes
};

// Gives 0 so that a reader can return this call directly.
static int32_t QEF_EndOfText(void)
{
    QEF_SetError("Unexpected end of file.");
    return 0;
}

// Stands on the right of || after a string reader: a good read gives 1 without calling this, a
// failed one sets the error and gives 0.
static int32_t QEF_StringError(void)
{
    QEF_SetError("Syntax error in string value.");
    return 0;
}

int32_t QEF_CheckSemicolon(void)
{
    // The version is tested first, so from version 6 on no token is taken here and the next word
    // stays for the label or item that follows.
    if (QEF_CurrentReader()->version > 5 || (QEF_ReadToken() && QEF_IsToken(";")))
        return 1;
    QEF_SetError("Missing semicolon.");
    return 0;
}

//
// Value forms
//

static int32_t QEF_ReadBlockBody(QEFBlock *block);

// floats{n} and ints{n}: '{', n values, and one more token for the '}'.
static int32_t QEF_ReadVector(void *field, const QEFLabel *label)
{
    if (!QEF_SkipPast("{"))
        return QEF_EndOfText();
    for (int32_t i = 0; i < label->size; i++) {
        // Element i is addressed through a pointer of the form's own type. A failed element ends
        // the read and leaves those before it stored.
        int32_t ok = label->form == QVF_FLOATS ? QEF_ReadFloat((float *)field + i)
                                               : QEF_ReadInt((int32_t *)field + i, 0);
        if (!ok)
            return 0;
    }
    QEF_ReadToken();
    return 1;
}

// Skips the words before the block's '{', then reads the block.
static int32_t QEF_ReadBlock(QEFBlock *block)
{
    if (!QEF_SkipPast("{"))
        return QEF_EndOfText();
    return QEF_ReadBlockBody(block);
}

static int32_t QEF_ReadNestedBlock(QEFBlock *block, const QEFLabel *label)
{
    // With subRecord the hook picks the record; otherwise the nested record is a part of the
    // parent's, found by its offset.
    void *record = label->subRecord ? label->subRecord(block)
                                    : (char *)block->record + label->offset;
    // No error is set here, because a hook that returns null has to set it.
    if (!record)
        return 0;
    // Index and previous are those of the top-level block, so a nested end hook can still find
    // that record and the one before it. The last 0 starts this block's own counter; the parent's
    // is reached through the parent pointer.
    QEFBlock nested = {block->db, label->block, block, record, block->index, block->previous, 0};
    return QEF_ReadBlock(&nested);
}

int32_t QEF_ReadValue(QEFBlock *block, const QEFLabel *label)
{
    // Takes the values of rows without a field. One buffer serves them all, each value overwriting
    // the last, and it is aligned because numbers and flags are written through it as well as
    // text.
    alignas(8) static char dropped[256];
    void *field = label->offset == QEF_NO_FIELD ? dropped : (char *)block->record + label->offset;
    // Only QVF_TEXT reads by this size. A dropped text is limited to the buffer: a row of 128
    // keeps 128, a row of 300 would get 256. Vector and byte rows go by label->size instead, so
    // they need a real field.
    size_t size = label->offset == QEF_NO_FIELD && label->size > (int32_t)sizeof(dropped)
                      ? sizeof(dropped)
                      : (size_t)label->size;
    switch (label->form) {
    case QVF_TEXT:
        return QEF_ReadString((char *)field, size) || QEF_StringError();
    case QVF_TEXT_ALLOC:
        return QEF_ReadStringAlloc((char **)field) || QEF_StringError();
    case QVF_INT:
        return QEF_ReadInt((int32_t *)field, 0);
    case QVF_UINT:
        return QEF_ReadInt((int32_t *)field, 1);
    case QVF_BYTE:
        return QEF_ReadByte((uint8_t *)field);
    case QVF_FLOAT:
        return QEF_ReadFloat((float *)field);
    case QVF_FLAGS:
        return QEF_ReadFlags((uint32_t *)field, label->prefix) || QEF_StringError();
    case QVF_FLOATS:
    case QVF_INTS:
        return QEF_ReadVector(field, label);
    case QVF_BYTES:
        return QEF_ReadSelskins((uint8_t *)field, label->size);
    case QVF_BLOCK:
        return QEF_ReadNestedBlock(block, label);
    }
    return 0;
}

//
// Blocks
//

static const QEFLabel *QEF_FindLabel(const QEFBlockKind *kind, const char *text)
{
    // A null kind, or one without a table, has no labels, so every word is unknown in such a
    // block. The first matching row wins.
    for (const QEFLabel *label = kind ? kind->labels : nullptr; label && label->label; label++) {
        if (!strcasecmp(label->label, text))
            return label;
    }
    return nullptr;
}

static int32_t QEF_ReadLabelValue(QEFBlock *block, const QEFLabel *label)
{
    // The label reader may have stopped on the brace. Vectors and blocks begin by skipping past a
    // '{', so if this one were not put back they would run on to a later one.
    if (QEF_IsToken("{"))
        QEF_UnreadToken("{");  // the brace belongs to the value
    if (!(label->read ? label->read(block, label) : QEF_ReadValue(block, label)))
        return 0;
    // Reached only after a good read, so a failed value leaves the mark's field as it was.
    if (label->mark.used)
        *(int32_t *)((char *)block->record + label->mark.offset) = label->mark.value;
    return 1;
}

// Everything after the block's '{', up to and including its '}'.
static int32_t QEF_ReadBlockBody(QEFBlock *block)
{
    const QEFBlockKind *kind = block->kind;
    // A readBody hook has to take the closing brace itself, since the label loop is passed over.
    // The end hook still runs, but only when the body was read.
    if (kind && kind->readBody)
        return kind->readBody(block) && (!kind->end || kind->end(block));
    char text[QEF_TOKEN_SIZE];
    for (;;) {
        if (!QEF_ReadLabel(text))
            return 0;
        // Tested before the table, so a brace closes the block whatever labels the kind has. The
        // end hook's result becomes the block's, which lets it fail the text.
        if (!std::strcmp(text, "}"))
            return !kind || !kind->end || kind->end(block);
        const QEFLabel *label = QEF_FindLabel(kind, text);
        if (!label) {
            QEF_SetErrorArg("Unknown label.", text);
            return 0;
        }
        // The semicolon is asked for after the value has been stored, so a missing one fails the
        // text but leaves the value in the record.
        if (!QEF_ReadLabelValue(block, label) || !QEF_CheckSemicolon())
            return 0;
    }
}

//
// Block keywords
//

// A block keyword: its kind, the kind's adder, the records, and whether a
// copy mark applies (with the duplication of what a copied record owns).
struct QEFKeyword {
    const char *word;
    DefinitionKind kind;
    int32_t (*add)(DefinitionDatabase *db);  // null: the block adds nothing itself
    void *(*record)(DefinitionDatabase *db, int32_t index);
    // Bytes of one record, all of which are copied for a copy mark.
    size_t size;
    int32_t copies;
    // Needed where a record owns heap memory: the plain byte copy would leave two records holding
    // the same pointer. Null leaves the byte copy as it is.
    void (*duplicateOwned)(void *record);
};

// Runs on the new record, whose pointers are still those of the previous map. Each is replaced by
// a text of its own, and the old pointer is not freed because the previous map goes on using it.
static void QEF_DuplicateMapTexts(void *record)
{
    MapInfoDefinition *map = (MapInfoDefinition *)record;
    map->execute = QEF_DupText(map->execute);
    for (SkyModelDefinition &sky : map->skyModels)
        sky.execute = QEF_DupText(sky.execute);
}

// The copy gets a stage array of its own with the same capacity.
static void QEF_DuplicateStages(void *record)
{
    GeneratorDefinition *gen = (GeneratorDefinition *)record;
    // Without stages nothing is shared, and the null pointer stands as copied.
    if (!gen->stages)
        return;
    GeneratorStageDefinition *stages = nullptr;
    DefinitionCount size = {0, 0};
    QEF_NewEntries((void **)&stages, &size, sizeof(*stages), gen->stageCount.capacity);
    // Only the used entries are copied. With 3 stages and a capacity of 8 the new array has room
    // for 8 and gets 3; stageCount came over with the record and still fits.
    std::memcpy(stages, gen->stages, (size_t)gen->stageCount.count * sizeof(*stages));
    gen->stages = stages;
}

// Makes a row whose two functions are lambdas without captures, so they convert to plain function
// pointers. The adder is an expression that may use the lambda's db, and the array name gives both
// the record's address and its size.
#define KEYWORD(word, kind, array, adder, copies, duplicate) \
    {word, kind, [](DefinitionDatabase *db) -> int32_t { return adder; }, \
     [](DefinitionDatabase *db, int32_t i) -> void * { return &db->array[i]; }, \
     sizeof(*DefinitionDatabase::array), copies, duplicate}

// In the order in which they are tested.
static const QEFKeyword blockKeywords[] = {
    KEYWORD("Flag", DK_FLAGS, flags, QEF_AddFlag(db, "", 0), 0, nullptr),
    KEYWORD("Thing", DK_THINGS, things, QEF_AddThing(db, ""), 0, nullptr),
    KEYWORD("State", DK_STATES, states, QEF_AddState(db, ""), 0, nullptr),
    KEYWORD("Sprite", DK_SPRITES, sprites, QEF_AddSprite(db, ""), 0, nullptr),
    KEYWORD("Light", DK_LIGHTS, lights, QEF_AddLight(db, ""), 1, nullptr),
    KEYWORD("Model", DK_MODELS, models, QEF_AddModel(db, ""), 1, nullptr),
    KEYWORD("Sound", DK_SOUNDS, sounds, QEF_AddSound(db, ""), 0, nullptr),
    KEYWORD("Music", DK_MUSIC, music, QEF_AddMusic(db, ""), 0, nullptr),
    KEYWORD("Map", DK_MAP_INFOS, mapInfos, QEF_AddMapInfo(db, ""), 1, QEF_DuplicateMapTexts),
    KEYWORD("Text", DK_TEXTS, texts, QEF_AddText(db, ""), 0, nullptr),
    KEYWORD("Texture", DK_TEXTURE_ENVS, textureEnvs, QEF_AddTextureEnv(db, ""), 0, nullptr),
    {"Values", DK_VALUES, nullptr, nullptr, 0, 0, nullptr},  // one record per value
    KEYWORD("Detail", DK_DETAILS, details, QEF_AddDetail(db, ""), 1, nullptr),
    KEYWORD("Reflection", DK_REFLECTIONS, reflections, QEF_AddReflection(db), 1, nullptr),
    KEYWORD("Generator", DK_GENERATORS, generators, QEF_AddGenerator(db, ""), 1,
            QEF_DuplicateStages),
    KEYWORD("Finale", DK_FINALES, finales, QEF_AddFinale(db), 0, nullptr),
    KEYWORD("InFine", DK_FINALES, finales, QEF_AddFinale(db), 0, nullptr),
    KEYWORD("Decoration", DK_DECORATIONS, decorations, QEF_AddDecoration(db), 1, nullptr),
    KEYWORD("Group", DK_GROUPS, groups, QEF_AddGroup(db), 0, nullptr),
    KEYWORD("Line", DK_LINE_TYPES, lineTypes, QEF_AddLineType(db, 0), 0, nullptr),
    KEYWORD("Sector", DK_SECTOR_TYPES, sectorTypes, QEF_AddSectorType(db, 0), 0, nullptr),
};

#undef KEYWORD

// Ignores case. Null tells the top level that the word opens no block.
static const QEFKeyword *QEF_FindKeyword(const char *word)
{
    for (const QEFKeyword &keyword : blockKeywords) {
        if (!strcasecmp(keyword.word, word))
            return &keyword;
    }
    return nullptr;
}

// Adds the block's record: a copy of the text's previous one of the kind
// when the copy mark applies.
static void QEF_AddRecord(QEFText *text, const QEFKeyword *keyword, QEFBlock *block)
{
    DefinitionDatabase *db = text->db;
    // The new record is added before any address is taken, so both pointers below hold even if
    // adding moves the array.
    block->index = keyword->add(db);
    block->previous = text->previous[keyword->kind];
    block->record = keyword->record(db, block->index);
    // Without a mark, for a kind that does not copy, or for the first block of its kind in this
    // text, the record stays as the adder made it.
    if (!text->copyMark || !keyword->copies || block->previous < 0)
        return;
    // Every byte comes over, so the new record keeps each value, an ID included, that its own
    // labels do not replace.
    std::memcpy(block->record, keyword->record(db, block->previous), keyword->size);
    if (keyword->duplicateOwned)
        keyword->duplicateOwned(block->record);
}

static int32_t QEF_ReadKeywordBlock(QEFText *text, const QEFKeyword *keyword)
{
    // Values has no adder, so its block keeps these settings: the database as its record and -1
    // for both indexes.
    QEFBlock block = {text->db, qefBlockKinds[keyword->kind], nullptr, text->db, -1, -1, 0};
    if (keyword->add)
        QEF_AddRecord(text, keyword, &block);
    int32_t ok = QEF_ReadBlock(&block);
    // From here on this is the record that the next block of the kind in this text gets as its
    // previous one.
    if (keyword->add)
        text->previous[keyword->kind] = block.index;
    return ok;
}

//
// Header and Flag blocks
//

static int32_t QEF_ReadVersion(QEFBlock *block, const QEFLabel *label)
{
    // The value lands in the database and is then handed to the reader, before the semicolon after
    // it is checked. So "Version 6" already needs no semicolon of its own, while "Version 5" does.
    if (!QEF_ReadValue(block, label))
        return 0;
    QEF_CurrentReader()->version = block->db->version;
    return 1;
}

// The 128 bytes fit the buffer into which QEF_ReadValue drops such texts.
#define DISCARDED_TEXT(text) \
    {.label = (text), .form = QVF_TEXT, .offset = QEF_NO_FIELD, .size = 128}

// The rows have offsets into the database itself. The prefix labels are accepted and their values
// dropped; without their rows a header that has them would fail as having an unknown label.
static const QEFLabel headerLabels[] = {
    {.label = "Version", .form = QVF_INT, .offset = offsetof(DefinitionDatabase, version),
     .read = QEF_ReadVersion},
    DISCARDED_TEXT("Thing prefix"),
    DISCARDED_TEXT("State prefix"),
    DISCARDED_TEXT("Sprite prefix"),
    DISCARDED_TEXT("Sfx prefix"),
    DISCARDED_TEXT("Mus prefix"),
    DISCARDED_TEXT("Text prefix"),
    QEF_LABEL("Model path", QVF_TEXT, DefinitionDatabase, modelPath),
    QEF_FLAGS_LABEL("Common model flags", DefinitionDatabase, modelFlags, "df_"),
    QEF_LABEL("Default model scale", QVF_FLOAT, DefinitionDatabase, modelScale),
    QEF_LABEL("Default model offset", QVF_FLOAT, DefinitionDatabase, modelOffset),
    {.label = nullptr},
};

#undef DISCARDED_TEXT

static const QEFBlockKind headerBlock = {headerLabels};

static const QEFLabel flagLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, FlagDefinition, id),
    QEF_LABEL("Value", QVF_UINT, FlagDefinition, value),
    {.label = nullptr},
};

static const QEFBlockKind flagBlock = {flagLabels};

// Indexed by DefinitionKind, so each address must stand at its kind's place. The order is not that
// of blockKeywords: reflections come after decorations here.
const QEFBlockKind *qefBlockKinds[NUM_DEFINITION_KINDS] = {
    &flagBlock,
    &qefThingBlock,
    &qefStateBlock,
    &qefSpriteBlock,
    &qefLightBlock,
    &qefModelBlock,
    &qefSoundBlock,
    &qefMusicBlock,
    &qefMapInfoBlock,
    &qefTextBlock,
    &qefTextureEnvBlock,
    &qefValuesBlock,
    &qefDetailBlock,
    &qefGeneratorBlock,
    &qefFinaleBlock,
    &qefDecorationBlock,
    &qefReflectionBlock,
    &qefGroupBlock,
    &qefLineTypeBlock,
    &qefSectorTypeBlock,
};

//
// Directives
//

// A condition, optionally after Not: 1 with holds set, 0 at the end.
static int32_t QEF_ReadCondition(int32_t *holds)
{
    if (!QEF_ReadToken())
        return QEF_EndOfText();
    // For "Not" the condition itself is the token after it, and the check gets 0 instead of 1 as
    // its second argument.
    int32_t negated = !strcasecmp(qefToken, "Not");
    if (negated && !QEF_ReadToken())
        return QEF_EndOfText();
    *holds = QEF_CheckCondition(qefToken, !negated);
    return 1;
}

// A quoted path; longer than a path may be, so that a long one is refused
// rather than cut.
static int32_t QEF_ReadPath(char (&path)[2 * UTIL_MAX_PATH])
{
    // The array is taken by reference so that sizeof gives its full length and not that of a
    // pointer.
    return (QEF_ReadString(path, sizeof(path)) || QEF_StringError()) && QEF_CheckSemicolon();
}

static int32_t QEF_ReadSkipIf(QEFText *text)
{
    int32_t holds;
    if (!QEF_ReadCondition(&holds))
        return QEF_FAILED;
    // The rest of the text is dropped, so the semicolon is not looked for. It is required only
    // when reading goes on.
    if (holds)
        return QEF_STOP;
    return QEF_CheckSemicolon() ? QEF_GO_ON : QEF_FAILED;
}

static int32_t QEF_ReadInclude(QEFText *text)
{
    char path[2 * UTIL_MAX_PATH];
    if (!QEF_ReadPath(path))
        return QEF_FAILED;
    // The directive reports success whatever becomes of the included text, so this text goes on
    // after it.
    QEF_Include(text->db, path, text->directory);
    return QEF_GO_ON;
}

static int32_t QEF_ReadIncludeIf(QEFText *text)
{
    int32_t holds;
    char path[2 * UTIL_MAX_PATH];
    // The path is read even when the condition does not hold; otherwise it would be left over and
    // taken for the next top-level item.
    if (!QEF_ReadCondition(&holds) || !QEF_ReadPath(path))
        return QEF_FAILED;
    if (holds)
        QEF_Include(text->db, path, text->directory);
    return QEF_GO_ON;
}

static int32_t QEF_ReadModelPath(QEFText *text)
{
    char path[2 * UTIL_MAX_PATH];
    if (!QEF_ReadPath(path))
        return QEF_FAILED;
    // Still to come: R_AddModelSearchPath (path, first), with the model renderer.
    return QEF_GO_ON;
}

static int32_t QEF_ReadHeader(QEFText *text)
{
    // The database stands in as the record, with no index and no previous block. A header adds no
    // record, and a copy mark has no effect on it.
    QEFBlock block = {text->db, &headerBlock, nullptr, text->db, -1, -1, 0};
    return QEF_ReadBlock(&block) ? QEF_GO_ON : QEF_FAILED;
}

// These words are tried before the block keywords, without regard to case.
static const struct {
    const char *word;
    int32_t (*read)(QEFText *text);
} directives[] = {
    {"SkipIf", QEF_ReadSkipIf},
    {"Include", QEF_ReadInclude},
    {"IncludeIf", QEF_ReadIncludeIf},
    {"ModelPath", QEF_ReadModelPath},
    {"Header", QEF_ReadHeader},
};

// One top-level token other than the copy mark and ';'.
static int32_t QEF_ReadTopLevelItem(QEFText *text)
{
    for (const auto &directive : directives) {
        if (!strcasecmp(directive.word, qefToken))
            return directive.read(text);
    }
    const QEFKeyword *keyword = QEF_FindKeyword(qefToken);
    // Only the word itself is passed over; the next token is again taken as a top-level item.
    if (!keyword)
        return QEF_GO_ON;  // anything else is ignored
    return QEF_ReadKeywordBlock(text, keyword) ? QEF_GO_ON : QEF_FAILED;
}

static int32_t QEF_ReadTopLevel(QEFText *text)
{
    while (QEF_ReadToken()) {
        if (!strcasecmp(qefToken, "Copy") || QEF_IsToken("*")) {
            text->copyMark = 1;
            continue;
        }
        if (QEF_IsToken(";"))
            continue;
        int32_t result = QEF_ReadTopLevelItem(text);
        // Cleared whatever the item was, an ignored word included, so a mark never reaches past
        // one item.
        text->copyMark = 0;
        // A stop counts as success: SkipIf ends the text early and the caller gets 1, just as when
        // the tokens run out.
        if (result != QEF_GO_ON)
            return result != QEF_FAILED;
    }
    return 1;
}

static int32_t QEF_ReadText(DefinitionDatabase *db, const char *data, const char *sourceName,
                        int32_t restricted)
{
    QEFText text = {db, 0, {}, {}};
    // Zero is a valid record index, so the zeroed array has to be set to -1 before the first
    // block.
    for (int32_t &previous : text.previous)
        previous = -1;
    Directory directory;
    if (Dir_OfFile(sourceName ? sourceName : "", &directory))
        std::memcpy(text.directory, directory.path, sizeof(text.directory));
    QEF_InitReader(data, sourceName, restricted);
    // The result is kept so that the reader is closed after a failure as well as after a success.
    int32_t ok = QEF_ReadTopLevel(&text);
    QEF_DoneReader();
    return ok;
}

int32_t QEF_ReadData(DefinitionDatabase *db, const char *text, const char *sourceName)
{
    return QEF_ReadText(db, text, sourceName, 0);
}

// A zero-filled buffer one byte longer than the text it is to hold.
static char *QEF_NewTextBuffer(size_t size, const char *caller)
{
    // The extra byte stays zero and ends the text even when fewer bytes than expected are read
    // into the buffer.
    char *text = (char *)Util_Calloc(size + 1);
    if (!text)
        Con_Error("%s: Out of memory (%zu bytes).\n", caller, size + 1);
    return text;
}

// The file, when it opens and its size is one a text can have (a directory
// opens with a size beyond any).
static VirtualFile *QEF_OpenTextFile(const char *path, int64_t *size)
{
    VirtualFile *file = F_Open(path, "rb");
    *size = F_Size(file);
    if (file && *size >= 0 && *size < INT32_MAX)
        return file;
    F_Close(file);
    return nullptr;
}

// A package entry or a redirected lump is data, not a file of the user's.
int32_t QEF_ReadFile(DefinitionDatabase *db, const char *path)
{
    char translated[UTIL_MAX_PATH];
    int64_t size = 0;
    VirtualFile *file = nullptr;
    if (Util_TranslatePath(path, translated))
        file = QEF_OpenTextFile(translated, &size);
    if (!file) {
        QEF_SetError("File can't be opened for reading.");
        return 0;
    }
    // Tested apart from opening, so that a file that is merely too big gets its own message.
    if (size > UTIL_MAX_FILE_SIZE) {
        F_Close(file);
        QEF_SetError("File is too large to be read.");
        return 0;
    }
    char *text = QEF_NewTextBuffer((size_t)size, "QEF_ReadFile");
    F_Read(text, (size_t)size, file);
    // Taken before F_Close, after which the file must not be used.
    int32_t restricted = !(file->flags & VF_REAL);
    F_Close(file);
    // The translated path serves as the source name, so relative includes start from the directory
    // of the file that was opened.
    int32_t ok = QEF_ReadText(db, text, translated, restricted);
    Util_Free(text);
    return ok;
}

// The lump's bytes with a NUL after them, so the text ends with the lump.
// Lumps of the primary directory only.
int32_t QEF_ReadLump(DefinitionDatabase *db, int32_t lump)
{
    if (lump < 0 || lump >= W_NumLumps()) {
        QEF_SetError("Bad lump number.");
        return 0;
    }
    char *text = QEF_NewTextBuffer((size_t)W_LumpLength(lump), "QEF_ReadLump");
    W_ReadLump(lump, text);
    const WadFile *source = W_LumpSourceFile(lump);
    int32_t ok = QEF_ReadText(db, text, source ? source->path : nullptr, 1);
    Util_Free(text);
    return ok;
}
