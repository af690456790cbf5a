// Clocks and sleeping. All time comes from the platform clock; the game clock
// follows the millisecond clock scaled by the tic rate, plus an offset that
// keeps it continuous when the rate changes.
#include "core/sys_timer.h"

#include "Platform/plat_clock.h"

#include <atomic>
#include <mutex>

static std::atomic<bool> clockStarted{false};
static std::atomic<uint32_t> clockStart{0};
static std::mutex clockStartLock;

// Written by the main thread only; read by every thread without a lock.
static std::atomic<float> ticRate{SYS_DEFAULT_TIC_RATE};
static std::atomic<double> clockOffset{0.0};

// Returns true for the one call that set the start time.
static bool Sys_StartClock(void)
{
    std::lock_guard<std::mutex> lock(clockStartLock);
    if (clockStarted.load(std::memory_order_relaxed))
        return false;
    clockStart.store(Plat_Milliseconds(), std::memory_order_relaxed);
    clockStarted.store(true, std::memory_order_release);
    return true;
}

uint32_t Sys_RealMilliseconds(void)
{
    if (!clockStarted.load(std::memory_order_acquire) && Sys_StartClock())
        return 0;
    // Unsigned subtraction: the platform counter's wrap-around is harmless.
    return Plat_Milliseconds() - clockStart.load(std::memory_order_relaxed);
}

double Sys_ClockSeconds(void)
{
    double rate = ticRate.load(std::memory_order_relaxed);
    return Sys_RealMilliseconds() / 1000.0 * (rate / SYS_DEFAULT_TIC_RATE) +
           clockOffset.load(std::memory_order_relaxed);
}

double Sys_ClockTicsExact(void)
{
    return Sys_ClockSeconds() * SYS_DEFAULT_TIC_RATE;
}

int32_t Sys_ClockTics(void)
{
    double tics = Sys_ClockTicsExact();
    if (tics >= (double)INT32_MAX)
        return INT32_MAX;
    if (tics <= (double)INT32_MIN)
        return INT32_MIN;
    return (int32_t)tics;
}

void Sys_SetTicRate(float ticsPerSecond)
{
    if (!(ticsPerSecond > 0))  // also catches NaN
        ticsPerSecond = SYS_DEFAULT_TIC_RATE;
    double realSeconds = Sys_RealMilliseconds() / 1000.0;
    double oldRate = ticRate.load(std::memory_order_relaxed);
    double offset = clockOffset.load(std::memory_order_relaxed);
    clockOffset.store(offset + (oldRate - ticsPerSecond) * realSeconds / SYS_DEFAULT_TIC_RATE,
                      std::memory_order_relaxed);
    ticRate.store(ticsPerSecond, std::memory_order_relaxed);
}

void Sys_Sleep(int32_t milliseconds)
{
    Plat_Sleep(milliseconds > 0 ? (uint32_t)milliseconds : 0u);
}

void Sys_InitTimer(void)
{
    Con_Printf("Sys_InitTimer.\n");
    // The host's sleeps and clock already have millisecond resolution:
    // there is no timer period to set.
}

void Sys_StopTimer(void)
{
    // No timer period was set, so none ends here.
}

void Sys_ResetClocks(void)
{
    std::lock_guard<std::mutex> lock(clockStartLock);
    clockStarted.store(false, std::memory_order_release);
    ticRate.store(SYS_DEFAULT_TIC_RATE, std::memory_order_relaxed);
    clockOffset.store(0.0, std::memory_order_relaxed);
}
