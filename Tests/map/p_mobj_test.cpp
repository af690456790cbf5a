// The engine's own movement on a generated strip of three sectors: steps up
// and down, sliding along a wall at an angle, friction bringing a move to
// rest, moves split into pieces, stepped moves into walls, standing on
// objects, gravity and landing, the height re-fit, and state changes whose
// execute text runs with the trust of data.
#include "map/p_mobj.h"

#include "console/con_exec.h"
#include "console/con_var.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "fixtures/map_world.h"
#include "map/p_links.h"
#include "map/p_maps.h"
#include "map/p_maputil.h"
#include "core/qx_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr FixedPoint F = FRACUNIT;

class Movement : public testing::Test {
protected:
    // Sectors x 0..128, 128..256, 256..384; floors 0, ceilings 128; the
    // map's outer walls are one-sided.
    void SetUp() override
    {
        world.LoadGrid(3, 1);
        mapGravity = FRACUNIT;
        playerViews[0] = {VIEWHEIGHT, 0};
    }
    void TearDown() override
    {
        QX_GetPlayer(0)->mobj = nullptr;
        dontHitMobjs = 0;
    }
    // Player 0's object at the point.
    Mobj *SpawnPlayer(double x, double y)
    {
        Mobj *mobj = world.Spawn(x, y);
        mobj->player = QX_GetPlayer(0);
        mobj->player->mobj = mobj;
        return mobj;
    }
    Sector *Middle() { return world.SectorAt(1, 0); }
    MapWorld world;
};

TEST_F(Movement, StepsUpOnlyForPlayersAndOnlyLowOnes)
{
    struct Case {
        int32_t step;
        bool player;
        int32_t moved;
    } cases[] = {{20, true, 1}, {24, true, 1}, {25, true, 0}, {20, false, 0}, {-40, false, 1}};
    for (const Case &c : cases) {
        Middle()->floorHeight = c.step * F;
        Mobj *mobj = c.player ? SpawnPlayer(100, 64) : world.Spawn(100, 64);
        EXPECT_EQ(P_TryMove(mobj, 130 * F, 64 * F, mobj->z), c.moved)
            << c.step << (c.player ? " player" : " thing");
        EXPECT_EQ(mobj->x, (c.moved ? 130 : 100) * F);
        if (c.moved) {
            EXPECT_EQ(mobj->floorZ, std::max(0, c.step) * F);
        }
        P_UnsetThingPosition(mobj);
    }
}

TEST_F(Movement, PositionCheckResults)
{
    Middle()->floorHeight = 16 * F;
    Middle()->ceilingHeight = 100 * F;
    world.SectorAt(2, 0)->floorHeight = -8 * F;
    Mobj *mobj = world.Spawn(64, 64);
    // Across the middle sector's two lines.
    EXPECT_EQ(P_CheckPosition(mobj, 250 * F, 64 * F, 16 * F), 1);
    EXPECT_EQ(posFloorZ, 16 * F);
    EXPECT_EQ(posCeilingZ, 100 * F);
    EXPECT_EQ(posDropoffZ, -8 * F);
    EXPECT_EQ(mobj->wallHit, 0);
    // Into the outer wall.
    EXPECT_EQ(P_CheckPosition(mobj, 8 * F, 64 * F, 0), 0);
    EXPECT_EQ(mobj->wallHit, 1);
    // Against another solid object; with the thing-check switch it is ignored.
    Mobj *other = world.Spawn(200, 64);
    EXPECT_EQ(P_CheckPosition(mobj, 190 * F, 64 * F, DDMAXINT), 0);
    EXPECT_EQ(P_CheckPosition(mobj, 190 * F, 64 * F, 16 * F), 0);
    EXPECT_EQ(posBlocker, nullptr);  // heights do not matter to a thing
    mobj->player = QX_GetPlayer(0);
    EXPECT_EQ(P_CheckPosition(mobj, 190 * F, 64 * F, 16 * F), 0);
    EXPECT_EQ(posBlocker, other);
    EXPECT_EQ(P_CheckPosition(mobj, 190 * F, 64 * F, 57 * F), 1);  // above it
    dontHitMobjs = 1;
    EXPECT_EQ(P_CheckPosition(mobj, 190 * F, 64 * F, 16 * F), 1);
    EXPECT_EQ(posBlocker, nullptr);
    dontHitMobjs = 0;
    other->flags = 0;  // not solid
    EXPECT_EQ(P_CheckPosition(mobj, 190 * F, 64 * F, 16 * F), 1);
}

