// The level render setup on generated maps: polygons clipped down the BSP,
// fan starts and the planes built from them, vertex owners and line
// records, islands and sectors drawn only by their own lines (one pair of
// them with the same box), plane links, sky fix, sky light, and what the
// map information sets; the position links made before anything spawns.
#include "render/r_setup.h"

#include "console/con_session.h"
#include "console/con_var.h"
#include "core/m_fixed.h"
#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "core/qx_state.h"
#include "core/z_zone.h"
#include "defs/def_main.h"
#include "fixtures/map_builder.h"
#include "map/p_blockmap.h"
#include "map/p_links.h"
#include "map/p_maps.h"
#include "render/r_geom.h"
#include "render/r_polygon.h"
#include "render/r_texture.h"
#include "render/rend_sky.h"
#include "texture_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSky = 77;  // the sky flat's number in these tests
constexpr int32_t kAll = RSF_POLYGONS | RSF_SKYFIX | RSF_REVERB;

// Every sector's line list again from the lines.
void RelinkSectors(TestMap &map)
{
    for (auto &lines : map.sectorLines)
        lines.clear();
    for (auto &record : map.lines) {
        Line *line = &record.engine;
        Sector *sides[2] = {line->frontSector, line->backSector};
        for (int i = 0; i < 2; i++) {
            if (!sides[i] || (i == 1 && sides[1] == sides[0]))
                continue;
            size_t index = (size_t)((GameRecord<Sector> *)sides[i] - map.sectors.data());
            map.sectorLines[index].push_back(line);
        }
    }
    for (size_t i = 0; i < map.sectors.size(); i++) {
        map.sectors[i].engine.lines = map.sectorLines[i].data();
        map.sectors[i].engine.lineCount = (int32_t)map.sectorLines[i].size();
    }
}

Sector *SectorOf(TestMap &map, int32_t index)
{
    return &map.sectors[(size_t)index].engine;
}

// The sectors of the indexes become the one of into, everywhere.
void MergeSectors(TestMap &map, const std::vector<int32_t> &from, int32_t into)
{
    auto merged = [&](Sector *sector) {
        for (int32_t index : from) {
            if (sector == SectorOf(map, index))
                return SectorOf(map, into);
        }
        return sector;
    };
    for (auto &line : map.lines) {
        line.engine.frontSector = merged(line.engine.frontSector);
        line.engine.backSector = merged(line.engine.backSector);
    }
    for (auto &side : map.sides)
        side.engine.sector = merged(side.engine.sector);
    for (auto &seg : map.segs) {
        seg.engine.frontSector = merged(seg.engine.frontSector);
        seg.engine.backSector = merged(seg.engine.backSector);
    }
    for (auto &subsector : map.subsectors)
        subsector.engine.sector = merged(subsector.engine.sector);
    RelinkSectors(map);
}

// The 3 x 3 grid with the eight outer squares one ring sector (0) round the
// middle one (4).
void MakeRing(TestMap &map)
{
    MergeSectors(map, {1, 2, 3, 5, 6, 7, 8}, 0);
}

// Every line of the sector gets it on both sides.
void MakeSelfReferencing(TestMap &map, int32_t index)
{
    Sector *sector = SectorOf(map, index);
    for (auto &line : map.lines) {
        Line &l = line.engine;
        if (l.frontSector != sector && l.backSector != sector)
            continue;
        l.frontSector = l.backSector = sector;
        for (int16_t side : l.sideNum) {
            if (side >= 0)
                map.sides[(size_t)side].engine.sector = sector;
        }
    }
    RelinkSectors(map);
}

// Copies of the lines of one sector, with the other sector on both sides:
// two sectors drawn by their own lines over one box.
void AddLineCopies(TestMap &map, int32_t from, int32_t to)
{
    std::vector<ptrdiff_t> segLines;
    for (auto &seg : map.segs)
        segLines.push_back(seg.engine.line ? (GameRecord<Line> *)seg.engine.line - map.lines.data()
                                           : -1);
    std::vector<GameRecord<Line>> copies;
    for (auto &line : map.lines) {
        if (line.engine.frontSector == SectorOf(map, from)) {
            copies.push_back(line);
            copies.back().engine.frontSector = copies.back().engine.backSector = SectorOf(map, to);
            copies.back().engine.sideNum[0] = copies.back().engine.sideNum[1] = -1;
        }
    }
    map.lines.insert(map.lines.end(), copies.begin(), copies.end());
    for (size_t i = 0; i < map.segs.size(); i++)
        map.segs[i].engine.line = segLines[i] >= 0 ? &map.lines[(size_t)segLines[i]].engine : nullptr;
    RelinkSectors(map);
}

