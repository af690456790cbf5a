// The angle clipper against a plain model: a bitmap over the circle with one
// bit per direction and one per gap between two neighbouring directions, so
// that ranges sharing an end merge and ranges one apart do not. Tables of
// add sequences (adjacent, overlapping, wrapping through 0, the full
// circle) and a long random one compare the clip list and every check
// after each step; then the occlusion ranges and the subsector test.
#include "render/r_clipper.h"

#include "core/m_fixed.h"
#include "core/z_zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::pair<uint16_t, uint16_t> Span;

// Bit 2d is direction d, bit 2d + 1 the gap from d to d + 1; the gap from
// 0xFFFF back to 0 is never hidden, as a wrapping span is two ranges.
struct AngleModel {
    std::vector<uint8_t> bits = std::vector<uint8_t>(2 * 65536);
    std::vector<int32_t> prefix;

    void Hide(uint16_t start, uint16_t end)
    {
        for (int32_t b = 2 * start; b <= 2 * end; b++)
            bits[(size_t)b] = 1;
    }
    void Add(uint16_t start, uint16_t end)
    {
        if (start > end) {
            Hide(start, 0xFFFF);
            Hide(0, end);
        } else {
            Hide(start, end);
        }
        prefix.assign(bits.size() + 1, 0);
        for (size_t i = 0; i < bits.size(); i++)
            prefix[i + 1] = prefix[i] + bits[i];
    }
    bool Hidden(uint16_t start, uint16_t end) const
    {
        return prefix[2 * end + 1] - prefix[2 * start] == 2 * (end - start) + 1;
    }
    bool RangeVisible(uint16_t start, uint16_t end) const
    {
        if (start > end)
            return !Hidden(start, 0xFFFF) || !Hidden(0, end);
        return !Hidden(start, end);
    }
    bool AngleVisible(uint16_t d) const
    {
        return !(d > 0 && d < 0xFFFF && bits[2 * d - 1] && bits[2 * d + 1]);
    }
    // The maximal hidden runs, as the clip list must hold them.
    std::vector<Span> Runs() const
    {
        std::vector<Span> runs;
        for (int32_t b = 0; b < (int32_t)bits.size();) {
            if (!bits[(size_t)b]) {
                b++;
                continue;
            }
            int32_t end = b;
            while (end + 1 < (int32_t)bits.size() && bits[(size_t)end + 1])
                end++;
            runs.push_back({(uint16_t)(b / 2), (uint16_t)(end / 2)});
            b = end + 1;
        }
        return runs;
    }
};

std::vector<Span> ClipList()
{
    std::vector<Span> list;
    for (const ClipRange *r = clipHead; r; r = r->next) {
        list.push_back({r->start, r->end});
        if (r->next) {
            EXPECT_EQ(r->next->prev, r);
        }
    }
    return list;
}

class ClipperTest : public testing::Test {
protected:
    void SetUp() override
    {
        Z_Init(1 << 20);
        Util_InitAtanTable();
        Clip_Init();
        eyeX = eyeY = eyeZ = 0;
    }
    void TearDown() override { Z_Shutdown(); }