TEST_F(Movement, SlidesAlongAWallAtAnAngle)
{
    Mobj *mobj = SpawnPlayer(350, 40);
    const PlayerMove move = {1, 0, DEFAULT_FRICTION};
    for (int32_t tic = 0; tic < 10; tic++) {
        mobj->momX = 8 * F;  // thrust at about 27 degrees into the east wall
        mobj->momY = 4 * F;
        P_XYMovement(mobj, &move);
    }
    // Against the wall, and moved along it all the time.
    EXPECT_LE(mobj->x, 368 * F);
    EXPECT_GT(mobj->x, 367 * F);
    EXPECT_GT(mobj->y, 70 * F);
    EXPECT_EQ(mobj->subsector->sector, world.SectorAt(2, 0));
}

TEST_F(Movement, StopsAtAStepTooHighAndFallsDownALowOne)
{
    Middle()->floorHeight = 40 * F;
    Mobj *mobj = SpawnPlayer(60, 64);
    const PlayerMove move = {1, 0, DEFAULT_FRICTION};
    for (int32_t tic = 0; tic < 20; tic++) {
        mobj->momX += 2 * F;
        P_XYMovement(mobj, &move);
        P_ZMovement(mobj);
    }
    EXPECT_LE(mobj->x, 112 * F);
    EXPECT_GT(mobj->x, 111 * F);
    EXPECT_EQ(mobj->z, 0);

    Middle()->floorHeight = -64 * F;
    int32_t tics = 0;
    for (; tics < 40 && !(mobj->z == -64 * F && mobj->x > 150 * F); tics++) {
        mobj->momX = 4 * F;
        P_XYMovement(mobj, &move);
        P_ZMovement(mobj);
    }
    EXPECT_EQ(mobj->z, -64 * F);
    EXPECT_EQ(mobj->floorZ, -64 * F);
    EXPECT_EQ(mobj->momZ, 0);
    // It landed faster than 8 x gravity: the view dips by an eighth of it.
    EXPECT_LT(playerViews[0].delta, -FRACUNIT);
}

TEST_F(Movement, GravityAndLanding)
{
    Mobj *mobj = SpawnPlayer(64, 64);
    mobj->z = 30 * F;  // 30 units up: momentum 0, -2, -3, -4, ... until the floor
    std::vector<FixedPoint> heights;
    while (mobj->z > 0) {
        P_ZMovement(mobj);
        heights.push_back(mobj->z);
    }
    EXPECT_EQ(heights, (std::vector<FixedPoint>{30 * F, 28 * F, 25 * F, 21 * F, 16 * F, 10 * F,
                                                3 * F, 0}));
    EXPECT_EQ(mobj->momZ, 0);
    EXPECT_EQ(playerViews[0].delta, 0);  // -8 x gravity is not faster than it
    // From higher up the landing speed is -9: the view dips by 9/8.
    mobj->z = 44 * F;
    while (mobj->z > 0)
        P_ZMovement(mobj);
    EXPECT_EQ(playerViews[0].delta, (-9 * F) >> 3);
    // Low gravity falls at an eighth; no gravity not at all; the ceiling
    // stops a rise.
    mobj->flags |= MF_LOW_GRAVITY;
    mobj->z = 10 * F;
    P_ZMovement(mobj);
    EXPECT_EQ(mobj->momZ, -(F >> 3) * 2);
    mobj->flags = MF_NO_GRAVITY;
    mobj->momZ = 0;
    P_ZMovement(mobj);
    EXPECT_EQ(mobj->momZ, 0);
    mobj->momZ = 100 * F;
    P_ZMovement(mobj);
    EXPECT_EQ(mobj->z, 128 * F - mobj->height);
    EXPECT_EQ(mobj->momZ, 0);
}

