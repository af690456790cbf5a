// 2D drawing for the game: the drawing colour, rectangles plain, tiled and
// with a hole, lines, the fullscreen filter, patches, raw screens and the
// weapon sprite through the recording fake; the filter's darkening and a
// screen of every kind drawn by the renderer plug-in.
#include "fixtures/qrl_frame.h"
#include "gl_session.h"
#include "plugin_texture_session.h"
#include "render/gl_draw.h"
#include "upload_session.h"

#include <cmath>
#include <cstdio>

#define GOLDEN_DIR QX_SOURCE_DIR "/Tests/render/golden"

namespace {

// A corner as the library would see it: its place and the texture coordinate in force when the
// vertex was sent.
struct DrawnVertex {
    float x, y, s, t;
};

// The quads drawn since the log's line first, four corners each.
std::vector<std::vector<DrawnVertex>> DrawnQuads(size_t first)
{
    // The argument is an index into fakeQrl.log, taken before the call under test. A QR_Begin
    // without vertices still leaves an empty quad in the result, so an empty result means that no
    // quads were even begun.
    std::vector<std::vector<DrawnVertex>> quads;
    char begin[32];
    // Written with the same hex format as the log, so that whole lines can be compared. Other
    // primitives, such as lines, do not match and are skipped.
    std::snprintf(begin, sizeof(begin), "QR_Begin %#x", QRL_QUADS);
    bool open = false;
    // Lives across the loop because a texture coordinate stays in force until the next one, as in
    // the library itself.
    DrawnVertex next = {};
    for (size_t i = first; i < fakeQrl.log.size(); i++) {
        const std::string &line = fakeQrl.log[i];
        if (line == begin) {
            open = true;
            quads.emplace_back();
        } else if (line == "QR_End") {
            open = false;
        } else if (open && std::sscanf(line.c_str(), "QR_TexCoord2f %f %f", &next.s, &next.t) == 2) {
        } else if (open && std::sscanf(line.c_str(), "QR_Vertex2f %f %f", &next.x, &next.y) == 2) {
            // One begin and end pair may hold several quads; the fifth vertex opens the next one.
            if (quads.back().size() == 4)
                quads.emplace_back();
            quads.back().push_back(next);
        }
    }
    return quads;
}

// The area a list of quads covers (each one an axis-aligned rectangle).
float QuadArea(const std::vector<std::vector<DrawnVertex>> &quads)
{
    // Corners 0 and 2 are opposite each other, so their differences give the sides, in whichever
    // direction the quad was drawn. Overlapping parts count twice. Each quad needs at least three
    // corners.
    float area = 0;
    for (const auto &q : quads)
        area += std::fabs((q[2].x - q[0].x) * (q[2].y - q[0].y));
    return area;
}

class Drawing2D : public GraphicsSession {
protected:
    void SetUp() override
    {
        GraphicsSession::SetUp();
        // The filter is a global that outlives a test, so it is cleared before each one.
        GL_SetFilter(0);
    }
    // The last colour sent, rounded to 0..255. A float of 0.5 gives 127.5 and so 128, whereas a
    // colour already cut down to whole bytes comes back unchanged.
    std::array<int, 4> Colour(void)
    {
        std::array<int, 4> c;
        for (int i = 0; i < 4; i++)
            c[i] = (int)std::lround(fakeQrl.color[i] * 255);
        return c;
    }
};

} // namespace

