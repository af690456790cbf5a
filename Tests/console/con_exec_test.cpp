// Console execution: tokenizing, splitting lines, the executor's order,
// alias arguments, delayed and nested runs, runaway commands, silence and
// the origin of commands.
#include "console/con_exec.h"

#include "Platform/plat_clock.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/sys_timer.h"
#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

uint32_t fakeMilliseconds;

uint32_t FakeMilliseconds(void)
{
    return fakeMilliseconds;
}

void FakeSleep(uint32_t)
{
}

// Time stands still unless a test moves fakeMilliseconds, and sleeping returns at once, so delays
// can be tested to the millisecond without waiting.
const PlatClock fakeClock = {FakeMilliseconds, FakeSleep};

// Every call of `rec`, its arguments as "[a][b]".
std::vector<std::string> calls;
int32_t selfQueueRuns;

std::string Bracketed(int32_t argc, char **argv)
{
    // Starts at 1 to leave out the command's own name. A call without arguments records "", while
    // an empty quoted argument records "[]", so the two can be told apart.
    std::string text;
    for (int32_t i = 1; i < argc; i++)
        text += std::string("[") + argv[i] + "]";
    return text;
}

int32_t CCmdRecord(int32_t argc, char **argv)
{
    calls.push_back(Bracketed(argc, argv));
    return 1;
}

// Like `echo`: the arguments with spaces between them, and a line feed.
int32_t CCmdPrint(int32_t argc, char **argv)
{
    std::string text;
    for (int32_t i = 1; i < argc; i++)
        text += (i > 1 ? " " : "") + std::string(argv[i]);
    Con_Printf("%s\n", text.c_str());
    return 1;
}

int32_t CCmdFail(int32_t, char **)
{
    return 0;
}

int32_t CCmdNest(int32_t argc, char **argv)
{
    // Passes on the result of the inner run, so a failure inside the nested text also makes `nest`
    // itself fail.
    return argc == 2 && Con_Execute(argv[1], 0);
}

// Runs its argument silently, then prints.
int32_t CCmdQuietThenPrint(int32_t argc, char **argv)
{
    int32_t result = argc == 2 && Con_Execute(argv[1], 1);
    // Printed only if the inner run has put the silence back to what it was on entry, which is
    // what the tests of silent execution look for.
    Con_Printf("done\n");
    return result;
}

int32_t CCmdNestAsUser(int32_t argc, char **argv)
{
    // Asks for the user's origin whatever the origin of the running command is. The origin test
    // uses it to show that a nested run cannot raise its own rights.
    return argc == 2 && Con_ExecuteFrom(CMDO_USER, argv[1], 0);
}

// Stands in for `after`: (seconds) (command).
int32_t CCmdLater(int32_t argc, char **argv)
{
    // Only queues the text. Nothing here mentions an origin, so the buffer has to take it from the
    // command that is running now.
    return argc == 3 && Con_SplitToBuffer(argv[2], std::atof(argv[1]));
}

int32_t CCmdSelfQueue(int32_t, char **)
{
    selfQueueRuns++;
    // Queues itself again with no delay, so a run that waits for the buffer to empty would never
    // end by itself.
    return Con_SplitToBuffer("selfq", 0);
}

int32_t CCmdDeep(int32_t, char **)
{
    // Recurses through the executor on the C stack, unlike `selfq`, which returns before its next
    // run starts.
    return Con_Execute("deep", 0);
}

// Stand-ins for commands that write or read a file they are given.
int32_t CCmdWriteFile(int32_t argc, char **argv)
{
    // Only the path and the direction (1 for writing, 0 for reading) are passed. The origin is
    // that of the command being executed, so the check has to be made while the handler runs.
    return argc == 2 && Con_CheckPathForOrigin(argv[1], 1);
}

int32_t CCmdReadFile(int32_t argc, char **argv)
{
    return argc == 2 && Con_CheckPathForOrigin(argv[1], 0);
}

