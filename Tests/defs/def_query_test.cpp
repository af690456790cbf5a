// The game's definition queries against a definitions text: every query id
// with its answers and misses, refused null outputs, line and sector type
// conversion over every parameter class, and the run-time changes of sound
// and music definitions seen by the next lookup and the next sound start.
#include "def_runtime.h"

#include "audio/s_fixture.h"
#include "defs/def_linetype.h"
#include "defs/def_read.h"
#include "fixtures/texture_builder.h"
#include "render/r_texture.h"

#include <algorithm>
#include <cstring>

namespace {

// The name "fx" is at once a flag (64), a sound (3), a music (1), a wall
// texture (2) and a lump, so each rule kind shows by its number.
const char *const queryText = R"(
Flag { ID = "fx"  Value = 64 }
Flag { ID = "theme"  Value = 5 }
Flag { ID = "mif_fog"  Value = 4 }
Flag { ID = "ltc_three"  Value = 3 }
Flag { ID = "ltc_switch"  Value = 18 }
Flag { ID = "ltf_both"  Value = 0x11 }
Flag { ID = "lat_use"  Value = 4 }
Flag { ID = "lws_mid"  Value = 2 }
Flag { ID = "stf_six"  Value = 6 }

Sprite { ID = "PLAY" }
Sprite { ID = "TROO" }
State { ID = "S_NULL"  Sprite = "PLAY" }
State { ID = "S_RUN"  Sprite = "TROO" }
Thing { ID = "PLAYER" }
Thing { ID = "IMP" }

Sound { ID = "none" }
Sound { ID = "bang"  Lump = "DSBANG" }
Sound { ID = "hum"  Lump = "DSHUM" }
Sound { ID = "fx"  Lump = "DSHUM" }
Music { ID = "theme"  Lump = "D_THEME" }
Music { ID = "fx"  Lump = "D_FX" }

Map { ID = "MAP01"  Name = "Older" }
Map {
  ID = "map01"  Name = "Entryway"  Author = "Someone"  Flags = fog  Music = "fx"
  Par time = 30  Ambient light = 0.25  Gravity = 0.5
}
Map { ID = "MAP03"  Music = "nosuch" }

Text { ID = "GREET"  Text = "Hello\nthere" }
Text { ID = "greet"  Text = "Later" }

Values { Player { Speed = "10" } }
Values { player { speed = "12" } }

Finale { ID = "end1"  After = "MAP01"  Before = "MAP02"  Script { first } }
Finale { ID = "END1"  After = "map01"  Script { newer } }

Line { ID = 10  Comment = "read first"  Class = three }
Line {
  ID = 10  Flags = both  Class = switch  Type = use  Count = 2  Time = 1.5  Act tag = 7
  Ap0 = 3  Ap8 = 9  Thing type = "IMP"  Ticker start time = 0.5  Ticker end time = 2.5
  Ticker tics = 35  Act sound = "bang"  Deact sound = "nosuch"  Event chain = 11
  Act chain = 12  Deact chain = 13  Wall section = mid  Act texture = "wall"
  Deact texture = "NOSUCH"  Act message = "Opened"  Deact message = "Closed"
  Texmove angle = 90  Texmove speed = 4
  Ip0 = 5  Ip3 = "fx"  Ip4 = 77  Ip6 = 8  Ip19 = 19  Fp0 = 0.5  Fp19 = 2
  Sp0 = "first"  Sp4 = "last"
}
Line { ID = 12  Thing type = "NOSUCH" }

Sector {
  ID = 3  Flags = six  Act tag = 2  Floor chain = 4  Ticker chain count = 5
  Inside chain start time = 1  Inside chain end time = 2  Ceiling chain min interval = 0.5
  Ceiling chain max interval = 1.5  Ambient sound = "hum"  Ambient min interval = 1
  Ambient max interval = 2  Floor texmove angle = 45  Ceiling texmove speed = 3
  Wind angle = 10  Wind speed = 11  Vertical wind = 12  Gravity = 0.5  Friction = 0.9
  Light fn = "abc"  Light fn min tics = 1  Light fn max tics = 2  Green fn = "zz"
  Blue fn max tics = 9  Floor fn = "ud"  Floor fn scale = 8  Floor fn offset = -4
  Floor fn min tics = 3  Ceiling fn = "du"  Ceiling fn scale = 2  Ceiling fn max tics = 6
}
Sector { ID = 4  Ambient sound = "nosuch" }
)";