// Alpha is held to 0..1, with NaN taken as 0, and then cut to a byte: 0.5 * 255 = 127.5 becomes
// 127. Index -1 means transparent black whatever the alpha.
TEST_F(Drawing2D, PaletteColoursGoThroughTheGammaRowAndHoldTheAlpha)
{
    LoadPalette();
    const struct {
        int32_t index;
        float alpha;
        std::array<int, 4> colour;
    } cases[] = {
        {10, 1, {11, 21, 245, 255}},  {10, 2, {11, 21, 245, 255}}, {10, -1, {11, 21, 245, 0}},
        {200, 0.5f, {200, 144, 56, 127}}, {-1, 1, {0, 0, 0, 0}},    {-1, 0.5f, {0, 0, 0, 0}},
        {10, std::nanf(""), {11, 21, 245, 0}},
    };
    for (const auto &c : cases) {
        GL_SetColorAndAlpha(c.index, c.alpha);
        EXPECT_EQ(Colour(), c.colour) << c.index << " " << c.alpha;
    }
    GL_SetColor(255);
    EXPECT_EQ(Colour(), (std::array<int, 4>{255, 254, 1, 255}));
    // Indexes outside the palette change nothing.
    GL_SetColorRGBA(0.2f, 0.4f, 0.6f, 0.8f);
    // 256 is the first index past the palette and -2 the first below the special -1. The colour
    // set above must survive in all four channels, alpha included.
    for (int32_t bad : {256, -2, 100000}) {
        // Drops the text of the previous round, so the message found below belongs to this index.
        TakeConsoleText();
        GL_SetColorAndAlpha(bad, 1);
        EXPECT_EQ(Colour(), (std::array<int, 4>{51, 102, 153, 204})) << bad;
        EXPECT_NE(TakeConsoleText().find("Bad palette index"), std::string::npos) << bad;
    }
}

