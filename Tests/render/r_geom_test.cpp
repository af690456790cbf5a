// The renderer's geometry helpers: partition sides, the tangent table and
// the octants of the point angle, the subsector at a point with and without
// nodes, the point-in-sector tests and the lookups by map element.
#include "render/r_geom.h"

#include "map/p_maps.h"
#include "fixtures/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

FixedPoint U(double units)
{
    return (FixedPoint)std::lround(units * FRACUNIT);
}

class Geometry : public testing::Test {
protected:
    void TearDown() override { MB_Unpublish(); }
    void Load(int32_t cols, int32_t rows, int32_t cellUnits, bool polyobj = false)
    {
        TestMapLayout layout;
        layout.cols = cols;
        layout.rows = rows;
        layout.cellUnits = cellUnits;
        if (polyobj)
            layout.polyobjs = {{cellUnits / 2, cellUnits / 2, 8}};
        MB_Build(&map, layout);
        MB_Publish(&map);
    }
    int32_t SubsectorAt(double x, double y)
    {
        return P_MapElementIndex(MAP_SUBSECTORS, R_SubsectorAtPoint(U(x), U(y)));
    }
    TestMap map;
};

//===========================================================================
// Sides, slopes and angles
//===========================================================================

TEST(GeometryAngles, PointOnSide)
{
    const Node up = {U(10), U(0), 0, U(64), {}, {}};
    const Node down = {U(10), U(0), 0, U(-64), {}, {}};
    const Node east = {U(0), U(10), U(64), 0, {}, {}};
    const Node west = {U(0), U(10), U(-64), 0, {}, {}};
    const Node northEast = {U(0), U(0), U(64), U(64), {}, {}};
    const struct {
        const Node *node;
        double x, y;
        int32_t side;
    } cases[] = {
        {&up, 5, 0, 1},       {&up, 10, 99, 1},      {&up, 15, 0, 0},
        {&down, 5, 0, 0},     {&down, 15, 0, 1},     {&east, 0, 5, 0},
        {&east, 99, 10, 0},   {&east, 0, 15, 1},     {&west, 0, 5, 1},
        {&west, 0, 15, 0},    {&northEast, 10, 0, 0}, {&northEast, 0, 10, 1},
        {&northEast, 5, 5, 1},  // on the line
        {&northEast, -10, 5, 1}, {&northEast, 10, -5, 0},  // decided by the signs alone
        {&northEast, -10, -20, 0}, {&northEast, -20, -10, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R_PointOnSide(U(c.x), U(c.y), c.node), c.side) << c.x << "," << c.y;
}

TEST(GeometryAngles, TangentTable)
{
    EXPECT_EQ(tanToAngle[0], 0u);
    EXPECT_EQ(tanToAngle[SLOPERANGE], 0x20000000u);
    for (int i = 1; i <= SLOPERANGE; i++) {
        double exact = std::atan((double)i / SLOPERANGE) * 2147483648.0 / std::numbers::pi;
        EXPECT_LE(tanToAngle[i - 1], tanToAngle[i]) << i;
        EXPECT_NEAR(tanToAngle[i], exact, 32) << i;
    }
}

TEST(GeometryAngles, SlopeDivision)
{
    const struct {
        uint32_t num, den;
        int32_t index;
    } cases[] = {
        {0, 0, SLOPERANGE},     {5, 511, SLOPERANGE},  // small denominators
        {511, 1, SLOPERANGE},   {0, 512, 0},
        {1, 512, 4},            {256, 512, 1024},
        {512, 512, SLOPERANGE}, {2000, 512, SLOPERANGE},  // at most the range
        {0x30000000, 0x40000000, 1536},  // would wrap in 32 bits
        {0xFFFFFFFF, 0xFFFFFFFF, SLOPERANGE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R_SlopeDiv(c.num, c.den), c.index) << c.num << " / " << c.den;
}

TEST(GeometryAngles, PointToAngleByOctant)
{
    viewX = U(1000);
    viewY = U(-500);
    const struct {
        double dx, dy;
        BinAngle angle;
    } exact[] = {
        {0, 0, 0},           {100, 0, 0},                 // east
        {100, 100, 0x1FFFFFFF}, {0, 100, 0x3FFFFFFF},    // north is just below 90
        {-100, 100, 0x60000000}, {-100, 0, 0x7FFFFFFF},
        {-100, -100, 0x9FFFFFFF}, {0, -100, 0xC0000000},
        {100, -100, 0xE0000000},
    };
    for (const auto &c : exact) {
        EXPECT_EQ(R_PointToAngle(viewX + U(c.dx), viewY + U(c.dy)), c.angle)
            << c.dx << "," << c.dy;
    }
    // Inside each octant, near and far (far points would wrap in 32 bits).
    for (double radius : {1000.0, 20000.0}) {
        for (double degrees = 10; degrees < 360; degrees += 45) {
            double radians = degrees * std::numbers::pi / 180;
            BinAngle angle = R_PointToAngle(viewX + U(radius * std::cos(radians)),
                                            viewY + U(radius * std::sin(radians)));
            double expected = degrees / 360 * 4294967296.0;
            EXPECT_NEAR((double)angle, expected, 1 << 19) << degrees << " at " << radius;
        }
    }
}

TEST(GeometryAngles, AngleBetweenPointsMovesTheViewOrigin)
{
    viewX = viewY = 0;
    EXPECT_EQ(R_AngleBetweenPoints(U(50), U(50), U(50), U(150)), 0x3FFFFFFFu);
    EXPECT_EQ(viewX, U(50));
    EXPECT_EQ(viewY, U(50));
    EXPECT_EQ(R_PointToAngle(U(150), U(50)), 0u);
}

//===========================================================================
// Points in subsectors and sectors
//===========================================================================

TEST_F(Geometry, SubsectorAtPoint)
{
    Load(3, 2, 96);
    for (int32_t row = 0; row < 2; row++) {
        for (int32_t col = 0; col < 3; col++) {
            EXPECT_EQ(SubsectorAt(col * 96 + 40, row * 96 + 60), row * 3 + col)
                << col << "," << row;
        }
    }
    // On a partition: left of a vertical one, below a horizontal one.
    EXPECT_EQ(SubsectorAt(96, 96), 0);
    EXPECT_EQ(SubsectorAt(192, 100), 4);
    // Outside the map: the nearest side of every partition.
    EXPECT_EQ(SubsectorAt(-500, -500), 0);
    EXPECT_EQ(SubsectorAt(5000, 5000), 5);
}

TEST_F(Geometry, MapWithoutNodes)
{
    Load(1, 1, 128);
    ASSERT_EQ(P_MapCount(MAP_NODES), 0);
    EXPECT_EQ(SubsectorAt(64, 64), 0);
    EXPECT_EQ(SubsectorAt(-9000, 30000), 0);

    Load(3, 2, 96);
    mapArrays[MAP_NODES].count = 0;
    EXPECT_EQ(SubsectorAt(250, 150), 0);
}

TEST_F(Geometry, PointInSector)
{
    Load(2, 2, 128);
    Sector *sector = MB_Sector(&map, 0, 0);
    const struct {
        double x, y;
        int32_t inside;
    } cases[] = {
        {64, 64, 1},  {200, 64, 0}, {64, 200, 0}, {-1, 64, 0},
        {64, 0, 0},    // on the bottom line: at the lower ends of the sides
        {64, 128, 1},  // on the top line: at their upper ends
        {0, 64, 0},   {128, 64, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R_IsPointInSector(U(c.x), U(c.y), sector), c.inside) << c.x << "," << c.y;

    // A line with the sector on both sides does not count.
    Vertex a = {U(32), U(0)}, b = {U(32), U(128)};
    Line inner = {};
    inner.v1 = &a;
    inner.v2 = &b;
    inner.frontSector = inner.backSector = sector;
    std::vector<Line *> lines(sector->lines, sector->lines + sector->lineCount);
    lines.push_back(&inner);
    sector->lines = lines.data();
    sector->lineCount = (int32_t)lines.size();
    EXPECT_EQ(R_IsPointInSector(U(64), U(64), sector), 1);
}

TEST_F(Geometry, PointInSubsectorOfSector)
{
    Load(2, 2, 128);
    Sector *sector = MB_Sector(&map, 0, 0);
    EXPECT_EQ(R_IsPointInSubsectorOfSector(U(64), U(64), sector), 1);
    EXPECT_EQ(R_IsPointInSubsectorOfSector(U(64), U(64), MB_Sector(&map, 1, 0)), 0);

    // A polygon smaller than the subsector's part of the BSP.
    std::vector<Vec2> &polygon = map.polygons[0];  // the subsector points into it
    polygon[1] = {0, 64};
    polygon[2] = {64, 64};
    polygon[3] = {64, 0};
    EXPECT_EQ(R_IsPointInSubsectorOfSector(U(32), U(32), sector), 1);
    EXPECT_EQ(R_IsPointInSubsectorOfSector(U(0), U(32), sector), 1);  // on an edge
    EXPECT_EQ(R_IsPointInSubsectorOfSector(U(100), U(100), sector), 0);
}

//===========================================================================
// Lookups
//===========================================================================

TEST_F(Geometry, LineOfSide)
{
    Load(2, 2, 128);
    GameRecord<Side> stray = {};
    stray.engine.sector = MB_Sector(&map, 1, 1);
    map.sides.push_back(stray);  // room was reserved: the segs' sides stay put
    MB_Publish(&map);
    for (int32_t line = 0; line < P_MapCount(MAP_LINES); line++) {
        for (int16_t side : P_Line(line)->sideNum) {
            if (side >= 0) {
                EXPECT_EQ(R_FindLineOfSide(side), P_Line(line)) << side;
            }
        }
    }
    EXPECT_EQ(R_FindLineOfSide(P_MapCount(MAP_SIDES) - 1), nullptr);
}

TEST_F(Geometry, SectorOfSoundOrigin)
{
    Load(2, 2, 128, true);
    const uint8_t *origin1 = (const uint8_t *)&P_Sector(1)->soundOrigin;
    const struct {
        const void *address;
        int32_t sector;
    } cases[] = {
        {&P_Sector(0)->soundOrigin, 0},
        {origin1, 1},
        {&P_Sector(3)->soundOrigin, 3},
        {origin1 + 4, -1},
        {P_Sector(1), -1},
        {&P_Polyobj(0)->startSpot, -1},
        {nullptr, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R_SectorOfSoundOrigin(c.address), c.sector) << c.address;
}

}  // namespace
