// The engine's own data as mkdata writes it into the base directory: every
// lump and picture reads back through the engine's readers at its size and
// is not blank.
#include "console/con_session.h"
#include "core/w_wad.h"
#include "render/gl_image.h"

#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const std::string dataDir = std::string(QX_BASE_DIR) + "/Data";

class EngineData : public ConsoleSession {
protected:
    void SetUp() override
    {
        sandbox.Begin(QX_BASE_DIR);
        ConsoleSession::SetUp();
    }
    void TearDown() override
    {
        ConsoleSession::TearDown();
        sandbox.End();
    }
    FileLayerSandbox sandbox;
};

// The largest and smallest byte of a span.
std::pair<uint8_t, uint8_t> Range(const uint8_t *bytes, size_t count)
{
    auto [low, high] = std::minmax_element(bytes, bytes + count);
    return {*low, *high};
}

} // namespace

TEST_F(EngineData, LumpsOfTheDataFileHaveTheirSizes)
{
    const struct {
        const char *name;
        int32_t side;
    } lumps[] = {{"DLIGHT", 64}, {"FLARE", 64}, {"BRFLARE", 64}, {"BIGFLARE", 128}};
    testing::internal::CaptureStdout();
    ASSERT_EQ(W_AddFile((dataDir + "/Quellmar.wad").c_str(), 0), 1);
    testing::internal::GetCapturedStdout();
    for (const auto &lump : lumps) {
        int32_t number = W_CheckNumForName(lump.name);
        ASSERT_GE(number, 0) << lump.name;
        ASSERT_EQ(W_LumpLength(number), lump.side * lump.side) << lump.name;
        const uint8_t *bytes = (const uint8_t *)W_CacheLumpNum(number, TAG_STATIC);
        auto [low, high] = Range(bytes, (size_t)lump.side * lump.side);
        EXPECT_EQ(low, 0) << lump.name;  // dark at the rim
        EXPECT_GT(high, 120) << lump.name;
        // Lit in the middle (the big flare is a ring), dark in the corner.
        EXPECT_GT(bytes[(lump.side / 2) * lump.side + lump.side / 2], 40) << lump.name;
        EXPECT_EQ(bytes[0], 0) << lump.name;
    }
}

TEST_F(EngineData, PicturesReadBackAtTheirSizes)
{
    const struct {
        const char *name;
        int32_t width, height, pixelSize;
    } pictures[] = {
        {"WallGlow", 64, 64, 1},   {"RadioCO", 64, 64, 1},   {"RadioCC", 64, 64, 1},
        {"Background", 256, 256, 1}, {"Mouse", 32, 64, 4},   {"BoxCorner", 64, 64, 4},
        {"BoxFill", 64, 64, 4},    {"BoxShade", 64, 64, 4},  {"Hint", 64, 32, 4},
        {"Logo", 512, 128, 4},
    };
    for (const auto &picture : pictures) {
        std::string path = dataDir + "/Graphics/" + picture.name + ".png";
        Image image;
        ASSERT_NE(LoadImage(&image, path.c_str(), 0), nullptr) << path;
        EXPECT_EQ(image.width, picture.width) << picture.name;
        EXPECT_EQ(image.height, picture.height) << picture.name;
        EXPECT_EQ(image.pixelSize, picture.pixelSize) << picture.name;
        // Grey pictures span dark to bright; the UI pictures have shape in
        // their alpha.
        size_t count = (size_t)image.width * image.height;
        if (image.pixelSize == 1) {
            auto [low, high] = Range(image.pixels, count);
            EXPECT_LT(low, 80) << picture.name;
            EXPECT_GT(high, 150) << picture.name;
        } else {
            EXPECT_TRUE(image.isMasked) << picture.name;
            uint8_t high = 0;
            for (size_t i = 0; i < count; i++)
                high = std::max(high, image.pixels[i * 4 + 3]);
            EXPECT_GT(high, 240) << picture.name;
        }
        GL_DestroyImage(&image);
    }
}

TEST_F(EngineData, BoxFillIsOpaqueWhiteAtItsCentre)
{
    // The filled box's inside is drawn with the centre texel alone.
    Image image;
    ASSERT_NE(LoadImage(&image, (dataDir + "/Graphics/BoxFill.png").c_str(), 0), nullptr);
    const uint8_t *centre = image.pixels + ((size_t)32 * image.width + 32) * 4;
    EXPECT_EQ(std::string(centre, centre + 4), std::string(4, (char)255));
    GL_DestroyImage(&image);
}