    // The clipper and the model after one more span, the list and a set of
    // probes around every range end compared.
    void AddAndCompare(Span span, std::mt19937 *random = nullptr)
    {
        Clip_SafeAddRange(span.first, span.second);
        model.Add(span.first, span.second);
        std::vector<Span> runs = model.Runs();
        ASSERT_EQ(ClipList(), runs);
        EXPECT_EQ(Clip_IsFull(), runs.size() == 1 && runs[0] == Span(0, 0xFFFF));
        std::vector<uint16_t> probes = {0, 1, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
        for (const Span &run : runs) {
            for (int d = -1; d <= 1; d++) {
                probes.push_back((uint16_t)(run.first + d));
                probes.push_back((uint16_t)(run.second + d));
            }
        }
        for (int i = 0; random && i < 16; i++)
            probes.push_back((uint16_t)(*random)());
        for (uint16_t a : probes)
            EXPECT_EQ(Clip_IsAngleVisible(a), model.AngleVisible(a)) << std::hex << a;
        // Spans between probes: all pairs of a sample of at most 40.
        std::vector<uint16_t> ends = probes;
        if (ends.size() > 40) {
            std::mt19937 pick((uint32_t)ends.size());
            std::shuffle(ends.begin(), ends.end(), pick);
            ends.resize(40);
        }
        for (uint16_t a : ends) {
            for (uint16_t b : ends)
                EXPECT_EQ(Clip_IsRangeVisible(a, b), model.RangeVisible(a, b))
                    << std::hex << a << ".." << b;
        }
    }
    AngleModel model;
};

struct AddSequence {
    const char *name;
    std::vector<Span> adds;
    std::vector<Span> expected;  // the list at the end
};

const AddSequence sequences[] = {
    {"ranges sharing an end merge", {{0x1000, 0x2000}, {0x2000, 0x3000}}, {{0x1000, 0x3000}}},
    {"one apart stay two",
     {{0x1000, 0x2000}, {0x2000, 0x3000}, {0x3001, 0x4000}},
     {{0x1000, 0x3000}, {0x3001, 0x4000}}},
    {"added before and sharing a start", {{0x2000, 0x3000}, {0x1000, 0x2000}}, {{0x1000, 0x3000}}},
    {"wrap through 0", {{0xF000, 0x1000}}, {{0, 0x1000}, {0xF000, 0xFFFF}}},
    {"overlap from below", {{0x2000, 0x4000}, {0x1000, 0x3000}}, {{0x1000, 0x4000}}},
    {"overlap from above", {{0x1000, 0x3000}, {0x2000, 0x4000}}, {{0x1000, 0x4000}}},
    {"a bridge joins two", {{0x1000, 0x2000}, {0x3000, 0x4000}, {0x1800, 0x3800}},
     {{0x1000, 0x4000}}},
    {"a span over several swallows them",
     {{0x1000, 0x1100}, {0x1200, 0x1300}, {0x1400, 0x1500}, {0x0F00, 0x1600}},
     {{0x0F00, 0x1600}}},
    {"a span inside changes nothing", {{0x1000, 0x4000}, {0x2000, 0x3000}}, {{0x1000, 0x4000}}},
    {"single directions", {{0x5000, 0x5000}, {0x5001, 0x5001}, {0x5000, 0x5001}},
     {{0x5000, 0x5001}}},
    {"inserted between", {{0x1000, 0x2000}, {0x5000, 0x6000}, {0x3000, 0x4000}},
     {{0x1000, 0x2000}, {0x3000, 0x4000}, {0x5000, 0x6000}}},
    {"the full circle", {{0x1000, 0x2000}, {0, 0xFFFF}}, {{0, 0xFFFF}}},
    {"the circle closed by wrapping halves", {{0x8000, 0x7FFF}, {0x7000, 0x9000}},
     {{0, 0xFFFF}}},
};

TEST_F(ClipperTest, AddSequencesMatchTheModelAfterEveryStep)
{
    for (const AddSequence &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        Clip_ClearRanges();
        model = AngleModel();
        for (const Span &span : sequence.adds)
            AddAndCompare(span);
        EXPECT_EQ(ClipList(), sequence.expected);
    }
}

TEST_F(ClipperTest, RandomSpansMatchTheModelAndNodesAreReusedAfterAClear)
{
    std::mt19937 random(20261227);
    for (int frame = 0; frame < 3; frame++) {
        Clip_ClearRanges();
        model = AngleModel();
        for (int i = 0; i < 120 && !Clip_IsFull(); i++) {
            uint16_t start = (uint16_t)random();
            uint16_t length = (uint16_t)(random() % (i < 60 ? 0x400 : 0x2000));
            AddAndCompare({start, (uint16_t)(start + length)}, &random);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(ClipperTest, FullCircleHidesEverySpanButNoSingleDirectionAtItsEnds)
{
    Clip_SafeAddRange(0, 0xFFFF);
    EXPECT_EQ(Clip_IsFull(), 1);
    EXPECT_EQ(Clip_IsRangeVisible(0x1234, 0x0123), 0);  // wrapping
    EXPECT_EQ(Clip_IsRangeVisible(0, 0xFFFF), 0);
    EXPECT_EQ(Clip_IsAngleVisible(0x4000), 0);
    EXPECT_EQ(Clip_IsAngleVisible(0), 1);
    EXPECT_EQ(Clip_IsPointVisible(5, 5, 0), 0);
    Clip_ClearRanges();
    EXPECT_EQ(Clip_IsFull(), 0);
    EXPECT_EQ(Clip_IsRangeVisible(0, 0xFFFF), 1);
}

TEST_F(ClipperTest, RangesFromPointsRunFromTheSecondPointsDirectionToTheFirsts)
{
    eyeX = 100;
    eyeY = 50;
    // A wall across +x from the eye, seen from its front.
    Clip_AddRangeFromPoints(101, 51, 101, 49);
    EXPECT_EQ(ClipList(), (std::vector<Span>{{0, 0x2000}, {0xE000, 0xFFFF}}));
    EXPECT_EQ(Clip_CheckRangeFromPoints(110, 52, 110, 48), 0);
    EXPECT_EQ(Clip_CheckRangeFromPoints(110, 48, 110, 52), 1);  // the other way round
    EXPECT_EQ(Clip_IsPointVisible(110, 51, 0), 0);
    EXPECT_EQ(Clip_IsPointVisible(90, 50, 0), 1);
}

//===========================================================================
// Occlusion ranges
//===========================================================================

std::vector<Span> OcclusionList()
{
    std::vector<Span> list;
    for (const OcclusionRange *r = occlusionHead; r; r = r->next)
        list.push_back({r->start, r->end});
    return list;
}

// A ledge across +y at distance 10 and height 5: the eye looks over it.
void AddLedge(int32_t top)
{
    const float p1[2] = {-10, 10}, p2[2] = {10, 10};
    Clip_AddViewRelOcclusion(p1, p2, 5, top);
}

TEST_F(ClipperTest, OcclusionHidesOneHalfOfItsSpan)
{
    const float right[2] = {10, -10}, left[2] = {10, 10};
    Clip_AddViewRelOcclusion(left, right, 5, 1);  // a lintel at 5 across +x: above it is hidden
    ASSERT_EQ(OcclusionList(), (std::vector<Span>{{0, 0x2000}, {0xE000, 0xFFFF}}));
    EXPECT_EQ(occlusionHead->flags, OCF_TOP);
    EXPECT_EQ(Clip_IsPointVisible(20, 0, 50), 0);
    EXPECT_EQ(Clip_IsPointVisible(20, 0, 0), 1);
    EXPECT_EQ(Clip_IsPointVisible(-20, 0, 50), 1);  // behind the eye
    Clip_ClearRanges();
    Clip_AddViewRelOcclusion(left, right, -5, 0);  // a step down: below it is hidden
    EXPECT_EQ(Clip_IsPointVisible(20, 0, -50), 0);
    EXPECT_EQ(Clip_IsPointVisible(20, 0, 0), 1);
}

TEST_F(ClipperTest, ClipRangesCutTheOcclusionsTheyCover)
{
    AddLedge(1);  // [0x2000, 0x6000]
    ASSERT_EQ(OcclusionList(), (std::vector<Span>{{0x2000, 0x6000}}));
    Clip_SafeAddRange(0x3000, 0x4000);  // inside: split in two
    EXPECT_EQ(OcclusionList(), (std::vector<Span>{{0x2000, 0x3000}, {0x4000, 0x6000}}));
    EXPECT_EQ(occlusionHead->next->flags, OCF_TOP);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(occlusionHead->next->normal[i], occlusionHead->normal[i]);
    Clip_SafeAddRange(0x5000, 0x7000);  // the end reaches in: cut back
    EXPECT_EQ(OcclusionList(), (std::vector<Span>{{0x2000, 0x3000}, {0x4000, 0x5000}}));
    Clip_SafeAddRange(0x1000, 0x2800);  // the start reaches in: cut forward
    EXPECT_EQ(OcclusionList(), (std::vector<Span>{{0x2800, 0x3000}, {0x4000, 0x5000}}));
    Clip_SafeAddRange(0x3800, 0x5800);  // covers one wholly: gone
    EXPECT_EQ(OcclusionList(), (std::vector<Span>{{0x2800, 0x3000}}));
}

TEST_F(ClipperTest, OcclusionOfAHiddenSpanIsNotAddedAndEqualPlanesMerge)
{
    Clip_SafeAddRange(0x1000, 0x7000);
    AddLedge(1);
    EXPECT_TRUE(OcclusionList().empty());
    Clip_ClearRanges();
    AddLedge(1);
    AddLedge(1);  // the same plane again
    AddLedge(0);  // the other half stays
    ASSERT_EQ(OcclusionList().size(), 3u);
    Clip_SafeAddRange(0x7000, 0x7100);  // a cut merges what it leaves
    ASSERT_EQ(OcclusionList().size(), 2u);
    EXPECT_NE(occlusionHead->flags & OCF_TOP, occlusionHead->next->flags & OCF_TOP);
}

TEST_F(ClipperTest, OfTwoPlanesOverOneSpanTheOneHidingMoreStays)
{
    const float p1[2] = {-10, 10}, p2[2] = {10, 10};
    Clip_AddViewRelOcclusion(p1, p2, 5, 1);   // hides above height 5 at the ledge
    Clip_AddViewRelOcclusion(p1, p2, 20, 1);  // hides above 20: less
    ASSERT_EQ(OcclusionList().size(), 2u);
    Clip_SafeAddRange(0x9000, 0x9100);
    ASSERT_EQ(OcclusionList().size(), 1u);
    EXPECT_EQ(Clip_IsPointVisible(0, 20, 15), 0);
}

//===========================================================================
// Subsectors
//===========================================================================

TEST_F(ClipperTest, SubsectorIsVisibleWhileOneOfItsEdgeSpansIs)
{
    Vec2 square[4] = {{10, -5}, {10, 5}, {20, 5}, {20, -5}};  // ahead along +x
    Subsector subsector = {};
    subsector.numVertices = 4;
    subsector.vertices = square;
    EXPECT_EQ(Clip_IsSubsectorVisible(&subsector), 1);
    Clip_SafeAddRange(0, 0x2000);  // the upper half of its directions
    EXPECT_EQ(Clip_IsSubsectorVisible(&subsector), 1);
    Clip_SafeAddRange(0xE000, 0xFFFF);
    EXPECT_EQ(Clip_IsSubsectorVisible(&subsector), 0);
    eyeX = 10;  // on the first edge: its ends lie half a turn apart
    EXPECT_EQ(Clip_IsSubsectorVisible(&subsector), 1);
    Subsector none = {};
    EXPECT_EQ(Clip_IsSubsectorVisible(&none), 0);
}

}  // namespace
