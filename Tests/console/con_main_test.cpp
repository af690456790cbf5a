// The console's start: what Con_Init registers (the central commands and
// variables with their flags and ranges, and no command of a module still
// to come), the secret variables, and the commands `after` and `quit!`.
#include "console/con_main.h"

#include "con_session.h"
#include "console/con_draw.h"
#include "console/con_line.h"
#include "console/con_start.h"
#include "core/qx_loop.h"
#include "core/qx_main.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Adds nothing of its own: the tests look at the state ConsoleSession's set-up leaves.
class ConsoleStart : public ConsoleSession {};

TEST_F(ConsoleStart, TheCommandsAndVariablesThatExistAreRegistered)
{
    struct Entry {
        const char *name;
        const char *help;
    };
    // The help texts are compared letter by letter, so a changed wording in the registration has
    // to be changed here too.
    const Entry commands[] = {
        {"actions", "List all action commands."},
        {"after", "Execute the specified command after a delay."},
        {"quit!", "Exit the game immediately."},
        {"bindr", "Bind a console command to an event (keys with repeat)."},
        {"clearbinds", "Deletes all existing bindings."},
        {"dir", "Print contents of directories."},
        {"ls", "Print contents of directories."},
        {"exec", "Loads and executes a file containing console commands."},
        {"listfiles", "List all the loaded data files and show information about them."},
        {"listmaps", "List all loaded maps."},
        {"safebindr", "Bind a command to an event, unless the event is already bound."},
        {"toggle", "Toggle the value of a cvar between zero and nonzero."},
        {"write", "Write variables, bindings and aliases to a file."},
        {"keymap", "Load a QKM keymap file."},
    };
    for (const Entry &e : commands) {
        const CCmd *cmd = Con_GetCommand(e.name);
        // Stops the test on a name that is not registered, since the next line reads through the
        // pointer.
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
    // The range of 35 to 1000 belongs to the registration, while 200 is the value in force after
    // the start, the default its help text names.
    EXPECT_EQ(rate->type, CVT_INT);
    EXPECT_EQ(rate->min, 35);
    EXPECT_EQ(rate->max, 1000);
    EXPECT_EQ(Con_GetInteger("refresh-rate-maximum"), 200);
    EXPECT_EQ(Con_GetVariable("con-dump")->type, CVT_BYTE);
}

TEST_F(ConsoleStart, TheCentralVariablesHaveTheirTypesFlagsAndRanges)
{
    // The flags and both limits are compared even where a flag switches a limit off. So
    // ui-cursor-width, with CVF_NO_MAX, has a maximum of 0 below its minimum of 1.
    struct Entry {
        const char *name;
        int32_t type, flags;
        float min, max;
    };
    const Entry variables[] = {
        {"con-alpha", CVT_INT, 0, 0, 100},
        {"con-key-activate", CVT_INT, 0, 0, 255},
        {"con-text-shadow", CVT_BYTE, 0, 0, 1},
        {"ui-cursor-width", CVT_INT, CVF_NO_MAX, 1, 0},
        {"vid-bright", CVT_FLOAT, 0, -2, 2},
        {"vid-gamma", CVT_FLOAT, 0, 0.1f, 6},
        {"rend-dev-framecount", CVT_INT, CVF_NO_WRITE | CVF_PROTECTED, 0, 0},
        {"rend-model-aspect", CVT_FLOAT, CVF_NO_MIN | CVF_NO_MAX, 0, 0},
        {"rend-sky-detail", CVT_INT, CVF_PROTECTED, 3, 7},
        {"rend-light-radius-max", CVT_INT, 0, 64, 512},
        {"rend-tex", CVT_INT, CVF_NO_WRITE, 0, 1},
        {"rend-tex-paletted", CVT_BYTE, CVF_PROTECTED, 0, 1},
        {"server-name", CVT_CHARPTR, 0, 0, 0},
        {"net-master-port", CVT_INT, 0, 0, 65535},
        {"sound-rate", CVT_INT, 0, 11025, 44100},
        {"music-source", CVT_INT, 0, 0, 2},
        {"file-startup", CVT_CHARPTR, 0, 0, 0},
    };
    for (const Entry &e : variables) {
        const CVar *var = Con_GetVariable(e.name);
        ASSERT_NE(var, nullptr) << e.name;
        EXPECT_EQ(var->type, e.type) << e.name;
        // CVF_CAN_FREE is masked out, so a row matches whether or not that flag is set. Any other
        // flag that differs fails.
        EXPECT_EQ(var->flags & ~CVF_CAN_FREE, e.flags) << e.name;
        // The limits are floats, and one such as 0.1 has no exact binary form, so they are
        // compared with a small tolerance.
        EXPECT_FLOAT_EQ(var->min, e.min) << e.name;
        EXPECT_FLOAT_EQ(var->max, e.max) << e.name;
    }
    // The two literals form one string: a help text of two lines with no line feed at the end.
    EXPECT_STREQ(Con_GetVariable("rend-sprite-align")->help,
                 "1=Always align sprites with the view plane.\n"
                 "2=Align to camera, unless slant > r_maxSpriteAngle.");
}

TEST_F(ConsoleStart, VariablesOfBuiltModulesAreTheirOwn)
{
    // Checks that the registered name and the module's global are the same storage. Some variables
    // are set in the code and read by name, the others set by name and read in the code.
    useTextures = 0;
    EXPECT_EQ(Con_GetInteger("rend-tex"), 0);
    useTextures = 1;
    // Written directly, because the variable is registered as CVF_NO_WRITE and CVF_PROTECTED.
    frameCount = 1234;
    EXPECT_EQ(Con_GetInteger("rend-dev-framecount"), 1234);
    frameCount = 0;
    Con_SetInteger("con-key-show", 1);
    EXPECT_EQ(conKeyShow, 1);
    Con_SetInteger("con-key-show", 0);
    Con_SetInteger("con-alpha", 40);
    EXPECT_EQ(conAlpha, 40);
    // The globals live as long as the process, so each one is put back for the tests that follow.
    Con_SetInteger("con-alpha", 75);
    Con_SetInteger("con-progress", 0);
    EXPECT_EQ(conProgress, 0);
    Con_SetInteger("con-progress", 1);
}

TEST_F(ConsoleStart, CommandsOfModulesStillToComeAreAbsent)
{
    // A name has to leave this list when its command is registered. The prompt masks the arguments
    // of "login" in its echo even though no such command exists here.
    for (const char *name : {"panel", "net", "connect", "login", "chat"})
        EXPECT_EQ(Con_GetCommand(name), nullptr) << name;
}

TEST_F(ConsoleStart, TheServerPasswordIsASecret)
{
    EXPECT_TRUE(Con_IsSecretVariable("server-password"));
    // The name is matched without regard to case, as it may be typed in any case at the prompt.
    EXPECT_TRUE(Con_IsSecretVariable("Server-Password"));
    EXPECT_FALSE(Con_IsSecretVariable("server-name"));
    // A null name is accepted and counts as not secret.
    EXPECT_FALSE(Con_IsSecretVariable(nullptr));
}

TEST_F(ConsoleStart, AfterRunsItsCommandsOnceTheTicsHavePassed)
{
    // The quotes keep both commands in one argument. Without them the semicolon would end the
    // `after` command early.
    ASSERT_EQ(Con_Execute("after 35 \"mark one; mark two\"", 0), 1);
    // 35 tics make one second. After 999 milliseconds the commands still wait, and one more makes
    // them due, so the test meets the limit exactly.
    Wait(999);
    Con_CheckExecBuffer();
    EXPECT_TRUE(marks.empty());
    Wait(1);
    // Passing time alone runs nothing; due commands run when the buffer is checked.
    Con_CheckExecBuffer();
    EXPECT_EQ(marks, (std::vector<std::string>{"one", "two"}));
}

TEST_F(ConsoleStart, ANegativeOrMissingDelayCountsAsNone)
{
    ASSERT_EQ(Con_Execute("after -5 \"mark now\"", 0), 1);
    EXPECT_EQ(marks, (std::vector<std::string>{"now"}));  // in the same run
    // "x" is not a number and counts as a delay of 0, so this command also runs without a wait or
    // a check of the buffer. "now" is still in marks, hence the look at the last entry only.
    ASSERT_EQ(Con_Execute("after x \"mark also\"", 0), 1);
    EXPECT_EQ(marks.back(), "also");
}

TEST_F(ConsoleStart, AfterWithoutTwoArgumentsShowsItsUsage)
{
    // Discards earlier output, so that the comparison below sees the usage text alone.
    TakeConsoleText();
    // Wrong usage is answered with the help text, and the result is still 1.
    EXPECT_EQ(Con_Execute("after 35", 0), 1);
    EXPECT_EQ(TakeConsoleText(),
              "Usage: after (tics) (cmd)\nFor example, 'after 35 \"echo End\"'.\n");
    // Without quotes "mark extra" counts as two arguments, three in all, so nothing is run.
    EXPECT_EQ(Con_Execute("after 1 mark extra", 0), 1);
    EXPECT_TRUE(marks.empty());
}

TEST_F(ConsoleStart, QuitEndsTheProgramNormallyAndWritesTheConfigFile)
{
    std::string config = testing::TempDir() + "qx_ConsoleStart_quit.cfg";
    // A file left by an earlier run could satisfy the check below without anything being written.
    std::remove(config.c_str());
    // The block runs in a child process, since `quit!` ends the program. The config file's name is
    // set only there, and the file is how the parent learns what was written. The alias gives it a
    // line to look for.
    EXPECT_EXIT(
        {
            QX_SetConfigFile(config.c_str());
            Con_Execute("alias quitting \"echo bye\"; quit!", 0);
        },
        testing::ExitedWithCode(0), "");
    // The line feed in front makes sure the alias starts a line of its own.
    EXPECT_NE(ReadWholeFile(config).find("\nalias \"quitting\" \"echo bye\"\n"),
              std::string::npos);
    std::remove(config.c_str());
}

}  // namespace
