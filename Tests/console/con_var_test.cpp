// The console registry: sorted tables, lookups, getters and setters, the
// variable step of the command line, aliases and the freeing at shutdown.
#include "console/con_var.h"

#include "console/con_print.h"
#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tests in this fixture register the addresses of their own local variables with the console's
// global tables, and the Con_Shutdown in TearDown empties those tables before the next test.
// TearDown runs after the test body's locals are gone, so a test that leaves console-owned text in
// a local calls Con_Shutdown itself while the local still lives.
class ConsoleRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        Con_ClearBuffer();
    }
    void TearDown() override
    {
        Con_Shutdown();
        // The setting tests switch this per case; putting it back keeps their last choice from
        // changing what a later test prints.
        conVarSilent = 1;
    }
};

// The names of a table in its order.
template <typename Record>
std::vector<std::string> Names(Record *(*table)(int32_t *))
{
    int32_t count;
    Record *records = table(&count);
    // The names are copied into strings, so the list stays usable even if the records are later
    // moved or freed.
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; i++)
        names.push_back(records[i].name);
    return names;
}

// A handler for commands that are only looked up here, so it ignores its arguments.
int32_t Succeeds(int32_t, char **)
{
    return 1;
}

// The mixed cases tell a case-blind sort from a byte sort, which would put every capital first:
// "ALPHA-2", "Beta", "alpha", "gamma". Of two names where one begins the other, the shorter comes
// first.
TEST_F(ConsoleRegistry, TablesStaySortedAndLookupsIgnoreCase)
{
    uint8_t b = 0;
    int32_t i = 0;
    float f = 0;
    const CVar vars[] = {
        {"Beta", 0, CVT_BYTE, &b, 0, 1, "b"},
        {"alpha", 0, CVT_INT, &i, 0, 1, "a"},
        {"ALPHA-2", 0, CVT_FLOAT, &f, 0, 1, "a2"},
        {"gamma", 0, CVT_NULL, nullptr, 0, 0, nullptr},
        {nullptr, 0, CVT_INT, &i, 0, 1, "never registered"},
        {"after-the-end", 0, CVT_INT, &i, 0, 1, "not reached"},
    };
    Con_AddVariableList(vars);
    EXPECT_EQ(Names(Con_VariableTable),
              (std::vector<std::string>{"alpha", "ALPHA-2", "Beta", "gamma"}));
    int32_t count;
    // Comparing pointers shows that the lookup returns the table's own record, not a copy.
    EXPECT_EQ(Con_GetVariable("ALPHA"), Con_VariableTable(&count));
    EXPECT_STREQ(Con_GetVariable("beta")->help, "b");
    EXPECT_STREQ(Con_GetVariable("GAMMA")->help, "");  // a null help becomes empty
    // A lookup needs the whole name; the start of one finds nothing.
    EXPECT_EQ(Con_GetVariable("alph"), nullptr);
    EXPECT_EQ(Con_GetVariable("after-the-end"), nullptr);

    const CCmd cmds[] = {{"Zed", Succeeds, "z"},
                         {"echo", Succeeds, "e"},
                         {"EXEC", Succeeds, "x"},
                         {nullptr, nullptr, nullptr}};
    Con_AddCommandList(cmds);
    EXPECT_EQ(Names(Con_CommandTable), (std::vector<std::string>{"echo", "EXEC", "Zed"}));
    EXPECT_STREQ(Con_GetCommand("zED")->help, "z");
    EXPECT_TRUE(Con_IsCallable("Exec"));
    EXPECT_FALSE(Con_IsCallable("alpha"));  // a variable is not callable
}

// Registering a name again neither replaces nor rejects the earlier record. The lookup keeps
// finding the older one, so the value read is 1 and the second variable cannot be reached by name.
TEST_F(ConsoleRegistry, SecondRegistrationOfANameAddsAnEntry)
{
    int32_t first = 1, second = 2;
    const CVar a = {"twice", 0, CVT_INT, &first, 0, 9, "first"};
    const CVar b = {"TWICE", 0, CVT_INT, &second, 0, 9, "second"};
    Con_AddVariable(&a);
    Con_AddVariable(&b);
    EXPECT_EQ(Names(Con_VariableTable).size(), 2u);
    EXPECT_EQ(Con_GetInteger("twice"), 1);  // the first in table order
}

