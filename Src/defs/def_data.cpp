// The definitions database: one growable array of records per kind, the
// adders with each kind's defaults, and the removers. A few kinds own heap
// texts or lists; removing a record or destroying the database frees them.
#include "defs/def_data.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

//
// Growable arrays
//

static void *QEF_ResizeArray(void *array, int64_t capacity, size_t elementSize, const char *caller)
{
    // Both steps guard the byte count: the multiplication must not wrap, and the product must stay
    // within PTRDIFF_MAX so that pointer differences inside the array remain representable. A
    // wrapped product would make realloc return a block far smaller than the recorded capacity.
    size_t bytes;
    if (__builtin_mul_overflow((size_t)capacity, elementSize, &bytes) || bytes > PTRDIFF_MAX)
        Con_Error("%s: %lli elements of %zu bytes are too many.\n", caller, (long long)capacity,
                  elementSize);
    // A null array makes realloc act as malloc, so the first growth needs no separate path. The
    // block may move, which makes every pointer into the old array stale. Added bytes are
    // uninitialised here; QEF_NewEntries clears them when it hands out the slots.
    void *resized = std::realloc(array, bytes);
    if (!resized)
        Con_Error("%s: Out of memory (%zu bytes).\n", caller, bytes);
    return resized;
}

// Appends n zeroed elements and returns the first of them. The result is good only until the array
// is next resized, so callers that keep a reference should keep the index.
void *QEF_NewEntries(void **array, DefinitionCount *count, size_t elementSize, int32_t n)
{
    // Summed in 64 bits so that a count near INT32_MAX can't wrap before the range test below.
    int64_t newCount = (int64_t)count->count + n;
    if (n < 0 || elementSize == 0 || newCount > INT32_MAX)
        Con_Error("QEF_NewEntries: Can't add %i elements of %zu bytes to %i.\n", n, elementSize,
                  count->count);
    if (count->capacity < newCount) {
        // Doubling keeps repeated single adds cheap, and a large request gets just what it needs.
        // With count and capacity both 4, adding 1 gives capacity 8, while adding 10 needs 14,
        // more than the doubled 8, so capacity becomes 14.
        int64_t capacity = (int64_t)count->capacity * 2;
        if (capacity < newCount)
            capacity = newCount;
        // The cap can't drop below newCount, which was already checked against INT32_MAX. A
        // capacity of 1500000000 doubles to 3000000000 and is cut to 2147483647.
        if (capacity > INT32_MAX)
            capacity = INT32_MAX;
        *array = QEF_ResizeArray(*array, capacity, elementSize, "QEF_NewEntries");
        count->capacity = (int32_t)capacity;
    }
    int32_t first = count->count;
    count->count = (int32_t)newCount;
    if (!*array)
        return nullptr;  // nothing added to an empty array
    char *start = (char *)*array + (size_t)first * elementSize;
    // Slots are cleared on every add, not just after growth, because QEF_DelEntry leaves old bytes
    // behind the last element. The adders rely on this for each field they don't set.
    std::memset(start, 0, (size_t)n * elementSize);
    return start;
}

void *QEF_NewEntry(void **array, DefinitionCount *count, size_t elementSize)
{
    return QEF_NewEntries(array, count, elementSize, 1);
}

// Removes one element and keeps the order of the rest, so every later index drops by one. Memory
// the element owns is not freed here; QEF_RemoveRecord does that first.
void QEF_DelEntry(int32_t index, void **array, DefinitionCount *count, size_t elementSize)
{
    if (index < 0 || index >= count->count || !*array)
        return;
    char *base = (char *)*array;
    // The ranges overlap, hence memmove. With count 5 and index 1, three elements move from slot 2
    // to slot 1; removing the last element moves zero bytes.
    std::memmove(base + (size_t)index * elementSize, base + (size_t)(index + 1) * elementSize,
                 (size_t)(count->count - index - 1) * elementSize);
    count->count--;
    // Halves only when the count falls below half, which leaves room for at least one more add
    // before growing again: at capacity 8, going from 4 elements to 3 shrinks it to 4. Capacity
    // never reaches 0 this way, since a count below capacity / 2 means that half is at least 1.
    if (count->count < count->capacity / 2) {
        count->capacity /= 2;
        *array = QEF_ResizeArray(*array, count->capacity, elementSize, "QEF_DelEntry");
    }
}