TEST_F(Movement, FrictionBringsAMoveToRest)
{
    Mobj *mobj = world.Spawn(40, 64);
    mobj->momX = 10 * F;
    int32_t tics = 0;
    while ((mobj->momX || mobj->momY) && tics < 200) {
        P_XYMovement(mobj, nullptr);
        tics++;
    }
    EXPECT_LT(tics, 100);
    // 10 / (1 - 0.90625) units at most.
    EXPECT_GT(mobj->x, 130 * F);
    EXPECT_LT(mobj->x, 147 * F);

    struct Case {
        FixedPoint momentum;
        FixedPoint after;
    } cases[] = {{4095, 0}, {4096, (FixedPoint)(((int64_t)4096 * DEFAULT_FRICTION) >> 16)},
                 {-4095, 0}};
    for (const Case &c : cases) {
        mobj->momX = mobj->momY = c.momentum;
        P_XYMovement(mobj, nullptr);
        EXPECT_EQ(mobj->momX, c.after) << c.momentum;
        EXPECT_EQ(mobj->momY, c.after) << c.momentum;
    }
    // A move still held keeps even a slow object going; a missile and an
    // object in the air keep their speed.
    const PlayerMove held = {1, 0, 0x8000};
    mobj->momX = 4000;
    mobj->momY = 0;
    P_XYMovement(mobj, &held);
    EXPECT_EQ(mobj->momX, 2000);
    mobj->flags |= MF_MISSILE;
    P_XYMovement(mobj, nullptr);
    EXPECT_EQ(mobj->momX, 2000);
    mobj->flags = MF_SOLID;
    mobj->z = 10 * F;
    P_XYMovement(mobj, nullptr);
    EXPECT_EQ(mobj->momX, 2000);
    mobj->flags |= MF_FLY;
    mobj->momX = 8000;
    P_XYMovement(mobj, nullptr);
    EXPECT_EQ(mobj->momX, FixedMul(8000, DEFAULT_FRICTION));
}

TEST_F(Movement, LargeMovesGoInPiecesOfPositiveHalves)
{
    // Walls at x = 0 and x = 384; a radius of 16 keeps x within 16..368.
    struct Case {
        double startX;
        double momX, momY;
        double endX, endY;
    } cases[] = {
        {355, 20, -20, 365, 54},   // the first half fits, the second does not
        {29, -20, -20, 29, 64},    // negative: one piece, which does not fit
        {200, 14, 14, 214, 78},    // small enough for one piece
    };
    for (const Case &c : cases) {
        Mobj *mobj = world.Spawn(c.startX, 64);
        mobj->momX = MW_Fixed(c.momX);
        mobj->momY = MW_Fixed(c.momY);
        mobj->flags |= MF_MISSILE;  // no friction to read around
        P_XYMovement(mobj, nullptr);
        EXPECT_EQ(mobj->x, MW_Fixed(c.endX)) << c.startX << " by " << c.momX;
        EXPECT_EQ(mobj->y, MW_Fixed(c.endY)) << c.startX << " by " << c.momX;
        P_UnsetThingPosition(mobj);
    }
}

TEST_F(Movement, StepMoveIntoAWall)
{
    Mobj *mobj = world.Spawn(318, 64);  // 50 units from where the wall stops it
    EXPECT_EQ(P_StepMove(mobj, 100 * F, 0, 0), 0);
    EXPECT_LE(mobj->x, 368 * F);
    EXPECT_GE(mobj->x, 368 * F - F / 64);
    EXPECT_EQ(P_StepMove(mobj, -100 * F, 10 * F, 0), 1);
    EXPECT_EQ(mobj->y, 74 * F);
    EXPECT_EQ(P_StepMove(mobj, 0, 0, 0), 1);
}

