// Effect textures through the recording rendering library: the system set
// from the engine's generated data, lumps of the wrong size refused, light
// maps, detail instances and lumps, and reflection maps.
#include "fixtures/image_builder.h"
#include "gl_session.h"
#include "plugin_texture_session.h"
#include "core/m_util.h"
#include "core/qx_state.h"
#include "defs/def_data.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "render/gl_fxtex.h"
#include "render/r_data.h"

#include <filesystem>

namespace {

// A graphics session with the texture manager up over the palette WAD and
// the extra lumps, the data path set, and the definitions emptied after.
class EffectTextures : public GraphicsSession {
protected:
    // Not part of SetUp, because the tests need different lumps and one must run without the
    // texture manager. The log is emptied last, so a test sees the calls it causes and not those
    // of the start.
    void Start(std::vector<WadLump> lumps = {})
    {
        testing::internal::CaptureStdout();
        R_InitDataPaths();
        testing::internal::GetCapturedStdout();
        LoadPalette(lumps);
        GL_InitTextureManager();
        fakeQrl.log.clear();
    }
    void TearDown() override
    {
        // Textures go first, while the library and the definitions are still there:
        // GL_ClearSystemTextures also resets the texture names stored in the light definitions.
        // Tests that raise verbose rely on this to lower it.
        GL_ClearRuntimeEffectTextures();
        GL_ClearSystemTextures();
        Def_Destroy();
        verbose = 0;
        GraphicsSession::TearDown();
    }
    void Write(const std::string &rest, const std::vector<uint8_t> &bytes)
    {
        std::string path = temp.path + "/" + rest;
        // Makes the folders on the way to the file. The slash put in above guarantees that rfind
        // finds one.
        std::filesystem::create_directories(path.substr(0, path.rfind('/')));
        Wad_WriteBytes(path, bytes);
    }
    const FakeQRLTexture &Uploaded(uint32_t texture)
    {
        // The test goes on after this check fails, and the lookup below then adds an empty texture
        // under that name, which would also upset later counts.
        EXPECT_TRUE(fakeQrl.textures.count(texture)) << texture;
        return fakeQrl.textures[texture];
    }
};

std::string Bytes(size_t count, uint8_t value = 128)
{
    return std::string(count, (char)value);
}

// The engine's own data file and pictures, as the build draws them.
class GeneratedData : public EffectTextures {
protected:
    void SetUp() override
    {
        EffectTextures::SetUp();
        // The base folder is set before Start, which sets up the data paths. The engine's WAD
        // comes after Start, on top of the palette WAD.
        Util_SetBaseDir(QX_BASE_DIR);
        Start();
        // Start has ended its own capture by now; googletest allows one capture of stdout at a
        // time.
        testing::internal::CaptureStdout();
        ASSERT_EQ(W_AddFile(QX_BASE_DIR "/Data/Quellmar.wad", 0), 1);
        testing::internal::GetCapturedStdout();
    }
};

} // namespace

