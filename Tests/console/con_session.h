// A console started for one test: Con_Init on a fake clock, a recording
// command "mark", and everything the console keeps freed afterwards.
#ifndef CON_SESSION_H
#define CON_SESSION_H

#include "Platform/plat_clock.h"
#include "console/con_bind.h"
#include "console/con_exec.h"
#include "console/con_main.h"
#include "console/con_var.h"
#include "core/qx_event.h"
#include "core/sys_timer.h"
#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline uint32_t sessionNow;
inline const PlatClock sessionClock = {[] { return sessionNow; },
                                       [](uint32_t ms) { sessionNow += ms; }};

// The arguments of every "mark" run, joined by spaces.
inline std::vector<std::string> marks;

inline int32_t MarkCommand(int32_t argc, char **argv)
{
    std::string text;
    for (int32_t i = 1; i < argc; i++)
        text += (i > 1 ? " " : "") + std::string(argv[i]);
    marks.push_back(text);
    return 1;
}

inline const CCmd markCommand = {"mark", MarkCommand, "Records its arguments."};

class ConsoleSession : public testing::Test {
protected:
    void SetUp() override
    {
        sessionNow = 100000;
        Plat_SetClock(&sessionClock);
        Sys_ResetClocks();
        Con_ExecClock();  // the clock counts from here
        Con_Init();
        Con_AddCommand(&markCommand);
        marks.clear();
        TakeConsoleText();
    }
    void TearDown() override
    {
        B_ClearBindings();
        for (int32_t i = 0; i < BDC_COUNT; i++)  // the game class alone is on at start
            Con_Executef(1, "enablebindclass %s %d", B_ClassName(i), i == BDC_GAME);
        QX_ClearEvents();
        Con_Shutdown();
        Plat_SetClock(nullptr);
        Sys_ResetClocks();
    }
    static void Wait(uint32_t milliseconds) { sessionNow += milliseconds; }
};

#endif
