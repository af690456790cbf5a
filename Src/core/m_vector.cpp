// Float vectors in 2D and 3D, and float bounding boxes. An output vector may
// be one of the inputs.
#include "core/m_vector.h"

#include "core/m_fixed.h"

#include <cmath>

#define PARALLEL_COSINE 0.9999f

//===========================================================================
// 2D vectors
//===========================================================================

void Vec2_Set(Vec2 *v, float x, float y)
{
    v->x = x;
    v->y = y;
}

void Vec2_SetFixed(Vec2 *v, FixedPoint x, FixedPoint y)
{
    Vec2_Set(v, x / (float)FRACUNIT, y / (float)FRACUNIT);
}

void Vec2_Copy(Vec2 *dst, const Vec2 *src)
{
    *dst = *src;
}

float Vec2_Length(const Vec2 *v)
{
    if (v->x == 0 && v->y == 0)
        return 0;
    return std::sqrt(v->x * v->x + v->y * v->y);
}

float Vec2_Distance(const Vec2 *a, const Vec2 *b)
{
    Vec2 delta;
    Vec2_Difference(&delta, b, a);
    return Vec2_Length(&delta);
}

float Vec2_Normalize(Vec2 *v)
{
    float length = Vec2_Length(v);
    if (length != 0) {
        v->x /= length;
        v->y /= length;
    }
    return length;
}

void Vec2_Scale(Vec2 *v, float factor)
{
    v->x *= factor;
    v->y *= factor;
}

void Vec2_Sum(Vec2 *dst, const Vec2 *a, const Vec2 *b)
{
    Vec2_Set(dst, a->x + b->x, a->y + b->y);
}

void Vec2_Difference(Vec2 *dst, const Vec2 *a, const Vec2 *b)
{
    Vec2_Set(dst, a->x - b->x, a->y - b->y);
}

float Vec2_Dot(const Vec2 *a, const Vec2 *b)
{
    return a->x * b->x + a->y * b->y;
}

void Vec2_Project(Vec2 *dst, const Vec2 *a, const Vec2 *b)
{
    // Dividing by the squared length of b lets b have any length: a = (3, 4) and b = (2, 0) give 6
    // / 4 = 1.5 and so (3, 0).
    float square = Vec2_Dot(b, b);
    if (square == 0) {
        Vec2_Set(dst, 0, 0);
        return;
    }
    float factor = Vec2_Dot(a, b) / square;
    Vec2_Set(dst, b->x * factor, b->y * factor);
}

int Vec2_IsParallel(const Vec2 *a, const Vec2 *b)
{
    float lengths = Vec2_Length(a) * Vec2_Length(b);
    // A zero vector counts as parallel to everything; the test below accepts opposite directions
    // too.
    if (lengths == 0)
        return 1;
    float cosine = Vec2_Dot(a, b) / lengths;
    return cosine > PARALLEL_COSINE || cosine < -PARALLEL_COSINE;
}

//===========================================================================
// Intersections
//===========================================================================

// z of the 3D cross product: 0 when the two are parallel.
static float Vec2_CrossZ(const Vec2 *u, const Vec2 *v)
{
    return u->x * v->y - u->y * v->x;
}

float Vec2_Intersection(const Vec2 *p1, const Vec2 *u, const Vec2 *p2, const Vec2 *v, Vec2 *point)
{
    // r measures the way from p1 in lengths of u. For p1 = (0, 0), u = (2, 0), p2 = (1, -1) and v
    // = (0, 2), div is 4, r is 0.5 and the point is (1, 0). Parallel lines leave r at 0 and the
    // point at p1, which looks like a real meeting at p1.
    float div = Vec2_CrossZ(u, v);
    float r = 0;
    if (div != 0)
        r = (v->x * (p1->y - p2->y) - v->y * (p1->x - p2->x)) / div;
    if (point)
        Vec2_Set(point, p1->x + r * u->x, p1->y + r * u->y);
    return r;
}

// The segments stand for endless lines here: 0 is a1, 1 is a2, and a result outside that range
// lies beyond the ends.
float Vec2_SegmentIntersection(const Vec2 *a1, const Vec2 *a2, const Vec2 *b1, const Vec2 *b2,
                               Vec2 *point)
{
    Vec2 u, v;
    Vec2_Difference(&u, a2, a1);
    Vec2_Difference(&v, b2, b1);
    return Vec2_Intersection(a1, &u, b1, &v, point);
}

static int Vec2_WithinUnit(float r)
{
    return r >= 0 && r <= 1;
}

int Vec2_SegmentsCross(const Vec2 *a1, const Vec2 *a2, const Vec2 *b1, const Vec2 *b2,
                       Vec2 *point, float *ra, float *rb)
{
    Vec2 u, v;
    Vec2_Difference(&u, a2, a1);
    Vec2_Difference(&v, b2, b1);
    // The point is written last, since it may be one of the inputs.
    float alongB = Vec2_Intersection(b1, &v, a1, &u, nullptr);
    float alongA = Vec2_Intersection(a1, &u, b1, &v, point);
    // Positions and point are handed out even when the result is 0, so the result has to be tested
    // before they are used as a crossing. Segments that touch at an end do cross.
    if (ra)
        *ra = alongA;
    if (rb)
        *rb = alongB;
    if (Vec2_CrossZ(&u, &v) == 0)
        return 0;  // parallel: no single meeting point
    return Vec2_WithinUnit(alongA) && Vec2_WithinUnit(alongB);
}