// The level setup looks the sky textures up by name: the catalogue holds
// SKY1 and SKY2.
class LevelSetupTest : public TextureSession {
protected:
    void SetUp() override
    {
        Z_Init(4 << 20);
        TextureSession::SetUp();
        LoadTextures({{"PLAYPAL", WallTestPalette()},
                      {"P", Tex_SolidPatch(64, 128, 10)},
                      {"PNAMES", Tex_PatchNames({"P"})},
                      {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}},
                                                    {"SKY1", 256, 128, {{0, 0, 0}}},
                                                    {"SKY2", 128, 128, {{0, 0, 0}}}})}});
        conDump = 1;  // the setup's messages go to the console, not standard output
        Util_InitAtanTable();
        Def_Init();
        skyFlatNum = kSky;
    }
    void TearDown() override
    {
        Def_Destroy();
        P_ClearLineLinks();
        MB_Unpublish();
        skyFlatNum = -1;
        mapInfo = nullptr;
        verbose = 0;
        TextureSession::TearDown();
        Z_Shutdown();
    }

    TestMap &Build(int32_t cols, int32_t rows, int32_t cellUnits = 128)
    {
        TestMapLayout layout;
        layout.cols = cols;
        layout.rows = rows;
        layout.cellUnits = cellUnits;
        MB_Build(&map, layout);
        return map;
    }
    // Publishes the map and makes its links, as the game does before it
    // spawns anything.
    void Publish()
    {
        MB_Publish(&map);
        blockmapLump = MB_BlockMapLump(&map);
        P_InitBlockMap(blockmapLump.data(), blockmapLump.size());
        R_LevelSetup("MAP01", RSF_MAP_LINKS);
    }
    // The full setup; what it printed.
    std::string Setup(int32_t flags = kAll)
    {
        testing::internal::CaptureStdout();
        R_LevelSetup("MAP01", flags);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "");
        return TakeConsoleText();
    }
    Mobj *Spawn(double x, double y, int32_t height)
    {
        mobjs.push_back({});
        Mobj *mobj = &mobjs.back().engine;
        mobj->x = (FixedPoint)(x * FRACUNIT);
        mobj->y = (FixedPoint)(y * FRACUNIT);
        mobj->radius = 16 * FRACUNIT;
        mobj->height = height * FRACUNIT;
        P_SetThingPosition(mobj, PTL_SECTOR_LIST | PTL_BLOCK_RING);
        return mobj;
    }
    Sector *S(int32_t index) { return SectorOf(map, index); }

    TestMap map;
    std::vector<uint8_t> blockmapLump;
    std::deque<GameRecord<Mobj>> mobjs;
};

//===========================================================================
// Polygons and planes
//===========================================================================

std::vector<std::pair<float, float>> Sorted(const Vec2 *points, int32_t count)
{
    std::vector<std::pair<float, float>> list;
    for (int32_t i = 0; i < count; i++)
        list.push_back({points[i].x, points[i].y});
    std::sort(list.begin(), list.end());
    return list;
}

