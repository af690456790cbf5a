// The console drawer: the edge's slide over tics, the fade and the blink
// clock; the line colours; the font command; and the layout of a drawn
// console through a recording game font on the recording rendering library.
#include "con_session.h"
#include "console/con_cmds.h"
#include "console/con_draw.h"
#include "console/con_line.h"
#include "console/con_print.h"
#include "core/qx_state.h"
#include "fixtures/fake_qrl.h"
#include "render/gl_main.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One tic in seconds. Con_Ticker takes seconds, and the console's motion is measured at 35 tics a
// second.
const double tic = 1 / 35.0;

class ConsoleDrawer : public ConsoleSession {
protected:
    void SetUp() override
    {
        ConsoleSession::SetUp();
        noVideo = 1;  // the font command leaves the fonts alone
    }
    void TearDown() override
    {
        noVideo = 0;
        // The font is global, and both the font command and Con_SetFont change it. Without this
        // reset a later test would start with odd sizes or with function pointers into this file.
        conFont = {CFF_COLORED, 1, 1, 0, nullptr, nullptr, nullptr};
        ConsoleSession::TearDown();
    }
    // Ticks until the edge stops; the heights after each tic.
    static std::vector<float> Slide(double step = tic)
    {
        std::vector<float> heights;
        // The empty() check forces one tic even when the edge already stands at its target, so
        // callers can use heights[0] and back(). The limit of 200 makes an edge that never arrives
        // fail the test instead of hanging it.
        for (int i = 0; i < 200 && (heights.empty() || conHeight != conTargetHeight); i++) {
            Con_Ticker(step);
            heights.push_back(conHeight);
        }
        return heights;
    }
};

} // namespace

TEST_F(ConsoleDrawer, OpeningSlidesAQuarterOfTheWayEachTicAndClosingEmptiesTheLine)
{
    Con_Open(1);
    std::vector<float> opening = Slide();
    EXPECT_FLOAT_EQ(opening[0], 22.5f);            // 90 / 4
    EXPECT_FLOAT_EQ(opening[1], 22.5f + 16.875f);  // a quarter of the rest
    EXPECT_EQ(opening.back(), 90);
    // Quarter steps alone only approach 90: about 2.1 units remain after 13 tics and 0.7 after 17.
    // Arriving exactly within this range means the last stretch is closed by more than a quarter
    // of the rest.
    EXPECT_GE(opening.size(), 13u);
    EXPECT_LE(opening.size(), 17u);
    for (size_t i = 1; i < opening.size(); i++)
        EXPECT_GT(opening[i], opening[i - 1]) << i;
    EXPECT_EQ(conFade, 0);  // reached the open height

    // Gives the closing something to clear. Con_Open(0) must empty the line and start the fade at
    // once, before any tic has run.
    std::strcpy(conCommandLine, "typed");
    conCursor = 5;
    Con_Open(0);
    EXPECT_EQ(conCommandLine[0], 0);
    EXPECT_EQ(conFade, 1);
    std::vector<float> closing = Slide();
    EXPECT_EQ(closing.back(), 0);
    EXPECT_EQ(closing.size(), opening.size());  // the same steps back
    EXPECT_EQ(conFade, 1);
}

TEST_F(ConsoleDrawer, HalfTicStepsReachTheSameHeightsAndNeverOvershoot)
{
    Con_Open(1);
    std::vector<float> heights = Slide(tic / 2);
    EXPECT_EQ(heights.back(), 90);
    // The step scales linearly with time: 22.5 / 2 = 11.25. Splitting the tic so that two halves
    // make exactly one quarter step would give about 12.06 instead.
    EXPECT_FLOAT_EQ(heights[0], 11.25f);  // half a tic's step
    for (float h : heights)
        EXPECT_LE(h, 90);
    // A long stall moves straight to the target.
    Con_Open(0);
    // Ten seconds are 350 tics, so an unlimited step would be many times the whole distance and
    // carry the edge far past 0.
    Con_Ticker(10);
    EXPECT_EQ(conHeight, 0);
}

TEST_F(ConsoleDrawer, TheOpenHeightMovesWithoutFadingOnceReached)
{
    Con_Open(1);
    Slide();
    // Both heights change together: the target makes the edge move, and the open height is what
    // the fade is measured against.
    conOpenHeight = conTargetHeight = 120;  // as Ins does
    std::vector<float> heights = Slide();
    EXPECT_EQ(heights.back(), 120);
    EXPECT_EQ(conFade, 0);
}

