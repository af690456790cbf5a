// Position links on a generated map: the sector lists, cell rings and line
// links that P_SetThingPosition makes, the iterators over them (copies that
// survive callbacks moving objects, rings of thousands), and the path
// traversal against a plain list of every crossing sorted by distance.
#include "map/p_links.h"

#include "fixtures/map_world.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"
#include "map/p_maputil.h"
#include "map/p_think.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr FixedPoint F = FRACUNIT;

template <typename T>
int32_t Collect(T *item, void *data)
{
    ((std::vector<T *> *)data)->push_back(item);
    return 1;
}

std::vector<Line *> LinesOf(Mobj *mobj)
{
    std::vector<Line *> lines;
    P_ThingLinesIterator(mobj, Collect<Line>, &lines);
    return lines;
}

std::vector<Mobj *> RingOf(int32_t col, int32_t row)
{
    std::vector<Mobj *> mobjs;
    P_BlockThingsIterator(col, row, Collect<Mobj>, &mobjs);
    return mobjs;
}

std::vector<Mobj *> SectorList(Sector *sector)
{
    std::vector<Mobj *> mobjs;
    for (Mobj *mobj = sector->thingList; mobj; mobj = mobj->sectorNext)
        mobjs.push_back(mobj);
    return mobjs;
}

// The two-sided line between two sectors.
Line *LineBetween(Sector *a, Sector *b)
{
    for (int32_t i = 0; i < a->lineCount; i++) {
        Line *line = a->lines[i];
        if ((line->frontSector == a && line->backSector == b) ||
            (line->frontSector == b && line->backSector == a))
            return line;
    }
    return nullptr;
}

class Links : public testing::Test {
protected:
    void SetUp() override { world.Load(TestMapLayout{}); }  // 2 x 2 sectors of 128
    MapWorld world;
};

TEST_F(Links, SetPositionLinksListsRingAndTwoSidedLines)
{
    Mobj *mobj = world.Spawn(130, 64);  // across the line between (0, 0) and (1, 0)
    Sector *left = world.SectorAt(0, 0), *right = world.SectorAt(1, 0);
    EXPECT_EQ(mobj->subsector->sector, right);
    EXPECT_EQ(SectorList(right), std::vector<Mobj *>{mobj});
    EXPECT_EQ(RingOf(1, 0), std::vector<Mobj *>{mobj});
    EXPECT_EQ(LinesOf(mobj), std::vector<Line *>{LineBetween(left, right)});

    std::vector<Mobj *> onLine;
    P_LineThingsIterator(LineBetween(left, right), Collect<Mobj>, &onLine);
    EXPECT_EQ(onLine, std::vector<Mobj *>{mobj});

    std::vector<Sector *> sectors;
    validCount++;
    P_ThingSectorsIterator(mobj, Collect<Sector>, &sectors);
    EXPECT_EQ(sectors, (std::vector<Sector *>{right, left}));

    P_UnsetThingPosition(mobj);
    EXPECT_TRUE(SectorList(right).empty());
    EXPECT_TRUE(RingOf(1, 0).empty());
    EXPECT_TRUE(LinesOf(mobj).empty());
    EXPECT_EQ(mobj->sectorPrev, nullptr);
    EXPECT_EQ(mobj->blockNext, nullptr);
    EXPECT_EQ(mobj->lineRoot, 0);
}

TEST_F(Links, OneSidedWallsAreNeverLinked)
{
    Mobj *mobj = world.Spawn(10, 64);  // its box crosses the outer wall x = 0
    EXPECT_TRUE(LinesOf(mobj).empty());
    Mobj *corner = world.Spawn(120, 120);  // crosses the four inner lines at the middle
    EXPECT_EQ(LinesOf(corner).size(), 4u);
}

