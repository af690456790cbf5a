// Wall textures, flats and sky buffers: a composition worked out by hand,
// the post rule of tall patches, the masked test, a table of damaged
// patches, flats, sky buffers, -bigmtex, outlines, the colour helpers and
// the preparers' current-texture record.
#include "texture_session.h"

#include "core/z_zone.h"
#include "fixtures/fake_qrl.h"
#include "fixtures/freedoom.h"
#include "fixtures/golden_image.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Checks how indexed texture images are put together from patches, flats and skies, with expected
// texels and colours worked out by hand for small inputs. A typical test turns literal posts into
// lumps, loads them through the session fixture, calls a builder or preparer, and compares the
// picture, the printed messages or the shared curTexInfo record. Composed wall buffers hold the
// palette indices first and one alpha per texel after them, and the helpers here rely on that
// layout. Tests that load several sets of lumps in a loop tear the session down and set it up
// again between rounds. The last tests run the same code over real WADs when these can be found.
#define GOLDEN_DIR QX_SOURCE_DIR "/Tests/render/golden"

namespace {

// The buffer as rows of characters: the index as a digit (or letter), '.'
// where the alpha is 0.
std::vector<std::string> Picture(const uint8_t *buffer, int32_t width, int32_t height)
{
    // The index is taken modulo 36, so 36 prints as 0 again. Pictures tell texels apart only while
    // their indices stay below 36.
    const char *digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> rows;
    for (int32_t r = 0; r < height; r++) {
        std::string row;
        for (int32_t c = 0; c < width; c++) {
            size_t at = (size_t)r * width + c;
            // The alpha of a texel lies width * height bytes after its index. In a 2 x 2 buffer,
            // the texel in column 1 of row 1 has its index at 3 and its alpha at 7.
            row += buffer[(size_t)width * height + at] ? digits[buffer[at] % 36] : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Picture(const TextureImage &image)
{
    return Picture(image.pixels.data(), image.width, image.height);
}

// A patch of width x height texels of one index with a hole at each of
// the given (column, row) places.
std::string HoledPatch(int32_t width, int32_t height, uint8_t index,
                       const std::vector<std::pair<int32_t, int32_t>> &holes)
{
    // A column can have one hole at most: if two places name the same column, the later one wins.
    // Callers that want several transparent texels must spread them over different columns.
    std::vector<PatchColumn> columns(width);
    for (int32_t c = 0; c < width; c++) {
        int32_t hole = -1;
        for (const auto &h : holes)
            hole = h.first == c ? h.second : hole;
        if (hole < 0) {
            columns[c] = {{0, std::vector<uint8_t>(height, index)}};
            continue;
        }
        // The hole is simply the gap between two posts. With height 4 and a hole at row 1, the
        // posts are row 0 alone and rows 2 to 3. A hole in the first or last row leaves just one
        // post, because the empty one is not added.
        if (hole > 0)
            columns[c].push_back({0, std::vector<uint8_t>(hole, index)});
        // The start row hole + 1 is greater than the first post's top of 0, so the post rule reads
        // it as an absolute row.
        if (hole + 1 < height)
            columns[c].push_back({hole + 1, std::vector<uint8_t>(height - hole - 1, index)});
    }
    return Tex_Patch(height, columns);
}

// The lumps of a texture WAD: the palette, the patches named in order and
// TEXTURE1 with "-" first.
std::vector<WadLump> TextureWad(const std::vector<std::pair<std::string, std::string>> &patches,
                                std::vector<TextureDef> textures)
{
    // The order of the patches matters: the third number of a texture's patch entry is the
    // position in this list, as in {6, -2, 2} for the third patch placed at column 6, row -2.
    std::vector<std::string> names;
    std::vector<WadLump> lumps = {{"PLAYPAL", WallTestPalette()}};
    for (const auto &patch : patches) {
        names.push_back(patch.first);
        lumps.push_back({patch.first, patch.second});
    }
    // The extra entry takes number 0, so the first texture a test passes in is number 1. The
    // vector is taken by value, which leaves the caller's list as it was.
    textures.insert(textures.begin(), TextureDef{"-", 1, 1, {}});
    lumps.push_back({"PNAMES", Tex_PatchNames(names)});
    lumps.push_back({"TEXTURE1", Tex_TextureLump(textures)});
    return lumps;
}

using WallTextureTest = TextureSession;

TEST_F(WallTextureTest, OverlappingCutAndTallPatchesComposeAsDrawnByHand)
{
    // A column of three posts: rows 1, then 1 + 1 (not below the last top:
    // relative), then 4 (below: absolute).
    std::string tall = Tex_Patch(5, {{{1, {4}}, {1, {5, 5}}, {4, {6}}}});
    // Later patches cover earlier ones. P2 starts at (2, 2) and hides the lower right quarter of
    // P1. P3 starts two rows above the top and is three columns wide at column 6, so only its
    // lower two rows and first two columns remain. P4 is drawn last in column 5: 4 in row 1, 5 in
    // rows 2 and 3, and 6 in row 4, with P2 showing again in row 5.
    LoadTextures(TextureWad({{"P1", Tex_SolidPatch(4, 4, 1)},
                             {"P2", Tex_SolidPatch(4, 4, 2)},
                             {"P3", Tex_SolidPatch(3, 4, 3)},
                             {"P4", tall}},
                            {{"COMP", 8, 6, {{0, 0, 0}, {2, 2, 1}, {6, -2, 2}, {5, 0, 3}}}}));
    // The build runs inside Printed so that the empty string also proves it gave no message. A
    // failed ASSERT leaves only the lambda, and the comparison of the printed text still runs.
    EXPECT_EQ(Printed([] {
                  TextureImage image;
                  ASSERT_EQ(GL_BuildWallTexture(1, &image), 1);
                  EXPECT_EQ(image.masked, 1);
                  EXPECT_EQ(Picture(image), (std::vector<std::string>{
                                                "1111..33",
                                                "1111.433",
                                                "112225..",
                                                "112225..",
                                                "..2226..",
                                                "..2222..",
                                            }));
              }),
              "");
}

TEST_F(WallTextureTest, APostNotBelowThePreviousTopIsRelative)
{
    // The first post starts at row 100. A second delta of 10 is not greater, so it is added: 100 +
    // 10 = 110. A delta of 120 is greater and stands as it is. An equal delta of 100 counts as
    // relative too and gives 200.
    const struct {
        int32_t secondDelta, row;
    } cases[] = {{10, 110}, {120, 120}, {100, 200}};
    for (const auto &c : cases) {
        std::string patch = Tex_Patch(240, {{{100, {7}}, {c.secondDelta, {8}}}});
        std::vector<uint8_t> buffer(240 * 2);
        GL_BufferTexture(buffer.data(), 1, 240, (const uint8_t *)patch.data(), patch.size(), 0, 0, 0,
                         nullptr, 0);
        EXPECT_EQ(buffer[100], 7);
        EXPECT_EQ(buffer[c.row], 8) << c.secondDelta;
        // The buffer is one column of 240 texels, so the alphas start at 240 and the row can be
        // used directly as an offset.
        EXPECT_EQ(buffer[240 + c.row], 255) << c.secondDelta;
    }
}

TEST_F(WallTextureTest, LargeBuffersTolerateTwoTransparentTexels)
{
    // At 256 x 128 two transparent texels still count as unmasked and the third tips the result.
    // The other sizes get no such allowance, not even 256 x 127, so a single hole makes them
    // masked.
    const struct {
        int32_t width, height, holes, masked;
    } cases[] = {{256, 128, 0, 0}, {256, 128, 2, 0}, {256, 128, 3, 1},
                 {64, 128, 1, 1},  {128, 200, 1, 1}, {256, 127, 1, 1}};
    for (const auto &c : cases) {
        // The holes go to columns 0, 3 and 6, one per column, because HoledPatch keeps only one
        // hole in each.
        std::vector<std::pair<int32_t, int32_t>> holes;
        for (int32_t h = 0; h < c.holes; h++)
            holes.push_back({h * 3, 5 + h});
        std::string patch = HoledPatch(c.width, c.height, 9, holes);
        std::vector<uint8_t> buffer((size_t)c.width * c.height * 2);
        EXPECT_EQ(GL_BufferTexture(buffer.data(), c.width, c.height, (const uint8_t *)patch.data(),
                                   patch.size(), 0, 0, 0, nullptr, 1),
                  c.masked)
            << c.width << "x" << c.height << " with " << c.holes;
        // The last argument asks for the masked test. With 0 the function returns 0 however many
        // holes there are, so a caller that needs the answer must pass 1.
        EXPECT_EQ(GL_BufferTexture(buffer.data(), c.width, c.height, (const uint8_t *)patch.data(),
                                   patch.size(), 0, 0, 0, nullptr, 0),
                  0);
    }
}

TEST_F(WallTextureTest, ZeroMasksAndColourTablesApplyPerTexel)
{
    // Column 0 holds 0 above 1 and column 1 holds 2 above 0, so index 0 appears once in each row
    // and column.
    std::string patch = Tex_Patch(2, {{{0, {0, 1}}}, {{0, {2, 0}}}});
    // The table maps 0 to 0 and adds 10 to the rest: 1 becomes 11, printed as b, and 2 becomes 12,
    // printed as c. Keeping 0 at 0 leaves the zero mask the same texels to drop whether it looks
    // before or after the table.
    uint8_t table[256];
    for (int32_t i = 0; i < 256; i++)
        table[i] = (uint8_t)(i ? i + 10 : 0);
    std::vector<uint8_t> buffer(2 * 2 * 2);
    GL_BufferTexture(buffer.data(), 2, 2, (const uint8_t *)patch.data(), patch.size(), 0, 0, 1,
                     table, 0);
    EXPECT_EQ(Picture(buffer.data(), 2, 2), (std::vector<std::string>{".c", "b."}));
    // Both halves are cleared so that no index or alpha from the masked draw can pass for a result
    // of the second one.
    std::fill(buffer.begin(), buffer.end(), 0);
    GL_BufferTexture(buffer.data(), 2, 2, (const uint8_t *)patch.data(), patch.size(), 0, 0, 0,
                     nullptr, 0);
    // Without the zero mask, index 0 is an ordinary opaque colour and prints as 0, not as a dot.
    EXPECT_EQ(Picture(buffer.data(), 2, 2), (std::vector<std::string>{"02", "10"}));
}

// A patch in a block of exactly its size, so that a read past its end is
// a heap overflow.
struct ExactPatch {
    explicit ExactPatch(const std::string &bytes)
        : data(new uint8_t[bytes.size() + 1]), size(bytes.size())
    {
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    std::unique_ptr<uint8_t[]> data;
    size_t size;
};

std::string WithByte(std::string bytes, size_t offset, uint8_t value)
{
    bytes[offset] = (char)value;
    return bytes;
}

TEST_F(WallTextureTest, DamagedPatchesAreNeverDrawn)
{
    // Width, height and the two origins take 8 bytes and the two column offsets 8 more. Column 0
    // is a post of two texels: top, length, pad, texels, pad and end byte, 7 bytes in all. Column
    // 1 has one texel and takes 6, which makes the patch 29 bytes long.
    const std::string good = Tex_Patch(4, {{{0, {5, 5}}}, {{1, {6}}}});  // columns at 16 and 23
    std::string offsets;
    Tex_Put32(offsets, 1000);
    // Each case changes one thing in the good patch. Bytes 0 and 1 are the width: 02 FF reads as
    // the signed value -254, and 60 columns would need 248 bytes for header and offsets. Bytes 8
    // and 12 start the two column offsets, and byte 17 is the length of the first post. Cutting at
    // 20 keeps only the first texel of column 0, while dropping the last byte removes the end mark
    // of column 1.
    const struct {
        const char *what;
        std::string patch;
        const char *reason;
    } cases[] = {
        {"empty", "", "0 bytes hold no header"},
        {"header cut", good.substr(0, 6), "6 bytes hold no header"},
        {"width negative", WithByte(good, 1, 0xFF), "-254 columns do not fit in 29 bytes"},
        {"offsets past the end", WithByte(good, 0, 60), "60 columns do not fit in 29 bytes"},
        {"column offset past the end", good.substr(0, 12) + offsets + good.substr(16),
         "column 1 runs past the end"},
        {"column offset at the end", WithByte(good, 8, (uint8_t)good.size()),
         "column 0 runs past the end"},
        {"post past the end", WithByte(good, 17, 200), "column 0 runs past the end"},
        {"column without its end", good.substr(0, good.size() - 1), "column 1 runs past the end"},
        {"post cut", good.substr(0, 20), "column 0 runs past the end"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExactPatch patch(c.patch);
        char reason[80] = "";
        EXPECT_EQ(GL_ValidPatch(patch.data.get(), patch.size, reason, sizeof(reason)), 0);
        EXPECT_STREQ(reason, c.reason);
        std::vector<uint8_t> buffer(4 * 4 * 2, 0);
        GL_BufferTexture(buffer.data(), 4, 4, patch.data.get(), patch.size, 0, 0, 0, nullptr, 0);
        // The whole patch is refused, not just its broken column. In the cases where only column 1
        // is bad, column 0 could have been drawn, yet the buffer must stay all zero.
        EXPECT_EQ(buffer, std::vector<uint8_t>(4 * 4 * 2, 0));
    }
    ExactPatch patch(good);
    EXPECT_EQ(GL_ValidPatch(patch.data.get(), patch.size), 1);
}

TEST_F(WallTextureTest, ADamagedPatchLumpIsSkippedNamingTheTexture)
{
    std::string bad = Tex_SolidPatch(2, 2, 4);
    // Three bytes less cut into the last column, so the patch keeps a sound column 0 and fails at
    // column 1.
    bad.resize(bad.size() - 3);
    LoadTextures(TextureWad({{"GOOD", Tex_SolidPatch(2, 2, 3)}, {"BAD", bad}},
                            {{"WALL", 4, 2, {{0, 0, 0}, {2, 0, 1}}}}));
    TextureImage image;
    // The console may break the long message into lines, so the newlines are taken out before the
    // texts are compared.
    std::string printed = Printed([&] { GL_BuildWallTexture(1, &image); });
    printed.erase(std::remove(printed.begin(), printed.end(), '\n'), printed.end());  // unwrapped
    EXPECT_EQ(printed, "GL_ComposeTexture: Bad patch BAD in texture WALL: column 1 runs past the end.");
    // The bad patch leaves its two columns transparent and the texture is still built from the
    // good one.
    EXPECT_EQ(Picture(image), (std::vector<std::string>{"33..", "33.."}));
}

TEST_F(WallTextureTest, TexturesWithoutPatchesAreEmptyAndUnmasked)
{
    LoadTextures(TextureWad({{"P", Tex_SolidPatch(1, 1, 1)}}, {{"EMPTY", 2, 2, {}}}));
    // The buffer starts full of 0xEE and the height at -1, which shows that composing clears the
    // buffer and sets the height itself even when there is nothing to draw.
    std::vector<uint8_t> buffer(8, 0xEE);
    int32_t tallest = -1;
    EXPECT_EQ(GL_ComposeTexture(R_GetTexture(1), buffer.data(), 2, 2, &tallest), 0);
    EXPECT_EQ(tallest, 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0));
}

TEST_F(WallTextureTest, BigMaskedTexturesGrowToTheirTallestPatch)
{
    // Only the option together with a masked texture raises the height from the defined 72 to the
    // patch's 128. The hole is at row 10, inside the first 72 rows, so the texture is found masked
    // before it grows.
    const struct {
        bool option;
        bool holed;
        int32_t height;
    } cases[] = {{true, true, 128}, {true, false, 72}, {false, true, 72}};
    for (const auto &c : cases) {
        std::string patch = c.holed ? HoledPatch(64, 128, 7, {{3, 10}}) : Tex_SolidPatch(64, 128, 7);
        LoadTextures(TextureWad({{"TALL", patch}}, {{"DOOR", 64, 72, {{0, 0, 0}}}}));
        const char *argv[] = {"quellmar", "-bigmtex"};
        // The option is always in the array; a count of 1 hides it from the parser.
        Arg_Startup(c.option ? 2 : 1, argv);
        int32_t tallest = 0;
        std::vector<uint8_t> buffer(64 * 72 * 2);
        GL_ComposeTexture(R_GetTexture(1), buffer.data(), 64, 72, &tallest);
        // The tallest patch is reported whether or not the image will grow, so the decision to
        // grow is made by GL_BuildWallTexture.
        EXPECT_EQ(tallest, 128);
        TextureImage image;
        GL_BuildWallTexture(1, &image);
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, c.height) << c.option << c.holed;
        EXPECT_EQ(image.masked, c.holed ? 1 : 0);
        // The next case needs a fresh session for its own lumps. The closing SetUp also leaves one
        // open for the TearDown that the test framework calls at the end.
        TearDown();
        SetUp();
    }
}

TEST_F(WallTextureTest, FlatsAre64By64AndShortOnesAreRefusedOnce)
{
    // A flat needs 64 x 64 = 4096 bytes. GOOD has four to spare and SHORT lacks one, which tests
    // both sides of the limit.
    LoadTextures({{"PLAYPAL", WallTestPalette()},
                  {"PNAMES", Tex_PatchNames({})},
                  {"TEXTURE1", Tex_TextureLump({})},
                  {"GOOD", Tex_Flat(30, 4100)},
                  {"SHORT", Tex_Flat(30, 4095)},
                  {"F_SKY", Tex_Flat(1)}});
    // The sky flat is known by its lump number, which is found only after loading. It is refused
    // below although its data could be drawn.
    skyFlatNum = W_CheckNumForName("F_SKY");
    TextureImage image;
    EXPECT_EQ(GL_BuildFlat(W_CheckNumForName("GOOD"), &image), 1);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    // The image is exactly 4096 bytes, so the four extra ones are left out and, unlike in wall
    // images, no alphas follow the indices.
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(4096, 30));
    const int32_t shortFlat = W_CheckNumForName("SHORT");
    // Both calls fail but the message appears once, so a short flat that is asked for again and
    // again does not fill the console.
    EXPECT_EQ(Printed([&] {
                  EXPECT_EQ(GL_BuildFlat(shortFlat, &image), 0);
                  EXPECT_EQ(GL_BuildFlat(shortFlat, &image), 0);
              }),
              "GL_PrepareFlat: Flat SHORT is only 4095 bytes long.\n");
    // The sky flat, numbers on either side of the valid range and an auxiliary lump number with
    // nothing loaded are turned down without a message.
    EXPECT_EQ(Printed([&] {
                  EXPECT_EQ(GL_BuildFlat(skyFlatNum, &image), 0);
                  EXPECT_EQ(GL_BuildFlat(-1, &image), 0);
                  EXPECT_EQ(GL_BuildFlat(W_NumLumps(), &image), 0);
                  EXPECT_EQ(GL_PrepareFlat(skyFlatNum, 0), 0u);
                  EXPECT_EQ(GL_PrepareFlat(AUX_LUMP_BASE, 1), 0u);
              }),
              "");
}

TEST_F(WallTextureTest, SkyBuffersOfOnePatchTakeThePatchHeightUpTo200Rows)
{
    // SKY1 has a single patch of 240 rows, more than the limit of 200. SKY2 has two patches and
    // keeps its defined height. SKY3 holds one opaque texel in the middle of a 3 x 3 square.
    LoadTextures(TextureWad({{"SKYP", Tex_SolidPatch(256, 240, 5)},
                             {"SMALL", Tex_SolidPatch(4, 4, 6)},
                             {"DOT", Tex_Patch(3, {{}, {{1, {9}}}, {}})}},
                            {{"SKY1", 256, 128, {{0, 0, 0}}},
                             {"SKY2", 256, 128, {{0, 0, 1}, {8, 0, 1}}},
                             {"SKY3", 3, 3, {{0, 0, 2}}}}));
    TextureImage image;
    ASSERT_EQ(GL_BuildSkyTexture(1, 0, &image), 1);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.width, 256);
    ASSERT_EQ(GL_BuildSkyTexture(2, 0, &image), 1);
    EXPECT_EQ(image.height, 128);  // several patches: the texture's own size
    EXPECT_EQ(GL_BuildSkyTexture(99, 0, &image), 0);
    // With the zero mask, index 0 is transparent and the outlines take the
    // colour of their opaque neighbour (the alphas stay).
    ASSERT_EQ(GL_BuildSkyTexture(3, 1, &image), 1);
    EXPECT_EQ(image.masked, 1);
    EXPECT_EQ(Picture(image), (std::vector<std::string>{"...", ".9.", "..."}));
    // The first nine bytes are the indices. The middle texel has handed its 9 to all eight
    // neighbours, corners included, although the picture above still shows these as transparent.
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 9),
              std::vector<uint8_t>(9, 9));
}

