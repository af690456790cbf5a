// The play layer's small geometry: distances, sides of points and boxes,
// crossings, openings, float lines, sector boxes and the side texture check.
#include "map/p_maputil.h"

#include "fixtures/map_world.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"

#include <gtest/gtest.h>

namespace {

// Feeds the geometry helpers small hand-made lines, boxes and sectors whose answers can be worked
// out on paper, and loads a generated map only for the sector box, side texture and block ring
// tests. Inputs are written in map units and scaled by F to fixed point. Approximate distances are
// expected exactly, error included, because other results are built on them. Some state is shared:
// MakeLine reuses two vertices, and P_LineOpening leaves its answer in globals.
constexpr FixedPoint F = FRACUNIT;

// Each MakeLine call overwrites these, so an earlier line then points at the new ends while its
// dx, dy and slope stay old. Finish with one line before making the next.
Vertex v1, v2;

// A line from (x1, y1) to (x2, y2) in map units, with its slope type.
Line MakeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    v1 = {x1 * F, y1 * F};
    v2 = {x2 * F, y2 * F};
    Line line = {};
    line.v1 = &v1;
    line.v2 = &v2;
    line.dx = v2.x - v1.x;
    line.dy = v2.y - v1.y;
    // dx is tested first, so a line of zero length counts as vertical.
    line.slopeType = !line.dx ? ST_VERTICAL : !line.dy ? ST_HORIZONTAL
                     : (line.dx > 0) == (line.dy > 0) ? ST_POSITIVE : ST_NEGATIVE;
    return line;
}

TEST(MapUtil, Distances)
{
    // The longer side plus half the shorter: 4 + 3 / 2 = 5.5, where the true distance is 5.
    EXPECT_EQ(P_ApproxDistance(3 * F, 4 * F), 11 * F / 2);
    EXPECT_EQ(P_ApproxDistance(-3 * F, 0), 3 * F);
    EXPECT_EQ(P_ApproxDistance(-4 * F, -3 * F), 11 * F / 2);
    // The height is weighted by 78643 / 65536, about 1.2. The product passes 32 bits, hence the
    // int64_t.
    EXPECT_EQ(P_ApproxDistance3(0, 0, 10 * F), (FixedPoint)(((int64_t)10 * F * 78643) >> 16));
    EXPECT_NEAR(P_ApproxDistance3(0, 0, 10 * F) / (double)F, 11.9999695, 1e-6);
    EXPECT_FLOAT_EQ(P_AccurateDistance(3 * F, -4 * F), 5.0f);
    EXPECT_EQ(FixedMul(3 * F, F / 2), 3 * F / 2);
    EXPECT_EQ(FixedMul(-F, F / 4), -F / 4);
}

TEST(MapUtil, MobjDistance)
{
    Mobj a = {}, b = {};
    a.x = 0;
    b.x = 30 * F;
    b.y = 40 * F;
    b.z = 10 * F;
    // (dz 10, flat 50 + 30 / 2... ) by the approximate distance of each step.
    FixedPoint flat = P_ApproxDistance(30 * F, 40 * F);
    // The flat part is 40 + 30 / 2 = 55, and adding the height gives 55 + 10 / 2 = 60.
    EXPECT_FLOAT_EQ(P_MobjDistance(&a, &b, nullptr), P_ApproxDistance(10 * F, flat) / (float)F);
    const float point[3] = {3, 4, 0};
    // The point is in whole map units as floats, not fixed point, and is used when there is no
    // second object.
    EXPECT_FLOAT_EQ(P_MobjDistance(&a, nullptr, point), 5.5f);
    EXPECT_EQ(P_MobjDistance(nullptr, &b, point), 0);
    EXPECT_EQ(P_MobjDistance(&a, nullptr, nullptr), 0);
}