TEST_F(LevelSetupTest, PolygonsClippedDownTheTreeAreTheSquaresOfTheGrid)
{
    for (int32_t fromSegs = 0; fromSegs < 2; fromSegs++) {
        SCOPED_TRACE(fromSegs ? "from the segs" : "clipped");
        Build(3, 2);
        std::vector<std::vector<Vec2>> expected = map.polygons;
        for (auto &subsector : map.subsectors) {
            subsector.engine.numVertices = 0;
            subsector.engine.vertices = nullptr;
            subsector.engine.midPoint = {};
            subsector.engine.bbox = {};
        }
        Publish();
        Setup(RSF_POLYGONS | (fromSegs ? RSF_SEG_POLYGONS : 0));
        for (size_t i = 0; i < map.subsectors.size(); i++) {
            const Subsector &subsector = map.subsectors[i].engine;
            ASSERT_EQ(subsector.numVertices, 4);
            EXPECT_EQ(Sorted(subsector.vertices, 4), Sorted(expected[i].data(), 4));
            const Vec2 *p = expected[i].data();
            EXPECT_EQ(subsector.midPoint.x, (p[0].x + p[2].x) / 2);
            EXPECT_EQ(subsector.bbox.maxY, std::max(p[0].y, p[1].y));
            EXPECT_EQ(subsector.flags & SSF_MIDPOINT_FAN, 0);
        }
        P_ClearLineLinks();
        MB_Unpublish();
        map = TestMap();
    }
}

TEST_F(LevelSetupTest, MapWithoutNodesClipsItsOnlySubsectorBySegs)
{
    Build(1, 1);
    Publish();
    Setup();
    EXPECT_EQ(map.subsectors[0].engine.numVertices, 4);
    FixedPoint minX, minY, maxX, maxY;
    R_GetMapBounds(&minX, &minY, &maxX, &maxY);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 128 * FRACUNIT);
    EXPECT_EQ(maxY, 128 * FRACUNIT);
}

TEST_F(LevelSetupTest, ClipperKeepsTheRightSideAndRefusesTooManyPoints)
{
    Vec2 points[POLYGON_MAX_POINTS] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const FloatLine diagonal = {0, 0, 10, 10};  // keeps the lower right half
    ASSERT_EQ(R_ClipPolygon(points, 4, &diagonal, 1), 3);
    EXPECT_EQ(Sorted(points, 3), (std::vector<std::pair<float, float>>{{0, 0}, {10, 0}, {10, 10}}));
    // A circle of 62 cuts stays within the limit; one more cut is refused.
    std::vector<FloatLine> cuts;
    for (int32_t i = 0; i < POLYGON_MAX_POINTS + 1; i++) {
        double a = 2 * 3.14159265358979 * i / (POLYGON_MAX_POINTS + 1);
        float x = (float)(1000 * std::cos(a)), y = (float)(1000 * std::sin(a));
        cuts.push_back({x, y, y / 1000, -x / 1000});  // tangent, the centre on its right
    }
    Vec2 square[POLYGON_MAX_POINTS] = {{-2000, 2000}, {2000, 2000}, {2000, -2000}, {-2000, -2000}};
    EXPECT_EQ(R_ClipPolygon(square, 4, cuts.data(), POLYGON_MAX_POINTS), POLYGON_MAX_POINTS);
    auto clipAll = [&cuts] {
        Vec2 again[POLYGON_MAX_POINTS] = {{-2000, 2000}, {2000, 2000}, {2000, -2000}, {-2000, -2000}};
        R_ClipPolygon(again, 4, cuts.data(), (int32_t)cuts.size());
    };
    EXPECT_DEATH(clipAll(), "Too many points in clipper");
}

TEST_F(LevelSetupTest, OutlineDoublingBackAlongAClipLineLosesTheSpike)
{
    // From real data: (383, -39) was left on the line through (464, -120) and
    // (392, -48) beyond the polygon; a fan from it would cover the space
    // between.
    Vec2 points[POLYGON_MAX_POINTS] = {{383, -39}, {392, -48}, {464, -48}, {464, -120}};
    ASSERT_EQ(R_ClipPolygon(points, 4, nullptr, 0), 3);
    EXPECT_EQ(Sorted(points, 3),
              (std::vector<std::pair<float, float>>{{392, -48}, {464, -120}, {464, -48}}));
    Vec2 collinear[POLYGON_MAX_POINTS] = {{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}};
    EXPECT_EQ(R_ClipPolygon(collinear, 5, nullptr, 0), 5);  // a point along an edge stays
}

