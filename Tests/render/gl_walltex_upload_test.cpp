// Wall textures, flats and skies uploaded through the texture manager: what
// the recording fake sees (formats, sizes, mipmaps, filters, wraps), the
// names kept in the records, binding, deleting and refiltering, the external
// replacements of the Textures and Flats classes, and every texture and
// flat of the Freedoom WADs through the real plug-in under the offscreen
// driver.
#include "plugin_texture_session.h"
#include "upload_session.h"

#include "fixtures/image_builder.h"
#include "defs/def_data.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "render/gl_image.h"
#include "render/r_data.h"


namespace {

// Builds a small IWAD and PWAD in memory, asks the texture manager for textures by number and
// flats by lump, and compares the names it returns with the records, with curTexInfo and with what
// the fake library stored. The WallUpload tests call Start() before anything that needs a lump or
// texture number. Much of the state is global: curTexInfo describes the surface last prepared or
// looked up and boundTexture the name last bound, so a check has to follow its call directly. The
// Freedoom suites at the end send the same calls to the real plug-in.
class WallUpload : public UploadSession {
protected:
    // The IWAD's textures (SOLID 8x8, HOLED 8x8 with one column drawn, but
    // for a hole, ODD 24x10, SKY 4x4 of index 0 and 9, CUSTOM 4x4 of a patch
    // the PWAD replaces) and flats (FLOOR, FLOOR2, SHORT, F_SKY1); the
    // PWAD's PFLAT; then the catalogue and the texture manager.
    void Start()
    {
        // Each of the four columns is one post from row 0 with the indices 0, 9, 9, 0, so rows 0
        // and 3 hold index 0 and rows 1 and 2 index 9.
        std::vector<PatchColumn> sky(4, PatchColumn{{0, {0, 9, 9, 0}}});
        // The third number of each patch in TEXTURE1 is its position in PNAMES, so the two orders
        // must stay in step: 0 is P, 1 is H, 2 is S and 3 is Q. ODD needs two rows of three 8 x 8
        // patches; the last, at (16, 2), ends at 24 across and 10 down. H draws rows 0 to 2 and 4
        // to 7 of its first column, which leaves the hole at row 3.
        Add({{"PLAYPAL", TestPalette()},
             {"P", Tex_SolidPatch(8, 8, 5)},
             {"H", Tex_Patch(8, {{{0, {6, 6, 6}}, {4, {6, 6, 6, 6}}}, {}, {}, {}, {}, {}, {}, {}})},
             {"S", Tex_Patch(4, sky)},
             {"Q", Tex_SolidPatch(4, 4, 2)},
             {"PNAMES", Tex_PatchNames({"P", "H", "S", "Q"})},
             {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}},
                                           {"SOLID", 8, 8, {{0, 0, 0}}},
                                           {"HOLED", 8, 8, {{0, 0, 1}}},
                                           {"ODD", 24, 10, {{0, 0, 0}, {8, 0, 0}, {16, 0, 0},
                                                            {0, 2, 0}, {8, 2, 0}, {16, 2, 0}}},
                                           {"SKY", 4, 4, {{0, 0, 2}}},
                                           {"CUSTOM", 4, 4, {{0, 0, 3}}}})},
             {"F_START", ""},
             {"FLOOR", Tex_Flat(7)},
             {"FLOOR2", Tex_Flat(8)},
             {"SHORT", Tex_Flat(8, 100)},
             {"F_SKY1", Tex_Flat(1)},
             {"F_END", ""}},
            "IWAD");
        // This Q stands in for the IWAD's, so CUSTOM, though defined by the IWAD, is built from a
        // PWAD patch and counts as PWAD data in the replacement test.
        Add({{"Q", Tex_SolidPatch(4, 4, 3)},
             {"FF_START", ""},
             {"PFLAT", Tex_Flat(4)},
             {"FF_END", ""}},
            "PWAD");
        // Both WADs must be in place by now, because the catalogue is read from their lumps.
        StartTextures();
        // F_SKY1 is a full-sized flat, yet the tests expect no texture for it, since it is marked
        // here as the sky.
        skyFlatNum = W_CheckNumForName("F_SKY1");
    }

    static int32_t Texture(const char *name) { return R_TextureNumForName(name); }
};

