// The main loop's passes under a fake clock: elapsed time into time steps
// and game tics, the first pass, the frame cap, the clocks and their
// switches, the frame rate and the drawing of a frame.
#include "core/qx_loop.h"

#include "Platform/plat_clock.h"
#include "console/con_exec.h"
#include "console/con_var.h"
#include "core/qx_game.h"
#include "core/qx_main.h"
#include "core/sys_timer.h"
#include "fixtures/fake_qrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t fakeNow;
std::vector<uint32_t> sleeps;

uint32_t FakeMilliseconds(void)
{
    return fakeNow;
}

void FakeSleep(uint32_t milliseconds)
{
    sleeps.push_back(milliseconds);
    fakeNow += milliseconds;
}

const PlatClock fakeClock = {FakeMilliseconds, FakeSleep};

// The game's calls, and sysTime at each tic (tics run before the clocks of
// their step advance).
std::vector<std::string> gameCalls;
std::vector<double> ticTimes;

void GameRunTic(void)
{
    ticTimes.push_back(sysTime);
}
void GameFrameBegin(void)
{
    gameCalls.push_back("frameBegin");
}
void GameFrameEnd(void)
{
    gameCalls.push_back("frameEnd");
}
void GameDraw(void)
{
    gameCalls.push_back("drawGame");
}
void GameDrawLate(void)
{
    gameCalls.push_back("drawGameLate");
}

GameLinks testGame;

GameLinks *TestGameAPI(EngineLinks *)
{
    testGame = GameLinks{};
    testGame.size = sizeof(testGame);
    testGame.runTic = GameRunTic;
    testGame.frameBegin = GameFrameBegin;
    testGame.frameEnd = GameFrameEnd;
    testGame.drawGame = GameDraw;
    testGame.drawGameLate = GameDrawLate;
    return &testGame;
}

class LoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 500000;
        sleeps.clear();
        gameCalls.clear();
        ticTimes.clear();
        Plat_SetClock(&fakeClock);
        Sys_ResetClocks();
        Sys_RealMilliseconds();  // the clock counts from here
        QX_ExchangeLinks(TestGameAPI);
        QX_InitTiming();
        refreshRateMaximum = 0;  // the cap has its own tests
        worldPaused = 0;
        savedNoVideo = noVideo;
    }
    void TearDown() override
    {
        Plat_SetClock(nullptr);
        Sys_ResetClocks();
        std::memset(&gameLinks, 0, sizeof(gameLinks));
        QX_InitTiming();
        refreshRateMaximum = 200;
        loopGameTicker = loopGameView = 1;
        loopUITicker = loopHaltGameTime = 0;
        worldPaused = 0;
        noVideo = savedNoVideo;
        Con_ClearExecBuffer();
    }
    // The first pass, which only takes the time.
    static void FirstPass() { QX_RunTimeSteps(); }
    static void PassAfter(uint32_t milliseconds)
    {
        fakeNow += milliseconds;
        QX_RunTimeSteps();
    }
    int32_t savedNoVideo = 0;
};

constexpr double STEP = 1.0 / 35;

TEST_F(LoopTest, ElapsedTimeBecomesStepsOfAtMostATicAndGameTics)
{
    struct Case {
        const char *name;
        uint32_t heldMs;     // a pass of this length first (its tics not counted)
        uint32_t elapsedMs;  // then one of this length
        size_t tics;
        float fraction;      // ticFraction after the second pass
    };
    const Case cases[] = {
        {"0.1 s: three whole steps and a rest", 0, 100, 3, 0.5f},
        {"0.1 s with 15 ms held in the timer: a fourth tic", 15, 100, 4, 0.025f},
        {"less than a tic", 0, 10, 0, 0.35f},
        {"just over one tic", 0, 29, 1, 0.015f},
        {"one second and a bit", 0, 1001, 35, 0.035f},
        {"a long stall is not clamped", 0, 60001, 2100, 0.035f},
        {"no time at all", 0, 0, 0, 0.0f},
    };
    for (const Case &c : cases) {
        QX_InitTiming();
        FirstPass();
        if (c.heldMs)
            PassAfter(c.heldMs);
        ticTimes.clear();
        double before = consoleTime;
        PassAfter(c.elapsedMs);
        EXPECT_EQ(ticTimes.size(), c.tics) << c.name;
        EXPECT_NEAR(ticFraction, c.fraction, 1e-3) << c.name;
        EXPECT_NEAR(consoleTime - before, c.elapsedMs / 1000.0, 1e-9) << c.name;
        // Each tic runs in a step of its own, at most 1/35 s after the last.
        for (size_t i = 1; i < ticTimes.size(); i++)
            ASSERT_NEAR(ticTimes[i] - ticTimes[i - 1], STEP, 1e-9) << c.name << " " << i;
    }
}