// Frees the array block alone. Anything its elements own must be released beforehand, as
// QEF_Destroy does.
void QEF_DelArray(void **array, DefinitionCount *count)
{
    std::free(*array);
    *array = nullptr;
    count->count = 0;
    count->capacity = 0;
}

//
// Owned memory
//

char *QEF_DupText(const char *text)
{
    if (!text)
        return nullptr;
    size_t size = std::strlen(text) + 1;
    char *copy = (char *)std::malloc(size);
    if (!copy)
        Con_Error("QEF_DupText: Out of memory (%zu bytes).\n", size);
    std::memcpy(copy, text, size);
    return copy;
}

// Takes the address of the pointer so it can be cleared, which makes freeing the same field twice
// harmless.
static void QEF_FreeText(char **text)
{
    std::free(*text);
    *text = nullptr;
}

static void QEF_FreeState(void *record)
{
    QEF_FreeText(&((StateDefinition *)record)->execute);
}

// A map info owns one text of its own plus one in each of its sky models.
static void QEF_FreeMapInfo(void *record)
{
    MapInfoDefinition *map = (MapInfoDefinition *)record;
    QEF_FreeText(&map->execute);
    for (SkyModelDefinition &sky : map->skyModels)
        QEF_FreeText(&sky.execute);
}

static void QEF_FreeTextDef(void *record)
{
    QEF_FreeText(&((TextDefinition *)record)->text);
}

static void QEF_FreeTextureEnv(void *record)
{
    TextureEnvDefinition *env = (TextureEnvDefinition *)record;
    QEF_DelArray((void **)&env->textures, &env->textureCount);
}

static void QEF_FreeValue(void *record)
{
    ValueDefinition *value = (ValueDefinition *)record;
    QEF_FreeText(&value->key);
    QEF_FreeText(&value->text);
}

static void QEF_FreeGenerator(void *record)
{
    GeneratorDefinition *gen = (GeneratorDefinition *)record;
    QEF_DelArray((void **)&gen->stages, &gen->stageCount);
}

static void QEF_FreeFinale(void *record)
{
    QEF_FreeText(&((FinaleDefinition *)record)->script);
}

//
// The kinds
//

struct DefinitionKindInfo {
    // Read only by the compile-time order check; lookups use the row's position instead.
    DefinitionKind kind;
    size_t arrayOffset;  // of the kind's array pointer in DefinitionDatabase
    size_t recordSize;
    // Null for kinds whose records own no heap memory. It releases what the record points to, not
    // the record.
    void (*freeOwned)(void *record);
};

#define KIND(kind, array, Record, freeOwned) \
    {kind, offsetof(DefinitionDatabase, array), sizeof(Record), freeOwned}

static constexpr DefinitionKindInfo definitionKinds[] = {
    KIND(DK_FLAGS, flags, FlagDefinition, nullptr),
    KIND(DK_THINGS, things, ThingDefinition, nullptr),
    KIND(DK_STATES, states, StateDefinition, QEF_FreeState),
    KIND(DK_SPRITES, sprites, SpriteDefinition, nullptr),
    KIND(DK_LIGHTS, lights, LightDefinition, nullptr),
    KIND(DK_MODELS, models, ModelDefinition, nullptr),
    KIND(DK_SOUNDS, sounds, SoundDefinition, nullptr),
    KIND(DK_MUSIC, music, MusicDefinition, nullptr),
    KIND(DK_MAP_INFOS, mapInfos, MapInfoDefinition, QEF_FreeMapInfo),
    KIND(DK_TEXTS, texts, TextDefinition, QEF_FreeTextDef),
    KIND(DK_TEXTURE_ENVS, textureEnvs, TextureEnvDefinition, QEF_FreeTextureEnv),
    KIND(DK_VALUES, values, ValueDefinition, QEF_FreeValue),
    KIND(DK_DETAILS, details, DetailDefinition, nullptr),
    KIND(DK_GENERATORS, generators, GeneratorDefinition, QEF_FreeGenerator),
    KIND(DK_FINALES, finales, FinaleDefinition, QEF_FreeFinale),
    KIND(DK_DECORATIONS, decorations, DecorationDefinition, nullptr),
    KIND(DK_REFLECTIONS, reflections, ReflectionDefinition, nullptr),
    KIND(DK_GROUPS, groups, GroupDefinition, nullptr),
    KIND(DK_LINE_TYPES, lineTypes, LineTypeDefinition, nullptr),
    KIND(DK_SECTOR_TYPES, sectorTypes, SectorTypeDefinition, nullptr),
};

