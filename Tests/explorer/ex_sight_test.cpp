// Line of sight on real data: freedoom2.wad MAP01 loaded by the stand-in
// game. A table of pairs around the start whose answers follow from the
// map, then thousands of random pairs against a plain test of every line.
#include "ex_testgame.h"

#include "map/p_blockmap.h"
#include "map/p_sight.h"
#include "render/r_geom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kHeight = 56;

// A map object standing on the floor at the point, as P_CheckSight sees it.
Mobj Standing(FixedPoint x, FixedPoint y, int32_t height = kHeight)
{
    Mobj mobj = {};
    mobj.x = x;
    mobj.y = y;
    mobj.subsector = R_SubsectorAtPoint(x, y);
    mobj.z = mobj.subsector->sector->floorHeight;
    mobj.height = height * FRACUNIT;
    return mobj;
}

int32_t SeesPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t height = kHeight)
{
    Mobj looker = Standing(x1 * FRACUNIT, y1 * FRACUNIT);
    Mobj target = Standing(x2 * FRACUNIT, y2 * FRACUNIT, height);
    return P_CheckSight(&looker, &target);
}

class FreedoomSight : public FreedoomMapTest {};

// Around the start room (x -224..-32, y -256..64, floor 0, ceiling 128): to
// the east a corridor steps down by 16 at x = -32, 64, 160 and 256 (floors
// -16, -32, -48, -64, ceilings 64); to the west an alcove (x -240..-224,
// y -192..-128, ceiling 72) opens through the wall x = -224.
TEST_F(FreedoomSight, PairsWorkedOutFromTheMap)
{
    if (!LoadMap("freedoom2.wad", "MAP01"))
        GTEST_SKIP() << "freedoom2.wad is missing";
    struct Case {
        const char *what;
        int32_t x1, y1, x2, y2, height, seen;
    } cases[] = {
        {"down the stairs through the opening", -100, -128, 300, -128, kHeight, 1},
        {"up the stairs", 300, -128, -100, -128, kHeight, 1},
        {"into the alcove through its opening", -100, -200, -232, -160, kHeight, 1},
        {"into the alcove through the wall beside it", -80, 40, -236, -135, kHeight, 0},
        {"a tall object below the first ledge", -200, -128, -20, -128, kHeight, 1},
        {"a low object hidden by the ledge's edge", -200, -128, -20, -128, 8, 0},
        {"the far room behind the closed sliver at y = 0", 16, -128, 240, 200, kHeight, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SeesPoint(c.x1, c.y1, c.x2, c.y2, c.height), c.seen) << c.what;
}

//===========================================================================
// The plain test
//===========================================================================

struct Point {
    double x, y;
};

// Where segment a-b crosses the line, as the fraction along a-b (u along
// the line); false when it does not.
bool Crosses(Point a, Point b, const Line *line, double *t, double *u)
{
    double lx = line->v1->x / 65536.0, ly = line->v1->y / 65536.0;
    double ldx = line->dx / 65536.0, ldy = line->dy / 65536.0;
    double rx = b.x - a.x, ry = b.y - a.y;
    double den = rx * ldy - ry * ldx;
    if (den == 0)
        return false;
    *t = ((lx - a.x) * ldy - (ly - a.y) * ldx) / den;
    *u = ((lx - a.x) * ry - (ly - a.y) * rx) / den;
    return *t > 0 && *t < 1 && *u >= 0 && *u <= 1;
}

struct PlainAnswer {
    int32_t seen;
    bool clearCut;  // no line crossed near its end, no slope near a tie
};

// Every line of the map: a one-sided one crossed blocks; the two-sided
// ones, nearest first, narrow the window of heights at the target.
PlainAnswer PlainSight(Point a, double eyeZ, Point b, double targetZ, double targetHeight)
{
    const double tie = 0.25;  // map units at the target
    std::vector<std::pair<double, const Line *>> crossed;
    bool clearCut = true;
    bool blocked = false;
    for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++) {
        const Line *line = P_Line(i);
        double t, u;
        if (!Crosses(a, b, line, &t, &u))
            continue;
        double length = std::hypot(line->dx / 65536.0, line->dy / 65536.0);
        if (u * length < 0.5 || (1 - u) * length < 0.5 || t < 0.02)
            clearCut = false;
        if (!line->backSector)
            blocked = true;
        else
            crossed.push_back({t, line});
    }
    if (blocked)
        return {0, clearCut};
    std::sort(crossed.begin(), crossed.end());
    double top = targetZ + targetHeight - eyeZ, bottom = targetZ - eyeZ;
    for (const auto &[t, line] : crossed) {
        const Sector *front = line->frontSector, *back = line->backSector;
        double openTop = std::min(front->ceilingHeight, back->ceilingHeight) / 65536.0;
        double openBottom = std::max(front->floorHeight, back->floorHeight) / 65536.0;
        if (openBottom >= openTop)
            return {0, clearCut};
        if (front->floorHeight != back->floorHeight) {
            double slope = (openBottom - eyeZ) / t;
            if (std::abs(slope - bottom) < tie)
                clearCut = false;
            bottom = std::max(bottom, slope);
        }
        if (front->ceilingHeight != back->ceilingHeight) {
            double slope = (openTop - eyeZ) / t;
            if (std::abs(slope - top) < tie)
                clearCut = false;
            top = std::min(top, slope);
        }
        if (std::abs(top - bottom) < tie)
            clearCut = false;
        if (top <= bottom)
            return {0, clearCut};
    }
    return {1, clearCut};
}