TEST_F(WallTextureTest, OutlinesCopyIntoTransparentNeighboursOnly)
{
    // Rows: 1 . .  /  . . .  /  . . 2
    std::vector<uint8_t> buffer = {1, 0, 0, 0, 0, 0, 0, 0, 2, 255, 0, 0, 0, 0, 0, 0, 0, 255};
    // Copies go to all eight neighbours. The centre touches both opaque texels and ends as 2,
    // because the 2 is reached later in the scan. The corners at the upper right and lower left
    // stay 0, as a texel that merely received a colour is still transparent and does not pass it
    // on.
    GL_ColorOutlines(buffer.data(), 3, 3);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 9),
              (std::vector<uint8_t>{1, 1, 0, 1, 2, 2, 0, 2, 2}));
    EXPECT_EQ(buffer[9], 255);
    EXPECT_EQ(buffer[10], 0);
}

TEST_F(WallTextureTest, ColourAveragesAreAmplified)
{
    // The colour is scaled until its largest part is 255, and the old largest part is returned.
    // For (10, 20, 40) the factor is 255 / 40 = 6.375, which gives 63.75, 127.5 and 255, with
    // fractions cut off. Black has no part to scale by and stays black.
    const struct {
        uint8_t in[3], out[3];
        int32_t max;
    } cases[] = {{{0, 0, 0}, {0, 0, 0}, 0},
                 {{10, 20, 40}, {63, 127, 255}, 40},
                 {{255, 1, 0}, {255, 1, 0}, 255}};
    for (const auto &c : cases) {
        uint8_t rgb[3] = {c.in[0], c.in[1], c.in[2]};
        EXPECT_EQ(AmplifyColor(rgb), c.max);
        EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), std::vector<uint8_t>(c.out, c.out + 3));
    }
    const std::string palette = WallTestPalette();
    const uint8_t *pal = (const uint8_t *)palette.data();
    // Two indices and then their two alphas. The palette gives (10, 245, 5) for 10 and (30, 225,
    // 15) for 30.
    const uint8_t buffer[] = {10, 30, 255, 0};  // index 30 transparent
    uint8_t rgb[3];
    // The last argument says that alphas follow the indices. With 1 only index 10 counts, and (10,
    // 245, 5) times 255 / 245 gives (10, 255, 5).
    AverageColorIdx(rgb, buffer, 2, 1, pal, 1);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{10, 255, 5}));
    AverageColorIdx(rgb, buffer, 2, 1, pal, 0);  // (20, 235, 10) amplified
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{21, 255, 10}));
    const uint8_t clear[] = {10, 30, 0, 0};
    // With no opaque texel there is nothing to divide by, and the answer is black.
    AverageColorIdx(rgb, clear, 2, 1, pal, 1);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{0, 0, 0}));
    // The line version returns 0 when the row has no opaque texel or does not exist, so callers
    // must look at the result before using the colour. Unlike the whole-image averages it does not
    // amplify.
    EXPECT_EQ(LineAverageRGB(clear, 2, 1, 0, rgb, pal, 1), 0);
    EXPECT_EQ(LineAverageRGB(buffer, 2, 1, 0, rgb, pal, 0), 1);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{20, 235, 10}));
    EXPECT_EQ(LineAverageRGB(buffer, 2, 1, 1, rgb, pal, 0), 0);  // no such row
    // Four bytes per pixel, of which the fourth is skipped. The average (50, 0, 50) is amplified
    // to (255, 0, 255).
    const uint8_t pixels[] = {100, 0, 0, 7, 0, 0, 100, 7};
    AverageColorRGB(rgb, pixels, 2, 1, 4);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{255, 0, 255}));
}