// Gives each test a database filled from queryText and a small WAD with the textures and lumps
// that the text names. The tests may change both freely, since SetUp reads everything anew.
class QueryTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // The WAD comes before the textures and the tables, because both look up lumps in it by
        // name.
        EXPECT_EQ(LoadWad(temp.File("query.wad"), QueryLumps()), 1);
        testing::internal::CaptureStdout();
        R_InitTextures();
        testing::internal::GetCapturedStdout();
        // The text goes straight into the engine's database, without a file, a hook or the file
        // list. If it fails to parse, the error text is shown and the test stops here.
        ASSERT_EQ(QEF_ReadData(&qxDefs, queryText, "query.qef"), 1) << qefError;
        Build();
        // Messages of the set-up are thrown away, because some tests expect the console to be
        // exactly empty afterwards.
        TakeConsoleText();
    }
    void TearDown() override
    {
        // The texture tables are global; clearing them keeps a later test from finding textures
        // that belong to this WAD.
        textures = nullptr;
        numTextures = 0;
        textureTranslations = nullptr;
        RuntimeTest::TearDown();
    }
    static std::vector<WadLump> QueryLumps()
    {
        // The order in TEXTURE1 gives the numbers used below: "-" is 0, WALL is 1 and FX is 2.
        // Number 0 is also the answer for a texture that is not found, so no real texture may
        // stand first.
        return {{"PNAMES", Tex_PatchNames({"PA"})},
                {"PA", Tex_SolidPatch(4, 4, 1)},
                {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}},
                                              {"WALL", 4, 4, {{0, 0, 0}}},
                                              {"FX", 4, 4, {{0, 0, 0}}}})},
                {"DSBANG", "bang"},
                {"DSHUM", "hum"},
                {"FX", "fx"},
                {"LIFT", "lift"}};
    }
};

//
// Every query
//

struct QueryCase {
    // Shown through SCOPED_TRACE when a check fails, since all cases share the same lines of code.
    const char *what;
    int32_t id;
    // Either a text or a number packed into the pointer with DEF_NUMBER_ARG, depending on the
    // query.
    const char *arg;
    // The return value: an index or -1 for some queries, 1 or 0 for others.
    int32_t result;
};

// The queries that write their answer when they find one; the others only
// return a number.
bool WritesAnswer(int32_t id)
{
    // Kept by hand. A query missing here must leave the output untouched even when it finds
    // something, so a new query that writes has to be added or the test below fails.
    const int32_t writers[] = {DEFQ_MAP_INFO,     DEFQ_TEXT,          DEFQ_VALUE,
                               DEFQ_LINE_TYPE,    DEFQ_SECTOR_TYPE,   DEFQ_FINALE_AFTER,
                               DEFQ_FINALE_BEFORE, DEFQ_SOUND_LUMP_NAME, DEFQ_FINALE};
    return std::find(std::begin(writers), std::end(writers), id) != std::end(writers);
}

TEST_F(QueryTest, EveryQueryAnswersAndMissesWriteNothing)
{
    // The misses differ by query: things, states, sprites, sounds, music and texts give -1, since
    // index 0 is a valid answer, and the rest give 0. Letter case differs as well: "troo" finds a
    // sprite, but "imp" finds no thing. Of the 4 sounds the last is number 3, so 4 is past the
    // table.
    const QueryCase cases[] = {
        {"thing", DEFQ_THING, "IMP", 1},
        {"thing, exact case", DEFQ_THING, "imp", -1},
        {"no thing", DEFQ_THING, "NOSUCH", -1},
        {"state", DEFQ_STATE, "S_RUN", 1},
        {"no state", DEFQ_STATE, "S_WALK", -1},
        {"sprite, any case", DEFQ_SPRITE, "troo", 1},
        {"no sprite", DEFQ_SPRITE, "BOSS", -1},
        {"sound", DEFQ_SOUND, "hum", 2},
        {"no sound", DEFQ_SOUND, "HUM", -1},
        {"music", DEFQ_MUSIC, "fx", 1},
        {"no music", DEFQ_MUSIC, "runnin", -1},
        {"map info", DEFQ_MAP_INFO, "Map01", 1},
        {"no map info", DEFQ_MAP_INFO, "MAP02", 0},
        {"text: the oldest of the ID", DEFQ_TEXT, "Greet", 0},
        {"no text", DEFQ_TEXT, "BYE", -1},
        {"value", DEFQ_VALUE, "PLAYER|SPEED", 1},
        {"no value", DEFQ_VALUE, "Player", 0},
        {"line type", DEFQ_LINE_TYPE, DEF_NUMBER_ARG(10), 1},
        {"no line type", DEFQ_LINE_TYPE, DEF_NUMBER_ARG(11), 0},
        {"sector type", DEFQ_SECTOR_TYPE, DEF_NUMBER_ARG(3), 1},
        {"no sector type", DEFQ_SECTOR_TYPE, DEF_NUMBER_ARG(5), 0},
        {"finale after", DEFQ_FINALE_AFTER, "MAP01", 1},
        {"no finale after", DEFQ_FINALE_AFTER, "MAP02", 0},
        {"finale before", DEFQ_FINALE_BEFORE, "map02", 1},
        {"no finale before", DEFQ_FINALE_BEFORE, "MAP03", 0},
        {"sound for lump", DEFQ_SOUND_FOR_LUMP, "dshum", 2},
        {"no sound for lump", DEFQ_SOUND_FOR_LUMP, "DSNONE", 0},
        {"lump name", DEFQ_SOUND_LUMP_NAME, DEF_NUMBER_ARG(1), 1},
        {"lump name of -1", DEFQ_SOUND_LUMP_NAME, DEF_NUMBER_ARG(-1), 0},
        {"lump name past the table", DEFQ_SOUND_LUMP_NAME, DEF_NUMBER_ARG(4), 0},
        {"finale", DEFQ_FINALE, "End1", 1},
        {"no finale", DEFQ_FINALE, "end2", 0},
        {"unknown id 0", 0, "IMP", 0},
        {"unknown id 38", 38, DEF_NUMBER_ARG(10), 0},
        {"unknown id 47", 47, "fx", 0},
        {"unknown id 111", 111, "fx", 0},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char out[512];
        // The buffer is filled with a pattern other than zero, so that a query that merely clears
        // its output on a miss is noticed too. It must be large enough for the biggest answer.
        std::memset(out, 0xAB, sizeof(out));
        EXPECT_EQ(Def_Get(c.id, c.arg, out), c.result);
        // For a text, 0 is the index of the first one and so a hit; the other queries that write
        // report a hit with 1.
        const bool found = c.id == DEFQ_TEXT ? c.result >= 0 : c.result > 0;
        const bool answered = found && WritesAnswer(c.id);
        // This covers more than the misses: a query that only returns a number must not touch the
        // output on a hit either.
        if (!answered) {
            size_t touched = 0;
            for (unsigned char byte : out)
                touched += byte != 0xAB;
            EXPECT_EQ(touched, 0u);
        }
    }
    // Neither a miss nor an unknown id is worth a message.
    EXPECT_EQ(TakeConsoleText().find("Def_Get: "), std::string::npos);
}