// One stored value and what each of the four getters must make of it. The type decides which of
// the value fields is used; the others are ignored.
struct GetterCase {
    const char *what;
    int32_t type;
    uint8_t byteValue;
    int32_t intValue;
    float floatValue;
    const char *text;
    int32_t asInt;
    float asFloat;
    uint8_t asByte;
    const char *asString;
};

// Integers and bytes are cut to 8 bits for Con_GetByte: 300 gives 300 - 256 = 44 and -1 gives 255.
// Floats are truncated toward zero first, so -2.75 becomes -2 and then 254. Values too large for
// an int stop at INT32_MAX, whose low 8 bits are 255. Text read as an integer honours the 0x and 0
// prefixes, but read as a float it is decimal only: "010" is 8 or 10, and "0x10" is 16 or 0.
const GetterCase getterCases[] = {
    {"byte", CVT_BYTE, 200, 0, 0, nullptr, 200, 200, 200, ""},
    {"int", CVT_INT, 0, 300, 0, nullptr, 300, 300, 44, ""},
    {"negative int", CVT_INT, 0, -1, 0, nullptr, -1, -1, 255, ""},
    {"float", CVT_FLOAT, 0, 0, 2.75f, nullptr, 2, 2.75f, 2, ""},
    {"negative float", CVT_FLOAT, 0, 0, -2.75f, nullptr, -2, -2.75f, 254, ""},
    {"huge float", CVT_FLOAT, 0, 0, 1e20f, nullptr, INT32_MAX, 1e20f, 255, ""},
    {"hex text", CVT_CHARPTR, 0, 0, 0, "0x10", 16, 0, 16, "0x10"},
    {"octal text", CVT_CHARPTR, 0, 0, 0, "010", 8, 10, 8, "010"},
    {"decimal text", CVT_CHARPTR, 0, 0, 0, " 1.5", 1, 1.5f, 1, " 1.5"},
    {"saturated text", CVT_CHARPTR, 0, 0, 0, "99999999999", INT32_MAX, 1e11f, 255, "99999999999"},
    {"word", CVT_CHARPTR, 0, 0, 0, "word", 0, 0, 0, "word"},
    {"null text", CVT_CHARPTR, 0, 0, 0, nullptr, 0, 0, 0, ""},
    {"no value", CVT_NULL, 0, 0, 0, nullptr, 0, 0, 0, ""},
};

TEST_F(ConsoleRegistry, GettersConvertEveryType)
{
    for (const GetterCase &c : getterCases) {
        SCOPED_TRACE(c.what);
        uint8_t b = c.byteValue;
        int32_t i = c.intValue;
        float f = c.floatValue;
        char *text = const_cast<char *>(c.text);
        // Indexed by the variable's type, so the order must follow the values of the CVT_
        // constants: null, byte, int, float, text.
        void *address[] = {nullptr, &b, &i, &f, &text};
        const CVar var = {"v", 0, c.type, address[c.type], 0, 0, ""};
        Con_AddVariable(&var);
        EXPECT_EQ(Con_GetInteger("V"), c.asInt);
        EXPECT_FLOAT_EQ(Con_GetFloat("V"), c.asFloat);
        EXPECT_EQ(Con_GetByte("V"), c.asByte);
        EXPECT_STREQ(Con_GetString("V"), c.asString);
        // Every case reuses the name "v". Without this the next registration would only add a
        // second entry, and the getters would go on reading the first case.
        Con_Shutdown();
    }
    // An unknown name reads as zero or as an empty string, never as a null pointer.
    EXPECT_EQ(Con_GetInteger("missing"), 0);
    EXPECT_EQ(Con_GetFloat("missing"), 0);
    EXPECT_EQ(Con_GetByte("missing"), 0);
    EXPECT_STREQ(Con_GetString("missing"), "");
}

