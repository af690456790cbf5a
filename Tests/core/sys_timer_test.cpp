// Clocks: the millisecond clock, the game clock across tic-rate changes,
// sleeping, all on a fake platform clock; and the host clock itself.
#include "core/sys_timer.h"

#include "Platform/plat_clock.h"
#include "core/sys_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

std::atomic<uint32_t> fakeNow{0};

uint32_t FakeMilliseconds(void)
{
    return fakeNow.load();
}

void FakeSleep(uint32_t milliseconds)
{
    fakeNow += milliseconds;
}

const PlatClock fakeClock = {FakeMilliseconds, FakeSleep};

class Clocks : public testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 1000000;
        Plat_SetClock(&fakeClock);
        Sys_ResetClocks();
        ASSERT_EQ(Sys_RealMilliseconds(), 0u);  // the first call starts the clock
    }
    void TearDown() override
    {
        Plat_SetClock(nullptr);
        Sys_ResetClocks();
    }
    static void Advance(uint32_t milliseconds) { fakeNow += milliseconds; }
};

TEST_F(Clocks, MillisecondsCountFromTheFirstCallAcrossTheCounterWrap)
{
    fakeNow = 0xFFFFF000u;
    Sys_ResetClocks();
    EXPECT_EQ(Sys_RealMilliseconds(), 0u);
    Advance(0x1000);  // the platform counter wraps to 0
    EXPECT_EQ(Sys_RealMilliseconds(), 0x1000u);
    Advance(2500);
    EXPECT_EQ(Sys_RealMilliseconds(), 0x1000u + 2500u);
}

TEST_F(Clocks, DefaultRateRunsAtRealSpeed)
{
    Advance(1500);
    EXPECT_DOUBLE_EQ(Sys_ClockSeconds(), 1.5);
    EXPECT_DOUBLE_EQ(Sys_ClockTicsExact(), 52.5);
    EXPECT_EQ(Sys_ClockTics(), 52);  // truncated
}

struct RateStep {
    uint32_t afterMs;  // real time that passes before the change
    float newRate;
    double secondsAtChange;
};

struct RateCase {
    const char *name;
    RateStep steps[3];
    int stepCount;
    uint32_t finalMs;  // real time after the last change
    double finalSeconds;
};

const RateCase rateCases[] = {
    {"double after ten seconds", {{10000, 70, 10.0}}, 1, 1000, 12.0},
    {"half after four seconds", {{4000, 17.5f, 4.0}}, 1, 2000, 5.0},
    {"up then back", {{10000, 70, 10.0}, {1000, 35, 12.0}}, 2, 1000, 13.0},
    {"three changes", {{2000, 140, 2.0}, {500, 7, 4.0}, {5000, 35, 5.0}}, 3, 3000, 8.0},
    {"zero restores 35", {{3000, 70, 3.0}, {1000, 0, 5.0}}, 2, 1000, 6.0},
    {"negative restores 35", {{3000, 70, 3.0}, {1000, -20, 5.0}}, 2, 1000, 6.0},
    {"not a number restores 35", {{3000, 70, 3.0}, {1000, NAN, 5.0}}, 2, 1000, 6.0},
};

TEST_F(Clocks, TicRateChangesKeepTheGameClockContinuous)
{
    for (const RateCase &c : rateCases) {
        SCOPED_TRACE(c.name);
        fakeNow = 5000;
        Sys_ResetClocks();
        Sys_RealMilliseconds();
        for (int i = 0; i < c.stepCount; i++) {
            Advance(c.steps[i].afterMs);
            double before = Sys_ClockSeconds();
            Sys_SetTicRate(c.steps[i].newRate);
            EXPECT_NEAR(before, c.steps[i].secondsAtChange, 1e-9);
            EXPECT_NEAR(Sys_ClockSeconds(), before, 1e-9);
        }
        Advance(c.finalMs);
        EXPECT_NEAR(Sys_ClockSeconds(), c.finalSeconds, 1e-9);
        EXPECT_NEAR(Sys_ClockTicsExact(), c.finalSeconds * 35, 1e-7);
    }
}

TEST_F(Clocks, SleepGoesThroughThePlatformClock)
{
    Sys_Sleep(250);
    EXPECT_EQ(Sys_RealMilliseconds(), 250u);
    Sys_Sleep(0);
    Sys_Sleep(-40);  // nothing to sleep
    EXPECT_EQ(Sys_RealMilliseconds(), 250u);
}

TEST_F(Clocks, TicsSaturateInsteadOfOverflowing)
{
    Sys_SetTicRate(35e6f);  // a million times real speed
    Advance(100000);        // 100 s real: 3.5e9 game tics
    EXPECT_EQ(Sys_ClockTics(), INT32_MAX);
}

// Every read of this clock has moved on by a millisecond.
uint32_t TickingMilliseconds(void)
{
    return fakeNow.fetch_add(1);
}

const PlatClock tickingClock = {TickingMilliseconds, FakeSleep};

// Waits at the gate, then makes what may be the clock's first call.
int ReadRealMilliseconds(void *gate)
{
    Sys_WaitSemaphore((SemaphoreHandle)gate);
    return (int)Sys_RealMilliseconds();
}

TEST_F(Clocks, ThreadsRacingForTheFirstCallNeverSeeTimeBeforeTheStart)
{
    Plat_SetClock(&tickingClock);
    SemaphoreHandle gate = Sys_NewSemaphore(0);
    for (int round = 0; round < 200; round++) {
        Sys_ResetClocks();
        ThreadHandle threads[6];
        for (ThreadHandle &thread : threads)
            thread = Sys_StartThread(ReadRealMilliseconds, gate, 0);
        for (int i = 0; i < 6; i++)
            Sys_SignalSemaphore(gate);
        for (ThreadHandle thread : threads) {
            int ms = Sys_AwaitThread(thread);
            EXPECT_GE(ms, 0);  // a read from before the start would wrap to a huge count
            EXPECT_LT(ms, 1000);
        }
    }
    Sys_FreeSemaphore(gate);
}

TEST(HostClock, IsMonotonicAndSleepsAtLeastTheTimeAsked)
{
    uint32_t start = Plat_Milliseconds();
    Plat_Sleep(20);
    uint32_t slept = Plat_Milliseconds() - start;
    EXPECT_GE(slept, 20u);
    EXPECT_LT(slept, 60000u);  // no wrap-around in between
}

}  // namespace
