// Images of a resource class uploaded whole as textures.
#include "fixtures/image_builder.h"
#include "gl_session.h"
#include "render/gl_image.h"
#include "render/r_data.h"

namespace {

class GraphicsUpload : public GraphicsSession {
protected:
    void SetUp() override
    {
        // Tests write their images under Data/Graphics, so the data paths are started here, once
        // the session itself is up.
        GraphicsSession::SetUp();
        StartDataPaths();
    }
};

} // namespace

TEST_F(GraphicsUpload, ALargeImageIsHeldToTheLargestTextureSide)
{
    // The limit is half the picture's side, so both sides come down from 512 to 256. Level 0 is
    // the one level uploaded, which is why the minifying filter must not be a mipmap one.
    glMaxTexSize = 256;
    Write("Data/Graphics/Big.tga", Tga_Build(Pic_Make(512, 512, 4)));
    uint32_t texture = GL_LoadGraphics("Big", 0);
    ASSERT_NE(texture, 0u);
    const FakeQRLTexture &uploaded = fakeQrl.textures[texture];
    EXPECT_EQ(uploaded.width, 256);
    EXPECT_EQ(uploaded.height, 256);
    EXPECT_EQ(uploaded.format, QRL_RGBA);
    EXPECT_EQ(uploaded.mipmaps, std::vector<int32_t>{0});
    EXPECT_EQ(uploaded.parameters.at(QRL_MIN_FILTER), QRL_LINEAR);
    EXPECT_EQ(uploaded.parameters.at(QRL_WRAP_S), QRL_CLAMP);
    EXPECT_EQ(uploaded.parameters.at(QRL_WRAP_T), QRL_CLAMP);
}

TEST_F(GraphicsUpload, KindsConvertBeforeTheUpload)
{
    Write("Data/Graphics/Small.tga", Tga_Build(Pic_Make(4, 2, 3)));
    // One 4 x 2 picture without alpha serves all four kinds: 0 keeps its colours, 1 becomes
    // luminance, and 2 and 3 both end as luminance with alpha.
    struct Case {
        int32_t kind, format;
    } cases[] = {{0, QRL_RGB}, {1, QRL_LUMINANCE}, {2, QRL_LUMINANCE_A8}, {3, QRL_LUMINANCE_A8}};
    for (const Case &c : cases) {
        uint32_t texture = GL_LoadGraphics("Small", c.kind);
        ASSERT_NE(texture, 0u) << c.kind;
        EXPECT_EQ(fakeQrl.textures[texture].format, c.format) << c.kind;
        EXPECT_EQ(fakeQrl.textures[texture].width, 4) << c.kind;
    }
    EXPECT_EQ(GL_LoadGraphics("Missing", 0), 0u);
}
