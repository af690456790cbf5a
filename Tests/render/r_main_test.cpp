// The refresh main on a generated map with the recording rendering library:
// the tic view and its eye clamp, jumps, the view and the planes
// interpolated between tics at fractions of a tic, the reset requests, the
// pause, the frame's own triangle count and the refused viewer.
#include "render/r_main.h"

#include "console/con_session.h"
#include "console/con_var.h"
#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "fixtures/fake_qrl.h"
#include "fixtures/map_world.h"
#include "map/p_think.h"
#include "render/gl_main.h"
#include "render/r_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Drives the view setup over a map of two cells and compares the resulting view globals with
// values worked out by hand. Tic moves the player's object and stores one game tic's view, and
// Frame sets the fraction of a tic and sets up a frame from the stored pair. A requested reset
// keeps frames sharp until a tic and one more frame have passed, which is why many tests open with
// Frame, Tic, Frame. SetUp asks for that reset, so each test starts from the same state.
constexpr FixedPoint kUnit = FRACUNIT;

// The renderer reaches the sector infos through a global pointer while the fixture owns them, so
// TearDown clears the pointer before the members are destroyed.
class RefreshTest : public ConsoleSession {
protected:
    void SetUp() override
    {
        ConsoleSession::SetUp();
        FakeQRL_Install();
        world.LoadGrid(2, 1);
        // One entry for each sector. The global points into this vector's storage, so the vector
        // must not grow while the pointer is in use.
        infos.assign(world.map.sectors.size(), SectorRenderInfo{});
        sectorInfo = infos.data();
        mobj = world.Spawn(64, 64);
        // The eye is kept below the object's ceiling, so without this height the 41 units set
        // below would not survive the clamp.
        mobj->ceilingZ = 128 * kUnit;
        player.mobj = mobj;
        player.viewZ = 41 * kUnit;
        viewResetState = VIEW_RESET_ASKED;
        viewPlayer = nullptr;
        ticFraction = 0;
        worldPaused = 0;
    }
    void TearDown() override
    {
        sectorInfo = nullptr;
        viewPlayer = nullptr;
        worldPaused = 0;
        ticFraction = 0;
        qrl = QRLInterface{};
        ConsoleSession::TearDown();
    }
    // The player moved by (dx, dy) units, then one game tic stored.
    void Tic(double dx = 0, double dy = 0)
    {
        // The object has to move before the store, which takes its position as the end of the new
        // pair; the position stored before becomes the start.
        mobj->x += MW_Fixed(dx);
        mobj->y += MW_Fixed(dy);
        R_StoreTicView();
    }
    void Frame(float fraction)
    {
        ticFraction = fraction;
        R_SetupFrame(&player);
    }

    MapWorld world;
    std::vector<SectorRenderInfo> infos;
    Player player{};
    Mobj *mobj = nullptr;
};

TEST_F(RefreshTest, TheViewMovesBetweenTicsAsTheTicFractionSays)
{
    Frame(0);  // the first frame is sharp and clears the reset
    Tic();
    Frame(0);
    ASSERT_EQ(viewResetState, VIEW_INTERPOLATE);
    Tic(16, -8);
    // The pair is (64, 64) and (80, 56), so half a tic gives 64 + 8 = 72 and 64 - 4 = 60. Both
    // moves stay within the 32 units that still count as movement.
    const struct {
        float fraction;
        double x, y;
    } cases[] = {{0, 64, 64}, {0.5f, 72, 60}, {1, 80, 56}};
    for (const auto &c : cases) {
        Frame(c.fraction);
        EXPECT_EQ(viewX, MW_Fixed(c.x)) << c.fraction;
        EXPECT_EQ(viewY, MW_Fixed(c.y)) << c.fraction;
        EXPECT_EQ(viewZ, 41 * kUnit) << c.fraction;
    }
}

// The lambda given to runTic captures nothing, so it reaches the object through this global.
Mobj *ticMover;  // what the game's tic below moves

TEST_F(RefreshTest, UnderTheLoopsClockAFrameBetweenTicsSitsWhereTheFractionSays)
{
    GameLinks saved = gameLinks;
    ticMover = mobj;
    // Thirty units a tic stay under the jump limit; a larger step would snap the view and leave
    // nothing to interpolate.
    gameLinks.runTic = [] { ticMover->x += 30 * FRACUNIT; };
    QX_InitTiming();
    Frame(0);  // the reset asked at the start is done with
    Tic();
    Frame(0);
    QX_RunTimeSteps();  // the first pass only takes the time
    Wait(29);           // one tic: the view's pair is (64, 94)
    QX_RunTimeSteps();
    ASSERT_EQ(mobj->x, MW_Fixed(94));
    // Then further on within the tic (the frame cap sleeps on the same clock).
    float last = -1;
    for (uint32_t wait : {0, 4, 4}) {
        Wait(wait);
        QX_RunTimeSteps();
        Frame(ticFraction);
        double t = ticFraction;
        EXPECT_GT(t, last);
        EXPECT_LT(t, 1);
        last = ticFraction;
        // The blend is cut towards zero, not rounded, so the expected value has to be cut in the
        // same way to match exactly.
        EXPECT_EQ(viewX, (FixedPoint)std::trunc(MW_Fixed(64) * (1 - t) + MW_Fixed(94) * t)) << t;
        EXPECT_EQ(viewY, MW_Fixed(64));
    }
    Wait(20);  // the next tic: the pair moves on to (94, 124)
    QX_RunTimeSteps();
    Frame(ticFraction);
    EXPECT_LT(viewX, MW_Fixed(124));
    EXPECT_GE(viewX, MW_Fixed(94));
    gameLinks = saved;
    QX_InitTiming();
}

