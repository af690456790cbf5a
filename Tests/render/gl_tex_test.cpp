// The texture manager: the gamma rows, upload sizes over qualities and
// limits, conversions, the 18-bit table, rescaling and mipmaps, rectangle
// copies, uploads through the recording fake (true colour, paletted, hq2x),
// and the filter and reset commands.
#include "render/gl_session.h"

#include "core/fs_dir.h"
#include "fixtures/test_files.h"

#include <gtest/gtest.h>

namespace {

TEST(TextureGamma, EachRowPassesThroughItsTellingValues)
{
    // Closest at the dark end, where the rows differ most: level 4 lifts 0 to 16 and 64 to 128,
    // while all rows meet at 255. Even level 0 is not the identity, as it turns 3 into 4; tests
    // that expect uploaded colours must go through the row.
    const int indexes[12] = {0, 1, 2, 3, 4, 5, 6, 7, 64, 128, 192, 255};
    const uint8_t rows[5][12] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 65, 128, 192, 255},
        {2, 4, 5, 7, 8, 10, 11, 12, 77, 140, 199, 255},
        {4, 7, 9, 11, 13, 15, 17, 19, 91, 153, 206, 255},
        {8, 12, 16, 19, 22, 24, 27, 29, 108, 166, 214, 255},
        {16, 23, 28, 32, 36, 39, 42, 45, 128, 181, 221, 255},
    };
    for (int level = 0; level < 5; level++) {
        const uint8_t *row = GL_GammaRow(level);
        for (int k = 0; k < 12; k++)
            EXPECT_EQ(row[indexes[k]], rows[level][k]) << "row " << level << " at " << indexes[k];
        // Covers the values between the samples: a brighter input may not come out darker.
        for (int i = 1; i < 256; i++)
            EXPECT_GE(row[i], row[i - 1]) << "row " << level << " falls at " << i;
    }
    EXPECT_EQ(GL_GammaRow(9), GL_GammaRow(4));  // levels are held to 0-4
    EXPECT_EQ(GL_GammaRow(-1), GL_GammaRow(0));
}

TEST(TextureSizes, PowersOfTwo)
{
    // The weight says how far between the two powers a size must lie to go up. At 0.5, 96 is just
    // halfway from 64 to 128 and still goes down, while 100 is past it and goes up.
    const struct {
        int32_t n, ceil, floor, weighted;  // weight 0.5
    } cases[] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 4, 2, 2}, {65, 128, 64, 64},
                 {96, 128, 64, 64}, {100, 128, 64, 128}, {256, 256, 256, 256}};
    for (const auto &c : cases) {
        EXPECT_EQ(CeilPow2(c.n), c.ceil) << c.n;
        EXPECT_EQ(FloorPow2(c.n), c.floor) << c.n;
        EXPECT_EQ(WeightPow2(c.n, 0.5f), c.weighted) << c.n;
    }
}

// Adds nothing to the session, so each test can choose its WAD and settings before it starts the
// manager.
class TextureManager : public GraphicsSession {};

TEST_F(TextureManager, TheUploadSizeFollowsQualityLimitsAndRatio)
{
    // Quality 8 rounds up, 0 rounds down and 4 goes to the nearer power, so 96 x 100 becomes 64 x
    // 128. With the ratio limit on, the short side is raised to an eighth of the long one: 256 x 8
    // becomes 256 x 32. The last column is the return value, which tells the caller whether the
    // image is to be padded; it turns 0 when 65 would need 128 but only 64 is allowed, as the
    // image must then be scaled.
    const struct {
        int32_t width, height, quality, maxSize, ratio, noStretch;
        int32_t outWidth, outHeight, outNoStretch;
    } cases[] = {
        {65, 17, 8, 2048, 0, 0, 128, 32, 0},
        {65, 17, 0, 2048, 0, 0, 64, 16, 0},
        {96, 100, 4, 2048, 0, 0, 64, 128, 0},
        {4096, 16, 8, 2048, 0, 0, 2048, 16, 0},    // clamped to the maximum
        {256, 8, 8, 256, 1, 0, 256, 32, 0},         // the 1:8 ratio
        {8, 256, 0, 256, 1, 1, 32, 256, 1},
        {65, 17, 0, 2048, 0, 1, 128, 32, 1},        // no-stretch ignores the quality
        {65, 65, 8, 64, 0, 1, 64, 64, 0},           // too big: scaled after all
    };
    // Limits and quality are globals that the size is worked out from at each call, so each row
    // sets all three.
    for (const auto &c : cases) {
        Con_SetInteger("rend-tex-quality", c.quality);
        glMaxTexSize = c.maxSize;
        glRatioLimit = c.ratio;
        int32_t w = 0, h = 0;
        EXPECT_EQ(GL_OptimalSize(c.width, c.height, &w, &h, c.noStretch), c.outNoStretch)
            << c.width << "x" << c.height << " q" << c.quality;
        EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height << " q" << c.quality;
        EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height << " q" << c.quality;
    }
}