TEST_F(QueryTest, AnswersPointIntoTheDatabase)
{
    DefMapInfo map;
    ASSERT_EQ(Def_Get(DEFQ_MAP_INFO, "MAP01", &map), 1);
    EXPECT_STREQ(map.name, "Entryway");  // the newest of the ID, any case
    EXPECT_STREQ(map.author, "Someone");
    EXPECT_EQ(map.music, 1);
    // The map says just "fog", and the flag is defined as "mif_fog" with 4, so the prefix is added
    // when the name is looked up.
    EXPECT_EQ(map.flags, 4u);
    EXPECT_FLOAT_EQ(map.ambient, 0.25f);
    EXPECT_FLOAT_EQ(map.gravity, 0.5f);
    EXPECT_FLOAT_EQ(map.parTime, 30.0f);
    ASSERT_EQ(Def_Get(DEFQ_MAP_INFO, "MAP03", &map), 1);
    // An unknown music gives -1 here, because 0 would mean the first song.
    EXPECT_EQ(map.music, -1);

    const char *text = nullptr;
    // Texts go the other way from maps: the lookup gives index 0, the oldest of the two.
    EXPECT_EQ(Def_Get(DEFQ_TEXT, "greet", &text), 0);
    EXPECT_STREQ(text, "Hello\\nthere");  // as read
    EXPECT_EQ(Def_Get(DEFQ_VALUE, "player|speed", &text), 1);
    EXPECT_STREQ(text, "12");  // the newest

    DefFinale finale;
    // A marker in a field the query does not fill. It must still be there afterwards, which shows
    // that the struct is not cleared or copied as a whole.
    finale.game = 1234;
    ASSERT_EQ(Def_Get(DEFQ_FINALE_AFTER, "MAP01", &finale), 1);
    EXPECT_STREQ(finale.afterMap, "map01");  // the newest
    // A name the definition leaves out arrives as an empty string, not as null.
    EXPECT_STREQ(finale.beforeMap, "");
    EXPECT_STREQ(finale.script, "newer");
    EXPECT_EQ(finale.game, 1234);
    // Only the older finale names a map before it, so this search passes over the newer one with
    // the same ID.
    ASSERT_EQ(Def_Get(DEFQ_FINALE_BEFORE, "MAP02", &finale), 1);
    EXPECT_STREQ(finale.afterMap, "MAP01");
    EXPECT_STREQ(finale.script, "first");
    EXPECT_EQ(finale.game, 1234);
    // This query takes a pointer to a text and returns the script alone, unlike the two above,
    // which fill a DefFinale.
    ASSERT_EQ(Def_Get(DEFQ_FINALE, "end1", &text), 1);
    EXPECT_STREQ(text, "newer");

    // The lump name is copied into the caller's buffer, which needs DEF_LUMP_NAME_SIZE characters.
    char lump[DEF_LUMP_NAME_SIZE];
    ASSERT_EQ(Def_Get(DEFQ_SOUND_LUMP_NAME, DEF_NUMBER_ARG(2), lump), 1);
    EXPECT_STREQ(lump, "DSHUM");
    ASSERT_EQ(Def_Get(DEFQ_SOUND_LUMP_NAME, DEF_NUMBER_ARG(0), lump), 1);
    // Sound 0 has no lump. The query still succeeds and gives an empty name, so a caller must test
    // the text as well as the result.
    EXPECT_STREQ(lump, "");
}