TEST_F(LoopTest, TheRestOfAPassIsAStepOfItsOwn)
{
    FirstPass();
    PassAfter(100);
    ASSERT_EQ(ticTimes.size(), 3u);
    EXPECT_NEAR(ticTimes[0], 0.0, 1e-9);
    EXPECT_NEAR(ticTimes[2], 2 * STEP, 1e-9);
    EXPECT_NEAR(sysTime, 0.1, 1e-9);  // 3/35 s and the 0.0142857 s rest
    // The rest stays in the tic timer: 15 ms more make the fourth tic.
    PassAfter(15);
    EXPECT_EQ(ticTimes.size(), 4u);
}

TEST_F(LoopTest, TheFirstPassAndThePassAfterAResetRunNoSteps)
{
    fakeNow += 5000;  // time before the loop starts is never game time
    FirstPass();
    EXPECT_TRUE(ticTimes.empty());
    EXPECT_EQ(consoleTime, 0.0);

    PassAfter(100);
    ASSERT_EQ(ticTimes.size(), 3u);
    double clock = consoleTime;

    QX_ResetTiming();
    PassAfter(30000);  // a map being set up
    EXPECT_EQ(ticTimes.size(), 3u);
    EXPECT_EQ(consoleTime, clock);

    PassAfter(100);  // then time counts again from the reset pass
    EXPECT_NEAR(consoleTime - clock, 0.1, 1e-9);
}

TEST_F(LoopTest, TheFrameCapSleepsInShortSlicesUntilAFramesShareHasPassed)
{
    struct Case {
        const char *name;
        int32_t maximum;
        uint32_t elapsedMs;  // since the previous pass, before waiting
        size_t sleepCount;
        double waitedUntil;  // seconds after the previous pass
    };
    const Case cases[] = {
        {"200 per second: 5 ms", 200, 1, 2, 0.005},
        {"200, 4 ms: one slice overshoots", 200, 4, 1, 0.006},
        {"35 per second (dedicated): 1/35 s", 35, 0, 15, 0.030},
        {"already late: no sleep", 200, 40, 0, 0.040},
        {"no cap", 0, 1, 0, 0.001},
        {"a negative maximum is no cap", -5, 1, 0, 0.001},
    };
    for (const Case &c : cases) {
        QX_InitTiming();
        FirstPass();
        sleeps.clear();
        refreshRateMaximum = c.maximum;
        double before = consoleTime;
        PassAfter(c.elapsedMs);
        EXPECT_EQ(sleeps.size(), c.sleepCount) << c.name;
        for (uint32_t slice : sleeps)
            EXPECT_EQ(slice, 2u) << c.name;
        EXPECT_NEAR(consoleTime - before, c.waitedUntil, 1e-9) << c.name;
    }
}

