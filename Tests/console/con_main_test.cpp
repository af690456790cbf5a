// The console's start: what Con_Init registers, and the console's own
// commands `after` and `quit!`.
#include "console/con_main.h"

#include "Platform/plat_clock.h"
#include "con_capture.h"
#include "console/con_exec.h"
#include "console/con_var.h"
#include "core/sys_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t fakeNow;

uint32_t FakeMilliseconds(void)
{
    return fakeNow;
}

void FakeSleep(uint32_t milliseconds)
{
    fakeNow += milliseconds;
}

const PlatClock fakeClock = {FakeMilliseconds, FakeSleep};

std::vector<std::string> ran;

int32_t Mark(int32_t argc, char **argv)
{
    ran.push_back(argc > 1 ? argv[1] : "");
    return 1;
}

const CCmd markCommand = {"mark", Mark, ""};

class ConsoleStart : public testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 100000;
        Plat_SetClock(&fakeClock);
        Sys_ResetClocks();
        Con_ExecClock();  // the clock counts from here
        Con_Init();
        Con_AddCommand(&markCommand);
        ran.clear();
    }
    void TearDown() override
    {
        Con_Shutdown();
        Plat_SetClock(nullptr);
        Sys_ResetClocks();
    }
    static void Wait(uint32_t milliseconds) { fakeNow += milliseconds; }
};

TEST_F(ConsoleStart, TheCommandsAndVariablesThatExistAreRegistered)
{
    struct Entry {
        const char *name;
        const char *help;
    };
    const Entry commands[] = {
        {"actions", "List all action commands."},
        {"after", "Execute the specified command after a delay."},
        {"quit!", "Exit the game immediately."},
    };
    for (const Entry &e : commands) {
        const CCmd *cmd = Con_GetCommand(e.name);
        ASSERT_NE(cmd, nullptr) << e.name;
        EXPECT_STREQ(cmd->help, e.help);
    }
    const Entry variables[] = {
        {"con-dump", "1=Dump all console messages to Quellmar.out."},
        {"con-var-silent", "1=Don't show the value of a cvar when setting it."},
        {"refresh-rate-maximum", "Maximum limit for the frame rate (default: 200)."},
    };
    for (const Entry &e : variables) {
        const CVar *var = Con_GetVariable(e.name);
        ASSERT_NE(var, nullptr) << e.name;
        EXPECT_STREQ(var->help, e.help);
    }
    const CVar *rate = Con_GetVariable("refresh-rate-maximum");
    EXPECT_EQ(rate->type, CVT_INT);
    EXPECT_EQ(rate->min, 35);
    EXPECT_EQ(rate->max, 1000);
    EXPECT_EQ(Con_GetInteger("refresh-rate-maximum"), 200);
    EXPECT_EQ(Con_GetVariable("con-dump")->type, CVT_BYTE);
}

TEST_F(ConsoleStart, AfterRunsItsCommandsOnceTheTicsHavePassed)
{
    ASSERT_EQ(Con_Execute("after 35 \"mark one; mark two\"", 0), 1);
    Wait(999);
    Con_CheckExecBuffer();
    EXPECT_TRUE(ran.empty());
    Wait(1);
    Con_CheckExecBuffer();
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
}

TEST_F(ConsoleStart, ANegativeOrMissingDelayCountsAsNone)
{
    ASSERT_EQ(Con_Execute("after -5 \"mark now\"", 0), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));  // in the same run
    ASSERT_EQ(Con_Execute("after x \"mark also\"", 0), 1);
    EXPECT_EQ(ran.back(), "also");
}

TEST_F(ConsoleStart, AfterWithoutTwoArgumentsShowsItsUsage)
{
    TakeConsoleText();
    EXPECT_EQ(Con_Execute("after 35", 0), 1);
    EXPECT_EQ(TakeConsoleText(),
              "Usage: after (tics) (cmd)\nFor example, 'after 35 \"echo End\"'.\n");
    EXPECT_EQ(Con_Execute("after 1 mark extra", 0), 1);
    EXPECT_TRUE(ran.empty());
}

TEST_F(ConsoleStart, QuitEndsTheProgramNormally)
{
    EXPECT_EXIT(Con_Execute("quit!", 0), testing::ExitedWithCode(0), "");
}

}  // namespace