TEST_F(QueryTest, AnswersThatNeedAPlaceRefuseANullOutput)
{
    // Every argument here would be found, so the 0 comes from the missing output and not from a
    // miss. The message tells the two apart.
    const QueryCase refused[] = {
        {"map info", DEFQ_MAP_INFO, "MAP01", 0},
        {"finale after", DEFQ_FINALE_AFTER, "MAP01", 0},
        {"finale before", DEFQ_FINALE_BEFORE, "MAP02", 0},
        {"lump name", DEFQ_SOUND_LUMP_NAME, DEF_NUMBER_ARG(1), 0},
        {"finale", DEFQ_FINALE, "end1", 0},
    };
    for (const QueryCase &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Def_Get(c.id, c.arg, nullptr), 0);
        EXPECT_NE(TakeConsoleText().find("Def_Get: Query " + std::to_string(c.id) +
                                         " has no place for its answer."),
                  std::string::npos);
    }
    // For these a null output is a way to ask whether the definition exists, and the result is the
    // same as with an output. The empty console at the end shows that they do not complain.
    const QueryCase optional[] = {
        {"text", DEFQ_TEXT, "GREET", 0},
        {"value", DEFQ_VALUE, "Player|Speed", 1},
        {"line type", DEFQ_LINE_TYPE, DEF_NUMBER_ARG(10), 1},
        {"sector type", DEFQ_SECTOR_TYPE, DEF_NUMBER_ARG(3), 1},
    };
    for (const QueryCase &c : optional) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Def_Get(c.id, c.arg, nullptr), c.result);
    }
    EXPECT_EQ(TakeConsoleText(), "");
}

//
// Line and sector types
//

TEST_F(QueryTest, TheNewestLineTypeIsConvertedWithItsNamesResolved)
{
    LineTypeInfo line;
    ASSERT_EQ(Def_Get(DEFQ_LINE_TYPE, DEF_NUMBER_ARG(10), &line), 1);
    EXPECT_EQ(line.id, 10);
    // Flag names are looked up with a prefix for each field: ltf_ for flags, ltc_ for the class,
    // lat_ for the type and lws_ for the wall section.
    EXPECT_EQ(line.flags, 0x11u);
    // The two blocks with ID 10 are not merged; the later one is taken whole, so nothing remains
    // of the class three of the first.
    EXPECT_EQ(line.lineClass, 18u);  // the block read last
    EXPECT_EQ(line.actType, 4u);
    EXPECT_EQ(line.actCount, 2);
    EXPECT_FLOAT_EQ(line.actTime, 1.5f);
    EXPECT_EQ(line.actTag, 7);
    EXPECT_EQ(line.aparm[0], 3);
    EXPECT_EQ(line.aparm[8], 9);
    // The last action parameter is not written as a number in the text but comes from the thing
    // type, which is looked up by its ID.
    EXPECT_EQ(line.aparm[9], 1);  // IMP
    EXPECT_FLOAT_EQ(line.tickerStart, 0.5f);
    EXPECT_FLOAT_EQ(line.tickerEnd, 2.5f);
    EXPECT_EQ(line.tickerInterval, 35);
    EXPECT_EQ(line.actSound, 1);
    // An unknown sound or texture becomes 0, while an unknown thing becomes -1 further down, since
    // 0 is a real thing.
    EXPECT_EQ(line.deactSound, 0);  // not defined
    EXPECT_EQ(line.evChain, 11);
    EXPECT_EQ(line.actChain, 12);
    EXPECT_EQ(line.deactChain, 13);
    EXPECT_EQ(line.wallSection, 2u);
    EXPECT_EQ(line.actTexture, 1);  // WALL, any case
    EXPECT_EQ(line.deactTexture, 0);  // not found
    EXPECT_STREQ(line.actMessage, "Opened");
    EXPECT_STREQ(line.deactMessage, "Closed");
    // The same address, not just the same text: the answer borrows the string from the database,
    // so it must not outlive the definitions.
    EXPECT_EQ(line.actMessage, qxDefs.lineTypes[1].actMessage);
    EXPECT_FLOAT_EQ(line.texMoveAngle, 90);
    EXPECT_FLOAT_EQ(line.texMoveSpeed, 4);
    // Class 18 has a flags rule for parameter 0 and texture rules for 3, 4 and 5. That is why "fx"
    // at 3 gives the texture 2 and not the flag 64, and why the 77 written at 4 is lost.
    EXPECT_EQ(line.iparm[0], 5);  // a flags rule with no name keeps the integer
    EXPECT_EQ(line.iparm[3], 2);  // the texture FX
    EXPECT_EQ(line.iparm[4], 0);  // a texture rule with no name gives 0
    // No rule of this class covers 6 or 19, so the written integers pass through.
    EXPECT_EQ(line.iparm[6], 8);
    EXPECT_EQ(line.iparm[19], 19);
    EXPECT_FLOAT_EQ(line.fparm[0], 0.5f);
    EXPECT_FLOAT_EQ(line.fparm[19], 2);
    EXPECT_STREQ(line.sparm[0], "first");
    EXPECT_STREQ(line.sparm[2], "");
    EXPECT_STREQ(line.sparm[4], "last");

    ASSERT_EQ(Def_Get(DEFQ_LINE_TYPE, DEF_NUMBER_ARG(12), &line), 1);
    EXPECT_EQ(line.aparm[9], -1);  // the thing is not defined
    EXPECT_EQ(line.actSound, 0);
    EXPECT_EQ(line.actTexture, 0);
}

