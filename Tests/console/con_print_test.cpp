// Console output: joining and wrapping lines, the 512-line limit, the message
// log, silence, rulers, Con_Message, and the two roads of the fatal error.
#include "console/con_print.h"

#include "console/con_var.h"
#include "core/sys_system.h"
#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <printf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Gives each test an initialised console with an empty buffer, the default line length and a log
// file of its own. The death tests further down use the same fixture under another name.
class ConsolePrint : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);  // boxes go to standard error
        logPath = TestLogPath();
        ASSERT_TRUE(Con_OpenOutputFile(logPath.c_str()));
        // Until this call the print functions drop their text, so no test could see any output.
        Con_SetInitialized();
        // Some tests change the line length, so it is set anew each time.
        Con_SetLineLength(CON_DEFAULT_LINE_LENGTH);
        Con_ClearBuffer();
    }
    void TearDown() override
    {
        Con_Shutdown();
        // The file is closed before it is removed.
        Con_CloseOutputFile();
        std::remove(logPath.c_str());
        // Both are globals that tests switch, and a value left behind would change what the next
        // test sees.
        conDump = 1;
        conSilent = 0;
    }
    // Reads the file while the console still has it open, so it relies on each print reaching the
    // file at once.
    std::string Log() const { return ReadWholeFile(logPath); }

    std::string logPath;
};

// Puts text and flags in one string, so that a failed comparison of whole buffers shows both.
std::string Line(const char *text, uint32_t flags)
{
    return std::string(text) + "|" + std::to_string(flags);
}

// Every line of the buffer as "text|flags".
std::vector<std::string> BufferLines()
{
    std::vector<std::string> lines;
    // The index has to stay below the count: asking for a line beyond the end would create it.
    for (int32_t i = 0; i < Con_BufferLineCount(); i++) {
        const ConsoleLine *line = Con_GetBufferLine(i);
        // A line nothing was printed on has a null text, which is shown as an empty string.
        lines.push_back(Line(line->text ? line->text : "", line->flags));
    }
    return lines;
}

TEST_F(ConsolePrint, PartialLinesJoin)
{
    Con_Printf("abc");
    Con_Printf("def\n");
    // The line feed ends the joined line and opens an empty one, which counts and is the current
    // line.
    EXPECT_EQ(Con_BufferLineCount(), 2);
    EXPECT_EQ(Con_CurrentBufferLine(), 1);
    EXPECT_EQ(TakeConsoleText(), "abcdef\n");
}

struct WrapCase {
    const char *what;
    int32_t lineLength;
    std::string text;
    std::string lines;  // TakeConsoleText
};

// At length 4, "abcdefghij" breaks into abcd, efgh and ij, and the two line feeds after kl leave
// one empty line. A line feed right after a full line gives one break, not two: 70 characters,
// then z.
const WrapCase wrapCases[] = {
    {"150 characters", 70, std::string(150, 'x'),
     std::string(70, 'x') + "\n" + std::string(70, 'x') + "\n" + std::string(10, 'x')},
    {"a full line and its line feed", 70, std::string(70, 'y') + "\nz",
     std::string(70, 'y') + "\nz"},
    {"one over", 70, std::string(71, 'y'), std::string(70, 'y') + "\ny"},
    {"short lines", 4, "abcdefghij\nkl\n\n", "abcd\nefgh\nij\nkl\n\n"},
    {"one character", 1, "abc", "a\nb\nc"},
};

TEST_F(ConsolePrint, LongLinesWrapAtTheLineLength)
{
    for (const WrapCase &c : wrapCases) {
        SCOPED_TRACE(c.what);
        Con_SetLineLength(c.lineLength);
        Con_Printf("%s", c.text.c_str());
        // Taking the text also empties the buffer. Otherwise the second case would continue on the
        // ten characters left by the first.
        EXPECT_EQ(TakeConsoleText(), c.lines);
    }
}