TEST_F(Links, FlagsChooseWhatIsRelinked)
{
    Mobj *mobj = world.Spawn(64, 64);
    mobj->x = 130 * F;  // moved without unlinking
    P_SetThingPosition(mobj, PTL_NO_LINE_LINKS);
    EXPECT_EQ(mobj->subsector->sector, world.SectorAt(1, 0));
    EXPECT_EQ(SectorList(world.SectorAt(0, 0)), std::vector<Mobj *>{mobj});
    EXPECT_TRUE(LinesOf(mobj).empty());
    P_SetThingPosition(mobj, 0);  // line links only
    EXPECT_EQ(LinesOf(mobj).size(), 1u);
    EXPECT_EQ(SectorList(world.SectorAt(0, 0)), std::vector<Mobj *>{mobj});
    EXPECT_EQ(RingOf(0, 0), std::vector<Mobj *>{mobj});
    P_SetThingPosition(mobj, PTL_SECTOR_LIST | PTL_BLOCK_RING);
    EXPECT_TRUE(SectorList(world.SectorAt(0, 0)).empty());
    EXPECT_EQ(SectorList(world.SectorAt(1, 0)), std::vector<Mobj *>{mobj});
    EXPECT_EQ(RingOf(1, 0), std::vector<Mobj *>{mobj});
    EXPECT_TRUE(RingOf(0, 0).empty());
}

TEST_F(Links, OutsideTheBlockmapOnlyTheSectorList)
{
    Mobj *mobj = world.Spawn(-40, 64);
    EXPECT_NE(mobj->sectorPrev, nullptr);
    EXPECT_EQ(mobj->blockNext, nullptr);
    for (int32_t row = -1; row <= blockmapHeight; row++) {
        for (int32_t col = -1; col <= blockmapWidth; col++)
            EXPECT_TRUE(RingOf(col, row).empty()) << col << "," << row;
    }
    P_UnsetThingPosition(mobj);  // nothing to take out of a ring
    EXPECT_EQ(mobj->sectorPrev, nullptr);
}

TEST_F(Links, ThousandsOnOneLineAndInOneCell)
{
    const size_t count = 3000;
    std::set<Mobj *> spawned;
    for (size_t i = 0; i < count; i++)
        spawned.insert(world.Spawn(128, 10 + (double)i / 100, 4, 8));
    Line *line = LineBetween(world.SectorAt(0, 0), world.SectorAt(1, 0));
    std::vector<Mobj *> onLine;
    P_LineThingsIterator(line, Collect<Mobj>, &onLine);
    EXPECT_EQ(std::set<Mobj *>(onLine.begin(), onLine.end()), spawned);
    EXPECT_EQ(onLine.size(), count);
    EXPECT_EQ(RingOf(1, 0).size(), count);
    std::vector<Mobj *> touching;
    validCount++;
    P_SectorTouchingThingsIterator(world.SectorAt(0, 0), Collect<Mobj>, &touching);
    EXPECT_EQ(touching.size(), count);  // through the line: none is in its list
}

TEST_F(Links, SectorTouchingListsEachObjectOnce)
{
    Sector *sector = world.SectorAt(0, 0);
    Mobj *inside = world.Spawn(40, 40);
    Mobj *onBoth = world.Spawn(124, 124, 8);  // in (0, 0), touching two of its lines
    Mobj *across = world.Spawn(130, 40, 8);   // in (1, 0), touching the line between
    world.Spawn(200, 200);                    // far away
    std::vector<Mobj *> touching;
    validCount++;
    P_SectorTouchingThingsIterator(sector, Collect<Mobj>, &touching);
    std::sort(touching.begin(), touching.end());
    std::vector<Mobj *> expected = {inside, onBoth, across};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(touching, expected);
}

struct Mover {
    int32_t calls = 0;
    FixedPoint toX;
};

int32_t MoveAway(Mobj *mobj, void *data)
{
    auto *mover = (Mover *)data;
    mover->calls++;
    P_UnsetThingPosition(mobj);
    mobj->x = mover->toX;
    P_SetThingPosition(mobj, PTL_SECTOR_LIST | PTL_BLOCK_RING);
    return 1;
}

int32_t StopAtFirst(Mobj *, void *data)
{
    ++*(int32_t *)data;
    return 0;
}