TEST_F(LevelSetupTest, FanStartsAvoidSliversAndPlanesRunBothWays)
{
    Vec2 triangle[3] = {{0, 0}, {100, 0.0001f}, {200, 0}};
    EXPECT_EQ(R_IsGoodFanStart(triangle, 3, 1), 1);
    Vec2 kite[4] = {{0, 0}, {50, 0.001f}, {100, 0}, {50, 50}};  // vertex 1 is almost on 0-2
    EXPECT_EQ(R_IsGoodFanStart(kite, 4, 0), 0);
    EXPECT_EQ(R_IsGoodFanStart(kite, 4, 1), 1);
    Build(2, 1);
    Vec2 thin[4] = {{0, 0}, {0, 0.001f}, {100, 0.001f}, {100, 0}};  // every fan has a sliver
    // Vertex 4 lies almost on the line from 3 to 0: the fan from 0 has a sliver.
    Vec2 slanted[5] = {{128, 0}, {128, 128}, {256, 128}, {256, 0}, {192, -0.0001f}};
    map.subsectors[0].engine.vertices = thin;
    map.subsectors[0].engine.midPoint = {50, 0.0005f};
    map.subsectors[1].engine.vertices = slanted;
    map.subsectors[1].engine.numVertices = 5;
    Publish();
    Setup(0);  // the polygons as given
    const Subsector &fan = map.subsectors[0].engine, &rotated = map.subsectors[1].engine;
    EXPECT_EQ(fan.flags & SSF_MIDPOINT_FAN, SSF_MIDPOINT_FAN);
    EXPECT_EQ(rotated.flags & SSF_MIDPOINT_FAN, 0);
    EXPECT_EQ(rotated.vertices[0].y, 128);  // rotated to start at vertex 1
    const PlaneRenderInfo &floor = subsectorInfo[0].planes[PLANE_FLOOR_INFO];
    const PlaneRenderInfo &ceiling = subsectorInfo[0].planes[PLANE_CEILING_INFO];
    ASSERT_EQ(floor.numVertices, 6);
    ASSERT_EQ(ceiling.numVertices, 6);
    EXPECT_EQ(floor.isFloor, 1);
    EXPECT_EQ(ceiling.isFloor, 0);
    const float floorX[6] = {50, 0, 0, 100, 100, 0}, ceilingX[6] = {50, 100, 100, 0, 0, 100};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(floor.vertices[i].x, floorX[i]) << i;
        EXPECT_EQ(ceiling.vertices[i].x, ceilingX[i]) << i;
        EXPECT_EQ(floor.illum[i].flags, VIF_UPDATE_FORCED);
        EXPECT_EQ(floor.illum[i].casted[5].source, -1);
    }
    const PlaneRenderInfo &plain = subsectorInfo[1].planes[PLANE_CEILING_INFO];
    ASSERT_EQ(plain.numVertices, 5);
    const Vec2 *p = rotated.vertices;
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(plain.vertices[i].x, p[(5 - i) % 5].x) << i;
        EXPECT_EQ(plain.vertices[i].y, p[(5 - i) % 5].y) << i;
    }
    EXPECT_EQ(segInfo[0].illum[SEG_LOWER][3].flags, VIF_UPDATE_FORCED);
}

//===========================================================================
// Vertices and lines
//===========================================================================

TEST_F(LevelSetupTest, VertexOwnersAndLineRecords)
{
    Build(2, 2);
    Publish();
    Setup();
    // Corners (0, 0), (1, 0) and (1, 1) of the 3 x 3 vertex grid.
    EXPECT_EQ(vertexOwners[0].count, 1);
    EXPECT_EQ(vertexOwners[1].count, 2);
    EXPECT_EQ(vertexOwners[4].count, 4);
    std::vector<uint16_t> owners(vertexOwners[4].list, vertexOwners[4].list + 4);
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, (std::vector<uint16_t>{0, 1, 2, 3}));
    for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++) {
        const Line *line = P_Line(i);
        const LineRenderInfo &info = lineInfo[i];
        EXPECT_FLOAT_EQ(info.length, 128);
        // The normal points from the line into its front sector.
        float mx = (line->v1->x + line->v2->x) / 131072.0f;
        float my = (line->v1->y + line->v2->y) / 131072.0f;
        double a = info.normal / 65536.0 * 2 * 3.14159265358979;
        FixedPoint px = (FixedPoint)((mx + 8 * std::cos(a)) * FRACUNIT);
        FixedPoint py = (FixedPoint)((my + 8 * std::sin(a)) * FRACUNIT);
        EXPECT_EQ(R_SubsectorAtPoint(px, py)->sector, line->frontSector) << i;
        // Every line of a square meets two others of it, one at each end.
        const LineSideInfo &front = info.side[0];
        ASSERT_NE(front.neighbor[0], nullptr);
        ASSERT_NE(front.neighbor[1], nullptr);
        const Vertex *start = line->v1, *end = line->v2;
        EXPECT_TRUE(front.neighbor[0]->v1 == start || front.neighbor[0]->v2 == start);
        EXPECT_TRUE(front.neighbor[1]->v1 == end || front.neighbor[1]->v2 == end);
    }
}