TEST_F(GeneratedData, EverySystemTextureLoads)
{
    GL_LoadSystemTextures(1);
    uint32_t dynamic = GL_DynamicLightTexture();
    ASSERT_NE(dynamic, 0u);
    const FakeQRLTexture &light = Uploaded(dynamic);
    EXPECT_EQ(light.format, QRL_LUMINANCE_A8);
    EXPECT_EQ(light.width, 64);
    EXPECT_EQ(light.mipmaps, std::vector<int32_t>{0});
    // White, with the lump as alpha inside a clear rim.
    ASSERT_EQ(light.pixels.size(), 2u * 64 * 64);
    // The format keeps its two channels apart: 4096 bytes of luminance, then 4096 of alpha. 4096 +
    // 64 * 32 + 63 is thus the alpha at the right edge of row 32, and + 32 instead of + 63 is the
    // middle of that row.
    EXPECT_EQ(light.pixels[0], 255);
    EXPECT_EQ(light.pixels[4096 + 0], 0);
    EXPECT_EQ(light.pixels[4096 + 64 * 32 + 63], 0);
    EXPECT_GT(light.pixels[4096 + 64 * 32 + 32], 200);
    EXPECT_EQ(light.parameters.at(QRL_WRAP_S), QRL_CLAMP);
    EXPECT_EQ(light.parameters.at(QRL_MAG_FILTER), QRL_LINEAR);
    // The upload has to fall between switching one state off and switching it on again.
    ExpectInOrder(FakeQRL_LogFrom(0), {"QR_Disable 0x5010", "QR_TexImage 0x1011 64 64 0",
                                       "QR_Enable 0x5010"});

    // The gradient repeats along S, while the two others are clamped; along T the three are
    // clamped alike.
    const struct {
        int32_t which, wrapS;
    } bands[] = {{LST_GRADIENT, QRL_REPEAT}, {LST_RADIO_CO, QRL_CLAMP}, {LST_RADIO_CC, QRL_CLAMP}};
    for (const auto &band : bands) {
        uint32_t texture = GL_SetLightTexture(band.which);
        ASSERT_NE(texture, 0u) << band.which;
        const FakeQRLTexture &uploaded = Uploaded(texture);
        EXPECT_EQ(uploaded.format, QRL_LUMINANCE_A8) << band.which;  // white with grey alpha
        EXPECT_EQ(uploaded.width, 64) << band.which;
        EXPECT_EQ(uploaded.parameters.at(QRL_WRAP_S), band.wrapS) << band.which;
        EXPECT_EQ(uploaded.parameters.at(QRL_WRAP_T), QRL_CLAMP) << band.which;
        // A second request must return the stored name and not upload again.
        EXPECT_EQ(GL_SetLightTexture(band.which), texture) << "made once";
    }
    // An index past the last light texture gives 0 and does not stop the program, unlike a missing
    // lump.
    EXPECT_EQ(GL_SetLightTexture(4), 0u);

    // The raw lumps hold one byte per texel, so the sides follow from their sizes: 64 * 64 = 4096
    // for the first two and 128 * 128 = 16384 for the third.
    const int32_t sides[NUM_FLARE_TEXTURES] = {64, 64, 128};
    for (int32_t i = 0; i < NUM_FLARE_TEXTURES; i++) {
        uint32_t texture = GL_PrepareFlareTexture(i);
        ASSERT_NE(texture, 0u) << i;
        EXPECT_EQ(Uploaded(texture).format, QRL_LUMINANCE) << i;
        EXPECT_EQ(Uploaded(texture).width, sides[i]) << i;
        EXPECT_EQ(Uploaded(texture).parameters.at(QRL_MIN_FILTER), QRL_NEAREST) << i;
        // Preparing a flare also leaves its size in curTexInfo.
        EXPECT_EQ(curTexInfo.width, (float)sides[i]) << i;
    }
    EXPECT_EQ(GL_PrepareFlareTexture(3), 0u);
    EXPECT_EQ(GL_PrepareFlareTexture(-1), 0u);

    // The UI pictures are found in the Graphics class as they are stored.
    for (const char *name : {"Mouse", "BoxCorner", "BoxFill", "BoxShade", "Hint", "Logo"}) {
        uint32_t texture = GL_LoadGraphics(name, 0);
        ASSERT_NE(texture, 0u) << name;
        EXPECT_EQ(Uploaded(texture).format, QRL_RGBA) << name;
    }
    EXPECT_NE(GL_LoadGraphics("Background", 1), 0u);

    GL_ClearSystemTextures();
    // Clearing has to do both: forget the stored name and delete the texture in the library. A
    // name kept after the deletion would be bound later without a picture.
    EXPECT_EQ(GL_DynamicLightTexture(), 0u);
    EXPECT_FALSE(fakeQrl.textures.count(dynamic));
}

TEST_F(EffectTextures, NothingLoadsBeforeTheTextureManager)
{
    // Start is left out on purpose, so the texture manager is not up and the call must not reach
    // the library.
    GL_LoadSystemTextures(1);
    EXPECT_TRUE(fakeQrl.log.empty());
}

