// Polyobjects on a generated map: moves and rotations with their lines'
// boxes, slopes and blockmap links, moves refused whole when a solid object
// or a player is in the way (the callback names each one), and polyobject
// numbers that name nothing.
#include "map/p_polyobj.h"

#include "fixtures/map_world.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"
#include "map/p_think.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr FixedPoint F = FRACUNIT;
constexpr uint32_t kFirst = PO_INDEX_BIT | 0;

std::vector<std::pair<Mobj *, Seg *>> blockers;

void RecordBlocker(Mobj *mobj, Seg *seg)
{
    blockers.push_back({mobj, seg});
}

int32_t CollectPolyobj(Polyobj *polyobj, void *data)
{
    ((std::vector<Polyobj *> *)data)->push_back(polyobj);
    return 1;
}

// Everything a move may change, to compare before and after.
struct PolyobjShape {
    std::vector<Vertex> vertices, prevPoints;
    std::vector<FixedBox> lineBoxes;
    std::vector<BinAngle> segAngles;
    FixedPoint x, y;
    BinAngle angle;
    BlockBox blockBox;

    explicit PolyobjShape(const Polyobj *polyobj)
    {
        for (int32_t i = 0; i < polyobj->segCount; i++) {
            const Seg *seg = polyobj->segs[i];
            vertices.push_back(*seg->v1);
            prevPoints.push_back(polyobj->prevPoints[i]);
            lineBoxes.push_back(seg->line->bbox);
            segAngles.push_back(seg->angle);
        }
        x = polyobj->startSpot.x;
        y = polyobj->startSpot.y;
        angle = polyobj->angle;
        blockBox = polyobj->blockBox;
    }
    bool operator==(const PolyobjShape &other) const
    {
        auto same = [](const auto &a, const auto &b) {
            return std::memcmp(&a, &b, sizeof(a)) == 0;
        };
        for (size_t i = 0; i < vertices.size(); i++) {
            if (!same(vertices[i], other.vertices[i]) || !same(prevPoints[i], other.prevPoints[i]) ||
                !same(lineBoxes[i], other.lineBoxes[i]) || segAngles[i] != other.segAngles[i])
                return false;
        }
        return x == other.x && y == other.y && angle == other.angle &&
               same(blockBox, other.blockBox);
    }
};

class Polyobjs : public testing::Test {
protected:
    // 2 x 2 sectors of 128 with a 32-unit square polyobject at (100, 64).
    void SetUp() override
    {
        TestMapLayout layout;
        layout.polyobjs = {{100, 64, 16}};
        world.Load(layout);
        polyobj = P_Polyobj(0);
        PO_LinkPolyobj(polyobj);
        blockers.clear();
        PO_SetBlockingCallback(RecordBlocker);
    }
    void TearDown() override { PO_SetBlockingCallback(nullptr); }
    std::vector<Polyobj *> InCell(int32_t col, int32_t row)
    {
        std::vector<Polyobj *> found;
        validCount++;
        P_BlockPolyobjsIterator(col, row, CollectPolyobj, &found);
        return found;
    }
    MapWorld world;
    Polyobj *polyobj = nullptr;
};

TEST_F(Polyobjs, MoveShiftsVerticesBoxesAndLinks)
{
    EXPECT_EQ(InCell(0, 0), std::vector<Polyobj *>{polyobj});
    PolyobjShape before(polyobj);
    ASSERT_EQ(PO_MovePolyobj(kFirst, 40 * F, 8 * F), 1);
    for (int32_t i = 0; i < 4; i++) {
        const Seg *seg = polyobj->segs[i];
        // Each of the four shared corners moved once.
        EXPECT_EQ(seg->v1->x, before.vertices[i].x + 40 * F) << i;
        EXPECT_EQ(seg->v1->y, before.vertices[i].y + 8 * F) << i;
        EXPECT_EQ(seg->line->bbox.left, before.lineBoxes[i].left + 40 * F);
        EXPECT_EQ(seg->line->bbox.top, before.lineBoxes[i].top + 8 * F);
        EXPECT_EQ(polyobj->prevPoints[i].x, before.prevPoints[i].x + 40 * F);
    }
    EXPECT_EQ(polyobj->startSpot.x, 140 * F);
    EXPECT_EQ(polyobj->startSpot.y, 72 * F);
    // Now x 124..156: across the cell edge at 128.
    EXPECT_EQ(polyobj->blockBox.left, 0);
    EXPECT_EQ(polyobj->blockBox.right, 1);
    EXPECT_EQ(InCell(0, 0), std::vector<Polyobj *>{polyobj});
    EXPECT_EQ(InCell(1, 0), std::vector<Polyobj *>{polyobj});
    // By tag, further right: it leaves cell (0, 0); its emptied link stays.
    ASSERT_EQ(PO_MovePolyobj(1, 20 * F, 0), 1);
    EXPECT_TRUE(InCell(0, 0).empty());
    ASSERT_NE(polyBlockmap[0], nullptr);
    EXPECT_EQ(polyBlockmap[0]->polyobj, nullptr);
    EXPECT_TRUE(blockers.empty());
}