//===========================================================================
// Islands and plane links
//===========================================================================

TEST_F(LevelSetupTest, SelfReferencingIslandIsLinkedToTheSectorAroundIt)
{
    MakeSelfReferencing(Build(3, 3), 4);
    MakeRing(map);
    S(4)->floorHeight = 64 * FRACUNIT;
    Publish();
    EXPECT_EQ(Setup(), "Linking S4 planes permanently to S0\n");
    EXPECT_EQ(sectorInfo[4].permanentLink, 1);
    EXPECT_EQ(sectorInfo[4].floorLink, S(0));
    EXPECT_EQ(sectorInfo[4].ceilingLink, S(0));
    R_UpdatePlanes();
    EXPECT_EQ(sectorInfo[4].floorLink, S(0));  // kept frame after frame
    EXPECT_EQ(sectorInfo[4].visFloor, 0);
    EXPECT_EQ(R_FollowPlaneLink(S(4), 1), S(0));
    EXPECT_EQ(R_FollowPlaneLink(S(0), 1), S(0));
}

TEST_F(LevelSetupTest, SelfReferencingSectorWithNothingAroundStaysUnlinked)
{
    MakeSelfReferencing(Build(1, 2), 0);
    Publish();
    EXPECT_EQ(Setup(), "");
    EXPECT_EQ(sectorInfo[0].permanentLink, 1);
    EXPECT_EQ(sectorInfo[0].floorLink, nullptr);
    R_UpdatePlanes();
    EXPECT_EQ(R_FollowPlaneLink(S(0), 0), S(0));
}

TEST_F(LevelSetupTest, TwoSelfReferencingSectorsOfOneBoxEndTheirSetupAndFrames)
{
    MakeSelfReferencing(Build(3, 3), 4);
    MakeRing(map);
    AddLineCopies(map, 4, 1);  // sector 1 (merged away) drawn over the middle square
    Publish();
    std::string text = Setup();
    EXPECT_EQ(sectorInfo[1].floorLink, S(4));  // the smallest box round each is the other's
    EXPECT_EQ(sectorInfo[4].floorLink, S(1));
    EXPECT_NE(text.find("Linking S1 planes permanently to S4\n"), std::string::npos) << text;
    R_UpdatePlanes();  // ends: the chain is followed at most once round the map
    Sector *end = R_FollowPlaneLink(S(4), 1);
    EXPECT_TRUE(end == S(1) || end == S(4));
}

TEST_F(LevelSetupTest, MissingLowerTextureShowsTheLowerFloorAndLinksNeverLoop)
{
    MakeRing(Build(3, 3));
    S(4)->floorHeight = 32 * FRACUNIT;  // the middle above the ring
    Publish();
    Setup();
    R_UpdatePlanes();
    EXPECT_EQ(sectorInfo[4].floorLink, S(0));
    EXPECT_EQ(sectorInfo[4].visFloor, 0);
    EXPECT_EQ(sectorInfo[4].ceilingLink, nullptr);  // same ceilings
    EXPECT_EQ(sectorInfo[0].floorLink, nullptr);    // its outer lines have one side
    EXPECT_EQ(sectorInfo[4].visCeiling, 128);
    // A lower texture on the ring's side of one of them ends the link.
    for (auto &line : map.lines) {
        if (line.engine.frontSector == S(0) && line.engine.backSector == S(4)) {
            map.sides[(size_t)line.engine.sideNum[0]].engine.bottomTexture = 3;
            break;
        }
    }
    R_UpdatePlanes();
    EXPECT_EQ(sectorInfo[4].floorLink, nullptr);
    EXPECT_EQ(sectorInfo[4].visFloor, 32);
    // With the ring's floor shown through the middle one, the middle one
    // would close a loop: it gets no link.
    for (auto &side : map.sides)
        side.engine.bottomTexture = 0;
    sectorInfo[0].permanentLink = 1;
    sectorInfo[0].floorLink = S(4);
    R_UpdatePlanes();
    EXPECT_EQ(sectorInfo[4].floorLink, nullptr);
    EXPECT_EQ(R_FollowPlaneLink(S(0), 1), S(4));
}

