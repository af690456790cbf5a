// Machine state: the ordered start and shutdown of the machine-level
// subsystems, the signal handlers, message boxes and the question box, the
// pointer's show count and the main window.
#include "core/sys_system.h"

#include "core/qx_state.h"

#include "Platform/plat_hostui.h"
#include "Platform/plat_process.h"
#include "Platform/plat_terminal.h"
#include "audio/s_main.h"
#include "audio/sys_mixer.h"
#include "core/i_input.h"
#include "core/qx_version.h"
#include "core/sys_timer.h"
#include "render/gl_main.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#define SYS_QUESTION_TITLE_MAX 255
#define SYS_BOX_TITLE_MAX 300

struct SignalInfo {
    int signal;
    const char *text;
    int crash;  // 1: report and die at once; 0: left to the main loop
};

// The handled signals, in the order they are installed.
static const SignalInfo sysSignals[] = {
    {SIGSEGV, "Segmentation Violation\n", 1},
    {SIGTERM, "Killed\n", 0},
    {SIGILL, "Illegal Instruction\n", 1},
    {SIGFPE, "Floating Point Exception\n", 1},
    {SIGINT, "Interrupted by User\n", 0},
    {SIGABRT, "Terminated by signal\n", 1},
};
static const char sysOtherSignalText[] = "Terminated by signal\n";

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need a lock-free flag");
static std::atomic<int> pendingSignal{0};

static Uint32 mainWindowId;  // 0: no main window
static int cursorCount;      // shows minus hides; visible at 0 or more

// SDL must leave the signals to the engine. Set before main, so that it
// holds for every SDL_Init.
[[maybe_unused]] static const SDL_bool sysSignalHint =
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

static const char *Sys_SignalText(int signal)
{
    for (const SignalInfo &info : sysSignals) {
        if (info.signal == signal)
            return info.text;
    }
    return sysOtherSignalText;
}

// Interrupt and termination: ignore further ones and leave the fatal error
// to the main loop, which can shut down safely.
static void Sys_FlagSignal(int signal)
{
    std::signal(signal, SIG_IGN);
    int none = 0;
    pendingSignal.compare_exchange_strong(none, signal);
}

// Crashes: only async-signal-safe calls, then die by the same signal.
static void Sys_CrashSignal(int signal)
{
    Plat_TermRestoreOnCrash();
    const char *text = Sys_SignalText(signal);
    if (write(STDERR_FILENO, text, std::strlen(text)) < 0) {
        // Nothing more can be done here.
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

static void Sys_InstallSignalHandlers(void)
{
    Plat_SetSignalHandler(SIGPIPE, SIG_IGN, 0);  // a closed socket is an error result, not a death
    for (const SignalInfo &info : sysSignals) {
        if (info.crash)
            Plat_SetSignalHandler(info.signal, Sys_CrashSignal, 0);
        else
            Plat_SetSignalHandler(info.signal, Sys_FlagSignal, 1);
    }
}

void Sys_CheckPendingSignal(void)
{
    int signal = pendingSignal.exchange(0);
    if (signal)
        Con_Error("%s", Sys_SignalText(signal));
}

void Sys_Init(void)
{
    // COM: nothing to initialise on this host.
    Con_Printf("Sys_Init: Initializing keyboard, mouse and joystick.\n");
    if (!isDedicated && !I_Init())
        Con_Error("Sys_Init: failed to initialize DirectInput.\n");
    Sys_InitTimer();
    Sys_InitMixer();
    S_Init();
    // Still to come: Huff_Init, then N_Init.
    Sys_InstallSignalHandlers();
}

void Sys_Shutdown(void)
{
    Sys_StopTimer();
    if (gameLinks.stopGame)
        gameLinks.stopGame();
    // Still to come: Net_Shutdown, Huff_Shutdown, before S_Shutdown.
    S_Shutdown();
    Sys_ShutdownMixer();
    GL_Shutdown();
    I_Shutdown();
    // COM: nothing to uninitialise on this host.
}

// Without video there is no pointer; the count still holds for later.
static void Sys_ApplyCursor(void)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

void Sys_SetMainWindow(SDL_Window *window)
{
    mainWindowId = window ? SDL_GetWindowID(window) : 0;
    Sys_ApplyCursor();
}

// Null when there is none or it is gone (destroyed, video shut down).
static SDL_Window *Sys_MainWindow(void)
{
    return mainWindowId ? SDL_GetWindowFromID(mainWindowId) : nullptr;
}

// The main window's title, at most size - 1 characters; the version text
// while there is no main window.
static void Sys_Caption(char *buffer, size_t size)
{
    SDL_Window *window = Sys_MainWindow();
    std::snprintf(buffer, size, "%s", window ? SDL_GetWindowTitle(window) : QX_VERSION_TEXT);
}

void Sys_MessageBox(const char *text, int isError)
{
    char caption[SYS_BOX_TITLE_MAX + 1];
    Sys_Caption(caption, sizeof(caption));
    Plat_MessageBox(Sys_MainWindow(), caption, text ? text : "",
                    isError ? PLAT_BOX_ERROR : PLAT_BOX_INFORMATION);
}

void Sys_ShowCursor(int show)
{
    cursorCount += show ? 1 : -1;
    Sys_ApplyCursor();
}

int Sys_CursorShowCount(void)
{
    return cursorCount;
}

static void Sys_ShowCursorTwice(int show)
{
    Sys_ShowCursor(show);
    Sys_ShowCursor(show);
}

void Sys_HideCursorIfFullscreen(void)
{
    if (noVideo || windowedMode)
        return;
    Sys_ShowCursorTwice(0);
}

int32_t Sys_AskYesNo(const char *text)
{
    char caption[SYS_QUESTION_TITLE_MAX + 1];
    Sys_Caption(caption, sizeof(caption));
    Sys_ShowCursorTwice(1);
    // When nobody can answer, No: the questions ask whether to go on at a risk.
    int32_t answer = Plat_AskYesNo(Sys_MainWindow(), caption, text ? text : "", 0);
    Sys_ShowCursorTwice(0);
    return answer;
}

void Sys_ShowMainWindow(int show)
{
    SDL_Window *window = Sys_MainWindow();
    if (!window)
        return;  // none made yet, or dedicated
    if (show) {
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
    } else {
        SDL_HideWindow(window);
    }
}

void Sys_ShowFileInEditor(const char *path)
{
    if (path)
        Plat_ShowFile(path);
}
