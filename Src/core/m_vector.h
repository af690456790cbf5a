// Float vectors in 2D and 3D, and float bounding boxes. An output vector may
// be one of the inputs.
#ifndef M_VECTOR_H
#define M_VECTOR_H

#include "qx_types.h"

void Vec2_Set(Vec2 *v, float x, float y);
void Vec2_SetFixed(Vec2 *v, FixedPoint x, FixedPoint y);
void Vec2_Copy(Vec2 *dst, const Vec2 *src);
float Vec2_Length(const Vec2 *v);
float Vec2_Distance(const Vec2 *a, const Vec2 *b);
float Vec2_Normalize(Vec2 *v);  // returns the former length; the zero vector stays
void Vec2_Scale(Vec2 *v, float factor);
void Vec2_Sum(Vec2 *dst, const Vec2 *a, const Vec2 *b);
void Vec2_Difference(Vec2 *dst, const Vec2 *a, const Vec2 *b);  // a - b
float Vec2_Dot(const Vec2 *a, const Vec2 *b);
// b x (a.b / b.b), or the zero vector when b is zero.
void Vec2_Project(Vec2 *dst, const Vec2 *a, const Vec2 *b);
// 1 when either is zero or their directions are within about 0.8 degrees
// of each other or of opposite.
int Vec2_IsParallel(const Vec2 *a, const Vec2 *b);

// Lines p1 + r u and p2 + s v: returns r (0 for parallel lines) and puts
// p1 + r u in point when point is not null.
float Vec2_Intersection(const Vec2 *p1, const Vec2 *u, const Vec2 *p2, const Vec2 *v, Vec2 *point);
// The same for the lines through two segments; r is 0..1 inside segment a.
float Vec2_SegmentIntersection(const Vec2 *a1, const Vec2 *a2, const Vec2 *b1, const Vec2 *b2,
                               Vec2 *point);
// 1 when the segments meet (end points included); parallel segments never do.
// The outputs (each may be null) get the meeting point and the parameters
// along a and b.
int Vec2_SegmentsCross(const Vec2 *a1, const Vec2 *a2, const Vec2 *b1, const Vec2 *b2,
                       Vec2 *point, float *ra, float *rb);
// Projects the fixed-point point on the line through linePoint along
// lineDir; a nonzero distance then moves the result that far towards the
// point. Nothing is written when lineDir is zero.
void Vec2_ProjectOnLine(const FixedPoint point[2], const FixedPoint linePoint[2],
                        const FixedPoint lineDir[2], float distance, Vec2 *out);

float Vec3_Normalize(Vec3 *v);  // returns the former length; the zero vector stays
float Vec3_Distance(const Vec3 *a, const Vec3 *b);
float Vec3_Dot(const Vec3 *a, const Vec3 *b);
void Vec3_Scaled(Vec3 *dst, const Vec3 *src, float factor);
void Vec3_Cross(const Vec3 *a, const Vec3 *b, Vec3 *out);
// Turns v by yaw degrees in the x-y plane, then by pitch degrees in the x-z plane.
void Vec3_RotateYawPitch(Vec3 *v, float yaw, float pitch);

void Vec2_InitBox(FloatBox *box, const Vec2 *p);
void Vec2_AddToBox(FloatBox *box, const Vec2 *p);
void Util_UniteBoxes(FloatBox *dst, const FloatBox *src);
// (b width + b height) - (a width + a height).
float Util_BoxSizeDelta(const FloatBox *a, const FloatBox *b);

#endif