TEST_F(LevelSetupTest, NestedSectorsWithoutTexturesNeverLinkRoundAChain)
{
    Build(5, 5);
    std::vector<int32_t> outer, inner;
    for (int32_t row = 0; row < 5; row++) {
        for (int32_t col = 0; col < 5; col++) {
            int32_t index = row * 5 + col;
            bool edge = row == 0 || row == 4 || col == 0 || col == 4;
            if (index != 0 && edge)
                outer.push_back(index);
            else if (index != 6 && index != 12 && !edge)
                inner.push_back(index);
        }
    }
    MergeSectors(map, outer, 0);
    MergeSectors(map, inner, 6);
    S(0)->floorHeight = 64 * FRACUNIT;
    S(6)->floorHeight = 32 * FRACUNIT;
    Publish();
    Setup();
    R_UpdatePlanes();
    for (int32_t i : {0, 6, 12}) {
        const Sector *sector = S(i);
        int32_t steps = 0;
        while (sector && steps <= 3) {
            sector = R_SectorInfo(sector)->floorLink;
            steps++;
        }
        EXPECT_LE(steps, 3) << "sector " << i;
    }
    EXPECT_FALSE(sectorInfo[6].floorLink == S(12) && sectorInfo[12].floorLink == S(6));
}

//===========================================================================
// Sky
//===========================================================================

