// Sprite textures: the light analysis of generated sprites, the uploads of
// the normal and HUD variants (kept at the top left of their power of two),
// replacements and their light centre, recoloured variants, deletion and
// filters, a table of damaged sprite lumps, and every sprite lump of the
// Freedoom WADs through the real plug-in.
#include "plugin_texture_session.h"
#include "upload_session.h"

#include "core/qx_game.h"
#include "fixtures/image_builder.h"
#include "render/gl_image.h"

namespace {

// Palette indexes of the test palette: DARK has no component above 192,
// LIGHT one above 224.
#define DARK 150   // (150, 44, 105)
#define LIGHT 240  // (240, 224, 15)

// A width x height patch of one index with a rectangle of another; index
// -1 leaves texels out.
std::string SpotPatch(int32_t width, int32_t height, int back, int spot, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1)
{
    // The rectangle's corners are inclusive: 11, 3, 12, 4 covers four texels, and 0, 0, 0, 0
    // covers just the top left one. Hence DARK with a spot of -1 gives a patch that is opaque
    // except at (0, 0), which is how the tests below get a sprite that needs alpha. Columns are
    // sized up front, so one without texels is still there, only empty.
    std::vector<PatchColumn> columns(width);
    for (int32_t x = 0; x < width; x++) {
        for (int32_t y = 0; y < height; y++) {
            int index = x >= x0 && x <= x1 && y >= y0 && y <= y1 ? spot : back;
            // Each opaque texel becomes a post of its own, even next to another one; the byte
            // count in the test of damaged lumps depends on this.
            if (index >= 0)
                columns[x].push_back({y, {(uint8_t)index}});
        }
    }
    return Tex_Patch(height, columns);
}

// k: i -> i + k.
std::vector<WadLump> TranslationLumps()
{
    std::vector<WadLump> lumps;
    // Three classes of seven tables. Each adds a different k, so a recoloured texel tells which
    // table was used; table 0 changes nothing.
    for (int k = 0; k < 21; k++) {
        std::string table;
        for (int i = 0; i < 256; i++)
            table += (char)((i + k) & 0xFF);
        // Only the first name has an L before its number: TRANTBL0, then TRANTB1 to TRANTB20.
        lumps.push_back({k ? "TRANTB" + std::to_string(k) : "TRANTBL0", table});
    }
    return lumps;
}

// Each test calls Start with its own sprites after SetUp. Replacement images may be written after
// Start, as they are looked for when a sprite is prepared and not when its lump is installed.
class SpriteTextures : public UploadSession {
protected:
    // The IWAD of the palette, the translation tables and the sprite lumps
    // given; the PWAD's PSPRITE; each lump installed as a sprite lump.
    void Start(std::vector<WadLump> sprites)
    {
        std::vector<WadLump> lumps = {{"PLAYPAL", TestPalette()},
                                      {"PNAMES", Tex_PatchNames({})},
                                      {"TEXTURE1", Tex_TextureLump({})}};
        for (const WadLump &table : TranslationLumps())
            lumps.push_back(table);
        // The two empty marker lumps enclose the sprites, which puts them in the sprite group of
        // the WAD.
        lumps.push_back({"S_START", ""});
        for (const WadLump &sprite : sprites)
            lumps.push_back(sprite);
        lumps.push_back({"S_END", ""});
        Add(lumps, "IWAD");
        StartTextures();
        // Needs the IWAD added above, since the tables are read from its lumps.
        R_InitTranslationTables();
        for (const WadLump &sprite : sprites)
            R_InstallSpriteLump(Lump(sprite.name.c_str()));
    }
    // Start has installed the lump already, so installing it again serves as a lookup of its
    // index.
    static int32_t Sprite(const char *name) { return R_InstallSpriteLump(Lump(name)); }
};

TEST_F(SpriteTextures, TheLightAnalysisFindsTheBrightSpot)
{
    // Brightness is the number of light texels over 70, held to 1: 4 give 4/70, 35 give 0.5, and
    // 70 and 100 both give 1. The light's place is the mean of the light texels' coordinates, so
    // ten columns give 4.5; without light texels it is half the size, so 16 gives 8 and not 7.5.
    // Colours are scaled until the largest component is 255, then cut: (150, 44, 105) times 1.7 is
    // (255, 74, 178). With nothing opaque the colour is white.
    const struct {
        const char *what;
        std::string patch;
        float x, y, brightness;
        std::vector<uint8_t> colour;
    } cases[] = {
        // (240, 224, 15) amplified; the centre of columns 11-12, rows 3-4.
        {"spot off centre", SpotPatch(16, 16, DARK, LIGHT, 11, 3, 12, 4), 11.5f, 3.5f, 4 / 70.0f,
         {255, 238, 15}},
        // No light texel: the patch centre and the dark average, amplified.
        {"all dark", SpotPatch(16, 8, DARK, DARK, 0, 0, 0, 0), 8, 4, 0, {255, 74, 178}},
        {"nothing opaque", SpotPatch(6, 4, -1, -1, 0, 0, 0, 0), 3, 2, 0, {255, 255, 255}},
        {"35 bright", SpotPatch(7, 5, LIGHT, LIGHT, 0, 0, 0, 0), 3, 2, 0.5f, {255, 238, 15}},
        {"70 bright", SpotPatch(10, 7, LIGHT, LIGHT, 0, 0, 0, 0), 4.5f, 3, 1, {255, 238, 15}},
        {"100 bright", SpotPatch(10, 10, LIGHT, LIGHT, 0, 0, 0, 0), 4.5f, 4.5f, 1, {255, 238, 15}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Start({{"SPOTA0", c.patch}});
        const int32_t index = Sprite("SPOTA0");
        ASSERT_NE(GL_PrepareSprite(index, SPRITE_NORMAL), 0u);
        const SpriteLump *sprite = R_GetSpriteLump(index);
        EXPECT_FLOAT_EQ(sprite->lightX, c.x);
        EXPECT_FLOAT_EQ(sprite->lightY, c.y);
        EXPECT_FLOAT_EQ(sprite->brightness, c.brightness);
        uint8_t rgb[3];
        GL_GetSpriteColor(index, rgb);
        EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), c.colour);
        // Every case needs a WAD of its own under the same lump name, so the session is restarted
        // by hand. The last SetUp leaves a running session for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(SpriteTextures, AReplacementOfTwiceTheSizeKeepsTheLightCentre)
{
    Start({{"SPOTA0", SpotPatch(16, 16, DARK, LIGHT, 11, 3, 12, 4)}});
    TestPicture big = Pic_Make(32, 32, 4);
    for (int32_t y = 0; y < 32; y++) {
        for (int32_t x = 0; x < 32; x++) {
            uint8_t *p = &big.pixels[(y * 32 + x) * 4];
            // Columns 22-25 and rows 6-9 are the patch's spot at twice the size: 16 texels round
            // (23.5, 7.5). Halved, that is (11.75, 3.75), a quarter off the patch's own centre,
            // which the tolerance of 0.3 allows for.
            bool spot = x >= 22 && x <= 25 && y >= 6 && y <= 9;
            // Red 250 counts as light and 20 does not. The two clear columns at the left make the
            // image need alpha, hence the RGBA format below.
            p[0] = spot ? 250 : 20, p[1] = p[2] = 20, p[3] = x < 2 ? 0 : 255;
        }
    }
    Write("Data/Patches/SPOTA0.tga", Tga_Build(big));
    const int32_t index = Sprite("SPOTA0");
    const uint32_t name = GL_PrepareSprite(index, SPRITE_NORMAL);
    EXPECT_EQ(Uploaded(name).width, 32);
    EXPECT_EQ(Uploaded(name).format, QRL_RGBA);
    const SpriteLump *sprite = R_GetSpriteLump(index);
    EXPECT_NEAR(sprite->lightX, 11.5f, 0.3f);  // 23.5 image texels
    EXPECT_NEAR(sprite->lightY, 3.5f, 0.3f);
    // The light texels are counted in the image, not scaled back to the patch: 16 here against 4
    // in the lump.
    EXPECT_FLOAT_EQ(sprite->brightness, 16 / 70.0f);
    // With -nohighpat the patch itself is used.
    TearDown();
    SetUp();
    // SetUp ends with an empty command line, so the option has to be given after it.
    CommandLine({"-nohighpat"});
    Start({{"SPOTA0", SpotPatch(16, 16, DARK, LIGHT, 11, 3, 12, 4)}});
    Write("Data/Patches/SPOTA0.tga", Tga_Build(big));
    EXPECT_EQ(Uploaded(GL_PrepareSprite(Sprite("SPOTA0"), SPRITE_NORMAL)).width, 16);
}

TEST_F(SpriteTextures, VariantsStayAtTheTopLeftOfTheirPowerOfTwo)
{
    // With sprite filtering off, magnification is QRL_NEAREST, as checked below.
    Con_SetInteger("rend-tex-filter-sprite", 0);
    // 24 x 40 rounds up to 32 x 64, so the image fills 0.75 by 0.625 of the texture.
    Start({{"TROOA1", SpotPatch(24, 40, DARK, -1, 0, 0, 0, 0)}});
    // A replacement for the HUD variant alone: the normal one still comes from the patch. At 8 x 8
    // it is already a power of two, so its coordinate is 1, and without alpha it is uploaded as
    // RGB.
    Write("Data/Patches/TROOA1-hud.tga", Tga_Build(Pic_Make(8, 8, 3)));
    const int32_t index = Sprite("TROOA1");
    const uint32_t normal = GL_PrepareSprite(index, SPRITE_NORMAL);
    const uint32_t hud = GL_PrepareSprite(index, SPRITE_HUD);
    ASSERT_NE(normal, 0u);
    ASSERT_NE(hud, normal);
    const FakeQRLTexture &texture = Uploaded(normal);
    EXPECT_EQ(texture.format, QRL_RGBA);
    EXPECT_EQ(texture.width, 32);
    EXPECT_EQ(texture.height, 64);
    EXPECT_EQ(texture.mipmaps, std::vector<int32_t>{1});
    EXPECT_EQ(texture.parameters.at(QRL_MIN_FILTER), QRL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texture.parameters.at(QRL_MAG_FILTER), QRL_NEAREST);
    EXPECT_EQ(texture.parameters.at(QRL_WRAP_S), QRL_CLAMP);
    EXPECT_EQ(texture.parameters.at(QRL_WRAP_T), QRL_CLAMP);
    // (23, 39) is the last texel of the image. The next one in the row, 24, has to be clear; a
    // stretched image would have been opaque there.
    EXPECT_EQ(UploadedRGB(normal, 23, 39), PaletteRGB(DARK));
    EXPECT_EQ(texture.pixels[(39 * 32 + 24) * 4 + 3], 0);  // padding, not stretching
    EXPECT_EQ(texture.pixels[(39 * 32 + 23) * 4 + 3], 255);
    const SpriteLump *sprite = R_GetSpriteLump(index);
    EXPECT_FLOAT_EQ(sprite->texCoord[SPRITE_NORMAL][0], 24 / 32.0f);
    EXPECT_FLOAT_EQ(sprite->texCoord[SPRITE_NORMAL][1], 40 / 64.0f);
    EXPECT_EQ(Uploaded(hud).format, QRL_RGB);  // the -hud replacement
    EXPECT_EQ(Uploaded(hud).width, 8);
    EXPECT_FLOAT_EQ(sprite->texCoord[SPRITE_HUD][0], 1);
    EXPECT_EQ(GL_PrepareSprite(index, SPRITE_NORMAL), normal);
    EXPECT_EQ(GL_PrepareSprite(-1, SPRITE_NORMAL), 0u);
    // The first index past the end; like -1 it gives texture 0 instead of an error.
    EXPECT_EQ(GL_PrepareSprite(numSpriteLumps, SPRITE_HUD), 0u);
    GL_SetSprite(index, SPRITE_HUD);
    EXPECT_EQ(boundTexture, hud);
    EXPECT_EQ(fakeQrl.bound[0], hud);
    // A side whose power of two is above the largest texture uses it all.
    float pair[2];
    // 40 needs 64, which is above this limit, so the image is scaled to fit and fills the texture.
    // The width gives 1 as well, though 24 alone would fit in 32 and give 0.75.
    glMaxTexSize = 32;
    GL_SetTexCoords(pair, 24, 40);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 1);
}

TEST_F(SpriteTextures, TranslatedSpritesAreRecolouredOncePerTable)
{
    Start({{"PLAYA1", SpotPatch(4, 4, DARK, -1, 0, 0, 0, 0)}});
    const int32_t index = Sprite("PLAYA1");
    const uint32_t normal = GL_PrepareSprite(index, SPRITE_NORMAL);
    // Class 1, table 2: table 8, which adds 8.
    const uint32_t red = GL_PrepareTranslatedSprite(index, 2, 1);
    // The table number is class * 7 + table - 1, with tables counted from 1: class 1, table 2 is 7
    // + 2 - 1 = 8, and class 2, table 7 is 20, the last one.
    ASSERT_NE(red, 0u);
    EXPECT_NE(red, normal);
    // Texel (0, 0) is the one the patch leaves out, so this also holds the colour under a clear
    // texel to the recoloured index.
    EXPECT_EQ(UploadedRGB(red, 0, 0), PaletteRGB(DARK + 8));
    EXPECT_EQ(GL_PrepareTranslatedSprite(index, 2, 1), red);
    EXPECT_EQ(GL_PrepareTranslatedSprite(index, 7, 2), GL_PrepareTranslatedSprite(index, 7, 2));
    EXPECT_EQ(UploadedRGB(GL_PrepareTranslatedSprite(index, 7, 2), 0, 0), PaletteRGB(DARK + 20));
    // Numbers outside the classes and tables show the sprite itself.
    const struct {
        // Class and table have to be checked each by itself: table 8 of class 0 would work out as
        // 7, a table that exists but belongs to class 1.
        int32_t table, translationClass;
    } outside[] = {{0, 0}, {8, 0}, {1, 3}, {1, -1}, {-5, 15}};
    for (const auto &o : outside)
        EXPECT_EQ(GL_PrepareTranslatedSprite(index, o.table, o.translationClass), normal)
            << o.table << " " << o.translationClass;
    // A replacement named after the class and table.
    Write("Data/Patches/PLAYA1-table13.tga", Tga_Build(Pic_Make(8, 4, 3)));
    // The name gives the class digit first, then the table: class 1, table 3. The pair has not
    // been prepared before, so the file is still looked for; width 8 is the picture's, the patch
    // has 4.
    EXPECT_EQ(Uploaded(GL_PrepareTranslatedSprite(index, 3, 1)).width, 8);
    // The engine value binds either.
    QX_SetInteger(EV_SET_SPRITE, index);
    EXPECT_EQ(boundTexture, normal);
    // The value packs the sprite index in the low bits, the table from bit 24 and the class from
    // bit 28. With both at 0, as above, the plain sprite is bound.
    QX_SetInteger(EV_SET_SPRITE, (1 << 28) | (2 << 24) | index);
    EXPECT_EQ(boundTexture, red);
}

TEST_F(SpriteTextures, ClearingAndFilteringReachEverySpriteTexture)
{
    Start({{"BOSSA1", SpotPatch(4, 4, DARK, -1, 0, 0, 0, 0)},
           {"BOSSB1", SpotPatch(4, 4, LIGHT, -1, 0, 0, 0, 0)}});
    const int32_t a = Sprite("BOSSA1"), b = Sprite("BOSSB1");
    // In order: the sprite to be cleared with the rest, the one deleted by itself, and a
    // recoloured one.
    const uint32_t names[] = {GL_PrepareSprite(a, SPRITE_NORMAL), GL_PrepareSprite(b, SPRITE_NORMAL),
                              GL_PrepareTranslatedSprite(a, 1, 0)};
    const uint32_t hud = GL_PrepareSprite(a, SPRITE_HUD);
    // The command takes writable strings, so its name is held in an array and not passed as a
    // literal.
    char lowres[] = "lowres";
    char *argv[] = {lowres};
    CCmdLowRes(1, argv);
    for (uint32_t name : names)
        EXPECT_EQ(Uploaded(name).parameters.at(QRL_MAG_FILTER), QRL_NEAREST) << name;
    EXPECT_EQ(Uploaded(hud).parameters.at(QRL_MAG_FILTER), QRL_LINEAR);  // HUD variants keep theirs
    GL_DeleteSprite(b);
    // Only two sprites are installed; an index past them has to be ignored.
    GL_DeleteSprite(99);
    EXPECT_EQ(fakeQrl.textures.count(names[1]), 0u);
    EXPECT_EQ(R_GetSpriteLump(b)->texture, 0u);
    GL_ClearRuntimeTextures();
    // Clearing takes the recoloured textures too, not just those named in the sprite entries. The
    // entries go back to 0, so the next preparation uploads afresh instead of returning a deleted
    // name.
    EXPECT_TRUE(fakeQrl.textures.empty());
    EXPECT_EQ(R_GetSpriteLump(a)->hudTexture, 0u);
    const uint32_t again = GL_PrepareTranslatedSprite(a, 1, 0);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, names[2]);  // the list was emptied
}

