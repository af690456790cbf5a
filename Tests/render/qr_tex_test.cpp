// The renderer plug-in's textures: every pixel format (planar two-byte ones,
// indexes through the palette), refused uploads, made and explicit mip
// levels, grey-fading levels, and texture parameters read back.
#include "fixtures/qrl_frame.h"

#include <climits>

using Pixel = std::vector<uint8_t>;

class QrTex : public QrlFrameTest {
protected:
    void SetUp() override
    {
        QrlFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qrl.QR_Enable(QRL_TEXTURING);
        qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, QRL_ENV_REPLACE);
    }
    void TearDown() override
    {
        if (!qrl.QR_Disable)
            return;
        qrl.QR_Disable(QRL_TEXTURING);
        qrl.QR_SetInteger(QRL_TEXTURE_ENV_MODE, QRL_ENV_MODULATE);
    }
};

// Draws the bound texture over 16 x 8 pixels and returns the RGBA pixels at
// the middles of its left and right halves.
static std::vector<Pixel> DrawHalves(void)
{
    QrlFrame_Quad(0, 0, 16, 8);
    std::vector<uint8_t> grab = QrlFrame_Grab(QRL_RGBA);
    return {QrlFrame_Pixel(grab, 4, 4, 4), QrlFrame_Pixel(grab, 4, 12, 4)};
}

TEST_F(QrTex, UploadsEveryPixelFormat)
{
    uint8_t palette[256 * 3] = {};
    palette[5 * 3 + 0] = 10, palette[5 * 3 + 1] = 20, palette[5 * 3 + 2] = 30;
    palette[9 * 3 + 0] = 90, palette[9 * 3 + 1] = 80, palette[9 * 3 + 2] = 70;
    qrl.QR_Palette(QRL_RGB, palette);

    // Two texels side by side in each format.
    static const struct {
        int32_t format;
        std::vector<uint8_t> texels;
        Pixel left, right;
    } cases[] = {
        {QRL_RGB, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255}, {4, 5, 6, 255}},
        {QRL_RGBA, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {QRL_LUMINANCE, {40, 50}, {40, 40, 40, 255}, {50, 50, 50, 255}},
        {QRL_LUMINANCE_A8, {40, 50, 200, 100}, {40, 40, 40, 200}, {50, 50, 50, 100}},
        {QRL_COLOR_INDEX_8, {5, 9}, {10, 20, 30, 255}, {90, 80, 70, 255}},
        {QRL_COLOR_INDEX_8_A8, {9, 5, 77, 66}, {90, 80, 70, 77}, {10, 20, 30, 66}},
    };
    for (const auto &c : cases) {
        QrlFrame_Texture(c.format, 2, 1, c.texels.data());
        std::vector<Pixel> halves = DrawHalves();
        EXPECT_EQ(halves[0], c.left) << std::hex << c.format;
        EXPECT_EQ(halves[1], c.right) << std::hex << c.format;
    }
}

TEST_F(QrTex, RefusesBadUploads)
{
    int32_t maximum = qrl.QR_GetInteger(QRL_MAX_TEXTURE_SIZE);
    ASSERT_GE(maximum, 64);
    static const uint8_t pixels[64 * 64 * 4] = {};
    const struct {
        int32_t format, width, height, mipmap;
        const void *pixels;
    } cases[] = {
        {QRL_RGB, 3, 4, 0, pixels},           // not powers of two
        {QRL_RGB, 4, 6, 0, pixels},
        {QRL_RGB, 0, 4, 0, pixels},
        {QRL_RGB, -4, 4, 0, pixels},
        {QRL_RGB, maximum * 2, 1, 0, pixels}, // larger than the library takes
        {QRL_RGB, 1, 1 << 30, 0, pixels},
        {QRL_RGB, 4, 4, 0, nullptr},
        {0x1234, 4, 4, 0, pixels},            // no such format
        {QRL_RGB, 4, 4, 2, pixels},           // no such mipmap mode
        {QRL_RGB, 4, 4, INT_MIN, pixels},
    };
    qrl.QR_NewTexture();
    for (const auto &c : cases) {
        EXPECT_EQ(qrl.QR_TexImage(c.format, c.width, c.height, c.mipmap, c.pixels), 0)
            << c.width << " x " << c.height << " mipmap " << c.mipmap;
    }
    EXPECT_EQ(qrl.QR_TexImage(QRL_RGBA, 64, 64, 1, pixels), 1);
}