TEST_F(ConsoleDrawer, TheBlinkClockRunsOnlyWhileOpenAndTheBackgroundTurns)
{
    Con_Execute("bgturn 20", 1);
    // One second passes while the console is closed. The background turns by 35 tics * 20 / 10000
    // = 0.07, but the blink clock stays at 0, so after opening it counts just the half second: 0.5
    // * 35 = 17.5 tics.
    Con_Ticker(1);
    EXPECT_EQ(conBlinkTics, 0);
    EXPECT_FLOAT_EQ(conBackgroundAngle, 35 * 20 / 10000.0f);
    Con_Open(1);
    Con_Ticker(0.5);
    EXPECT_DOUBLE_EQ(conBlinkSeconds, 0.5);
    EXPECT_DOUBLE_EQ(conBlinkTics, 17.5);
    Con_Execute("bgturn 0", 1);
    EXPECT_EQ(conBackgroundAngle, 0);
}

TEST_F(ConsoleDrawer, LineColoursAverageTheirBitsAndLightenHalfway)
{
    // Each colour bit adds its colour and the sum is divided by the number of bits: green (0,1,0)
    // and cyan (0,1,1) give (0,1,0.5), the ruler bit not counting. The light bit then averages the
    // result with white, so red becomes (1,0.5,0.5) and no colour at all becomes mid grey.
    const struct {
        uint32_t flags;
        float rgb[3];
    } cases[] = {
        {0, {0, 0, 0}},
        {CLF_WHITE, {1, 1, 1}},
        {CLF_YELLOW, {1, 0.85f, 0.3f}},
        {CLF_RED | CLF_BLUE, {0.5f, 0, 0.5f}},
        {CLF_RED | CLF_LIGHT, {1, 0.5f, 0.5f}},
        {CLF_LIGHT, {0.5f, 0.5f, 0.5f}},
        {CLF_GREEN | CLF_CYAN | CLF_RULER, {0, 1, 0.5f}},
    };
    for (const auto &c : cases) {
        float rgb[3];
        Con_LineColor(c.flags, rgb);
        for (int i = 0; i < 3; i++)
            EXPECT_FLOAT_EQ(rgb[i], c.rgb[i]) << std::hex << c.flags << " component " << i;
    }
}

TEST_F(ConsoleDrawer, TheFontCommandSetsSizesAndRefusesNonPositiveOnes)
{
    // The order of the cases matters, since each starts from the sizes the one before it left:
    // xsize 3 keeps the 2 of "size 2" as its height. A size of 0 puts both back to 1, from 3 and
    // 0.5, and the command still reports success.
    const struct {
        const char *command;
        float sizeX, sizeY;
    } cases[] = {
        {"font size 2", 2, 2},    {"font xsize 3", 3, 2},  {"font ysize 0.5", 3, 0.5f},
        {"font size 0", 1, 1},    {"font xsize -2", 1, 1}, {"font bogus 5", 1, 1},
        {"font size", 1, 1},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(Con_Execute(c.command, 1)) << c.command;
        EXPECT_FLOAT_EQ(conFont.sizeX, c.sizeX) << c.command;
        EXPECT_FLOAT_EQ(conFont.sizeY, c.sizeY) << c.command;
    }
    TakeConsoleText();
    EXPECT_TRUE(Con_Execute("font", 0));
    EXPECT_NE(TakeConsoleText().find("Commands: default, name, size, xsize, ysize.\n"),
              std::string::npos);
}

// --- The drawn console, through a game's font record -----------------------

namespace {

struct DrawnText {
    std::string text;
    int32_t x, y;
    float rgba[4];
};

// Global because a ConsoleFont holds plain function pointers, which cannot carry a fixture's
// state.
std::vector<DrawnText> drawn;

int32_t RecordText(const char *text, int32_t x, int32_t y)
{
    // The colour is not an argument of the text function. It is copied from the recording library
    // as it stands at the moment of the call, which is what tells a shadow from its text.
    drawn.push_back({text, x, y, {fakeQrl.color[0], fakeQrl.color[1], fakeQrl.color[2],
                                  fakeQrl.color[3]}});
    return 0;
}

int32_t EightWide(const char *text)
{
    return 8 * (int32_t)std::strlen(text);
}

void Upper(char *text)
{
    // Works in place, so the length never changes. The cast keeps characters above 127 from
    // reaching toupper as negative values, which it does not accept.
    for (; *text; text++)
        *text = (char)std::toupper((unsigned char)*text);
}

class ConsoleLayout : public ConsoleDrawer {
protected:
    void SetUp() override
    {
        ConsoleDrawer::SetUp();
        FakeQRL_Install();
        screenWidth = 320;
        screenHeight = 400;  // two pixels per virtual unit
        drawn.clear();
        const ConsoleFont game = {CFF_COLORED, 1, 1, 8, RecordText, EightWide, nullptr};
        Con_SetFont(&game);
        // With all three heights equal the console is fully open and at rest, so the tests can
        // draw without running the ticker first.
        conHeight = conTargetHeight = conOpenHeight = 90;
        conFade = 0;
        conActive = 1;
    }
    void TearDown() override
    {
        // Clears the library's function table, so that nothing after this test calls into the
        // recording functions.
        std::memset(&qrl, 0, sizeof(qrl));
        ConsoleDrawer::TearDown();
    }
    // The draws of a text, in order.
    static std::vector<DrawnText> Of(const std::string &text)
    {
        std::vector<DrawnText> found;
        for (const DrawnText &d : drawn)
            if (d.text == text)
                found.push_back(d);
        return found;
    }
};

} // namespace