// Points inside the sector of their subsector and at least two units from
// every line.
bool IsGoodPoint(FixedPoint x, FixedPoint y)
{
    if (!R_IsPointInSector(x, y, R_SubsectorAtPoint(x, y)->sector))
        return false;
    Point p = {x / 65536.0, y / 65536.0};
    for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++) {
        const Line *line = P_Line(i);
        double ax = line->v1->x / 65536.0, ay = line->v1->y / 65536.0;
        double dx = line->dx / 65536.0, dy = line->dy / 65536.0;
        double along = std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / (dx * dx + dy * dy), 0.0,
                                  1.0);
        if (std::hypot(p.x - ax - along * dx, p.y - ay - along * dy) < 2)
            return false;
    }
    return true;
}

TEST_F(FreedoomSight, AgreesWithEveryLineOverRandomPairs)
{
    if (!LoadMap("freedoom2.wad", "MAP01"))
        GTEST_SKIP() << "freedoom2.wad is missing";
    std::mt19937 random(1234);
    std::uniform_int_distribution<FixedPoint> px(
        blockmapOriginX, blockmapOriginX + (blockmapWidth << MAPBLOCKSHIFT) - 1);
    std::uniform_int_distribution<FixedPoint> py(
        blockmapOriginY, blockmapOriginY + (blockmapHeight << MAPBLOCKSHIFT) - 1);
    std::vector<Mobj> points;
    while (points.size() < 800) {
        FixedPoint x = px(random), y = py(random);
        if (IsGoodPoint(x, y))
            points.push_back(Standing(x, y));
    }
    uint8_t *reject = rejectMatrix;
    int32_t compared = 0, seen = 0, rejectedButSeen = 0;
    for (int32_t i = 0; i < 7000; i++) {
        const Mobj &looker = points[random() % points.size()];
        const Mobj &target = points[random() % points.size()];
        Point a = {looker.x / 65536.0, looker.y / 65536.0};
        Point b = {target.x / 65536.0, target.y / 65536.0};
        PlainAnswer plain = PlainSight(a, (looker.z + 42 * FRACUNIT) / 65536.0, b,
                                       target.z / 65536.0, kHeight);
        if (!plain.clearCut)
            continue;
        compared++;
        seen += plain.seen;
        rejectMatrix = nullptr;  // the geometry alone
        EXPECT_EQ(P_CheckSight(&looker, &target), plain.seen)
            << "(" << a.x << ", " << a.y << ") -> (" << b.x << ", " << b.y << ")";
        rejectMatrix = reject;
        if (plain.seen && !P_CheckSight(&looker, &target))
            rejectedButSeen++;
    }
    EXPECT_GT(compared, 4000);
    EXPECT_GT(seen, compared / 20);
    EXPECT_LT(seen, compared * 19 / 20);
    // The map's REJECT never hides what can be seen.
    EXPECT_EQ(rejectedButSeen, 0);
}

}  // namespace