TEST_F(QueryTest, TheSectorTypeIsCopiedWithItsAmbientSoundResolved)
{
    SectorTypeInfo sector;
    ASSERT_EQ(Def_Get(DEFQ_SECTOR_TYPE, DEF_NUMBER_ARG(3), &sector), 1);
    EXPECT_EQ(sector.id, 3);
    EXPECT_EQ(sector.flags, 6u);
    EXPECT_EQ(sector.actTag, 2);
    // The four chains share arrays in the order floor, ceiling, inside, ticker. So the ticker's
    // count is at 3, the inside chain's start at 2, and the ceiling's minimum and maximum interval
    // at [1][0] and [1][1].
    EXPECT_EQ(sector.chain[0], 4);
    EXPECT_EQ(sector.count[3], 5);
    EXPECT_FLOAT_EQ(sector.start[2], 1);
    EXPECT_FLOAT_EQ(sector.end[2], 2);
    EXPECT_FLOAT_EQ(sector.interval[1][0], 0.5f);
    EXPECT_FLOAT_EQ(sector.interval[1][1], 1.5f);
    EXPECT_EQ(sector.ambientSound, 2);
    EXPECT_FLOAT_EQ(sector.ambientInterval[0], 1);
    EXPECT_FLOAT_EQ(sector.ambientInterval[1], 2);
    // Index 0 is the floor and 1 the ceiling; the angle is checked on one and the speed on the
    // other, so a swap would show.
    EXPECT_FLOAT_EQ(sector.texMoveAngle[0], 45);
    EXPECT_FLOAT_EQ(sector.texMoveSpeed[1], 3);
    EXPECT_FLOAT_EQ(sector.windAngle, 10);
    EXPECT_FLOAT_EQ(sector.windSpeed, 11);
    EXPECT_FLOAT_EQ(sector.verticalWind, 12);
    EXPECT_FLOAT_EQ(sector.gravity, 0.5f);
    EXPECT_FLOAT_EQ(sector.friction, 0.9f);
    EXPECT_STREQ(sector.lightFunc, "abc");
    EXPECT_EQ(sector.lightInterval[0], 1);
    EXPECT_EQ(sector.lightInterval[1], 2);
    // A light function that is not given is an empty string. Green is at 1 and blue at 2 in both
    // colour arrays.
    EXPECT_STREQ(sector.colorFunc[0], "");
    EXPECT_STREQ(sector.colorFunc[1], "zz");
    EXPECT_EQ(sector.colorInterval[2][1], 9);
    EXPECT_STREQ(sector.floorFunc, "ud");
    EXPECT_FLOAT_EQ(sector.floorScale, 8);
    EXPECT_FLOAT_EQ(sector.floorOffset, -4);
    EXPECT_EQ(sector.floorInterval[0], 3);
    EXPECT_STREQ(sector.ceilingFunc, "du");
    EXPECT_FLOAT_EQ(sector.ceilingScale, 2);
    EXPECT_EQ(sector.ceilingInterval[1], 6);
    // Like the messages of a line, the function texts are borrowed from the database.
    EXPECT_EQ(sector.lightFunc, qxDefs.sectorTypes[0].lightFunc);

    ASSERT_EQ(Def_Get(DEFQ_SECTOR_TYPE, DEF_NUMBER_ARG(4), &sector), 1);
    EXPECT_EQ(sector.ambientSound, 0);  // not defined
}

// The kind of name each integer parameter of a class resolves as.
enum RuleKind : char { NONE = '.', FLAGS = 'f', SOUND = 's', MUSIC = 'm', TEXTURE = 't', LUMP = 'l' };

// Ties a line class to the rules expected for it. A dot means that the written integer is kept
// whatever name stands beside it.
struct ClassCase {
    int32_t lineClass;
    const char *kinds;  // one letter per integer parameter, 0 to 19
};