TEST_F(EffectTextures, LightAndFlareLumpsOfAnotherSizeAreRefused)
{
    // The size must match exactly: 4095 is one byte short, and 16384 is refused although it would
    // make a square of 128. XLIGHT leaves DLIGHT missing, and the last case supplies FLARE while
    // flare 2 needs another lump.
    const struct {
        const char *lump;
        size_t size;
        int32_t flare;  // -1: the dynamic light
        const char *message;
    } cases[] = {
        {"DLIGHT", 4095, -1, "GL_SetLightTexture: DLIGHT has 4095 bytes; it must have 4096"},
        {"DLIGHT", 16384, -1, "GL_SetLightTexture: DLIGHT has 16384 bytes; it must have 4096"},
        {"DLIGHT", 0, -1, "GL_SetLightTexture: DLIGHT has 0 bytes"},
        {"XLIGHT", 4096, -1, "GL_SetLightTexture: DLIGHT not found"},
        {"FLARE", 4097, 0, "GL_PrepareFlareTexture: FLARE has 4097 bytes; it must have 4096"},
        {"BRFLARE", 64, 1, "GL_PrepareFlareTexture: BRFLARE has 64 bytes"},
        {"BIGFLARE", 4096, 2, "GL_PrepareFlareTexture: BIGFLARE has 4096 bytes; it must have 16384"},
        {"FLARE", 4096, 2, "GL_PrepareFlareTexture: flare texture 2 not found!"},
    };
    int32_t n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The first case brings up the texture manager through Start. Later ones just load a new
        // palette WAD, under its own file name: n is already raised, so the second case writes
        // case2.wad.
        if (!n++)
            Start({{c.lump, Bytes(c.size)}});
        else
            LoadPalette({{c.lump, Bytes(c.size)}}, ("case" + std::to_string(n) + ".wad").c_str());
        // EXPECT_DEATH runs the call in a child process, so this one survives it. The message is a
        // regular expression matched against the child's error output.
        if (c.flare < 0)
            EXPECT_DEATH(GL_SetLightTexture(LST_DYNAMIC), c.message);
        else
            EXPECT_DEATH(GL_PrepareFlareTexture(c.flare), c.message);
        // Empties the lump directory, or a DLIGHT from an earlier case would still be found by the
        // case that needs it missing.
        W_Reset();
    }
}