#undef KIND

// Evaluated at compile time for the assertion below. The table is indexed directly by kind, so a
// misplaced row would pair a kind with another kind's array, record size and free function.
static constexpr bool QEF_KindsInOrder()
{
    for (int i = 0; i < NUM_DEFINITION_KINDS; i++)
        if (definitionKinds[i].kind != i)
            return false;
    return true;
}
static_assert(sizeof(definitionKinds) / sizeof(definitionKinds[0]) == NUM_DEFINITION_KINDS &&
                  QEF_KindsInOrder(),
              "one row per kind, in kind order");

static void **QEF_KindArray(DefinitionDatabase *db, DefinitionKind kind)
{
    return (void **)((char *)db + definitionKinds[kind].arrayOffset);
}

// Does no bounds check; callers pass an index below the kind's count.
static char *QEF_KindRecord(DefinitionDatabase *db, DefinitionKind kind, int32_t index)
{
    return (char *)*QEF_KindArray(db, kind) + (size_t)index * definitionKinds[kind].recordSize;
}

// Leaves the record in its array with its owned pointers cleared. Kinds out of range or without
// owned memory are ignored.
void QEF_FreeRecord(DefinitionKind kind, void *record)
{
    if (kind < 0 || kind >= NUM_DEFINITION_KINDS || !definitionKinds[kind].freeOwned)
        return;
    definitionKinds[kind].freeOwned(record);
}

// Appends a zero-filled record of the kind and returns its index.
static int32_t QEF_NewRecord(DefinitionDatabase *db, DefinitionKind kind)
{
    // The new record always lands at the old count, so that is its index.
    int32_t index = db->counts[kind].count;
    QEF_NewEntry(QEF_KindArray(db, kind), &db->counts[kind], definitionKinds[kind].recordSize);
    return index;
}

static void QEF_RemoveRecord(DefinitionDatabase *db, DefinitionKind kind, int32_t index)
{
    DefinitionCount *count = &db->counts[kind];
    if (index < 0 || index >= count->count)
        return;
    // Must come before the removal, which overwrites the record's bytes and with them the only
    // pointers to its owned memory. Later records are moved bytewise and keep their own pointers.
    QEF_FreeRecord(kind, QEF_KindRecord(db, kind, index));
    QEF_DelEntry(index, QEF_KindArray(db, kind), count, definitionKinds[kind].recordSize);
}

//
// The database
//

void QEF_Init(DefinitionDatabase *db)
{
    // Zero bytes give null arrays with zero counts, the state QEF_NewEntries can grow from.
    // Running this on a filled database would lose its arrays without freeing them.
    std::memset(db, 0, sizeof(*db));
    db->version = QEF_VERSION;
}

// Also clears every array pointer and count, so nothing is left dangling and
// a second destroy does nothing.
void QEF_Destroy(DefinitionDatabase *db)
{
    for (int k = 0; k < NUM_DEFINITION_KINDS; k++) {
        DefinitionKind kind = (DefinitionKind)k;
        // Owned memory goes first, while the array that holds the pointers still exists.
        for (int32_t i = 0; i < db->counts[kind].count; i++)
            QEF_FreeRecord(kind, QEF_KindRecord(db, kind, i));
        QEF_DelArray(QEF_KindArray(db, kind), &db->counts[kind]);
    }
}