// Adds a line type of the class whose every integer parameter holds 1000 + i
// and names "fx"; the conversion's integer parameters.
LineTypeInfo ConvertClass(int32_t lineClass, const char *name = "fx")
{
    // IDs from 100 on stay clear of the line types in queryText. Adding a class twice is fine,
    // since the query takes the newest of an ID.
    LineTypeDefinition &def = Added(qxDefs.lineTypes, QEF_AddLineType(&qxDefs, 100 + lineClass));
    def.lineClass = (uint32_t)lineClass;
    for (int32_t i = 0; i < QEF_LINE_IPARMS; i++) {
        // Each parameter gets a different number, so a value that lands in the wrong place can be
        // told from one that was kept.
        def.iparm[i] = 1000 + i;
        std::strcpy(def.iparmName[i], name);
    }
    LineTypeInfo info;
    EXPECT_EQ(Def_Get(DEFQ_LINE_TYPE, DEF_NUMBER_ARG(100 + lineClass), &info), 1);
    return info;
}

TEST_F(QueryTest, EveryClassResolvesItsOwnParameters)
{
    // The classes with dots alone have no rules at all, and 22 lies past the last class that has
    // some; for them all 20 integers must come through.
    const ClassCase cases[] = {
        {1, "f..................."},  {2, "f.ffsssflflf.f......"},
        {3, "f...ssss............"},  {6, "f..................."},
        {7, "f..................."},  {8, "f...f.f............."},
        {9, "f..................."},  {11, "m.f................."},
        {12, "f..................."}, {13, "ff.f................"},
        {14, "f..................."}, {15, "f..................."},
        {17, "f.fl................"}, {18, "f..ttt.............."},
        {20, "f.s................."}, {21, "f.f................."},
        {0, "...................."},  {4, "...................."},
        {5, "...................."},  {10, "...................."},
        {16, "...................."}, {19, "...................."},
        {22, "...................."},
    };
    const int32_t fxLump = W_CheckNumForName("FX");
    // A lump that is not found also gives 0, so FX must have another number for the check to mean
    // anything.
    ASSERT_GT(fxLump, 0);
    for (const ClassCase &c : cases) {
        SCOPED_TRACE(c.lineClass);
        ASSERT_EQ(std::strlen(c.kinds), (size_t)QEF_LINE_IPARMS);
        const LineTypeInfo info = ConvertClass(c.lineClass);
        for (int32_t i = 0; i < QEF_LINE_IPARMS; i++) {
            // In the same order as the letters, so the position of a letter picks the value. For
            // class 11 the first letter is m, at position 3, so the music number 1 is expected
            // even though "fx" is a flag as well.
            const int32_t expected[] = {1000 + i, 64, 3, 1, 2, fxLump};
            const char *const letters = ".fsmtl";
            const int32_t kind = (int32_t)(std::strchr(letters, c.kinds[i]) - letters);
            EXPECT_EQ(info.iparm[i], expected[kind]) << "parameter " << i;
        }
    }
    // Parameter 8 of class 2 has a lump rule. The new definition has the same ID as the one from
    // the loop and hides it.
    EXPECT_EQ(ConvertClass(2, "NOSUCH").iparm[8], 0);  // a lump not found
}

// One parameter of one class, with the name given to it; the written integer is 77 in every case.
struct ParameterCase {
    const char *what;
    int32_t lineClass;
    int32_t index;
    const char *name;
    int32_t result;
};

TEST_F(QueryTest, NamesReplaceOrKeepTheWrittenInteger)
{
    // The kinds differ in what a missing name does: textures and sounds give 0, lumps, music and
    // flags keep the 77. A music number of 0 counts as not found and is tried as a flag, so
    // "theme", which is song 0, gives 5. Flags join several words, 64 + 5 = 69, and a total of 0
    // keeps the integer.
    const ParameterCase cases[] = {
        {"texture not found", 18, 3, "NOSUCH", 0},
        {"texture without a name", 18, 3, "", 0},
        {"texture, any case", 18, 5, "Wall", 1},
        {"sound without a name", 2, 4, "", 0},
        {"sound not defined", 3, 7, "HUM", 0},
        {"lump without a name", 17, 3, "", 77},
        {"lump not found", 17, 3, "NOLUMP", 0},
        {"lump found", 17, 3, "lift", W_CheckNumForName("LIFT")},
        {"music number 0 falls to its flag", 11, 0, "theme", 5},
        {"music that is neither", 11, 0, "nothing", 77},
        {"music without a name", 11, 0, "", 77},
        {"flags without a name", 1, 0, "", 77},
        {"flags of several words", 21, 2, "fx  theme", 69},
        {"flags that give 0", 13, 1, "unknown", 77},
    };
    for (const ParameterCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds another line type with ID 200, and the newest answers, so nothing has to
        // be removed between cases.
        LineTypeDefinition &def = Added(qxDefs.lineTypes, QEF_AddLineType(&qxDefs, 200));
        def.lineClass = (uint32_t)c.lineClass;
        def.iparm[c.index] = 77;
        std::strcpy(def.iparmName[c.index], c.name);
        LineTypeInfo info;
        ASSERT_EQ(Def_Get(DEFQ_LINE_TYPE, DEF_NUMBER_ARG(200), &info), 1);
        EXPECT_EQ(info.iparm[c.index], c.result);
    }
    TakeConsoleText();  // the undefined flags are reported
}