TEST_F(Drawing2D, WithoutAPaletteTheColourStaysAsItWas)
{
    // LoadPalette is not called in this test, so the red set here has to remain and the console
    // has to tell why.
    GL_SetColorRGBA(1, 0, 0, 1);
    GL_SetColor(5);
    EXPECT_EQ(Colour(), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_NE(TakeConsoleText().find("There is no palette"), std::string::npos);
}

TEST_F(Drawing2D, RectanglesMapTheBoundTextureOnceOrRepeated)
{
    size_t first = fakeQrl.log.size();
    GL_DrawRect(10, 20, 30, 40, 1, 0.5f, 0, 1);
    auto quads = DrawnQuads(first);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Colour(), (std::array<int, 4>{255, 128, 0, 255}));
    // Columns are x, y, s and t; rows run clockwise from the top left. Width and height are added
    // to the origin: 10 + 30 = 40 and 20 + 40 = 60.
    const float expected[4][4] = {{10, 20, 0, 0}, {40, 20, 1, 0}, {40, 60, 1, 1}, {10, 60, 0, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(quads[0][i].x, expected[i][0]);
        EXPECT_EQ(quads[0][i].y, expected[i][1]);
        EXPECT_EQ(quads[0][i].s, expected[i][2]);
        EXPECT_EQ(quads[0][i].t, expected[i][3]);
    }
    // A fresh texture is bound so that the wrap modes set by the tiled drawing are recorded on it
    // and can be looked up.
    uint32_t texture = qrl.QR_NewTexture();
    first = fakeQrl.log.size();
    GL_DrawRectTiled(0, 0, 96, 40, 64, 16);
    quads = DrawnQuads(first);
    ASSERT_EQ(quads.size(), 1u);
    // One repeat per tile: 96 / 64 = 1.5 across and 40 / 16 = 2.5 down.
    EXPECT_EQ(quads[0][2].s, 1.5f);
    EXPECT_EQ(quads[0][2].t, 2.5f);
    EXPECT_EQ(fakeQrl.textures[texture].parameters.at(QRL_WRAP_S), QRL_REPEAT);
    EXPECT_EQ(fakeQrl.textures[texture].parameters.at(QRL_WRAP_T), QRL_REPEAT);
    first = fakeQrl.log.size();
    // A tile width of 0 would divide by zero in the texture coordinates; nothing is drawn instead.
    GL_DrawRectTiled(0, 0, 96, 40, 0, 16);
    EXPECT_TRUE(DrawnQuads(first).empty());
}

// What remains around the hole is drawn as up to four rectangles, and empty ones are left out. The
// hole is clipped first: the one at x = 90, 100 wide, ends at the right edge 110, so it removes
// only 20 * 20 = 400 of the 8000. A hole of no size still splits the rectangle in two at its
// height.
TEST_F(Drawing2D, ACutRectangleLeavesItsHoleOut)
{
    const struct {
        const char *what;
        int32_t cut[4];  // x, y, width, height
        size_t quads;
        float area;
    } cases[] = {
        {"hole inside", {40, 30, 20, 10}, 4, 100 * 80 - 20 * 10},
        {"hole over everything", {10, 20, 100, 80}, 0, 0},
        {"hole larger than everything", {0, 0, 320, 200}, 0, 0},
        {"empty hole", {50, 50, 0, 0}, 2, 100 * 80},
        {"hole at the top left", {10, 20, 30, 30}, 2, 100 * 80 - 30 * 30},
        {"hole reaching out on the right", {90, 40, 100, 20}, 3, 100 * 80 - 20 * 20},
        {"hole far below", {10, 300, 50, 50}, 1, 100 * 80},
    };
    for (const auto &c : cases) {
        size_t first = fakeQrl.log.size();
        // Rectangle, tile size, offset into the tile, then the hole.
        GL_DrawCutRectTiled(10, 20, 100, 80, 64, 32, 16, 8, c.cut[0], c.cut[1], c.cut[2],
                            c.cut[3]);
        auto quads = DrawnQuads(first);
        EXPECT_EQ(quads.size(), c.quads) << c.what;
        // The sum alone could hide an overlap that makes up for a gap, so the corners are checked
        // against the bounds as well. All values are small whole numbers, which floats hold
        // exactly.
        EXPECT_EQ(QuadArea(quads), c.area) << c.what;
        for (const auto &q : quads)
            for (const DrawnVertex &v : q) {
                EXPECT_GE(v.x, 10) << c.what;
                EXPECT_LE(v.x, 110) << c.what;
                EXPECT_GE(v.y, 20) << c.what;
                EXPECT_LE(v.y, 100) << c.what;
                // One repeat per texture size, starting at the offset.
                EXPECT_FLOAT_EQ(v.s, 0.25f + (v.x - 10) / 64) << c.what;
                EXPECT_FLOAT_EQ(v.t, 0.25f + (v.y - 20) / 32) << c.what;
            }
    }
    size_t first = fakeQrl.log.size();
    GL_DrawCutRectTiled(10, 20, 100, 80, 0, 32, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(DrawnQuads(first).empty());
}

TEST_F(Drawing2D, ALineIsDrawnInItsColour)
{
    size_t first = fakeQrl.log.size();
    GL_DrawLine(1, 2, 300, 199, 0, 1, 0, 0.5f);
    char begin[32];
    std::snprintf(begin, sizeof(begin), "QR_Begin %#x", QRL_LINES);
    // The whole log is compared, which also shows that GL_DrawLine does not touch texturing;
    // callers switch it off themselves, as the screen test at the end does.
    EXPECT_EQ(FakeQRL_LogFrom(first), "QR_Color4f 0 1 0 0.5\n" + std::string(begin) +
                                          "\nQR_Vertex2f 1 2\nQR_Vertex2f 300 199\nQR_End");
}

TEST_F(Drawing2D, TheFilterCoversTheScreenWithTexturingOff)
{
    size_t first = fakeQrl.log.size();
    // A filter of 0 means none: the result is 0 and not a single call is made.
    EXPECT_EQ(GL_DrawFilter(), 0);
    EXPECT_EQ(fakeQrl.log.size(), first);
    // Packed with red in the lowest byte and alpha in the highest: 0x80402010 is red 0x10, green
    // 0x20, blue 0x40, alpha 0x80. The cast is needed because the constant does not fit a signed
    // 32-bit literal.
    GL_SetFilter((int32_t)0x80402010u);
    // Switched on beforehand so the checks below can see it go off for the quad and come back on.
    qrl.QR_Enable(QRL_TEXTURING);
    first = fakeQrl.log.size();
    EXPECT_EQ(GL_DrawFilter(), 1);
    EXPECT_EQ(Colour(), (std::array<int, 4>{0x10, 0x20, 0x40, 0x80}));
    auto quads = DrawnQuads(first);
    ASSERT_EQ(quads.size(), 1u);
    // The filter is drawn in the 320 x 200 units of the game's screen, whatever the real
    // resolution.
    EXPECT_EQ(QuadArea(quads), 320 * 200);
    char disable[32];
    std::snprintf(disable, sizeof(disable), "QR_Disable %#x", QRL_TEXTURING);
    EXPECT_EQ(fakeQrl.log[first], disable);
    EXPECT_EQ(fakeQrl.enabled.count(QRL_TEXTURING), 1u);
    GL_SetFilter(0);
}

TEST_F(Drawing2D, PatchOffsetsAreSwitched)
{
    GL_UsePatchOffsets(1);
    EXPECT_EQ(usePatchOffsets, 1);
    GL_UsePatchOffsets(0);
    EXPECT_EQ(usePatchOffsets, 0);
}

// --- The filter drawn by the plug-in -----------------------------------------

namespace {

class FilterFrame : public QrlFrameTest {
protected:
    void TearDown() override
    {
        GL_SetFilter(0);
        // TearDown also runs after a skipped or failed SetUp, when the function table may still be
        // empty.
        if (qrl.QR_Disable)
            qrl.QR_Disable(QRL_BLENDING);
    }
};

} // namespace

TEST_F(FilterFrame, HalfABlackFilterDarkensTheWholeScreenByHalf)
{
    // The frame is first filled with a known colour, so the darkening can be worked out for each
    // channel.
    qrl.QR_Color4ub(200, 100, 40, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
    qrl.QR_MatrixMode(QRL_PROJECTION);
    qrl.QR_LoadIdentity();
    // GL_DrawFilter draws in 320 x 200 units and leaves the projection to its caller; this one
    // stretches those units over the whole frame.
    qrl.QR_Ortho(0, 0, DRAW_SCREEN_WIDTH, DRAW_SCREEN_HEIGHT, -1, 1);
    qrl.QR_MatrixMode(QRL_MODELVIEW);
    qrl.QR_Enable(QRL_BLENDING);
    // The new pixel is source * alpha + old * (1 - alpha). With black at 0x80 the old colour keeps
    // 127 / 255, so 200 becomes about 99.6, hence 100 within the tolerance of 2. Without blending
    // the frame would turn plain black.
    qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
    GL_SetFilter((int32_t)0x80000000u);
    ASSERT_EQ(GL_DrawFilter(), 1);
    qrl.QR_Disable(QRL_TEXTURING);
    std::vector<uint8_t> grab = QrlFrame_Grab(QRL_RGB);
    // Corners, edge middles and the centre: a filter that fell short on one side would leave the
    // full colour there.
    for (int y : {0, QRL_FRAME_HEIGHT / 2, QRL_FRAME_HEIGHT - 1})
        for (int x : {0, QRL_FRAME_WIDTH / 2, QRL_FRAME_WIDTH - 1}) {
            std::vector<uint8_t> pixel = QrlFrame_Pixel(grab, 3, x, y);
            EXPECT_NEAR(pixel[0], 100, 2) << x << "," << y;
            EXPECT_NEAR(pixel[1], 50, 2) << x << "," << y;
            EXPECT_NEAR(pixel[2], 20, 2) << x << "," << y;
        }
}

// --- Patches, raw screens and the weapon sprite --------------------------------

namespace {

class PatchDrawing : public UploadSession {
protected:
    void SetUp() override
    {
        UploadSession::SetUp();
        // Lowered so that the 100 wide patch no longer fits one texture and has to be split, while
        // the 8 wide one still fits.
        glMaxTexSize = 64;
        // PNAMES and TEXTURE1 hold just enough for the textures to start. NARROW is 8 x 4 with
        // offsets 3 and 2, numbers that the expected places below rely on. RAW is a full 320 x 200
        // screen of one palette index.
        Add({{"PLAYPAL", TestPalette()},
             {"P", Tex_SolidPatch(8, 8, 5)},
             {"PNAMES", Tex_PatchNames({"P"})},
             {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}}, {"SOLID", 8, 8, {{0, 0, 0}}}})},
             {"NARROW", Tex_OffsetPatch(8, 4, 5, 3, 2)},
             {"WIDE", Tex_SolidPatch(100, 4, 6)},
             {"RAW", std::string(320 * 200, '\x07')}},
            "IWAD");
        StartTextures();
        // Another global that survives a test; the expected places depend on it, so it is put back
        // here and in TearDown.
        GL_UsePatchOffsets(0);
    }
    void TearDown() override
    {
        GL_UsePatchOffsets(0);
        UploadSession::TearDown();
    }
};