// The limits given at registration bind only console input. Code may store 500 in a variable
// limited to 100, while the read-only flag holds for all three setters.
TEST_F(ConsoleRegistry, CodeSettersIgnoreLimitsButNotReadOnly)
{
    uint8_t b = 0;
    int32_t i = 0, locked = 7;
    float f = 0;
    const char *text = "module text";
    const CVar vars[] = {
        {"b", 0, CVT_BYTE, &b, 0, 1, ""},
        {"i", 0, CVT_INT, &i, 0, 100, ""},
        {"f", 0, CVT_FLOAT, &f, 0, 1, ""},
        {"t", 0, CVT_CHARPTR, &text, 0, 0, ""},
        {"locked", CVF_READ_ONLY, CVT_INT, &locked, 0, 100, ""},
        {nullptr, 0, 0, nullptr, 0, 0, nullptr},
    };
    Con_AddVariableList(vars);

    // The byte keeps the low 8 bits: 257 - 256 = 1.
    Con_SetInteger("b", 257);
    Con_SetInteger("i", 500);
    Con_SetInteger("f", 3);
    // A number set on a text variable is dropped, leaving the text alone and printing nothing.
    Con_SetInteger("t", 5);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(i, 500);
    EXPECT_EQ(f, 3.0f);
    EXPECT_STREQ(text, "module text");

    Con_SetFloat("b", -1.0f);  // truncated, then the low 8 bits
    // Truncation goes toward zero, so -2.9 is stored as -2, below the minimum of 0.
    Con_SetFloat("i", -2.9f);
    Con_SetFloat("f", 0.25f);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 0.25f);
    Con_SetFloat("i", 1e30f);
    EXPECT_EQ(i, INT32_MAX);
    EXPECT_EQ(TakeConsoleText(), "");

    Con_SetInteger("locked", 1);
    Con_SetFloat("locked", 2);
    // The variable is an int, and setting a string on one is otherwise fatal. Getting the refusal
    // here shows that the read-only test comes before the type test.
    Con_SetString("locked", "3");
    Con_SetInteger("missing", 1);
    EXPECT_EQ(locked, 7);
    const std::string refused =
        "locked (cvar) is read-only. It can't be changed (not even with force)\n";
    // Three refusals for four calls: setting an unknown name does nothing and prints nothing.
    EXPECT_EQ(TakeConsoleText(), refused + refused + refused);
}

// CVF_CAN_FREE marks a text as the console's own heap copy. The variable starts without it, so the
// first set must replace the literal without freeing it, and later sets must free the copy they
// replace.
TEST_F(ConsoleRegistry, SetStringOwnsItsCopies)
{
    const char *literal = "registered";  // never freed by the console
    char *text = const_cast<char *>(literal);
    const CVar var = {"name", 0, CVT_CHARPTR, &text, 0, 0, ""};
    Con_AddVariable(&var);

    Con_SetString("name", "first");
    EXPECT_NE(text, literal);
    EXPECT_STREQ(text, "first");
    EXPECT_TRUE(Con_GetVariable("name")->flags & CVF_CAN_FREE);
    Con_SetString("name", "second");  // frees the first copy
    EXPECT_STREQ(Con_GetString("name"), "second");
    Con_SetString("name", Con_GetString("name"));  // the old text is read before it goes
    EXPECT_STREQ(Con_GetString("name"), "second");
    // A null text is stored so that it reads back as an empty string.
    Con_SetString("name", nullptr);
    EXPECT_STREQ(Con_GetString("name"), "");
    // Called while the local is still in scope, because shutdown frees the copy and writes null
    // through the variable's address.
    Con_Shutdown();
    EXPECT_EQ(text, nullptr);
}

// All three records point at the same char pointer and carry CVF_CAN_FREE, so freeing once per
// record would free the same block three times.
TEST_F(ConsoleRegistry, ShutdownFreesASharedTextOnce)
{
    // The flag hands the text to the console to free, so it has to come from the heap.
    char *shared = strdup("shared");
    const CVar vars[] = {
        {"one", CVF_CAN_FREE, CVT_CHARPTR, &shared, 0, 0, ""},
        {"two", CVF_CAN_FREE, CVT_CHARPTR, &shared, 0, 0, ""},
        {"three", CVF_CAN_FREE, CVT_CHARPTR, &shared, 0, 0, ""},
        {nullptr, 0, 0, nullptr, 0, 0, nullptr},
    };
    Con_AddVariableList(vars);
    Con_Alias("a", "echo a");
    Con_Shutdown();
    EXPECT_EQ(shared, nullptr);
    EXPECT_TRUE(Names(Con_VariableTable).empty());
    EXPECT_TRUE(Names(Con_CommandTable).empty());
    EXPECT_TRUE(Names(Con_AliasTable).empty());
}