TEST_F(ConsolePrint, ContinuedLineWrapsWhereItIsFull)
{
    // The second print first fills the 70 columns with ten characters, and its other ten go to a
    // new line.
    Con_Printf("%s", std::string(60, 'a').c_str());
    Con_Printf("%s", std::string(20, 'b').c_str());
    EXPECT_EQ(TakeConsoleText(),
              std::string(60, 'a') + std::string(10, 'b') + "\n" + std::string(10, 'b'));
}

TEST_F(ConsolePrint, LineLengthIsClamped)
{
    // A length of 0 counts as 1, and 1000 as 250, so 300 characters become lines of 250 and 50.
    Con_SetLineLength(0);
    Con_Printf("ab");
    EXPECT_EQ(TakeConsoleText(), "a\nb");
    Con_SetLineLength(1000);
    Con_Printf("%s", std::string(300, 'c').c_str());
    EXPECT_EQ(TakeConsoleText(), std::string(250, 'c') + "\n" + std::string(50, 'c'));
}

TEST_F(ConsolePrint, OldestLinesGoBeyond512)
{
    for (int i = 0; i < 600; i++) {
        Con_Printf("line %d\n", i);
        ASSERT_LE(Con_BufferLineCount(), CON_MAX_LINES);
    }
    EXPECT_EQ(Con_BufferLineCount(), CON_MAX_LINES);
    EXPECT_EQ(Con_CurrentBufferLine(), CON_MAX_LINES - 1);
    EXPECT_STREQ(Con_GetBufferLine(0)->text, "line 89");
    EXPECT_STREQ(Con_GetBufferLine(CON_MAX_LINES - 2)->text, "line 599");
    EXPECT_EQ(Con_GetBufferLine(CON_MAX_LINES - 1)->text, nullptr);
}

TEST_F(ConsolePrint, LinesTakeThePrintFlags)
{
    Con_FPrintf(CLF_YELLOW, "%s", std::string(75, 'y').c_str());  // wraps: both lines yellow
    Con_FPrintf(CLF_GREEN | CLF_LIGHT, "g\n");  // replaces the current line's flags
    Con_FPrintf(CLF_RULER | CLF_CENTER, "T\n");
    Con_Printf("w");
    // The five characters left over from the wrap are still the current line, so "g" joins them
    // and turns the line green. The ruler shows green and light from the print before, and the
    // title has only CLF_CENTER. Con_Printf prints in white.
    EXPECT_EQ(BufferLines(), (std::vector<std::string>{
                                 Line(std::string(70, 'y').c_str(), CLF_YELLOW),
                                 Line("yyyyyg", CLF_GREEN | CLF_LIGHT),
                                 Line("", CLF_RULER | CLF_GREEN | CLF_LIGHT),
                                 Line("T", CLF_CENTER),
                                 Line("w", CLF_WHITE),
                             }));
}

TEST_F(ConsolePrint, EveryLineReachesTheLog)
{
    Con_Printf("first %d\n", 1);
    Con_Printf("%s", std::string(100, 'L').c_str());  // wrapped on screen, whole in the log
    Con_FPrintf(CLF_RULER | CLF_YELLOW, "\ntitle\n");
    Con_AddRuler();
    Con_Message("message %s\n", "two");
    const std::string ruler = std::string(70, '-') + "\n";
    // The 100 characters had no line feed, so the ruler's 70 dashes follow them on the same line
    // of the log. A ruler is written there with its own line feed.
    const std::string logged =
        "first 1\n" + std::string(100, 'L') + ruler + "\ntitle\n" + ruler + "message two\n";
    EXPECT_EQ(Log(), logged);

    // Without the log, Con_Message writes to standard output instead, while the other prints and
    // the ruler go to the screen only.
    conDump = 0;
    testing::internal::CaptureStdout();
    Con_Printf("not logged\n");
    Con_AddRuler();
    Con_Message("to standard output\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output\n");
    EXPECT_EQ(Log(), logged);
}

