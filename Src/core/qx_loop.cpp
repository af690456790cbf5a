// The main loop: each pass begins the frame, consumes the elapsed game-clock
// time in steps of at most 1/35 s (one game tic per full 1/35 s), finishes
// the frame and draws it. The frame rate is capped and measured here.
#include "core/qx_loop.h"

#include "audio/s_main.h"
#include "console/con_draw.h"
#include "console/con_start.h"
#include "console/con_var.h"
#include "core/m_util.h"
#include "core/qx_event.h"
#include "core/qx_game.h"
#include "core/qx_main.h"
#include "core/sys_system.h"
#include "core/sys_timer.h"
#include "Platform/plat_input.h"
#include "render/gl_draw.h"
#include "render/gl_main.h"
#include "render/r_main.h"
#include "render/r_qrl.h"

#include <SDL.h>

#define QX_DEFAULT_REFRESH_RATE 200
#define QX_DEDICATED_REFRESH_RATE 35
#define QX_CAP_SLEEP_MS 2
#define QX_FPS_PERIOD_MS 2000u

double consoleTime;
double sysTime;
double demoTime;
double levelTime;
float ticFraction;
int32_t frameCount;
int32_t refreshRateMaximum = QX_DEFAULT_REFRESH_RATE;

int32_t loopGameTicker = 1;
int32_t loopGameView = 1;
int32_t loopUITicker;
int32_t loopHaltGameTime;

static int32_t firstPass = 1;
static double lastTime;  // game-clock seconds when the previous pass took its time
static PeriodTimer ticTimer = {QX_STEP_SECONDS, 0};
static float ticAccumulator;  // +35 per second of step time, -1 per game tic

static uint32_t fpsTime;  // real milliseconds at the last measurement
static int32_t fpsFrameCount;
static float framesPerSecond;

static const CVar loopVariables[] = {
    {"refresh-rate-maximum", 0, CVT_INT, &refreshRateMaximum, 35, 1000,
     "Maximum limit for the frame rate (default: 200)."},
    {nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

void QX_Register(void)
{
    Con_AddVariableList(loopVariables);
}

void QX_InitTiming(void)
{
    firstPass = 1;
    lastTime = 0;
    ticTimer = PeriodTimer{QX_STEP_SECONDS, 0};
    ticAccumulator = 0;
    ticFraction = 0;
    consoleTime = sysTime = demoTime = levelTime = 0;
    frameCount = 0;
    fpsTime = 0;
    fpsFrameCount = 0;
    framesPerSecond = 0;
}

void QX_ResetTiming(void)
{
    firstPass = 1;
    // Still to come: Net_ResetTimer, with the network main.
}

float QX_GetFrameRate(void)
{
    return framesPerSecond;
}

void QX_BeginFrame(void)
{
    S_StartFrame();
    if (gameLinks.frameBegin)
        gameLinks.frameBegin();
}

// Waits in short sleeps until a frame's share of a second has passed since
// the previous pass; returns the time then.
static double QX_CapFrameRate(double now)
{
    if (refreshRateMaximum <= 0)
        return now;
    for (;;) {
        now = Sys_ClockSeconds();
        if (now - lastTime >= 1.0 / refreshRateMaximum)
            return now;
        Sys_Sleep(QX_CAP_SLEEP_MS);
    }
}

void QX_RunTimeSteps(void)
{
    double now = Sys_ClockSeconds();
    // Still to come: N_Update and Net_Update, with the network main.
    if (firstPass) {
        firstPass = 0;
        lastTime = now;
        return;
    }
    now = QX_CapFrameRate(now);
    double elapsed = now - lastTime;
    lastTime = now;
    // Never dropped or clamped: after a stall as many steps as it lasted.
    while (elapsed > 0) {
        double step = elapsed > QX_STEP_SECONDS ? QX_STEP_SECONDS : elapsed;
        elapsed -= step;
        QX_ProcessEvents();
        QX_Ticker(step);
        // Still to come: Net_Ticker, with the network main.
        QX_AdvanceClocks(step);
    }
    // Still to come: Net_SendCommands (not on a network client), with the
    // network main.
}

// The game's part of a time step: the tic accumulator, and a game tic for
// every full 1/35 s.
static void QX_GameTicker(double step)
{
    ticAccumulator += (float)(step * QX_TIC_RATE);
    if (Util_CheckPeriod(&ticTimer, step)) {
        gameLinks.runTic();
        // Still to come: Cl_Ticker on a client, else Sv_TickPlayers, with
        // the network sessions.
        ticAccumulator -= 1;
        R_StoreTicView();
    }
    if (!worldPaused)
        ticFraction = ticAccumulator;
    // Still to come: Sv_FixLocalAngles, with the server session.
}

void QX_Ticker(double step)
{
    // Still to come: Net_BuildLocalCommands, Demo_Ticker and R_Ticker, with
    // the network main, the demos and the render ticker.
    if (loopGameTicker)  // Still to come: or a network game runs
        QX_GameTicker(step);
    Con_Ticker(step);
    // Still to come: UI_Ticker while loopUITicker is set, with the UI.
}

void QX_AdvanceClocks(double step)
{
    consoleTime += step;
    if (loopHaltGameTime)  // Still to come: unless a network game runs
        return;
    sysTime += step;
    demoTime += step;
    if (!worldPaused)
        levelTime += step;
}

void QX_FinishFrame(void)
{
    uint32_t ms = Sys_RealMilliseconds();
    frameCount++;
    uint32_t span = ms - fpsTime;  // wraps harmlessly
    if (span >= QX_FPS_PERIOD_MS) {
        framesPerSecond = (frameCount - fpsFrameCount) / (span / 1000.0f);
        fpsTime = ms;
        fpsFrameCount = frameCount;
    }
    if (gameLinks.frameEnd)
        gameLinks.frameEnd();
    S_EndFrame();
}

// The frame starts cleared to black and is always shown. Still to come:
// the refresh's view, which covers the screen itself.
static void QX_ClearFrame(void)
{
    qrl.QR_Color4f(0, 0, 0, 1);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT | QRL_DEPTH_BUFFER_BIT);
    GL_Update(UPD_SCREEN);
}

void QX_DrawFrame(void)
{
    if (noVideo)
        return;
    qrl.QR_Begin(QRL_SEQUENCE);
    QX_ClearFrame();
    if (loopGameView) {
        gameLinks.drawGame();
        if (GL_DrawFilter())
            GL_Update(UPD_BORDER);
        gameLinks.drawGameLate();
        // Still to come: Net_Drawer, with the network main.
        S_Drawer();
    }
    // Still to come: UI_Drawer and the single present request while the UI
    // is active.
    Con_Drawer();
    qrl.QR_End();
    GL_DoUpdate();
}

// The window messages: the window cannot be closed by the user, so nothing
// here acts on them; the input devices keep what they read.
static void QX_PumpWindowMessages(void)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        Plat_TakeWindowMessages();
}

void QX_MainLoop(void)
{
    Con_StartupDone();
    Sys_ShowMainWindow(1);
    if (isDedicated)
        refreshRateMaximum = QX_DEDICATED_REFRESH_RATE;
    for (;;) {
        Sys_CheckPendingSignal();
        QX_PumpWindowMessages();
        QX_BeginFrame();
        QX_RunTimeSteps();
        // Still to come: Sv_TransmitFrame, with the server frames.
        QX_FinishFrame();
        // Still to come: Net_Update, with the network main.
        QX_DrawFrame();
        // Still to come: Net_Update once more.
        QX_StartDemoOption();
    }
}