// Left, top, right and bottom, unlike the x, y, width and height that the drawing calls take.
typedef std::array<float, 4> Rect;

std::vector<Rect> Rects(const std::vector<std::vector<DrawnVertex>> &quads)
{
    std::vector<Rect> rects;
    for (const auto &q : quads)
        rects.push_back({q[0].x, q[0].y, q[2].x, q[2].y});
    return rects;
}

} // namespace

TEST_F(PatchDrawing, APatchIsOneQuadAtItsPlaceOrItsOffsets)
{
    size_t first = fakeQrl.log.size();
    GL_DrawPatch(10, 20, Lump("NARROW"));
    // With offsets off, the patch's 8 x 4 pixels start right at 10, 20.
    EXPECT_EQ(Rects(DrawnQuads(first)), (std::vector<Rect>{{10, 20, 18, 24}}));
    EXPECT_EQ(fakeQrl.color[3], 1);
    EXPECT_NE(fakeQrl.bound[0], 0u);
    GL_UsePatchOffsets(1);
    first = fakeQrl.log.size();
    GL_DrawPatchPlain(10, 20, Lump("NARROW"));
    // With offsets on, they are subtracted from the place: 10 - 3 = 7 and 20 - 2 = 18.
    EXPECT_EQ(Rects(DrawnQuads(first)), (std::vector<Rect>{{7, 18, 15, 22}}));
    first = fakeQrl.log.size();
    // Negative numbers are what a failed lump lookup gives, and 1 << 30 is far past the last lump.
    // Each drawer must return without starting a quad.
    for (int32_t bad : {-1, -5, 1 << 30}) {
        GL_DrawPatch(0, 0, bad);
        GL_DrawPatchPlain(0, 0, bad);
        GL_DrawShadowedPatch(0, 0, bad);
    }
    EXPECT_TRUE(DrawnQuads(first).empty());
}

