// The view border: the nine names, the border width from the top edge and
// the parts drawn around a reduced view window through the recording fake.
#include "gl_session.h"
#include "render/gl_draw.h"
#include "render/r_border.h"

#include <cstdio>

namespace {

// A patch header of the size with no columns to speak of.
std::string PatchLump(int16_t width, int16_t height)
{
    std::string bytes(8 + 4 * width, '\0');
    bytes[0] = (char)(width & 0xFF), bytes[1] = (char)(width >> 8);
    bytes[2] = (char)(height & 0xFF), bytes[3] = (char)(height >> 8);
    return bytes;
}

const char *const borderNames[NUM_BORDER_PARTS] = {"BFLAT", "BTOP", "BRIGHT", "BBOTTOM", "BLEFT",
                                                   "BTL",   "BTR",  "BBR",    "BBL"};

class ViewBorder : public GraphicsSession {
protected:
    void SetUp() override
    {
        GraphicsSession::SetUp();
        LoadPalette({{"BFLAT", std::string(4096, '\x10')},
                     {"BTOP", PatchLump(16, 6)},
                     {"BSHORT", "abc"}});
        borderWidth = 0;
        savedView = {viewWindowX, viewWindowY, viewWindowWidth, viewWindowHeight};
    }
    void TearDown() override
    {
        viewWindowX = savedView[0], viewWindowY = savedView[1];
        viewWindowWidth = savedView[2], viewWindowHeight = savedView[3];
        const char *unset[NUM_BORDER_PARTS] = {"-", "-", "-", "-", "-", "-", "-", "-", "-"};
        R_SetViewBorderPatches(unset);
        GraphicsSession::TearDown();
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
    std::array<int32_t, 4> savedView;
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
    EXPECT_EQ(fakeQrl.log.size(), first);
}

TEST_F(ViewBorder, TheBackgroundFillsTheScreenOutsideTheGrownView)
{
    R_SetViewBorderPatches(borderNames);
    View(40, 20, 240, 140);
    size_t depth = fakeQrl.matrices[QRL_PROJECTION].size();
    size_t first = fakeQrl.log.size();
    R_DrawViewBorder();
    EXPECT_EQ(fakeQrl.matrices[QRL_PROJECTION].size(), depth);
    EXPECT_NE(FakeQRL_LogFrom(first).find("QR_Ortho 0 0 320 200 -1 1"), std::string::npos);
    auto quads = Quads(first);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(Area(quads), 320 * 200 - (240 + 12) * (140 + 12));
    EXPECT_EQ(quads[0], (std::array<float, 4>{0, 0, 320, 14}));  // above the view and its edge
    EXPECT_EQ(usePatchOffsets, 1);
}

TEST_F(ViewBorder, AnUnsetBackgroundIsLeftOutInsteadOfFailing)
{
    const char *names[NUM_BORDER_PARTS] = {nullptr, "BTOP", "-", "-", "-", "-", "-", "-", "-"};
    R_SetViewBorderPatches(names);
    View(40, 20, 240, 140);
    size_t first = fakeQrl.log.size();
    R_DrawViewBorder();
    R_DrawTopBorder();
    EXPECT_TRUE(Quads(first).empty());
}

TEST_F(ViewBorder, TheTopBorderIsTheStripAboveALowView)
{
    R_SetViewBorderPatches(borderNames);
    View(40, 80, 240, 100);
    size_t first = fakeQrl.log.size();
    R_DrawTopBorder();
    auto quads = Quads(first);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0], (std::array<float, 4>{0, 0, 320, 64}));
}
