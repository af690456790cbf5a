// Definitions database: init and adder defaults, array growth and removal,
// the removers, and freeing what records own (run under AddressSanitizer
// too, where a leak or a double free fails the test).
#include "defs/def_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Finds the array by arithmetic: the database must hold its array pointers side by side, in the
// order of DefinitionKind, starting at flags. With 8-byte pointers, kind 2 is read 16 bytes past
// flags. A pointer member put between them or out of order would make the table-driven tests read
// the wrong array.
void *KindArray(const DefinitionDatabase *db, DefinitionKind kind)
{
    void *array;
    size_t offset = offsetof(DefinitionDatabase, flags) + kind * sizeof(void *);
    // Copying the bytes avoids reading a typed pointer member through a void pointer type.
    std::memcpy(&array, (const char *)db + offset, sizeof(array));
    return array;
}

// Steps in bytes, so size must be the sizeof of the kind's record type; with a size of 48, index 2
// lies 96 bytes in. The index is not checked, and the result goes stale once an adder or remover
// moves the array.
void *RecordAt(const DefinitionDatabase *db, DefinitionKind kind, size_t size, int32_t index)
{
    return (char *)KindArray(db, kind) + index * size;
}

// The record an adder just made. The array is taken by reference so that it
// is read after the adder, which may move it.
template <typename Record>
Record *Added(Record *const &array, int32_t index)
{
    return &array[index];
}

// Tag("ff_", 2) gives "ff_2". Callers pass c_str() of the temporary, which lives until the adder
// call ends, so the adders have to copy the text.
std::string Tag(const char *prefix, int i)
{
    return prefix + std::to_string(i);
}

// One row per kind: an adder call that marks record i, its remover (null for
// the kinds without one) and the record the adder must make (zero elsewhere).
struct KindCase {
    const char *name;
    DefinitionKind kind;
    size_t size;
    // Returns the index of the new record, which the tests compare with the count before the call.
    int32_t (*add)(DefinitionDatabase *db, int i);
    void (*remove)(DefinitionDatabase *db, int32_t index);
    // Receives a zeroed buffer of size bytes and writes just the fields that differ from zero. The
    // actual record is passed for values that can't be known beforehand, such as a heap pointer.
    void (*expect)(void *expected, const void *actual, int i);
};

// Copies without a bound, so the text and its terminator must fit the field. Sprite names keep
// four characters, which "SPR0" fills exactly; an index of 10 would give five and no longer match
// what the adder stores.
void SetId(char *field, const std::string &text)
{
    std::strcpy(field, text.c_str());
}