TEST_F(Movement, StandingOnAnObject)
{
    Mobj *tall = world.Spawn(140, 64, 16, 64);  // in the way
    Mobj *crate = world.Spawn(100, 64, 16, 32);
    Mobj *mobj = SpawnPlayer(100, 64);
    mobj->z = 32 * F;
    // The crate carries it; the tall object would block, but standing on
    // the crate the move is made.
    EXPECT_EQ(P_TryMove(mobj, 110 * F, 64 * F, mobj->z), 1);
    EXPECT_EQ(mobj->onMobj, crate);
    EXPECT_EQ(posBlocker, tall);
    EXPECT_EQ(mobj->floorZ, 32 * F);
    // On the crate, gravity lands it on the crate's top.
    mobj->momZ = -3 * F;
    P_ZMovement(mobj);
    EXPECT_EQ(mobj->z, 32 * F);
    EXPECT_EQ(mobj->momZ, 0);
}

TEST_F(Movement, HeightClipFollowsThePlanes)
{
    Mobj *standing = world.Spawn(180, 64);
    Mobj *floating = world.Spawn(200, 64, 8, 16);
    floating->z = 80 * F;
    Middle()->floorHeight = 8 * F;
    EXPECT_EQ(P_ClipSectorMobjs(Middle()), 0);
    EXPECT_EQ(standing->z, 8 * F);  // on the floor: rides it
    EXPECT_EQ(floating->z, 80 * F);
    Middle()->ceilingHeight = 90 * F;
    EXPECT_EQ(P_ClipSectorMobjs(Middle()), 0);
    EXPECT_EQ(floating->z, 74 * F);  // pushed down under the ceiling
    Middle()->ceilingHeight = 60 * F;
    EXPECT_EQ(P_ClipSectorMobjs(Middle()), 1);  // the standing one no longer fits
    EXPECT_EQ(P_HeightClip(floating), 1);
}

//===========================================================================
// States
//===========================================================================

std::vector<CmdOrigin> recordedOrigins;

int32_t CCmdRecordOrigin(int32_t, char **)
{
    recordedOrigins.push_back(Con_CommandOrigin());
    return 1;
}

TEST_F(Movement, SetStateTakesTheStateAndRunsItsTextAsData)
{
    State states[2] = {};
    states[0] = {1, 0, 2, 5, nullptr, 1, {}, nullptr, nullptr, nullptr};
    states[1] = {3, 0, 4, 7, nullptr, 0, {}, nullptr, nullptr, nullptr};
    StateDefinition definitions[2] = {};
    char execute[] = "maptest-origin";
    definitions[1].execute = execute;
    DefTable<State> savedTable = stateTable;
    StateDefinition *savedDefinitions = qxDefs.states;
    DefinitionCount savedCount = qxDefs.counts[DK_STATES];
    stateTable = {states, 2, 2};
    qxDefs.states = definitions;
    qxDefs.counts[DK_STATES] = {2, 2};
    const CCmd command = {"maptest-origin", CCmdRecordOrigin, ""};
    Con_AddCommand(&command);
    recordedOrigins.clear();

    Mobj *mobj = world.Spawn(64, 64);
    P_SetState(mobj, 0);
    EXPECT_EQ(mobj->state, &states[0]);
    EXPECT_EQ(mobj->tics, 5);
    EXPECT_TRUE(recordedOrigins.empty());
    P_SetState(mobj, 1);
    P_SetState(mobj, 1);  // each time it enters the state
    EXPECT_EQ(mobj->sprite, 3);
    EXPECT_EQ(mobj->frame, 4);
    EXPECT_EQ(mobj->tics, 7);
    EXPECT_EQ(recordedOrigins, (std::vector<CmdOrigin>{CMDO_DATA, CMDO_DATA}));
    // A number from outside the table changes nothing.
    for (int32_t bad : {-1, 2, 1 << 30}) {
        P_SetState(mobj, bad);
        EXPECT_EQ(mobj->state, &states[1]) << bad;
    }

    Con_Shutdown();
    stateTable = savedTable;
    qxDefs.states = savedDefinitions;
    qxDefs.counts[DK_STATES] = savedCount;
}

}  // namespace