TEST_F(EffectTextures, LightMapsFallBackToTheDynamicLight)
{
    // The dynamic light is the fallback for the maps below, so its lump must be there and have the
    // right size.
    Start({{"DLIGHT", Bytes(4096)}});
    // Fully opaque RGB: it becomes white with its brightness as alpha.
    TestPicture bright = Pic_Make(4, 2, 3);
    Write("Data/LightMaps/Lamp.tga", Tga_Build(bright));
    int32_t first = QEF_AddLight(&qxDefs, "S1");
    int32_t second = QEF_AddLight(&qxDefs, "S2");
    // The three maps take the three ways a name can go: a dash means no texture, an unknown file
    // gives the dynamic light, and a known one its own texture.
    std::strcpy(qxDefs.lights[first].topMap.name, "-");
    std::strcpy(qxDefs.lights[first].sideMap.name, "Missing");
    std::strcpy(qxDefs.lights[first].bottomMap.name, "Lamp");
    std::strcpy(qxDefs.lights[second].sideMap.name, "lamp");  // case-blind
    int32_t decor = QEF_AddDecoration(&qxDefs);
    DecorationDefinition &decoration = qxDefs.decorations[decor];
    // A colour makes this light lit. The second one stays black, which ends the list, so its map
    // must remain unloaded.
    decoration.lights[0].color[0] = 1;
    std::strcpy(decoration.lights[0].topMap.name, "Lamp");
    std::strcpy(decoration.lights[1].topMap.name, "Lamp");  // after the first unlit one

    GL_LoadSystemTextures(1);
    uint32_t dynamic = GL_DynamicLightTexture();
    const LightDefinition &light = qxDefs.lights[first];
    EXPECT_EQ(light.topMap.texture, 0u);
    EXPECT_EQ(light.sideMap.texture, dynamic);
    EXPECT_EQ(qxDefs.lights[second].bottomMap.texture, dynamic);  // no name: the default
    uint32_t lamp = light.bottomMap.texture;
    ASSERT_NE(lamp, dynamic);
    // Lamp and lamp name one file, so both definitions must share a single texture.
    EXPECT_EQ(qxDefs.lights[second].sideMap.texture, lamp);
    EXPECT_EQ(decoration.lights[0].topMap.texture, lamp);
    EXPECT_EQ(decoration.lights[1].topMap.texture, 0u);

    const FakeQRLTexture &uploaded = Uploaded(lamp);
    EXPECT_EQ(uploaded.format, QRL_LUMINANCE_A8);
    // Eight texels of two bytes, the luminance bytes first and the alpha bytes after them.
    ASSERT_EQ(uploaded.pixels.size(), 16u);
    for (size_t i = 0; i < 8; i++) {
        const uint8_t *rgb = &bright.pixels[i * 3];
        EXPECT_EQ(uploaded.pixels[i], 255) << i;
        // The alpha is the plain mean of the three colours, rounded down.
        EXPECT_EQ(uploaded.pixels[8 + i], (rgb[0] + rgb[1] + rgb[2]) / 3) << i;
    }

    GL_ClearSystemTextures();
    // The definitions must not keep the names of deleted textures. This covers the maps that fell
    // back to the dynamic light as well as those with a file of their own.
    EXPECT_EQ(light.bottomMap.texture, 0u);
    EXPECT_EQ(light.sideMap.texture, 0u);
    EXPECT_FALSE(fakeQrl.textures.count(lamp));
    EXPECT_FALSE(fakeQrl.textures.count(dynamic));
}

TEST_F(EffectTextures, DetailInstancesAreSharedByRoundedContrast)
{
    Start();
    // The values are halved before the call: 0.5 and 0.52 share an instance, 0.5 and 0.6 do not,
    // and 0.25 and 0.27 do.
    const struct {
        float a, b;
        bool shared;
    } cases[] = {{1.0f, 1.04f, true}, {1.0f, 1.2f, false}, {0.5f, 0.54f, true}};
    for (const auto &c : cases) {
        DetailTexture *a = GL_GetDetailInstance(3, c.a * 0.5f, nullptr);
        DetailTexture *b = GL_GetDetailInstance(3, c.b * 0.5f, nullptr);
        EXPECT_EQ(a == b, c.shared) << c.a << " " << c.b;
    }
    // An instance is found by lump, contrast and file name together. The name is compared without
    // case, and no name differs from a name.
    EXPECT_EQ(GL_GetDetailInstance(-1, 0.5f, "Rock"), GL_GetDetailInstance(-1, 0.5f, "ROCK"));
    EXPECT_NE(GL_GetDetailInstance(-1, 0.5f, "Rock"), GL_GetDetailInstance(-1, 0.5f, nullptr));
    EXPECT_NE(GL_GetDetailInstance(4, 0.5f, nullptr), GL_GetDetailInstance(3, 0.5f, nullptr));
    // The instance keeps its own copy of the file name.
    char name[] = "Grit";
    DetailTexture *grit = GL_GetDetailInstance(-1, 0.5f, name);
    // If the instance held on to the caller's buffer it would now read Sand, and the search for
    // GRIT would make a new instance.
    std::strcpy(name, "Sand");
    EXPECT_EQ(GL_GetDetailInstance(-1, 0.5f, "GRIT"), grit);
}