TEST_F(PatchDrawing, APatchWiderThanTheLargestTextureIsTwoQuadsSideBySide)
{
    size_t first = fakeQrl.log.size();
    GL_DrawPatch(0, 50, Lump("WIDE"));
    const LumpTexInfo &info = lumpTexInfo[Lump("WIDE")];
    ASSERT_NE(info.texture[1], 0u);
    EXPECT_EQ(info.width[0] + info.width[1], 100);
    // The seam is taken from the lump's record, not written as a number, since the split depends
    // on the largest texture size. The halves meet there without gap or overlap.
    const float middle = info.width[0];
    EXPECT_EQ(Rects(DrawnQuads(first)),
              (std::vector<Rect>{{0, 50, middle, 54}, {middle, 50, 100, 54}}));
    // The right half is drawn last, so its texture is the one left bound.
    EXPECT_EQ(fakeQrl.bound[0], info.texture[1]);
}

TEST_F(PatchDrawing, ThePatchDrawersDifferInTheirColours)
{
    const int32_t lump = Lump("NARROW");
    const struct {
        const char *what;
        // Lambdas without captures convert to plain function pointers, so drawers with different
        // parameters fit one table.
        void (*draw)(int32_t lump);
        std::vector<std::string> colours;
    } cases[] = {
        {"opaque", [](int32_t l) { GL_DrawPatch(0, 0, l); }, {"QR_Color4f 1 1 1 1"}},
        {"lit", [](int32_t l) { GL_DrawPatchLitAlpha(0, 0, 0.5f, 0.25f, l); },
         {"QR_Color4f 0.5 0.5 0.5 0.25"}},
        {"a third", [](int32_t l) { GL_DrawPatchAlpha33(0, 0, l); }, {"QR_Color4f 1 1 1 0.333"}},
        {"two thirds", [](int32_t l) { GL_DrawPatchAlpha66(0, 0, l); },
         {"QR_Color4f 1 1 1 0.666"}},
        {"shadowed", [](int32_t l) { GL_DrawShadowedPatch(0, 0, l); },
         {"QR_Color4f 0 0 0 0.4", "QR_Color4f 1 1 1 1"}},
    };
    for (const auto &c : cases) {
        size_t first = fakeQrl.log.size();
        c.draw(lump);
        std::vector<std::string> colours;
        // All colour calls are collected, not just the last, so a drawer that sets an extra colour
        // fails too.
        for (size_t i = first; i < fakeQrl.log.size(); i++)
            if (fakeQrl.log[i].rfind("QR_Color", 0) == 0)
                colours.push_back(fakeQrl.log[i]);
        EXPECT_EQ(colours, c.colours) << c.what;
    }
    size_t first = fakeQrl.log.size();
    GL_DrawShadowedPatch(10, 10, lump);
    // The shadow lies 2 units right and down and comes first, so that the patch covers it where
    // they overlap.
    EXPECT_EQ(Rects(DrawnQuads(first)), (std::vector<Rect>{{12, 12, 20, 16}, {10, 10, 18, 14}}));
}

