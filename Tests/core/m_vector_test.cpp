// 2D and 3D float vectors: arithmetic, parallels, intersections, projection
// on a line, rotation, and float boxes.
#include "core/m_vector.h"

#include <gtest/gtest.h>

#include <cmath>

// The tests feed small vectors with results worked out by hand to the vector, line and box
// functions. Returned numbers are compared by EXPECT_FLOAT_EQ, coordinates mostly by these macros
// with a tolerance of 1e-5, which leaves room for float rounding. Many calls pass the same vector
// as input and output, so a function that stores one coordinate before reading the others fails
// here. Zero vectors and parallel lines are covered as well, where a plain formula would divide by
// zero.
#define EXPECT_VEC2(v, ex, ey)          \
    do {                                \
        EXPECT_NEAR((v).x, (ex), 1e-5); \
        EXPECT_NEAR((v).y, (ey), 1e-5); \
    } while (0)

#define EXPECT_VEC3(v, ex, ey, ez)      \
    do {                                \
        EXPECT_NEAR((v).x, (ex), 1e-5); \
        EXPECT_NEAR((v).y, (ey), 1e-5); \
        EXPECT_NEAR((v).z, (ez), 1e-5); \
    } while (0)

TEST(Vec2, LengthNormalizeAndDistance)
{
    Vec2 v = {3, -4}, zero = {0, 0};
    EXPECT_FLOAT_EQ(Vec2_Length(&v), 5);
    EXPECT_FLOAT_EQ(Vec2_Length(&zero), 0);
    EXPECT_FLOAT_EQ(Vec2_Distance(&zero, &v), 5);

    // Normalizing works in place and returns the length from before: (3, -4) gives 5 and becomes
    // (0.6, -0.8). A zero vector returns 0 and stays zero.
    EXPECT_FLOAT_EQ(Vec2_Normalize(&v), 5);
    EXPECT_VEC2(v, 0.6f, -0.8f);
    EXPECT_FLOAT_EQ(Vec2_Normalize(&zero), 0);
    EXPECT_VEC2(zero, 0, 0);

    // Fixed-point values carry 16 fraction bits: 0x18000 / 65536 is 1.5 and -0x8000 / 65536 is
    // -0.5.
    Vec2_SetFixed(&v, 0x18000, -0x8000);
    EXPECT_VEC2(v, 1.5f, -0.5f);
}

TEST(Vec2, ArithmeticMayWriteOverAnInput)
{
    Vec2 a = {1, 2}, b = {10, 20};
    Vec2_Sum(&a, &a, &b);
    EXPECT_VEC2(a, 11, 22);
    // Here the output is the second operand: (11, 22) - (10, 20) = (1, 2).
    Vec2_Difference(&b, &a, &b);
    EXPECT_VEC2(b, 1, 2);
    Vec2_Scale(&b, -2);
    EXPECT_VEC2(b, -2, -4);
    EXPECT_FLOAT_EQ(Vec2_Dot(&a, &b), -110);
}

TEST(Vec2, Project)
{
    struct Case {
        Vec2 a, b, expected;
    };
    // The result is b scaled by a.b / b.b, so neither the length nor the sign of b matters: (2, 3)
    // on (0, -1) gives -3 times (0, -1), which is (0, 3). For a zero b the result is zero.
    const Case cases[] = {
        {{2, 3}, {5, 0}, {2, 0}},
        {{2, 3}, {0, -1}, {0, 3}},
        {{1, 0}, {1, 1}, {0.5f, 0.5f}},
        {{2, 3}, {0, 0}, {0, 0}},  // onto the zero vector
    };
    for (const Case &c : cases) {
        Vec2 a = c.a;
        Vec2_Project(&a, &a, &c.b);
        EXPECT_VEC2(a, c.expected.x, c.expected.y);
    }
}