TEST_F(LoopTest, TheFirstPassDoesNotWait)
{
    refreshRateMaximum = 35;
    FirstPass();
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(LoopTest, WithoutTheGameTickerNoTicRunsAndTheFractionStays)
{
    FirstPass();
    PassAfter(50);
    float fraction = ticFraction;
    ticTimes.clear();
    loopGameTicker = 0;
    PassAfter(200);
    EXPECT_TRUE(ticTimes.empty());
    EXPECT_EQ(ticFraction, fraction);
    EXPECT_NEAR(consoleTime, 0.25, 1e-9);
    EXPECT_NEAR(sysTime, 0.25, 1e-9);
}

TEST_F(LoopTest, ClocksFollowTheirSwitches)
{
    struct Case {
        const char *name;
        int32_t paused, halted;
        double sys, level;  // seconds after 0.2 s of steps
        bool fractionMoves;
    };
    const Case cases[] = {
        {"running", 0, 0, 0.2, 0.2, true},
        {"paused: level time and the fraction stand", 1, 0, 0.2, 0.0, false},
        {"game time halted", 0, 1, 0.0, 0.0, true},
    };
    for (const Case &c : cases) {
        QX_InitTiming();
        worldPaused = c.paused;
        loopHaltGameTime = c.halted;
        FirstPass();
        PassAfter(200);
        EXPECT_NEAR(consoleTime, 0.2, 1e-9) << c.name;
        EXPECT_NEAR(sysTime, c.sys, 1e-9) << c.name;
        EXPECT_NEAR(demoTime, c.sys, 1e-9) << c.name;
        EXPECT_NEAR(levelTime, c.level, 1e-9) << c.name;
        EXPECT_EQ(ticFraction != 0, c.fractionMoves) << c.name;
    }
}

int32_t delayedRuns;

int32_t CountDelayed(int32_t, char **)
{
    delayedRuns++;
    return 1;
}

TEST_F(LoopTest, DelayedCommandsRunInTheStepsOnceDue)
{
    static const CCmd count = {"loop-test-count", CountDelayed, ""};
    Con_AddCommand(&count);
    delayedRuns = 0;
    Con_QueueCommand("loop-test-count", Con_ExecClock() + 0.05);
    FirstPass();
    PassAfter(20);
    EXPECT_EQ(delayedRuns, 0);
    PassAfter(40);
    EXPECT_EQ(delayedRuns, 1);
    PassAfter(40);
    EXPECT_EQ(delayedRuns, 1);
}

TEST_F(LoopTest, FramesPerSecondAreMeasuredEveryTwoSeconds)
{
    for (int i = 0; i < 99; i++) {
        QX_FinishFrame();
        fakeNow += 20;
    }
    EXPECT_EQ(QX_GetFrameRate(), 0.0f);  // 1.98 s: not yet, and no division by nothing
    fakeNow += 20;
    QX_FinishFrame();  // the hundredth frame at 2.0 s
    EXPECT_FLOAT_EQ(QX_GetFrameRate(), 50.0f);
    EXPECT_EQ(frameCount, 100);

    for (int i = 0; i < 13; i++) {  // 13 frames in 2.08 s
        fakeNow += 160;
        QX_FinishFrame();
    }
    EXPECT_FLOAT_EQ(QX_GetFrameRate(), 6.25f);
}

TEST_F(LoopTest, BeginAndFinishTellTheGameWhenItWantsIt)
{
    QX_BeginFrame();
    QX_FinishFrame();
    EXPECT_EQ(gameCalls, (std::vector<std::string>{"frameBegin", "frameEnd"}));
    gameLinks.frameBegin = nullptr;
    gameLinks.frameEnd = nullptr;
    QX_BeginFrame();
    QX_FinishFrame();
    EXPECT_EQ(gameCalls.size(), 2u);
}

TEST_F(LoopTest, AFrameIsDrawnInsideOneSequenceUnlessThereIsNoVideo)
{
    FakeQRL_Install();
    FakeQRL &fake = fakeQrl;
    noVideo = 0;
    QX_DrawFrame();
    EXPECT_EQ(gameCalls, (std::vector<std::string>{"drawGame", "drawGameLate"}));
    // Until the console drawer exists the frame is cleared to its background
    // and shown after the sequence.
    EXPECT_EQ(FakeQRL_LogFrom(0), "QR_Begin 0x3006\n"  // QRL_SEQUENCE
                                  "QR_Color4f 0 0 0 1\nQR_Clear 3\nQR_End\nQR_Show");

    gameCalls.clear();
    fake.log.clear();
    loopGameView = 0;  // the UI hides the game
    QX_DrawFrame();
    EXPECT_TRUE(gameCalls.empty());
    EXPECT_EQ(fake.log.size(), 5u);

    gameCalls.clear();
    fake.log.clear();
    noVideo = 1;
    loopGameView = 1;
    QX_DrawFrame();
    EXPECT_TRUE(gameCalls.empty());
    EXPECT_TRUE(fake.log.empty());
    std::memset(&qrl, 0, sizeof(qrl));
}

}  // namespace
