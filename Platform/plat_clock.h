// The host's monotonic millisecond clock and sleep. Tests put a fake clock
// in their place so that they never wait on real time.
#ifndef PLAT_CLOCK_H
#define PLAT_CLOCK_H

#include <stdint.h>

struct PlatClock {
    uint32_t (*milliseconds)(void);       // monotonic, wraps after 2^32 ms
    void (*sleep)(uint32_t milliseconds);
};

uint32_t Plat_Milliseconds(void);
void Plat_Sleep(uint32_t milliseconds);

// Replaces the clock and sleep of every thread; null restores the host's.
void Plat_SetClock(const PlatClock *clock);

#endif