// Rows may stand in any order because each carries its own kind. The lambdas capture nothing,
// which lets them convert to plain function pointers.
const KindCase kindCases[] = {
    {"flags", DK_FLAGS, sizeof(FlagDefinition),
     [](DefinitionDatabase *db, int i) {
         // The values start at the top bit, beyond the range of a signed 32-bit integer: i = 2
         // gives 0x80000002.
         return QEF_AddFlag(db, Tag("ff_", i).c_str(), 0x80000000u + i);
     },
     QEF_RemoveFlag,
     [](void *e, const void *, int i) {
         FlagDefinition *exp = (FlagDefinition *)e;
         SetId(exp->id, Tag("ff_", i));
         exp->value = 0x80000000u + i;
     }},
    {"things", DK_THINGS, sizeof(ThingDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddThing(db, Tag("THING", i).c_str()); },
     QEF_RemoveThing,
     [](void *e, const void *, int i) { SetId(((ThingDefinition *)e)->id, Tag("THING", i)); }},
    {"states", DK_STATES, sizeof(StateDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddState(db, Tag("S_", i).c_str()); },
     QEF_RemoveState,
     [](void *e, const void *, int i) { SetId(((StateDefinition *)e)->id, Tag("S_", i)); }},
    {"sprites", DK_SPRITES, sizeof(SpriteDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddSprite(db, Tag("SPR", i).c_str()); },
     QEF_RemoveSprite,
     [](void *e, const void *, int i) { SetId(((SpriteDefinition *)e)->name, Tag("SPR", i)); }},
    {"lights", DK_LIGHTS, sizeof(LightDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddLight(db, Tag("S_LIT", i).c_str()); },
     QEF_RemoveLight,
     [](void *e, const void *, int i) { SetId(((LightDefinition *)e)->state, Tag("S_LIT", i)); }},
    {"models", DK_MODELS, sizeof(ModelDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddModel(db, Tag("MOD", i).c_str()); },
     QEF_RemoveModel,
     [](void *e, const void *, int i) {
         ModelDefinition *exp = (ModelDefinition *)e;
         SetId(exp->sprite, Tag("MOD", i));
         exp->scale[0] = exp->scale[1] = exp->scale[2] = 1;
         exp->interpolate[1] = 1;
         for (int s = 0; s < 4; s++) {  // sub-models 4 to 7 stay zero
             exp->sub[s].shinyColor[0] = exp->sub[s].shinyColor[1] = exp->sub[s].shinyColor[2] = 1;
             exp->sub[s].shinyReaction = 1;
         }
     }},
    {"sounds", DK_SOUNDS, sizeof(SoundDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddSound(db, Tag("sfx", i).c_str()); },
     QEF_RemoveSound,
     [](void *e, const void *, int i) { SetId(((SoundDefinition *)e)->id, Tag("sfx", i)); }},
    {"music", DK_MUSIC, sizeof(MusicDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddMusic(db, Tag("mus", i).c_str()); },
     QEF_RemoveMusic,
     [](void *e, const void *, int i) { SetId(((MusicDefinition *)e)->id, Tag("mus", i)); }},
    {"map infos", DK_MAP_INFOS, sizeof(MapInfoDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddMapInfo(db, Tag("MAP0", i).c_str()); },
     QEF_RemoveMapInfo,
     [](void *e, const void *, int i) {
         MapInfoDefinition *exp = (MapInfoDefinition *)e;
         SetId(exp->id, Tag("MAP0", i));
         exp->gravity = 1;
         // The comparison is byte by byte, so this must be the very float the adder stores; a
         // nearby value such as 2.0f / 3 could differ in its last bits.
         exp->skyHeight = .666667f;
         for (SkyModelDefinition &sky : exp->skyModels) {
             sky.frameInterval = 1;
             sky.color[0] = sky.color[1] = sky.color[2] = sky.color[3] = 1;
         }
     }},
    {"texts", DK_TEXTS, sizeof(TextDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddText(db, Tag("TXT", i).c_str()); },
     QEF_RemoveText,
     [](void *e, const void *, int i) { SetId(((TextDefinition *)e)->id, Tag("TXT", i)); }},
    {"texture environments", DK_TEXTURE_ENVS, sizeof(TextureEnvDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddTextureEnv(db, Tag("Metal", i).c_str()); },
     QEF_RemoveTextureEnv,
     [](void *e, const void *, int i) { SetId(((TextureEnvDefinition *)e)->id, Tag("Metal", i)); }},
    {"values", DK_VALUES, sizeof(ValueDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddValue(db, Tag("Player|Speed", i).c_str()); },
     QEF_RemoveValue,
     [](void *e, const void *a, int i) {
         // The key is a heap copy of the argument; only its pointer is unknown.
         const ValueDefinition *act = (const ValueDefinition *)a;
         // Stops this lambda before a std::string is built from a null pointer, which is
         // undefined. It returns from the lambda alone; the calling test goes on.
         ASSERT_NE(act->key, nullptr);
         EXPECT_EQ(std::string(act->key), Tag("Player|Speed", i));
         ((ValueDefinition *)e)->key = act->key;
     }},
    {"details", DK_DETAILS, sizeof(DetailDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddDetail(db, Tag("DTLROCK", i).c_str()); },
     QEF_RemoveDetail,
     [](void *e, const void *, int i) {
         DetailDefinition *exp = (DetailDefinition *)e;
         SetId(exp->detailFile, Tag("DTLROCK", i));
         exp->scale = 1;
         exp->strength = 1;
     }},
    {"generators", DK_GENERATORS, sizeof(GeneratorDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddGenerator(db, Tag("S_FIRE", i).c_str()); },
     QEF_RemoveGenerator,
     [](void *e, const void *, int i) {
         GeneratorDefinition *exp = (GeneratorDefinition *)e;
         SetId(exp->state, Tag("S_FIRE", i));
         // -1 is the default here because zero is itself a usable index.
         exp->subModel = -1;
     }},
    {"finales", DK_FINALES, sizeof(FinaleDefinition),
     [](DefinitionDatabase *db, int) { return QEF_AddFinale(db); }, nullptr,
     [](void *, const void *, int) {}},
    {"decorations", DK_DECORATIONS, sizeof(DecorationDefinition),
     [](DefinitionDatabase *db, int) { return QEF_AddDecoration(db); }, nullptr,
     [](void *e, const void *, int) {
         // This adder takes no id, so i goes unused and the three records made by the test are
         // alike.
         for (DecorLightDefinition &light : ((DecorationDefinition *)e)->lights) {
             light.distance = 1;
             light.radius = 1;
         }
     }},
    {"reflections", DK_REFLECTIONS, sizeof(ReflectionDefinition),
     [](DefinitionDatabase *db, int) { return QEF_AddReflection(db); }, nullptr,
     [](void *e, const void *, int) {
         ReflectionDefinition *exp = (ReflectionDefinition *)e;
         exp->blendMode = 1;
         exp->shininess = 1;
         exp->maskWidth = 1;
         exp->maskHeight = 1;
     }},
    {"groups", DK_GROUPS, sizeof(GroupDefinition),
     [](DefinitionDatabase *db, int) { return QEF_AddGroup(db); }, nullptr,
     [](void *, const void *, int) {}},
    {"line types", DK_LINE_TYPES, sizeof(LineTypeDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddLineType(db, 1000 + i); },
     QEF_RemoveLineType,
     [](void *e, const void *, int i) { ((LineTypeDefinition *)e)->id = 1000 + i; }},
    {"sector types", DK_SECTOR_TYPES, sizeof(SectorTypeDefinition),
     [](DefinitionDatabase *db, int i) { return QEF_AddSectorType(db, -7 - i); },
     QEF_RemoveSectorType,
     [](void *e, const void *, int i) { ((SectorTypeDefinition *)e)->id = -7 - i; }},
};