TEST_F(TextureManager, ConversionsGoThroughThePaletteAndTheNearestColourTable)
{
    LoadPalette();
    GL_InitTextureManager();
    Con_SetInteger("rend-tex-gamma", 2);
    const uint8_t *row = GL_GammaRow(2);
    // Formats are named by their bytes per pixel: 1 is indexes, 2 a plane of indexes followed by a
    // plane of alphas, 3 RGB and 4 RGBA, the last two interleaved. Index 200 is (200, 144, 55) in
    // the test palette, as 2 * 200 is cut to 8 bits.
    const uint8_t planar[4] = {10, 200, 7, 9};  // indexes, then alphas

    uint8_t rgb[6];
    GL_ConvertBuffer(2, 1, 1, 3, planar, rgb, 0);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6),
              (std::vector<uint8_t>{10, 20, 245, 200, 144, 55}));
    // The last argument asks for the gamma row; the same input without it gave the bare palette
    // colours above.
    GL_ConvertBuffer(2, 1, 1, 3, planar, rgb, 1);
    EXPECT_EQ(rgb[0], row[10]);
    EXPECT_EQ(rgb[5], row[55]);

    uint8_t rgba[8];
    GL_ConvertBuffer(2, 1, 2, 4, planar, rgba, 0);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8),
              (std::vector<uint8_t>{10, 20, 245, 7, 200, 144, 55, 9}));
    // Plain indexes carry no alpha and come out with 0, so the caller has to fill it in; the 7
    // left by the conversion before shows that it was written. RGB input, next, comes out opaque.
    GL_ConvertBuffer(2, 1, 1, 4, planar, rgba, 0);
    EXPECT_EQ(rgba[3], 0);
    GL_ConvertBuffer(2, 1, 3, 4, rgb, rgba, 0);
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(rgba[7], 255);

    // Back to indexes: the palette's own colours find their index.
    const uint8_t colours[8] = {10, 20, 245, 7, 200, 144, 55, 9};
    uint8_t indexes[4];
    GL_ConvertBuffer(2, 1, 4, 2, colours, indexes, 0);
    EXPECT_EQ(std::vector<uint8_t>(indexes, indexes + 4), (std::vector<uint8_t>{10, 200, 7, 9}));
    // The same bytes read as RGB: only the first pixel is still a palette colour, the second being
    // (7, 200, 144). The alpha plane is set to 0, where the last conversion left 9.
    GL_ConvertBuffer(2, 1, 3, 2, colours, indexes, 0);
    EXPECT_EQ(indexes[0], 10);
    EXPECT_EQ(indexes[3], 0);

    uint8_t untouched[6] = {1, 2, 3, 4, 5, 6};
    GL_ConvertBuffer(2, 1, 4, 3, colours, untouched, 0);  // not a conversion it makes
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[5], 6);
}