//
// Adders
//

// Copies a text argument into a fixed field, cut to its width; null is empty.
static void QEF_SetText(char *field, size_t size, const char *text)
{
    if (!text)
        text = "";
    // One byte is kept for the terminator: an 8-byte field takes at most 7 characters, so
    // "ABCDEFGHIJ" is stored as "ABCDEFG".
    size_t length = strnlen(text, size - 1);
    std::memcpy(field, text, length);
    field[length] = 0;
}

// The field must be a true array; for a pointer, sizeof would give the pointer's size.
#define SET_TEXT(field, text) QEF_SetText(field, sizeof(field), text)

// Adders whose only default is their text argument.
#define TEXT_ADDER(Name, kind, array, field) \
    int32_t QEF_Add##Name(DefinitionDatabase *db, const char *text) \
    { \
        int32_t index = QEF_NewRecord(db, kind); \
        SET_TEXT(db->array[index].field, text); \
        return index; \
    }

// Each adder appends without looking for an existing record of the same name, so duplicates get
// separate indexes. The text must not point into the array being added to, because growth may move
// that array before the text is copied.
TEXT_ADDER(Thing, DK_THINGS, things, id)
TEXT_ADDER(State, DK_STATES, states, id)
TEXT_ADDER(Sprite, DK_SPRITES, sprites, name)
TEXT_ADDER(Light, DK_LIGHTS, lights, state)
TEXT_ADDER(Sound, DK_SOUNDS, sounds, id)
TEXT_ADDER(Music, DK_MUSIC, music, id)
TEXT_ADDER(Text, DK_TEXTS, texts, id)
TEXT_ADDER(TextureEnv, DK_TEXTURE_ENVS, textureEnvs, id)

#undef TEXT_ADDER

int32_t QEF_AddFlag(DefinitionDatabase *db, const char *id, uint32_t value)
{
    int32_t index = QEF_NewRecord(db, DK_FLAGS);
    SET_TEXT(db->flags[index].id, id);
    db->flags[index].value = value;
    return index;
}

int32_t QEF_AddModel(DefinitionDatabase *db, const char *sprite)
{
    int32_t index = QEF_NewRecord(db, DK_MODELS);
    // Taken after the add, since adding can move the array.
    ModelDefinition *model = &db->models[index];
    SET_TEXT(model->sprite, sprite);
    model->scale[0] = model->scale[1] = model->scale[2] = 1;
    model->interpolate[1] = 1;
    for (int i = 0; i < 4; i++) {  // only the first four sub-models
        SubmodelDefinition *sub = &model->sub[i];
        sub->shinyColor[0] = sub->shinyColor[1] = sub->shinyColor[2] = 1;
        sub->shinyReaction = 1;
    }
    return index;
}

int32_t QEF_AddMapInfo(DefinitionDatabase *db, const char *id)
{
    int32_t index = QEF_NewRecord(db, DK_MAP_INFOS);
    MapInfoDefinition *map = &db->mapInfos[index];
    SET_TEXT(map->id, id);
    map->gravity = 1;
    map->skyHeight = .666667f;
    // The sky models' execute texts stay null from the zero fill, which QEF_FreeMapInfo accepts.
    for (SkyModelDefinition &sky : map->skyModels) {
        sky.frameInterval = 1;
        for (float &c : sky.color)
            c = 1;
    }
    return index;
}

int32_t QEF_AddValue(DefinitionDatabase *db, const char *key)
{
    int32_t index = QEF_NewRecord(db, DK_VALUES);
    // The key is a heap copy of any length, owned by the record and freed by QEF_FreeValue. A null
    // key stays null.
    db->values[index].key = QEF_DupText(key);
    return index;
}