TEST_F(WallUpload, WallTexturesUploadOnceWithMipmapsAndTheGameFilters)
{
    Start();
    // These two settings ask for filters other than the ones the flats test finds without setting
    // any, so the checks below show that an upload follows the settings.
    Con_SetInteger("rend-tex-mipmap", 2);
    Con_SetInteger("rend-tex-filter-mag", 0);
    // HOLED needs an alpha channel for its undrawn texels, hence RGBA. ODD is 24 x 10 and is
    // expected in the library at the next powers of two, 32 x 16.
    const struct {
        const char *name;
        int32_t format, width, height, masked;
    } cases[] = {{"SOLID", QRL_RGB, 8, 8, 0}, {"HOLED", QRL_RGBA, 8, 8, 1},
                 {"ODD", QRL_RGB, 32, 16, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t name = GL_PrepareTexture(Texture(c.name), 0);
        ASSERT_NE(name, 0u);
        EXPECT_EQ(R_GetTexture(Texture(c.name))->texture, name);
        EXPECT_EQ(GL_GetTextureName(Texture(c.name)), name);
        EXPECT_EQ(curTexInfo.masked, c.masked);
        // The size reported is the record's, not the upload's: 24 for ODD, not 32.
        EXPECT_EQ(curTexInfo.width, (float)R_GetTexture(Texture(c.name))->width);
        const FakeQRLTexture &texture = Uploaded(name);
        EXPECT_EQ(texture.format, c.format);
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EXPECT_EQ(texture.mipmaps, std::vector<int32_t>{1});
        EXPECT_EQ(texture.parameters.at(QRL_MIN_FILTER), QRL_NEAREST_MIPMAP_NEAREST);
        EXPECT_EQ(texture.parameters.at(QRL_MAG_FILTER), QRL_NEAREST);
        EXPECT_EQ(texture.parameters.count(QRL_WRAP_S), 0u);  // the library's default
        // With 8 texels to a row and 4 bytes to a texel, the alpha of column 0 is byte 3 * 8 * 4 +
        // 3 = 99 in row 3 and byte 131 in row 4.
        const int bytes = c.format == QRL_RGBA ? 4 : 3;
        EXPECT_EQ(std::vector<uint8_t>(texture.pixels.begin(), texture.pixels.begin() + 3),
                  PaletteRGB(c.masked ? 6 : 5));
        if (c.masked) {  // column 0, row 3 is the hole; row 4 is drawn again
            EXPECT_EQ(texture.pixels[(3 * 8) * bytes + 3], 0);
            EXPECT_EQ(texture.pixels[(4 * 8) * bytes + 3], 255);
        }
        // Preparing a texture a second time must return the kept name without asking the library
        // for another.
        const size_t made = Calls("QR_NewTexture").size();
        EXPECT_EQ(GL_PrepareTexture(Texture(c.name), 0), name);
        EXPECT_EQ(Calls("QR_NewTexture").size(), made);
    }
    EXPECT_EQ(TakeConsoleText(), "");
}

TEST_F(WallUpload, SkiesRepeatBothWaysAndMaskIndexZeroWhenAsked)
{
    Start();
    // The 1 asks for index 0 to be masked, which is why the format below has alpha.
    const uint32_t name = GL_PrepareSky(Texture("SKY"), 1);
    ASSERT_NE(name, 0u);
    const FakeQRLTexture &texture = Uploaded(name);
    EXPECT_EQ(texture.format, QRL_RGBA);
    EXPECT_EQ(texture.parameters.at(QRL_WRAP_S), QRL_REPEAT);
    EXPECT_EQ(texture.parameters.at(QRL_WRAP_T), QRL_REPEAT);
    EXPECT_EQ(texture.mipmaps, std::vector<int32_t>{1});
    EXPECT_EQ(texture.pixels[3], 0);           // index 0 at row 0
    EXPECT_EQ(texture.pixels[4 * 4 + 3], 255);  // index 9 at row 1
    // The outline took its neighbour's colour under the zero alpha.
    EXPECT_EQ(std::vector<uint8_t>(texture.pixels.begin(), texture.pixels.begin() + 3),
              PaletteRGB(9));
    EXPECT_EQ(curTexInfo.masked, 1);
    EXPECT_EQ(GL_PrepareSky(Texture("SKY"), 1), name);
    // The catalogue holds six textures, so number 99 is out of range and gives 0.
    EXPECT_EQ(GL_PrepareSky(99, 0), 0u);
}

TEST_F(WallUpload, FlatsKeepTheirNameInTheLumpRecord)
{
    Start();
    const uint32_t name = GL_PrepareFlat(Lump("FLOOR"), 0);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(lumpTexInfo[Lump("FLOOR")].texture[0], name);
    const FakeQRLTexture &texture = Uploaded(name);
    EXPECT_EQ(texture.format, QRL_RGB);
    EXPECT_EQ(texture.width, 64);
    EXPECT_EQ(texture.height, 64);
    EXPECT_EQ(texture.mipmaps, std::vector<int32_t>{1});
    EXPECT_EQ(texture.parameters.at(QRL_MIN_FILTER), QRL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texture.parameters.at(QRL_MAG_FILTER), QRL_LINEAR);
    uint8_t rgb[3];
    GL_GetFlatColor(Lump("FLOOR"), rgb);  // (7, 14, 248) amplified
    // Raising the largest component from 248 to 255 is a factor of about 1.03, which takes 7 to
    // 7.2 and 14 to 14.4; as whole numbers they stay as they were.
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{7, 14, 255}));
    EXPECT_EQ(GL_PrepareFlat(Lump("FLOOR"), 0), name);
    // Counted before the two refused flats, so that the last check proves neither of them created
    // a texture.
    const size_t made = Calls("QR_NewTexture").size();
    EXPECT_EQ(GL_PrepareFlat(Lump("F_SKY1"), 0), 0u);
    // Drops earlier messages so that the next check sees the one about SHORT alone, whose 100
    // bytes fall short of the 4096 of a 64 x 64 flat.
    TakeConsoleText();
    EXPECT_EQ(GL_PrepareFlat(Lump("SHORT"), 0), 0u);
    EXPECT_EQ(TakeConsoleText(), "GL_PrepareFlat: Flat SHORT is only 100 bytes long.\n");
    EXPECT_EQ(Calls("QR_NewTexture").size(), made);
}