// The null entry ends the list. "Fail" has a capital on purpose: lookups ignore case, while the
// error message shows the registered spelling even when the line says "fail".
const CCmd testCommands[] = {
    {"rec", CCmdRecord, ""},
    {"print", CCmdPrint, ""},
    {"Fail", CCmdFail, ""},
    {"nest", CCmdNest, ""},
    {"quiet", CCmdQuietThenPrint, ""},
    {"asuser", CCmdNestAsUser, ""},
    {"later", CCmdLater, ""},
    {"selfq", CCmdSelfQueue, ""},
    {"deep", CCmdDeep, ""},
    {"writefile", CCmdWriteFile, ""},
    {"readfile", CCmdReadFile, ""},
    {nullptr, nullptr, nullptr},
};

const char overflowText[] = "Console execution buffer overflow! Everything canceled.\n";

class ConExec : public testing::Test {
protected:
    void SetUp() override
    {
        fakeMilliseconds = 100000;
        // The clocks are reset after each switch, here and in TearDown, so that timing starts over
        // from the clock now in use and not from a reading of the other one.
        Plat_SetClock(&fakeClock);
        Sys_ResetClocks();
        Con_SetInitialized();
        Con_SetLineLength(CON_MAX_LINE_LENGTH);
        Con_ClearBuffer();
        Con_AddCommandList(testCommands);
        calls.clear();
        selfQueueRuns = 0;
    }
    void TearDown() override
    {
        // The buffer is global, and delayed commands that a test never reached would otherwise run
        // in a later one.
        Con_ClearExecBuffer();
        Con_Shutdown();
        // The action table is a local array of a test body and is gone by now, so the console must
        // not keep the pointer.
        Con_SetActionTable(nullptr);
        Plat_SetClock(nullptr);
        Sys_ResetClocks();
        conSilent = 0;
    }
    static void AdvanceMilliseconds(uint32_t ms) { fakeMilliseconds += ms; }
};

std::vector<std::string> Arguments(const char *line)
{
    CmdArgs args;
    Con_SplitArgs(&args, line);
    // Copies the arguments into strings, because the CmdArgs they were split into ends with this
    // function.
    return std::vector<std::string>(args.argv, args.argv + args.argc);
}

using Words = std::vector<std::string>;