// Each test gets a freshly initialised database, and the destroy in TearDown frees whatever the
// test left in it. Tests that destroy the database themselves therefore depend on a second destroy
// being allowed.
class DefData : public testing::Test {
protected:
    void SetUp() override { QEF_Init(&db); }
    void TearDown() override { QEF_Destroy(&db); }

    // Checks count, capacity and array pointer of each kind, so a freed array whose pointer was
    // left in place is noticed too. The version is not looked at.
    void ExpectAllEmpty()
    {
        for (int k = 0; k < NUM_DEFINITION_KINDS; k++) {
            EXPECT_EQ(db.counts[k].count, 0) << "kind " << k;
            EXPECT_EQ(db.counts[k].capacity, 0) << "kind " << k;
            EXPECT_EQ(KindArray(&db, (DefinitionKind)k), nullptr) << "kind " << k;
        }
    }

    DefinitionDatabase db;
};

// Offset of the first byte where two records differ, or -1.
long FirstDifference(const void *a, const void *b, size_t size)
{
    // Compares padding as well as fields. Expected records must therefore start from zeroed bytes,
    // and the adders must zero whole records, or equal fields could still be reported as a
    // difference.
    for (size_t i = 0; i < size; i++)
        if (((const unsigned char *)a)[i] != ((const unsigned char *)b)[i])
            return (long)i;
    return -1;
}

TEST_F(DefData, InitZeroesEverythingButTheVersion)
{
    // Fills the database with garbage so that a byte left unwritten by the init shows up. SetUp
    // has allocated no records yet, so overwriting the pointers loses nothing.
    std::memset(&db, 0xA5, sizeof(db));
    QEF_Init(&db);
    EXPECT_EQ(db.version, 6);
    DefinitionDatabase zero;
    // Zeroing by memset covers the padding too, which the byte comparison below includes.
    std::memset(&zero, 0, sizeof(zero));
    zero.version = 6;
    EXPECT_EQ(FirstDifference(&db, &zero, sizeof(db)), -1);
}

TEST_F(DefData, AddersGiveTheirDefaultsAndReturnTheOldCount)
{
    // A kind added to the enum without a row here fails to compile. A kind listed twice would pass
    // this count but fail below, as its second row would start from a count of 3 instead of 0.
    static_assert(sizeof(kindCases) / sizeof(kindCases[0]) == NUM_DEFINITION_KINDS);
    for (const KindCase &c : kindCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(c.add(&db, i), i);
            EXPECT_EQ(db.counts[c.kind].count, i + 1);
        }
        // The records are checked after the third add, so the first two must also have survived
        // any move of the array in between.
        for (int i = 0; i < 3; i++) {
            const void *actual = RecordAt(&db, c.kind, c.size, i);
            // The vector's elements start at zero, so a field that the row's expect function does
            // not set is required to be zero.
            std::vector<unsigned char> expected(c.size, 0);
            c.expect(expected.data(), actual, i);
            EXPECT_EQ(FirstDifference(actual, expected.data(), c.size), -1) << "record " << i;
        }
    }
}

