// The renderer plug-in's drawing: the engine's vertex arrays in their
// 16-byte slots with coordinate array n feeding unit n, elements drawn one
// by one and together, the 2D projection, and points projected to pixels.
#include "fixtures/qrl_frame.h"

using Pixel = std::vector<uint8_t>;

class QrDraw : public QrlFrameTest {};

// A 16 x 16 pixel square at (8, 8) as a fan, one colour per vertex slot.
static const QRLVertex squareVertices[4] = {
    {{8, 8, 0}, 99}, {{24, 8, 0}, 99}, {{24, 24, 0}, 99}, {{8, 24, 0}, 99}};
static const QRLColor squareColours[4] = {
    {{0, 200, 0, 255}}, {{0, 200, 0, 255}}, {{0, 200, 0, 255}}, {{0, 200, 0, 255}}};
static const uint32_t squareIndices[4] = {0, 1, 2, 3};

// A black frame, the square's arrays on and the triangle count restarted.
static void StartSquare(void)
{
    qrl.QR_Color4ub(0, 0, 0, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
    qrl.QR_Arrays(squareVertices, squareColours, 0, nullptr, 0);
    qrl.QR_EnableArrays(1, 1, 0);
    qrl.QR_GetInteger(QRL_POLY_COUNT);
}

TEST_F(QrDraw, DrawsElementsFromTheEngineArrays)
{
    StartSquare();
    qrl.QR_DrawElements(QRL_TRIANGLE_FAN, 4, squareIndices);
    qrl.QR_DisableArrays(1, 1, -1);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_POLY_COUNT), 2);

    std::vector<uint8_t> grab = QrlFrame_Grab(QRL_RGB);
    EXPECT_EQ(QrlFrame_Pixel(grab, 3, 10, 10), (Pixel{0, 200, 0}));
    EXPECT_EQ(QrlFrame_Pixel(grab, 3, 22, 22), (Pixel{0, 200, 0}));
    EXPECT_EQ(QrlFrame_Pixel(grab, 3, 30, 10), (Pixel{0, 0, 0}));
}

TEST_F(QrDraw, CoordinateArrayNFeedsUnitN)
{
    // Unit 0 has no coordinates of its own and samples texel (0, 0) of a
    // white-and-black texture; unit 1's coordinates pick the right texel.
    static const uint8_t texels[] = {255, 255, 255, 255, 0, 0, 0, 255};
    static const QRLTexCoord zero[4] = {};
    static const QRLTexCoord right[4] = {{{0.75f, 0}}, {{0.75f, 0}}, {{0.75f, 1}}, {{0.75f, 1}}};
    const QRLTexCoord *const coords[2] = {zero, right};
    qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, 1);
    uint32_t texture = QrlFrame_Texture(QRL_RGBA, 2, 1, texels);
    qrl.QR_SetInteger(QRL_ACTIVE_TEXTURE, 0);
    qrl.QR_Bind(texture);
    qrl.QR_Enable(QRL_TEXTURE_UNIT_0);
    qrl.QR_Enable(QRL_TEXTURE_UNIT_0 + 1);
    static const struct {
        int32_t unitMask;
        Pixel result;
    } cases[] = {
        {0x3, {0, 0, 0}},       // unit 1 reads the black texel
        {0x1, {255, 255, 255}}, // unit 1 has no array: the current coordinate (0, 0)
    };
    for (const auto &c : cases) {
        qrl.QR_MultiTexCoord2f(QRL_TEXTURE_UNIT_0 + 1, 0, 0);
        qrl.QR_Arrays(squareVertices, squareColours, 2, coords, 0);
        qrl.QR_EnableArrays(1, 0, c.unitMask);
        qrl.QR_Color4ub(255, 255, 255, 255);
        qrl.QR_DrawElements(QRL_TRIANGLE_FAN, 4, squareIndices);
        qrl.QR_DisableArrays(1, 1, -1);
        EXPECT_EQ(QrlFrame_Pixel(QrlFrame_Grab(QRL_RGB), 3, 16, 16), c.result) << c.unitMask;
    }
    qrl.QR_Disable(QRL_TEXTURE_UNIT_0 + 1);
    qrl.QR_Disable(QRL_TEXTURE_UNIT_0);
}

TEST_F(QrDraw, ArrayElementsInsideAPrimitive)
{
    StartSquare();
    qrl.QR_Begin(QRL_TRIANGLE_STRIP);
    for (uint32_t index : {0u, 1u, 3u, 2u})
        qrl.QR_ArrayElement(static_cast<int32_t>(index));
    qrl.QR_End();
    qrl.QR_DisableArrays(1, 1, -1);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_POLY_COUNT), 2);
    EXPECT_EQ(QrlFrame_Pixel(QrlFrame_Grab(QRL_RGB), 3, 16, 16), (Pixel{0, 200, 0}));
}

TEST_F(QrDraw, ProjectsPointsToTopLeftPixels)
{
    // The 2D view of the engine: 320 x 200 units over the frame, y down.
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_LoadIdentity();
    qrl.QR_Ortho(0, 0, 320, 200, -1, 1);
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_PushMatrix();
    qrl.QR_Translatef(160, 0, 0);
    const float point[3] = {0, 50, 0};
    float window[3] = {};
    ASSERT_EQ(qrl.QR_Project(point, window), 1);
    EXPECT_FLOAT_EQ(window[0], QRL_FRAME_WIDTH / 2.0f);
    EXPECT_FLOAT_EQ(window[1], QRL_FRAME_HEIGHT / 4.0f);
    EXPECT_FLOAT_EQ(window[2], 0.5f);
    qrl.QR_PopMatrix();

    // In perspective a point behind the eye does not project.
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_LoadIdentity();
    qrl.QR_Perspective(90, 2, 1, 100);
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    const float ahead[3] = {0, 0, -10}, behind[3] = {0, 0, 10};
    ASSERT_EQ(qrl.QR_Project(ahead, window), 1);
    EXPECT_FLOAT_EQ(window[0], QRL_FRAME_WIDTH / 2.0f);
    EXPECT_FLOAT_EQ(window[1], QRL_FRAME_HEIGHT / 2.0f);
    EXPECT_EQ(qrl.QR_Project(behind, window), 0);
}