TEST_F(WallUpload, SettingATextureOrFlatBindsWhatIsShown)
{
    Start();
    // SOLID now shows HOLED and FLOOR shows FLOOR2. Binding SOLID must therefore prepare HOLED and
    // leave SOLID without a name, while GL_SetFlat takes the lump it is given and leaves FLOOR2
    // unprepared.
    R_SetTextureTranslation(Texture("SOLID"), Texture("HOLED"));
    R_SetFlatTranslation(Lump("FLOOR"), Lump("FLOOR2"));
    GL_SetTexture(Texture("SOLID"));  // through its animation
    EXPECT_EQ(boundTexture, GL_GetTextureName(Texture("HOLED")));
    EXPECT_NE(boundTexture, 0u);
    EXPECT_EQ(fakeQrl.bound[0], boundTexture);
    EXPECT_EQ(GL_GetTextureName(Texture("SOLID")), 0u);
    GL_SetFlat(Lump("FLOOR"));  // without
    EXPECT_EQ(boundTexture, lumpTexInfo[Lump("FLOOR")].texture[0]);
    EXPECT_EQ(fakeQrl.bound[0], boundTexture);
    EXPECT_EQ(lumpTexInfo[Lump("FLOOR2")].texture[0], 0u);
    // Texture number 0 means no texture, so this unbinds; the sky flat below has the same effect.
    GL_SetTexture(0);
    EXPECT_EQ(boundTexture, 0u);
    GL_SetFlat(Lump("F_SKY1"));
    EXPECT_EQ(fakeQrl.bound[0], 0u);
    // The export table ends at an entry whose ordinal is 0.
    for (const QxExportEntry *entry = qxExportTable; entry->ordinal; entry++) {
        if (entry->ordinal == 117 || entry->ordinal == 118) {
            EXPECT_EQ(entry->built, 1) << entry->name;
        }
    }
}