TEST_F(Links, CallbacksMayMoveWhatIsVisited)
{
    for (int32_t i = 0; i < 5; i++)
        world.Spawn(20 + 20 * i, 64);
    Mover mover = {0, 200 * F};
    EXPECT_EQ(P_BlockThingsIterator(0, 0, MoveAway, &mover), 1);
    EXPECT_EQ(mover.calls, 5);
    EXPECT_TRUE(RingOf(0, 0).empty());
    EXPECT_EQ(RingOf(1, 0).size(), 5u);
    int32_t calls = 0;
    EXPECT_EQ(P_BlockThingsIterator(1, 0, StopAtFirst, &calls), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(P_BlockThingsIterator(-1, 0, StopAtFirst, &calls), 1);
}

//===========================================================================
// The path traversal
//===========================================================================

struct Crossing {
    int32_t isLine;
    const void *what;
    bool operator==(const Crossing &) const = default;
};

std::vector<Crossing> traversed;

int32_t RecordCrossing(Intercept *in)
{
    traversed.push_back({in->isALine, in->isALine ? (const void *)in->d.line : in->d.mobj});
    return 1;
}

// Where segment a1-a2 meets segment b1-b2, as the fraction along a; -1
// when they do not meet.
double SegmentCrossing(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                       double bx2, double by2)
{
    double rx = ax2 - ax1, ry = ay2 - ay1, sx = bx2 - bx1, sy = by2 - by1;
    double den = rx * sy - ry * sx;
    if (den == 0)
        return -1;
    double t = ((bx1 - ax1) * sy - (by1 - ay1) * sx) / den;
    double u = ((bx1 - ax1) * ry - (by1 - ay1) * rx) / den;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1 ? t : -1;
}

// Every line and object the segment crosses, nearest first: each line of
// the map, and each object's box diagonal that runs across the trace.
std::vector<Crossing> BruteForce(MapWorld &world, double x1, double y1, double x2, double y2,
                                 int32_t flags)
{
    std::vector<std::pair<double, Crossing>> found;
    if (flags & PT_ADD_LINES) {
        for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++) {
            const Line *line = P_Line(i);
            double t = SegmentCrossing(x1, y1, x2, y2, line->v1->x / 65536.0,
                                       line->v1->y / 65536.0, line->v2->x / 65536.0,
                                       line->v2->y / 65536.0);
            if (t >= 0)
                found.push_back({t, {1, line}});
        }
    }
    if (flags & PT_ADD_THINGS) {
        for (auto &record : world.mobjs) {
            const Mobj *mobj = &record.engine;
            double x = mobj->x / 65536.0, y = mobj->y / 65536.0, r = mobj->radius / 65536.0;
            bool sameSigns = (x2 - x1) * (y2 - y1) > 0;
            double t = sameSigns ? SegmentCrossing(x1, y1, x2, y2, x - r, y + r, x + r, y - r)
                                 : SegmentCrossing(x1, y1, x2, y2, x - r, y - r, x + r, y + r);
            if (t >= 0)
                found.push_back({t, {0, mobj}});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Crossing> crossings;
    for (const auto &entry : found)
        crossings.push_back(entry.second);
    return crossings;
}

TEST(PathTraverse, CrossesInDistanceOrder)
{
    MapWorld world;
    world.LoadGrid(4, 3);
    for (const auto &point : {std::pair{60.5, 70.5}, {200.25, 150.5}, {330.5, 300.75},
                              {140.5, 250.25}, {450.5, 40.5}, {260.25, 60.75}})
        world.Spawn(point.first, point.second, 20);
    struct Case {
        double x1, y1, x2, y2;
        int32_t flags;
    } cases[] = {
        {10.5, 20.25, 500.5, 370.75, PT_ADD_LINES | PT_ADD_THINGS},
        {500.5, 370.75, 10.5, 20.25, PT_ADD_LINES | PT_ADD_THINGS},
        {20.5, 350.5, 490.25, 30.5, PT_ADD_LINES | PT_ADD_THINGS},
        {490.25, 30.5, 20.5, 350.5, PT_ADD_LINES},
        {30.25, 70.5, 480.75, 71.25, PT_ADD_LINES | PT_ADD_THINGS},  // nearly level
        {140.5, 10.25, 141.25, 370.5, PT_ADD_LINES | PT_ADD_THINGS},  // nearly upright
        {300.5, 300.5, 310.5, 305.5, PT_ADD_LINES | PT_ADD_THINGS},  // short, inside a cell
        {100.5, 200.5, 400.5, 180.25, PT_ADD_THINGS},
    };
    for (const Case &c : cases) {
        traversed.clear();
        EXPECT_EQ(P_PathTraverse(MW_Fixed(c.x1), MW_Fixed(c.y1), MW_Fixed(c.x2), MW_Fixed(c.y2),
                                 c.flags, RecordCrossing),
                  1);
        EXPECT_EQ(traversed, BruteForce(world, c.x1, c.y1, c.x2, c.y2, c.flags))
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

int32_t StopAtSecond(Intercept *in)
{
    RecordCrossing(in);
    return traversed.size() < 2;
}

TEST(PathTraverse, EarlyOutLimitsAndEdges)
{
    MapWorld world;
    world.LoadGrid(70, 1);  // a strip of 70 cells
    // Early out: the outer wall at x = 0 sits at the middle of the trace.
    traversed.clear();
    EXPECT_EQ(P_PathTraverse(MW_Fixed(60.5), MW_Fixed(60.5), MW_Fixed(-59.5), MW_Fixed(60.5),
                             PT_ADD_LINES | PT_EARLY_OUT, RecordCrossing),
              0);
    EXPECT_TRUE(traversed.empty());
    // A callback's 0 ends the walk.
    EXPECT_EQ(P_PathTraverse(MW_Fixed(10.5), MW_Fixed(60.5), MW_Fixed(600.5), MW_Fixed(60.5),
                             PT_ADD_LINES, StopAtSecond),
              0);
    EXPECT_EQ(traversed.size(), 2u);
    // 64 cells at most: of the 69 inner lines only those of the first 64
    // cells are found.
    traversed.clear();
    EXPECT_EQ(P_PathTraverse(MW_Fixed(10.5), MW_Fixed(60.5), MW_Fixed(70 * 128 - 10.5),
                             MW_Fixed(60.5), PT_ADD_LINES, RecordCrossing),
              1);
    ASSERT_FALSE(traversed.empty());
    EXPECT_EQ(traversed.size(), 64u);  // lines x = 128 ... 64 x 128, the last on a cell edge
    // A start on a cell corner moves 1.0 in x and y.
    P_PathTraverse(128 * F, 0, 300 * F, 100 * F, PT_ADD_LINES, RecordCrossing);
    EXPECT_EQ(pathTrace.x, 129 * F);
    EXPECT_EQ(pathTrace.y, F);
}

TEST(PathTraverse, EqualFractionsInTheOrderAdded)
{
    P_ResetIntercepts();
    Line a = {}, b = {}, c = {};
    P_PushIntercept(F / 2, 1, &a);
    P_PushIntercept(F / 4, 1, &b);
    P_PushIntercept(F / 2, 1, &c);
    traversed.clear();
    EXPECT_EQ(P_WalkIntercepts(RecordCrossing, FRACUNIT), 1);
    EXPECT_EQ(traversed, (std::vector<Crossing>{{1, &b}, {1, &a}, {1, &c}}));
    // Beyond the maximum nothing more is called.
    P_ResetIntercepts();
    P_PushIntercept(F / 2, 1, &a);
    P_PushIntercept(F + 1, 1, &b);
    traversed.clear();
    EXPECT_EQ(P_WalkIntercepts(RecordCrossing, FRACUNIT), 1);
    EXPECT_EQ(traversed, (std::vector<Crossing>{{1, &a}}));
}

}  // namespace

namespace {

struct CellWalk {
    std::vector<std::pair<int32_t, int32_t>> cells;
};

int32_t RecordCell(int32_t column, int32_t row, void *data)
{
    ((CellWalk *)data)->cells.push_back({column, row});
    return 1;
}

// A steep trace that passes a third of a unit beside a cell corner: the
// rounded intercepts match neither edge there, and the walk must still go
// on, one edge at a time, to its end cell.
TEST(PathTraverse, CellWalkPastACornerReachesTheEnd)
{
    MapWorld world;
    world.LoadGrid(1, 1);
    blockmapWidth = 12;  // the walk reads only the grid's size here
    blockmapHeight = 25;
    CellWalk walk;
    P_WalkTraceCells(MW_Fixed(1138.01882934570312), MW_Fixed(3035.4972839355469),
                     MW_Fixed(1194.18220520019531), MW_Fixed(1640.16767883300781), 1, RecordCell,
                     &walk);
    ASSERT_FALSE(walk.cells.empty());
    EXPECT_EQ(walk.cells.front(), std::make_pair(8, 23));
    EXPECT_EQ(walk.cells.back(), std::make_pair(9, 12));
    for (size_t i = 1; i < walk.cells.size(); i++) {
        int32_t dx = walk.cells[i].first - walk.cells[i - 1].first;
        int32_t dy = walk.cells[i].second - walk.cells[i - 1].second;
        EXPECT_EQ(std::abs(dx) + std::abs(dy), 1) << "step " << i;
    }
}

}  // namespace