TEST_F(WallTextureTest, PreparingSetsTheCurrentTexture)
{
    LoadTextures(TextureWad({{"P", HoledPatch(8, 16, 4, {{0, 0}})}, {"Q", Tex_SolidPatch(32, 8, 4)}},
                            {{"HOLED", 8, 16, {{0, 0, 0}}}, {"WIDE", 32, 8, {{0, 0, 1}}}}));
    // Texture 0 yields no name, but preparing it still fills in the record with its 1 x 1 size.
    EXPECT_EQ(GL_PrepareTexture(0, 0), 0u);
    EXPECT_EQ(curTexInfo.width, 1);
    EXPECT_EQ(curTexInfo.height, 1);
    EXPECT_EQ(curTexInfo.masked, 0);
    EXPECT_EQ(curTexInfo.detail, nullptr);
    GL_PrepareTexture(1, 0);
    EXPECT_EQ(curTexInfo.width, 8);
    EXPECT_EQ(curTexInfo.height, 16);
    EXPECT_EQ(curTexInfo.masked, 1);
    // Preparing also stores the masked flag in the texture itself, not just in the current record.
    EXPECT_EQ(R_GetTexture(1)->masked, 1);
    // Texture 1 is now shown as texture 2. The anim preparer follows this and reports the width
    // 32, while GL_GetTextureInfo below goes by the number it is given and reports 8.
    R_SetTextureTranslation(1, 2);
    GL_PrepareAnimTexture(1);
    EXPECT_EQ(curTexInfo.width, 32);
    EXPECT_EQ(curTexInfo.masked, 0);
    GL_GetTextureInfo(1, 0);
    EXPECT_EQ(curTexInfo.width, 8);
    // The impossible width 99 is a marker: it would be gone if the next call wrote to the record.
    // This differs from GL_PrepareTexture, which does write it for number 0.
    curTexInfo.width = 99;
    EXPECT_EQ(GL_GetTextureInfo(0, 0), 0u);
    EXPECT_EQ(curTexInfo.width, 99);  // nothing set for number 0
}