TEST_F(WallUpload, ClearingDeletesEveryWallAndFlatTextureAndTheyAreMadeAgain)
{
    Start();
    const uint32_t wall = GL_PrepareTexture(Texture("SOLID"), 0);
    const uint32_t flat = GL_PrepareFlat(Lump("FLOOR"), 0);
    // Besides deleting the textures this has to zero the names in the records, or the next prepare
    // would hand back a name the library no longer knows.
    GL_UpdateTexGamma();
    EXPECT_EQ(fakeQrl.textures.count(wall), 0u);
    EXPECT_EQ(fakeQrl.textures.count(flat), 0u);
    EXPECT_EQ(GL_GetTextureName(Texture("SOLID")), 0u);
    EXPECT_EQ(lumpTexInfo[Lump("FLOOR")].texture[0], 0u);
    EXPECT_EQ(boundTexture, 0u);
    const uint32_t again = GL_PrepareTexture(Texture("SOLID"), 0);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, wall);
    GL_ShutdownTextureManager();
    EXPECT_TRUE(fakeQrl.textures.empty());
    // Without the texture manager (no video) nothing reaches the library.
    EXPECT_EQ(GL_PrepareTexture(Texture("SOLID"), 0), 0u);
    EXPECT_EQ(GL_PrepareFlat(Lump("FLOOR"), 0), 0u);
    EXPECT_TRUE(fakeQrl.textures.empty());
}

TEST_F(WallUpload, FilterCommandsReachEveryPreparedTexture)
{
    Start();
    // All three are uploaded before the filters change, so the new values can only come from the
    // commands reaching existing textures.
    const uint32_t names[] = {GL_PrepareTexture(Texture("SOLID"), 0),
                              GL_PrepareFlat(Lump("FLOOR"), 0),
                              GL_PrepareSky(Texture("SKY"), 0)};
    char lowres[] = "lowres";
    char *argv[] = {lowres};
    CCmdLowRes(1, argv);
    for (uint32_t name : names) {
        EXPECT_EQ(Uploaded(name).parameters.at(QRL_MIN_FILTER), QRL_NEAREST) << name;
        EXPECT_EQ(Uploaded(name).parameters.at(QRL_MAG_FILTER), QRL_NEAREST) << name;
    }
    // Filter number 5 selects linear filtering within and between mipmaps, with linear
    // magnification.
    GL_TextureFilter(0, 5);
    for (uint32_t name : names) {
        EXPECT_EQ(Uploaded(name).parameters.at(QRL_MIN_FILTER), QRL_LINEAR_MIPMAP_LINEAR) << name;
        EXPECT_EQ(Uploaded(name).parameters.at(QRL_MAG_FILTER), QRL_LINEAR) << name;
    }
}

TEST_F(WallUpload, DetailDefinitionsGiveTheirTextureAndParameters)
{
    Start();
    // A raw 64 x 64 detail image of a single value; the record is expected to report 128 x 128 for
    // it, twice the side.
    Add({{"DETAIL", std::string(64 * 64, '\x80')}}, "PWAD");
    // Each definition names one kind of surface and leaves the other name empty, and the numbers
    // differ, so a mix-up between wall and flat would show.
    const struct {
        const char *wall, *flat;
        float scale, strength, maxDistance;
    } details[] = {{"SOLID", "", 2, 0.5f, 300}, {"", "FLOOR", 4, 1, 100}};
    for (const auto &d : details) {
        int32_t i = QEF_AddDetail(&qxDefs, "DETAIL");
        std::strcpy(qxDefs.details[i].wall, d.wall);
        std::strcpy(qxDefs.details[i].flat, d.flat);
        qxDefs.details[i].scale = d.scale;
        qxDefs.details[i].strength = d.strength;
        qxDefs.details[i].maxDistance = d.maxDistance;
    }
    // The table's builder prints to standard output; capturing it keeps the test's own output
    // quiet.
    testing::internal::CaptureStdout();
    Def_BuildDetailTable();
    testing::internal::GetCapturedStdout();
    GL_PrepareTexture(Texture("SOLID"), 0);
    const SurfaceDetail &wall = R_GetTexture(Texture("SOLID"))->detail;
    EXPECT_NE(wall.texture, 0u);
    EXPECT_EQ(wall.width, 128);
    EXPECT_EQ(wall.height, 128);
    EXPECT_EQ(wall.scale, 2);
    EXPECT_EQ(wall.strength, 0.5f);
    EXPECT_EQ(wall.maxDistance, 300);
    // Compares addresses: curTexInfo points at the detail inside the record, not at a copy.
    EXPECT_EQ(curTexInfo.detail, &wall);
    GL_PrepareFlat(Lump("FLOOR"), 0);
    const SurfaceDetail &flat = R_GetFlat(Lump("FLOOR"))->detail;
    EXPECT_NE(flat.texture, 0u);
    EXPECT_EQ(flat.scale, 4);
    EXPECT_EQ(curTexInfo.detail, &flat);
    GL_PrepareTexture(Texture("HOLED"), 0);
    EXPECT_EQ(curTexInfo.detail, nullptr);  // none names it
    // Switching details off hides the detail from curTexInfo even though SOLID's record was filled
    // in above.
    Con_SetInteger("rend-tex-detail", 0);
    GL_GetTextureInfo(Texture("SOLID"), 0);
    EXPECT_EQ(curTexInfo.detail, nullptr);
    // The setting and the definitions are global, so both are put back for the tests that follow.
    Con_SetInteger("rend-tex-detail", 1);
    Def_Destroy();
}

