// QEF reader: the top level (directives, the copy mark, keywords), errors and
// syntax versions, the Header and Flag blocks, and the block framework with
// every value form, marks, nested blocks, hooks and copies, driven by small
// label tables of the tests' own; reading files and lumps.
#include "defs/def_read.h"

#include "core/fs_vmap.h"
#include "core/fs_zip.h"
#include "core/m_args.h"
#include "core/m_util.h"
#include "core/qx_game.h"
#include "core/w_wad.h"
#include "fixtures/console_capture.h"
#include "fixtures/wad_builder.h"
#include "fixtures/zip_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

//
// Label tables of the tests
//

const QEFLabel lightLabels[] = {
    QEF_LABEL("State", QVF_TEXT, LightDefinition, state),
    QEF_LABEL("Size", QVF_FLOAT, LightDefinition, size),
    QEF_LABEL("Color", QVF_FLOATS, LightDefinition, color),
    QEF_LABEL("Sector levels", QVF_INTS, LightDefinition, sectorLevels),
    {.label = nullptr},
};
// Block kinds are initialized by position: the label table, then a reader that takes over the
// whole body, then a hook run when the block ends. Members left out are null, so this kind works
// from its table alone.
const QEFBlockKind lightBlock = {lightLabels};

const QEFLabel thingLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, ThingDefinition, id),
    {.label = nullptr},
};
const QEFBlockKind thingBlock = {thingLabels};

// The two byte forms are here to show narrowing and short lists: a mask of 0x1ff ends up as 0xff,
// and a list of three numbers leaves the remaining skins at zero.
const QEFLabel submodelLabels[] = {
    QEF_LABEL("File", QVF_TEXT, SubmodelDefinition, modelFile),
    QEF_LABEL("Selskin mask", QVF_BYTE, SubmodelDefinition, selSkinMask),
    QEF_LABEL("Selskins", QVF_BYTES, SubmodelDefinition, selSkins),
    {.label = nullptr},
};
const QEFBlockKind submodelBlock = {submodelLabels};

// Picks the record that a nested Md2 block fills. The parent block's nested counter is both the
// index of the next submodel and the number handed out so far. Returning null after setting an
// error makes the whole read fail with that message.
void *NextSubmodel(QEFBlock *parent)
{
    // The limit is tested before the counter moves, so a refused block takes no number and no
    // address beyond the limit is formed.
    if (parent->nested == QEF_MAX_SUBMODELS) {
        QEF_SetError("Too many submodels.");
        return nullptr;
    }
    // The post-increment gives the first block sub[0] and leaves the counter at 1 for the next
    // one.
    return &((ModelDefinition *)parent->record)->sub[parent->nested++];
}

// A label with a read hook stores its value itself instead of through an offset. This one spreads
// a single number over the three axes, so Scale = 2 gives 2, 2, 2.
int32_t ReadScale(QEFBlock *block, const QEFLabel *)
{
    float *scale = ((ModelDefinition *)block->record)->scale;
    // Returning 0 passes the failure on; the other two axes are then left as they were.
    if (!QEF_ReadFloat(&scale[0]))
        return 0;
    scale[1] = scale[2] = scale[0];
    return 1;
}

// Scale and Scale XYZ write the same array, so the later one in the text wins. Offset points at
// the middle axis alone, and Dropped has its value parsed but stored nowhere. Md2 asks
// NextSubmodel for its record, while Last has a fixed offset to sub[7] and therefore does not move
// the nested counter.
const QEFLabel modelLabels[] = {
    QEF_LABEL("Sprite", QVF_TEXT, ModelDefinition, sprite),
    QEF_LABEL("Off", QVF_INT, ModelDefinition, off),
    QEF_LABEL("Group", QVF_UINT, ModelDefinition, group),
    QEF_FLAGS_LABEL("Flags", ModelDefinition, flags, "df_"),
    QEF_LABEL("Inter", QVF_FLOAT, ModelDefinition, inter),
    QEF_LABEL("Interpolate", QVF_FLOATS, ModelDefinition, interpolate),
    QEF_LABEL("Scale XYZ", QVF_FLOATS, ModelDefinition, scale),
    {.label = "Scale", .form = QVF_FLOAT, .read = ReadScale},
    {.label = "Offset", .form = QVF_FLOAT, .offset = offsetof(ModelDefinition, offset[1])},
    {.label = "Dropped", .form = QVF_INT, .offset = QEF_NO_FIELD},
    {.label = "Md2", .form = QVF_BLOCK, .block = &submodelBlock, .subRecord = NextSubmodel},
    {.label = "Last", .form = QVF_BLOCK, .offset = offsetof(ModelDefinition, sub[7]),
     .block = &submodelBlock},
    {.label = nullptr},
};
const QEFBlockKind modelBlock = {modelLabels};

// Both text labels fill the same field, and their marks record which one was used: Lump sets
// isFile to 0, File sets it to 1. The mark has to be written by both, or a File followed by a Lump
// would still count as a file.
const QEFLabel detailLabels[] = {
    {.label = "Lump", .form = QVF_TEXT, .offset = offsetof(DetailDefinition, detailFile),
     .size = 129, .mark = QEF_MARK(DetailDefinition, isFile, 0)},
    {.label = "File", .form = QVF_TEXT, .offset = offsetof(DetailDefinition, detailFile),
     .size = 129, .mark = QEF_MARK(DetailDefinition, isFile, 1)},
    QEF_LABEL("Scale", QVF_FLOAT, DetailDefinition, scale),
    {.label = nullptr},
};
const QEFBlockKind detailBlock = {detailLabels};

// QVF_TEXT_ALLOC keeps the text in memory of its own rather than in an array inside the record. A
// copied record therefore needs a duplicate of the text, not just the pointer.
const QEFLabel skyModelLabels[] = {
    QEF_LABEL("Execute", QVF_TEXT_ALLOC, SkyModelDefinition, execute),
    {.label = nullptr},
};
const QEFBlockKind skyModelBlock = {skyModelLabels};