TEST(Pal18To8, EachColourFindsTheNearestIndexAndTiesGoToTheLowerOne)
{
    std::vector<uint8_t> palette(768, 0);
    // Black stands at both 0 and 2, and white fills 4 to 255, so the expected 0 and 4 also test
    // the ties.
    const uint8_t colours[4][3] = {{0, 0, 0}, {252, 0, 0}, {0, 0, 0}, {128, 128, 128}};
    for (int i = 0; i < 4; i++)
        std::copy(colours[i], colours[i] + 3, palette.begin() + i * 3);
    for (int i = 4; i < 256; i++)
        palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = 255;  // white from 4 on
    std::vector<uint8_t> table(PAL18TO8_SIZE);
    GL_BuildPal18To8(palette.data(), table.data());
    // Each 6-bit step is worth 4: red 40 is 160, which is 92 from the 252 of index 1 but 160 from
    // black, hence index 1. Red is the lowest part of the table's index, then green, then blue.
    const struct {
        int r, g, b;  // 6-bit
        int index;
    } cases[] = {{0, 0, 0, 0}, {63, 0, 0, 1}, {40, 0, 0, 1}, {32, 32, 32, 3},
                 {63, 63, 63, 4}, {5, 5, 5, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(table[c.r + c.g * 64 + c.b * 4096], c.index) << c.r << " " << c.g << " " << c.b;
}

TEST_F(TextureManager, AWholePal18To8LumpIsUsedAndAShortOneRefused)
{
    // One value throughout, so a single cell tells the lump from a table built out of the palette.
    std::string lump(PAL18TO8_SIZE, '\x2A');
    LoadPalette({{"PAL18TO8", lump}});
    GL_InitTextureManager();
    EXPECT_EQ(GL_GetPal18To8()[12345], 0x2A);
    GL_ShutdownTextureManager();
    // Closes the first WAD, so that its full-length lump cannot be found in place of the short
    // one.
    W_Shutdown();

    LoadPalette({{"PAL18TO8", std::string(1000, '\x2A')}}, "short.wad");
    TakeConsoleText();
    GL_InitTextureManager();
    // A short lump is reported but not fatal; the manager goes on with a table built from PLAYPAL.
    EXPECT_EQ(TakeConsoleText(), "GL_InitTextureManager: PAL18TO8 is too short (1000 bytes).\n");
    std::vector<uint8_t> built(PAL18TO8_SIZE);
    // The temporary palette string lives until the end of this statement, which is as long as its
    // data is read.
    GL_BuildPal18To8(reinterpret_cast<const uint8_t *>(TestPalette().data()), built.data());
    EXPECT_EQ(std::memcmp(GL_GetPal18To8(), built.data(), PAL18TO8_SIZE), 0);
}

TEST_F(TextureManager, DumpPal18To8WritesTheBuiltTable)
{
    LoadPalette({{"PAL18TO8", std::string(PAL18TO8_SIZE, '\x2A')}});
    TempDir work;
    Directory workDir, oldDir;
    // The dump goes to the current directory, so the test moves to a folder of its own first.
    Dir_GetCurrent(&oldDir);
    ASSERT_TRUE(Dir_FromPath(work.path.c_str(), &workDir));
    ASSERT_TRUE(Dir_ChDir(&workDir));
    CommandLine({"-dump_pal18to8"});
    GL_InitTextureManager();
    // Moves back before the checks: a failed ASSERT returns at once and would leave later tests in
    // the wrong folder.
    Dir_ChDir(&oldDir);
    std::string written = ReadWholeFile(work.File("Pal18to8.lmp"));
    ASSERT_EQ(written.size(), (size_t)PAL18TO8_SIZE);
    EXPECT_EQ(std::memcmp(written.data(), GL_GetPal18To8(), PAL18TO8_SIZE), 0);
    EXPECT_NE(written[12345], 0x2A);  // built, not the lump
}

TEST(TextureScaling, LinesEnlargeByBlendingAndShrinkByAveraging)
{
    // Enlarging lines up the first and last pixels of both lines. For 2 to 4 the step is 21845, so
    // pixel 1 is 90 * 21845 / 65536, cut to 29. Three steps make only 65535, which would give 89,
    // so the last pixel has to be taken whole. Shrinking averages the inputs that fall to each
    // output: 6 to 4 gives 15 from 10 and 20, then 30 alone.
    const struct {
        std::vector<uint8_t> in;
        int32_t outCount;
        std::vector<uint8_t> out;  // one byte per pixel of 3 equal bytes
    } cases[] = {
        {{0, 90}, 4, {0, 29, 59, 90}},  // steps of 65536 / 3 in 16.16
        {{0, 100, 200}, 5, {0, 50, 100, 150, 200}},
        {{10, 20, 30, 40}, 2, {15, 35}},
        {{10, 20, 30, 40, 50, 60}, 4, {15, 30, 45, 60}},  // inputs 0 1 | 2 | 3 4 | 5
        {{7, 8}, 2, {7, 8}},
        {{9}, 3, {9, 9, 9}},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> in, out(c.outCount * 3);
        // Each value is repeated for three channels, and the middle one is checked. The strides of
        // 1 passed below count pixels, not bytes.
        for (uint8_t v : c.in)
            in.insert(in.end(), 3, v);
        GL_ScaleLine(in.data(), (int32_t)c.in.size(), 1, out.data(), c.outCount, 1, 3);
        for (int32_t k = 0; k < c.outCount; k++)
            EXPECT_EQ(out[k * 3 + 1], c.out[k]) << c.in.size() << " to " << c.outCount << " at " << k;
    }
}

TEST(TextureScaling, ABufferIsScaledByRowsThenColumns)
{
    // 2 x 2 RGBA with distinct corners, to 4 x 3.
    const uint8_t source[16] = {0, 0, 0, 255, 90, 0, 0, 255, 0, 90, 0, 255, 90, 90, 0, 255};
    uint8_t target[4 * 3 * 4];
    GL_ScaleBuffer32(source, 2, 2, target, 4, 3, 4);
    auto at = [&](int x, int y, int c) { return target[(y * 4 + x) * 4 + c]; };
    EXPECT_EQ(at(0, 0, 0), 0);
    EXPECT_EQ(at(3, 0, 0), 90);
    EXPECT_EQ(at(1, 0, 0), 29);
    EXPECT_EQ(at(0, 2, 1), 90);
    EXPECT_EQ(at(0, 1, 1), 45);
    EXPECT_EQ(at(3, 2, 0), 90);
    EXPECT_EQ(at(2, 1, 3), 255);
}

TEST(TextureScaling, MipmapsHalveInPlace)
{
    // The four pixels are averaged per channel and the fraction is cut: the last channel's 0 + 4 +
    // 8 + 13 is 25, which gives 6. The result overwrites the start of the buffer.
    uint8_t square[16] = {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 13};  // 2 x 2, 4 bytes
    GL_DownMipmap32(square, 2, 2, 4);
    EXPECT_EQ(std::vector<uint8_t>(square, square + 4), (std::vector<uint8_t>{6, 6, 6, 6}));

    // With one row there is nothing to average downwards, so only neighbours in the row are
    // paired: 100 and 51 give 75.
    uint8_t row[12] = {0, 10, 20, 2, 12, 22, 100, 100, 100, 50, 50, 51};  // 4 x 1, 3 bytes
    GL_DownMipmap32(row, 4, 1, 3);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{1, 11, 21, 75, 75, 75}));

    // A single pixel cannot be halved and stays as it is.
    uint8_t single[3] = {1, 2, 3};
    GL_DownMipmap32(single, 1, 1, 3);
    EXPECT_EQ(single[2], 3);
}

