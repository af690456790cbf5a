// Every map of the Freedoom WADs set up by the stand-in game with the
// textures read: the setup prints nothing but its links (and the subsector
// blockmap's notes on leaves that no seg closes), every subsector with a
// floor has a convex polygon of three points at least that holds the
// midpoints of its segs, the planes fit the rendering lists, the reverbs
// are in range, plane links end, and the map's identity key names the file
// it came from.
#include "explorer/ex_testgame.h"

#include "core/w_wad.h"
#include "fixtures/freedoom.h"
#include "map/p_maps.h"
#include "render/r_polygon.h"
#include "render/r_setup.h"
#include "render/texture_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Node builders round split vertices to whole units, so segs may stand a
// little outside the exact partitions and slivers may bend that little.
constexpr float kTolerance = 1.0f;  // map units
constexpr float kShortest = 0.5f;  // an edge shorter has no direction to speak of

float Cross(const Vec2 &a, const Vec2 &b, const Vec2 &c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

float Length(const Vec2 &a, const Vec2 &b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The subsector's region as the BSP and its segs bound it, clipped from a
// large square in double precision: the reference that tells slivers (no
// area to speak of, left by node builders) from subsectors with a floor.
struct DLine {
    double x, y, dx, dy;
};

bool FindPath(uint16_t node, int32_t target, std::vector<DLine> &path)
{
    if (node & NF_SUBSECTOR)
        return (node & ~NF_SUBSECTOR) == target;
    const Node *n = P_Node(node);
    path.push_back({n->x / 65536.0, n->y / 65536.0, n->dx / 65536.0, n->dy / 65536.0});
    if (FindPath(n->children[0], target, path))
        return true;
    path.back().dx = -path.back().dx;
    path.back().dy = -path.back().dy;
    if (FindPath(n->children[1], target, path))
        return true;
    path.pop_back();
    return false;
}

double RegionArea(int32_t index)
{
    std::vector<DLine> lines;
    if (P_MapCount(MAP_NODES))
        FindPath((uint16_t)(P_MapCount(MAP_NODES) - 1), index, lines);
    const Subsector *s = P_Subsector(index);
    for (int i = 0; i < s->segCount; i++) {
        const Seg *g = P_Seg(s->firstSeg + i);
        lines.push_back({g->v1->x / 65536.0, g->v1->y / 65536.0,
                         (g->v2->x - g->v1->x) / 65536.0, (g->v2->y - g->v1->y) / 65536.0});
    }
    std::vector<std::pair<double, double>> p = {
        {-32768, 32768}, {32768, 32768}, {32768, -32768}, {-32768, -32768}};
    for (const DLine &l : lines) {
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < p.size(); i++) {
            auto a = p[i], b = p[(i + 1) % p.size()];
            double sa = (l.y - a.second) * l.dx - (l.x - a.first) * l.dy;
            double sb = (l.y - b.second) * l.dx - (l.x - b.first) * l.dy;
            if (sa >= 0)
                out.push_back(a);
            if ((sa >= 0) != (sb >= 0)) {
                double r = sa / (sa - sb);
                out.push_back({a.first + r * (b.first - a.first), a.second + r * (b.second - a.second)});
            }
        }
        p = out;
    }
    double area = 0;
    for (size_t i = 0; i < p.size(); i++) {
        auto a = p[i], b = p[(i + 1) % p.size()];
        area += a.first * b.second - b.first * a.second;
    }
    return std::fabs(area) / 2;
}

// The polygon and the segs, for a failure's message.
std::string Describe(const Subsector *s)
{
    std::ostringstream o;
    o.precision(9);
    o << ": polygon";
    for (int i = 0; i < s->numVertices; i++)
        o << " (" << s->vertices[i].x << ", " << s->vertices[i].y << ")";
    o << ", segs";
    for (int i = 0; i < s->segCount; i++) {
        const Seg *g = P_Seg(s->firstSeg + i);
        o << " (" << g->v1->x / 65536.0 << ", " << g->v1->y / 65536.0 << ")-("
          << g->v2->x / 65536.0 << ", " << g->v2->y / 65536.0 << ")";
    }
    return o.str();
}

// Clockwise and convex: no vertex stands left of the line through its
// neighbours, and every seg midpoint lies on the inside of every edge.
void CheckPolygon(int32_t index)
{
    const Subsector *subsector = P_Subsector(index);
    int32_t n = subsector->numVertices;
    ASSERT_GE(n, 3) << "subsector " << index << Describe(subsector);
    ASSERT_LE(n, POLYGON_MAX_POINTS);
    const Vec2 *p = subsector->vertices;
    for (int32_t i = 0; i < n; i++) {
        const Vec2 &a = p[i], &b = p[(i + 1) % n], &c = p[(i + 2) % n];
        EXPECT_LE(Cross(a, b, c), kTolerance * Length(a, c))
            << "subsector " << index << " turns left at vertex " << (i + 1) % n
            << Describe(subsector);
    }
    for (int32_t s = 0; s < subsector->segCount; s++) {
        const Seg *seg = P_Seg(subsector->firstSeg + s);
        Vec2 mid = {(seg->v1->x + (float)seg->v2->x) / 131072.0f,
                    (seg->v1->y + (float)seg->v2->y) / 131072.0f};
        for (int32_t i = 0; i < n; i++) {
            const Vec2 &a = p[i], &b = p[(i + 1) % n];
            if (Length(a, b) < kShortest)
                continue;  // too short to have a direction
            EXPECT_LE(Cross(a, b, mid), kTolerance * Length(a, b))
                << "seg " << subsector->firstSeg + s << " of subsector " << index << " is outside";
        }
    }
    int32_t planeVertices = n + (subsector->flags & SSF_MIDPOINT_FAN ? 2 : 0);
    EXPECT_EQ(subsectorInfo[index].planes[PLANE_FLOOR_INFO].numVertices, planeVertices);
    EXPECT_LE(planeVertices, PLANE_MAX_VERTICES);
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

void CheckMap(const std::string &name, const std::string &stem)
{
    SCOPED_TRACE(name);
    Con_ClearBuffer();
    testing::internal::CaptureStdout();
    int32_t loaded = Con_Execute(("explorer-map " + name).c_str(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string text = TakeConsoleText();
    ASSERT_EQ(loaded, 1) << text;
    // Node builders leave a few slivers of no area. Their polygon may be
    // clipped away (and reported); every other one is sound.
    std::vector<int32_t> slivers;
    for (int32_t i = 0; i < P_MapCount(MAP_SUBSECTORS); i++) {
        if (RegionArea(i) < 1)
            slivers.push_back(i);
    }
    EXPECT_LE(slivers.size() * 20, (size_t)P_MapCount(MAP_SUBSECTORS));
    size_t clippedAway = 0;
    for (size_t at = out.find("All clipped away"); at != std::string::npos;
         at = out.find("All clipped away", at + 1))
        clippedAway++;
    EXPECT_LE(clippedAway, slivers.size()) << out;
    std::istringstream lines(text);
    size_t before = 0;  // the console wraps long lines
    for (std::string line; std::getline(lines, line); before = line.size()) {
        if (line.rfind("explorer-map: ", 0) && line.rfind("Linking S", 0) &&
            line.rfind("S_StartMusic: ", 0) && line.find(": outside block x=") == std::string::npos &&
            before < 60)
            ADD_FAILURE() << "printed: " << line;
    }
    for (int32_t i = 0; i < P_MapCount(MAP_SUBSECTORS); i++) {
        if (std::find(slivers.begin(), slivers.end(), i) != slivers.end())
            continue;
        CheckPolygon(i);
        if (testing::Test::HasFatalFailure())
            return;
    }
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        for (float value : P_Sector(i)->reverb) {
            EXPECT_GE(value, 0) << "sector " << i;
            EXPECT_LE(value, 1) << "sector " << i;
        }
    }
    R_UpdatePlanes();
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        EXPECT_TRUE(std::isfinite(sectorInfo[i].visFloor));
        EXPECT_LE(sectorInfo[i].visFloor, sectorInfo[i].visCeiling + 1024) << "sector " << i;
    }
    EXPECT_EQ(R_GetMapIdentityKey(), Lower(name) + "|" + stem + "|iwad|explorer");
}

class FreedoomSetup : public FreedoomMapTest, public testing::WithParamInterface<const char *> {
protected:
    void TearDown() override
    {
        Tex_ForgetCatalogue();
        FreedoomMapTest::TearDown();
    }
};

TEST_P(FreedoomSetup, EveryMapIsSetUpWithSoundPolygonsAndNothingPrinted)
{
    std::string path;
    if (!Freedoom_Path(GetParam(), path))
        GTEST_SKIP() << path << " is missing (Scripts/fetch-freedoom.sh)";
    testing::internal::CaptureStdout();
    int32_t added = W_AddFile(path.c_str(), 1);
    R_InitData();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(added, 1);
    skyFlatNum = W_CheckNumForName("F_SKY1");
    ASSERT_GE(skyFlatNum, 0);
    Ex_LoadTestGame();
    std::string stem = GetParam();
    stem = stem.substr(0, stem.find('.'));
    std::vector<std::string> maps = Freedoom_MapNames();
    EXPECT_GE(maps.size(), 32u);
    for (const std::string &name : maps) {
        CheckMap(name, stem);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Wads, FreedoomSetup,
                         testing::Values("freedoom1.wad", "freedoom2.wad", "freedm.wad"));

}  // namespace
