// The main loop: real time turned into 35 Hz game tics and drawn frames.
// Each pass begins the frame, runs the time steps, finishes the frame and
// draws it.
#ifndef QX_LOOP_H
#define QX_LOOP_H

#include "qx_exports.h"  // QX_GetFrameRate

#define QX_TIC_RATE 35
#define QX_STEP_SECONDS (1.0 / QX_TIC_RATE)  // the longest time step

// The engine clocks, in seconds, advanced by every time step.
extern double consoleTime;  // always
extern double sysTime;      // unless game time is halted; x 35 is the game tic
extern double demoTime;     // as sysTime
extern double levelTime;    // as sysTime, and not while the world is paused

// The part of a tic elapsed since the last game tic (0..1), for interpolation.
extern float ticFraction;

// Frames ended since start.
extern int32_t frameCount;

// `refresh-rate-maximum`: frames per second at most; 0 or less: no cap.
extern int32_t refreshRateMaximum;

// The switches the UI sets when it takes over the screen.
extern int32_t loopGameTicker;    // the game's tics run (default 1)
extern int32_t loopGameView;      // the game's drawers run (default 1)
extern int32_t loopUITicker;      // the UI ticker runs (default 0)
extern int32_t loopHaltGameTime;  // sysTime, demoTime and levelTime stop (default 0)

// Registers `refresh-rate-maximum`.
void QX_Register(void);

// Never returns.
QX_NORETURN void QX_MainLoop(void);

// The parts of one pass.
void QX_BeginFrame(void);
void QX_RunTimeSteps(void);
void QX_FinishFrame(void);
void QX_DrawFrame(void);

// One time step of step seconds (at most QX_STEP_SECONDS).
void QX_Ticker(double step);
void QX_AdvanceClocks(double step);

// The next pass only takes the time, so that time spent until then (a map
// being set up) is not run as game time.
void QX_ResetTiming(void);

// The loop's timing back to its state at start: the first pass, the tic
// timer and fraction, the engine clocks, the frame counter and the FPS.
void QX_InitTiming(void);

// Exported, declared with their contracts in qx_game.h: QX_GetFrameRate.

#endif
