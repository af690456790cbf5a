// The renderer plug-in's functions and switches: the depth compares, the
// alpha reference in 1/255 steps, the blend equations and factors, the
// capabilities it offers and the queries it answers.
#include "fixtures/qrl_frame.h"

using Pixel = std::vector<uint8_t>;

// Runs tables of cases that set one function, draw an 8 x 8 quad in the top left corner and read
// back a single pixel inside it. ClearTo gives each case a fresh background and DrawnPixel fetches
// the outcome, so cases don't depend on each other's pixels. The last test draws nothing and
// checks return values and queries instead.
class QrState : public QrlFrameTest {};

static Pixel DrawnPixel(void)
{
    return QrlFrame_Pixel(QrlFrame_Grab(QRL_RGBA), 4, 2, 2);
}

// Depth is cleared along with colour; otherwise the quad of an earlier case would still decide the
// depth compare of the next one.
static void ClearTo(int32_t r, int32_t g, int32_t b)
{
    qrl.QR_Color4ub(r, g, b, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT | QRL_DEPTH_BUFFER_BIT);
}

TEST_F(QrState, DepthComparesOfRedrawnSurfaces)
{
    // The same quad drawn twice: the normal compare keeps the first, the
    // redraw compare lets the second over it.
    static const struct {
        int32_t compare;
        Pixel result;
    } cases[] = {
        {QRL_LESS, {255, 0, 0, 255}},
        {QRL_LEQUAL, {0, 255, 0, 255}},
    };
    qrl.QR_Enable(QRL_DEPTH_TEST);
    for (const auto &c : cases) {
        ClearTo(0, 0, 0);
        qrl.QR_Func(QRL_DEPTH_TEST, c.compare, 0);
        qrl.QR_Color3ub(255, 0, 0);
        QrlFrame_Quad(0, 0, 8, 8);
        qrl.QR_Color3ub(0, 255, 0);
        QrlFrame_Quad(0, 0, 8, 8);
        EXPECT_EQ(DrawnPixel(), c.result) << std::hex << c.compare;
    }
    qrl.QR_Disable(QRL_DEPTH_TEST);
}

TEST_F(QrState, AlphaReferenceCountsInStepsOf255)
{
    // The compare is strict: alpha 1 fails against reference 1 and alpha 2 passes. Neighbouring
    // values show that one step of the reference equals one step of alpha, and at 255 nothing can
    // pass.
    static const struct {
        int32_t reference, alpha;
        bool drawn;
    } cases[] = {
        {0, 0, false}, {0, 1, true}, {1, 1, false}, {1, 2, true}, {255, 255, false},
    };
    qrl.QR_Enable(QRL_ALPHA_TEST);
    for (const auto &c : cases) {
        ClearTo(0, 0, 0);
        qrl.QR_Func(QRL_ALPHA_TEST, QRL_GREATER, c.reference);
        qrl.QR_Color4ub(255, 255, 255, c.alpha);
        QrlFrame_Quad(0, 0, 8, 8);
        EXPECT_EQ(DrawnPixel()[0], c.drawn ? 255 : 0) << c.reference << " " << c.alpha;
    }
    qrl.QR_Disable(QRL_ALPHA_TEST);
}

TEST_F(QrState, BlendEquationsAndFactors)
{
    // Source (150, 60, 0, 128) over destination (100, 100, 100).
    static const struct {
        int32_t equation, source, destination;
        Pixel result;
    } cases[] = {
        {QRL_ADD, QRL_ONE, QRL_ONE, {250, 160, 100}},
        {QRL_SUBTRACT, QRL_ONE, QRL_ONE, {50, 0, 0}},
        {QRL_REVERSE_SUBTRACT, QRL_ONE, QRL_ONE, {0, 40, 100}},
        {QRL_ADD, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA, {125, 80, 50}},
        {QRL_ADD, QRL_ZERO, QRL_SRC_COLOR, {59, 24, 0}},
        {QRL_ADD, QRL_DST_COLOR, QRL_ZERO, {59, 24, 0}},
        {QRL_ADD, QRL_ZERO, QRL_ONE_MINUS_SRC_COLOR, {41, 76, 100}},
    };
    qrl.QR_Enable(QRL_BLENDING);
    for (const auto &c : cases) {
        ClearTo(100, 100, 100);
        qrl.QR_Func(QRL_BLEND_OP, c.equation, 0);
        qrl.QR_Func(QRL_BLENDING, c.source, c.destination);
        qrl.QR_Color4ub(150, 60, 0, 128);
        QrlFrame_Quad(0, 0, 8, 8);
        Pixel pixel = DrawnPixel();
        // A tolerance of one absorbs rounding, as in 100 * (1 - 60/255) = 76.5. Alpha is not
        // compared.
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(pixel[i], c.result[i], 1) << "case " << (&c - cases) << " channel " << i;
    }
    qrl.QR_Func(QRL_BLEND_OP, QRL_ADD, 0);
    qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
    qrl.QR_Disable(QRL_BLENDING);
}

TEST_F(QrState, OffersWhatItCanAndAnswersQueries)
{
    EXPECT_EQ(qrl.QR_Enable(QRL_PALETTED_TEXTURES), 0);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_PALETTED_TEXTURES), 0);
    EXPECT_EQ(qrl.QR_Enable(0x5FFF), 0);
    EXPECT_EQ(qrl.QR_Enable(QRL_UPLOAD_HINT), 1);
    EXPECT_EQ(qrl.QR_Enable(QRL_FOG), 1);
    qrl.QR_Disable(QRL_FOG);

    int32_t units = qrl.QR_GetInteger(QRL_MAX_TEXTURE_UNITS);
    EXPECT_GE(units, 2);
    EXPECT_EQ(qrl.QR_Enable(QRL_TEXTURE_UNIT_0 + units - 1), 1);
    qrl.QR_Disable(QRL_TEXTURE_UNIT_0 + units - 1);
    // Units count from 0, so with 2 units the last one is QRL_TEXTURE_UNIT_0 + 1 and the next is
    // refused.
    EXPECT_EQ(qrl.QR_Enable(QRL_TEXTURE_UNIT_0 + units), 0);

    qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, 1);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_ACTIVE_TEXTURE), 1);
    // An index equal to the unit count is out of range and leaves the earlier choice, 1, in place.
    qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, units);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_ACTIVE_TEXTURE), 1);
    qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, 0);

    int32_t size = 0;
    qrl.QR_GetIntegerv(QRL_MAX_TEXTURE_SIZE, &size);
    EXPECT_GE(size, 256);
    // An unknown name yields an empty string, not a null pointer, which this check would tell
    // apart.
    EXPECT_STREQ(qrl.QR_GetString(0x1234), "");
}