TEST_F(EffectTextures, DetailLumpsUploadByTheirSize)
{
    TestPicture pcx = Pic_Make(16, 8, 1);
    // The palette of an 8-bit PCX needs its 256 entries of three bytes; a grey ramp fills them.
    for (int i = 0; i < 256; i++)
        pcx.palette.insert(pcx.palette.end(), {(uint8_t)i, (uint8_t)i, (uint8_t)i});
    std::vector<uint8_t> pcxBytes = Pcx_Build(pcx);
    // Raw lumps are told apart by size alone: 256 * 256, 128 * 128 and 64 * 64 bytes. D8K fits
    // none of these and is no picture either.
    Start({{"D256", Bytes(65536)}, {"D128", Bytes(16384)}, {"D64", Bytes(4096)},
           {"D8K", Bytes(8192)}, {"DPCX", std::string(pcxBytes.begin(), pcxBytes.end())}});
    const struct {
        const char *lump;
        int32_t format, width, height;
    } cases[] = {{"D256", QRL_LUMINANCE, 256, 256}, {"D128", QRL_LUMINANCE, 128, 128},
                 {"D64", QRL_LUMINANCE, 64, 64}, {"DPCX", QRL_RGB, 16, 8}};
    for (const auto &c : cases) {
        uint32_t texture = GL_LoadDetailTexture(W_CheckNumForName(c.lump), 1, nullptr);
        ASSERT_NE(texture, 0u) << c.lump;
        const FakeQRLTexture &uploaded = Uploaded(texture);
        EXPECT_EQ(uploaded.format, c.format) << c.lump;
        EXPECT_EQ(uploaded.width, c.width) << c.lump;
        EXPECT_EQ(uploaded.height, c.height) << c.lump;
        // The mipmap argument is the grey kind instead of a plain 0 or 1; its strength is set
        // apart from the upload and checked after the loop.
        EXPECT_EQ(uploaded.mipmaps, std::vector<int32_t>{QRL_GREY_MIPMAP}) << c.lump;
        EXPECT_EQ(uploaded.parameters.at(QRL_MIN_FILTER), QRL_LINEAR_MIPMAP_LINEAR) << c.lump;
        EXPECT_EQ(uploaded.parameters.at(QRL_WRAP_T), QRL_REPEAT) << c.lump;
        // The same lump at the same strength must come from its instance and not be uploaded
        // again.
        EXPECT_EQ(GL_LoadDetailTexture(W_CheckNumForName(c.lump), 1, nullptr), texture);
    }
    // Half of 255 is 127.5, cut to 127.
    EXPECT_EQ(fakeQrl.integers[QRL_GREY_MIPMAP], 127);  // strength 1 x 0.5

    // The message below is compared as a whole, so older console text has to go first.
    TakeConsoleText();
    testing::internal::CaptureStdout();
    EXPECT_EQ(GL_LoadDetailTexture(W_CheckNumForName("D8K"), 1, nullptr), 0u);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TakeConsoleText(), "GL_LoadDetailTexture: Must be 256x256, 128x128 or 64x64.\n");
    EXPECT_EQ(GL_LoadDetailTexture(-1, 1, nullptr), 0u);

    fakeQrl.caps.texImageResult = 0;
    // Strength 2 asks for a new instance. At strength 1 the texture made in the loop would be
    // returned and the failing upload would not be tried. The name is padded to eight characters
    // and followed by a space, and the brackets are escaped for the regular expression.
    EXPECT_DEATH(GL_LoadDetailTexture(W_CheckNumForName("DPCX"), 2, nullptr),
                 "GL_LoadDetailTexture: DPCX     \\(16x8\\): not powers of two");
    fakeQrl.caps.texImageResult = 1;

    verbose = 1;
    testing::internal::CaptureStdout();
    GL_ClearRuntimeEffectTextures();
    testing::internal::GetCapturedStdout();
    // The loop accounts for four instances, its repeated loads add none, and one more comes from
    // the refused calls. DPCX at strength 2 ran in the death test's child process, so it does not
    // count here.
    EXPECT_NE(TakeConsoleText().find("GL_ClearRuntimeTextures: 5 detail texture instances.\n"),
              std::string::npos);
}