void *NextSkyModel(QEFBlock *parent)
{
    return &((MapInfoDefinition *)parent->record)->skyModels[parent->nested++];
}

// Has an allocated text both in the map itself and in its nested sky models, so that copying a map
// is tested at both depths.
const QEFLabel mapLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, MapInfoDefinition, id),
    QEF_LABEL("Execute", QVF_TEXT_ALLOC, MapInfoDefinition, execute),
    {.label = "Sky Model", .form = QVF_BLOCK, .block = &skyModelBlock, .subRecord = NextSkyModel},
    {.label = nullptr},
};
const QEFBlockKind mapBlock = {mapLabels};

const QEFLabel stageLabels[] = {
    QEF_LABEL("Tics", QVF_INT, GeneratorStageDefinition, tics),
    {.label = nullptr},
};
const QEFBlockKind stageBlock = {stageLabels};

// A copied generator's stages are filled in order, then new ones added.
void *NextStage(QEFBlock *parent)
{
    GeneratorDefinition *gen = (GeneratorDefinition *)parent->record;
    int32_t n = parent->nested++;
    // The counter starts at zero for each block, even when the record is a copy that already has
    // stages. With three copied stages, the first Stage block has n = 0 and refills stage 0; a
    // fourth has n = 3, which is not below the count, so a stage is added.
    if (n >= gen->stageCount.count)
        QEF_AddGeneratorStage(gen);
    // The address is taken after the add, because enlarging the array may move it.
    return &gen->stages[n];
}

const QEFLabel generatorLabels[] = {
    {.label = "Stage", .form = QVF_BLOCK, .block = &stageBlock, .subRecord = NextStage},
    {.label = nullptr},
};
const QEFBlockKind generatorBlock = {generatorLabels};

const QEFLabel memberLabels[] = {
    QEF_LABEL("ID", QVF_TEXT, GroupMemberDefinition, name),
    {.label = nullptr},
};
const QEFBlockKind memberBlock = {memberLabels};

// Texture and Flat blocks both come here, so they share one running index and the members stay in
// the order of the text.
void *NextMember(QEFBlock *parent)
{
    return &((GroupDefinition *)parent->record)->members[parent->nested++];
}

// Runs at the end of a group, when the number of nested blocks is final, and stores it as the
// member count. With two Texture blocks and one Flat block the count is 3.
int32_t EndGroup(QEFBlock *block)
{
    ((GroupDefinition *)block->record)->count = block->nested;
    return 1;
}

// Marks work on block labels too. The flag belongs to the whole group, so the last nested block
// decides it.
const QEFLabel groupLabels[] = {
    {.label = "Texture", .form = QVF_BLOCK, .block = &memberBlock, .subRecord = NextMember,
     .mark = QEF_MARK(GroupDefinition, isTexture, 1)},
    {.label = "Flat", .form = QVF_BLOCK, .block = &memberBlock, .subRecord = NextMember,
     .mark = QEF_MARK(GroupDefinition, isTexture, 0)},
    {.label = nullptr},
};
// The null in the middle means no body reader: the label table is used, and EndGroup follows it.
const QEFBlockKind groupBlock = {groupLabels, nullptr, EndGroup};

// Label = "text" pairs, each a value of its own.
int32_t ReadValuePairs(QEFBlock *block)
{
    // Sized for a full token, since here the label is data and is kept as the key of the value.
    char label[QEF_TOKEN_SIZE];
    char text[64];
    for (;;) {
        if (!QEF_ReadLabel(label))
            return 0;
        // The closing brace arrives through the label reader like any other word, and this
        // function must consume it itself, as it has taken over the whole body.
        if (!std::strcmp(label, "}"))
            return 1;
        // The text is read before the value is added, so a pair that is cut short leaves no value
        // without a text.
        if (!QEF_ReadString(text, sizeof(text)))
            return 0;
        int32_t i = QEF_AddValue(block->db, label);
        // The value gets a duplicate because the local buffer is overwritten by the next pair. It
        // is reached by index through the database, as the add may have moved the array.
        block->db->values[i].text = QEF_DupText(text);
    }
}
// With no label table, the body reader decides what the words inside the braces mean.
const QEFBlockKind valuesBlock = {nullptr, ReadValuePairs};

// SetUp puts these blocks into the global table, so the tests depend on the small tables above and
// not on the engine's own. Flags are not listed: Flag blocks go through the reader's own handling.
const struct {
    DefinitionKind kind;
    const QEFBlockKind *block;
} testKinds[] = {
    {DK_LIGHTS, &lightBlock},    {DK_THINGS, &thingBlock},   {DK_MODELS, &modelBlock},
    {DK_DETAILS, &detailBlock},  {DK_MAP_INFOS, &mapBlock},  {DK_GENERATORS, &generatorBlock},
    {DK_GROUPS, &groupBlock},    {DK_VALUES, &valuesBlock},
};

//
// The fixture
//

class ReadTest : public testing::Test {
protected:
    DefinitionDatabase db;
    // The global block table as it was before the test; TearDown puts it back so that other tests
    // in the same process see the engine's blocks.
    const QEFBlockKind *savedKinds[NUM_DEFINITION_KINDS];

    void SetUp() override
    {
        Con_SetInitialized();
        // Drops console text left by earlier code, so a test starts with an empty capture.
        TakeConsoleText();
        QEF_Init(&db);
        // Flag names in values such as Flags = x|y are looked up in this database, so it has to be
        // the one the test adds its flags to.
        qefFlagDatabase = &db;
        // The table must be saved before the loop below overwrites entries in it.
        std::memcpy(savedKinds, qefBlockKinds, sizeof(savedKinds));
        for (const auto &test : testKinds)
            qefBlockKinds[test.kind] = test.block;
    }
    void TearDown() override
    {
        std::memcpy(qefBlockKinds, savedKinds, sizeof(savedKinds));
        // Cleared before the database is destroyed, so the global does not point to a dead one.
        qefFlagDatabase = nullptr;
        QEF_Destroy(&db);
        Arg_FreeAll();
        TakeConsoleText();
        // Holds for every test: each reader that was opened has been closed again, also when the
        // read ended in an error.
        EXPECT_EQ(QEF_CurrentReader(), nullptr);
    }

