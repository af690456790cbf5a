// The view border: the nine names, the border width from the top edge and
// the parts drawn around a reduced view window through the recording fake;
// the border of a reduced view drawn by the renderer plug-in against its
// reference image.
#include "gl_session.h"
#include "plugin_texture_session.h"
#include "render/gl_draw.h"
#include "render/r_border.h"
#include "upload_session.h"

#include <cstdio>

#define GOLDEN_DIR QX_SOURCE_DIR "/Tests/render/golden"

namespace {

// A solid patch with its offsets set, which the border never uses.
std::string BorderPatch(int32_t width, int32_t height, uint8_t index)
{
    // Bytes 4 and 6 are the low bytes of the patch header's left and top offsets. A draw that
    // applied them would shift a part by 5 and 7 units and miss the rectangles expected below.
    std::string lump = Tex_SolidPatch(width, height, index);
    lump[4] = 5, lump[6] = 7;
    return lump;
}

// A 64 x 64 flat of checks eight wide, shaded from top to bottom.
std::string CheckedFlat(void)
{
    std::string flat(4096, '\0');
    // One kind of check runs from 64 to 127 and the other from 160 to 223, as y adds up to 63; the
    // largest value, 64 + 96 + 63 = 223, still fits a byte.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            flat[y * 64 + x] = (char)(64 + ((x / 8 + y / 8) % 2) * 96 + y);
    return flat;
}

// The border's graphics: edges 6 deep along 16 units, corners of 6 x 6, and
// the lumps the catalogue needs.
std::vector<WadLump> BorderLumps(void)
{
    // Each edge and corner has a palette index of its own, so that swapped parts can differ in the
    // picture. BSHORT is three bytes, too few for a patch header, and BFLAT counts as a flat by
    // standing between F_START and F_END.
    return {{"PLAYPAL", TestPalette()},
            {"P", Tex_SolidPatch(8, 8, 5)},
            {"PNAMES", Tex_PatchNames({"P"})},
            {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}}, {"SOLID", 8, 8, {{0, 0, 0}}}})},
            {"BTOP", BorderPatch(16, 6, 20)},
            {"BRIGHT", BorderPatch(6, 16, 60)},
            {"BBOTTOM", BorderPatch(16, 6, 100)},
            {"BLEFT", BorderPatch(6, 16, 140)},
            {"BTL", BorderPatch(6, 6, 250)},
            {"BTR", BorderPatch(6, 6, 230)},
            {"BBR", BorderPatch(6, 6, 210)},
            {"BBL", BorderPatch(6, 6, 190)},
            {"BSHORT", "abc"},
            {"F_START", ""},
            {"BFLAT", CheckedFlat()},
            {"F_END", ""}};
}

// Indexed by part: the background, the edges clockwise from the top, then the corners clockwise
// from the top left. The name tables in the tests follow the same order.
const char *const borderNames[NUM_BORDER_PARTS] = {"BFLAT", "BTOP", "BRIGHT", "BBOTTOM", "BLEFT",
                                                   "BTL",   "BTR",  "BBR",    "BBL"};

// The view window kept for a test; afterwards it is put back and the
// border is unset again.
struct SavedBorder {
    // Read when the fixture object is built, before SetUp runs. There is no destructor, so each
    // fixture has to call Restore itself.
    std::array<int32_t, 4> view = {viewWindowX, viewWindowY, viewWindowWidth, viewWindowHeight};
    void Restore()
    {
        viewWindowX = view[0], viewWindowY = view[1];
        viewWindowWidth = view[2], viewWindowHeight = view[3];
        const char *unset[NUM_BORDER_PARTS] = {"-", "-", "-", "-", "-", "-", "-", "-", "-"};
        R_SetViewBorderPatches(unset);
        // Set after the call above, which may leave a width behind: in the width test 6 survives a
        // top edge that is not found.
        borderWidth = 0;
    }
};