TEST_F(EffectTextures, TheNewestDetailOfAFlatIsFound)
{
    // The two detail lumps differ in size, so the width of the uploaded texture tells which one
    // was used.
    Start({{"FLOOR1", Bytes(4096)}, {"FLOOR2", Bytes(4096)}, {"DETAILA", Bytes(4096)},
           {"DETAILB", Bytes(16384)}});
    Write("Data/Textures/Grain.tga", Tga_Build(Pic_Make(8, 8, 3)));
    // Later entries are newer. FLOOR1 has three, the newest without a lump, so the search must
    // step back to index 1. The last entry's flat does not exist; a lookup with -1 must not take
    // it for a match.
    const struct {
        const char *file;
        int32_t isFile;
        const char *flat;
    } details[] = {{"DETAILA", 0, "FLOOR1"}, {"DETAILB", 0, "FLOOR1"}, {"NOLUMP", 0, "FLOOR1"},
                   {"Grain", 1, "FLOOR2"}, {"DETAILA", 0, "NOFLAT"}};
    for (const auto &d : details) {
        int32_t i = QEF_AddDetail(&qxDefs, d.file);
        // Marks Grain as a picture file in the textures folder; the other names are lumps.
        qxDefs.details[i].isFile = d.isFile;
        std::strcpy(qxDefs.details[i].flat, d.flat);
    }
    testing::internal::CaptureStdout();
    // Resolves the names to lump numbers, so the definitions and the WAD have to be complete by
    // now. The table's items stand in the order of the definitions.
    Def_BuildDetailTable();
    testing::internal::GetCapturedStdout();

    DetailDefinition *found = nullptr;
    uint32_t texture = GL_GetDetailTexture(W_CheckNumForName("FLOOR1"), 0, &found);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(found, &qxDefs.details[1]);  // the lumpless newer one is passed over
    EXPECT_EQ(Uploaded(texture).width, 128);
    EXPECT_EQ(detailInfoTable.items[1].texture, texture);
    // DETAILA is a detail's own lump and no definition's flat, so nothing is found. The call also
    // shows that the last argument may be null.
    EXPECT_EQ(GL_GetDetailTexture(W_CheckNumForName("DETAILA"), 0, nullptr), 0u);

    // An unresolved flat name matches no surface.
    EXPECT_EQ(GL_GetDetailTexture(-1, 0, nullptr), 0u);
    uint32_t grain = GL_GetDetailTexture(W_CheckNumForName("FLOOR2"), 0, &found);
    ASSERT_NE(grain, 0u);
    EXPECT_EQ(found, &qxDefs.details[3]);
    EXPECT_EQ(Uploaded(grain).mipmaps, std::vector<int32_t>{QRL_GREY_MIPMAP});
    EXPECT_EQ(Uploaded(grain).parameters.at(QRL_WRAP_S), QRL_REPEAT);

    GL_ClearRuntimeEffectTextures();
    // The table has its own copy of the texture name, which must be reset along with the instance.
    EXPECT_EQ(detailInfoTable.items[1].texture, 0u);
    EXPECT_FALSE(fakeQrl.textures.count(texture));
}