TEST_F(ConsoleLayout, LinesStackUpFromTheCommandLineInTheirColours)
{
    Con_Printf("oldest\n");
    Con_FPrintf(CLF_RED, "red line\n");
    Con_FPrintf(CLF_CENTER | CLF_WHITE, "middle\n");
    std::strcpy(conCommandLine, "ver");
    conCursor = 3;
    Con_Drawer();
    EXPECT_EQ(conMoveStep, 4);  // 8 pixels at 2 pixels per unit

    // The edge is at 180 pixels: the command line one line above it, the
    // newest buffer line one more above, each older one 8 higher.
    const struct {
        const char *text;
        int32_t x, y;
        float rgb[3];
    } expected[] = {
        {">ver", 2, 172, {1, 0.85f, 0.3f}},
        {"middle", (320 - 48) / 2, 164, {1, 1, 1}},
        {"red line", 2, 156, {1, 0, 0}},
        {"oldest", 2, 148, {1, 1, 1}},
    };
    for (const auto &e : expected) {
        std::vector<DrawnText> draws = Of(e.text);
        // Has to be an ASSERT, as the lines below index both draws.
        ASSERT_EQ(draws.size(), 2u) << e.text;  // the shadow, then the text
        EXPECT_EQ(draws[0].rgba[0] + draws[0].rgba[1] + draws[0].rgba[2], 0) << e.text;
        EXPECT_EQ(draws[1].x, e.x) << e.text;
        EXPECT_EQ(draws[1].y, e.y) << e.text;
        EXPECT_EQ(draws[0].y, e.y + 2) << e.text;
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(draws[1].rgba[c], e.rgb[c]) << e.text << " component " << c;
        EXPECT_FLOAT_EQ(draws[1].rgba[3], 1) << e.text;
    }
}

TEST_F(ConsoleLayout, AFilteringFontGetsNoShadowAndScrollingShowsOlderLines)
{
    const ConsoleFont game = {0, 1, 1, 8, RecordText, EightWide, Upper};
    Con_SetFont(&game);
    for (int i = 0; i < 5; i++)
        Con_Printf("line %d\n", i);
    conScrollPos = 2;
    Con_Drawer();
    for (const DrawnText &d : drawn)
        EXPECT_GT(d.rgba[0] + d.rgba[1] + d.rgba[2], 0) << d.text << ": a black shadow";
    EXPECT_TRUE(Of("line 4").empty());  // scrolled out below
    EXPECT_TRUE(Of("LINE 4").empty());
    std::vector<DrawnText> newest = Of("LINE 2");
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].y, 164);
    // Without the colour flag the command line is white.
    std::vector<DrawnText> prompt = Of(">");
    ASSERT_EQ(prompt.size(), 1u);
    // Blue is the component that tells white (1) from the yellow (0.3) of a coloured prompt.
    EXPECT_FLOAT_EQ(prompt[0].rgba[2], 1);
}

TEST_F(ConsoleLayout, WhileFadingEverythingTakesTheOpenFraction)
{
    Con_Printf("half\n");
    // Half of the open height 90: the opacity becomes 45 / 90 = 0.5, and the edge lies at 45 * 2 =
    // 90 pixels, with the newest line two text lines of 8 above it.
    conHeight = 45;
    conFade = 1;
    Con_Drawer();
    std::vector<DrawnText> draws = Of("half");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FLOAT_EQ(draws[1].rgba[3], 0.5f);
    EXPECT_EQ(draws[1].y, 90 - 16);
}

TEST_F(ConsoleLayout, AClosedConsoleDrawsNothingAndAGameRecordWithoutFunctionsGetsTheDefault)
{
    conHeight = 0;
    Con_Drawer();
    EXPECT_TRUE(fakeQrl.log.empty());
    EXPECT_TRUE(drawn.empty());
    const ConsoleFont empty = {0, 2, 0, 0, nullptr, nullptr, nullptr};
    Con_SetFont(&empty);
    // Runs after the empty record, so the sizes checked below also show that a null record leaves
    // the current font as it was.
    Con_SetFont(nullptr);  // ignored
    EXPECT_FLOAT_EQ(conFont.sizeX, 2);
    EXPECT_FLOAT_EQ(conFont.sizeY, 1);  // a size of 0 would divide by 0
}