TEST_F(DefData, ValueWithANullKeyHasNoKeyAndNoText)
{
    const char key[] = "Version";
    ValueDefinition *keyed = Added(db.values, QEF_AddValue(&db, key));
    // Compares addresses, not text: the record must hold its own copy, since the local array ends
    // with this test.
    EXPECT_NE(keyed->key, key);
    // This may move the array, so keyed must not be used from here on.
    ValueDefinition *value = Added(db.values, QEF_AddValue(&db, nullptr));
    EXPECT_EQ(value->key, nullptr);
    EXPECT_EQ(value->text, nullptr);
}

TEST_F(DefData, TextArgumentsAreCutToTheirField)
{
    const std::string longId(40, 'x');
    const std::string longFile(200, 'f');
    // Each row adds one record and returns the stored text as a std::string, a copy that no longer
    // depends on the array. A 40-character id comes back as its first 31 characters, and a
    // 200-character file name as its first 128.
    struct {
        const char *field;
        std::string (*add)(DefinitionDatabase *db, const char *text);
        std::string input;
        std::string stored;
    } cases[] = {
        {"thing id",
         [](DefinitionDatabase *db, const char *t) {
             return std::string(Added(db->things, QEF_AddThing(db, t))->id);
         },
         longId, longId.substr(0, 31)},
        {"sprite name",
         [](DefinitionDatabase *db, const char *t) {
             return std::string(Added(db->sprites, QEF_AddSprite(db, t))->name);
         },
         "TROOPS", "TROO"},
        {"model sprite",
         [](DefinitionDatabase *db, const char *t) {
             return std::string(Added(db->models, QEF_AddModel(db, t))->sprite);
         },
         "POSSESSED", "POSS"},
        {"detail file",
         [](DefinitionDatabase *db, const char *t) {
             return std::string(Added(db->details, QEF_AddDetail(db, t))->detailFile);
         },
         longFile, longFile.substr(0, 128)},
        {"state id, null",
         [](DefinitionDatabase *db, const char *) {
             // Ignores the row's input and passes null, which must give an empty id.
             return std::string(Added(db->states, QEF_AddState(db, nullptr))->id);
         },
         "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.add(&db, c.input.c_str()), c.stored) << c.field;
}

TEST_F(DefData, GeneratorStagesGrowWithTheirDefaults)
{
    // The pointer stays good for the whole test because no further generator is added; adding
    // stages moves the stage array, not the generator.
    GeneratorDefinition *gen = Added(db.generators, QEF_AddGenerator(&db, "S_FIRE"));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(QEF_AddGeneratorStage(gen), i);
    EXPECT_EQ(gen->stageCount.count, 3);
    // Stages grow by doubling, 1, 2, 4, so three of them leave one spare slot.
    EXPECT_EQ(gen->stageCount.capacity, 4);
    GeneratorStageDefinition expected;
    std::memset(&expected, 0, sizeof(expected));
    // These three fields are the ones that do not default to zero in a stage.
    expected.model = -1;
    expected.sound.volume = 1;
    expected.hitSound.volume = 1;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(FirstDifference(&gen->stages[i], &expected, sizeof(expected)), -1) << i;
}

//
// Growable arrays
//

struct Element {
    // Fill stores i in a and -i in b, so a move that carries half an element is noticed.
    int32_t a, b;
};

// Drives the array functions directly with a small element type, apart from the database. The
// array and its count belong together and must be passed as a pair, since the functions update
// both.
class DefArray : public testing::Test {
protected:
    // Also runs after tests that left the array null or deleted it themselves, so deleting an
    // empty array has to be harmless.
    void TearDown() override { QEF_DelArray((void **)&array, &count); }

    // Returns the first of the n new elements. The pointer holds until the next call that may move
    // the array.
    Element *Add(int32_t n = 1)
    {
        return (Element *)QEF_NewEntries((void **)&array, &count, sizeof(Element), n);
    }
    void Fill(int32_t n)
    {
        // Adds singly so that the capacity follows the doubling steps: Fill(3) leaves {0, 0}, {1,
        // -1}, {2, -2} and a capacity of 4.
        for (int32_t i = 0; i < n; i++)
            *Add() = Element{i, -i};
    }
    void Remove(int32_t index) { QEF_DelEntry(index, (void **)&array, &count, sizeof(Element)); }

    Element *array = nullptr;
    DefinitionCount count = {0, 0};
};

TEST_F(DefArray, OneAtATimeDoublesTheCapacity)
{
    // The capacity after each add: the fourth element still fits in 4, the fifth doubles it to 8.
    const int32_t capacities[] = {1, 2, 4, 4, 8};
    for (int32_t i = 0; i < 5; i++) {
        Element *e = Add();
        EXPECT_EQ(e, array + i);
        EXPECT_EQ(count.count, i + 1);
        EXPECT_EQ(count.capacity, capacities[i]);
    }
}

TEST_F(DefArray, ManyAtOnceGrowToTheCountWhenDoublingIsTooLittle)
{
    Fill(3);
    ASSERT_EQ(count.capacity, 4);
    // 3 + 10 elements need 13 places, while doubling 4 gives 8, so the capacity becomes exactly
    // 13.
    Element *first = Add(10);
    EXPECT_EQ(count.count, 13);
    EXPECT_EQ(count.capacity, 13);
    EXPECT_EQ(first, array + 3);
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(array[i].a, i);
        EXPECT_EQ(array[i].b, -i);
    }
    // The bitwise or is zero only when both fields are zero.
    for (int32_t i = 3; i < 13; i++)
        EXPECT_EQ(array[i].a | array[i].b, 0) << i;
}

TEST_F(DefArray, NewEntriesAreZeroedAlsoWithinTheCapacity)
{
    Fill(3);
    // Index 3 is past the count but within the capacity of 4, so the write is in bounds. The next
    // add reuses this slot without reallocating and must clear it.
    array[3] = Element{99, 99};  // spare slot with old contents
    Element *e = Add();
    EXPECT_EQ(count.capacity, 4);
    EXPECT_EQ(e->a | e->b, 0);
}

TEST_F(DefArray, AddingNothing)
{
    EXPECT_EQ(Add(0), nullptr);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(count.capacity, 0);
    Fill(2);
    // With elements present, adding none gives the place one past the last, which must not be
    // dereferenced.
    EXPECT_EQ(Add(0), array + 2);
    EXPECT_EQ(count.count, 2);
}

TEST_F(DefArray, RemovalShrinksBelowHalfTheCapacity)
{
    Fill(5);
    ASSERT_EQ(count.capacity, 8);
    // Four is exactly half of eight, so the capacity stays; the next removal leaves three, below
    // half, and halves it to four.
    Remove(4);
    EXPECT_EQ(count.count, 4);
    EXPECT_EQ(count.capacity, 8);
    Remove(3);
    EXPECT_EQ(count.count, 3);
    EXPECT_EQ(count.capacity, 4);
}

TEST_F(DefArray, RemovalFromTheMiddleMovesTheRestDown)
{
    Fill(5);
    Remove(1);
    // The order is kept: later elements each move down one place, rather than the last one filling
    // the gap.
    const int32_t left[] = {0, 2, 3, 4};
    ASSERT_EQ(count.count, 4);
    for (int32_t i = 0; i < 4; i++)
        EXPECT_EQ(array[i].a, left[i]);
}

TEST_F(DefArray, RemovalOutsideTheArrayDoesNothing)
{
    Fill(3);
    // Covers a negative index, the one just past the last element and one far outside.
    for (int32_t index : {-1, 3, 1000})
        Remove(index);
    EXPECT_EQ(count.count, 3);
    EXPECT_EQ(array[2].a, 2);
}

TEST_F(DefArray, RemovingTheLastElementKeepsTheArrayUntilDelArray)
{
    Fill(2);
    // The first removal leaves one element, half of the capacity of 2, so nothing shrinks. The
    // second leaves none and halves the capacity to 1, but the array stays allocated.
    Remove(0);
    Remove(0);
    EXPECT_EQ(count.count, 0);
    EXPECT_EQ(count.capacity, 1);
    EXPECT_NE(array, nullptr);
    QEF_DelArray((void **)&array, &count);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(count.count, 0);
    EXPECT_EQ(count.capacity, 0);
}

using DefArrayDeathTest = DefArray;

TEST_F(DefArrayDeathTest, ImpossibleRequestsAreFatal)
{
    // Each death statement runs in a child process, so the fixture's array and count are unchanged
    // here afterwards.
    EXPECT_DEATH(Add(-1), "QEF_NewEntries");
    EXPECT_DEATH(QEF_NewEntries((void **)&array, &count, 0, 1), "QEF_NewEntries");
    // SIZE_MAX / 2 times 4 does not fit in size_t; unchecked, the product would wrap to a smaller
    // allocation.
    EXPECT_DEATH(QEF_NewEntries((void **)&array, &count, SIZE_MAX / 2, 4), "QEF_NewEntries");
    // One more element would overflow the 32-bit count. The array is null despite this count, so
    // the request must be refused before old elements are touched.
    DefinitionCount full = {INT32_MAX, INT32_MAX};
    EXPECT_DEATH(QEF_NewEntries((void **)&array, &full, sizeof(Element), 1), "QEF_NewEntries");
}

//
// Removers and owned memory
//

TEST_F(DefData, RemoversTakeOutTheirRecordFromTheMiddleAndTheEnd)
{
    for (const KindCase &c : kindCases) {
        if (!c.remove)
            continue;
        SCOPED_TRACE(c.name);
        // Each kind has an array of its own, so the records left by earlier rows do not disturb
        // the indices.
        for (int i = 0; i < 4; i++)
            c.add(&db, i);
        // Taken before the removal, which moves the records. These are shallow copies: for a value
        // they hold the key's pointer, so a match shows that the record was moved with its memory
        // rather than given a new copy.
        std::vector<unsigned char> third(c.size), fourth(c.size);
        std::memcpy(third.data(), RecordAt(&db, c.kind, c.size, 2), c.size);
        std::memcpy(fourth.data(), RecordAt(&db, c.kind, c.size, 3), c.size);

        // The third record moves to index 1 and the fourth to index 2.
        c.remove(&db, 1);
        ASSERT_EQ(db.counts[c.kind].count, 3);
        EXPECT_EQ(FirstDifference(RecordAt(&db, c.kind, c.size, 1), third.data(), c.size), -1);
        EXPECT_EQ(FirstDifference(RecordAt(&db, c.kind, c.size, 2), fourth.data(), c.size), -1);

        // With three records left, -1 and 3 are the nearest indices outside the array.
        c.remove(&db, -1);
        c.remove(&db, 3);
        EXPECT_EQ(db.counts[c.kind].count, 3);

        c.remove(&db, 2);
        EXPECT_EQ(db.counts[c.kind].count, 2);
        // Two records are exactly half of the capacity, so the array does not shrink.
        EXPECT_EQ(db.counts[c.kind].capacity, 4);
        EXPECT_EQ(FirstDifference(RecordAt(&db, c.kind, c.size, 1), third.data(), c.size), -1);
    }
}

// Puts heap memory into every member that a record can own.
void FillOwningKinds(DefinitionDatabase *db)
{
    for (int i = 0; i < 3; i++) {
        Added(db->states, QEF_AddState(db, "S_PLAY"))->execute = QEF_DupText("echo state");

        MapInfoDefinition *map = Added(db->mapInfos, QEF_AddMapInfo(db, "MAP01"));
        map->execute = QEF_DupText("echo map");
        // Fills indices 0, 7 and so on below the limit; sky models in between keep a null text,
        // which freeing has to accept.
        for (int s = 0; s < QEF_MAX_SKY_MODELS; s += 7)
            map->skyModels[s].execute = QEF_DupText("echo sky");

        Added(db->texts, QEF_AddText(db, "INTRO"))->text = QEF_DupText("Once upon\\n a time");

        TextureEnvDefinition *env = Added(db->textureEnvs, QEF_AddTextureEnv(db, "Metal"));
        for (const char *name : {"STEP1", "METAL", "SUPPORT2"}) {
            // Entries are 32 bytes wide, so the names below fit with their terminators.
            void *entry = QEF_NewEntry((void **)&env->textures, &env->textureCount, 32);
            std::strcpy((char *)entry, name);
        }

        // Two values per round, so even indices have a key and odd ones do not; the remover test
        // relies on this.
        Added(db->values, QEF_AddValue(db, "Player|Speed"))->text = QEF_DupText("12");
        Added(db->values, QEF_AddValue(db, nullptr))->text = QEF_DupText("no key");

        GeneratorDefinition *gen = Added(db->generators, QEF_AddGenerator(db, "S_FIRE"));
        for (int s = 0; s < 3; s++)
            QEF_AddGeneratorStage(gen);

        Added(db->finales, QEF_AddFinale(db))->script = QEF_DupText("wait 2 text \"The end\"");
    }
    // These two get no heap member, so the destroy also meets records without memory of their own.
    QEF_AddThing(db, "PLAYER");
    QEF_AddDecoration(db);
}

TEST_F(DefData, DestroyFreesOwnedMemoryAndLeavesNothingDangling)
{
    FillOwningKinds(&db);
    QEF_Destroy(&db);
    ExpectAllEmpty();
    // Destroying empties the arrays but keeps the version, which lets the database be filled again
    // without another init.
    EXPECT_EQ(db.version, 6);

    QEF_Destroy(&db);  // a second destroy finds nothing to free
    ExpectAllEmpty();
}

TEST_F(DefData, UseAfterDestroyIsHarmless)
{
    FillOwningKinds(&db);
    QEF_Destroy(&db);
    // Index 0 is outside an empty array, so these calls must return before reading a record.
    QEF_RemoveText(&db, 0);
    QEF_RemoveGenerator(&db, 0);
    ExpectAllEmpty();
    EXPECT_EQ(QEF_AddText(&db, "AGAIN"), 0);
    EXPECT_STREQ(db.texts[0].id, "AGAIN");
}

TEST_F(DefData, RemoversFreeWhatTheRecordOwns)
{
    FillOwningKinds(&db);
    // Under AddressSanitizer a member left behind is a leak, one freed
    // twice (here or by the destroy in TearDown) an error.
    QEF_RemoveState(&db, 1);
    QEF_RemoveMapInfo(&db, 0);
    QEF_RemoveText(&db, 2);
    QEF_RemoveTextureEnv(&db, 1);
    QEF_RemoveValue(&db, 1);  // the one without a key
    QEF_RemoveGenerator(&db, 0);
    // One of six values is gone, so the count of 5 is the index just past the end.
    QEF_RemoveValue(&db, db.counts[DK_VALUES].count);  // outside: frees nothing
    EXPECT_STREQ(db.states[1].execute, "echo state");
    // The value that was at index 2 has moved into the place of the keyless one. Reading its key
    // shows that the remover freed the memory of the removed record and not of its neighbour.
    EXPECT_STREQ(db.values[1].key, "Player|Speed");
    EXPECT_EQ(db.textureEnvs[1].textureCount.count, 3);
    EXPECT_STREQ(db.textureEnvs[1].textures[2], "SUPPORT2");
    EXPECT_EQ(db.generators[1].stageCount.count, 3);
}

TEST_F(DefData, FreeRecordClearsWhatItFrees)
{
    FillOwningKinds(&db);
    MapInfoDefinition *map = &db.mapInfos[0];
    // Frees what the record owns but leaves the record in its array. The pointers must be cleared,
    // because the destroy in TearDown visits this record again.
    QEF_FreeRecord(DK_MAP_INFOS, map);
    EXPECT_EQ(map->execute, nullptr);
    for (const SkyModelDefinition &sky : map->skyModels)
        EXPECT_EQ(sky.execute, nullptr);
    // A repeated call meets null pointers and must not free anything twice.
    QEF_FreeRecord(DK_MAP_INFOS, map);

    TextureEnvDefinition *env = &db.textureEnvs[0];
    QEF_FreeRecord(DK_TEXTURE_ENVS, env);
    EXPECT_EQ(env->textures, nullptr);
    EXPECT_EQ(env->textureCount.count, 0);

    ThingDefinition before = db.things[0];
    QEF_FreeRecord(DK_THINGS, &db.things[0]);
    // A kind one past the last must be ignored, leaving the bytes of the record as they were.
    QEF_FreeRecord((DefinitionKind)NUM_DEFINITION_KINDS, &db.things[0]);
    EXPECT_EQ(FirstDifference(&before, &db.things[0], sizeof(before)), -1);
}

}  // namespace