// A 4 x 4 texture of one colour drawn into a single pixel, which samples
// its smallest (1 x 1) level.
static Pixel DrawSmallest(void)
{
    qrl.QR_TexParameter(QRL_MIN_FILTER, QRL_NEAREST_MIPMAP_NEAREST);
    QrlFrame_Quad(0, 0, 1, 1);
    return QrlFrame_Pixel(QrlFrame_Grab(QRL_RGBA), 4, 0, 0);
}

static std::vector<uint8_t> Uniform(int side, Pixel colour)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < side * side; i++)
        pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

TEST_F(QrTex, MakesOrTakesMipLevels)
{
    std::vector<uint8_t> level0 = Uniform(4, {200, 100, 0, 255});
    qrl.QR_NewTexture();
    ASSERT_EQ(qrl.QR_TexImage(QRL_RGBA, 4, 4, 1, level0.data()), 1);
    EXPECT_EQ(DrawSmallest(), (Pixel{200, 100, 0, 255}));

    // Explicit levels: the texture is complete with each level given.
    qrl.QR_NewTexture();
    ASSERT_EQ(qrl.QR_TexImage(QRL_RGBA, 4, 4, 0, level0.data()), 1);
    EXPECT_EQ(DrawSmallest(), (Pixel{200, 100, 0, 255}));
    std::vector<uint8_t> level1 = Uniform(2, {0, 255, 0, 255});
    std::vector<uint8_t> level2 = Uniform(1, {0, 0, 255, 255});
    ASSERT_EQ(qrl.QR_TexImage(QRL_RGBA, 2, 2, -1, level1.data()), 1);
    ASSERT_EQ(qrl.QR_TexImage(QRL_RGBA, 1, 1, -2, level2.data()), 1);
    EXPECT_EQ(DrawSmallest(), (Pixel{0, 0, 255, 255}));
}

TEST_F(QrTex, GreyMipmapsFadeEachSmallerLevel)
{
    std::vector<uint8_t> pixels = Uniform(4, {200, 100, 0, 255});
    qrl.QR_SetInteger(QRL_GREY_MIPMAP, 128);
    qrl.QR_NewTexture();
    ASSERT_EQ(qrl.QR_TexImage(QRL_RGBA, 4, 4, QRL_GREY_MIPMAP, pixels.data()), 1);
    qrl.QR_SetInteger(QRL_GREY_MIPMAP, 255);
    // Level 2 keeps (128/255)^2 of each difference from 128; alpha stays.
    EXPECT_EQ(DrawSmallest(), (Pixel{146, 121, 96, 255}));
    // Level 0 is the image itself.
    qrl.QR_TexParameter(QRL_MIN_FILTER, QRL_NEAREST);
    qrl.QR_TexParameter(QRL_MAG_FILTER, QRL_NEAREST);
    QrlFrame_Quad(0, 0, 8, 8);
    EXPECT_EQ(QrlFrame_Pixel(QrlFrame_Grab(QRL_RGBA), 4, 3, 3), (Pixel{200, 100, 0, 255}));
}

TEST_F(QrTex, ParametersReadBackAndBadOnesAreIgnored)
{
    static const uint8_t texel[3] = {1, 2, 3};
    QrlFrame_Texture(QRL_RGB, 1, 1, texel);
    qrl.QR_TexParameter(QRL_MIN_FILTER, QRL_LINEAR_MIPMAP_NEAREST);
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_CLAMP);
    qrl.QR_TexParameter(QRL_WRAP_T, QRL_REPEAT);
    qrl.QR_TexParameter(QRL_MAG_FILTER, QRL_LINEAR_MIPMAP_LINEAR); // not a magnification
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_LINEAR);                   // not a wrap
    static const struct {
        int32_t name, value;
    } expected[] = {
        {QRL_MIN_FILTER, QRL_LINEAR_MIPMAP_NEAREST},
        {QRL_MAG_FILTER, QRL_NEAREST},
        {QRL_WRAP_S, QRL_CLAMP},
        {QRL_WRAP_T, QRL_REPEAT},
    };
    for (const auto &e : expected) {
        int32_t value = 0;
        qrl.QR_GetTexParameterv(e.name, &value);
        EXPECT_EQ(value, e.value) << std::hex << e.name;
    }
}