TEST(MapUtil, PointOnLineSide)
{
    struct Case {
        int32_t x1, y1, x2, y2;  // the line
        double px, py;
        // 0 is the front, to the right of the line's direction, and 1 is the back. A point exactly
        // on a vertical line gets 1 if the line goes up and 0 if it goes down.
        int32_t side;
    } cases[] = {
        {0, 0, 0, 10, 1, 5, 0},     // vertical going up: the right is the front
        {0, 0, 0, 10, -1, 5, 1},
        {0, 0, 0, 10, 0, 5, 1},     // on a vertical line going up: back
        {0, 10, 0, 0, 0, 5, 0},
        {0, 0, 10, 0, 5, -1, 0},    // horizontal going right: below is the front
        {0, 0, 10, 0, 5, 1, 1},
        {10, 0, 0, 0, 5, 1, 0},
        {0, 0, 10, 10, 6, 4, 0},    // diagonal
        {0, 0, 10, 10, 4, 6, 1},
        {0, 0, 10, 10, 5, 5, 1},    // exactly on a non-axis line: back
    };
    for (const Case &c : cases) {
        Line line = MakeLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(P_PointOnLineSide(MW_Fixed(c.px), MW_Fixed(c.py), &line), c.side)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " at " << c.px << ","
            << c.py;
        // The DivLine version must agree in every case, points on the line included.
        DivLine divline;
        P_MakeDivline(&line, &divline);
        EXPECT_EQ(P_PointOnDivlineSide(MW_Fixed(c.px), MW_Fixed(c.py), &divline), c.side);
    }
}

TEST(MapUtil, BoxOnLineSide)
{
    struct Case {
        int32_t x1, y1, x2, y2;
        FixedBox box;  // top, bottom, left, right in map units
        // -1 means the box has parts on both sides. For the slope from (0, 0) to (10, 10), the box
        // with corners (4, 6) and (6, 4) has one behind and one in front, so it gives -1.
        int32_t side;
    } cases[] = {
        {0, 0, 0, 10, {4, 2, 1, 3}, 0},
        {0, 0, 0, 10, {4, 2, -3, -1}, 1},
        {0, 0, 0, 10, {4, 2, -1, 1}, -1},
        {0, 0, 0, 10, {4, 2, 0, 2}, 0},    // touching the line with its left edge
        {0, 0, 10, 0, {-1, -3, 2, 4}, 0},
        {0, 0, 10, 0, {1, -1, 2, 4}, -1},
        {10, 0, 0, 0, {3, 1, 2, 4}, 0},
        {0, 0, 10, 10, {3, 1, 6, 8}, 0},   // positive slope
        {0, 0, 10, 10, {6, 4, 4, 6}, -1},
        {0, 10, 10, 0, {9, 8, 8, 9}, 1},   // negative slope
        {0, 10, 10, 0, {1, 0, 0, 1}, 0},
    };
    for (const Case &c : cases) {
        Line line = MakeLine(c.x1, c.y1, c.x2, c.y2);
        FixedBox box = {c.box.top * F, c.box.bottom * F, c.box.left * F, c.box.right * F};
        EXPECT_EQ(P_BoxOnLineSide(&box, &line), c.side)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " box left "
            << c.box.left;
    }
}

TEST(MapUtil, InterceptVector)
{
    // The result is the fraction along the first line, here 25 / 100. It is not clamped, so a
    // crossing behind the start comes out negative.
    DivLine trace = {0, 0, 100 * F, 0};
    DivLine across = {25 * F, -10 * F, 0, 20 * F};
    EXPECT_EQ(P_InterceptVector(&trace, &across), F / 4);
    DivLine behind = {-50 * F, -10 * F, 0, 20 * F};
    EXPECT_EQ(P_InterceptVector(&trace, &behind), -F / 2);
    DivLine parallel = {0, 10 * F, 50 * F, 0};
    // A crossing right at the start would also give 0, so the result alone cannot tell the two
    // apart.
    EXPECT_EQ(P_InterceptVector(&trace, &parallel), 0);
}

TEST(MapUtil, LineOpening)
{
    Sector front = {}, back = {};
    front.floorHeight = 0;
    front.ceilingHeight = 128 * F;
    back.floorHeight = 24 * F;
    back.ceilingHeight = 96 * F;
    Line line = MakeLine(0, 0, 0, 64);
    line.frontSector = &front;
    line.backSector = &back;
    // The opening runs from the higher floor to the lower ceiling, 96 - 24 = 72, and lowFloor
    // takes the other floor.
    P_LineOpening(&line);
    EXPECT_EQ(openTop, 96 * F);
    EXPECT_EQ(openBottom, 24 * F);
    EXPECT_EQ(lowFloor, 0);
    EXPECT_EQ(openRange, 72 * F);
    // One-sided: the range is 0, the rest stays.
    line.backSector = nullptr;
    // The other globals still hold the previous line's values, so look at openRange before using
    // them.
    P_LineOpening(&line);
    EXPECT_EQ(openRange, 0);
    EXPECT_EQ(openTop, 96 * F);
    EXPECT_EQ(openBottom, 24 * F);
    EXPECT_EQ(lowFloor, 0);
}