TEST_F(QueryTest, EachClassHasOneRowAndRowsFitTheirLimit)
{
    std::vector<int32_t> classes;
    // The rules are one flat list of numbers: a class, its rules, a negative end mark, then the
    // next class. A negative number where a class should stand ends the list.
    const int32_t *word = lineClassRules;
    while (*word >= 0) {
        classes.push_back(*word++);
        int32_t rules = 0;
        // A rule holds more than the parameter's index, so the index is masked out before it is
        // compared.
        for (; *word >= 0; word++, rules++)
            EXPECT_LT(*word & LTR_INDEX_MASK, QEF_LINE_IPARMS);
        EXPECT_LE(rules, 20);
        // Steps over the end mark of the row. Without this the outer loop would take it for the
        // end of the whole list and stop after the first class.
        word++;
    }
    // Comparing the full list catches a class with two rows as well as a missing one. These are
    // the same classes that have letters in the test above.
    EXPECT_EQ(classes, (std::vector<int32_t>{1, 2, 3, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18, 20, 21}));
}

//
// Changes
//

TEST_F(QueryTest, MusicChangesAreSeenByTheNextLookup)
{
    // Index -2 asks for a new entry, and the result is then its index: the text defines songs 0
    // and 1, so this one is 2. A change to an existing entry returns 1 instead.
    EXPECT_EQ(Def_Set(DEFQ_MUSIC, -2, DEFP_ID, "added"), 2);
    EXPECT_EQ(Def_Get(DEFQ_MUSIC, "added", nullptr), 2);
    EXPECT_STREQ(qxDefs.music[2].lump, "");
    EXPECT_EQ(Def_Set(DEFQ_MUSIC, 0, DEFP_ID, "renamed"), 1);
    EXPECT_EQ(Def_Get(DEFQ_MUSIC, "theme", nullptr), -1);
    EXPECT_EQ(Def_Get(DEFQ_MUSIC, "renamed", nullptr), 0);
    DefMapInfo map;
    Def_Set(DEFQ_MUSIC, 1, DEFP_ID, "other");
    // The map keeps the name of its music and looks it up at each query, so renaming the song
    // breaks the link without any change to the map.
    ASSERT_EQ(Def_Get(DEFQ_MAP_INFO, "MAP01", &map), 1);
    EXPECT_EQ(map.music, -1);  // its music ID is gone

    // Both fields hold 31 characters and a terminator; a longer text is cut there and the call
    // still succeeds.
    const std::string longText(40, 'x');
    EXPECT_EQ(Def_Set(DEFQ_MUSIC, 1, DEFP_ID, longText.c_str()), 1);
    EXPECT_EQ(std::string(qxDefs.music[1].id), longText.substr(0, 31));
    EXPECT_EQ(Def_Set(DEFQ_MUSIC, 1, DEFP_LUMP, longText.c_str()), 1);
    EXPECT_EQ(std::string(qxDefs.music[1].lump), longText.substr(0, 31));
    EXPECT_EQ(Def_Set(DEFQ_MUSIC, 1, DEFP_LUMP, nullptr), 1);  // a null text changes nothing
    EXPECT_EQ(std::string(qxDefs.music[1].lump), longText.substr(0, 31));
    // A number is passed in the pointer itself and not by address.
    EXPECT_EQ(Def_Set(DEFQ_MUSIC, 1, DEFP_CD_TRACK, (const void *)(intptr_t)7), 1);
    EXPECT_EQ(qxDefs.music[1].cdTrack, 7);
    EXPECT_EQ(Def_Set(DEFQ_MUSIC, -2, DEFP_CD_TRACK, (const void *)(intptr_t)3), 3);
    EXPECT_EQ(qxDefs.music[3].cdTrack, 3);
    EXPECT_STREQ(qxDefs.music[3].id, "");
    // An unknown property is ignored with a result of 1, while a kind of definition that cannot be
    // changed gives 0.
    EXPECT_EQ(Def_Set(DEFQ_MUSIC, 1, 50, "ignored"), 1);
    EXPECT_EQ(Def_Set(DEFQ_THING, 1, DEFP_ID, "ignored"), 0);
    EXPECT_EQ(Def_Set(0, 0, DEFP_LUMP, "ignored"), 0);
}