TEST(ConSplitArgs, QuotesBracesAndEscapes)
{
    // A backslash escapes just a quote, a backslash or a brace; before anything else it stays, so
    // a\b survives as a path. A quote also ends the word before it, which makes a""b three
    // arguments. An unclosed quote or brace runs to the end of the line, but a lone quote at the
    // very end adds no argument.
    struct Case {
        const char *line;
        // Braces lose only their outer pair. Inner pairs, quotes and escaped quotes stay as
        // written, so that an alias body can be split again when it runs; escaped braces do lose
        // their backslash.
        Words args;
    } cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"echo hello world", {"echo", "hello", "world"}},
        {"  echo\t a \r\n b  ", {"echo", "a", "b"}},
        {"echo \"a b\"  c", {"echo", "a b", "c"}},
        {"echo \"\" word", {"echo", "", "word"}},
        {"a\"\"b", {"a", "", "b"}},
        {"x\"y z\"w", {"x", "y z", "w"}},
        {"echo \"say \\\"hi\\\" \\\\ \\{\"", {"echo", "say \"hi\" \\ {"}},
        {"echo \\\"a\\\" \\{b\\} c\\\\d", {"echo", "\"a\"", "{b}", "c\\d"}},
        {"path a\\b \\n", {"path", "a\\b", "\\n"}},
        {"echo \"unclosed  rest\there", {"echo", "unclosed  rest\there"}},
        {"echo \"", {"echo"}},
        {"echo {a {b} c} d", {"echo", "a {b} c", "d"}},
        {"echo {} x", {"echo", "", "x"}},
        {"alias x {echo \"a b\"; say \\\"q\\\"}", {"alias", "x", "echo \"a b\"; say \\\"q\\\""}},
        {"echo {\\{ \\} x}", {"echo", "{ } x"}},
        {"echo {open {inner} rest  ", {"echo", "open {inner} rest  "}},
        {"echo } x}", {"echo", "}", "x}"}},
        {"echo \"{a\" {\"b}", {"echo", "{a", "\"b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Arguments(c.line), c.args) << c.line;
}

TEST_F(ConExec, OverlongLinesAndTooManyArgumentsAreRefused)
{
    std::string words;
    for (int i = 0; i < CON_MAX_ARGS; i++)
        words += "w ";
    EXPECT_EQ(Arguments(words.c_str()).size(), (size_t)CON_MAX_ARGS);
    EXPECT_EQ(TakeConsoleText(), "");
    // Argument 257 discards the whole line. Running it with the first 256 would be a different
    // command from the one typed.
    EXPECT_EQ(Arguments((words + "x").c_str()), Words{});
    EXPECT_NE(TakeConsoleText().find("more than 256 arguments ignored"), std::string::npos);

    std::string longest(CON_MAX_LINE, 'a');
    EXPECT_EQ(Arguments(longest.c_str()), Words{longest});
    // The limit works the same way: 2047 characters pass whole, and one more leaves no arguments
    // at all, not a shortened line.
    EXPECT_EQ(Arguments((longest + "a").c_str()), Words{});
    EXPECT_NE(TakeConsoleText().find("more than 2047 characters ignored"), std::string::npos);
    // The output of the longest line fills cmdLine to its last byte.
    EXPECT_EQ(Arguments(("\"" + longest.substr(1)).c_str()), Words{longest.substr(1)});
}

TEST_F(ConExec, LinesSplitIntoCommands)
{
    // Semicolons separate commands except inside quotes, and an escaped quote does not close them.
    // Empty commands are skipped and count as success. The result is 1 only if every command of
    // the line succeeded, so {a;b} runs "rec {a", whose open brace yields "a", and then fails on
    // "b}".
    struct Case {
        const char *line;
        Words calls;
        int32_t result;
    } cases[] = {
        {"rec a; rec b", {"[a]", "[b]"}, 1},
        {";;rec a;;;rec b;;", {"[a]", "[b]"}, 1},
        {"rec a; ;  ; rec b", {"[a]", "[b]"}, 1},
        {"   rec   a  ", {"[a]"}, 1},
        {"rec \"a;b\" c", {"[a;b][c]"}, 1},
        {"rec \"x\\\";y\"", {"[x\";y]"}, 1},
        {"rec \"open; rest", {"[open; rest]"}, 1},
        {"rec \"\" word", {"[][word]"}, 1},
        {"rec a\\", {"[a\\]"}, 1},
        {"rec \"a\\", {"[a\\]"}, 1},
        {"", {}, 1},
        {";;;", {}, 1},
        // Braces do not protect semicolons: "b}" names nothing.
        {"rec {a;b}", {"[a]"}, 0},
        // A failure does not stop the commands after it.
        {"Fail; rec after", {"[after]"}, 0},
    };
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_EQ(Con_Execute(c.line, 1), c.result) << c.line;
        EXPECT_EQ(calls, c.calls) << c.line;
    }
}

TEST_F(ConExec, EmptyQuotedArgumentPrintsAnEmptyLine)
{
    // The empty argument has to survive both the split at the semicolon and the split into
    // arguments, or `print` could not tell it from a missing one.
    EXPECT_EQ(Con_Execute("print \"\"; print word", 0), 1);
    EXPECT_EQ(TakeConsoleText(), "\nword\n");
}