TEST(TextureRects, RowsAreCopiedWithTheirAlphaAndClippedToBothBuffers)
{
    // 4 x 2 planar source: indexes 1..8, alphas 11..18.
    std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
    // Two planes of 3 x 3, the alphas starting at byte 9; in the 4 x 2 source they start at byte
    // 8.
    std::vector<uint8_t> target(3 * 3 * 2, 0);
    // After the alpha flag come the source corner (1, 0), the target corner (0, 1) and the size 2
    // x 2.
    GL_CopyPixelRect(source.data(), 4, 2, target.data(), 3, 3, 1, 1, 0, 0, 1, 2, 2);
    EXPECT_EQ(target, (std::vector<uint8_t>{0, 0, 0, 2, 3, 0, 6, 7, 0,  //
                                            0, 0, 0, 12, 13, 0, 16, 17, 0}));
    std::vector<uint8_t> clipped(3 * 3, 0);
    // 5 x 5 is asked for from (2, 0) to (2, 2). The source has 2 x 2 left there and the target a
    // single pixel, so only the 3 is copied.
    GL_CopyPixelRect(source.data(), 4, 2, clipped.data(), 3, 3, 0, 2, 0, 2, 2, 5, 5);
    EXPECT_EQ(clipped, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 3}));
    // Starts at -9 and is 4 wide, so it ends left of the source.
    GL_CopyPixelRect(source.data(), 4, 2, clipped.data(), 3, 3, 0, -9, 0, 0, 0, 4, 2);
    EXPECT_EQ(clipped[0], 0);  // nothing of the rectangle lies in the source
}