TEST_F(SpriteTextures, DamagedSpriteLumpsAreRefusedOnce)
{
    // 33 bytes: 8 of header, 8 of column offsets, then 6 for the column with one post and 11 for
    // the one with two. Each post takes 5 bytes for its single texel, and each column ends with
    // one more.
    std::string good = SpotPatch(2, 2, DARK, -1, 0, 0, 0, 0);
    std::string wide = good, tall = good, flat = good, cut = good;
    // Sizes are 16-bit, low byte first: 0x88, 0x13 is 0x1388, or 5000. The width is in bytes 0-1,
    // the height in bytes 2-3, and the column offsets start at byte 8.
    wide[0] = (char)0x88, wide[1] = 0x13;  // 5000 columns
    tall[2] = (char)0x88, tall[3] = 0x13;  // 5000 rows
    flat[2] = 0, flat[3] = 0;              // 0 rows
    cut[8] = (char)200;                    // a column past the end
    const struct {
        const char *name;
        std::string lump;
        const char *message;
    } cases[] = {
        {"EMPTA0", "", "GL_PrepareSprite: Bad patch EMPTA0: no header."},
        {"SHRTA0", good.substr(0, 5), "GL_PrepareSprite: Bad patch SHRTA0: no header."},
        {"WIDEA0", wide, "GL_PrepareSprite: Bad patch WIDEA0: 5000 columns do not fit in 33 bytes."},
        {"TALLA0", tall, "GL_PrepareSprite: Bad patch TALLA0: bad size 2 x 5000."},
        {"FLATA0", flat, "GL_PrepareSprite: Bad patch FLATA0: bad size 2 x 0."},
        {"CUTSA0", cut, "GL_PrepareSprite: Bad patch CUTSA0: column 0 runs past the end."},
    };
    Start(CaseLumps(cases));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TakeConsoleText();
        EXPECT_EQ(GL_PrepareSprite(Sprite(c.name), SPRITE_NORMAL), 0u);
        EXPECT_EQ(GL_PrepareSprite(Sprite(c.name), SPRITE_HUD), 0u);
        EXPECT_EQ(GL_PrepareTranslatedSprite(Sprite(c.name), 1, 1), 0u);
        // One message for three refusals: the first marks the lump as bad, and the HUD and
        // recoloured variants give 0 without a word.
        EXPECT_EQ(Unwrapped(TakeConsoleText()), c.message);
    }
    EXPECT_TRUE(fakeQrl.textures.empty());
}