TEST_F(ConExec, ActionsCommandsVariablesAndAliasesInThisOrder)
{
    // The second name is given as eight characters, and after a sign only that many are compared,
    // so "+strafeltX" still switches it on. Without a sign the same word is unknown. The empty
    // name ends the table.
    ActionCommand actions[] = {
        {"attack", 0, 0}, {{'s', 't', 'r', 'a', 'f', 'e', 'l', 't'}, 0, 0}, {"", 0, 0}};
    Con_SetActionTable(actions);
    int32_t volume = 1;
    const CVar var = {"volume", 0, CVT_INT, &volume, 0, 100, "v"};
    Con_AddVariable(&var);
    const CCmd attack = {"attack", CCmdRecord, ""};
    Con_AddCommand(&attack);
    Con_Alias("rec", "print alias");     // the command wins
    Con_Alias("volume", "print alias");  // the variable wins
    Con_Alias("sayhi", "print hi");

    // The cases share the action's state and run in order: a bare "attack" toggles it, to 1 and
    // then back to 0. With an argument, or in another case, the word passes the action by and
    // reaches the command of the same name. An unknown name after a sign fails without a message.
    struct Case {
        const char *line;
        int32_t result;
        const char *output;
        int32_t attackOn;
        Words calls;
    } cases[] = {
        {"+attack", 1, "", 1, {}},
        {"-attack", 1, "", 0, {}},
        {"attack", 1, "", 1, {}},
        {"attack", 1, "", 0, {}},
        {"+nosuch", 0, "", 0, {}},
        {"-", 0, "", 0, {}},
        {"Attack", 1, "", 0, {""}},  // not the action: the command, case-blind
        {"attack now", 1, "", 0, {"[now]"}},
        {"+strafeltX", 1, "", 0, {}},
        {"strafeltX", 0, "strafeltX: no such command or variable.\n", 0, {}},
        {"rec x", 1, "", 0, {"[x]"}},
        {"volume 7", 1, "", 0, {}},
        {"sayhi", 1, "hi\n", 0, {}},
        {"fail", 0, "Error: 'Fail' failed.\n", 0, {}},
        {"nosuch a b", 0, "nosuch: no such command or variable.\n", 0, {}},
    };
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_EQ(Con_Execute(c.line, 0), c.result) << c.line;
        EXPECT_EQ(TakeConsoleText(), c.output) << c.line;
        EXPECT_EQ(actions[0].on, c.attackOn) << c.line;
        EXPECT_EQ(calls, c.calls) << c.line;
    }
    EXPECT_EQ(volume, 7);
    // Left on by "+strafeltX", as no case switches it off again.
    EXPECT_EQ(actions[1].on, 1);
}

TEST_F(ConExec, AliasArgumentsAreExpanded)
{
    // %1 to %9 stand for single arguments and become empty when missing. %0 stands for all of
    // them, each with a space before it, so "rec%0" with x and y becomes "rec x y". A percent sign
    // before anything else stays. "rec {%1}" needs its braces, or the inserted "p q" would be
    // split into two arguments.
    struct Case {
        const char *alias;
        const char *call;
        Words calls;
    } cases[] = {
        {"rec %2 %1", "al x y", {"[y][x]"}},
        {"rec %2 %1", "al x", {"[x]"}},
        {"rec%0", "al x y", {"[x][y]"}},
        {"rec %0", "al", {""}},
        {"rec a; rec %1", "al z", {"[a]", "[z]"}},
        {"rec {%1}", "al \"p q\"", {"[p q]"}},
        {"rec 100% %x %", "al", {"[100%][%x][%]"}},
        {"rec %1%2", "al %2 b", {"[%2b]"}},  // inserted text is not expanded again
        {"rec %9", "al 1 2 3 4 5 6 7 8 9", {"[9]"}},
        {"al2 %1 %1", "al z", {"[z-z]"}},
    };
    // Serves the last case, an alias calling an alias: "al z" becomes "al2 z z", which becomes
    // "rec z-z".
    Con_Alias("al2", "rec %2-%1");
    for (const Case &c : cases) {
        Con_Alias("al", c.alias);
        calls.clear();
        EXPECT_EQ(Con_Execute(c.call, 0), 1) << c.alias;
        EXPECT_EQ(calls, c.calls) << c.alias;
    }

    CmdArgs args;
    Con_SplitArgs(&args, "al first second");
    std::string text = "[%0] [%1] [%3]";
    Con_ExpandAlias(text, &args);
    // %0 brings its leading space along even inside the brackets, and the missing third argument
    // leaves nothing.
    EXPECT_EQ(text, "[ first second] [first] []");
}

