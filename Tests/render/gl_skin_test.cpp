// The model-skin registry: entries by full path, case-blind, relative and
// absolute names alike; skin images uploaded once as colour data.
#include "fixtures/image_builder.h"
#include "gl_session.h"
#include "core/fs_dir.h"
#include "core/qx_state.h"
#include "render/gl_skin.h"

namespace {

// Skin entries and their textures outlive a single test, so each test here ends by dropping both.
// The paths are made from the test's own temporary folder, and what the tests expect of an index
// holds only while nothing is left over from the test before.
class ModelSkins : public GraphicsSession {
protected:
    void TearDown() override
    {
        // Textures go first, while the entries that hold their names still exist, and both steps
        // come before the base TearDown, which zeroes qrl.
        GL_DeleteSkinTextures();
        GL_ShutdownSkins();
        GraphicsSession::TearDown();
    }
};

} // namespace

TEST_F(ModelSkins, OneEntryPerFullPath)
{
    // No file of this name is written: an entry needs only a path, and the image is read when the
    // skin is prepared.
    std::string path = temp.File("Skin.png");
    ModelSkin *skin = SkinTex(path.c_str());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(std::string(skin->path), path);
    int32_t index = GL_GetSkinTexIndex(path.c_str());
    EXPECT_EQ(GL_GetSkinTex(index), skin);

    std::string upper = path;
    // The last eight characters are the whole file name, so the folder part keeps its case.
    upper.replace(upper.size() - 8, 8, "SKIN.PNG");
    EXPECT_EQ(SkinTex(upper.c_str()), skin);

    // A relative name is made absolute from the current directory.
    Directory saved, there = {0, ""};
    // The current directory belongs to the whole process, so it is put back before the result is
    // checked.
    ASSERT_TRUE(Dir_GetCurrent(&saved));
    std::snprintf(there.path, sizeof(there.path), "%s/", temp.path.c_str());
    ASSERT_TRUE(Dir_ChDir(&there));
    // The folder sub is not made, so the name has to resolve without it.
    ModelSkin *relative = SkinTex("./sub/../Skin.png");
    ASSERT_TRUE(Dir_ChDir(&saved));
    EXPECT_EQ(relative, skin);

    ModelSkin *other = SkinTex(temp.File("Other.png").c_str());
    EXPECT_NE(other, skin);
    EXPECT_EQ(GL_GetSkinTex(index), skin);  // entries keep their place
    // Indexes are handed out in order, which makes index + 2 below the first one without an entry.
    EXPECT_EQ(GL_GetSkinTexIndex(temp.File("Other.png").c_str()), index + 1);

    EXPECT_EQ(SkinTex(""), nullptr);
    EXPECT_EQ(SkinTex(nullptr), nullptr);
    EXPECT_EQ(GL_GetSkinTexIndex(""), -1);
    EXPECT_EQ(GL_GetSkinTex(-1), nullptr);
    EXPECT_EQ(GL_GetSkinTex(index + 2), nullptr);
    // 305 characters in all; a path that does not fit gets no entry instead of a shortened one.
    std::string tooLong = "/" + std::string(300, 'a') + ".png";
    EXPECT_EQ(SkinTex(tooLong.c_str()), nullptr);
}

TEST_F(ModelSkins, ANewEntryIsReportedAtVerbosityOne)
{
    verbose = 1;
    TakeConsoleText();
    testing::internal::CaptureStdout();
    SkinTex(temp.File("Told.png").c_str());
    // Differs from the first name only in case, so it finds entry 0 and reports nothing; a second
    // entry would print "=> 1".
    SkinTex(temp.File("told.png").c_str());
    testing::internal::GetCapturedStdout();
    verbose = 0;
    std::string text = TakeConsoleText();
    EXPECT_NE(text.find("SkinTex: "), std::string::npos) << text;
    EXPECT_NE(text.find("Told.png => 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("=> 1"), std::string::npos) << text;
}

TEST_F(ModelSkins, SkinsUploadOnceAsColourWithMipmaps)
{
    LoadPalette();
    GL_InitTextureManager();
    TestPicture rgba = Pic_Make(4, 2, 4), grey = Pic_Make(4, 4, 1);
    Wad_WriteBytes(temp.File("Rgba.tga"), Tga_Build(rgba));
    Wad_WriteBytes(temp.File("Grey.png"), Png_Build(grey));
    Con_SetInteger("rend-tex-mipmap", 5);
    const struct {
        const char *file;
        int32_t format;
    } cases[] = {{"Rgba.tga", QRL_RGBA}, {"Grey.png", QRL_RGB}};
    for (const auto &c : cases) {
        int32_t index = GL_GetSkinTexIndex(temp.File(c.file).c_str());
        // Emptied after the index is fetched, so the log holds just the two preparations.
        fakeQrl.log.clear();
        uint32_t texture = GL_PrepareSkinTex(index, 0);
        ASSERT_NE(texture, 0u) << c.file;
        EXPECT_EQ(GL_PrepareSkinTex(index, 0), texture) << c.file;
        const FakeQRLTexture &uploaded = fakeQrl.textures[texture];
        EXPECT_EQ(uploaded.format, c.format) << c.file;
        // One element after two preparations: the second returned the kept texture without an
        // upload.
        EXPECT_EQ(uploaded.mipmaps.size(), 1u) << c.file;
        EXPECT_NE(uploaded.mipmaps[0], 0) << c.file;
        EXPECT_EQ(uploaded.parameters.at(QRL_MIN_FILTER), QRL_LINEAR_MIPMAP_LINEAR) << c.file;
        EXPECT_EQ(uploaded.parameters.at(QRL_MAG_FILTER), QRL_LINEAR) << c.file;
        // 0x5010 has to be off during the upload and on again afterwards.
        ExpectInOrder(FakeQRL_LogFrom(0), {"QR_Disable 0x5010", "QR_TexImage", "QR_Enable 0x5010"});
    }
    // Grey texels are widened to equal R, G and B.
    const FakeQRLTexture &widened =
        fakeQrl.textures[GL_GetSkinTex(GL_GetSkinTexIndex(temp.File("Grey.png").c_str()))->texture];
    // 4 x 4 texels of 3 bytes.
    ASSERT_EQ(widened.pixels.size(), 48u);
    for (size_t i = 0; i < 16; i++)
        EXPECT_EQ(std::string(3, (char)grey.pixels[i]), std::string(&widened.pixels[i * 3],
                                                                    &widened.pixels[i * 3] + 3));

    int32_t rgbaIndex = GL_GetSkinTexIndex(temp.File("Rgba.tga").c_str());
    uint32_t old = GL_GetSkinTex(rgbaIndex)->texture;
    // Deletes the textures but keeps the entries: the index stays valid, with texture 0 until the
    // skin is prepared again.
    GL_DeleteSkinTextures();
    EXPECT_EQ(GL_GetSkinTex(rgbaIndex)->texture, 0u);
    EXPECT_FALSE(fakeQrl.textures.count(old));
    EXPECT_EQ(GL_PrepareSkinTex(-1, 1), 0u);
    Con_SetInteger("rend-tex-mipmap", 3);
}

TEST_F(ModelSkins, AMissingSkinFileIsFatal)
{
    // Registering the missing file succeeds; the fatal error comes only from preparing it, in the
    // death test's child process.
    int32_t index = GL_GetSkinTexIndex(temp.File("Nowhere.png").c_str());
    EXPECT_DEATH(GL_PrepareSkinTex(index, 1), "GL_PrepareSkin: .*Nowhere.png not found.");
}