class TextureUpload : public GraphicsSession {
protected:
    void SetUp() override
    {
        GraphicsSession::SetUp();
        LoadPalette();
        GL_InitTextureManager();
        // Starting the manager leaves calls and text of its own; with both emptied, a test can
        // compare the whole log with what it caused.
        fakeQrl.log.clear();
        TakeConsoleText();
    }
    // A name that was not uploaded adds an empty entry here, which would upset a later count of
    // the textures.
    const FakeQRLTexture &Uploaded(uint32_t name) { return fakeQrl.textures[name]; }
};

TEST_F(TextureUpload, PalettedDataBecomesTrueColourAtTheUploadSize)
{
    std::vector<uint8_t> indexes(65 * 17, 3);
    // The four flags are alpha, mipmaps, RGB data and no-stretch. Here only mipmaps are asked for,
    // and the library is left to make them: one upload, marked 1.
    uint32_t name = GL_UploadTexture(indexes.data(), 65, 17, 0, 1, 0, 0);
    ASSERT_NE(name, 0u);
    const FakeQRLTexture &texture = Uploaded(name);
    EXPECT_EQ(texture.format, QRL_RGB);
    EXPECT_EQ(texture.width, 128);
    EXPECT_EQ(texture.height, 32);
    EXPECT_EQ(texture.mipmaps, std::vector<int32_t>{1});
    const uint8_t *row = GL_GammaRow(0);
    ASSERT_EQ(texture.pixels.size(), 128u * 32 * 3);
    // Index 3 is (3, 6, 252), and gamma is applied even at level 0, so the red byte is 4 and not
    // 3.
    EXPECT_EQ(texture.pixels[0], row[3]);
    EXPECT_EQ(texture.pixels[2], row[252]);

    // With alpha and no-stretch: padded, not scaled.
    std::vector<uint8_t> masked(3 * 2 * 2, 0);
    // Six indexes, then six alphas: two planes for 3 x 2 texels. The width is padded to 4, so each
    // row ends in one clear texel.
    std::fill(masked.begin(), masked.begin() + 6, 5);
    std::fill(masked.begin() + 6, masked.end(), 255);
    const FakeQRLTexture &padded = Uploaded(GL_UploadTexture(masked.data(), 3, 2, 1, 0, 0, 1));
    EXPECT_EQ(padded.format, QRL_RGBA);
    EXPECT_EQ(padded.width, 4);
    EXPECT_EQ(padded.height, 2);
    EXPECT_EQ(padded.mipmaps, std::vector<int32_t>{0});
    EXPECT_EQ(padded.pixels[2 * 4 + 3], 255);  // (2, 0): image
    EXPECT_EQ(padded.pixels[3 * 4 + 3], 0);    // (3, 0): padding
}