TEST_F(Polyobjs, RotationFollowsTheBasePoints)
{
    ASSERT_EQ(PO_RotatePolyobj(kFirst, 0x20000000), 1);  // 45 degrees
    EXPECT_EQ(polyobj->angle, 0x20000000u);
    const double half = 16 * std::sqrt(2.0);
    for (int32_t i = 0; i < 4; i++) {
        const Seg *seg = polyobj->segs[i];
        const Vertex &base = polyobj->basePoints[i];
        double turn = std::atan2(base.y / 65536.0, base.x / 65536.0) + std::atan(1.0);
        EXPECT_NEAR(seg->v1->x / 65536.0, 100 + half * std::cos(turn), 0.01) << i;
        EXPECT_NEAR(seg->v1->y / 65536.0, 64 + half * std::sin(turn), 0.01) << i;
        const Line *line = seg->line;
        EXPECT_EQ(line->dx, line->v2->x - line->v1->x);
        EXPECT_TRUE(line->slopeType == ST_POSITIVE || line->slopeType == ST_NEGATIVE) << i;
        EXPECT_EQ(line->bbox.left, std::min(seg->v1->x, seg->v2->x));
        EXPECT_EQ(line->bbox.top, std::max(seg->v1->y, seg->v2->y));
    }
    // Back to square, then a rotation by 0 puts each corner back from its
    // base point (to the fine tables' precision).
    ASSERT_EQ(PO_RotatePolyobj(kFirst, 0xE0000000u), 1);
    EXPECT_EQ(polyobj->angle, 0u);
    polyobj->segs[0]->v1->x += 3 * F;
    ASSERT_EQ(PO_RotatePolyobj(kFirst, 0), 1);
    for (int32_t i = 0; i < 4; i++) {
        const Vertex *v = polyobj->segs[i]->v1;
        EXPECT_NEAR(v->x, polyobj->basePoints[i].x + 100 * F, F / 64) << i;
        EXPECT_NEAR(v->y, polyobj->basePoints[i].y + 64 * F, F / 64) << i;
    }
}

TEST_F(Polyobjs, MovesIntoObjectsAreRefusedWhole)
{
    Mobj *solid = world.Spawn(134, 64, 16);        // 2 units right of the east face
    Mobj *ghost = world.Spawn(100, 100, 16, 56, 0);  // not solid: no matter
    PolyobjShape before(polyobj);
    EXPECT_EQ(PO_MovePolyobj(kFirst, 16 * F, 0), 0);
    EXPECT_TRUE(PolyobjShape(polyobj) == before);
    EXPECT_EQ(InCell(0, 0), std::vector<Polyobj *>{polyobj});
    // The callback names the object and the seg it blocks: the east face;
    // the north and south faces only run along the edges of its box.
    ASSERT_EQ(blockers.size(), 1u);
    EXPECT_EQ(blockers[0].first, solid);
    EXPECT_EQ(blockers[0].second, polyobj->segs[1]);

    blockers.clear();
    EXPECT_EQ(PO_RotatePolyobj(kFirst, 0x10000000), 0);  // a corner swings into it
    EXPECT_TRUE(PolyobjShape(polyobj) == before);
    EXPECT_FALSE(blockers.empty());

    // A player blocks even when not solid; without a callback it is still
    // refused.
    P_UnsetThingPosition(solid);
    Player player = {};
    ghost->player = &player;
    PO_SetBlockingCallback(nullptr);
    EXPECT_EQ(PO_MovePolyobj(kFirst, 0, 16 * F), 0);
    EXPECT_TRUE(PolyobjShape(polyobj) == before);
    ghost->player = nullptr;
    EXPECT_EQ(PO_MovePolyobj(kFirst, 0, 16 * F), 1);
}

TEST_F(Polyobjs, LookupsAndRelinking)
{
    EXPECT_EQ(PO_GetPolyobjByTag(1), polyobj);
    EXPECT_EQ(PO_GetPolyobjByTag(2), nullptr);
    EXPECT_EQ(PO_GetPolyobj(kFirst), polyobj);
    EXPECT_EQ(PO_GetPolyobj(PO_INDEX_BIT | 1), nullptr);  // beyond the count
    EXPECT_EQ(PO_GetPolyobj(PO_INDEX_BIT | 0x7FFFFFFF), nullptr);
    EXPECT_EQ(PO_GetIndexForOrigin(&polyobj->startSpot), 0);
    EXPECT_EQ(PO_GetIndexForOrigin(&polyobj->angle), -1);
    // Linked twice: two links; an unlink clears only the first.
    PO_LinkPolyobj(polyobj);
    int32_t links = 0;
    for (PolyBlockLink *link = polyBlockmap[0]; link; link = link->next)
        links += link->polyobj == polyobj;
    EXPECT_EQ(links, 2);
    PO_UnlinkPolyobj(polyobj);
    EXPECT_EQ(polyBlockmap[0]->polyobj, nullptr);
    EXPECT_EQ(polyBlockmap[0]->next->polyobj, polyobj);
}

using PolyobjsDeathTest = Polyobjs;

TEST_F(PolyobjsDeathTest, NumbersThatNameNothingAreFatal)
{
    EXPECT_EXIT(PO_MovePolyobj(7, F, 0), testing::ExitedWithCode(1),
                "PO_MovePolyobj:  Invalid polyobj number: 7");
    EXPECT_EXIT(PO_RotatePolyobj(PO_INDEX_BIT | 3, 0x100), testing::ExitedWithCode(1),
                "PO_RotatePolyobj: Invalid polyobj number");
}

}  // namespace
