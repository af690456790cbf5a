// QEF lexer: tokens, comments and line counts, strings, numbers, flag
// expressions, labels, the reader stack and its push-back, conditions,
// includes from restricted texts and the error text.
#include "defs/def_lex.h"

#include "core/m_args.h"
#include "core/qx_game.h"
#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A reader over a text for the length of a test.
struct LexText {
    // The version is written into the reader right after it is pushed and before any token is
    // read, since version 5 and version 6 texts read a semicolon in a label differently.
    explicit LexText(const char *text, const char *name = "test.qef", int32_t version = 6)
    {
        QEF_InitReader(text, name);
        QEF_CurrentReader()->version = version;
    }
    // Popping in the destructor keeps the reader stack balanced even when a failed ASSERT leaves
    // the test early, and lets an inner scope hand reading back to the outer text.
    ~LexText() { QEF_DoneReader(); }
};

// Drains the current reader until QEF_ReadToken returns 0. Each token is copied into a string
// because qefToken is one shared buffer that the next read overwrites. Some tests call this just
// to move the reader to its end.
std::vector<std::string> AllTokens()
{
    std::vector<std::string> tokens;
    while (QEF_ReadToken())
        tokens.push_back(qefToken);
    return tokens;
}

class LexTest : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        // The result is dropped on purpose: text printed before the test must not turn up in a
        // later comparison of the console output.
        TakeConsoleText();
    }
    void TearDown() override
    {
        TakeConsoleText();
        // A reader left on the stack would become the current one for the next test and use up one
        // of the QEF_MAX_READERS places.
        EXPECT_EQ(QEF_CurrentReader(), nullptr);
    }
};

//
// Tokens and comments
//

struct TokenCase {
    const char *name;
    const char *text;
    std::vector<std::string> tokens;
    int32_t line;  // after the last token
};

// Kept at namespace scope because the table below stores its c_str(), and defined above the table
// because globals in one source file are initialized from top to bottom.
const std::string longWordText = "x " + std::string(200, 'w') + " y";

// Lines count from 1 and each line end adds one, CRLF counting once, so three line ends give 4. In
// the case without nesting, the first <# closes the comment, "a" is read, the second "<" is a
// token of its own and "#b" starts a line comment. The 200-character word is cut to 127 and its
// rest is dropped, not returned as a second token.
const TokenCase tokenCases[] = {
    {"specials", "abc=1 {x|y}*;\"", {"abc", "=", "1", "{", "x", "|", "y", "}", "*", ";", "\""}, 1},
    {"line comment", "a#b c\nd", {"a", "d"}, 2},
    {"comment ends a word", "abc#x\ny", {"abc", "y"}, 2},
    {"block comment spans lines", "#>x\ny<#z", {"z"}, 2},
    {"block comments do not nest", "#> #> <# a <#b\nc", {"a", "<", "c"}, 2},
    {"empty comment line", "#\na", {"a"}, 2},
    {"LF lines", "a\nb\n#c\nd", {"a", "b", "d"}, 4},
    {"CRLF lines", "a\r\nb\r\n#c\r\nd", {"a", "b", "d"}, 4},
    {"CR before a word end", "ab\r\ncd", {"ab", "cd"}, 2},
    {"unclosed block comment", "a #> b\nc", {"a"}, 2},
    {"only comments", "# x\n#> y <#", {}, 2},
    {"empty", "", {}, 1},
    {"long word cut", longWordText.c_str(), {"x", std::string(127, 'w'), "y"}, 1},
    {"bytes above 127", "\xe4\xf6=\xff", {"\xe4\xf6", "=", "\xff"}, 1},
};

TEST_F(LexTest, TokenTable)
{
    for (const TokenCase &c : tokenCases) {
        SCOPED_TRACE(c.name);
        LexText text(c.text);
        EXPECT_EQ(AllTokens(), c.tokens);
        EXPECT_EQ(QEF_CurrentReader()->line, c.line);
        EXPECT_EQ(QEF_ReadToken(), 0);  // the end stays the end
    }
}