    // Reads a text from memory as a top-level source. The name is what error messages give as the
    // place of the error.
    int32_t Read(const char *text, const char *name = "main.qef")
    {
        return QEF_ReadData(&db, text, name);
    }

    int32_t Count(DefinitionKind kind) const { return db.counts[kind].count; }

    // Sums over all kinds, so a text that should add nothing is caught whichever kind of record it
    // adds.
    int32_t TotalCount() const
    {
        int32_t total = 0;
        for (const DefinitionCount &count : db.counts)
            total += count.count;
        return total;
    }

    // The program name goes in front, because the first entry of an argument list is not an
    // option. The vector is taken by value, so the caller's list keeps its contents.
    void SetArgs(std::vector<const char *> args)
    {
        args.insert(args.begin(), "quellmar");
        Arg_Startup((int32_t)args.size(), args.data());
    }
};

std::string ErrorMessage()
{
    return qefError;
}

//
// The top level
//

TEST_F(ReadTest, TextsWithoutBlocksAddNothing)
{
    // A copy mark with nothing after it, stray semicolons and unknown words are all accepted
    // without an error.
    const char *texts[] = {"", "   \n\t", "# only\n#> comments\n<#", ";;;", "Copy ; *",
                           "unknown words here"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Read(text), 1);
        EXPECT_EQ(TotalCount(), 0);
    }
}

TEST_F(ReadTest, FlagBlocks)
{
    // The first value is 2 to the power 31, which fits only an unsigned 32-bit number. Words
    // between the keyword and the brace are ignored, and keywords and labels match in any case.
    ASSERT_EQ(Read("Flag { ID = \"mf_big\"; Value = 2147483648 }\n"
                   "flag ignored words { id = \"mf_hex\" VALUE = 0x10 }\n"
                   "FLAG{ID=\"a_name_longer_than_the_thirty_two_bytes\"}"),
              1);
    ASSERT_EQ(Count(DK_FLAGS), 3);
    EXPECT_STREQ(db.flags[0].id, "mf_big");
    EXPECT_EQ(db.flags[0].value, 0x80000000u);
    EXPECT_STREQ(db.flags[1].id, "mf_hex");
    EXPECT_EQ(db.flags[1].value, 16u);
    // The field holds 32 bytes, so 31 characters and the closing NUL remain.
    EXPECT_STREQ(db.flags[2].id, "a_name_longer_than_the_thirty_t");
    EXPECT_EQ(db.flags[2].value, 0u);
}

TEST_F(ReadTest, MisspelledKeywordIsSkippedWithItsBody)
{
    // An unknown word is not an error. The misspelled block leaves no record, and reading goes on
    // properly with the block after it.
    EXPECT_EQ(Read("Flagg { ID = \"x\" Value = 1 } Flag { ID = \"y\" }"), 1);
    ASSERT_EQ(Count(DK_FLAGS), 1);
    EXPECT_STREQ(db.flags[0].id, "y");
}

TEST_F(ReadTest, LastLineWithoutLineEnd)
{
    EXPECT_EQ(Read("Flag { ID = \"a\" }\r\nFlag { Value = 7 }"), 1);
    ASSERT_EQ(Count(DK_FLAGS), 2);
    EXPECT_EQ(db.flags[1].value, 7u);
}

// One text that must fail. The message is only a part to look for, since the full one also names
// the source and the line.
struct ErrorCase {
    const char *name;
    const char *text;
    const char *message;
    int32_t flags;  // records left
};

// A flag record is added before its body is read, so a failing block still counts: the bare
// keyword Flag leaves one record, and two good blocks followed by a bad one leave three.
const ErrorCase errorCases[] = {
    {"end before the brace", "Flag", "Unexpected end of file.", 1},
    {"end before the brace after words", "Flag name", "Unexpected end of file.", 1},
    {"end inside a block", "Flag { ID = \"a\"", "Unexpected end of file.", 1},
    {"end before a value", "Flag { Value =", "Missing integer value.", 1},
    {"semicolon for a value", "Flag { Value = ; }", "Missing integer value.", 1},
    {"unquoted text", "Flag { ID = x }", "Syntax error in string value.", 1},
    {"end inside a string", "Flag { ID = \"abc", "Syntax error in string value.", 1},
    {"unknown label", "Flag { ID = \"a\" Colour = 1 }", "Unknown label. (Colour)", 1},
    {"records before the error stay", "Flag {} Flag {} Flag { Bogus = 1 }", "Unknown label.", 3},
    {"end after SkipIf", "SkipIf", "Unexpected end of file.", 0},
    {"end after SkipIf Not", "SkipIf Not", "Unexpected end of file.", 0},
    {"Include without a string", "Include x.qef", "Syntax error in string value.", 0},
    {"IncludeIf without a path", "IncludeIf -x", "Syntax error in string value.", 0},
    {"ModelPath cut", "ModelPath \"Models", "Syntax error in string value.", 0},
    {"end in a header", "Header { Version = 5;", "Unexpected end of file.", 0},
    {"unknown header label", "Header { Author = \"me\" }", "Unknown label. (Author)", 0},
};

TEST_F(ReadTest, ErrorTable)
{
    for (const ErrorCase &c : errorCases) {
        SCOPED_TRACE(c.name);
        // A fresh database for each case, so the count below belongs to this text alone. It stays
        // at the same address, which keeps qefFlagDatabase valid.
        QEF_Destroy(&db);
        QEF_Init(&db);
        // Without this, a message left by the previous case could satisfy the search below.
        qefError[0] = 0;
        EXPECT_EQ(Read(c.text), 0);
        EXPECT_NE(ErrorMessage().find(c.message), std::string::npos) << qefError;
        EXPECT_EQ(Count(DK_FLAGS), c.flags);
        EXPECT_EQ(QEF_CurrentReader(), nullptr);
    }
}