TEST_F(WallTextureTest, FlatAndSkyColoursComeFromThePalette)
{
    // Index 99 fills the bottom row of both columns and would shift the average if more than the
    // top row were counted. In column 0 it is a post of its own, with delta 1 below the previous
    // top of 0 and therefore absolute.
    LoadTextures(TextureWad({{"TOP", Tex_Patch(2, {{{0, {10}}, {1, {99}}}, {{0, {30, 99}}}})}},
                            {{"SKY", 2, 2, {{0, 0, 0}}}}));
    Load({{"FLAT", Tex_Flat(10)}});
    R_InitLumpTexInfo();
    const int32_t flat = W_CheckNumForName("FLAT");
    uint8_t rgb[3];
    GL_GetFlatColor(flat, rgb);
    // A flat's colour is worked out when it is prepared. Until then the answer is white, so
    // callers that need the real colour must prepare the flat first.
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{255, 255, 255}));
    GL_PrepareFlat(flat, 0);
    EXPECT_EQ(curTexInfo.width, 64);
    GL_GetFlatColor(flat, rgb);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{10, 255, 5}));
    // The top row averages (10, 245, 5) and (30, 225, 15), unamplified.
    GL_GetSkyTopColor(1, rgb);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{20, 235, 10}));
    // The patch now points at a lump that is no patch. The same colour as before shows that the
    // sky was not read a second time.
    R_GetTexture(1)->patches[0].lump = W_CheckNumForName("FLAT");  // the cache answers now
    GL_GetSkyTopColor(1, rgb);
    EXPECT_EQ(rgb[0], 20);
    // A number with no texture gives black.
    GL_GetSkyTopColor(7, rgb);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(WallTextureTest, DeletingATextureForgetsItsName)
{
    LoadTextures(TextureWad({{"P", Tex_SolidPatch(2, 2, 1)}}, {{"WALL", 2, 2, {{0, 0, 0}}}}));
    // The fake goes in before the deletions, since these are what the log must record.
    FakeQRL_Install();
    R_GetTexture(1)->texture = 42;
    EXPECT_EQ(GL_GetTextureName(1), 42u);
    EXPECT_EQ(GL_GetTextureName(5), 0u);
    GL_DeleteTexture(1);
    GL_DeleteTexture(1);  // once only
    GL_DeleteTexture(-3);
    EXPECT_EQ(GL_GetTextureName(1), 0u);
    // Of the three deletions only the first reaches the renderer. The second finds no name left
    // and -3 is no texture.
    EXPECT_EQ(FakeQRL_LogFrom(0), "QR_DeleteTextures 1");
    // The table of renderer functions is global, so it is emptied to keep the fake out of the
    // tests that follow.
    qrl = QRLInterface{};
}