TEST_F(WallUpload, ReplacementsAreTakenForIwadDataOrWhenAllowed)
{
    // IWAD data takes replacements unless -nohightex is given, which also overrules -pwadtex. PWAD
    // data takes them only with -pwadtex or with the setting at 1.
    const struct {
        std::vector<const char *> args;
        int32_t always;
        bool iwad, pwad;  // IWAD and PWAD replacements used
    } cases[] = {{{}, 0, true, false},
                 {{"-pwadtex"}, 0, true, true},
                 {{}, 1, true, true},
                 {{"-nohightex", "-pwadtex"}, 0, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.args.size() << " options, always " << c.always);
        CommandLine(c.args);
        Con_SetInteger("rend-tex-external-always", c.always);
        Start();
        // The files have to exist before the first prepare, because a texture already uploaded
        // keeps its name and would not be looked up again.
        Write("Data/Textures/SOLID.tga", Tga_Build(Pic_Make(16, 16, 3, 1)));
        Write("Data/Textures/CUSTOM.tga", Tga_Build(Pic_Make(16, 8, 3, 2)));
        TestPicture holed = Pic_Make(4, 4, 4, 3);
        // Clears the alpha of the first texel, so the replacement is masked just like the WAD's
        // own HOLED.
        holed.pixels[3] = 0;
        Write("Data/Textures/HOLED.tga", Tga_Build(holed));
        Write("Data/Flats/FLOOR.tga", Tga_Build(Pic_Make(32, 32, 3, 4)));
        // A flat's replacement may also lie among the textures, under its name with Flat- in
        // front.
        Write("Data/Textures/Flat-FLOOR2.tga", Tga_Build(Pic_Make(64, 64, 3, 5)));
        Write("Data/Flats/PFLAT.tga", Tga_Build(Pic_Make(16, 16, 3, 6)));
        const struct {
            uint32_t name;
            bool replaced;
            int32_t width, format, plainWidth;  // replaced, and from the WAD
        } uploads[] = {
            {GL_PrepareTexture(Texture("SOLID"), 0), c.iwad, 16, QRL_RGB, 8},
            {GL_PrepareTexture(Texture("HOLED"), 0), c.iwad, 4, QRL_RGBA, 8},
            {GL_PrepareTexture(Texture("CUSTOM"), 0), c.pwad, 16, QRL_RGB, 4},
            {GL_PrepareFlat(Lump("FLOOR"), 0), c.iwad, 32, QRL_RGB, 64},
            {GL_PrepareFlat(Lump("FLOOR2"), 0), c.iwad, 64, QRL_RGB, 64},
            {GL_PrepareFlat(Lump("PFLAT"), 0), c.pwad, 16, QRL_RGB, 64},
        };
        for (size_t i = 0; i < std::size(uploads); i++) {
            const FakeQRLTexture &texture = Uploaded(uploads[i].name);
            EXPECT_EQ(texture.width, uploads[i].replaced ? uploads[i].width : uploads[i].plainWidth)
                << i;
            if (uploads[i].replaced) {
                EXPECT_EQ(texture.format, uploads[i].format) << i;
            }
        }
        // FLOOR2's replacement is 64 wide too: its pixels tell.
        const TestPicture floor2 = Pic_Make(64, 64, 3, 5);
        EXPECT_EQ(Uploaded(uploads[4].name).pixels == floor2.pixels, c.iwad);
        // The record keeps its size and the image's mask; the flat its colour.
        GL_GetTextureInfo(Texture("HOLED"), 0);
        // Still the 8 of the WAD's texture, though the replacement may be only 4 wide.
        EXPECT_EQ(curTexInfo.width, 8);
        EXPECT_EQ(curTexInfo.masked, 1);
        GL_GetTextureInfo(Texture("SOLID"), 0);
        EXPECT_EQ(curTexInfo.masked, 0);
        if (c.iwad) {
            const FakeQRLTexture &replaced = Uploaded(uploads[0].name);
            TestPicture expected = Pic_Make(16, 16, 3, 1);
            EXPECT_EQ(replaced.pixels, expected.pixels);
            uint8_t rgb[3], average[3];
            GL_GetFlatColor(Lump("FLOOR"), rgb);
            TestPicture floor = Pic_Make(32, 32, 3, 4);
            // With a replacement the flat's colour is the plain average of the new image, not the
            // amplified one seen for the WAD's flat.
            AverageColorRGB(average, floor.pixels.data(), 32, 32, 3);
            EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), std::vector<uint8_t>(average, average + 3));
        }
        EXPECT_EQ(TakeConsoleText(), "");
        // Ends the session by hand and begins another, so the next case starts without these
        // uploads. The last SetUp() is matched by the framework's own TearDown().
        TearDown();
        SetUp();
    }
}

