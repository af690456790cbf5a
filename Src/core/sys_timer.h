// Clocks: the millisecond clock counted from its first call, the game clock
// that runs at the tic rate, and sleeping. Callable from every thread.
#ifndef SYS_TIMER_H
#define SYS_TIMER_H

#include "qx_exports.h"  // Sys_ClockTics, Sys_ClockSeconds, Sys_RealMilliseconds, Sys_Sleep

#define SYS_DEFAULT_TIC_RATE 35.0f

// Sys_ClockSeconds x 35.
double Sys_ClockTicsExact(void);

// Game tics per second; 0 or less means 35. The game clock does not jump.
void Sys_SetTicRate(float ticsPerSecond);

void Sys_InitTimer(void);
void Sys_StopTimer(void);

// For tests: the millisecond clock counts again from its next call, at the
// default tic rate and without offset.
void Sys_ResetClocks(void);

#endif