TEST_F(LexTest, EndLeavesTheTokenBuffer)
{
    // At the end the buffer still holds the last token, so a caller has to go by the return value
    // and not by qefToken.
    LexText text("last");
    ASSERT_EQ(QEF_ReadToken(), 1);
    EXPECT_EQ(QEF_ReadToken(), 0);
    EXPECT_STREQ(qefToken, "last");
    EXPECT_EQ(QEF_UnreadChar('x'), 0);  // no effect once at the end
    EXPECT_EQ(QEF_NextChar(), 0);
}

TEST_F(LexTest, PushBackHoldsOneToken)
{
    LexText text("b");
    QEF_UnreadToken("first");
    // There is a single push-back slot, so "second" replaces "first", and the text's own "b"
    // follows it.
    QEF_UnreadToken("second");
    EXPECT_EQ(AllTokens(), (std::vector<std::string>{"second", "b"}));
}

// An included text neither sees nor leaves the push-back of the text that
// includes it.
TEST_F(LexTest, PushBackBelongsToItsReader)
{
    LexText outer("after");
    // This token waits in the outer reader while the inner one is on top, and comes out before
    // "after" once the inner reader is popped.
    QEF_UnreadToken("outer");
    {
        LexText inner("inner");
        EXPECT_EQ(AllTokens(), std::vector<std::string>{"inner"});
        // Pushed back after the inner text has ended and dropped with its reader, so it must not
        // show up in the outer text.
        QEF_UnreadToken("left by the inner text");
    }
    EXPECT_EQ(AllTokens(), (std::vector<std::string>{"outer", "after"}));
}

TEST_F(LexTest, SourceNameIsCopied)
{
    std::string name = "first.qef";
    LexText text("a\nb", name.c_str());
    // Changes the caller's string while the reader is still in use; the error below can name
    // first.qef only if the reader holds its own copy.
    name.assign(100, 'z');
    AllTokens();
    QEF_SetErrorArg("Unknown label.", "Foo");
    EXPECT_STREQ(qefError, "Error in first.qef:\n  Line 2: Unknown label. (Foo)");
}

TEST_F(LexTest, ErrorWithoutReader)
{
    QEF_SetError("Bad lump number.");
    EXPECT_STREQ(qefError, "Error in ?:\n  Line 0: Bad lump number.");
}

TEST_F(LexTest, ThirtyNestedTextsAndNoMore)
{
    for (int i = 0; i < QEF_MAX_READERS; i++)
        QEF_InitReader("t", "nested.qef");
    // A full stack still reads normally; it is the next push that ends the program.
    EXPECT_EQ(QEF_ReadToken(), 1);
    // The death test runs its statement in a child process, so this process still has exactly
    // QEF_MAX_READERS readers to pop afterwards.
    EXPECT_DEATH(QEF_InitReader("t", "one too many.qef"),
                 "QEF_InitReader: Include recursion is too deep.");
    for (int i = 0; i < QEF_MAX_READERS; i++)
        QEF_DoneReader();
}

//
// Strings
//

struct StringCase {
    const char *name;
    const char *text;
    // Counts the terminating zero: a capacity of 32 stores at most 31 characters.
    size_t capacity;
    int32_t doubleQuotes;
    int32_t ok;
    // Null means the buffer is not checked, as for a string that breaks off midway; "keep" means
    // the read must leave the buffer untouched.
    const char *stored;
    const char *next;  // the token after the string
};

const std::string fortyChars(40, 's');
const std::string quotedForty = "\"" + fortyChars + "\" next";
const std::string thirtyOneChars(31, 's');