// Every texture and flat of a Freedoom WAD through the real plug-in.
class FreedoomUpload : public PluginTextureSession,
                       public testing::WithParamInterface<const char *> {};

TEST_P(FreedoomUpload, EveryWallTextureAndFlatUploadsWithoutAMessage)
{
    testing::internal::CaptureStderr();
    if (!StartFreedoom(GetParam())) {
        // The capture must be ended on this path too, since the test framework allows only one
        // capture of a stream at a time.
        testing::internal::GetCapturedStderr();
        return;
    }
    std::string printed = Printed([&] {
        int32_t flats = 0;
        // Starts at 1 because number 0 stands for no texture.
        for (int32_t i = 1; i < numTextures; i++)
            EXPECT_NE(GL_PrepareTexture(i, 0), 0u) << R_GetTexture(i)->name;
        for (int32_t lump = 0; lump < W_NumLumps(); lump++) {
            // Empty lumps, such as markers, hold no image and are passed over.
            if (W_GetLumpInfo(lump)->group != LUMP_GROUP_FLATS || !W_LumpLength(lump))
                continue;
            EXPECT_NE(GL_PrepareFlat(lump, 0), 0u) << W_GetLumpInfo(lump)->name;
            flats++;
        }
        // Lower bounds, so that a catalogue that failed to load cannot pass by leaving the loops
        // nothing to do.
        EXPECT_GT(numTextures, 700);
        EXPECT_GT(flats, 200);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A wall texture and a flat of freedoom2.wad drawn from their uploads with
// nearest filtering: the left and right halves of the frame.
using FreedoomDrawn = PluginTextureSession;

TEST_F(FreedoomDrawn, UploadedTexturesDrawAsTheirReferenceImage)
{
    if (!StartFreedoom("freedoom2.wad"))
        return;
    // Set before the first GL_SetTexture(), which uploads the texture with the filters in force at
    // that moment.
    Con_SetInteger("rend-tex-mipmap", 0);
    Con_SetInteger("rend-tex-filter-mag", 0);
    QrlFrame_PixelView();
    // QR_Clear() fills with the current colour, so grey is set first; white afterwards lets the
    // texels through unchanged.
    qrl.QR_Color4ub(40, 40, 40, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT | QRL_DEPTH_BUFFER_BIT);
    qrl.QR_Color4ub(255, 255, 255, 255);
    qrl.QR_Enable(QRL_TEXTURING);
    GL_SetTexture(R_TextureNumForName("BRNSMAL1"));
    QrlFrame_Quad(0, 0, 32, 32);
    GL_SetFlat(W_GetNumForName("FLOOR0_1"));
    QrlFrame_Quad(32, 0, 32, 32);
    qrl.QR_Disable(QRL_TEXTURING);
    // Puts back the global filter settings changed above.
    Con_SetInteger("rend-tex-mipmap", 3);
    Con_SetInteger("rend-tex-filter-mag", 1);
    Golden_Expect(QX_SOURCE_DIR "/Tests/render/golden", "upload-freedoom2", QrlFrame_Image());
}

// Each WAD is a test of its own, so one that is absent does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Wads, FreedoomUpload,
                         testing::Values("freedoom1.wad", "freedoom2.wad", "freedm.wad"));

}  // namespace