TEST_F(PatchDrawing, ARawScreenIsDrawnInPixelsFromItsOffset)
{
    // Twice the 320 x 200 of the picture, so the offset of 160 must show up as a translation by
    // 320 pixels.
    screenWidth = 640, screenHeight = 400;
    // The drawer uses its own matrices; the same depth afterwards shows that each push was matched
    // by a pop.
    size_t depth = fakeQrl.matrices[QRL_MODELVIEW].size();
    size_t first = fakeQrl.log.size();
    GL_DrawRawScreen(Lump("RAW"), 160, 0);
    EXPECT_EQ(fakeQrl.matrices[QRL_MODELVIEW].size(), depth);
    std::string log = FakeQRL_LogFrom(first);
    EXPECT_NE(log.find("QR_Translatef 320 0 0"), std::string::npos) << log;
    EXPECT_NE(log.find("QR_Ortho 0 0 640 400 -1 1"), std::string::npos) << log;
    auto quads = DrawnQuads(first);
    // The picture is held in two textures, 256 and 64 columns wide. Doubled, the first ends at
    // 512, and the second starts one pixel inside it at 511 and runs to 640.
    EXPECT_EQ(Rects(quads), (std::vector<Rect>{{0, 0, 512, 400}, {511, 0, 640, 400}}));
    ASSERT_EQ(quads.size(), 2u);
    // The 200 rows sit in a texture 256 high, so only 0.78125 of it is used.
    EXPECT_FLOAT_EQ(quads[0][2].t, 200 / 256.0f);
    EXPECT_EQ(fakeQrl.bound[0], lumpTexInfo[Lump("RAW")].texture[1]);
    first = fakeQrl.log.size();
    // W_NumLumps() is the first number past the end. The log must not grow at all, so the check
    // has to come before any matrix or state call.
    GL_DrawRawScreenScaled(-1, 0, 0, 1, 1);
    GL_DrawRawScreenScaled(W_NumLumps(), 0, 0, 1, 1);
    EXPECT_EQ(fakeQrl.log.size(), first);
}

TEST_F(PatchDrawing, TheWeaponSpriteIsMirroredInPlace)
{
    const int32_t index = R_InstallSpriteLump(Lump("NARROW"));
    ASSERT_GE(index, 0);
    size_t first = fakeQrl.log.size();
    GL_DrawPSprite(10, 20, 2, 0, index);
    auto plain = DrawnQuads(first);
    first = fakeQrl.log.size();
    GL_DrawPSprite(10, 20, 2, 7, index);
    auto mirrored = DrawnQuads(first);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(mirrored.size(), 1u);
    // At scale 2 the 8 x 4 sprite covers 16 x 8, from 10, 20 to 26, 28. The patch's own offsets do
    // not move it.
    EXPECT_EQ(Rects(plain), (std::vector<Rect>{{10, 20, 26, 28}}));
    // Mirroring swaps the texture coordinates, not the corners, so the weapon stays where it was.
    // Any non-zero flag does it, here 7.
    EXPECT_EQ(Rects(mirrored), Rects(plain));
    const SpriteLump *sprite = R_GetSpriteLump(index);
    // The far edges are pulled in by 0.4 of a texel, that is 0.05 of the width of 8 and 0.1 of the
    // height of 4, which keeps filtering from reaching past the picture.
    const float s = sprite->texCoord[SPRITE_HUD][0] - 0.4f / 8;
    const float t = sprite->texCoord[SPRITE_HUD][1] - 0.4f / 4;
    for (int i = 0; i < 4; i++) {
        // Corners 1 and 2 are on the right, 2 and 3 at the bottom. Mirrored, each s becomes its
        // distance from the right edge, so 0 and s change places while t stays.
        EXPECT_FLOAT_EQ(plain[0][i].s, i == 1 || i == 2 ? s : 0) << i;
        EXPECT_FLOAT_EQ(mirrored[0][i].s, s - plain[0][i].s) << i;
        EXPECT_FLOAT_EQ(plain[0][i].t, i >= 2 ? t : 0) << i;
    }
    EXPECT_EQ(fakeQrl.bound[0], sprite->hudTexture);
    TakeConsoleText();
    first = fakeQrl.log.size();
    // Both indexes must draw nothing; the message is checked for the one that is too large.
    GL_DrawPSprite(0, 0, 1, 0, 9999);
    GL_DrawPSprite(0, 0, 1, 0, -1);
    EXPECT_TRUE(DrawnQuads(first).empty());
    EXPECT_NE(TakeConsoleText().find("GL_DrawPSprite: Bad sprite lump 9999."), std::string::npos);
}

