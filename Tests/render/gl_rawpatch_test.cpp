// Raw screens and patches as textures: the two parts of a raw screen from
// indexes or a PCX, short and long raw lumps, replacements, the raw filter,
// patches split at a small largest texture side, their replacements and
// grey patches, and a table of damaged raw and patch lumps.
#include "plugin_texture_session.h"
#include "upload_session.h"

#include "core/qx_game.h"
#include "fixtures/image_builder.h"
#include "qx_bytes.h"
#include "render/gl_image.h"

namespace {

// A raw lump of the length whose byte at p is the row p / rowLength.
std::string RowsLump(size_t length, size_t rowLength)
{
    // Integer division numbers the rows: with 256 bytes a row, bytes 0 to 255 hold 0 and byte 256
    // holds 1. A wrong row length then shows up as a change of index within one row.
    std::string lump(length, 0);
    for (size_t p = 0; p < length; p++)
        lump[p] = (char)(p / rowLength);
    return lump;
}

// A raw lump whose byte is the column (x & 0xFF) of a 320 row, + 1 past 255.
std::string ColumnsLump(int32_t rows)
{
    // Values restart at 1 past column 255, so column 256 holds 1 and column 319 holds 64. The
    // right part thus has no 0 of its own, and index 0 there can be told apart as filling.
    std::string lump;
    for (int32_t y = 0; y < rows; y++)
        for (int32_t x = 0; x < RAW_WIDTH; x++)
            lump += (char)(x < 256 ? x : x - 255);
    return lump;
}

class RawAndPatches : public UploadSession {
protected:
    // The IWAD of the palette and the lumps; the PWAD's lumps.
    void Start(const std::vector<WadLump> &lumps, const std::vector<WadLump> &pwad = {})
    {
        // PNAMES and TEXTURE1 are present but empty, so the textures can start without wall
        // textures of their own. The lumps go in before StartTextures, and a PWAD is added after
        // the IWAD.
        std::vector<WadLump> all = {{"PLAYPAL", TestPalette()},
                                    {"PNAMES", Tex_PatchNames({})},
                                    {"TEXTURE1", Tex_TextureLump({})}};
        all.insert(all.end(), lumps.begin(), lumps.end());
        Add(all, "IWAD");
        if (!pwad.empty())
            Add(pwad, "PWAD");
        StartTextures();
    }
    // Refers to the live table entry, so values read through it later show what the calls in
    // between have changed.
    const LumpTexInfo &Info(const char *name) { return lumpTexInfo[Lump(name)]; }
};

TEST_F(RawAndPatches, AFullRawScreenSplitsInto256And64Columns)
{
    Start({{"TITLE", ColumnsLump(200)}, {"PATCH", Tex_SolidPatch(4, 4, 1)}});
    // The patch is a control: neither smoothscr nor the deletion of raw images may touch it.
    const uint32_t patch = GL_SetPatch(Lump("PATCH"));
    // Asking for part 1 makes both parts, so the second texture can be checked before part 2 has
    // been asked for.
    const uint32_t first = GL_SetRawImage(Lump("TITLE"), 1);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(boundTexture, 0u);  // raw screens leave no bound texture
    // The library has the first part bound although boundTexture says 0, so the next texture is
    // not wrongly taken for one already bound.
    EXPECT_EQ(fakeQrl.bound[0], first);
    const LumpTexInfo &info = Info("TITLE");
    EXPECT_EQ(info.texture[0], first);
    EXPECT_EQ(info.width[0], 256);
    EXPECT_EQ(info.width[1], 64);
    EXPECT_EQ(info.height, 200);
    const FakeQRLTexture &left = Uploaded(info.texture[0]), &right = Uploaded(info.texture[1]);
    EXPECT_EQ(left.format, QRL_RGB);
    EXPECT_EQ(left.width, 256);
    EXPECT_EQ(left.height, 256);
    EXPECT_EQ(right.width, 64);
    EXPECT_EQ(right.height, 256);
    EXPECT_EQ(left.mipmaps, std::vector<int32_t>{0});
    EXPECT_EQ(left.parameters.at(QRL_MIN_FILTER), QRL_NEAREST);
    EXPECT_EQ(left.parameters.at(QRL_MAG_FILTER), QRL_LINEAR);
    EXPECT_EQ(right.parameters.at(QRL_WRAP_T), QRL_CLAMP);
    EXPECT_EQ(UploadedRGB(info.texture[0], 200, 10), PaletteRGB(200));
    EXPECT_EQ(UploadedRGB(info.texture[1], 5, 199), PaletteRGB(6));  // column 261
    // The screen has 200 rows and the texture 256; rows from 200 on are filled with index 0.
    EXPECT_EQ(UploadedRGB(info.texture[0], 7, 230), PaletteRGB(0));  // below the screen
    EXPECT_EQ(GL_SetRawImage(Lump("TITLE"), 2), info.texture[1]);
    const struct {
        // Parts above 2 or below 0 are refused, and so are lumps outside the list: W_NumLumps() is
        // one past the last.
        int32_t lump, part;
    } refused[] = {{Lump("TITLE"), 3}, {Lump("TITLE"), -1}, {-1, 0}, {W_NumLumps(), 1}};
    for (const auto &r : refused)
        EXPECT_EQ(GL_SetRawImage(r.lump, r.part), 0u) << r.lump << " " << r.part;
    // smoothscr reaches both parts of the listed screen, not the patch.
    char name[] = "smoothscr", zero[] = "0";
    // The arguments are writable arrays because argv holds char pointers, which cannot point to
    // string literals in C++.
    char *argv[] = {name, zero};
    CCmdSmoothRaw(2, argv);
    EXPECT_EQ(Uploaded(info.texture[0]).parameters.at(QRL_MAG_FILTER), QRL_NEAREST);
    EXPECT_EQ(Uploaded(info.texture[1]).parameters.at(QRL_MAG_FILTER), QRL_NEAREST);
    EXPECT_EQ(Uploaded(patch).parameters.at(QRL_MAG_FILTER), QRL_LINEAR);
    GL_DeleteRawImages();
    EXPECT_EQ(fakeQrl.textures.size(), 1u);  // the patch's
    EXPECT_EQ(Info("TITLE").texture[1], 0u);
}

TEST_F(RawAndPatches, ShortAndLongRawLumpsAreReadWithinTheirRows)
{
    // HALF has 32,768 bytes, fewer than a full screen of 64,000, so its rows are counted as 32768
    // / 320 = 102 but read 256 bytes apart. LONG has 250 full rows, more than a screen can show.
    Start({{"HALF", RowsLump(256 * 128, 256)}, {"LONG", RowsLump(320 * 250, 320)}});
    // 32,768 bytes: 102 rows of 256; no second part is made for part 2.
    EXPECT_EQ(GL_SetRawImage(Lump("HALF"), 2), 0u);
    EXPECT_TRUE(fakeQrl.textures.empty());
    const uint32_t half = GL_SetRawImage(Lump("HALF"), 1);
    ASSERT_NE(half, 0u);
    EXPECT_EQ(Info("HALF").height, 102);
    const FakeQRLTexture &texture = Uploaded(half);
    EXPECT_EQ(texture.width, 256);
    EXPECT_EQ(texture.height, 128);
    for (int32_t y = 0; y < texture.height; y++)  // each row of one index: a 256 stride
        EXPECT_EQ(UploadedRGB(half, 255, y), UploadedRGB(half, 0, y)) << y;
    // The texture is 128 high, yet its last row shows index 101, the last of the 102 rows.
    EXPECT_EQ(UploadedRGB(half, 0, 127), PaletteRGB(101));
    EXPECT_EQ(UploadedRGB(Info("HALF").texture[1], 0, 0), PaletteRGB(0));  // no columns 256-319
    // 250 rows are held to 200.
    GL_SetRawImage(Lump("LONG"), 1);
    EXPECT_EQ(Info("LONG").height, 200);
    EXPECT_EQ(UploadedRGB(Info("LONG").texture[0], 0, 199), PaletteRGB(199));
    EXPECT_EQ(UploadedRGB(Info("LONG").texture[0], 0, 200), PaletteRGB(0));
}

TEST_F(RawAndPatches, PcxScreensAndReplacementsAreTrueColour)
{
    TestPicture full = Pic_Make(320, 200, 1, 0), small = Pic_Make(100, 50, 1, 0);
    for (TestPicture *pic : {&full, &small}) {
        // Palette entry i becomes (i, 255 - i, 9). A pixel's index can be read from its colour,
        // and the 9 in blue sets it apart from the black filling.
        pic->palette.clear();
        for (int i = 0; i < 256; i++)
            pic->palette.insert(pic->palette.end(), {(uint8_t)i, (uint8_t)(255 - i), 9});
    }
    auto lump = [](const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); };
    Start({{"FULLPCX", lump(Pcx_Build(full))}, {"SMALLPCX", lump(Pcx_Build(small))},
           {"REPLACED", ColumnsLump(200)}});
    Write("Data/Patches/REPLACED.tga", Tga_Build(Pic_Make(64, 32, 3)));
    CommandLine({"-nohighpat"});  // raw screens still take replacements
    const uint32_t pcx = GL_SetRawImage(Lump("FULLPCX"), 1);
    EXPECT_EQ(Uploaded(pcx).format, QRL_RGB);
    // Pixel 300 of the first row lies in the right part, at column 300 - 256 = 44.
    const uint8_t corner = full.pixels[0], right = full.pixels[300];
    EXPECT_EQ(UploadedRGB(pcx, 0, 0), (std::vector<uint8_t>{corner, (uint8_t)(255 - corner), 9}));
    EXPECT_EQ(UploadedRGB(Info("FULLPCX").texture[1], 300 - 256, 0),
              (std::vector<uint8_t>{right, (uint8_t)(255 - right), 9}));
    // A smaller PCX keeps its rows, at the top left.
    const uint32_t part = GL_SetRawImage(Lump("SMALLPCX"), 0);
    const uint8_t second = small.pixels[100];  // (0, 1)
    EXPECT_EQ(UploadedRGB(part, 0, 1), (std::vector<uint8_t>{second, (uint8_t)(255 - second), 9}));
    // The picture is 100 wide, so column 150 is black filling. It also fits into the first 256
    // columns, and no second texture is made.
    EXPECT_EQ(UploadedRGB(part, 150, 1), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(Info("SMALLPCX").texture[1], 0u);
    // A replacement is one texture, returned even when part 2 is asked for. The first width is the
    // full 320 and the second 0, so it covers the whole screen whatever its own size.
    const uint32_t replaced = GL_SetRawImage(Lump("REPLACED"), 2);
    EXPECT_EQ(Uploaded(replaced).width, 64);
    EXPECT_EQ(Info("REPLACED").width[0], 320);
    EXPECT_EQ(Info("REPLACED").width[1], 0);
    EXPECT_EQ(Info("REPLACED").height, 200);
    EXPECT_EQ(Info("REPLACED").texture[1], 0u);
}

TEST_F(RawAndPatches, WidePatchesSplitAtTheLargestTextureSide)
{
    // The limit is set in the fake library and in the renderer's own variable, so both agree on
    // 256.
    fakeQrl.caps.maxTextureSize = 256;
    glMaxTexSize = 256;
    Con_SetInteger("rend-tex-filter-mag", 0);
    // Each column is one post of 8 pixels from the top, coloured by its column number modulo 256.
    // The patch has no holes and needs no alpha.
    std::vector<PatchColumn> columns(300);
    for (int32_t x = 0; x < 300; x++)
        columns[x] = {{0, std::vector<uint8_t>(8, (uint8_t)(x & 0xFF))}};
    std::string wide = Tex_Patch(8, columns);
    // The offsets are signed 16-bit little-endian numbers in the patch header: 12 is stored as 12,
    // 0 and -3 as 0xFD, 0xFF. The table keeps them with the sign turned, as -12 and 3.
    wide[4] = 12, wide[5] = 0;                 // left offset
    wide[6] = (char)0xFD, wide[7] = (char)0xFF;  // top offset -3
    // In SMALL, column 0 has one pixel of two and column 1 has no post at all. These holes are
    // what makes its texture RGBA.
    Start({{"WIDE", wide}, {"SMALL", Tex_Patch(2, {{{0, {4}}}, {}})}});
    const uint32_t first = GL_SetPatch(Lump("WIDE"));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(boundTexture, first);
    const LumpTexInfo &info = Info("WIDE");
    EXPECT_EQ(info.width[0], 256);
    // 300 columns less the 256 of the first part leave 44.
    EXPECT_EQ(info.width[1], 44);
    EXPECT_EQ(info.height, 8);
    EXPECT_EQ(info.offsetX, -12);
    EXPECT_EQ(info.offsetY, 3);
    EXPECT_EQ(GL_GetOtherPart(Lump("WIDE")), info.texture[1]);
    EXPECT_EQ(Uploaded(first).width, 256);
    EXPECT_EQ(Uploaded(first).format, QRL_RGB);
    EXPECT_EQ(Uploaded(first).mipmaps, std::vector<int32_t>{0});
    EXPECT_EQ(Uploaded(first).parameters.at(QRL_MAG_FILTER), QRL_LINEAR);
    EXPECT_EQ(Uploaded(info.texture[1]).width, 64);  // 44 columns at their power of two
    // The magnifying filter was set to 0 above: the second part is NEAREST, while the first stays
    // LINEAR.
    EXPECT_EQ(Uploaded(info.texture[1]).parameters.at(QRL_MAG_FILTER), QRL_NEAREST);
    EXPECT_EQ(Uploaded(info.texture[1]).parameters.at(QRL_MIN_FILTER), QRL_NEAREST);
    EXPECT_EQ(UploadedRGB(first, 255, 0), PaletteRGB(255));
    EXPECT_EQ(UploadedRGB(info.texture[1], 0, 0), PaletteRGB(0));  // column 256
    // A narrow masked patch is one texture.
    const uint32_t small = GL_SetPatch(Lump("SMALL"));
    EXPECT_EQ(Uploaded(small).format, QRL_RGBA);
    EXPECT_EQ(GL_GetOtherPart(Lump("SMALL")), 0u);
    // A second request returns the same texture instead of making another.
    EXPECT_EQ(GL_SetPatch(Lump("SMALL")), small);
    EXPECT_EQ(GL_SetPatch(W_NumLumps()), 0u);
    EXPECT_EQ(GL_GetOtherPart(-1), 0u);
}

TEST_F(RawAndPatches, PatchReplacementsFollowTheirSourceAndOptions)
{
    // Without options a replacement is taken for the IWAD's patch alone; -pwadtex adds the PWAD's,
    // and -nohighpat wins over it. A replaced patch is 32 wide, otherwise its 10 columns go into a
    // texture of 16.
    const struct {
        std::vector<const char *> args;
        bool iwad, pwad;
    } cases[] = {{{}, true, false}, {{"-pwadtex"}, true, true}, {{"-nohighpat", "-pwadtex"}, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.args.size() << " options");
        CommandLine(c.args);
        Start({{"TITLEP", Tex_SolidPatch(10, 6, 3)}}, {{"PWADP", Tex_SolidPatch(10, 6, 3)}});
        Write("Data/Patches/TITLEP.tga", Tga_Build(Pic_Make(32, 16, 4)));
        // The -ck ending in the file name is accepted as well, and the patch is still found as
        // PWADP.
        Write("Data/Patches/PWADP-ck.tga", Tga_Build(Pic_Make(32, 16, 3)));
        EXPECT_EQ(Uploaded(GL_SetPatch(Lump("TITLEP"))).width, c.iwad ? 32 : 16);
        EXPECT_EQ(Uploaded(GL_SetPatch(Lump("PWADP"))).width, c.pwad ? 32 : 16);
        EXPECT_EQ(Info("TITLEP").width[0], 10);  // the patch's own width
        EXPECT_EQ(Info("TITLEP").height, 6);
        // A prepared patch keeps its texture, so each case needs a new session. The last SetUp is
        // matched by the fixture's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(RawAndPatches, MonochromePatchesTakeThePalettesNearestGrey)
{
    Start({{"GREY", Tex_SolidPatch(4, 4, 77)}});
    // Set before the patch is prepared, since the grey is worked into the texture as it is made.
    QX_SetInteger(EV_MONOCHROME_PATCHES, 1);
    EXPECT_EQ(QX_GetInteger(EV_MONOCHROME_PATCHES), 1);
    const uint8_t *nearest = GL_GetPal18To8();
    // The table has 6 bits a channel, so 63 in each of the three is its last entry, the palette's
    // nearest to white.
    const uint8_t white = nearest[63 + 63 * 64 + 63 * 4096];
    // One colour: its grey is the brightest, stretched to white.
    EXPECT_EQ(UploadedRGB(GL_SetPatch(Lump("GREY")), 3, 3), PaletteRGB(white));
    // Index 0 (0, 0, 255) is grey 85, index 77 (77, 154, 178) grey 144.
    uint8_t buffer[2] = {77, 0};
    GL_DeSaturatePatch(buffer, 2, 1);
    // The brightest grey, 144, is stretched to 255, and the others in proportion: 85 x 255 / 144 =
    // 150. The shift comes last and makes 6 bits of it, 37.
    const int32_t dim = 85 * 255 / 144 >> 2;
    EXPECT_EQ(buffer[0], white);
    EXPECT_EQ(buffer[1], nearest[dim + dim * 64 + dim * 4096]);
}

TEST_F(RawAndPatches, DamagedRawAndPatchLumpsAreRefusedWithoutReadingPastThem)
{
    std::string patch = Tex_SolidPatch(2, 2, 5);
    // 900 bytes keep the 128-byte PCX header, so the lump is still known as a PCX, but the pixels
    // end early.
    std::string cutPcx = [] {
        std::vector<uint8_t> bytes = Pcx_Build(Pic_Make(320, 200, 1));
        return std::string(bytes.begin(), bytes.begin() + 900);
    }();
    const struct {
        const char *name;
        std::string lump;
        bool raw;
        const char *message;
    } cases[] = {
        {"RAWTINY", std::string(100, 1), true,
         "GL_PrepareRawScreen: Raw screen RAWTINY is only 100 bytes long."},
        {"RAWNONE", "", true, "GL_PrepareRawScreen: Raw screen RAWNONE is only 0 bytes long."},
        {"PCXCUT", cutPcx, true, "PCX_Load: corrupt image!"},
        {"PATEMPTY", "", false, "GL_PreparePatch: Bad patch PATEMPTY: no header."},
        {"PATCUT", patch.substr(0, patch.size() - 2), false,
         "GL_PreparePatch: Bad patch PATCUT: column 1 runs past the end."},
        {"PATZERO", Tex_Patch(0, {}), false, ""},
    };
    Start(CaseLumps(cases));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Text left from an earlier case is dropped, so the message compared below belongs to this
        // lump.
        TakeConsoleText();
        EXPECT_EQ(c.raw ? GL_SetRawImage(Lump(c.name), 1) : GL_SetPatch(Lump(c.name)), 0u);
        EXPECT_EQ(Unwrapped(TakeConsoleText()), c.message);
    }
    // A refusal must come before the upload: no damaged lump may leave a texture behind.
    EXPECT_TRUE(fakeQrl.textures.empty());
}

// Every patch that PNAMES names and the full-screen pictures of a Freedoom
// WAD through the real plug-in, the wide ones split at 256.
class FreedoomPatches : public PluginTextureSession,
                        public testing::WithParamInterface<const char *> {};

TEST_P(FreedoomPatches, EveryPatchPreparesWithoutAMessage)
{
    testing::internal::CaptureStderr();
    if (!StartFreedoom(GetParam())) {
        // The capture has to be ended on this way out too, since only one capture of stderr can
        // run at a time.
        testing::internal::GetCapturedStderr();
        return;
    }
    // The limit is lowered before the first patch is prepared, so that pictures 320 wide have to
    // be split.
    glMaxTexSize = 256;
    std::string printed = Printed([&] {
        const uint8_t *pnames = (const uint8_t *)W_CacheLumpName("PNAMES", TAG_CACHE);
        // PNAMES is a 32-bit count followed by names of 8 bytes. The reader is given the lump's
        // length, and the loop also stops when it fails, so a count that is too large cannot run
        // on.
        ByteReader reader = Bytes_Reader(pnames, (size_t)W_LumpLength(W_GetNumForName("PNAMES")));
        const uint32_t count = Bytes_U32(&reader);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < count && !reader.failed; i++) {
            // Eight characters and the closing zero.
            char name[9];
            Bytes_Name(&reader, name, 8);
            names.push_back(name);
        }
        int32_t split = 0;
        for (const char *name : {"TITLEPIC", "INTERPIC", "CREDIT", "HELP1", "STBAR", "M_DOOM"})
            names.push_back(name);
        for (const std::string &name : names) {
            const int32_t lump = W_CheckNumForName(name.c_str());
            // A name may have no lump in this WAD, and such a name is passed over.
            if (lump < 0)
                continue;
            EXPECT_NE(GL_SetPatch(lump), 0u) << name;
            // Adds 1 for each patch that has a second part.
            split += GL_GetOtherPart(lump) != 0;
        }
        // Guards the test itself: with few names read, the loop would pass without having checked
        // much.
        EXPECT_GT(names.size(), 300u);
        EXPECT_GT(split, 0);  // the 320-wide pictures
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Wads, FreedoomPatches, testing::Values("freedoom2.wad", "freedm.wad"));

}  // namespace