TEST_F(ReadTest, ErrorNamesSourceAndLine)
{
    std::string name = "Defs/Error.qef";
    EXPECT_EQ(Read("Flag {\n  ID = \"a\"\r\n  Bogus = 1\n}", name.c_str()), 0);
    EXPECT_EQ(ErrorMessage(), "Error in Defs/Error.qef:\n  Line 3: Unknown label. (Bogus)");
}

//
// Syntax versions
//

TEST_F(ReadTest, SemicolonsByVersion)
{
    const char *missing = "Missing semicolon.";
    // Version 5 wants a semicolon after each value, directive, vector and nested block, but not
    // after a top-level block. The rule already applies to the Version value that turns it on. An
    // extra semicolon is an error there, while version 6 accepts semicolons anywhere between
    // items.
    struct {
        const char *name;
        const char *text;
        const char *error;  // null: read
    } cases[] = {
        {"version 5 with semicolons",
         "Header { Version = 5; } Flag { ID = \"a\"; Value = 1; } SkipIf -absent;\n"
         "IncludeIf -absent \"x.qef\"; ModelPath \"Models\"; Light { Color { 1 2 3 }; }",
         nullptr},
        {"version 5 value", "Header { Version = 5; } Flag { ID = \"a\" }", missing},
        {"version 5 directive", "Header { Version = 5; } SkipIf -absent Flag {}", missing},
        {"version 5 include", "Header { Version = 5; } Include \"x.qef\" Flag {}", missing},
        {"version 5 vector", "Header { Version = 5; } Light { Color { 1 2 3 } }", missing},
        {"version 5 on its own value", "Header { Version = 5 }", missing},
        {"version 5 stray semicolon", "Header { Version = 5; ; }", "Label without value."},
        {"version 5 nested block",
         "Header { Version = 5; } Map { Sky Model { Execute = \"b\"; } }", missing},
        {"version 5 nested block closed",
         "Header { Version = 5; } Map { Sky Model { Execute = \"b\"; }; }", nullptr},
        {"version 6 without semicolons",
         "Flag { ID = \"a\" Value = 1 } SkipIf -absent IncludeIf -absent \"x.qef\"\n"
         "Map { Sky Model { Execute = \"b\" } }",
         nullptr},
        {"version 6 stray semicolons", "Flag { ; ID = \"a\";; ; Value = 1 ; } ;", nullptr},
    };
    // The database is not reset between cases, as only the result and the message are checked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qefError[0] = 0;
        EXPECT_EQ(Read(c.text), !c.error) << qefError;
        if (c.error) {
            EXPECT_NE(ErrorMessage().find(c.error), std::string::npos) << qefError;
        }
    }
}

TEST_F(ReadTest, VersionBelongsToItsText)
{
    ASSERT_EQ(Read("Header { Version = 5; }"), 1);
    // The database still holds 5 when the next text begins, so the read below shows that this
    // number does not carry over to the syntax.
    EXPECT_EQ(db.version, 5);
    EXPECT_EQ(Read("Flag { ID = \"a\" }"), 1);  // a new text starts at version 6
}

TEST_F(ReadTest, HeaderLabels)
{
    // The header writes a and b without the prefix. They are found as df_a and df_b, and 1 | 4
    // gives the 5 expected below.
    QEF_AddFlag(&db, "df_a", 1);
    QEF_AddFlag(&db, "df_b", 4);
    ASSERT_EQ(Read("Header {\n"
                   "  Thing prefix = \"MT_\" State prefix = \"S_\" Sprite prefix = \"SPR_\"\n"
                   "  Sfx prefix = \"sfx_\" Mus prefix = \"mus_\" Text prefix = \"TXT_\"\n"
                   "  Model path = \"Data\\\\Models\"\n"
                   "  Common model flags = a | b\n"
                   "  Default model scale = 1.5\n"
                   "  Default model offset = -2\n"
                   "}"),
              1);
    // The C++ literal puts two backslashes into the text, and the reader turns that escape into
    // one.
    EXPECT_STREQ(db.modelPath, "Data\\Models");
    EXPECT_EQ(db.modelFlags, 5u);
    EXPECT_FLOAT_EQ(db.modelScale, 1.5f);
    EXPECT_FLOAT_EQ(db.modelOffset, -2);
    EXPECT_EQ(db.version, 6);
    EXPECT_EQ(Count(DK_FLAGS), 2);
}

//
// Conditions
//

intptr_t Doom2GameValue(int32_t id)
{
    // The links return plain integers, so the mode string travels as a cast pointer. Other values
    // read as 0.
    return id == GAME_VALUE_MODE ? (intptr_t)"doom2" : 0;
}