TEST_F(RefreshTest, AMoveOfOverThirtyTwoUnitsInATicIsAJump)
{
    // The limit holds for each axis by itself: (-32, 32) is about 45 units long and still no jump.
    const struct {
        double dx, dy;
        bool jumps;
    } cases[] = {{32, 0, false}, {33, 0, true}, {0, -32, false}, {0, -33, true}, {-32, 32, false}};
    for (const auto &c : cases) {
        ViewPosition previous = {0, 0, 10 * kUnit, 0, 0};
        ViewPosition current = {MW_Fixed(c.dx), MW_Fixed(c.dy), 20 * kUnit, 0, 0};
        R_CheckViewJump(&previous, &current);
        // A jump is handled by moving the previous position onto the current one, height included,
        // so that every blend of the two gives the same point. The heights 10 and 20 differ to
        // make that visible.
        EXPECT_EQ(previous.x == current.x && previous.y == current.y && previous.z == current.z,
                  c.jumps)
            << c.dx << ", " << c.dy;
    }
}

TEST_F(RefreshTest, TheEyeKeepsFourUnitsFromFloorAndCeiling)
{
    // The floor has the last word. With 10..12 and the eye at 30 the ceiling alone would give 12 -
    // 4 = 8, and the floor then lifts it to 10 + 4 = 14.
    const struct {
        double floor, ceiling, eye, expected;
    } cases[] = {
        {0, 128, 41, 41}, {0, 128, 126, 124}, {0, 128, 2, 4}, {0, 6, 3, 4}, {10, 12, 30, 14},
    };
    for (const auto &c : cases) {
        mobj->floorZ = MW_Fixed(c.floor);
        mobj->ceilingZ = MW_Fixed(c.ceiling);
        player.viewZ = MW_Fixed(c.eye);
        ViewPosition position{};
        R_GetTicViewPosition(&position, &player);
        EXPECT_EQ(position.z, MW_Fixed(c.expected)) << c.floor << ".." << c.ceiling;
    }
}

TEST_F(RefreshTest, TheViewTakesTheOffsetsAndTheClientsDirections)
{
    viewOffsetX = 2 * kUnit;
    viewOffsetZ = kUnit;
    viewAngleOffset = 0x100;
    player.clientAngle = 0x40000000;
    player.clientLookDir = 11;
    ViewPosition position{};
    R_GetTicViewPosition(&position, &player);
    EXPECT_EQ(position.x, mobj->x + 2 * kUnit);
    EXPECT_EQ(position.z, 42 * kUnit);
    EXPECT_EQ(position.angle, 0x40000100u);
    EXPECT_EQ(position.pitch, 11);
    // These offsets are globals and would shift the view in the tests that follow.
    viewOffsetX = viewOffsetZ = 0;
    viewAngleOffset = 0;
    player.mobj = nullptr;  // nothing written without a map object
    ViewPosition untouched = {1, 2, 3, 4, 5};
    R_GetTicViewPosition(&untouched, &player);
    EXPECT_EQ(untouched.x, 1);
    EXPECT_EQ(untouched.pitch, 5);
}

TEST_F(RefreshTest, AResetMakesFramesSharpUntilATicHasPassed)
{
    Frame(0);
    Tic();
    Frame(0);
    Tic(20);
    R_ResetViewInterpolation();
    // The object went from 64 to 84. A blend would give 74 here, so 84 shows that the stored pair
    // is not used.
    Frame(0.5f);  // asked: sharp
    EXPECT_EQ(viewX, MW_Fixed(84));
    EXPECT_EQ(viewResetState, VIEW_RESET_ASKED);
    Tic(20);
    EXPECT_EQ(viewResetState, VIEW_RESET_TIC_PASSED);
    Frame(0.5f);  // sharp one last time
    EXPECT_EQ(viewX, MW_Fixed(104));
    EXPECT_EQ(viewResetState, VIEW_INTERPOLATE);
    // The pair is now (104, 124), and halfway is 114: interpolation is back.
    Tic(20);
    Frame(0.5f);
    EXPECT_EQ(viewX, MW_Fixed(114));
}