void Vec2_ProjectOnLine(const FixedPoint point[2], const FixedPoint linePoint[2],
                        const FixedPoint lineDir[2], float distance, Vec2 *out)
{
    Vec2 p, base, dir, offset;
    Vec2_SetFixed(&p, point[0], point[1]);
    Vec2_SetFixed(&base, linePoint[0], linePoint[1]);
    Vec2_SetFixed(&dir, lineDir[0], lineDir[1]);
    // A line without direction leaves out untouched, so its earlier content stands.
    float square = Vec2_Dot(&dir, &dir);
    if (square == 0)
        return;
    Vec2_Difference(&offset, &p, &base);
    Vec2_Scale(&dir, Vec2_Dot(&dir, &offset) / square);
    Vec2_Sum(out, &base, &dir);
    if (distance == 0)
        return;
    Vec2 away;
    // away points from p to its foot on the line, so subtracting it moves out towards p. For p =
    // (0, 3), the x axis, distance 1 and a length of 3, away shrinks from (0, -3) to (0, -1) and
    // out goes from (0, 0) to (0, 1).
    Vec2_Difference(&away, out, &p);
    float length = Util_ApproxDistance(away.x, away.y);
    if (length == 0)
        return;
    Vec2_Scale(&away, distance / length);
    Vec2_Difference(out, out, &away);
}

//===========================================================================
// 3D vectors
//===========================================================================

static void Vec3_Set(Vec3 *v, float x, float y, float z)
{
    v->x = x;
    v->y = y;
    v->z = z;
}

float Vec3_Dot(const Vec3 *a, const Vec3 *b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

static float Vec3_Length(const Vec3 *v)
{
    float square = Vec3_Dot(v, v);
    return square == 0 ? 0 : std::sqrt(square);
}

float Vec3_Normalize(Vec3 *v)
{
    float length = Vec3_Length(v);
    if (length != 0)
        Vec3_Scaled(v, v, 1 / length);
    return length;
}

float Vec3_Distance(const Vec3 *a, const Vec3 *b)
{
    Vec3 delta;
    Vec3_Set(&delta, b->x - a->x, b->y - a->y, b->z - a->z);
    return Vec3_Length(&delta);
}

void Vec3_Scaled(Vec3 *dst, const Vec3 *src, float factor)
{
    Vec3_Set(dst, src->x * factor, src->y * factor, src->z * factor);
}

void Vec3_Cross(const Vec3 *a, const Vec3 *b, Vec3 *out)
{
    Vec3_Set(out, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}

static float Vec3_Radians(float degrees)
{
    return degrees / 180 * 3.141592657f;
}

// Angles are in degrees. Yaw turns in the xy plane first, and pitch then turns in the xz plane
// from the x that yaw left, so the order matters. From (1, 0, 0), a yaw of 90 alone gives about
// (0, -1, 0) and a pitch of 90 alone about (0, 0, 1).
void Vec3_RotateYawPitch(Vec3 *v, float yaw, float pitch)
{
    if (yaw != 0) {
        float c = std::cos(Vec3_Radians(yaw)), s = std::sin(Vec3_Radians(yaw));
        // The new x waits in a local because the y below still needs the old one.
        float x = c * v->x + s * v->y;
        v->y = -v->x * s + c * v->y;
        v->x = x;
    }
    if (pitch != 0) {
        float c = std::cos(Vec3_Radians(pitch)), s = std::sin(Vec3_Radians(pitch));
        float z = c * v->z + s * v->x;
        v->x = -v->z * s + c * v->x;
        v->z = z;
    }
}

//===========================================================================
// Float boxes
//===========================================================================

void Vec2_InitBox(FloatBox *box, const Vec2 *p)
{
    box->minX = box->maxX = p->x;
    box->minY = box->maxY = p->y;
}

// The box must already hold valid limits, from Vec2_InitBox for instance, as the union reads them.
void Vec2_AddToBox(FloatBox *box, const Vec2 *p)
{
    FloatBox point;
    Vec2_InitBox(&point, p);
    Util_UniteBoxes(box, &point);
}

void Util_UniteBoxes(FloatBox *dst, const FloatBox *src)
{
    dst->minX = std::fmin(dst->minX, src->minX);
    dst->minY = std::fmin(dst->minY, src->minY);
    dst->maxX = std::fmax(dst->maxX, src->maxX);
    dst->maxY = std::fmax(dst->maxY, src->maxY);
}

static float Util_BoxSize(const FloatBox *box)
{
    // Width plus height, not area, so a flat box still has a size: going from 1 by 1 to 3 by 1
    // gives a delta of 4 - 2 = 2.
    return (box->maxX - box->minX) + (box->maxY - box->minY);
}

float Util_BoxSizeDelta(const FloatBox *a, const FloatBox *b)
{
    return Util_BoxSize(b) - Util_BoxSize(a);
}
