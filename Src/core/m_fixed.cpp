// Fixed-point helpers: saturating 16.16 division, the arctangent and fine sine
// tables, fixed-point boxes, approximate distances and float wrapping.
#include "core/m_fixed.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#define ATAN_STEPS 8192  // entries of the arctangent table, tangent 0..1

static uint16_t atanTable[ATAN_STEPS];

//===========================================================================
// Fine sine table
//===========================================================================

struct FineSineData {
    FixedPoint entry[FINE_SINE_COUNT];
};

// sin(x) for 0 <= x <= pi/2 by its Taylor series, usable by the compiler.
static constexpr double Util_FineSineSeries(double x)
{
    double term = x, sum = x;
    for (int n = 1; n < 14; n++) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// sin((i + 0.5) x 2 pi / 8192) x 65536, truncated toward zero. The angle is
// counted in half fine angles and folded into the first quadrant.
static constexpr FixedPoint Util_FineSineEntry(int i)
{
    const int quarter = FINE_ANGLES / 2;  // half steps in a quarter turn
    int half = (2 * i + 1) % (2 * FINE_ANGLES);
    int quadrant = half / quarter;
    int within = half % quarter;
    int folded = (quadrant & 1) ? quarter - within : within;
    double angle = folded * std::numbers::pi / FINE_ANGLES;
    auto value = (FixedPoint)(Util_FineSineSeries(angle) * FRACUNIT);
    return quadrant >= 2 ? -value : value;
}

static constexpr FineSineData Util_FineSineBuild(void)
{
    FineSineData data = {};
    for (int i = 0; i < FINE_SINE_COUNT; i++)
        data.entry[i] = Util_FineSineEntry(i);
    return data;
}

// Computed by the compiler, so the table is fixed data before any code runs.
static constexpr FineSineData fineSineData = Util_FineSineBuild();

const FixedPoint (&fineSine)[FINE_SINE_COUNT] = fineSineData.entry;
const FixedPoint *const fineCosine = fineSineData.entry + FINE_ANGLES / 4;

//===========================================================================
// Division and arctangent
//===========================================================================

FixedPoint Util_DivFixed(FixedPoint a, FixedPoint b)
{
    int64_t absA = std::llabs((int64_t)a);
    int64_t absB = std::llabs((int64_t)b);
    if ((absA >> 14) >= absB)
        return (a ^ b) < 0 ? INT32_MIN : INT32_MAX;
    // |a| < |b| << 14, so the quotient stays below 2^30.
    return (FixedPoint)((int64_t)a * FRACUNIT / b);
}

void Util_InitAtanTable(void)
{
    for (int i = 0; i < ATAN_STEPS; i++)
        atanTable[i] = (uint16_t)(std::atan((double)i / ATAN_STEPS) / 3.14159265359 * 32768);
}

BinAngle16 Util_Atan2Angle(int32_t dy, int32_t dx)
{
    int64_t a = std::llabs((int64_t)dy);
    int64_t b = std::llabs((int64_t)dx);
    uint32_t angle;
    if (a == 0)
        angle = 0;
    else if (a == b)
        angle = 0x2000;
    else if (b == 0)
        angle = 0x4000;
    else if (a > b)
        angle = 0x4000 - atanTable[b * ATAN_STEPS / a];
    else
        angle = atanTable[a * ATAN_STEPS / b];
    if (dx < 0)
        angle = 0x8000 - angle;
    if (dy < 0)
        angle = 0x10000 - angle;
    return (BinAngle16)angle;
}

//===========================================================================
// Fixed-point boxes
//===========================================================================

void Util_ResetFixedBox(FixedBox *box)
{
    box->top = box->right = INT32_MIN;
    box->bottom = box->left = INT32_MAX;
}

// Each axis moves either its low or its high side, never both: after a reset
// one point sets only left and bottom.
void Util_ExtendFixedBox(FixedBox *box, FixedPoint x, FixedPoint y)
{
    if (x < box->left)
        box->left = x;
    else if (x > box->right)
        box->right = x;
    if (y < box->bottom)
        box->bottom = y;
    else if (y > box->top)
        box->top = y;
}

//===========================================================================
// Float helpers
//===========================================================================

float Util_ApproxDistance(float dx, float dy)
{
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    return dx + dy - std::fmin(dx, dy) / 2;
}

float Util_ApproxDistance3(float dx, float dy, float dz)
{
    return Util_ApproxDistance(Util_ApproxDistance(dx, dy), dz);
}

FixedPoint Util_FloatToFixed(double value)
{
    double fixed = std::trunc(value * FRACUNIT);
    if (std::isnan(fixed))
        return 0;
    if (fixed <= INT32_MIN)
        return INT32_MIN;
    return fixed >= INT32_MAX ? INT32_MAX : (FixedPoint)fixed;
}

float Util_WrapFloat(float x, float period)
{
    float turns = std::trunc(x / period);
    if (x < 0)
        return x - period * (turns - 1);
    if (x > period)
        return x - period * turns;
    return x;
}