using ConsoleRegistryDeathTest = ConsoleRegistry;

// The fixture's alias gives the suite a name ending in DeathTest, which makes GoogleTest run it
// ahead of the ordinary suites.
TEST_F(ConsoleRegistryDeathTest, SetStringOnANumberIsFatal)
{
    int32_t i = 0;
    const CVar var = {"number", 0, CVT_INT, &i, 0, 1, ""};
    Con_AddVariable(&var);
    // Set before EXPECT_EXIT so that the child process inherits it.
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // the box goes to standard error
    // The expected message is a regular expression matched against the child's standard error,
    // hence the escaped star and full stop.
    EXPECT_EXIT(Con_SetString("number", "1"), testing::ExitedWithCode(1),
                "Con_SetString: cvar is not of type char\\*\\.");
}

// The variables of the setting cases and their values before each case.
struct SettingVariables {
    int32_t alpha = 75;       // con-alpha 0..100
    int32_t skyDetail = 5;    // protected 3..7
    int32_t resX = 640;       // minimum 320 only
    float scale = 1;          // maximum 1.5 only
    uint8_t flag = 0;         // byte 0..1
    int32_t locked = 7;       // read-only
    float strength = 0.5f;    // 0.25..100.5
    const char *name = "Player";
    uint8_t color = 3;        // byte without limits

    // Hands the console the addresses of this object's members, so the object must outlive the
    // registration. Where a CVF_NO_MIN or CVF_NO_MAX flag is set, the 0 in that limit's place is
    // not a limit.
    void Register()
    {
        const CVar vars[] = {
            {"con-alpha", 0, CVT_INT, &alpha, 0, 100, ""},
            {"rend-sky-detail", CVF_PROTECTED, CVT_INT, &skyDetail, 3, 7, ""},
            {"vid-res-x", CVF_NO_MAX, CVT_INT, &resX, 320, 0, ""},
            {"scale", CVF_NO_MIN, CVT_FLOAT, &scale, 0, 1.5f, ""},
            {"flag", 0, CVT_BYTE, &flag, 0, 1, ""},
            {"locked", CVF_READ_ONLY, CVT_INT, &locked, 0, 100, ""},
            {"strength", 0, CVT_FLOAT, &strength, 0.25f, 100.5f, ""},
            {"net-name", 0, CVT_CHARPTR, &name, 0, 0, ""},
            {"color", CVF_NO_MIN | CVF_NO_MAX, CVT_BYTE, &color, 0, 0, ""},
            {nullptr, 0, 0, nullptr, 0, 0, nullptr},
        };
        Con_AddVariableList(vars);
    }
};

// One console line run on freshly registered variables, with the exact text it must print and the
// value it must leave.
struct SettingCase {
    const char *line;  // words separated by single spaces
    int silent;        // con-var-silent
    const char *printed;
    const char *after;  // the variable's value afterwards, as Con_PrintCVar shows it
};

