// The host's monotonic millisecond clock and sleep (CLOCK_MONOTONIC), behind
// one replaceable record so that tests can run on a fake clock.
#include "Platform/plat_clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

static uint32_t Plat_HostMilliseconds(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
    return (uint32_t)ms;  // keeps the low 32 bits: callers subtract unsigned
}

static void Plat_HostSleep(uint32_t milliseconds)
{
    timespec left;
    left.tv_sec = milliseconds / 1000u;
    left.tv_nsec = (milliseconds % 1000u) * 1000000u;
    // A signal handler may cut the sleep short; sleep the rest.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

static const PlatClock platHostClock = {Plat_HostMilliseconds, Plat_HostSleep};
static std::atomic<const PlatClock *> platClock{&platHostClock};

uint32_t Plat_Milliseconds(void)
{
    return platClock.load(std::memory_order_acquire)->milliseconds();
}

void Plat_Sleep(uint32_t milliseconds)
{
    platClock.load(std::memory_order_acquire)->sleep(milliseconds);
}

void Plat_SetClock(const PlatClock *clock)
{
    platClock.store(clock ? clock : &platHostClock, std::memory_order_release);
}