TEST_F(RefreshTest, WhilePausedTheViewStandsStillEvenWhenTheAngleChanges)
{
    Frame(0);
    Tic();
    Frame(0);
    Tic(10);
    Frame(0.5f);
    FixedPoint x = viewX;
    BinAngle angle = viewAngle;
    worldPaused = 1;
    player.clientAngle += 0x20000000;
    // Moves the object without storing a tic. The frame below also has another fraction and
    // another angle, and none of the three may reach the view while paused.
    mobj->x += 5 * kUnit;
    Frame(0.9f);
    EXPECT_EQ(viewX, x);
    EXPECT_EQ(viewAngle, angle);
    worldPaused = 0;
    Frame(0.9f);
    // No tic was stored since the pause, so the angle is taken from the client directly and does
    // not wait for one.
    EXPECT_EQ(viewAngle, angle + 0x20000000);
}

TEST_F(RefreshTest, PlanesMovingUnderSixtyFourUnitsInATicAreInterpolated)
{
    Sector *sector = world.SectorAt(0, 0);
    // The offset is the visible height minus the real one. A floor raised by 63 is seen at 31.5 in
    // the middle of the tic, hence -31.5. From 64 units on the plane jumps and the offset stays 0.
    const struct {
        double move;
        float offsetAtHalf;
    } cases[] = {{63, -31.5f}, {-63, 31.5f}, {64, 0}, {100, 0}};
    for (const auto &c : cases) {
        sector->floorHeight = 0;
        sector->ceilingHeight = 256 * kUnit;
        // Without a new reset the first frame of this row would blend from the heights that the
        // row before left behind.
        viewResetState = VIEW_RESET_ASKED;
        Frame(0);  // both previous heights take the floor
        Tic();
        Frame(0);
        sector->floorHeight = MW_Fixed(c.move);
        sector->ceilingHeight -= MW_Fixed(c.move);
        Tic();
        Frame(0.5f);
        EXPECT_FLOAT_EQ(infos[0].floorOffset, c.offsetAtHalf) << c.move;
        EXPECT_FLOAT_EQ(infos[0].ceilingOffset, -c.offsetAtHalf) << c.move;
        Frame(1);
        EXPECT_FLOAT_EQ(infos[0].floorOffset, 0) << c.move;
    }
}

TEST_F(RefreshTest, EachFrameStampsOnceAndSetsTheViewVectors)
{
    player.clientAngle = 0x40000000;  // +y
    player.clientLookDir = 0;
    int32_t before = validCount;
    Frame(0);
    EXPECT_EQ(validCount, before + 1);
    // The vectors hold height in the middle element, so facing +y in the map shows in element 2.
    EXPECT_NEAR(viewFrontVec[0], 0, 1e-6);
    EXPECT_NEAR(viewFrontVec[2], 1, 1e-6);
    EXPECT_NEAR(viewUpVec[1], 1, 1e-6);
    EXPECT_NEAR(viewSin, FRACUNIT, 1);  // the fine sine of a quarter turn
    // A look direction of 110 stands for 85 degrees, so 110 * 90 / 85, about 116.5, is a quarter
    // turn upwards.
    player.clientLookDir = 110 * 90 / 85.0f;  // straight up
    viewResetState = VIEW_RESET_ASKED;
    Frame(0);
    EXPECT_NEAR(viewFrontVec[1], 1, 1e-5);
}

TEST_F(RefreshTest, ThePrintedTriangleCountIsTheFramesOwn)
{
    Con_SetInteger("rend-info-tris", 1);
    fakeQrl.caps.triangles = 500;  // left over from before the frame
    R_DrawPlayerView(&player);
    EXPECT_NE(TakeConsoleText().find("Tris: 0    (Mdl=0   )\n"), std::string::npos);
    Con_SetInteger("rend-info-tris", 0);
}

TEST_F(RefreshTest, APlayerWithoutAMapObjectIsRefusedAndTheBodyFlagRestored)
{
    mobj->flags = 0x40;
    R_DrawPlayerView(&player);
    EXPECT_EQ(mobj->flags, 0x40u);
    // The log's length after a real frame is the mark; a refused viewer must add no call to it.
    size_t drawn = fakeQrl.log.size();
    EXPECT_GT(drawn, 0u);
    R_DrawPlayerView(nullptr);
    Player empty{};
    R_DrawPlayerView(&empty);
    EXPECT_EQ(fakeQrl.log.size(), drawn);  // nothing drawn
    EXPECT_NE(TakeConsoleText().find("R_DrawPlayerView: There is no player"), std::string::npos);
}

TEST_F(RefreshTest, TheViewWindowIsReadAsEngineValues)
{
    R_SetViewWindow(10, 20, 160, 100);
    EXPECT_EQ(QX_GetInteger(EV_VIEWWINDOW_X), 10);
    EXPECT_EQ(QX_GetInteger(EV_VIEWWINDOW_Y), 20);
    EXPECT_EQ(QX_GetInteger(EV_VIEWWINDOW_WIDTH), 160);
    EXPECT_EQ(QX_GetInteger(EV_VIEWWINDOW_HEIGHT), 100);
    // The window is global state, so it goes back to the full 320 by 200.
    R_SetViewWindow(0, 0, 320, 200);
}

}  // namespace