// A value is taken from a two-word line, or from three words with "force" in the middle; other
// lengths only show the variable. Force passes limits and protection but not read-only. Silence
// drops only the echo of a successful change; errors and requested values still print. A colon in
// place of the equals sign marks a protected or read-only variable. The byte cases show the cut:
// 256 becomes 0 and passes 0..1, while 2 stays 2 and fails.
const SettingCase settingCases[] = {
    {"con-alpha 50", 1, "", "con-alpha = 50"},
    {"con-alpha 50", 0, "con-alpha = 50\n", "con-alpha = 50"},
    {"con-alpha", 1, "con-alpha = 75\n", "con-alpha = 75"},
    {"con-alpha 150", 1, "Error: 0 <= con-alpha <= 100\n", "con-alpha = 75"},
    {"con-alpha 150", 0, "Error: 0 <= con-alpha <= 100\n", "con-alpha = 75"},
    {"con-alpha 100", 1, "", "con-alpha = 100"},  // limits are inclusive
    {"con-alpha force 150", 1, "", "con-alpha = 150"},
    {"con-alpha FORCE 0x20", 1, "", "con-alpha = 32"},
    {"con-alpha 1 2", 1, "con-alpha = 75\n", "con-alpha = 75"},  // no "force": shown only
    {"con-alpha force 1 2", 1, "con-alpha = 75\n", "con-alpha = 75"},
    {"rend-sky-detail 5", 1,
     "rend-sky-detail is protected. You shouldn't change its value.\n"
     "Use the command: 'rend-sky-detail force 5' to modify it anyway.\n",
     "rend-sky-detail : 5"},
    {"rend-sky-detail 4", 0,
     "rend-sky-detail is protected. You shouldn't change its value.\n"
     "Use the command: 'rend-sky-detail force 4' to modify it anyway.\n",
     "rend-sky-detail : 5"},
    {"rend-sky-detail force 9", 1, "", "rend-sky-detail : 9"},
    {"rend-sky-detail", 1, "rend-sky-detail : 5\n", "rend-sky-detail : 5"},
    {"vid-res-x 100", 1, "Error: vid-res-x >= 320\n", "vid-res-x = 640"},
    {"vid-res-x 100000", 1, "", "vid-res-x = 100000"},
    {"scale 2", 1, "Error: scale <= 1.5\n", "scale = 1"},
    {"scale -1e6", 1, "", "scale = -1e+06"},
    {"strength 0.2", 1, "Error: 0.25 <= strength <= 100.5\n", "strength = 0.5"},
    {"strength 3.25", 1, "", "strength = 3.25"},
    {"flag 256", 1, "", "flag = 0"},  // cut to 8 bits before the range test
    {"flag 0x1", 1, "", "flag = 1"},
    {"flag 2", 1, "Error: 0 <= flag <= 1\n", "flag = 0"},
    {"color -1", 1, "", "color = 255"},
    {"locked 5", 1, "locked is read-only. It can't be changed (not even with force)\n",
     "locked : 7"},
    {"locked force 5", 1, "locked is read-only. It can't be changed (not even with force)\n",
     "locked : 7"},
    {"net-name Someone", 0, "net-name = Someone\n", "net-name = Someone"},
    {"net-name force 100%", 1, "", "net-name = 100%"},
};

// strtok writes terminators into the line and the returned pointers lead into it, so the caller
// must keep the string alive and unchanged while using them.
std::vector<char *> SplitWords(std::string &line)
{
    std::vector<char *> words;
    for (char *word = strtok(line.data(), " "); word; word = strtok(nullptr, " "))
        words.push_back(word);
    return words;
}

// Reads the value through the console's captured output, so text already waiting there must be
// taken first or it would be mixed into the result.
std::string ShownValue(const char *name)
{
    Con_PrintCVar(Con_GetVariable(name), "");
    std::string text = TakeConsoleText();
    return text.substr(0, text.size() - 1);  // without the line feed
}

TEST_F(ConsoleRegistry, VariableStepFollowsLimitsProtectionAndForce)
{
    for (const SettingCase &c : settingCases) {
        SCOPED_TRACE(c.line);
        SettingVariables values;
        values.Register();
        conVarSilent = (uint8_t)c.silent;
        std::string line = c.line;
        std::vector<char *> argv = SplitWords(line);
        CVar *var = Con_GetVariable(argv[0]);
        // The step returns 1 for refused lines too, so only the printed text and the value tell
        // success from refusal.
        EXPECT_EQ(Con_SetVariableFromArgs(var, (int32_t)argv.size(), argv.data()), 1);
        EXPECT_EQ(TakeConsoleText(), c.printed);
        EXPECT_EQ(ShownValue(argv[0]), c.after);
        // Removes the records and frees any text set on net-name before the values they point to
        // go out of scope.
        Con_Shutdown();
    }
}