// Draws through the recording fake and reads the rectangles back from its log. A test notes the
// log's size, draws, and hands that size to Quads, so earlier calls stay out of the result.
class ViewBorder : public UploadSession {
protected:
    void SetUp() override
    {
        UploadSession::SetUp();
        Add(BorderLumps(), "IWAD");
        StartTextures();
    }
    void TearDown() override
    {
        border.Restore();
        UploadSession::TearDown();
    }
    void View(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        viewWindowX = x, viewWindowY = y, viewWindowWidth = width, viewWindowHeight = height;
    }
    // The rectangles of the quads drawn since the log's line first.
    std::vector<std::array<float, 4>> Quads(size_t first)
    {
        std::vector<std::array<float, 4>> quads;
        std::vector<std::pair<float, float>> corners;
        for (size_t i = first; i < fakeQrl.log.size(); i++) {
            float x, y;
            // Lines of other calls do not match and are passed over. Every four vertices make a
            // quad, whose first and third are taken as opposite corners: (0, 0), (320, 0), (320,
            // 14), (0, 14) becomes {0, 0, 320, 14}.
            if (std::sscanf(fakeQrl.log[i].c_str(), "QR_Vertex2f %f %f", &x, &y) == 2)
                corners.push_back({x, y});
            if (corners.size() == 4) {
                quads.push_back({corners[0].first, corners[0].second, corners[2].first,
                                 corners[2].second});
                corners.clear();
            }
        }
        return quads;
    }
    SavedBorder border;
};

float Area(const std::vector<std::array<float, 4>> &quads)
{
    float area = 0;
    for (const auto &q : quads)
        area += (q[2] - q[0]) * (q[3] - q[1]);
    return area;
}

} // namespace

TEST_F(ViewBorder, NamesAreCopiedAndANullNameStaysUnset)
{
    const char *names[NUM_BORDER_PARTS] = {"BFLAT", "BTOP",  "LONGERTHAN8", nullptr, "BLEFT",
                                           "BTL",   nullptr, "BBR",         "BBL"};
    TakeConsoleText();
    R_SetViewBorderPatches(names);
    EXPECT_STREQ(borderGraphics[BG_BACKGROUND], "BFLAT");
    // A lump name holds eight characters, so LONGERTHAN8 is cut after its first H.
    EXPECT_STREQ(borderGraphics[BG_RIGHT], "LONGERTH");
    EXPECT_STREQ(borderGraphics[BG_BOTTOM], "-");
    EXPECT_STREQ(borderGraphics[BG_TOPRIGHT], "-");
    std::string text = TakeConsoleText();
    EXPECT_NE(text.find("No name for the bottom"), std::string::npos) << text;
    EXPECT_NE(text.find("No name for the top right"), std::string::npos) << text;
    EXPECT_EQ(borderWidth, 6);
    R_SetViewBorderPatches(nullptr);
    EXPECT_STREQ(borderGraphics[BG_BACKGROUND], "-");
}

TEST_F(ViewBorder, TheWidthIsTheTopEdgesHeightWhenItIsAPatch)
{
    const struct {
        // The first row has to stay first: the other two have no patch height to give, and the 6
        // it sets is still there after them.
        const char *top;
        int32_t width;
        bool message;
    } cases[] = {{"BTOP", 6, false}, {"MISSING", 6, false}, {"BSHORT", 6, true}};
    for (const auto &c : cases) {
        const char *names[NUM_BORDER_PARTS] = {"BFLAT", c.top, "-", "-", "-", "-", "-", "-", "-"};
        TakeConsoleText();
        R_SetViewBorderPatches(names);
        EXPECT_EQ(borderWidth, c.width) << c.top;
        EXPECT_EQ(TakeConsoleText().find("is no patch") != std::string::npos, c.message) << c.top;
    }
}

TEST_F(ViewBorder, AFullScreenViewDrawsNothing)
{
    R_SetViewBorderPatches(borderNames);
    View(0, 0, 320, 200);
    size_t first = fakeQrl.log.size();
    R_DrawViewBorder();
    R_DrawTopBorder();
    // The log has not grown at all, so not even a state or matrix call was made.
    EXPECT_EQ(fakeQrl.log.size(), first);
}