// A composed image in the colours of PLAYPAL, transparent texels magenta.
GoldenImage PaletteImage(const TextureImage &image)
{
    const uint8_t *palette = (const uint8_t *)W_CacheLumpName("PLAYPAL", TAG_CACHE);
    GoldenImage out;
    out.width = image.width;
    out.height = image.height;
    const size_t count = (size_t)image.width * image.height;
    for (size_t i = 0; i < count; i++) {
        // A pixel size of 1 means that the image has no alpha half. The test must come first,
        // because reading at count + i would then run past the pixels.
        bool opaque = image.pixelSize == 1 || image.pixels[count + i];
        for (int32_t c = 0; c < 3; c++)
            out.rgb.push_back(opaque ? palette[image.pixels[i] * 3 + c] : (c == 1 ? 0 : 255));
    }
    return out;
}

class FreedoomTextures : public TextureSession {
protected:
    // Loads the WAD as the IWAD and reads its catalogue; false to skip.
    bool LoadFreedoom(const char *name)
    {
        std::string path;
        // A missing WAD is no failure: nothing has been loaded yet, so the caller can go on with
        // the session as it is.
        if (!Freedoom_Path(name, path))
            return false;
        testing::internal::CaptureStdout();
        EXPECT_EQ(W_AddFile(path.c_str(), 1), 1);
        // The text printed while adding the file is dropped here, so that the check below covers
        // only what R_InitData reports.
        TakeConsoleText();
        R_InitData();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(TakeConsoleText(), "");
        return true;
    }
};