// Every sprite lump of a Freedoom WAD through the real plug-in.
class FreedoomSprites : public PluginTextureSession,
                        public testing::WithParamInterface<const char *> {
protected:
    void TearDown() override
    {
        PluginTextureSession::TearDown();
        // The WAD's sprites are dropped here, so the next test does not begin with them installed.
        R_ClearSpriteLumps();
    }
};

TEST_P(FreedoomSprites, EverySpriteLumpPreparesWithoutAMessage)
{
    // Only one capture of stderr can be open at a time, so both ways out of the test have to close
    // it.
    testing::internal::CaptureStderr();
    // If the session does not start with this WAD, the test ends here without checking anything.
    if (!StartFreedoom(GetParam())) {
        testing::internal::GetCapturedStderr();
        return;
    }
    R_InitTranslationTables();
    std::string printed = Printed([&] {
        int32_t sprites = 0;
        for (int32_t lump = 0; lump < W_NumLumps(); lump++) {
            // Empty lumps, such as markers, have no patch header and would print a message of
            // their own.
            if (W_GetLumpInfo(lump)->group != LUMP_GROUP_SPRITES || !W_LumpLength(lump))
                continue;
            const int32_t index = R_InstallSpriteLump(lump);
            const char *name = W_GetLumpInfo(lump)->name;
            EXPECT_NE(GL_PrepareSprite(index, SPRITE_NORMAL), 0u) << name;
            EXPECT_NE(GL_PrepareSprite(index, SPRITE_HUD), 0u) << name;
            EXPECT_GE(R_GetSpriteLump(index)->brightness, 0);
            sprites++;
        }
        // Guards against an empty pass: a loop that found no sprites would print nothing either.
        EXPECT_GT(sprites, 500);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Wads, FreedoomSprites, testing::Values("freedoom2.wad", "freedm.wad"));

}  // namespace