// --- The game's kinds of drawing on one screen ---------------------------------

namespace {

// A 320 x 200 raw screen of diagonal bands through the palette.
std::string BandedRawScreen(void)
{
    std::string raw(DRAW_SCREEN_WIDTH * DRAW_SCREEN_HEIGHT, '\0');
    for (int y = 0; y < DRAW_SCREEN_HEIGHT; y++)
        for (int x = 0; x < DRAW_SCREEN_WIDTH; x++)
            raw[y * DRAW_SCREEN_WIDTH + x] = (char)(96 + ((x + y) / 16) % 32);
    return raw;
}

class Screen2D : public PluginTextureSession {};

} // namespace

// A raw screen under a tiled flat, a Freedoom patch, lines and a red
// filter, as the game draws its menus and intermissions.
TEST_F(Screen2D, TheGamesKindsOfDrawing)
{
    ASSERT_EQ(Load({{"RAWBANDS", BandedRawScreen()}}), 1);  // before the per-lump records
    if (!StartFreedoom("freedoom2.wad"))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    const int32_t raw = W_CheckNumForName("RAWBANDS");
    const int32_t flat = W_CheckNumForName("FLOOR0_1");
    const int32_t patch = W_CheckNumForName("M_DOOM");
    // Checked here because the drawers skip a bad lump, and the only sign would be a picture that
    // differs.
    ASSERT_GE(raw, 0);
    ASSERT_GE(flat, 0);
    ASSERT_GE(patch, 0);
    // With the screen as large as the raw picture, that is drawn pixel for pixel.
    screenWidth = DRAW_SCREEN_WIDTH, screenHeight = DRAW_SCREEN_HEIGHT;
    // Sets up matrices, blending and texturing itself, so the picture does not depend on the state
    // left by loading. The order counts: the raw screen fills everything and would hide whatever
    // was drawn before it.
    auto draw = [&] {
        qrl.QR_MatrixMode(QRL_PROJECTION);
        qrl.QR_LoadIdentity();
        qrl.QR_Ortho(0, 0, DRAW_SCREEN_WIDTH, DRAW_SCREEN_HEIGHT, -1, 1);
        qrl.QR_MatrixMode(QRL_MODELVIEW);
        qrl.QR_LoadIdentity();
        qrl.QR_Enable(QRL_BLENDING);
        qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
        qrl.QR_Enable(QRL_TEXTURING);
        GL_DrawRawScreen(raw, 0, 0);
        GL_SetFlat(flat);
        // The flat repeats every 64 units, so 136 x 72 shows 2.125 by 1.125 tiles.
        GL_DrawRectTiled(16, 112, 136, 72, 64, 64);
        GL_DrawPatch(150, 16, patch);
        // GL_DrawLine leaves texturing alone, so without this the lines would pick up the colours
        // of the patch still bound.
        qrl.QR_Disable(QRL_TEXTURING);
        GL_DrawLine(170, 120, 300, 120, 1, 1, 0, 1);
        GL_DrawLine(170, 130, 300, 180, 0, 1, 1, 1);
        GL_DrawLine(300, 130, 170, 180, 1, 0, 1, 1);
        GL_SetFilter((int32_t)0x400000ffu);  // red at a quarter
        // Drawn last so that it tints all of the above. Alpha 0x40 is 64 / 255, about 0.25.
        GL_DrawFilter();
        GL_SetFilter(0);
        qrl.QR_Disable(QRL_BLENDING);
    };
    GoldenImage image = QrlFrame_Screen(DRAW_SCREEN_WIDTH, DRAW_SCREEN_HEIGHT, draw);
    Golden_Expect(GOLDEN_DIR, "screen-2d", image);
}
