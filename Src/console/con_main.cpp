// The console's start: Con_Init sets up the console's state and registers
// the command and variable tables, then each module's own; the console's
// own commands live here.
#include "console/con_main.h"

#include "console/con_action.h"
#include "console/con_exec.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/i_input.h"
#include "core/qx_event.h"
#include "core/qx_loop.h"

#include <algorithm>
#include <cstdlib>

// The commands that exist so far, in the order registered.
static const CCmd conCommands[] = {
    {"actions", CCmdListActions, "List all action commands."},
    {"after", CCmdAfter, "Execute the specified command after a delay."},
    {"quit!", CCmdQuit, "Exit the game immediately."},
    {nullptr, nullptr, nullptr},
};

// The variables that exist so far, in the order registered.
static const CVar conVariables[] = {
    {"con-dump", 0, CVT_BYTE, &conDump, 0, 1, "1=Dump all console messages to Quellmar.out."},
    {"con-var-silent", 0, CVT_BYTE, &conVarSilent, 0, 1,
     "1=Don't show the value of a cvar when setting it."},
    {nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

void Con_Init(void)
{
    Con_SetInitialized();
    Con_ClearBuffer();
    Con_SetLineLength(CON_DEFAULT_LINE_LENGTH);
    Con_ClearExecBuffer();
    // The open state, heights, command line, history, completion and font
    // are set up here once the console line and drawer exist.
    Con_AddCommandList(conCommands);
    Con_AddVariableList(conVariables);
    QX_Register();
    QX_RegisterInput();
    // The refresh, the world rendering, graphics and the network register
    // theirs here once they exist.
    I_RegisterJoyVars();
    // The halos register theirs here once they exist.
}

int32_t CCmdAfter(int32_t argc, char **argv)
{
    if (argc != 3) {
        Con_Printf("Usage: %s (tics) (cmd)\n", argv[0]);
        Con_Printf("For example, '%s 35 \"echo End\"'.\n", argv[0]);
        return 1;
    }
    long long tics = std::max(0LL, std::strtoll(argv[1], nullptr, 10));
    double delay = (double)std::min<long long>(tics, INT32_MAX) / QX_TIC_RATE;
    return Con_SplitToBuffer(argv[2], delay);
}

int32_t CCmdQuit(int32_t argc, char **argv)
{
    Sys_Quit();
}