// A line end inside a string is removed together with the white space after it, so "ab", a line
// end, three spaces and "cd" give "abcd". Just the escaped quote and the escaped backslash are
// decoded; \q and \n stay as two characters. A string too long for the field is cut but still read
// up to its closing quote, so the next token is "next".
const StringCase stringCases[] = {
    {"escaped quote", "\"a\\\"b\" next", 32, 0, 1, "a\"b", "next"},
    {"escaped backslash", "\"a\\\\b\"", 32, 0, 1, "a\\b", nullptr},
    {"other escapes stay", "\"a\\qb\\n\"", 32, 0, 1, "a\\qb\\n", nullptr},
    {"joined lines", "\"ab\n   cd\"", 32, 0, 1, "abcd", nullptr},
    {"joined CRLF lines", "\"ab\r\n\t\r\n cd\"", 32, 0, 1, "abcd", nullptr},
    {"backslash before a line end", "\"a\\\n  b\"", 32, 0, 1, "a\\b", nullptr},
    {"doubled quotes", "\"say \\\"hi\\\"\"", 32, 1, 1, "say \"\"hi\"\"", nullptr},
    {"cut to the field", quotedForty.c_str(), 32, 0, 1, thirtyOneChars.c_str(), "next"},
    {"special characters inside", "\"{a=b;}#c\"", 32, 0, 1, "{a=b;}#c", nullptr},
    {"empty", "\"\" next", 32, 0, 1, "", "next"},
    {"not opened", "abc", 32, 0, 0, "keep", nullptr},
    {"end inside", "\"abc", 32, 0, 0, nullptr, nullptr},
    {"end after a backslash", "\"abc\\", 32, 0, 0, nullptr, nullptr},
};

TEST_F(LexTest, StringTable)
{
    for (const StringCase &c : stringCases) {
        SCOPED_TRACE(c.name);
        LexText text(c.text);
        char buffer[64] = "keep";
        // The reader trusts the capacity it is given, so a new case with a larger one has to stop
        // here before it can write past the buffer.
        ASSERT_LE(c.capacity, sizeof(buffer));
        EXPECT_EQ(QEF_ReadStringEx(buffer, c.capacity, 0, c.doubleQuotes), c.ok);
        if (c.stored) {
            EXPECT_STREQ(buffer, c.stored);
        }
        if (c.next) {
            ASSERT_EQ(QEF_ReadToken(), 1);
            EXPECT_STREQ(qefToken, c.next);
        }
    }
}