TEST_F(ViewBorder, TheBorderFillsTheScreenAroundTheView)
{
    R_SetViewBorderPatches(borderNames);
    View(40, 20, 240, 140);
    size_t depth = fakeQrl.matrices[QRL_PROJECTION].size();
    size_t first = fakeQrl.log.size();
    R_DrawViewBorder();
    // As many projection matrices as before: what the drawing pushes it pops again.
    EXPECT_EQ(fakeQrl.matrices[QRL_PROJECTION].size(), depth);
    EXPECT_NE(FakeQRL_LogFrom(first).find("QR_Ortho 0 0 320 200 -1 1"), std::string::npos);
    auto quads = Quads(first);
    ASSERT_EQ(quads.size(), 12u);
    // The flat outside the view grown by the top edge's height, 6.
    std::vector<std::array<float, 4>> background(quads.begin(), quads.begin() + 4);
    // This is 64000 - 252 * 152 = 25696. The strips leave room for the view and 6 units of edge
    // around it, so the top strip ends at 20 - 6 = 14.
    EXPECT_EQ(Area(background), 320 * 200 - (240 + 12) * (140 + 12));
    EXPECT_EQ(background[0], (std::array<float, 4>{0, 0, 320, 14}));
    // The edges along the view, then the corners without their offsets.
    const std::vector<std::array<float, 4>> parts = {
        {40, 14, 280, 20},   {40, 160, 280, 166}, {34, 20, 40, 160},   {280, 20, 286, 160},
        {34, 14, 40, 20},    {280, 14, 286, 20},  {280, 160, 286, 166}, {34, 160, 40, 166}};
    EXPECT_EQ((std::vector<std::array<float, 4>>(quads.begin() + 4, quads.end())), parts);
    // The flat's 25696, edges of 2 * 1440 and 2 * 840 and four corners of 36 make 30400, which is
    // 64000 - 33600.
    EXPECT_EQ(Area(quads), 320 * 200 - 240 * 140);
    EXPECT_EQ(usePatchOffsets, 1);
}

TEST_F(ViewBorder, TheTopBorderOfAHighViewHasItsEdgeAndCorners)
{
    R_SetViewBorderPatches(borderNames);
    View(40, 20, 240, 140);
    size_t first = fakeQrl.log.size();
    R_DrawTopBorder();
    const std::vector<std::array<float, 4>> parts = {
        {0, 0, 320, 64},   {40, 14, 280, 20},  {34, 20, 40, 36},  {34, 36, 40, 52},
        {280, 20, 286, 36}, {280, 36, 286, 52}, {34, 14, 40, 20},  {280, 14, 286, 20}};
    // The comparison includes the order: the strip first, the parts over it. Each side has two
    // pieces of 16, from 20 to 36 and from 36 to 52; a third would end at 68, past the strip's 64.
    EXPECT_EQ(Quads(first), parts);
}

TEST_F(ViewBorder, AnUnsetBackgroundIsLeftOutInsteadOfFailing)
{
    const char *names[NUM_BORDER_PARTS] = {nullptr, "BTOP", "-", "-", "-", "-", "-", "-", "-"};
    R_SetViewBorderPatches(names);
    View(40, 20, 240, 140);
    size_t first = fakeQrl.log.size();
    R_DrawViewBorder();
    R_DrawTopBorder();
    // Only the top edge, once from each.
    const std::array<float, 4> top = {40, 14, 280, 20};
    EXPECT_EQ(Quads(first), (std::vector<std::array<float, 4>>{top, top}));
}

TEST_F(ViewBorder, TheTopBorderIsTheStripAboveALowView)
{
    R_SetViewBorderPatches(borderNames);
    // The view starts at 80, so even the outer side of its top edge, at 74, lies below the strip's
    // end at 64 and no part is drawn.
    View(40, 80, 240, 100);
    size_t first = fakeQrl.log.size();
    R_DrawTopBorder();
    auto quads = Quads(first);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0], (std::array<float, 4>{0, 0, 320, 64}));
}

// --- The border drawn by the plug-in -----------------------------------------

namespace {

class BorderFrame : public PluginTextureSession {
protected:
    void TearDown() override
    {
        border.Restore();
        PluginTextureSession::TearDown();
    }
    SavedBorder border;
};

} // namespace

TEST_F(BorderFrame, TheBorderAroundAReducedView)
{
    ASSERT_EQ(Load(BorderLumps(), "IWAD"), 1);
    // The texture data is built before the texture manager starts, and neither may print a word.
    EXPECT_EQ(Printed([] {
                  R_InitData();
                  GL_InitTextureManager();
              }),
              "");
    R_SetViewBorderPatches(borderNames);
    viewWindowX = 40, viewWindowY = 24, viewWindowWidth = 240, viewWindowHeight = 136;
    // Texturing is on just for this frame and off again before the comparison, so the state does
    // not carry over.
    qrl.QR_Enable(QRL_TEXTURING);
    GoldenImage image = QrlFrame_Screen(DRAW_SCREEN_WIDTH, DRAW_SCREEN_HEIGHT, R_DrawViewBorder);
    qrl.QR_Disable(QRL_TEXTURING);
    Golden_Expect(GOLDEN_DIR, "view-border", image);
}