TEST_F(FreedoomTextures, EveryWallTextureAndFlatComposesWithoutAMessage)
{
    for (const char *wad : {"freedoom1.wad", "freedoom2.wad", "freedm.wad"}) {
        SCOPED_TRACE(wad);
        if (!LoadFreedoom(wad))
            continue;
        EXPECT_GT(numTextures, 700);
        int32_t flats = 0;
        std::string printed = Printed([&] {
            for (int32_t i = 0; i < numTextures; i++) {
                TextureImage image;
                // A failure here leaves the lambda, which also skips the flats. The checks after
                // Printed still run and report on what was done so far.
                ASSERT_EQ(GL_BuildWallTexture(i, &image), 1) << i;
                EXPECT_EQ(image.width, R_GetTexture(i)->width);
                GL_PrepareTexture(i, 0);
            }
            for (int32_t lump = 0; lump < W_NumLumps(); lump++) {
                // Lumps without data in the flats group are passed over, as they hold no picture
                // to build.
                if (W_GetLumpInfo(lump)->group != LUMP_GROUP_FLATS || !W_LumpLength(lump))
                    continue;
                TextureImage image;
                EXPECT_EQ(GL_BuildFlat(lump, &image), 1) << W_GetLumpInfo(lump)->name;
                GL_PrepareFlat(lump, 0);
                flats++;
            }
        });
        EXPECT_EQ(printed, "");
        EXPECT_GT(flats, 200);
        // Each WAD is loaded as the main one, so the next needs an empty session. The skip above
        // does not need this because it happens before anything is loaded.
        TearDown();
        SetUp();
    }
}

TEST_F(FreedoomTextures, ComposedTexturesMatchTheirReferenceImages)
{
    if (!LoadFreedoom("freedoom2.wad"))
        return;
    for (const char *name : {"BRNSMAL1", "MIDGRATE", "SW1BRCOM"}) {
        SCOPED_TRACE(name);
        TextureImage image;
        ASSERT_EQ(GL_BuildWallTexture(R_TextureNumForName(name), &image), 1);
        Golden_Expect(GOLDEN_DIR, std::string("wall-") + name, PaletteImage(image));
    }
    // The window and the grate are see-through, the switch is not.
    const struct {
        const char *name;
        uint8_t masked;
    } cases[] = {{"BRNSMAL1", 1}, {"MIDGRATE", 1}, {"SW1BRCOM", 0}};
    for (const auto &c : cases) {
        // The flag is read from the current record, so this also covers the way from the composed
        // image through the preparer.
        GL_PrepareTexture(R_TextureNumForName(c.name), 0);
        EXPECT_EQ(curTexInfo.masked, c.masked) << c.name;
    }
}

}  // namespace