TEST_F(QueryTest, SoundLumpChangesAreSeenByTheNextLookup)
{
    EXPECT_EQ(Def_Set(DEFQ_SOUND, 1, DEFP_LUMP, "dshum"), 1);
    char lump[DEF_LUMP_NAME_SIZE];
    ASSERT_EQ(Def_Get(DEFQ_SOUND_LUMP_NAME, DEF_NUMBER_ARG(1), lump), 1);
    EXPECT_STREQ(lump, "dshum");
    // The change has to refresh the lump number along with the name, because the number was looked
    // up when the table was built.
    EXPECT_EQ(soundInfoTable.items[1].lump, W_CheckNumForName("DSHUM"));
    // Sounds 1, 2 and 3 now share the lump, and the lowest number answers; before the change it
    // was 2.
    EXPECT_EQ(Def_Get(DEFQ_SOUND_FOR_LUMP, "DSHUM", nullptr), 1);  // the first match now
    EXPECT_EQ(Def_Get(DEFQ_SOUND_FOR_LUMP, "DSBANG", nullptr), 0);

    // Lump names have 8 characters. The cut name matches no lump, so the number becomes -1 instead
    // of keeping the old one.
    EXPECT_EQ(Def_Set(DEFQ_SOUND, 2, DEFP_LUMP, "LONGLUMPNAME"), 1);
    EXPECT_STREQ(soundInfoTable.items[2].lumpName, "LONGLUMP");  // cut, terminated
    EXPECT_EQ(soundInfoTable.items[2].lump, -1);
    // For a sound the ID cannot be changed and a null lump name is skipped. Both still return 1,
    // and the entry keeps DSHUM.
    EXPECT_EQ(Def_Set(DEFQ_SOUND, 3, DEFP_ID, "ignored"), 1);
    EXPECT_EQ(Def_Set(DEFQ_SOUND, 3, DEFP_LUMP, nullptr), 1);
    EXPECT_STREQ(soundInfoTable.items[3].lumpName, "DSHUM");
}

TEST_F(QueryTest, IndexesOutOfRangeAreFatal)
{
    // Valid indexes are 0 to 3 for sounds and 0 to 1 for music. Each call dies in its own child
    // process, so the tables here stay as they were.
    EXPECT_DEATH(Def_Set(DEFQ_SOUND, 4, DEFP_LUMP, "DSHUM"), "Def_Set: Sound index 4 is invalid\\.");
    EXPECT_DEATH(Def_Set(DEFQ_SOUND, -1, 0, nullptr), "Def_Set: Sound index -1 is invalid\\.");
    EXPECT_DEATH(Def_Set(DEFQ_MUSIC, 2, DEFP_ID, "x"), "Def_Set: Music index 2 is invalid\\.");
    // -1 is refused even though -2 is accepted as the request for a new song.
    EXPECT_DEATH(Def_Set(DEFQ_MUSIC, -1, DEFP_ID, "x"), "Def_Set: Music index -1 is invalid\\.");
}

// A playing sound whose lump changes stops, and its next start (and that of
// a sound linked to it) reads the new lump; other sounds play on.
class SoundChangeTest : public SoundTest {};

TEST_F(SoundChangeTest, TheNextStartReadsTheNewLump)
{
    // DSB has twice as many samples as DSA, so the length alone tells which lump was read. The
    // third sound has no lump and gets one through its link.
    LoadSounds({{"DSA", RawLump(11025, 4, "abcd")}, {"DSB", RawLump(11025, 8, "abcdefgh")}},
               {{"a", "DSA", 0, 0, 0}, {"other", "DSA", 0, 0, 0}, {"linked", nullptr, 0, 0, 0}});
    infos[3].link = &infos[1];
    StartEffects({"-dummy"});
    // The length is kept as a plain number, because the cached sample is replaced later. It is
    // compared with itself doubled, not with 4 or 8, so the test does not depend on how samples
    // are converted at load.
    const int32_t shortFrames = Sfx_Cache(1)->numSamples;
    EXPECT_EQ(Sfx_Cache(3)->numSamples, shortFrames);
    EXPECT_EQ(Sfx_StartSound(Sfx_Cache(1), 1, 1, nullptr, nullptr, 0), 1);
    // Sound 2 plays from the same lump as sound 1. It must survive the change, which shows that
    // sounds are stopped by their number and not by their lump.
    EXPECT_EQ(Sfx_StartSound(Sfx_Cache(2), 1, 1, nullptr, nullptr, 0), 1);

    EXPECT_EQ(Def_Set(DEFQ_SOUND, 0, DEFP_LUMP, "DSB"), 1);  // no sound: nothing stops
    EXPECT_EQ(Sfx_CountPlaying(1), 1);
    EXPECT_EQ(Def_Set(DEFQ_SOUND, 1, DEFP_LUMP, "DSB"), 1);
    EXPECT_EQ(Sfx_CountPlaying(1), 0);
    EXPECT_EQ(Sfx_CountPlaying(2), 1);
    EXPECT_EQ(Sfx_Cache(1)->numSamples, 2 * shortFrames);
    // The linked sound was cached with the old lump before the change, so it too must have been
    // dropped from the cache.
    EXPECT_EQ(Sfx_Cache(3)->numSamples, 2 * shortFrames);
    EXPECT_EQ(Sfx_Cache(2)->numSamples, shortFrames);
}

}  // namespace
