// Saturating division, the arctangent, the fine sine table, fixed boxes,
// approximate distances and float wrapping.
#include "core/m_fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

// Checks the fixed-point and angle helpers against values worked out by hand or against the
// floating-point formula. A FixedPoint has 16 fraction bits, so 65536 is 1.0, and a full turn is
// 65536 units in the short angles and 2^32 in the long ones. Hand-worked integer results must
// match exactly, while comparisons with a formula allow a few units. The arctangent needs its
// table built first, which the Atan2Angle fixture does; the sine table is read without set-up.
TEST(DivFixed, QuotientsAndSaturation)
{
    struct Case {
        FixedPoint a, b, expected;
    };
    // The result saturates once |a| >> 14 reaches |b|, which is earlier than 32 bits demand: 1.0
    // over a raw 4 would be 2^30 and still fit, but gives INT32_MAX. Over a raw 5 it is 65536 *
    // 65536 / 5 = 858993459.2, cut to 858993459. The sign of a saturated result follows the
    // operands, and for a zero divisor it follows a, with 0 taken as positive.
    const Case cases[] = {
        {65536, 131072, 32768},           // 1.0 / 2.0
        {-65536, 131072, -32768},
        {3 * 65536, -2 * 65536, -98304},  // -1.5
        {65536, 5, 858993459},            // 13107.2: room below the saturation limit
        {-65536, 5, -858993459},          // truncated toward zero
        {1, INT32_MIN, 0},
        {INT32_MIN, INT32_MIN, 65536},    // |INT32_MIN| does not overflow
        {0x40000000, 1, INT32_MAX},
        {-0x40000000, 1, INT32_MIN},
        {65536, 4, INT32_MAX},            // 65536 >> 14 is 4
        {-65536, -4, INT32_MAX},
        {INT32_MIN, 1, INT32_MIN},
        {5, 0, INT32_MAX},                // division by zero saturates
        {-5, 0, INT32_MIN},
        {0, 0, INT32_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Util_DivFixed(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

class Atan2Angle : public testing::Test
{
protected:
    // Runs once before the first test of the class. The lookups read this table, so they would be
    // meaningless without it.
    static void SetUpTestSuite() { Util_InitAtanTable(); }
};

TEST_F(Atan2Angle, AxesDiagonalsAndExtremes)
{
    struct Case {
        int32_t dy, dx;
        BinAngle16 expected;
    };
    // 0x4000 is a quarter turn, and dy comes first as in atan2. The pair (8192, 8191) mirrors
    // (8191, 8192) at the diagonal, hence 0x4000 - 8191. The INT32_MIN rows check that taking a
    // magnitude does not overflow.
    const Case cases[] = {
        {0, 0, 0},
        {0, 5, 0},
        {5, 0, 0x4000},
        {0, -5, 0x8000},
        {-5, 0, 0xC000},
        {5, 5, 0x2000},
        {5, -5, 0x6000},
        {-5, -5, 0xA000},
        {-5, 5, 0xE000},
        {1, 8192, 1},  // first table entries
        {8191, 8192, 8191},
        {8192, 8191, 0x4000 - 8191},
        {INT32_MIN, 1, 0xC000},
        {INT32_MIN, INT32_MIN, 0xA000},
        {INT32_MAX, INT32_MIN, 0x8000 - 8191},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Util_Atan2Angle(c.dy, c.dx), c.expected) << c.dy << ", " << c.dx;
}

// Table lookups and integer indexes lose at most about two units of 65536.
TEST_F(Atan2Angle, FollowsTheTrueAngleInEveryQuadrant)
{
    const double turn = 65536;
    // Steps of 7 degrees give 52 directions spread over the four quadrants.
    for (int degree = 0; degree < 360; degree += 7) {
        double radians = degree * std::numbers::pi / 180;
        auto dy = (int32_t)std::lround(std::sin(radians) * 100000);
        auto dx = (int32_t)std::lround(std::cos(radians) * 100000);
        double expected = std::atan2((double)dy, (double)dx) / (2 * std::numbers::pi) * turn;
        // atan2 is negative in the lower half while the binary angle is not: 270 degrees is -16384
        // against 49152. The remainder removes whole turns, so such a pair counts as equal, and
        // 65535 against 0 counts as one unit.
        double error = std::remainder(Util_Atan2Angle(dy, dx) - expected, turn);
        EXPECT_LE(std::fabs(error), 3) << degree << " degrees";
    }
}

// trunc(sin or cos((i + 0.5) x 2 pi / 8192) x 65536), the rule of the table.
static double FineFormula(int i, bool cosine)
{
    // The half step puts each entry in the middle of its interval. Entry 0 is sin(pi / 8192) *
    // 65536, about 25.1, and becomes 25.
    double angle = (i + 0.5) * 2 * std::numbers::pi / FINE_ANGLES;
    return std::trunc((cosine ? std::cos(angle) : std::sin(angle)) * 65536);
}

TEST(FineSine, EntriesFollowTheFormula)
{
    // One unit of difference is let through, and ASSERT stops at the first bad entry instead of
    // reporting thousands.
    for (int i = 0; i < FINE_SINE_COUNT; i++)
        ASSERT_LE(std::fabs(fineSine[i] - FineFormula(i, false)), 1) << "entry " << i;
}

TEST(FineSine, CosineIsAQuarterTurnFurther)
{
    for (int a = 0; a < FINE_ANGLES; a++) {
        // Comparing addresses shows that the cosine is a view into the sine table and not a copy.
        // The sine table therefore has to run a quarter turn past 8192 entries: fineCosine[8191]
        // is fineSine[10239].
        ASSERT_EQ(&fineCosine[a], &fineSine[a + FINE_ANGLES / 4]);
        ASSERT_LE(std::fabs(fineCosine[a] - FineFormula(a, true)), 1) << "fine angle " << a;
    }
}

TEST(FineSine, BinaryAnglesSelectTheirFineAngle)
{
    struct Case {
        BinAngle angle;
        FixedPoint sine, cosine;
    };
    const Case cases[] = {
        {0, 25, 65535},
        {0x40000000, 65535, -25},  // 90 degrees
        {0x80000000, -25, -65535},
        {0xC0000000, -65535, 25},
        {0xFFFFFFFF, -25, 65535},  // the last fine angle
    };
    for (const Case &c : cases) {
        // The shift keeps the top 13 bits: 0x40000000 becomes 2048, and 0xFFFFFFFF becomes 8191
        // without running past the turn.
        uint32_t fine = c.angle >> FINE_ANGLE_SHIFT;
        EXPECT_EQ(fineSine[fine], c.sine) << std::hex << c.angle;
        EXPECT_EQ(fineCosine[fine], c.cosine) << std::hex << c.angle;
    }
}

TEST(FixedBox, ResetAndExtend)
{
    FixedBox box;
    // A reset box is inside out, with left above right and bottom above top, so that later points
    // can pull the sides to themselves.
    Util_ResetFixedBox(&box);
    EXPECT_EQ(box.top, INT32_MIN);
    EXPECT_EQ(box.right, INT32_MIN);
    EXPECT_EQ(box.bottom, INT32_MAX);
    EXPECT_EQ(box.left, INT32_MAX);

    // Each point moves one side per axis at most.
    struct Step {
        FixedPoint x, y;
        FixedBox expected;  // top, bottom, left, right
    };
    // The box is carried from one step to the next, so the order of the rows matters. At (30, 40)
    // neither value is below left or bottom, so right and top are set for the first time.
    const Step steps[] = {
        {10, 20, {INT32_MIN, 20, 10, INT32_MIN}},  // a first point sets left and bottom only
        {5, 15, {INT32_MIN, 15, 5, INT32_MIN}},    // still lower: right and top stay unset
        {30, 40, {40, 15, 5, 30}},
        {-1, 50, {50, 15, -1, 30}},
        {8, 0, {50, 0, -1, 30}},
        {8, 20, {50, 0, -1, 30}},                  // inside: nothing changes
    };
    for (const Step &s : steps) {
        Util_ExtendFixedBox(&box, s.x, s.y);
        EXPECT_EQ(box.top, s.expected.top) << s.x << ", " << s.y;
        EXPECT_EQ(box.bottom, s.expected.bottom) << s.x << ", " << s.y;
        EXPECT_EQ(box.left, s.expected.left) << s.x << ", " << s.y;
        EXPECT_EQ(box.right, s.expected.right) << s.x << ", " << s.y;
    }
}

TEST(ApproxDistance, LongerPlusHalfTheShorter)
{
    struct Case {
        float dx, dy, dz, distance2, distance3;
    };
    // For (3, 4) this is 4 + 1.5 = 5.5. The third axis is combined with that result by the same
    // rule: a dz of 2 adds 1, while 20 is the longer side and gives 20 + 2.75.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {3, 4, 0, 5.5f, 5.5f},
        {-3, 4, 2, 5.5f, 6.5f},
        {4, -3, -20, 5.5f, 22.75f},
        {-7, 0, 0, 7, 7},
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(Util_ApproxDistance(c.dx, c.dy), c.distance2) << c.dx << ", " << c.dy;
        EXPECT_FLOAT_EQ(Util_ApproxDistance3(c.dx, c.dy, c.dz), c.distance3)
            << c.dx << ", " << c.dy << ", " << c.dz;
    }
}

TEST(WrapFloat, BringsValuesIntoThePeriod)
{
    struct Case {
        float x, period, expected;
    };
    // Both ends of the range can come out: 0 stays 0, but -360 becomes 360. A caller must not
    // count on a result below the period.
    const Case cases[] = {
        {370, 360, 10},
        {-10, 360, 350},
        {0, 360, 0},
        {180, 360, 180},
        {360, 360, 360},   // the period itself stays
        {-360, 360, 360},
        {725, 360, 5},
        {-370, 360, 350},
        {1.75f, 1, 0.75f},
        {-0.25f, 1, 0.75f},
        {0.5f, 1, 0.5f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(Util_WrapFloat(c.x, c.period), c.expected) << c.x << " in " << c.period;
}