// A delayed command leaves free entries on both sides of the alias.
TEST_F(ConExec, AliasCommandsRunInTheirOrderAroundDelayedOnes)
{
    Con_Alias("three", "rec a; rec b; rec c");
    ASSERT_EQ(Con_SplitToBuffer("rec x", 0), 1);
    ASSERT_EQ(Con_SplitToBuffer("rec later", 5), 1);
    // Running "rec x" frees a place before "rec later", which is not due and keeps its own. The
    // three commands of the alias must still run as a, b, c, whichever places they are put in.
    EXPECT_EQ(Con_Execute("three", 0), 1);
    EXPECT_EQ(calls, (Words{"[x]", "[a]", "[b]", "[c]"}));
}

TEST_F(ConExec, RunawayCommandsEndInTheOverflowWithTheBufferEmpty)
{
    struct Case {
        const char *name;
        const char *alias;
    } cases[] = {
        {"self", "self"},         // requeues itself in every pass
        {"loop", "rec t; loop"},  // requeues itself further on, in the same pass
        {"dbl", "dbl; dbl"},      // doubles
    };
    for (const Case &c : cases) {
        Con_Alias(c.name, c.alias);
        // Due in five seconds, so it is still waiting when the overflow comes and shows that
        // everything is dropped, not just the runaway commands.
        ASSERT_EQ(Con_SplitToBuffer("rec pending", 5), 1);
        EXPECT_EQ(Con_Execute(c.name, 0), 0) << c.name;
        EXPECT_EQ(TakeConsoleText(), overflowText) << c.name;

        // The "loop" case has recorded many calls of its own by now. The clock then moves well
        // past the delay, so a surviving "rec pending" would show up.
        calls.clear();
        AdvanceMilliseconds(10000);
        EXPECT_EQ(Con_CheckExecBuffer(), 1) << c.name;
        EXPECT_EQ(calls, Words{}) << c.name;  // the delayed command went too
        // The overflow must leave the buffer usable, and each case relies on that for the next
        // one.
        EXPECT_EQ(Con_Execute("rec again", 0), 1);
        EXPECT_EQ(calls, Words{"[again]"});
    }
}

TEST_F(ConExec, OverflowComesAfterThe102ndPass)
{
    EXPECT_EQ(Con_Execute("selfq", 0), 0);
    // Every pass runs the command once, and that run queues it for the next pass, so the number of
    // handler runs is the number of passes made before the overflow.
    EXPECT_EQ(selfQueueRuns, 102);
    EXPECT_EQ(TakeConsoleText(), overflowText);
}

TEST_F(ConExec, HandlerThatRunsItselfEndsInTheOverflow)
{
    EXPECT_EQ(Con_Execute("deep", 0), 0);
    std::string text = TakeConsoleText();
    // The message comes first, from the innermost run, and must appear only once. The "failed"
    // errors follow as the nested handlers return 0 one after the other.
    EXPECT_EQ(text.find(overflowText), 0u);
    EXPECT_EQ(text.find(overflowText, 1), std::string::npos);
    EXPECT_NE(text.find("Error: 'deep' failed.\n"), std::string::npos);
}

TEST_F(ConExec, DelayedCommandsRunWhenDue)
{
    ASSERT_EQ(Con_SplitToBuffer("rec one", 1.5), 1);
    ASSERT_EQ(Con_SplitToBuffer("rec two; rec three", 0.5), 1);
    ASSERT_EQ(Con_SplitToBuffer("rec now", 0), 1);
    // The advances add up: nothing runs at 499 ms, the pair queued for 0.5 s at exactly 500,
    // nothing at 1499, and "one" at 1500. Queueing order does not matter here, only the time due.
    struct Step {
        uint32_t advance;  // milliseconds
        Words calls;
    } steps[] = {
        {0, {"[now]"}},
        {499, {}},
        {1, {"[two]", "[three]"}},
        {999, {}},
        {1, {"[one]"}},
        {5000, {}},
    };
    for (const Step &s : steps) {
        AdvanceMilliseconds(s.advance);
        calls.clear();
        EXPECT_EQ(Con_CheckExecBuffer(), 1);
        EXPECT_EQ(calls, s.calls) << s.advance;
    }
}