TEST_F(EffectTextures, ReflectionMapsLoadIntoTheirOwners)
{
    Start();
    // Three channels for the shiny map and four for the mask.
    Write("Data/LightMaps/Shine.tga", Tga_Build(Pic_Make(8, 8, 3)));
    Write("Data/LightMaps/Mask.tga", Tga_Build(Pic_Make(8, 8, 4)));
    // Definitions can share maps through their owner pointers. The first owns its maps, the second
    // borrows them, and the third names a file that does not exist and has no mask owner.
    ReflectionDefinition owner = {}, user = {}, lost = {};
    std::strcpy(owner.shinyMap, "Shine");
    std::strcpy(owner.maskMap, "Mask");
    owner.shinyOwner = owner.maskOwner = &owner;
    user.shinyOwner = user.maskOwner = &owner;
    std::strcpy(lost.shinyMap, "Gone");
    lost.shinyOwner = &lost;

    EXPECT_EQ(GL_LoadReflectionMap(nullptr), 0);
    ReflectionDefinition none = {};
    // Without an owner for either map there is nothing to load, and the answer is 0, as for null.
    EXPECT_EQ(GL_LoadReflectionMap(&none), 0);
    EXPECT_EQ(GL_LoadReflectionMap(&user), 1);
    ASSERT_NE(owner.shinyTexture, 0u);
    ASSERT_NE(owner.maskTexture, 0u);
    // The textures are stored in the owner; the borrower keeps 0 and has to reach them through its
    // owner pointers.
    EXPECT_EQ(user.shinyTexture, 0u);
    EXPECT_EQ(Uploaded(owner.shinyTexture).mipmaps, std::vector<int32_t>{0});
    EXPECT_EQ(Uploaded(owner.maskTexture).mipmaps, std::vector<int32_t>{1});
    size_t made = fakeQrl.textures.size();
    // Loading through the owner finds both textures present, so the count of textures must not
    // grow.
    EXPECT_EQ(GL_LoadReflectionMap(&owner), 1);
    EXPECT_EQ(fakeQrl.textures.size(), made);

    verbose = 1;
    TakeConsoleText();
    testing::internal::CaptureStdout();
    // A missing file still gives 1: the result does not promise a texture. The message is looked
    // for with verbose at 1.
    EXPECT_EQ(GL_LoadReflectionMap(&lost), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(TakeConsoleText().find("GL_LoadReflectionMap: Gone not found!\n"), std::string::npos);

    GL_DeleteReflectionMaps(&owner);
    EXPECT_EQ(owner.shinyTexture, 0u);
    EXPECT_EQ(owner.maskTexture, 0u);
    // Two textures go, the owner's pair; the failed load added none to the count.
    EXPECT_EQ(fakeQrl.textures.size(), made - 2);
}

// The generated data through the real plug-in on the offscreen window.
class GeneratedDataOnTheLibrary : public PluginTextureSession {
protected:
    // The textures have to be deleted before the base class ends its session, while the library
    // can still take the calls.
    void TearDown() override
    {
        GL_ClearRuntimeEffectTextures();
        GL_ClearSystemTextures();
        PluginTextureSession::TearDown();
    }
};

TEST_F(GeneratedDataOnTheLibrary, EverySystemTextureUploadsWithoutAMessage)
{
    Util_SetBaseDir(QX_BASE_DIR);
    ASSERT_EQ(Load({{"PLAYPAL", TestPalette()}}, "IWAD"), 1);
    Printed([&] {
        R_InitDataPaths();
        // Inside the lambda a failed ASSERT leaves just the lambda, and the test goes on.
        ASSERT_EQ(W_AddFile(QX_BASE_DIR "/Data/Quellmar.wad", 0), 1);
        GL_InitTextureManager();
    });
    // Standard error is captured besides what Printed collects, so a message from the library by
    // either way fails the test.
    testing::internal::CaptureStderr();
    std::string printed = Printed([&] {
        GL_LoadSystemTextures(1);
        for (int32_t i = 0; i < NUM_LIGHT_TEXTURES; i++)
            EXPECT_NE(GL_SetLightTexture(i), 0u) << i;
        for (int32_t i = 0; i < NUM_FLARE_TEXTURES; i++)
            EXPECT_NE(GL_PrepareFlareTexture(i), 0u) << i;
        for (const char *name : {"Mouse", "BoxCorner", "BoxFill", "BoxShade", "Hint", "Logo"}) {
            uint32_t texture = GL_LoadGraphics(name, 0);
            EXPECT_NE(texture, 0u) << name;
            // Each picture is deleted as soon as it is checked, so the real library does not
            // gather them.
            qrl.QR_DeleteTextures(1, &texture);
        }
        uint32_t background = GL_LoadGraphics("Background", 1);
        EXPECT_NE(background, 0u);
        qrl.QR_DeleteTextures(1, &background);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