TEST_F(ConsolePrint, SilentCallsReachNothing)
{
    conSilent = 1;
    conDump = 0;
    testing::internal::CaptureStdout();
    Con_Printf("printf\n");
    Con_FPrintf(CLF_RED, "fprintf\n");
    Con_Message("message\n");
    // Standard output still gets it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "message\n");
    // With the log on, a silent message does not go to standard output, and it is kept out of the
    // log as well.
    conDump = 1;
    Con_Message("message\n");
    EXPECT_EQ(Con_BufferLineCount(), 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(ConsolePrint, MessageTextIsNotAFormat)
{
    // The text is formatted just once. A second pass would take the %d and %s from the argument as
    // conversions and read arguments that do not exist.
    Con_Message("%s", "100% %d %s\n");
    Con_Message("50%% done\n");
    const char *empty = "";
    Con_Message(empty, 0);  // prints nothing
    EXPECT_EQ(TakeConsoleText(), "100% %d %s\n50% done\n");
}

TEST_F(ConsolePrint, PrintingScrollsBackToTheNewestLine)
{
    // Set directly, as if the user had scrolled back by five lines.
    conScrollPos = 5;
    Con_Printf("x");
    EXPECT_EQ(conScrollPos, 0);
}

TEST_F(ConsolePrint, BufferLinesAreMadeOnDemand)
{
    EXPECT_EQ(Con_GetBufferLine(-1), nullptr);
    ConsoleLine *line = Con_GetBufferLine(3);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->len, 0);
    EXPECT_EQ(line->text, nullptr);
    EXPECT_EQ(Con_BufferLineCount(), 4);
    Con_ClearBuffer();
    EXPECT_EQ(Con_BufferLineCount(), 0);
    // After clearing, the current index is 0 although no line exists yet.
    EXPECT_EQ(Con_CurrentBufferLine(), 0);
}

TEST_F(ConsolePrint, OverlongTextIsCut)
{
    std::string text(70000, 'o');
    Con_Printf("%s", text.c_str());
    // The log gets the first 65535 characters. Wrapped at 70 they need 937 lines, more than the
    // buffer holds, so it ends up full.
    EXPECT_EQ(Log(), text.substr(0, 65535));
    EXPECT_EQ(Con_BufferLineCount(), CON_MAX_LINES);
}

TEST_F(ConsolePrint, OutputFileThatCannotBeOpened)
{
    // A failed open is reported only by the result, and printing to the screen goes on.
    EXPECT_FALSE(Con_OpenOutputFile((testing::TempDir() + "no/such/dir/x.out").c_str()));
    Con_Printf("kept on screen\n");
    EXPECT_EQ(TakeConsoleText(), "kept on screen\n");
}

TEST(ConsoleStartDeathTest, NothingPrintsBeforeInitialisation)
{
    std::string path = TestLogPath();
    // Uses TEST, so no fixture initialises the console first. The child reports through its exit
    // code: 0 when both the buffer and the log stayed empty, 2 otherwise.
    EXPECT_EXIT(
        {
            Con_OpenOutputFile(path.c_str());
            Con_Printf("printf\n");
            Con_FPrintf(CLF_RED, "fprintf\n");
            Con_Message("message\n");
            std::exit(Con_BufferLineCount() == 0 && ReadWholeFile(path).empty() ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
    std::remove(path.c_str());
}

// A fresh process, in which nothing initialises the console.
TEST(ConsoleStartDeathTest, ErrorBeforeInitialisationShowsOnlyTheMessage)
{
    std::string path = TestLogPath();
    // The pattern ends with the message, so no list of last lines and no note about the log may
    // follow it.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            Con_OpenOutputFile(path.c_str());
            Con_Error("Early failure %d.", 7);
        },
        testing::ExitedWithCode(1), ": Early failure 7\\.\n$");
    // An error this early takes the short path, as a nested one does: the log gets this fixed
    // line, and the message itself is only shown.
    EXPECT_EQ(ReadWholeFile(path), "Con_Error: Stack overflow imminent, aborting...\n");
    std::remove(path.c_str());
}

// The fatal error runs in the child of each death test; the log it leaves
// behind is read by the parent.
using ConsoleErrorDeathTest = ConsolePrint;

const char overflowText[] = "Con_Error: Stack overflow imminent, aborting...\n";

// Reports what the shutdown left behind, after the fatal error's exit.
void ReportStateAtExit(void)
{
    int32_t vars, aliases;
    Con_VariableTable(&vars);
    Con_AliasTable(&aliases);
    // Goes to standard error, since that is the stream a death test compares.
    std::fprintf(stderr, "at exit: variables %d, aliases %d, lines %d, pointer %d\n", vars,
                 aliases, Con_BufferLineCount(), Sys_CursorShowCount());
}

TEST_F(ConsoleErrorDeathTest, ShutsDownShowsTheLastLinesAndExits)
{
    // The variable and the alias give the shutdown something to remove, so the zeros printed at
    // exit show that it ran.
    int32_t value = 1;
    const CVar var = {"some-var", 0, CVT_INT, &value, 0, 1, ""};
    Con_AddVariable(&var);
    Con_Alias("some-alias", "echo");
    for (int i = 1; i <= 6; i++)
        Con_Printf("line %d\n", i);
    // The handler is registered in the child and runs when Con_Error exits. Of the six lines only
    // the last four are shown, then a blank line and the message. The pattern leaves the log's
    // directory open but fixes its file name.
    EXPECT_EXIT(
        {
            std::atexit(ReportStateAtExit);
            Con_Error("Fatal %s", "end");
        },
        testing::ExitedWithCode(1),
        ": line 3\nline 4\nline 5\nline 6\n\nFatal end\n"
        "The messages are in [^\n]*"
        "qx_ConsoleErrorDeathTest_ShutsDownShowsTheLastLinesAndExits\\.out\n"
        "at exit: variables 0, aliases 0, lines 0, pointer 2\n$");
    // Unlike the box, the log keeps all six lines, followed by the message.
    EXPECT_EQ(Log(), "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nFatal end\n");
}

TEST_F(ConsoleErrorDeathTest, EmptyMessageShowsNoBox)
{
    Con_Printf("before\n");
    // The anchor at the start means nothing was shown before the note about the log.
    EXPECT_EXIT(Con_Error("%s", ""), testing::ExitedWithCode(1), "^The messages are in ");
    // The empty message still adds its own line feed.
    EXPECT_EQ(Log(), "before\n\n");
}

TEST_F(ConsoleErrorDeathTest, LongMessageIsCutAt255)
{
    std::string text(300, 'm');
    EXPECT_EXIT(Con_Error("%s", text.c_str()), testing::ExitedWithCode(1), "");
    // The line feed is added after the cut, so the log holds 256 characters. The empty pattern
    // above accepts whatever was shown.
    EXPECT_EQ(Log(), text.substr(0, 255) + "\n");
}

// A conversion that raises a fatal error while the message of the first one
// is being formatted: the second error meets the first one in progress.
int NestedErrorConversion(FILE *, const struct printf_info *, const void *const *)
{
    // Ends the process, so the conversion has no character count to return.
    Con_Error("Nested %s", "failure");
}

// Tells printf what %Q consumes: one int. The arrays have room for count entries and may have
// none, so they are filled only when there is room, but the number needed is always returned.
int NestedErrorArguments(const struct printf_info *, size_t count, int *types, int *sizes)
{
    if (count > 0) {
        types[0] = PA_INT;
        sizes[0] = sizeof(int);
    }
    return 1;
}

TEST_F(ConsoleErrorDeathTest, NestedErrorTakesTheShortPath)
{
    const char *nestingFormat = "Outer %Q";  // not checked at compile time
    // The conversion is registered in the child only, so printf in the parent keeps its usual
    // behaviour.
    EXPECT_EXIT(
        {
            register_printf_specifier('Q', NestedErrorConversion, NestedErrorArguments);
            Con_Error(nestingFormat, 0);
        },
        testing::ExitedWithCode(1), ": Nested failure\n$");
    // Neither message is logged, and "Outer" is not shown either, because its formatting was not
    // finished.
    EXPECT_EQ(Log(), overflowText);
}

}  // namespace