TEST_F(TextureUpload, PalettedModeUploadsIndexesAndItsOwnMipLevels)
{
    fakeQrl.caps.paletted = 1;
    // Paletted mode is decided when the manager starts, and SetUp has started it already, so it is
    // stopped and started again with the new capability and setting.
    GL_ShutdownTextureManager();
    Con_SetInteger("rend-tex-paletted", 1);
    GL_InitTextureManager();
    ASSERT_EQ(palettedMode, 1);
    fakeQrl.log.clear();
    std::vector<uint8_t> indexes(64 * 16, 8);
    uint32_t name = GL_UploadTexture(indexes.data(), 64, 16, 0, 1, 0, 0);
    // The last number is 0 for the full size and minus the level for each smaller image. Sides
    // halve but stop at 1, so 64 x 16 takes seven uploads, the last two after the height has
    // reached 1.
    EXPECT_EQ(Calls("QR_TexImage"),
              (std::vector<std::string>{
                  "QR_TexImage 0x1002 64 16 0", "QR_TexImage 0x1002 32 8 -1",
                  "QR_TexImage 0x1002 16 4 -2", "QR_TexImage 0x1002 8 2 -3",
                  "QR_TexImage 0x1002 4 1 -4", "QR_TexImage 0x1002 2 1 -5",
                  "QR_TexImage 0x1002 1 1 -6"}));
    EXPECT_EQ(Uploaded(name).pixels[0], 8);  // the colour back to its index, no gamma

    // A library that makes the levels for paletted data itself gets one upload, marked 1.
    fakeQrl.caps.palettedGenMips = 1;
    fakeQrl.log.clear();
    GL_UploadTexture(indexes.data(), 64, 16, 0, 1, 0, 0);
    EXPECT_EQ(Calls("QR_TexImage"), std::vector<std::string>{"QR_TexImage 0x1002 64 16 1"});
}

TEST_F(TextureUpload, PalettedModeTheLibraryRefusesFallsBackToTrueColour)
{
    // The capability is not set here, so the request fails with a message and the manager still
    // starts, in true colour.
    GL_ShutdownTextureManager();
    Con_SetInteger("rend-tex-paletted", 1);
    GL_InitTextureManager();
    EXPECT_EQ(palettedMode, 0);
    EXPECT_EQ(TakeConsoleText(), "\nPaletted textures init failed!\n");
}