TEST_F(ConExec, ExecuteAlsoRunsDueDelayedCommandsAndCountsTheirFailures)
{
    ASSERT_EQ(Con_Execute("later 2 \"fail; rec late\"", 0), 1);
    EXPECT_EQ(Con_Execute("rec first", 0), 1);
    AdvanceMilliseconds(2000);
    // Returns 0 although "rec second" succeeds, because the delayed "fail" became due and ran in
    // the same call. The delayed commands go first, as the order of the calls shows.
    EXPECT_EQ(Con_Execute("rec second", 0), 0);
    EXPECT_EQ(calls, (Words{"[first]", "[late]", "[second]"}));
    EXPECT_EQ(TakeConsoleText(), "Error: 'Fail' failed.\n");
}

TEST_F(ConExec, NestedRunsWhileTheBufferGrows)
{
    // The quotes keep the semicolons from splitting until `nest` runs. The text has 790
    // characters, which keeps the whole `nest` command under the 1023 that can be queued.
    std::string inner;
    Words expected = {"[a]"};
    for (int i = 0; i < 100; i++) {
        inner += "rec n" + std::to_string(i) + ";";
        expected.push_back("[n" + std::to_string(i) + "]");
    }
    expected.insert(expected.end(), {"[b]", "[c]"});
    std::string line = "rec a; nest \"" + inner + "\"; rec b; rec c";
    // The hundred new entries arrive while "rec b" and "rec c" are still waiting in the buffer, so
    // growing it must neither lose nor reorder them.
    EXPECT_EQ(Con_Execute(line.c_str(), 0), 1);
    EXPECT_EQ(calls, expected);  // the nested text whole, before the rest of the line
    calls.clear();
    EXPECT_EQ(Con_CheckExecBuffer(), 1);
    EXPECT_EQ(calls, Words{});
    EXPECT_EQ(TakeConsoleText(), "");
}

// Text that a command runs or queues for now (nested runs, aliases inside
// them, aliases of aliases) runs in full and in its own order before the
// rest of the line that queued it.
TEST_F(ConExec, NestedTextRunsBeforeTheRestOfItsLine)
{
    Con_Alias("two", "rec t1; rec t2");
    Con_Alias("outer", "rec o1; two; rec o2");
    // The escaped quotes in the third case lose one level of escaping when the outer `nest` is
    // split, so the inner one receives "rec b; rec c" as a single argument.
    struct Case {
        const char *line;
        Words calls;
    } cases[] = {
        {"nest \"rec a; rec b\"; rec after", {"[a]", "[b]", "[after]"}},
        {"nest \"rec a\"; nest \"rec b\"; rec last", {"[a]", "[b]", "[last]"}},
        {"nest \"rec a; nest \\\"rec b; rec c\\\"; rec d\"; rec e",
         {"[a]", "[b]", "[c]", "[d]", "[e]"}},
        {"outer; rec after", {"[o1]", "[t1]", "[t2]", "[o2]", "[after]"}},
        {"nest two; rec after", {"[t1]", "[t2]", "[after]"}},
        {"nest \"two; rec x\"; rec after", {"[t1]", "[t2]", "[x]", "[after]"}},
    };
    for (const Case &c : cases) {
        calls.clear();
        EXPECT_EQ(Con_Execute(c.line, 0), 1) << c.line;
        EXPECT_EQ(calls, c.calls) << c.line;
    }
    EXPECT_EQ(TakeConsoleText(), "");
}