TEST_F(LevelSetupTest, SkyFixMatchesAdjoiningSkyTopsAndMakesRoomForTallObjects)
{
    Build(3, 1);
    for (int32_t i = 0; i < 3; i++)
        S(i)->ceilingPic = kSky;
    S(1)->ceilingHeight = 160 * FRACUNIT;
    S(2)->ceilingPic = 1;  // not sky: never raised
    Publish();
    Spawn(192, 64, 200);  // in sector 1: 40 units too tall
    verbose = 1;
    std::string text = Setup();
    EXPECT_EQ(S(1)->skyFix, 40);
    EXPECT_EQ(S(0)->skyFix, 72);
    EXPECT_EQ(S(2)->skyFix, 0);
    EXPECT_NE(text.find("S1: (mo)skyfix to 40 (ceil=200)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("S0: skyfix to 72 (ceil=200)\n"), std::string::npos) << text;
}

TEST_F(LevelSetupTest, LargeSkySectorsLendTheirLightColourToNeighbours)
{
    struct Case {
        int32_t cellUnits;
        bool lends;
    } cases[] = {{1001, true}, {1000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cellUnits);
        Build(2, 1, c.cellUnits);
        S(0)->ceilingPic = kSky;
        S(0)->lightLevel = 200;
        S(1)->lightLevel = 150;
        S(1)->rgb[0] = 10;
        int32_t added = QEF_AddMapInfo(&qxDefs, "MAP01");  // may move the array
        MapInfoDefinition *info = &qxDefs.mapInfos[added];
        info->skyLightColor[0] = 0.5f;
        Publish();
        Setup();
        EXPECT_EQ(noSkyLightColor, 0);
        EXPECT_EQ(skyLightColor[0], 127);
        EXPECT_EQ(R_GetSectorLightColor(S(0)), skyLightColor);
        EXPECT_EQ(sectorInfo[1].lightSource, c.lends ? S(0) : nullptr);
        EXPECT_EQ(R_GetSectorLightColor(S(1)), c.lends ? skyLightColor : S(1)->rgb);
        S(1)->lightLevel = 250;  // brighter than its source: its own colour
        EXPECT_EQ(R_GetSectorLightColor(S(1)), S(1)->rgb);
        Con_SetInteger("rend-light-sky", 0);
        EXPECT_EQ(R_GetSectorLightColor(S(0)), S(0)->rgb);
        Con_SetInteger("rend-light-sky", 1);
        Def_Destroy();
        Def_Init();
        P_ClearLineLinks();
        MB_Unpublish();
        map = TestMap();
    }
}

//===========================================================================
// Map information and the other steps
//===========================================================================

std::vector<std::string> fogLines;

int32_t FogCommand(int32_t argc, char **argv)
{
    std::string line;
    for (int32_t i = 0; i < argc; i++)
        line += (i ? " " : "") + std::string(argv[i]);
    fogLines.push_back(line);
    return 1;
}

TEST_F(LevelSetupTest, MapInformationSetsFogGravityAmbientLightAndRunsItsText)
{
    Con_GetCommand("fog")->func = FogCommand;  // records in place of the real one
    fogLines.clear();
    Build(2, 1);
    int32_t added = QEF_AddMapInfo(&qxDefs, "*");  // may move the array
    MapInfoDefinition *info = &qxDefs.mapInfos[added];
    info->flags = 1;
    info->fogStart = 100.5f;
    info->fogEnd = 2000;
    info->fogDensity = 0.25f;
    info->fogColor[0] = 1;
    info->fogColor[2] = 0.5f;
    info->gravity = 0.5f;
    info->ambient = 0.2f;
    info->execute = strdup("mark map-info");  // the database frees it
    Con_Execute("alias init-MAP01 \"mark init\"", 1);
    Publish();
    Setup();
    EXPECT_EQ(mapInfo, info);  // no map information of its own: "*"
    EXPECT_EQ(QX_GetInteger(EV_MAP_NAME), 0);  // an empty name
    std::strcpy(info->author, "Someone");
    EXPECT_EQ(QX_GetInteger(EV_MAP_AUTHOR), reinterpret_cast<intptr_t>(info->author));
    EXPECT_EQ(QX_GetInteger(EV_MAP_MUSIC), -1);  // no music of that ID
    EXPECT_EQ(fogLines, (std::vector<std::string>{"fog on", "fog start 100.500000",
                                                  "fog end 2000.000000", "fog density 0.250000",
                                                  "fog color 255 0 128"}));
    EXPECT_EQ(mapGravity, FRACUNIT / 2);
    EXPECT_EQ(Con_GetInteger("rend-light-ambient"), 51);
    EXPECT_EQ(noSkyLightColor, 1);  // no sky light colour given
    EXPECT_TRUE(marks.empty());
    levelTime = 12;
    R_LevelSetup("MAP01", RSF_FINISH);
    EXPECT_EQ(marks, (std::vector<std::string>{"map-info", "init"}));
    EXPECT_EQ(levelTime, 0);
    EXPECT_EQ(firstFrameAfterSetup, 1);
    info->flags = 0;
    fogLines.clear();
    R_SetupFog();
    EXPECT_EQ(fogLines, (std::vector<std::string>{"fog off"}));
    Def_Destroy();  // the map information goes with the definitions
    EXPECT_EQ(mapInfo, nullptr);
    EXPECT_EQ(QX_GetInteger(EV_MAP_AUTHOR), 0);
    Def_Init();
}

TEST_F(LevelSetupTest, SkyLayersAreSKY1WithoutMapInformationAndTheMapInformationsWithIt)
{
    Build(2, 1);
    Publish();
    Con_SetInteger("rend-sky-detail", 6);
    Con_SetInteger("rend-sky-rows", 3);
    R_SkyLayerParams(1, SKYP_ACTIVE, 0);  // left over from another map
    R_SkyLayerParams(0, SKYP_MASK, SKYP_YES);
    Setup();
    EXPECT_EQ(mapInfo, nullptr);
    EXPECT_EQ(skyLayers[0].flags, SLF_ACTIVE);
    EXPECT_EQ(skyLayers[0].texture, R_CheckTextureNumForName("SKY1"));
    EXPECT_EQ(skyLayers[0].offset, 0);
    EXPECT_EQ(skyLayers[1].flags & SLF_ACTIVE, 0);
    EXPECT_EQ(firstSkyLayer, 0);
    EXPECT_EQ(activeSkyLayers, 1);
    EXPECT_NEAR(skyVertices[0].height, std::sqrt(3) / 2, 1e-5);  // 60 degrees

    int32_t added = QEF_AddMapInfo(&qxDefs, "*");
    MapInfoDefinition *info = &qxDefs.mapInfos[added];
    info->flags = MIF_DRAW_SPHERE;
    info->skyHeight = 0.5f;
    info->horizonOffset = -0.5f;  // the sphere's top on the horizon
    info->skyLayers[0] = {SLF_ACTIVE, "SKY2", 32, 0.9f};
    info->skyLayers[1] = {SLF_ACTIVE | SLF_MASKED, "SKY1", 0, 0.2f};
    std::strcpy(info->skyModels[0].id, "moon");
    Setup();
    ASSERT_EQ(mapInfo, info);
    EXPECT_EQ(skyLayers[0].flags, SLF_ACTIVE);
    EXPECT_EQ(skyLayers[0].texture, R_CheckTextureNumForName("SKY2"));
    EXPECT_EQ(skyLayers[0].offset, 32);
    EXPECT_FLOAT_EQ(skyLayers[0].fadeoutLimit, 0.9f);
    EXPECT_EQ(skyLayers[1].flags, SLF_ACTIVE | SLF_MASKED);
    EXPECT_EQ(skyLayers[1].texture, R_CheckTextureNumForName("SKY1"));
    EXPECT_FLOAT_EQ(skyLayers[1].fadeoutLimit, 0.2f);
    EXPECT_EQ(activeSkyLayers, 2);
    EXPECT_NEAR(skyVertices[0].height, 0, 1e-5);
    EXPECT_EQ(skyDrawSphere, 1);
    EXPECT_EQ(skyModelsInUse, 0);  // no model definition named "moon"

    info->skyLayers[0].flags = 0;
    Setup();
    EXPECT_EQ(skyLayers[0].flags & SLF_ACTIVE, 0);
    EXPECT_EQ(firstSkyLayer, 1);
    Def_Destroy();
    Def_Init();
    Setup();  // no map information again: no sky models or sphere flag kept
    EXPECT_EQ(skyDrawSphere, 0);
}

TEST_F(LevelSetupTest, WithoutMapInformationGravityIsOneAndPlanesRestAtTheirHeights)
{
    Build(2, 1);
    mapGravity = 5;
    Con_SetInteger("rend-light-ambient", 90);
    S(1)->floorHeight = 24 * FRACUNIT;
    S(1)->planes[PLN_FLOOR].destination = 99;
    Publish();
    Setup();
    EXPECT_EQ(mapInfo, nullptr);
    EXPECT_EQ(mapGravity, FRACUNIT);
    EXPECT_EQ(Con_GetInteger("rend-light-ambient"), 0);
    EXPECT_EQ(S(1)->planes[PLN_FLOOR].destination, 24 * FRACUNIT);
    EXPECT_EQ(S(1)->planes[PLN_CEILING].destination, 128 * FRACUNIT);
    EXPECT_STREQ(R_GetMapName(), "MAP01");
}

TEST_F(LevelSetupTest, MapLinksComeFirstSoThatObjectsGetLineLinks)
{
    Build(2, 1);
    Publish();
    Mobj *mobj = Spawn(128, 64, 56);  // across the line between the two sectors
    std::vector<Line *> lines;
    P_ThingLinesIterator(
        mobj, [](Line *line, void *data) { ((std::vector<Line *> *)data)->push_back(line); return 1; },
        &lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0]->backSector, nullptr);
    EXPECT_NE(polyBlockmap, nullptr);
}

TEST_F(LevelSetupTest, StepsOfTheirOwnFlagLeaveTheRecordsAlone)
{
    Build(2, 1);
    Publish();
    Setup();
    SectorRenderInfo *before = sectorInfo;
    for (int32_t flags : {RSF_CONSOLE, RSF_SERVER_POOLS, RSF_TYPE_GENERATORS, RSF_FINISH})
        R_LevelSetup("MAP01", flags | RSF_POLYGONS);
    EXPECT_EQ(sectorInfo, before);
    sectorInfo[0].flags = SIF_VISIBLE;
    R_ClearSectorVisibility();
    EXPECT_EQ(sectorInfo[0].flags, 0u);
}

}  // namespace