TEST(Vec2, IsParallel)
{
    struct Case {
        Vec2 a, b;
        int parallel;
    };
    // The cosine of the angle is compared with 0.9999 in both directions, so opposite vectors
    // count as parallel and lengths do not matter.
    const Case cases[] = {
        {{1, 0}, {-1, 0.001f}, 1},  // cosine below -0.9999
        {{1, 0}, {1, 1}, 0},
        {{1, 0}, {0, 1}, 0},
        {{2, 2}, {5, 5}, 1},
        {{1, 0}, {1, 0.1f}, 0},     // cosine about 0.995
        {{0, 0}, {3, 1}, 1},        // a zero vector is parallel to all
        {{3, 1}, {0, 0}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Vec2_IsParallel(&c.a, &c.b), c.parallel)
            << "(" << c.a.x << ", " << c.a.y << ") (" << c.b.x << ", " << c.b.y << ")";
}

TEST(Vec2, Intersection)
{
    Vec2 p1 = {0, 0}, u = {2, 2}, p2 = {0, 4}, v = {1, -1}, point;
    // The result r places the point at p1 + r * u. Here r = 1 gives (2, 2), which the other line
    // reaches at twice v; the lines are not bounded by the lengths of u and v.
    EXPECT_FLOAT_EQ(Vec2_Intersection(&p1, &u, &p2, &v, &point), 1);
    EXPECT_VEC2(point, 2, 2);

    // Parallel lines: r is 0 and the point is p1.
    Vec2 w = {-3, -3};
    EXPECT_FLOAT_EQ(Vec2_Intersection(&p1, &u, &p2, &w, &point), 0);
    EXPECT_VEC2(point, 0, 0);

    Vec2 a1 = {0, 0}, a2 = {8, 0}, b1 = {2, -1}, b2 = {2, 1};
    // For segments the result is the fraction along the first pair. x = 2 is a quarter of the way
    // to 8; with the pairs swapped, y = 0 is halfway from -1 to 1. The point may be null.
    EXPECT_FLOAT_EQ(Vec2_SegmentIntersection(&a1, &a2, &b1, &b2, nullptr), 0.25f);
    EXPECT_FLOAT_EQ(Vec2_SegmentIntersection(&b1, &b2, &a1, &a2, nullptr), 0.5f);
}

TEST(Vec2, SegmentsCross)
{
    struct Case {
        const char *what;
        Vec2 a1, a2, b1, b2;
        int cross;
        float ra, rb;
    };
    // ra and rb are the fractions along a and b where their lines meet, and the segments cross
    // when both lie in 0 to 1, ends included. In "short of b" the lines meet at x = 2, twice the
    // length of a, so ra is 2. Parallel lines give 0 for both and no crossing, even when the
    // segments overlap.
    const Case cases[] = {
        {"an X", {0, 0}, {4, 4}, {0, 4}, {4, 0}, 1, 0.5f, 0.5f},
        {"off centre", {0, 0}, {8, 0}, {2, -3}, {2, 1}, 1, 0.25f, 0.75f},
        {"touching end points", {0, 0}, {2, 0}, {2, 0}, {2, 5}, 1, 1, 0},
        {"a T", {0, 0}, {4, 0}, {2, 0}, {2, 3}, 1, 0.5f, 0},
        {"short of b", {0, 0}, {1, 0}, {2, -1}, {2, 1}, 0, 2, 0.5f},
        {"short of a", {0, 0}, {4, 0}, {2, 1}, {2, 3}, 0, 0.5f, -0.5f},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, 0, 0, 0},
        {"collinear", {0, 0}, {4, 0}, {2, 0}, {6, 0}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Vec2 point;
        // Values no row expects, so a fraction left unwritten shows up, also in the rows without a
        // crossing.
        float ra = -9, rb = -9;
        EXPECT_EQ(Vec2_SegmentsCross(&c.a1, &c.a2, &c.b1, &c.b2, &point, &ra, &rb), c.cross)
            << c.what;
        EXPECT_FLOAT_EQ(ra, c.ra) << c.what;
        EXPECT_FLOAT_EQ(rb, c.rb) << c.what;
        // The point follows from ra whether or not the segments cross; for parallel lines it is
        // a1.
        EXPECT_VEC2(point, c.a1.x + ra * (c.a2.x - c.a1.x), c.a1.y + ra * (c.a2.y - c.a1.y));
        EXPECT_EQ(Vec2_SegmentsCross(&c.a1, &c.a2, &c.b1, &c.b2, nullptr, nullptr, nullptr),
                  c.cross)
            << c.what;
    }
}

TEST(Vec2, SegmentsCrossPointMayBeAnInput)
{
    Vec2 a1 = {0, 0}, a2 = {4, 4}, b1 = {0, 4}, b2 = {4, 0};
    float rb;
    // The point lands on b1 while rb is still wanted. Taken from the overwritten b1, (2, 2), rb
    // would come out as 0 instead of 0.5.
    EXPECT_EQ(Vec2_SegmentsCross(&a1, &a2, &b1, &b2, &b1, nullptr, &rb), 1);
    EXPECT_VEC2(b1, 2, 2);
    EXPECT_FLOAT_EQ(rb, 0.5f);
}

TEST(Vec2, ProjectOnLine)
{
    const FixedPoint one = 65536;
    struct Case {
        const char *what;
        FixedPoint point[2], linePoint[2], lineDir[2];
        float distance;
        Vec2 expected;
    };
    // The line runs without end through the line point, and the length of its direction does not
    // matter. A distance moves the result from the foot of the perpendicular towards the point:
    // (2, 0) moved by 1 towards (2, 3) is (2, 1). A point already on the line leaves no direction
    // to move in, so the distance has no effect.
    const Case cases[] = {
        {"onto the x axis", {2 * one, 3 * one}, {0, 0}, {one, 0}, 0, {2, 0}},
        {"beyond the line point", {-one, one}, {one, 0}, {4 * one, 0}, 0, {-1, 0}},
        {"moved towards the point", {2 * one, 3 * one}, {0, 0}, {one, 0}, 1, {2, 1}},
        // The difference (2, 2) counts as 3 long, so moving 3 reaches the point.
        {"approximate length", {0, 0}, {4 * one, 0}, {-one, one}, 3, {0, 0}},
        {"on the line already", {5 * one, 0}, {0, 0}, {one, 0}, 1, {5, 0}},
    };
    for (const Case &c : cases) {
        Vec2 out = {-99, -99};
        Vec2_ProjectOnLine(c.point, c.linePoint, c.lineDir, c.distance, &out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5) << c.what;
        EXPECT_NEAR(out.y, c.expected.y, 1e-5) << c.what;
    }

    const FixedPoint point[2] = {one, one}, zero[2] = {0, 0};
    // Without a direction the function leaves out as it was, so a caller that may pass one has to
    // set it beforehand.
    Vec2 out = {-99, -99};
    Vec2_ProjectOnLine(point, zero, zero, 1, &out);
    EXPECT_VEC2(out, -99, -99);  // no direction: nothing written
}

TEST(Vec3, Arithmetic)
{
    Vec3 x = {1, 0, 0}, y = {0, 1, 0}, out;
    Vec3_Cross(&x, &y, &out);
    EXPECT_VEC3(out, 0, 0, 1);
    Vec3 a = {1, 2, 3}, b = {4, 5, 6};
    // Writing over a is the hard case, since each coordinate needs two of the old ones: 2*6 - 3*5
    // = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    Vec3_Cross(&a, &b, &a);
    EXPECT_VEC3(a, -3, 6, -3);
    // The terms add up to 0, as a cross product is perpendicular to its inputs.
    EXPECT_FLOAT_EQ(Vec3_Dot(&a, &b), -12 + 30 - 18);

    Vec3 c = {1, 2, 2};
    EXPECT_FLOAT_EQ(Vec3_Distance(&x, &c), std::sqrt(8.0f));
    Vec3_Scaled(&c, &c, 2);
    EXPECT_VEC3(c, 2, 4, 4);
    EXPECT_FLOAT_EQ(Vec3_Normalize(&c), 6);
    EXPECT_VEC3(c, 1 / 3.0f, 2 / 3.0f, 2 / 3.0f);
    Vec3 zero = {0, 0, 0};
    EXPECT_FLOAT_EQ(Vec3_Normalize(&zero), 0);
    EXPECT_VEC3(zero, 0, 0, 0);
}

TEST(Vec3, RotateYawPitch)
{
    struct Case {
        Vec3 v;
        float yaw, pitch;
        Vec3 expected;
    };
    // Angles are in degrees. Yaw 90 takes x to -y, and pitch 90 takes x to z and z to -x. The yaw
    // comes first: (0, 1, 0) with 90 and 90 becomes (1, 0, 0) and then (0, 0, 1), while the other
    // order would end at (1, 0, 0).
    const Case cases[] = {
        {{1, 2, 3}, 0, 0, {1, 2, 3}},
        {{1, 0, 0}, 90, 0, {0, -1, 0}},
        {{0, 1, 0}, 90, 0, {1, 0, 0}},
        {{1, 0, 0}, 0, 90, {0, 0, 1}},
        {{0, 0, 1}, 0, 90, {-1, 0, 0}},
        {{0, 1, 0}, 90, 90, {0, 0, 1}},  // the pitch turns the yawed x
        {{1, 1, 0}, 180, 0, {-1, -1, 0}},
    };
    for (const Case &c : cases) {
        Vec3 v = c.v;
        Vec3_RotateYawPitch(&v, c.yaw, c.pitch);
        EXPECT_VEC3(v, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(FloatBox, GrowAndCompare)
{
    FloatBox box;
    Vec2 p = {1, 2};
    // The box starts as the single point p. This has to come before the first Vec2_AddToBox, which
    // only widens the bounds it finds.
    Vec2_InitBox(&box, &p);
    EXPECT_EQ(box.minX, 1);
    EXPECT_EQ(box.maxX, 1);
    EXPECT_EQ(box.minY, 2);
    EXPECT_EQ(box.maxY, 2);

    // Both sides of an axis may move at once when the box is a point.
    Vec2 points[] = {{-3, 5}, {4, -1}, {0, 0}};
    for (const Vec2 &q : points)
        Vec2_AddToBox(&box, &q);
    EXPECT_EQ(box.minX, -3);
    EXPECT_EQ(box.maxX, 4);
    EXPECT_EQ(box.minY, -1);
    EXPECT_EQ(box.maxY, 5);

    // The initializer order is minX, minY, maxX, maxY. Only minY and maxX of other lie outside
    // box, so only these two change.
    FloatBox other = {-1, -4, 10, 0}, united = box;
    Util_UniteBoxes(&united, &other);
    EXPECT_EQ(united.minX, -3);
    EXPECT_EQ(united.minY, -4);
    EXPECT_EQ(united.maxX, 10);
    EXPECT_EQ(united.maxY, 5);

    // The measure is width plus height, second box less first: 22 - 13 = 9. It is signed, so
    // swapping the boxes gives -9.
    EXPECT_FLOAT_EQ(Util_BoxSizeDelta(&box, &united), (13 + 9) - (7 + 6));
    EXPECT_FLOAT_EQ(Util_BoxSizeDelta(&united, &box), -9);
}