TEST(MapUtil, FloatLines)
{
    const FloatLine line = {0, 0, 10, 0};
    const float above[2] = {5, 1}, below[2] = {5, -1}, on[2] = {3, 0};
    // The sides are the reverse of P_PointOnLineSide, which puts a point above a line going right
    // at the back.
    EXPECT_EQ(P_FloatPointOnLineSide(above, &line), 0);
    EXPECT_EQ(P_FloatPointOnLineSide(below, &line), 1);
    EXPECT_EQ(P_FloatPointOnLineSide(on, &line), 1);
    const float a[2] = {2, -4}, b[2] = {2, 4};
    float out[2];
    // The fraction is along a to b: y goes from -4 to 4 and meets the line halfway. Along the line
    // itself it would be 0.2.
    EXPECT_FLOAT_EQ(P_FloatIntersection(a, b, &line, out), 0.5f);
    EXPECT_FLOAT_EQ(out[0], 2);
    EXPECT_FLOAT_EQ(out[1], 0);
    // Parallel: no fraction, the start point.
    const float c[2] = {0, 3}, d[2] = {8, 3};
    EXPECT_EQ(P_FloatIntersection(c, d, &line, out), 0);
    EXPECT_FLOAT_EQ(out[1], 3);

    Line fixedLine = MakeLine(0, 0, 30, 40);
    float unit[2];
    P_LineUnitVector(&fixedLine, unit);
    // The divisor is the approximate length 40 + 30 / 2 = 55, not 50, so the vector is only about
    // 0.91 long.
    EXPECT_FLOAT_EQ(unit[0], 30 / 55.0f);
    EXPECT_FLOAT_EQ(unit[1], 40 / 55.0f);
    Line point = MakeLine(5, 5, 5, 5);
    // A line without length must give zeros rather than a division by zero.
    P_LineUnitVector(&point, unit);
    EXPECT_EQ(unit[0], 0);
    EXPECT_EQ(unit[1], 0);
}

TEST(MapUtil, SectorBoxAndSideTextures)
{
    MapWorld world;
    TestMapLayout layout;
    layout.originX = -64;
    layout.originY = 32;
    world.Load(layout);
    // These starting values are below the expected minimums, so a function that only widened the
    // box would leave them in and fail.
    FloatBox box = {1, 2, 3, 4};
    P_SectorBoundingBox(world.SectorAt(1, 1), &box);
    // The first vertices of its lines: its corners.
    EXPECT_EQ(box.minX, 64);
    EXPECT_EQ(box.minY, 160);
    EXPECT_EQ(box.maxX, 192);
    EXPECT_EQ(box.maxY, 288);
    Sector empty = {};
    FloatBox untouched = {1, 2, 3, 4};
    // With no lines there is nothing to measure, and the caller's box is left as it was.
    P_SectorBoundingBox(&empty, &untouched);
    EXPECT_EQ(untouched.maxY, 4);

    Side *side = P_Side(0);
    side->topTexture = 12;
    side->midTexture = -1;
    side->bottomTexture = 9;
    P_Side(1)->midTexture = 10;
    // The argument is a count, so 9 is the last valid number: 12 and 10 become 0, while the
    // negative one is left alone.
    P_ValidateSideTextures(10);
    EXPECT_EQ(side->topTexture, 0);
    EXPECT_EQ(side->midTexture, -1);
    EXPECT_EQ(side->bottomTexture, 9);
    EXPECT_EQ(P_Side(1)->midTexture, 0);
}

TEST(MapUtil, BlockRings)
{
    MapWorld world;
    TestMapLayout layout;
    layout.cols = 3;
    world.Load(layout);  // 3 x 2 cells of 128 units from (0, 0)
    EXPECT_EQ(P_GetBlockRingXY(2, 1), P_GetBlockRing(1 * blockmapWidth + 2));
    EXPECT_EQ(P_GetBlockRingAt(300 * F, 200 * F), P_GetBlockRing(1 * blockmapWidth + 2));
    EXPECT_EQ(P_GetBlockRingXY(-1, 0), nullptr);
    // Column 3 of row 0 would work out as index 3, a real cell in the next row, so the column
    // needs its own check.
    EXPECT_EQ(P_GetBlockRingXY(3, 0), nullptr);
    // One unit left of the map must round down to column -1; rounding towards zero would find
    // column 0.
    EXPECT_EQ(P_GetBlockRingAt(-F, 10 * F), nullptr);
    // 256 is 2 x 128, the first row past the top edge.
    EXPECT_EQ(P_GetBlockRingAt(10 * F, 256 * F), nullptr);
}

}  // namespace