// The variable has no storage, so a line that would set any other type must not write through its
// null address. It prints the bare name, without a sign or value.
TEST_F(ConsoleRegistry, NullVariableIsOnlyShown)
{
    const CVar var = {"marker", 0, CVT_NULL, nullptr, 0, 0, ""};
    Con_AddVariable(&var);
    char name[] = "marker", value[] = "1";
    char *argv[] = {name, value};
    conVarSilent = 0;
    Con_SetVariableFromArgs(Con_GetVariable("marker"), 2, argv);
    EXPECT_EQ(TakeConsoleText(), "marker\n");
}

// Trailing zeros go only after the decimal point: 1.5 loses its padding but 100 keeps both zeros.
// A value too small for the kept decimals becomes "0", and the largest case needs room for 39
// digits.
TEST(ConsoleFloatText, ShortestFixedText)
{
    const struct {
        float value;
        const char *text;
    } cases[] = {
        {1.5f, "1.5"}, {100, "100"}, {0, "0"}, {10, "10"}, {-2, "-2"},
        {0.25f, "0.25"}, {0.0000001f, "0"}, {1234567, "1234567"}, {-0.5f, "-0.5"},
        {3.4e38f, "339999995214436424907732413799364296704"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(Con_FloatText(c.value), c.text) << c.value;
}

// The value 17 is no known type, so the variable is reported as bad instead of being read. The
// output follows the sorted table, and each line starts with the prefix passed in.
TEST_F(ConsoleRegistry, PrintShowsEveryType)
{
    uint8_t b = 9;
    int32_t i = -4;
    float f = 0.5f;
    const char *t = "text";
    int32_t odd = 0;
    const CVar vars[] = {
        {"b", CVF_PROTECTED, CVT_BYTE, &b, 0, 0, ""},
        {"f", 0, CVT_FLOAT, &f, 0, 0, ""},
        {"i", CVF_READ_ONLY, CVT_INT, &i, 0, 0, ""},
        {"n", 0, CVT_NULL, nullptr, 0, 0, ""},
        {"odd", 0, 17, &odd, 0, 0, ""},
        {"t", 0, CVT_CHARPTR, &t, 0, 0, ""},
        {nullptr, 0, 0, nullptr, 0, 0, nullptr},
    };
    Con_AddVariableList(vars);
    int32_t count;
    CVar *table = Con_VariableTable(&count);
    for (int32_t k = 0; k < count; k++)
        Con_PrintCVar(&table[k], "  ");
    EXPECT_EQ(TakeConsoleText(),
              "  b : 9\n  f = 0.5\n  i : -4\n  n\n  odd (bad type!)\n  t = text\n");
}

// An empty or null text deletes an existing alias. For an unknown name the two differ: empty
// creates the alias, null does nothing.
TEST_F(ConsoleRegistry, AliasesAreCreatedChangedAndDeleted)
{
    Con_Alias("Zoom", "fov 30");
    Con_Alias("bigfont", "font size 3");
    Con_Alias("empty", "");  // an empty text still creates one
    Con_Alias("never", nullptr);
    EXPECT_EQ(Names(Con_AliasTable), (std::vector<std::string>{"bigfont", "empty", "Zoom"}));
    EXPECT_TRUE(Con_IsCallable("zoom"));

    Con_Alias("ZOOM", "fov 60");
    EXPECT_STREQ(Con_GetAlias("zoom")->command, "fov 60");
    // A change replaces only the command; the name keeps the spelling it was created with.
    EXPECT_STREQ(Con_GetAlias("zoom")->name, "Zoom");
    CAlias *zoom = Con_GetAlias("zoom");
    // The argument is the alias's own text, so it must be copied before the old text is freed.
    Con_Alias("zoom", zoom->command);  // replaced by a copy of itself
    EXPECT_STREQ(Con_GetAlias("zoom")->command, "fov 60");

    Con_Alias("bigfont", "");
    Con_Alias("empty", nullptr);
    Con_Alias("missing", "");  // creates it: an empty text counts as given
    EXPECT_EQ(Names(Con_AliasTable), (std::vector<std::string>{"missing", "Zoom"}));
    EXPECT_EQ(Con_GetAlias("bigfont"), nullptr);
}

}  // namespace