TEST_F(ReadTest, SkipIfInTheMiddle)
{
    // The links are global, so they are saved here and restored at the end of the test.
    GameLinks savedGame = gameLinks;
    gameLinks.getGameValue = Doom2GameValue;
    // A condition that holds ends the text there and still counts as success, which is why the
    // malformed Flag { Bogus } behind one does no harm. A word that is no known condition, such as
    // !odd, counts as false, so Not makes it true. Options and game modes match in any case.
    struct {
        std::vector<const char *> args;
        const char *text;
        int32_t flags;
    } cases[] = {
        {{"-skipme"}, "Flag {} SkipIf -skipme Flag {}", 1},
        {{}, "Flag {} SkipIf -skipme Flag {}", 2},
        {{"-SKIPME"}, "Flag {} skipif -skipme Flag {}", 1},
        {{"-skipme"}, "Flag {} SkipIf Not -skipme Flag {}", 2},
        {{}, "Flag {} SkipIf not -skipme Flag {}", 1},
        {{}, "Flag {} SkipIf !odd Flag {}", 2},
        {{}, "Flag {} SkipIf Not !odd Flag {} Flag { Bogus }", 1},
        {{}, "Flag {} SkipIf Doom2 Flag {}", 1},
        {{}, "Flag {} SkipIf heretic Flag {}", 2},
        {{}, "Flag {} SkipIf Not doom2 Flag {}", 2},
        {{}, "Flag {} SkipIf Not heretic Flag {}", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SetArgs(c.args);
        QEF_Destroy(&db);
        QEF_Init(&db);
        EXPECT_EQ(Read(c.text), 1) << qefError;
        EXPECT_EQ(Count(DK_FLAGS), c.flags);
    }
    // The loop uses EXPECT checks, which do not leave the test early, so this line is reached even
    // when a case fails.
    gameLinks = savedGame;
}

// The path of IncludeIf is read whether or not the condition holds, so a path
// that looks like a keyword is never taken for one.
TEST_F(ReadTest, IncludeIfReadsItsPathAlways)
{
    SetArgs({"-present"});
    // Both conditions are false, and the plain Include names a file that is not there, which does
    // not fail the text. The one flag counted below comes from the unquoted keyword at the end.
    EXPECT_EQ(Read("IncludeIf -absent \"Flag\" IncludeIf Not -present \"Flag\"\n"
                   "Include \"Flag\" ModelPath \"Flag\" Flag { ID = \"c\" }"),
              1);
    EXPECT_EQ(Count(DK_FLAGS), 1);
}

//
// The block framework
//

TEST_F(ReadTest, ValueForms)
{
    QEF_AddFlag(&db, "df_x", 2);
    QEF_AddFlag(&db, "df_y", 8);
    ASSERT_EQ(Read("Model {\n"
                   "  Sprite = \"POSSESSED\" Off = -3 Group = 4294967295 Flags = x|y\n"
                   "  Inter = 0.25 Interpolate { 1 2 } Dropped = 9\n"
                   "  Scale XYZ = { 1 2 3 }\n"
                   "  Offset = 5\n"
                   "  Md2 { File = \"a.md2\" Selskin mask = 0x1ff Selskins { 1 2 3 } }\n"
                   "  Md2 = { File = \"b.md2\" }\n"
                   "  Last { File = \"z.md2\" }\n"
                   "}\n"
                   "Model { Scale = 2 Scale XYZ { 4 5 6 } }\n"
                   "Model { Scale XYZ { 4 5 6 } Scale = 2 }"),
              1)
        << qefError;
    ASSERT_EQ(Count(DK_MODELS), 3);
    const ModelDefinition &m = db.models[0];
    // The sprite field keeps four characters, so POSSESSED is cut to POSS.
    EXPECT_STREQ(m.sprite, "POSS");
    EXPECT_EQ(m.off, -3);
    EXPECT_EQ(m.group, UINT32_MAX);
    // The label's prefix df_ is put before x and y, and 2 | 8 gives 10.
    EXPECT_EQ(m.flags, 10u);
    EXPECT_FLOAT_EQ(m.inter, .25f);
    EXPECT_EQ(std::vector<float>(m.interpolate, m.interpolate + 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(std::vector<float>(m.scale, m.scale + 3), (std::vector<float>{1, 2, 3}));
    // The Offset label points at the second axis, so the other two stay at zero.
    EXPECT_EQ(std::vector<float>(m.offset, m.offset + 3), (std::vector<float>{0, 5, 0}));
    EXPECT_STREQ(m.sub[0].modelFile, "a.md2");
    EXPECT_EQ(m.sub[0].selSkinMask, 0xff);
    // Three numbers were given for eight places; the closing brace ends the list early and the
    // rest keep their zeros.
    EXPECT_EQ(std::vector<uint8_t>(m.sub[0].selSkins, m.sub[0].selSkins + 8),
              (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
    // The equals sign before a block is optional, so this block counts as the second Md2.
    EXPECT_STREQ(m.sub[1].modelFile, "b.md2");
    // The Last block went straight to sub[7] without advancing the counter, so the slots in
    // between are untouched.
    EXPECT_STREQ(m.sub[2].modelFile, "");
    EXPECT_STREQ(m.sub[7].modelFile, "z.md2");
    // Scale came first here and was overwritten by Scale XYZ; the third model has them the other
    // way round and ends with 2 on each axis.
    EXPECT_EQ(std::vector<float>(db.models[1].scale, db.models[1].scale + 3),
              (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(std::vector<float>(db.models[2].scale, db.models[2].scale + 3),
              (std::vector<float>{2, 2, 2}));
}

TEST_F(ReadTest, VectorsAndInts)
{
    // The integer list takes negative and hexadecimal numbers; 0x10 is 16.
    ASSERT_EQ(Read("Light { Color { 0.5 1 2 } Sector levels { -1 0x10 } }"), 1);
    EXPECT_EQ(std::vector<float>(db.lights[0].color, db.lights[0].color + 3),
              (std::vector<float>{.5f, 1, 2}));
    EXPECT_EQ(db.lights[0].sectorLevels[0], -1);
    EXPECT_EQ(db.lights[0].sectorLevels[1], 16);

    // A semicolon cannot stand in for a missing number, not even in version 6, where it is
    // otherwise optional.
    EXPECT_EQ(Read("Light { Color { 1 ; } }"), 0);
    EXPECT_NE(ErrorMessage().find("Missing float value."), std::string::npos);
    // A vector needs braces. The reader looks for the opening one and reaches the end of the text
    // instead.
    EXPECT_EQ(Read("Light { Color 1 2 3"), 0);
    EXPECT_NE(ErrorMessage().find("Unexpected end of file."), std::string::npos);
    EXPECT_EQ(Read("Light { State { \"s\" } }"), 0);
    EXPECT_NE(ErrorMessage().find("Syntax error in string value."), std::string::npos);
}

TEST_F(ReadTest, MarksFollowTheLastLabel)
{
    ASSERT_EQ(Read("Detail { Lump = \"DTLUMP\" File = \"dt.png\" }\n"
                   "Detail { File = \"dt.png\" Lump = \"DTLUMP\" }"),
              1);
    EXPECT_STREQ(db.details[0].detailFile, "dt.png");
    // File came last and set both the text and the mark, so the two agree. The second detail has
    // the labels in the reverse order.
    EXPECT_EQ(db.details[0].isFile, 1);
    EXPECT_STREQ(db.details[1].detailFile, "DTLUMP");
    EXPECT_EQ(db.details[1].isFile, 0);
}

TEST_F(ReadTest, NestedBlocksCountAndEnd)
{
    ASSERT_EQ(Read("Group { Texture { ID = \"A\" } Texture { ID = \"B\" } Flat { ID = \"C\" } }\n"
                   "Group { Flat { ID = \"D\" } Texture { ID = \"E\" } }"),
              1);
    ASSERT_EQ(Count(DK_GROUPS), 2);
    // Three nested blocks under two different labels give one count. The last of them is a Flat,
    // which leaves isTexture at 0.
    EXPECT_EQ(db.groups[0].count, 3);
    EXPECT_EQ(db.groups[0].isTexture, 0);
    EXPECT_STREQ(db.groups[0].members[2].name, "C");
    EXPECT_EQ(db.groups[1].count, 2);
    EXPECT_EQ(db.groups[1].isTexture, 1);
}

TEST_F(ReadTest, NestedRecordRefused)
{
    std::string text = "Model {";
    // The loop includes the limit itself, so the text has one submodel more than is allowed.
    for (int i = 0; i <= QEF_MAX_SUBMODELS; i++)
        text += " Md2 { File = \"m" + std::to_string(i) + "\" }";
    EXPECT_EQ(Read((text + " }").c_str()), 0);
    EXPECT_NE(ErrorMessage().find("Too many submodels."), std::string::npos);
    // Submodels read before the refusal stay in the record.
    EXPECT_STREQ(db.models[0].sub[7].modelFile, "m7");
}

TEST_F(ReadTest, BodyReader)
{
    // A label may consist of several words, and a bar inside quotes is plain text. The flag behind
    // the block shows that the body reader stopped exactly after its closing brace.
    ASSERT_EQ(Read("Values { Player speed = \"10\" Name = \"x|y\" } Flag {}"), 1);
    ASSERT_EQ(Count(DK_VALUES), 2);
    EXPECT_STREQ(db.values[0].key, "Player speed");
    EXPECT_STREQ(db.values[1].text, "x|y");
    EXPECT_EQ(Count(DK_FLAGS), 1);
}

//
// The copy mark
//

TEST_F(ReadTest, CopyMarkTable)
{
    // The mark applies to the next item only. Semicolons leave it standing, but another item, a
    // directive or an unknown word clears it. What is copied is the latest record of the same
    // kind, so a flag between two lights does not matter. With no earlier light in the text, the
    // new one starts at zero.
    struct {
        const char *name;
        const char *text;
        float lastSize;  // of the last light
        const char *lastState;
    } cases[] = {
        {"copy", "Light { State = \"s1\" Size = 5 } Copy Light { State = \"s2\" }", 5, "s2"},
        {"star", "Light { Size = 5 } * Light {}", 5, ""},
        {"semicolons between", "Light { Size = 5 } Copy ; ; Light {}", 5, ""},
        {"the previous light", "Light { Size = 1 } Light { Size = 2 } Copy Light {}", 2, ""},
        {"first light of the text", "Copy Light { State = \"s\" }", 0, "s"},
        {"cleared by another item", "Light { Size = 5 } Copy Flag {} Light {}", 0, ""},
        {"cleared by a directive", "Light { Size = 5 } Copy SkipIf -no Light {}", 0, ""},
        {"cleared by an unknown word", "Light { Size = 5 } Copy word Light {}", 0, ""},
        {"other kinds in between", "Light { Size = 5 } Flag {} Copy Light {}", 5, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QEF_Destroy(&db);
        QEF_Init(&db);
        ASSERT_EQ(Read(c.text), 1) << qefError;
        // The light made by the last block is the one the mark may have affected.
        const LightDefinition &last = db.lights[Count(DK_LIGHTS) - 1];
        EXPECT_FLOAT_EQ(last.size, c.lastSize);
        EXPECT_STREQ(last.state, c.lastState);
    }
}

TEST_F(ReadTest, CopyOnlyWithinOneText)
{
    ASSERT_EQ(Read("Light { Size = 5 }", "a.qef"), 1);
    ASSERT_EQ(Read("Copy Light {}", "b.qef"), 1);
    // The light from a.qef is still in the database, but the record to copy from is remembered for
    // one text at a time.
    EXPECT_FLOAT_EQ(db.lights[1].size, 0);
}

TEST_F(ReadTest, KindsWithoutCopyIgnoreTheMark)
{
    ASSERT_EQ(Read("Thing { ID = \"T1\" } Copy Thing {}"), 1);
    // The mark is accepted without an error, yet the new thing starts empty.
    EXPECT_STREQ(db.things[1].id, "");
}

// Each copy owns its texts and stages: changing or freeing one leaves the
// other (AddressSanitizer reports a double free otherwise).
TEST_F(ReadTest, CopyDuplicatesOwnedMembers)
{
    // The third generator copies the second, not the first, so it begins as 9, 2, 3. Its three
    // empty Stage blocks pass over those stages unchanged, and the fourth adds a new one.
    ASSERT_EQ(Read("Map { ID = \"MAP01\" Execute = \"a\" Sky Model { Execute = \"b\" } }\n"
                   "Copy Map { Execute = \"c\" }\n"
                   "Generator { Stage { Tics = 1 } Stage { Tics = 2 } Stage { Tics = 3 } }\n"
                   "Copy Generator { Stage { Tics = 9 } }\n"
                   "Copy Generator { Stage {} Stage {} Stage {} Stage { Tics = 4 } }"),
              1)
        << qefError;
    const MapInfoDefinition &first = db.mapInfos[0], &copy = db.mapInfos[1];
    EXPECT_STREQ(copy.id, "MAP01");
    EXPECT_STREQ(first.execute, "a");
    EXPECT_STREQ(copy.execute, "c");
    EXPECT_STREQ(copy.skyModels[0].execute, "b");
    // Compares the pointers, not the texts: the contents are equal, but each map must have its own
    // memory.
    EXPECT_NE(copy.skyModels[0].execute, first.skyModels[0].execute);

    // Collects the tics of one generator's stages, so that count and order are compared in one
    // step.
    auto tics = [&](int32_t g) {
        std::vector<int32_t> values;
        for (int32_t i = 0; i < db.generators[g].stageCount.count; i++)
            values.push_back(db.generators[g].stages[i].tics);
        return values;
    };
    EXPECT_EQ(tics(0), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(tics(1), (std::vector<int32_t>{9, 2, 3}));
    EXPECT_EQ(tics(2), (std::vector<int32_t>{9, 2, 3, 4}));
    // The copy takes over the capacity together with the count, while the line below shows that
    // the array itself is a separate one.
    EXPECT_EQ(db.generators[1].stageCount.capacity, db.generators[0].stageCount.capacity);
    EXPECT_NE(db.generators[1].stages, db.generators[0].stages);
}

//
// Nesting
//

TEST_F(ReadTest, ThirtyNestedTextsAndNoMore)
{
    // Starting at 1 opens one reader fewer than the limit, which leaves a single place for the
    // text read next.
    for (int i = 1; i < QEF_MAX_READERS; i++)
        QEF_InitReader("", "including.qef");
    EXPECT_EQ(Read("Flag { ID = \"deep\" }", "thirtieth.qef"), 1);
    EXPECT_EQ(Count(DK_FLAGS), 1);
    // The read above has given its place back, so this reader takes the last one and the next text
    // must fail.
    QEF_InitReader("", "including.qef");
    // The death test runs the statement in a child process, so the reader stack here is still full
    // and the loop below closes all of it.
    EXPECT_DEATH(Read("Flag {}", "thirty-first.qef"),
                 "QEF_InitReader: Include recursion is too deep.");
    for (int i = 0; i < QEF_MAX_READERS; i++)
        QEF_DoneReader();
}

// A text read in the middle of another keeps the other's place, line and
// push-back.
TEST_F(ReadTest, NestedTextLeavesTheOuterReader)
{
    QEF_InitReader("next\nafter", "outer.qef");
    ASSERT_EQ(QEF_ReadToken(), 1);
    // Puts the word back so that the outer reader holds a pending token while the inner text is
    // read.
    QEF_UnreadToken(qefToken);
    // The condition is true, so the inner text stops before its end. Its unread rest must not leak
    // into the outer one.
    EXPECT_EQ(Read("SkipIf Not -absent Flag {}", "inner.qef"), 1);
    ASSERT_EQ(QEF_ReadToken(), 1);
    EXPECT_STREQ(qefToken, "next");
    ASSERT_EQ(QEF_ReadToken(), 1);
    EXPECT_STREQ(qefToken, "after");
    EXPECT_EQ(QEF_CurrentReader()->line, 2);
    QEF_DoneReader();
}

//
// Files and lumps
//

class FileReadTest : public ReadTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, and TearDown undoes the two in reverse order.
        ReadTest::SetUp();
        sandbox.Begin(temp.path);
    }
    void TearDown() override
    {
        sandbox.End();
        ReadTest::TearDown();
    }

    // Creates a file below the temporary base folder, with the folders on its way, and returns its
    // full path.
    std::string BaseFile(const std::string &rest, const std::string &text)
    {
        std::string path = temp.File(rest);
        Util_MakePath(path.substr(0, path.rfind('/')).c_str());
        Wad_WriteText(path, text);
        return path;
    }

    void LoadWad(const std::vector<WadLump> &lumps)
    {
        // The running number gives each WAD a file of its own; the first is defs0.wad, a name that
        // an error message is compared with later.
        std::string path = temp.File("defs" + std::to_string(wads++) + ".wad");
        // Adding a file may print to standard output; it is captured here to keep it out of the
        // test log and out of a later capture.
        testing::internal::CaptureStdout();
        Wad_Write(path, "PWAD", lumps);
        EXPECT_EQ(W_AddFile(path.c_str(), 0), 1);
        testing::internal::GetCapturedStdout();
    }

    // The result of the call, with what it printed in output.
    int32_t Printing(int32_t (*read)(DefinitionDatabase *, const char *), const char *arg)
    {
        testing::internal::CaptureStdout();
        int32_t ok = read(&db, arg);
        output = testing::internal::GetCapturedStdout();
        return ok;
    }

    TempDir temp;
    FileLayerSandbox sandbox;
    std::string output;
    int wads = 0;
};

TEST_F(FileReadTest, FileThroughEnginePaths)
{
    BaseFile("Defs/Test.qef", "Flag { ID = \"fromfile\" }");
    // The leading brace stands for the base folder. Backslashes and a different case still find
    // the file.
    EXPECT_EQ(QEF_ReadFile(&db, "}Defs\\test.QEF"), 1) << qefError;
    ASSERT_EQ(Count(DK_FLAGS), 1);
    EXPECT_STREQ(db.flags[0].id, "fromfile");
    EXPECT_EQ(QEF_CurrentReader(), nullptr);
}

TEST_F(FileReadTest, FileErrorsNameTheFile)
{
    // A file that is not there, the base folder itself and a folder inside it all give the same
    // error.
    for (const char *path : {"}missing.qef", "}", "}Defs"}) {
        SCOPED_TRACE(path);
        BaseFile("Defs/Other.qef", "");
        qefError[0] = 0;
        EXPECT_EQ(QEF_ReadFile(&db, path), 0);
        // No reader is open yet when opening fails, so the source is a question mark and the line
        // is 0.
        EXPECT_EQ(ErrorMessage(), "Error in ?:\n  Line 0: File can't be opened for reading.");
    }

    BaseFile("Defs/Bad.qef", "Flag {\n  Colour = 1 }");
    EXPECT_EQ(QEF_ReadFile(&db, "}Defs/Bad.qef"), 0);
    EXPECT_EQ(ErrorMessage(),
              "Error in " + temp.path + "/Defs/Bad.qef:\n  Line 2: Unknown label. (Colour)");
}

// A file too large for a text is refused before its memory is taken.
TEST_F(FileReadTest, FilesBeyondTheSizeLimitAreRefused)
{
    std::string path = BaseFile("Defs/Huge.qef", "");
    // Extends the empty file to one byte over the limit without writing that much data.
    ASSERT_EQ(truncate(path.c_str(), (off_t)UTIL_MAX_FILE_SIZE + 1), 0);
    qefError[0] = 0;
    EXPECT_EQ(QEF_ReadFile(&db, "}Defs/Huge.qef"), 0);
    EXPECT_EQ(ErrorMessage(), "Error in ?:\n  Line 0: File is too large to be read.");
}

// The text ends with the lump, though the file goes on: a string cut at the
// lump's end is an error, not the start of the next lump.
TEST_F(FileReadTest, LumpEndsWithoutNul)
{
    static const char withNul[] = "Flag { ID = \"a\" }\0Flag {";
    // The string cut off in lump 1 would be completed by the text of lump 2 if the reader went
    // past the end of its lump.
    LoadWad({{"QX_DEFNS", "Flag { ID = \"lump\" Value = 3 }"},
             {"QX_DEFNS", "Flag { ID = \"ab"},
             {"NEXT", "c\" }"},
             {"QX_DEFNS", std::string(withNul, sizeof(withNul) - 1)}});
    // The lump's data has no terminating NUL of its own, yet its closing brace is the last thing
    // read.
    EXPECT_EQ(QEF_ReadLump(&db, 0), 1) << qefError;
    ASSERT_EQ(Count(DK_FLAGS), 1);
    EXPECT_EQ(db.flags[0].value, 3u);

    EXPECT_EQ(QEF_ReadLump(&db, 1), 0);
    EXPECT_EQ(ErrorMessage(), "Error in " + temp.path + "/defs0.wad:\n  Line 1: Syntax error in "
                                                         "string value.");
    EXPECT_EQ(QEF_ReadLump(&db, 3), 1);  // an earlier NUL ends the text
    // One flag from lump 0, one left behind by the failed lump 1 and one from lump 3, where the
    // text after the NUL is ignored.
    EXPECT_EQ(Count(DK_FLAGS), 3);
    EXPECT_EQ(QEF_CurrentReader(), nullptr);
}

TEST_F(FileReadTest, BadLumpNumbers)
{
    LoadWad({{"QX_DEFNS", "Flag {}"}});
    // The WAD holds a single lump, so 1 is the first number past the end; the last value lies in
    // the range of auxiliary lumps.
    for (int32_t lump : {-1, 1, 1000, AUX_LUMP_BASE + 1}) {
        SCOPED_TRACE(lump);
        qefError[0] = 0;
        EXPECT_EQ(QEF_ReadLump(&db, lump), 0);
        EXPECT_EQ(ErrorMessage(), "Error in ?:\n  Line 0: Bad lump number.");
    }
    EXPECT_EQ(Count(DK_FLAGS), 0);
}

// Data (a lump, a lump standing at a path, a package entry) may include only
// below its own folder; the user's own files may include anything.
TEST_F(FileReadTest, DataIncludesOnlyRelativePaths)
{
    // An absolute path, a path to the parent folder under a condition that holds, and a relative
    // path to a file that does not exist. The flag at the end shows that a refused include does
    // not stop the text.
    const char *includes = "Include \"/no/such/folder/x.qef\" IncludeIf Not -x \"..\\up.qef\"\n"
                           "Include \"sub/ok.qef\" Flag {}";
    LoadWad({{"QX_DEFNS", includes}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(QEF_ReadLump(&db, 0), 1) << qefError;
    output = testing::internal::GetCapturedStdout();
    // Refused paths are printed in parentheses, while the missing relative file passes without a
    // message.
    EXPECT_NE(output.find("(/no/such/folder/x.qef)"), std::string::npos) << output;
    EXPECT_NE(output.find("(..\\up.qef)"), std::string::npos) << output;
    EXPECT_EQ(output.find("ok.qef"), std::string::npos) << output;
    EXPECT_EQ(Count(DK_FLAGS), 1);

    // Makes the lump appear under a file path. It is opened by name like a file, yet the limits
    // for data still apply to it.
    F_AddDirec("QX_DEFNS", "/Defs/FromLump.qef");
    EXPECT_EQ(Printing(QEF_ReadFile, "}Defs/FromLump.qef"), 1) << qefError;
    EXPECT_NE(output.find("(/no/such/folder/x.qef)"), std::string::npos) << output;

    testing::internal::CaptureStdout();
    Zip_Init();
    Pkg_Write(temp.File("defs.pk3"), {{"Defs/Pkg.qef", includes}});
    EXPECT_EQ(W_AddFile(temp.File("defs.pk3").c_str(), 0), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Printing(QEF_ReadFile, "}Defs/Pkg.qef"), 1) << qefError;
    EXPECT_NE(output.find("(/no/such/folder/x.qef)"), std::string::npos) << output;
    testing::internal::CaptureStdout();
    Zip_Shutdown();
    testing::internal::GetCapturedStdout();

    // The same text as an ordinary file on disk: its includes find nothing, but none is refused.
    BaseFile("Defs/Own.qef", includes);
    EXPECT_EQ(Printing(QEF_ReadFile, "}Defs/Own.qef"), 1) << qefError;
    EXPECT_EQ(output.find("only relative paths"), std::string::npos) << output;
    // One flag each from the lump, the lump at a path, the package entry and the user's file.
    EXPECT_EQ(Count(DK_FLAGS), 4);
}

}  // namespace