// Every alias level doubles the commands: the run stops at its limit
// instead of running for ever.
TEST_F(ConExec, ARunTakesALimitedNumberOfCommands)
{
    // Each name stands for the next one twice, so running d0 to the end would take 2^30, over a
    // billion, runs of d30.
    for (int i = 0; i < 30; i++) {
        std::string next = "d" + std::to_string(i + 1);
        Con_Alias(("d" + std::to_string(i)).c_str(), (next + "; " + next).c_str());
    }
    EXPECT_EQ(Con_Execute("d0", 0), 0);
    EXPECT_NE(TakeConsoleText().find(overflowText), std::string::npos);
    EXPECT_EQ(Con_Execute("rec again", 0), 1);
    EXPECT_EQ(calls, Words{"[again]"});
}

TEST_F(ConExec, SilentExecutionPrintsNothing)
{
    Con_Alias("noisy", "print alias");
    // Silence has to cover the executor's own error messages as well as what the handlers print,
    // and it must not change the result: the first case still fails.
    struct Case {
        const char *line;
        int32_t silent;
        int32_t result;
        const char *output;
    } cases[] = {
        {"print hi; nosuch; fail; noisy", 1, 0, ""},
        {"print hi; fail", 0, 0, "hi\nError: 'Fail' failed.\n"},
        {"quiet {print inner}", 0, 1, "done\n"},
        // A silent run inside a silent one leaves the outer one silent.
        {"quiet {print inner}", 1, 1, ""},
        {"nest {print inner; fail}", 1, 0, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Con_Execute(c.line, c.silent), c.result) << c.line;
        EXPECT_EQ(TakeConsoleText(), c.output) << c.line;
        EXPECT_EQ(conSilent, 0) << c.line;
    }
}

TEST_F(ConExec, ExecutefFormatsFirst)
{
    EXPECT_EQ(Con_Executef(0, "print %d %s", 5, "x"), 1);
    EXPECT_EQ(TakeConsoleText(), "5 x\n");

    // "rec " and this text make 4095 characters, which just fits the formatting buffer with its
    // terminator but is far over the limit for one queued command. It therefore fails too, only at
    // a later step than the text one character longer.
    std::string longest(CON_EXECF_SIZE - 1 - 4, 'a');
    EXPECT_EQ(Con_Executef(1, "rec %s", longest.c_str()), 0);  // too long to queue
    std::string tooLong(CON_EXECF_SIZE - 4, 'a');
    EXPECT_EQ(Con_Executef(1, "rec %s", tooLong.c_str()), 0);
    EXPECT_EQ(TakeConsoleText(), "");
    EXPECT_EQ(Con_Executef(0, "rec %s", tooLong.c_str()), 0);
    EXPECT_NE(TakeConsoleText().find("more than 4095 characters ignored"), std::string::npos);
    EXPECT_EQ(calls, Words{});
}

TEST_F(ConExec, OverlongCommandIsRefusedAndTheOthersRun)
{
    // With "rec " this is exactly 1023 characters, the most that can be queued. The "y" added
    // below makes it 1024, and that one command is refused while its neighbours run and the line
    // as a whole fails.
    std::string longest = "rec " + std::string(CON_MAX_QUEUED - 4, 'x');
    EXPECT_EQ(Con_Execute(longest.c_str(), 0), 1);
    EXPECT_EQ(calls.size(), 1u);

    calls.clear();
    std::string line = "rec a;" + longest + "y; rec b";
    EXPECT_EQ(Con_Execute(line.c_str(), 0), 0);
    EXPECT_EQ(calls, (Words{"[a]", "[b]"}));
    EXPECT_NE(TakeConsoleText().find("more than 1023 characters ignored"), std::string::npos);
}

