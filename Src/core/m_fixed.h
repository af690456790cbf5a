// Fixed-point helpers: saturating 16.16 division, the arctangent and fine sine
// tables, fixed-point boxes, approximate distances and float wrapping.
#ifndef M_FIXED_H
#define M_FIXED_H

#include "qx_exports.h"

#define FINE_ANGLES 8192                       // fine angles in one turn
#define FINE_ANGLE_SHIFT 19                    // a BinAngle >> 19 is a fine angle
#define FINE_MASK (FINE_ANGLES - 1)
#define FINE_SINE_COUNT (FINE_ANGLES * 5 / 4)  // one and a quarter turns

// Sine of each fine angle (16.16); the cosine of fine angle a is
// fineCosine[a], the entry a quarter turn further on.
extern const FixedPoint (&fineSine)[FINE_SINE_COUNT];
extern const FixedPoint *const fineCosine;

// (a << 16) / b, saturated to the largest value of the result's sign when
// (|a| >> 14) >= |b| (b = 0 included).
FixedPoint Util_DivFixed(FixedPoint a, FixedPoint b);

// Builds the arctangent table that Util_Atan2Angle reads; call it once at
// start-up before the first Util_Atan2Angle.
void Util_InitAtanTable(void);

// Exported, declared with their contracts in qx_util.h: Util_Atan2Angle,
//   Util_ResetFixedBox, Util_ExtendFixedBox.

// |dx| + |dy| - min(|dx|, |dy|) / 2, and that of (that, dz).
float Util_ApproxDistance(float dx, float dy);
float Util_ApproxDistance3(float dx, float dy, float dz);

// The value x 65536 truncated towards zero, saturated to 32 bits; NaN gives 0.
FixedPoint Util_FloatToFixed(double value);

// Brings x into 0..period: x < 0 and x > period move by whole periods
// (x = -period gives period).
float Util_WrapFloat(float x, float period);

#endif
