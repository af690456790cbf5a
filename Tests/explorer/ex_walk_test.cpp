// The stand-in game walking through the engine's movement: on freedoom2.wad
// MAP01 the bound actions walk the player from the start down the steps to
// the east, back up one of them and into the corridor's north wall, along
// which it slides.
#include "ex_testgame.h"

#include "map/p_maps.h"
#include "render/r_geom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FreedoomWalk : public FreedoomMapTest {
protected:
    // Holds the action for the tics, then lets it go.
    void Hold(const char *action, int32_t tics)
    {
        std::string text;
        ASSERT_EQ(Ex_Run(std::string("+") + action, &text), 1) << text;
        RunTics(tics);
        ASSERT_EQ(Ex_Run(std::string("-") + action, &text), 1) << text;
    }
    void RunTics(int32_t tics)
    {
        for (int32_t i = 0; i < tics; i++)
            gameLinks.runTic();
    }
};

// The start (-192, -160) faces east into a corridor (y -256..0) whose floor
// steps down by 16 at x = -32 and x = 64; its north side at y = 0 is a
// closed sliver that blocks like a wall.
TEST_F(FreedoomWalk, ClimbsAStepAndSlidesAlongAWall)
{
    if (!LoadMap("freedoom2.wad", "MAP01"))
        GTEST_SKIP() << "freedoom2.wad is missing";
    Mobj *mobj = players[0].mobj;
    ASSERT_NE(mobj, nullptr);
    Hold("forward", 40);  // down both steps
    RunTics(20);
    EXPECT_GT(mobj->x, 150 * FRACUNIT);
    EXPECT_EQ(mobj->z, -32 * FRACUNIT);
    EXPECT_EQ(mobj->y, -160 * FRACUNIT);
    Hold("left", 34);     // to about 120 degrees: back north-west
    EXPECT_EQ(mobj->angle, 34u * (640u << 16));
    Hold("forward", 45);  // up the step at x = 64, then along the wall
    RunTics(40);          // friction brings it to rest
    // In the corridor's middle part (x -32..64, floor -16), its edge
    // against the wall at y = 0.
    EXPECT_EQ(mobj->subsector->sector, P_Sector(8));
    EXPECT_EQ(mobj->z, -16 * FRACUNIT);
    EXPECT_LE(mobj->y, -16 * FRACUNIT);
    EXPECT_GT(mobj->y, -17 * FRACUNIT);
    EXPECT_GT(mobj->x, -16 * FRACUNIT);
    EXPECT_LT(mobj->x, 48 * FRACUNIT);
    EXPECT_EQ(mobj->momX, 0);
    EXPECT_EQ(mobj->momY, 0);
    EXPECT_EQ(players[0].viewZ, mobj->z + 41 * FRACUNIT);
    // Looking up and strafing go through the same road.
    Hold("lookup", 5);
    EXPECT_FLOAT_EQ(players[0].lookDir, 15);
    Hold("strafel", 10);
    EXPECT_NE(mobj->momX, 0);
}

}  // namespace
