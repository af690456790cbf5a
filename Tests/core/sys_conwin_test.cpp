// The startup message window's model: opening, the copies of console
// prints, the replacement past 32768 characters, cut messages and the bar.
#include "core/sys_conwin.h"

#include "core/m_args.h"
#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string openedLine = "SW_Init: Startup message window opened.\n";

class StartupWindow : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        Arg_Startup(0, nullptr);
        SW_Close();
        Con_ClearBuffer();
    }
    void TearDown() override
    {
        SW_Close();
        Arg_Startup(0, nullptr);
        Con_ClearBuffer();
    }
    static void OpenQuietly()
    {
        testing::internal::CaptureStderr();
        SW_Init();
        testing::internal::GetCapturedStderr();
    }
};

TEST_F(StartupWindow, NoWindowWithNostwin)
{
    const char *argv[] = {"quellmar", "-nostwin"};
    Arg_Startup(2, argv);
    SW_Init();
    EXPECT_FALSE(SW_IsOpen());
    Con_Printf("hello\n");
    SW_Print("direct\n");
    EXPECT_STREQ(SW_Text(), "");
    EXPECT_EQ(TakeConsoleText(), "hello\n");  // the console still has it
}

TEST_F(StartupWindow, EveryPrintIsCopiedWithCrLfWhileOpen)
{
    testing::internal::CaptureStderr();
    SW_Init();
    SW_Init();  // already open: no second window, no second message
    Con_Printf("one\ntwo");
    Con_FPrintf(CLF_RED, " three\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), openedLine + "one\ntwo three\n");
    EXPECT_TRUE(SW_IsOpen());
    EXPECT_STREQ(SW_Text(), "SW_Init: Startup message window opened.\r\none\r\ntwo three\r\n");
    EXPECT_EQ(TakeConsoleText(), openedLine + "one\ntwo three\n");

    SW_Close();
    EXPECT_FALSE(SW_IsOpen());
    Con_Printf("after\n");
    EXPECT_STREQ(SW_Text(), "");
}

TEST_F(StartupWindow, TextPastTheLimitIsReplacedByTheNextMessage)
{
    OpenQuietly();
    testing::internal::CaptureStderr();
    std::string half((SW_TEXT_LIMIT - openedLine.size()) / 2, 'x');  // within one message
    SW_Print("%s", half.c_str());
    SW_Print("%s", half.c_str());  // exactly at the limit: still appended
    EXPECT_EQ(std::string(SW_Text()).size(), openedLine.size() + 1 + 2 * half.size());
    SW_Print("next\n");
    EXPECT_STREQ(SW_Text(), "next\r\n");
    SW_Print("more");  // the count started again
    EXPECT_STREQ(SW_Text(), "next\r\nmore");
    testing::internal::GetCapturedStderr();
}

TEST_F(StartupWindow, OverlongMessagesAreCutInsideTheBuffers)
{
    OpenQuietly();
    testing::internal::CaptureStderr();
    SW_Print("%s", std::string(20000, '\n').c_str());
    std::string lines = SW_Text();
    EXPECT_EQ(lines.size(), openedLine.size() + 1 + 16382);  // whole CR LF pairs only
    EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");
    SW_Print("%s%s", std::string(16000, 'a').c_str(), std::string(16000, 'b').c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr().size(), 2 * 16387u);  // each cut
    std::string replaced = SW_Text();  // the count passed the limit
    EXPECT_EQ(replaced.size(), 16383u);
    EXPECT_EQ(replaced.find_first_not_of('a'), 16000u);
}

struct BarStep {
    const char *call;  // "max" or "value"
    int32_t argument;
    int32_t filled;
};

const BarStep barSteps[] = {
    {"max", 0, 0},
    {"value", 100, 0},    // no maximum: nothing painted
    {"max", 200, 0},
    {"value", 100, 170},  // 341 x 100 / 200
    {"value", 50, 170},   // the rest keeps what was painted
    {"value", 200, 341},
    {"value", 5000, 341},
    {"max", 3, 0},        // a new maximum clears the bar
    {"value", 1, 113},
    {"value", 2, 227},
    {"max", -4, 0},
    {"value", 1, 0},
    {"max", 0, 0},
    {"value", 7, 0},
};

TEST_F(StartupWindow, ProgressBarArithmetic)
{
    OpenQuietly();
    for (const BarStep &step : barSteps) {
        SCOPED_TRACE(testing::Message() << step.call << " " << step.argument);
        if (std::string(step.call) == "max")
            SW_SetProgressMax(step.argument);
        else
            SW_SetProgress(step.argument);
        EXPECT_EQ(SW_BarFilled(), step.filled);
    }
    SW_SetProgressMax(10);
    SW_Close();
    SW_SetProgressMax(1);  // closed: kept as it was
    SW_SetProgress(5);
    EXPECT_EQ(SW_BarFilled(), 0);
    OpenQuietly();
    SW_SetProgress(5);
    EXPECT_EQ(SW_BarFilled(), 170);  // the maximum of 10 from before
}

}  // namespace