TEST_F(ConExec, PathsFromDataOrTheNetworkAreChecked)
{
    // A user may name any path. For the other origins a leading } or > is looked behind, so
    // }/etc/passwd still counts as absolute, and such a prefix is refused for writing even before
    // a relative name. Both kinds of slash separate components, and ".." is refused only as a
    // whole component: a..b/..c passes.
    struct Case {
        CmdOrigin origin;
        const char *line;
        int32_t result;
        const char *refusal;  // null: no message
    } cases[] = {
        {CMDO_USER, "writefile /tmp/x.cfg", 1, nullptr},
        {CMDO_USER, "writefile ../x.cfg", 1, nullptr},
        {CMDO_USER, "writefile }x.cfg", 1, nullptr},
        {CMDO_DATA, "writefile saves/ok.cfg", 1, nullptr},
        {CMDO_DATA, "writefile a..b/..c", 1, nullptr},
        {CMDO_DATA, "readfile }Data\\Quellmar.wad", 1, nullptr},
        {CMDO_DATA, "writefile /tmp/x.cfg",
         0, "Refused \"/tmp/x.cfg\": a command from data may not name an absolute path.\n"},
        {CMDO_DATA, "readfile \\etc\\passwd",
         0, "Refused \"\\etc\\passwd\": a command from data may not name an absolute path.\n"},
        {CMDO_NETWORK, "readfile }/etc/passwd",
         0, "Refused \"}/etc/passwd\": a command from the network may not name an absolute path.\n"},
        {CMDO_NETWORK, "writefile ..\\up.cfg",
         0, "Refused \"..\\up.cfg\": a command from the network may not name a \"..\" component.\n"},
        {CMDO_DATA, "readfile sub/../../x",
         0, "Refused \"sub/../../x\": a command from data may not name a \"..\" component.\n"},
        {CMDO_DATA, "writefile dir/..",
         0, "Refused \"dir/..\": a command from data may not name a \"..\" component.\n"},
        {CMDO_DATA, "writefile }x.cfg",
         0, "Refused \"}x.cfg\": a command from data may not leave the user directory.\n"},
        {CMDO_NETWORK, "writefile >Data/x.cfg", 0,
         "Refused \">Data/x.cfg\": a command from the network may not leave the user directory.\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Con_ExecuteFrom(c.origin, c.line, 0), c.result) << c.line;
        std::string refusal = c.refusal ? c.refusal : "";
        // A refusal is followed by the executor's own error, because the handler returns 0. The
        // first letter of the line tells which of the two commands it names.
        std::string failed = c.refusal ? c.line[0] == 'w' ? "Error: 'writefile' failed.\n"
                                                          : "Error: 'readfile' failed.\n"
                                       : "";
        EXPECT_EQ(TakeConsoleText(), refusal + failed) << c.line;
        EXPECT_EQ(Con_CommandOrigin(), CMDO_USER);
    }
}

TEST_F(ConExec, OriginTravelsThroughAliasesAndTheDelayedBuffer)
{
    // Defined outside of any command, so the results below depend on who calls the alias and not
    // on who made it.
    Con_Alias("save", "writefile /tmp/q.cfg");
    struct Case {
        CmdOrigin origin;
        const char *line;
        int32_t result;
    } cases[] = {
        {CMDO_USER, "save", 1},
        {CMDO_NETWORK, "save", 0},
        {CMDO_DATA, "nest save", 0},
        {CMDO_DATA, "asuser save", 0},  // a nested run cannot be more trusted
        {CMDO_USER, "asuser save", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Con_ExecuteFrom(c.origin, c.line, 1), c.result) << c.line;
        EXPECT_EQ(Con_CommandOrigin(), CMDO_USER);
    }

    // The same delayed line is queued once from data and once from the user. Both come due in one
    // check, where only the first may be refused, so each entry must have kept its own origin.
    EXPECT_EQ(Con_ExecuteFrom(CMDO_DATA, "later 1 save", 0), 1);
    EXPECT_EQ(Con_ExecuteFrom(CMDO_USER, "later 1 save", 0), 1);
    AdvanceMilliseconds(1000);
    EXPECT_EQ(Con_CheckExecBuffer(), 0);  // run from the ticker: the data one is refused
    EXPECT_EQ(TakeConsoleText(),
              "Refused \"/tmp/q.cfg\": a command from data may not name an absolute path.\n"
              "Error: 'writefile' failed.\n");
}

}  // namespace