TEST_F(LexTest, StringLinesAreCounted)
{
    LexText text("\"a\n b\r\n c\" d");
    char buffer[8];
    ASSERT_EQ(QEF_ReadString(buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(QEF_CurrentReader()->line, 3);
}

TEST_F(LexTest, StringAllocReplacesOrKeeps)
{
    // Starts as an allocated text because the first read puts a new one in its place. The second
    // read meets an unclosed string and must leave the pointer on the text it already had.
    char *text = QEF_DupText("old");
    {
        LexText lex("\"new text\" \"cut");
        ASSERT_EQ(QEF_ReadStringAlloc(&text), 1);
        EXPECT_STREQ(text, "new text");
        EXPECT_EQ(QEF_ReadStringAlloc(&text), 0);
        EXPECT_STREQ(text, "new text");
    }
    std::free(text);
}

TEST_F(LexTest, StringAllocHoldsLongTexts)
{
    std::string body(100000, 'q');
    std::string quoted = "\"" + body + "\"";
    char *text = nullptr;
    {
        // The reader is gone before the comparison, so the allocated text has to stand on its own
        // and belongs to the caller, who frees it.
        LexText lex(quoted.c_str());
        ASSERT_EQ(QEF_ReadStringAlloc(&text), 1);
    }
    EXPECT_EQ(text, body);
    std::free(text);
}

//
// Numbers
//

struct NumberCase {
    const char *text;
    int32_t asInt;
    uint32_t asUnsigned;
    uint8_t asByte;
    float asFloat;
};

// Integers follow the C prefixes, so "010" is 8 and "089" stops at the 8 and gives 0, while floats
// read decimal only. Signed values clamp to the int32 range. Unsigned ones wrap when negative,
// -2147483649 giving 0x7FFFFFFF, but saturate beyond 32 bits. The byte is the low eight bits of
// the unsigned value: 2147483648 gives 0, where the clamped INT32_MAX would give 0xFF.
const NumberCase numberCases[] = {
    {"16", 16, 16, 16, 16},
    {"0x10", 16, 16, 16, 0},
    {"0X1f", 31, 31, 31, 0},
    {"010", 8, 8, 8, 10},
    {"089", 0, 0, 0, 89},
    {"abc", 0, 0, 0, 0},
    {"0x", 0, 0, 0, 0},
    {"12abc", 12, 12, 12, 12},
    {"+7", 7, 7, 7, 7},
    {"-5", -5, 0xFFFFFFFBu, 0xFB, -5},
    {"256", 256, 256, 0, 256},
    {"2147483648", INT32_MAX, 0x80000000u, 0, 2147483648.f},
    {"-2147483648", INT32_MIN, 0x80000000u, 0, -2147483648.f},
    {"-2147483649", INT32_MIN, 0x7FFFFFFFu, 0xFF, -2147483649.f},
    {"4294967295", INT32_MAX, UINT32_MAX, 0xFF, 4294967295.f},
    {"99999999999999999999", INT32_MAX, UINT32_MAX, 0xFF, 1e20f},
    {"-99999999999", INT32_MIN, UINT32_MAX, 0xFF, -99999999999.f},
    {"0xFFFFFFFFFF", INT32_MAX, UINT32_MAX, 0xFF, 0},
    {"1.5e2", 1, 1, 1, 150},
    {"-.5", 0, 0, 0, -.5f},
    {"2.5E-1x", 2, 2, 2, .25f},
    {"1e", 1, 1, 1, 1},
    {"nan", 0, 0, 0, 0},
    {"inf", 0, 0, 0, 0},
};

TEST_F(LexTest, NumberTable)
{
    for (const NumberCase &c : numberCases) {
        SCOPED_TRACE(c.text);
        // The start values differ from the 0 that many cases expect, so a read that returned 1
        // without storing anything would show.
        int32_t asInt = -1, asUnsigned = -1;
        uint8_t asByte = 1;
        float asFloat = -1;
        // Each read takes one token, so the number is repeated once for each of the four reads.
        std::string four = std::string(c.text) + " " + c.text + " " + c.text + " " + c.text;
        {
            LexText text(four.c_str());
            ASSERT_EQ(QEF_ReadInt(&asInt, 0), 1);
            ASSERT_EQ(QEF_ReadInt(&asUnsigned, 1), 1);
            ASSERT_EQ(QEF_ReadByte(&asByte), 1);
            ASSERT_EQ(QEF_ReadFloat(&asFloat), 1);
        }
        EXPECT_EQ(asInt, c.asInt);
        EXPECT_EQ((uint32_t)asUnsigned, c.asUnsigned);
        EXPECT_EQ(asByte, c.asByte);
        EXPECT_FLOAT_EQ(asFloat, c.asFloat);
    }
}

TEST_F(LexTest, MissingNumbers)
{
    struct {
        const char *text;
        // The lambdas capture nothing and so convert to this plain function pointer, which lets
        // one table cover three readers with different output types.
        int32_t (*read)();
        const char *message;
    } cases[] = {
        {"; 1", [] { int32_t v; return QEF_ReadInt(&v, 0); }, "Line 1: Missing integer value."},
        {"\n;", [] { uint8_t v; return QEF_ReadByte(&v); }, "Line 2: Missing integer value."},
        {";", [] { float v; return QEF_ReadFloat(&v); }, "Line 1: Missing float value."},
        {"# end", [] { int32_t v; return QEF_ReadInt(&v, 1); }, "Missing integer value."},
        {"", [] { float v; return QEF_ReadFloat(&v); }, "Missing float value."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        LexText text(c.text);
        // Cleared for each case, or the message left by the case before could satisfy the search.
        qefError[0] = 0;
        EXPECT_EQ(c.read(), 0);
        EXPECT_NE(std::strstr(qefError, c.message), nullptr) << qefError;
    }
}

TEST_F(LexTest, ByteLists)
{
    // The count limits what is stored, not what is read: of {1 2 3 4 5} with a count of 2, two
    // bytes are kept and the rest is skipped up to the brace. Values are cut to a byte, so 300
    // becomes 300 - 256 = 44. An unclosed list and an empty text still return 1.
    struct {
        const char *text;
        int32_t count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"{1 2 3} next", 8, {1, 2, 3, 0, 0, 0, 0, 0}},
        {"= {1 2 3 4 5} next", 2, {1, 2}},
        {"{ 300 0x10 } next", 2, {44, 16}},
        {"{ } next", 2, {0, 0}},
        {"{ 1 2", 4, {1, 2, 0, 0}},
        {"", 2, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        LexText text(c.text);
        // The vector starts zeroed, so the expected zeros after a short list hold whether the
        // reader writes them or leaves those bytes alone.
        std::vector<uint8_t> bytes(c.bytes.size());
        EXPECT_EQ(QEF_ReadSelskins(bytes.data(), c.count), 1);
        EXPECT_EQ(bytes, c.bytes);
        if (std::strstr(c.text, "next")) {
            EXPECT_EQ(AllTokens(), std::vector<std::string>{"next"});
        }
    }
}

//
// Flags
//

class FlagTest : public LexTest {
protected:
    DefinitionDatabase db;
    void SetUp() override
    {
        LexTest::SetUp();
        QEF_Init(&db);
        // The same letters exist with and without the prefix under different bits, so a result
        // shows which name was looked up: "a" is 1 as mf_a and 4 as plain a.
        QEF_AddFlag(&db, "mf_a", 1);
        QEF_AddFlag(&db, "mf_b", 2);
        QEF_AddFlag(&db, "a", 4);
        QEF_AddFlag(&db, "b", 8);
        QEF_AddFlag(&db, "c", 16);
        QEF_AddFlag(&db, "c", 32);  // the newest wins
        QEF_AddFlag(&db, std::string(31, 'f').c_str(), 64);
        qefFlagDatabase = &db;
    }
    void TearDown() override
    {
        // Cleared before the database is destroyed so that the global pointer does not outlive
        // what it points to.
        qefFlagDatabase = nullptr;
        QEF_Destroy(&db);
        LexTest::TearDown();
    }
};

TEST_F(FlagTest, Expressions)
{
    // Words in a quoted string are looked up as written, so "a b" is 4 | 8 = 12. Unquoted names
    // joined by | get the prefix first, so a|b becomes mf_a | mf_b = 3. Bits are ORed and not
    // added: naming a twice changes nothing. A missing closing quote fails and stores 0.
    struct {
        const char *text;
        const char *prefix;
        int32_t ok;
        uint32_t value;
        std::vector<std::string> rest;
    } cases[] = {
        {"\"a b\" next", "mf_", 1, 12, {"next"}},
        {"\"  a\tmf_b \"", "mf_", 1, 6, {}},
        {"a|b next", "mf_", 1, 3, {"next"}},
        {"a | b | a", "mf_", 1, 3, {}},
        {"a next", "mf_", 1, 1, {"next"}},
        {"a", "mf_", 1, 1, {}},
        {"a|", "mf_", 1, 1, {}},
        {"a|b", nullptr, 1, 12, {}},
        {"c", nullptr, 1, 32, {}},
        {"C", nullptr, 1, 0, {}},
        {"", "mf_", 1, 0, {}},
        {"\"a b", "mf_", 0, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        LexText text(c.text);
        // No case expects 99, so a call that left the value alone would show, in the failing case
        // too.
        uint32_t value = 99;
        EXPECT_EQ(QEF_ReadFlags(&value, c.prefix), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(AllTokens(), c.rest);
    }
    TakeConsoleText();
}

TEST_F(FlagTest, UndefinedNames)
{
    LexText text("x|a");
    uint32_t value;
    // An unknown name adds no bits and does not fail the read. The warning gives the name with its
    // prefix, as it was looked up.
    EXPECT_EQ(QEF_ReadFlags(&value, "mf_"), 1);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(TakeConsoleText(), "Def_GetFlagValue: Undefined flag 'mf_x'.\n");
}

TEST_F(FlagTest, EvalFlagsWords)
{
    // Space, tab and line feed all separate words, and the newest c counts: 4 | 8 | 32.
    EXPECT_EQ(Def_EvalFlags(" a\tb\n c "), 4u | 8u | 32u);
    EXPECT_EQ(Def_EvalFlags(""), 0u);
    EXPECT_EQ(Def_EvalFlags(nullptr), 0u);
    EXPECT_EQ(Def_EvalFlags(std::string(31, 'f').c_str()), 64u);
    EXPECT_EQ(TakeConsoleText(), "");

    // A word longer than the 67 characters a flag name may have never
    // matches, however long it is.
    std::string longName(500, 'f');
    EXPECT_EQ(Def_EvalFlags(("a " + longName).c_str()), 4u);
    std::string printed = TakeConsoleText();
    std::erase(printed, '\n');  // the console wraps long lines
    EXPECT_EQ(printed, "Def_GetFlagValue: Undefined flag '" + longName + "'.");
}

TEST_F(FlagTest, NoDatabaseDefinesNothing)
{
    // Replaces the pointer set in SetUp; a lookup without a database must take the same path as an
    // unknown name, giving 0 and a warning.
    qefFlagDatabase = nullptr;
    EXPECT_EQ(Def_GetFlagValue("a"), 0u);
    EXPECT_EQ(TakeConsoleText(), "Def_GetFlagValue: Undefined flag 'a'.\n");
}

//
// Labels
//

struct LabelCase {
    const char *name;
    const char *text;
    int32_t version;
    int32_t ok;
    const char *label;  // or the error
    const char *token;
};

// Sixty words of five characters make 300, more than a label can hold. The lambda runs once at
// start-up, before the table below takes the string's c_str().
const std::string manyWords = [] {
    std::string words;
    for (int i = 0; i < 60; i++)
        words += "word ";
    return words + "=";
}();

// Words are joined by one space whatever separated them, and the = or { that ends the label stays
// in qefToken for the caller. A closing brace becomes the label itself and the words before it are
// dropped, which tells the caller that the block has ended.
const LabelCase labelCases[] = {
    {"words joined", "Spawn   state\t= 1", 6, 1, "Spawn state", "="},
    {"before a brace", "Md2 {", 6, 1, "Md2", "{"},
    {"closing brace", "a b } c", 6, 1, "}", "}"},
    {"semicolon ignored", "a ; b =", 6, 1, "a b", "="},
    {"semicolon in version 5", "a ; b =", 5, 0, "Label without value.", nullptr},
    {"end of the text", "a b", 6, 0, "Unexpected end of file.", nullptr},
    {"nothing before the =", "= 1", 6, 1, "", "="},
    {"long label cut", manyWords.c_str(), 6, 1, nullptr, "="},
};

TEST_F(LexTest, LabelTable)
{
    for (const LabelCase &c : labelCases) {
        SCOPED_TRACE(c.name);
        LexText text(c.text, "test.qef", c.version);
        // Filled beforehand so that the case with nothing before the = proves the label is emptied
        // and not just left alone.
        char label[QEF_TOKEN_SIZE] = "junk";
        EXPECT_EQ(QEF_ReadLabel(label), c.ok);
        if (!c.ok) {
            // For a failing case the label field holds the error. The two failing cases expect
            // different messages, so one left from the first cannot pass for the second.
            EXPECT_NE(std::strstr(qefError, c.label), nullptr) << qefError;
        } else if (c.label) {
            EXPECT_STREQ(label, c.label);
        } else {
            EXPECT_EQ(std::strlen(label), (size_t)QEF_TOKEN_SIZE - 1);
        }
        if (c.token) {
            EXPECT_STREQ(qefToken, c.token);
        }
    }
}

//
// Conditions and includes
//

// The game's values: the mode text, or none.
const char *testGameMode;

// Stands in for the game's value callback. The mode is handed over as a pointer inside an
// intptr_t, and a null mode looks the same as an unknown value, 0.
intptr_t TestGameValue(int32_t id)
{
    return id == GAME_VALUE_MODE ? (intptr_t)testGameMode : 0;
}

TEST_F(LexTest, Conditions)
{
    const char *argv[] = {"quellmar", "-nosound", "-file", "doom2"};
    Arg_Startup(4, argv);
    // The links are global, so they are saved whole and put back at the end. The loop uses EXPECT
    // and not ASSERT, so a failing case still reaches that clean-up.
    GameLinks savedGame = gameLinks;
    gameLinks.getGameValue = TestGameValue;
    // The result is 1 when the condition's truth equals the expected value, so each condition can
    // be asked both ways. A leading dash looks for a command line option; other texts are compared
    // with the whole game mode, both without regard to case. "doom" therefore does not match
    // "doom2", and a null or empty mode matches no name.
    struct {
        const char *mode;
        const char *condition;
        int32_t expected;
        int32_t result;
    } cases[] = {
        {"doom2", "-nosound", 1, 1}, {"doom2", "-NOSOUND", 1, 1}, {"doom2", "-nosound", 0, 0},
        {"doom2", "-nomusic", 1, 0}, {"doom2", "-nomusic", 0, 1}, {"doom2", "!x", 1, 0},
        {"doom2", "!x", 0, 1},       {"doom2", "", 1, 0},         {"doom2", "", 0, 1},
        {"doom2", "doom2", 1, 1},    {"doom2", "DOOM2", 1, 1},    {"doom2", "doom2", 0, 0},
        {"doom2", "heretic", 1, 0},  {"doom2", "heretic", 0, 1},  {"doom2", "doom", 1, 0},
        {"2", "2", 1, 1},            {nullptr, "doom2", 1, 0},    {"", "doom2", 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.condition) + (c.expected ? " holds" : " does not hold") +
                     " in mode " + (c.mode ? c.mode : "null"));
        testGameMode = c.mode;
        EXPECT_EQ(QEF_CheckCondition(c.condition, c.expected), c.result);
    }
    gameLinks = savedGame;
    Arg_FreeAll();
}

TEST_F(LexTest, RestrictedTextsIncludeOnlyRelativePaths)
{
    DefinitionDatabase db;
    QEF_Init(&db);
    // Both kinds of slash count, at the start and around a ".." component. Two dots are refused
    // only as a whole component, so "x..y/..z.qef" passes while "a/../../b.qef" does not. A
    // leading } or > is refused as well, since such a path is not relative to the including text.
    struct {
        const char *path;
        int32_t refused;
    } cases[] = {
        {"/etc/passwd", 1},  {"\\abs.qef", 1},      {"../up.qef", 1},    {"a/../../b.qef", 1},
        {"a\\..\\b.qef", 1}, {"}Defs/x.qef", 1},    {">x.qef", 1},       {"..", 1},
        {"sub/x.qef", 0},    {"x..y/..z.qef", 0},   {"./x.qef", 0},      {"*.qef", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        LexText text("", "/data/pwad.wad");
        // The restriction is a property of the reader, so it has to be set again for each case's
        // new reader.
        QEF_CurrentReader()->restricted = 1;
        // Gives the token a known content, so the check after the call shows that an include
        // empties it whether the path was refused or not.
        std::strcpy(qefToken, "Include");
        QEF_Include(&db, c.path, "/data/");
        EXPECT_STREQ(qefToken, "");
        std::string printed = TakeConsoleText();
        EXPECT_EQ(printed.find("only relative paths") != std::string::npos, c.refused) << printed;
    }
    QEF_Destroy(&db);
}

TEST_F(LexTest, IncludePathTooLong)
{
    DefinitionDatabase db;
    QEF_Init(&db);
    LexText text("", "main.qef");
    // The directory adds 102 characters to these 200. The 302-character path has to be reported
    // and not cut to a different file name.
    std::string name(200, 'n');
    QEF_Include(&db, name.c_str(), ("/" + std::string(100, 'd') + "/").c_str());
    EXPECT_NE(TakeConsoleText().find("QEF_Include: Path too long"), std::string::npos);
    QEF_Destroy(&db);
}

}  // namespace