int32_t QEF_AddDetail(DefinitionDatabase *db, const char *lump)
{
    int32_t index = QEF_NewRecord(db, DK_DETAILS);
    DetailDefinition *detail = &db->details[index];
    SET_TEXT(detail->detailFile, lump);
    detail->scale = 1;
    detail->strength = 1;
    return index;
}

int32_t QEF_AddGenerator(DefinitionDatabase *db, const char *state)
{
    int32_t index = QEF_NewRecord(db, DK_GENERATORS);
    SET_TEXT(db->generators[index].state, state);
    // Set explicitly because the zero fill would leave 0, a different value from -1.
    db->generators[index].subModel = -1;
    return index;
}

int32_t QEF_AddSectorType(DefinitionDatabase *db, int32_t id)
{
    int32_t index = QEF_NewRecord(db, DK_SECTOR_TYPES);
    // The id is the caller's number and is independent of the returned index, which is the
    // record's position.
    db->sectorTypes[index].id = id;
    return index;
}

int32_t QEF_AddLineType(DefinitionDatabase *db, int32_t id)
{
    int32_t index = QEF_NewRecord(db, DK_LINE_TYPES);
    db->lineTypes[index].id = id;
    return index;
}

int32_t QEF_AddFinale(DefinitionDatabase *db)
{
    return QEF_NewRecord(db, DK_FINALES);
}

int32_t QEF_AddDecoration(DefinitionDatabase *db)
{
    int32_t index = QEF_NewRecord(db, DK_DECORATIONS);
    for (DecorLightDefinition &light : db->decorations[index].lights) {
        light.distance = 1;
        light.radius = 1;
    }
    return index;
}

int32_t QEF_AddReflection(DefinitionDatabase *db)
{
    int32_t index = QEF_NewRecord(db, DK_REFLECTIONS);
    ReflectionDefinition *ref = &db->reflections[index];
    ref->blendMode = 1;
    ref->shininess = 1;
    ref->maskWidth = 1;
    ref->maskHeight = 1;
    return index;
}

int32_t QEF_AddGroup(DefinitionDatabase *db)
{
    return QEF_NewRecord(db, DK_GROUPS);
}

// Stages live in an array owned by the generator, not the database. If the generators array moves,
// the stages pointer is carried along with its record, but a gen pointer held by the caller goes
// stale.
int32_t QEF_AddGeneratorStage(GeneratorDefinition *gen)
{
    int32_t index = gen->stageCount.count;
    GeneratorStageDefinition *stage = (GeneratorStageDefinition *)QEF_NewEntry(
        (void **)&gen->stages, &gen->stageCount, sizeof(GeneratorStageDefinition));
    stage->model = -1;
    stage->sound.volume = 1;
    stage->hitSound.volume = 1;
    return index;
}

//
// Removers: each frees what the record owns, then removes it.
//

#define REMOVER(Name, kind) \
    void QEF_Remove##Name(DefinitionDatabase *db, int32_t index) \
    { \
        QEF_RemoveRecord(db, kind, index); \
    }

// An index out of range does nothing. Removal shifts later records down, so after removing index 2
// the former index 3 is at 2; a loop that removes several should run from the highest index to the
// lowest.
REMOVER(Flag, DK_FLAGS)
REMOVER(Thing, DK_THINGS)
REMOVER(State, DK_STATES)
REMOVER(Sprite, DK_SPRITES)
REMOVER(Light, DK_LIGHTS)
REMOVER(Model, DK_MODELS)
REMOVER(Sound, DK_SOUNDS)
REMOVER(Music, DK_MUSIC)
REMOVER(MapInfo, DK_MAP_INFOS)
REMOVER(Text, DK_TEXTS)
REMOVER(TextureEnv, DK_TEXTURE_ENVS)
REMOVER(Value, DK_VALUES)
REMOVER(Detail, DK_DETAILS)
REMOVER(Generator, DK_GENERATORS)
REMOVER(SectorType, DK_SECTOR_TYPES)
REMOVER(LineType, DK_LINE_TYPES)

#undef REMOVER