TEST_F(TextureUpload, SmartFilteringDoublesTheImageAsRgba)
{
    Con_SetInteger("rend-tex-filter-smart", 1);
    const uint8_t rgb[3 * 3] = {200, 100, 50, 200, 100, 50, 200, 100, 50};
    // 3 x 1 is doubled to 6 x 2 before the size is chosen, and no-stretch then pads 6 to 8. Texels
    // 6 and 7 of a row are padding, and the image itself becomes opaque.
    const FakeQRLTexture &texture = Uploaded(GL_UploadTexture(rgb, 3, 1, 0, 0, 1, 1));
    EXPECT_EQ(texture.format, QRL_RGBA);
    EXPECT_EQ(texture.width, 8);
    EXPECT_EQ(texture.height, 2);
    EXPECT_EQ(std::vector<uint8_t>(texture.pixels.begin(), texture.pixels.begin() + 4),
              (std::vector<uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(texture.pixels[7 * 4 + 3], 0);  // the no-stretch padding
}

TEST_F(TextureUpload, AFailedUploadIsFatal)
{
    fakeQrl.caps.texImageResult = 0;
    std::vector<uint8_t> indexes(4 * 4 * 2, 1);  // index and alpha planes
    EXPECT_DEATH(GL_UploadTexture(indexes.data(), 4, 4, 1, 0, 0, 0),
                 "GL_UploadTexture: TexImage failed \\(4 x 4\\), alpha:1");
    // The size has to be refused before the upload is tried, as the fake would still fail it, with
    // the other message.
    EXPECT_DEATH(GL_UploadTexture(indexes.data(), 0, 4, 0, 0, 0, 0),
                 "GL_UploadTexture: Bad size \\(0 x 4\\)");
}

TEST_F(TextureUpload, AGammaChangeUploadsThePaletteAgain)
{
    ASSERT_EQ(Con_Execute("setgamma 3", 0), 1);
    EXPECT_EQ(Calls("QR_Palette"), std::vector<std::string>{"QR_Palette 0x1000"});
    ASSERT_EQ(fakeQrl.palette.size(), 768u);
    // Red of index 0 and blue of index 255 are both 0 in the test palette, so the first and last
    // bytes both become 8, the start of row 3.
    EXPECT_EQ(fakeQrl.palette[0], GL_GammaRow(3)[TestPaletteColour(0, 0)]);
    EXPECT_EQ(fakeQrl.palette[767], GL_GammaRow(3)[TestPaletteColour(255, 2)]);
}

TEST_F(TextureUpload, TheFilterCommandsHoldTheirSettingsToRange)
{
    // Values out of range are held to the nearest end and the command still succeeds: 9 becomes 5,
    // -3 becomes 0. Hexadecimal is read as well.
    const struct {
        const char *command;
        const char *variable;
        int32_t value;
    } cases[] = {
        {"mipmap 1", "rend-tex-mipmap", 1},   {"mipmap 0x5", "rend-tex-mipmap", 5},
        {"mipmap 9", "rend-tex-mipmap", 5},   {"mipmap -3", "rend-tex-mipmap", 0},
        {"smoothscr 0", "rend-tex-filter-raw", 0}, {"smoothscr 7", "rend-tex-filter-raw", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Con_Execute(c.command, 0), 1) << c.command;
        EXPECT_EQ(Con_GetInteger(c.variable), c.value) << c.command;
    }
    // The first argument picks the setting: 0 for mipmaps, 1 for fullscreen images.
    GL_TextureFilter(0, 2);
    EXPECT_EQ(Con_GetInteger("rend-tex-mipmap"), 2);
    GL_TextureFilter(1, 1);
    EXPECT_EQ(Con_GetInteger("rend-tex-filter-raw"), 1);

    TakeConsoleText();
    // Without a value the command prints its usage.
    Con_Execute("mipmap", 0);
    EXPECT_EQ(TakeConsoleText(), "Usage: mipmap (0-5)\n0 = GL_NEAREST\n1 = GL_LINEAR\n"
                                 "2 = GL_NEAREST_MIPMAP_NEAREST\n3 = GL_LINEAR_MIPMAP_NEAREST\n"
                                 "4 = GL_NEAREST_MIPMAP_LINEAR\n5 = GL_LINEAR_MIPMAP_LINEAR\n");
    Con_Execute("smoothscr", 0);
    EXPECT_EQ(TakeConsoleText(), "Usage: smoothscr (0-1)\nSet the rendering mode of fullscreen "
                                 "images.\n0 = GL_NEAREST\n1 = GL_LINEAR\n");
    // texreset loads the system textures again: the dynamic light from DLIGHT.
    LoadPalette({{"DLIGHT", std::string(4096, '\x40')}}, "light.wad");
    TakeConsoleText();
    // Counted before the reset. No DLIGHT was there when the manager started, so the one texture
    // more afterwards is the light made from the new lump.
    const size_t made = fakeQrl.textures.size();
    EXPECT_EQ(Con_Execute("texreset", 0), 1);
    EXPECT_EQ(TakeConsoleText(), "All QRL textures deleted.\n");
    EXPECT_EQ(fakeQrl.textures.size(), made + 1);
    EXPECT_EQ(Con_Execute("lowres", 0), 1);
}

TEST_F(TextureUpload, BindingRemembersTheTexture)
{
    GL_BindTexture(7);
    EXPECT_EQ(boundTexture, 7u);
    GL_SetNoTexture();
    EXPECT_EQ(boundTexture, 0u);
    // Having no texture is a real bind of 0, not just a change of boundTexture.
    EXPECT_EQ(FakeQRL_LogFrom(0), "QR_Bind 7\nQR_Bind 0");
}

TEST_F(TextureManager, WithoutPlaypalTheStartIsFatal)
{
    Wad_Write(temp.File("empty.wad"), "IWAD", {{"OTHER", "x"}});
    ASSERT_EQ(W_AddFile(temp.File("empty.wad").c_str(), 0), 1);
    EXPECT_DEATH(GL_InitTextureManager(), "PLAYPAL");
    // The fatal start ran in a child process, so this process still has the first WAD open and
    // must close it before trying the next.
    W_Shutdown();
    // PLAYPAL must hold 256 colours of 3 bytes; 700 bytes would end inside the palette.
    Wad_Write(temp.File("short.wad"), "IWAD", {{"PLAYPAL", std::string(700, '\1')}});
    ASSERT_EQ(W_AddFile(temp.File("short.wad").c_str(), 0), 1);
    EXPECT_DEATH(GL_InitTextureManager(),
                 "GL_InitTextureManager: PLAYPAL is too short \\(700 bytes, 768 needed\\)");
}

}  // namespace
