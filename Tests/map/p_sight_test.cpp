// Line of sight on a generated strip of sectors: open lines, a closed door,
// a raised floor that closes the window exactly, the blockmap's edges, the
// reject matrix (short lumps see), camera players, polyobject walls and the
// float-point form.
#include "map/p_sight.h"

#include "fixtures/map_world.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"
#include "map/p_polyobj.h"

#include <gtest/gtest.h>

namespace {

constexpr FixedPoint F = FRACUNIT;

class Sight : public testing::Test {
protected:
    // Four sectors of 128 in a row, floors 0, ceilings 128; a polyobject
    // in the last one.
    void SetUp() override
    {
        TestMapLayout layout;
        layout.cols = 4;
        layout.rows = 1;
        layout.polyobjs = {{448, 64, 16}};
        world.Load(layout);
        P_InitReject(nullptr, 0);
    }
    Sector *Middle() { return world.SectorAt(1, 0); }
    MapWorld world;
};

TEST_F(Sight, OpenLinesAndTheSameSubsector)
{
    Mobj *a = world.Spawn(30, 64), *b = world.Spawn(100, 70), *c = world.Spawn(300, 64);
    EXPECT_EQ(P_CheckSight(a, b), 1);
    EXPECT_EQ(P_CheckSight(a, c), 1);
    EXPECT_EQ(P_CheckSight(c, a), 1);
    // The window of the last check stays for the game to aim with.
    EXPECT_EQ(sightZStart, 42 * F);
    EXPECT_EQ(topSlope, 14 * F);
    EXPECT_EQ(bottomSlope, -42 * F);
}

TEST_F(Sight, OpeningsNarrowTheWindow)
{
    Mobj *looker = world.Spawn(64, 64), *target = world.Spawn(320, 64);
    struct Case {
        double floor, ceiling;  // of the middle sector
        int32_t seen;
    } cases[] = {
        {0, 0, 0},         // a closed door
        {64, 32, 0},       // floor above ceiling
        {45.5, 128, 0},    // the window closes exactly: bottom slope = top slope
        {45.25, 128, 1},   // just open
        {24, 128, 1},      // a low ledge
        {0, 20, 0},        // a ceiling far below the eye
        {0, 50, 1},        // high enough
    };
    for (const Case &c : cases) {
        Middle()->floorHeight = MW_Fixed(c.floor);
        Middle()->ceilingHeight = MW_Fixed(c.ceiling);
        EXPECT_EQ(P_CheckSight(looker, target), c.seen) << c.floor << " .. " << c.ceiling;
    }
}

TEST_F(Sight, OutsideTheBlockmapNothingIsSeen)
{
    Mobj *inside = world.Spawn(64, 64);
    Mobj *outside = world.Spawn(-1, 64);  // a unit left of the origin
    EXPECT_EQ(P_CheckSight(inside, outside), 0);
    EXPECT_EQ(P_CheckSight(outside, inside), 0);
    Mobj *above = world.Spawn(64, 128 * blockmapHeight + 0.5);
    EXPECT_EQ(P_CheckSight(inside, above), 0);
    outside->subsector = nullptr;
    EXPECT_EQ(P_CheckSight(inside, outside), 0);
}

TEST_F(Sight, RejectAndCameras)
{
    Mobj *a = world.Spawn(64, 64), *b = world.Spawn(320, 64);
    std::vector<uint8_t> reject = MB_RejectLump(4, {{0, 2}});
    P_InitReject(reject.data(), reject.size());
    EXPECT_EQ(P_CheckSight(a, b), 0);
    EXPECT_EQ(P_CheckSight(b, a), 1);  // only that way round
    EXPECT_EQ(P_CheckReject(world.SectorAt(0, 0), world.SectorAt(2, 0)), 0);
    // A lump too short for the bit: seen.
    uint8_t shortLump[1] = {0};
    P_InitReject(shortLump, sizeof(shortLump));
    EXPECT_EQ(P_CheckSight(a, b), 1);
    P_InitReject(nullptr, 0);
    EXPECT_EQ(P_CheckSight(a, b), 1);

    Player camera = {};
    camera.flags = PF_CAMERA;
    b->player = &camera;
    EXPECT_EQ(P_CheckSight(a, b), 0);
    EXPECT_EQ(P_CheckSight(b, a), 1);
}

TEST_F(Sight, PolyobjectWallsAndPoints)
{
    PO_LinkPolyobj(P_Polyobj(0));
    Mobj *west = world.Spawn(400, 64), *east = world.Spawn(500, 64);
    EXPECT_EQ(P_CheckSight(west, east), 0);
    Mobj *north = world.Spawn(500, 120);  // past the corner
    EXPECT_EQ(P_CheckSight(west, north), 1);

    const float eye[3] = {64.5f, 64.5f, 40}, far[3] = {300.5f, 70.5f, 40};
    EXPECT_EQ(P_CheckLineSight(eye, far), 1);
    EXPECT_EQ(P_CheckLineSight(eye, eye), 1);
    const float past[3] = {500.5f, 64.5f, 40};
    EXPECT_EQ(P_CheckLineSight(far, past), 0);
    // The window is a unit around the target point: a lower ceiling on the
    // way to a point above it closes it.
    Middle()->ceilingHeight = 100 * F;
    const float high[3] = {300.5f, 70.5f, 120};
    EXPECT_EQ(P_CheckLineSight(eye, high), 0);
}

}  // namespace
