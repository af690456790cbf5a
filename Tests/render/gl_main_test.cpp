// Graphics main through the recording fake: gamma ramps, blend modes, the
// view window's viewport, the start-up's choices and messages, display-mode
// changes with their total reset, presenting frames, fog and the screenshot;
// and a screenshot of a real frame under the offscreen driver.
#include "render/gl_session.h"

#include "core/qx_game.h"
#include "console/con_start.h"
#include "render/gl_font.h"
#include "render/gl_fxtex.h"
#include "fixtures/qrl_frame.h"
#include "fixtures/test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads a little-endian 16-bit number; at + 1 must lie inside the string. The casts to uint8_t
// stop a byte of 0x80 or more from being sign-extended: 640 is stored as 0x80 0x02 and gives 128 |
// 2 << 8 = 640.
uint32_t U16At(const std::string &bytes, size_t at)
{
    return (uint8_t)bytes[at] | (uint8_t)bytes[at + 1] << 8;
}

TEST(GammaRamp, TheRampFollowsGammaContrastAndBrightness)
{
    // The expected values fit this sum: v = i x contrast - (contrast - 1) x 127 + brightness x
    // 128, held at 0 from below, then 255 x (v / 255) ^ (1 / gamma), times 256, cut to an integer
    // and held to 65535. With contrast 2, index 64 gives 128 - 127 = 1, so 256, while index 192
    // gives 257 and is held. With gamma 2, index 64 gives 127.75, so 32703.
    const struct {
        float gamma, contrast, bright;
        int index;
        uint16_t expected;
    } cases[] = {
        {1, 1, 0, 0, 0},        {1, 1, 0, 1, 256},       {1, 1, 0, 128, 32768},
        {1, 1, 0, 255, 65280},  // identity: i x 256
        {1, 2, 0, 63, 0},       {1, 2, 0, 64, 256},      {1, 2, 0, 191, 65280},
        {1, 2, 0, 192, 65535},  {1, 2, 0, 255, 65535},   // contrast 2
        {1, 0.01f, 0, 0, 29260},                         // contrast raised to 0.1
        {1, 1, 0.5f, 0, 16384}, {1, 1, 0.5f, 100, 41984}, {1, 1, 0.5f, 255, 65535},
        {1, 1, 2, 0, 26214},                             // brightness held to 0.8
        {1, 2, 0.5f, 10, 0},                             // negative before the gamma: 0
        {2, 1, 0, 64, 32703},   {2, 1, 0, 255, 65280},   // 255 stays 255
        {0.01f, 1, 0, 128, 66}, {0.01f, 1, 0, 255, 65280}, // gamma raised to 0.1
    };
    for (const auto &c : cases) {
        uint16_t ramp[GL_RAMP_SIZE];
        GL_MakeGammaRamp(ramp, c.gamma, c.contrast, c.bright);
        EXPECT_EQ(ramp[c.index], c.expected)
            << c.gamma << " " << c.contrast << " " << c.bright << " at " << c.index;
    }
}

class GraphicsMain : public GraphicsSession {
protected:
    // The command line has to be in place before GL_Init, which takes its size and options from
    // it. The log and the console text are emptied afterwards, so a test that calls this sees just
    // what its own steps cause.
    void Start(std::vector<const char *> args = {})
    {
        CommandLine(args);
        GL_Init();
        fakeQrl.log.clear();
        TakeConsoleText();
    }
};

TEST_F(GraphicsMain, EachBlendModeSetsItsEquationAndFactors)
{
    const struct {
        int32_t mode, equation, source, destination;
    } cases[] = {
        {BM_NORMAL, QRL_ADD, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA},
        {BM_ADD, QRL_ADD, QRL_SRC_ALPHA, QRL_ONE},
        {BM_DARK, QRL_ADD, QRL_DST_COLOR, QRL_ONE_MINUS_SRC_ALPHA},
        {BM_SUBTRACT, QRL_SUBTRACT, QRL_ONE, QRL_SRC_ALPHA},
        {BM_REVERSE_SUBTRACT, QRL_REVERSE_SUBTRACT, QRL_SRC_ALPHA, QRL_ONE},
        {BM_MUL, QRL_ADD, QRL_ZERO, QRL_SRC_COLOR},
        {BM_INVERSE_MUL, QRL_ADD, QRL_ZERO, QRL_ONE_MINUS_SRC_COLOR},
        {BM_ALPHA_SUBTRACT, QRL_SUBTRACT, QRL_SRC_ALPHA, QRL_ONE},
        {9, QRL_ADD, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA},  // unknown modes blend normally
        {-1, QRL_ADD, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto &c : cases) {
        // A new fake for each mode gives an empty log, so the count of two below belongs to this
        // one call.
        FakeQRL_Install();
        GL_BlendMode(c.mode);
        ASSERT_EQ(fakeQrl.log.size(), 2u);  // the equation first, then the factors
        // rfind with position 0 tests for a prefix: the blend equation must be the first of the
        // two calls.
        EXPECT_EQ(fakeQrl.log[0].rfind("QR_Func 0x500e", 0), 0u);
        // The equation takes one value, so the second slot is 0; the factors below fill both
        // slots.
        EXPECT_EQ(fakeQrl.functions[QRL_BLEND_OP], (std::array<int32_t, 2>{c.equation, 0}))
            << "mode " << c.mode;
        EXPECT_EQ(fakeQrl.functions[QRL_BLENDING], (std::array<int32_t, 2>{c.source, c.destination}))
            << "mode " << c.mode;
    }
}

TEST_F(GraphicsMain, TheViewWindowBecomesTheViewportOfThePlayerView)
{
    // The window is scaled by screen / 320 across and screen / 200 down, and the height gets one
    // more pixel after rounding down. For 640 x 480, 168 rows are 403.2, cut to 403, plus 1 = 404.
    // For 800 x 600, the window at 32, 16 starts at 80, 48 and is 640 wide and 480 + 1 high. A
    // window of the full 320 x 200 sets no viewport.
    const struct {
        int32_t width, height;        // the screen
        int32_t x, y, w, h;           // the view window in 320 x 200 units
        const char *viewport;         // null: left at the full screen
        int32_t pixelWidth, pixelHeight;
    } cases[] = {
        {640, 480, 0, 0, 320, 200, nullptr, 640, 480},
        {640, 480, 0, 0, 320, 168, "QR_Viewport 0 0 640 404", 640, 404},
        {320, 200, 0, 0, 320, 168, "QR_Viewport 0 0 320 169", 320, 169},
        {1024, 768, 0, 0, 320, 168, "QR_Viewport 0 0 1024 646", 1024, 646},
        {800, 600, 32, 16, 256, 160, "QR_Viewport 80 48 640 481", 640, 481},
    };
    for (const auto &c : cases) {
        screenWidth = c.width, screenHeight = c.height;
        viewWindowX = c.x, viewWindowY = c.y, viewWindowWidth = c.w, viewWindowHeight = c.h;
        fakeQrl.log.clear();
        // No start-up is needed here: the size of the screen and the view window are read from the
        // globals set above.
        GL_SwitchTo3DState(0);
        std::vector<std::string> viewports = Calls("QR_Viewport");
        if (c.viewport)
            EXPECT_EQ(viewports, std::vector<std::string>{c.viewport}) << c.width;
        else
            EXPECT_TRUE(viewports.empty()) << c.width;
        EXPECT_EQ(viewpw, c.pixelWidth);
        EXPECT_EQ(viewph, c.pixelHeight);
        // The field of view follows the shape of the viewport in pixels, not that of the screen:
        // 640 x 480 gives 95 x 0.75 = 71.25, and the lower 640 x 404 view gives a smaller angle.
        float aspect = (float)c.pixelWidth / c.pixelHeight;
        EXPECT_FLOAT_EQ(glFieldOfView, 95 / aspect);
    }
    // The view window is global state, so the full window is put back for the tests that follow.
    viewWindowX = viewWindowY = 0, viewWindowWidth = 320, viewWindowHeight = 200;
}

TEST_F(GraphicsMain, The3DStateIsPushedAndTheSteps2DPutTheScreenBack)
{
    Start();
    // A window lower than the screen makes the switch set a viewport, which step 2 then has to
    // undo.
    viewWindowHeight = 168;
    GL_SwitchTo3DState(1);
    // A stack depth of 2 means that the switch pushed one matrix on each stack. Step 3 below must
    // pop both, or each frame would leave the stacks one deeper.
    EXPECT_EQ(fakeQrl.matrices[QRL_PROJECTION].size(), 2u);
    EXPECT_EQ(fakeQrl.matrices[QRL_MODELVIEW].size(), 2u);
    EXPECT_TRUE(fakeQrl.enabled.count(QRL_DEPTH_TEST) && fakeQrl.enabled.count(QRL_CULL_FACE));
    EXPECT_EQ(Calls("QR_Scalef"), std::vector<std::string>{"QR_Scalef 1 1 -1"});

    // With the log emptied here, the single viewport call found after step 2 also shows that step
    // 1 set none.
    fakeQrl.log.clear();
    GL_Restore2DState(1);  // weapon sprites: 320 wide, as high as the view's shape
    EXPECT_EQ(Calls("QR_Ortho"), std::vector<std::string>{"QR_Ortho 0 0 320 168 -1 1"});
    EXPECT_FALSE(fakeQrl.enabled.count(QRL_DEPTH_TEST));
    GL_Restore2DState(2);
    EXPECT_EQ(Calls("QR_Viewport"), std::vector<std::string>{"QR_Viewport 0 0 640 480"});
    // The last step takes both stacks back to their one base matrix and ends culling; the depth
    // test was already off after step 1.
    GL_Restore2DState(3);
    EXPECT_EQ(fakeQrl.matrices[QRL_PROJECTION].size(), 1u);
    EXPECT_EQ(fakeQrl.matrices[QRL_MODELVIEW].size(), 1u);
    EXPECT_FALSE(fakeQrl.enabled.count(QRL_CULL_FACE));
    viewWindowHeight = 200;
}

TEST_F(GraphicsMain, The2DStateUsesTheDefaultFogMode)
{
    const struct {
        int32_t setting;
        const char *mode;
    } cases[] = {{0, "QR_Fog 0xf00c 61443"}, {1, "QR_Fog 0xf00c 61457"}, {2, "QR_Fog 0xf00c 61458"}};
    for (const auto &c : cases) {
        Con_SetInteger("rend-fog-default", c.setting);
        fakeQrl.log.clear();
        GL_Init2DState();
        // The space at the end of the prefix keeps the QR_Fogv call out of the list. The fog mode
        // appears in decimal in the log, its parameter in hexadecimal.
        EXPECT_EQ(Calls("QR_Fog "), (std::vector<std::string>{c.mode, "QR_Fog 0xf00f 2100"}));
        EXPECT_EQ(Calls("QR_Ortho"), std::vector<std::string>{"QR_Ortho 0 0 320 200 -1 1"});
    }
    // The log was emptied on each pass, so this is the colour call of the last setting alone.
    EXPECT_EQ(Calls("QR_Fogv"), std::vector<std::string>{"QR_Fogv 0xf010 138 138 138 255"});
}

// With no options the size comes from the variables, here 640 x 480 with 0 bits. -winsize takes
// both sides at once, -width and -height one each, and -bpp fills the third number of the call.
TEST_F(GraphicsMain, StartUpTakesItsSizeFromTheVariablesOrTheCommandLine)
{
    const struct {
        std::vector<const char *> args;
        const char *init;
    } cases[] = {
        {{}, "QR_Init 640 480 0 0"},
        {{"-width", "800", "-height", "600", "-bpp", "16"}, "QR_Init 800 600 16 0"},
        {{"-winsize", "1024", "768"}, "QR_Init 1024 768 0 0"},
    };
    for (const auto &c : cases) {
        // Each pass starts from a new fake and ends with a shutdown, so GL_Init really opens the
        // display again and exactly one QR_Init is logged.
        FakeQRL_Install();
        CommandLine(c.args);
        GL_Init();
        EXPECT_EQ(Calls("QR_Init"), std::vector<std::string>{c.init});
        EXPECT_TRUE(GL_IsInited());
        GL_Shutdown();
        EXPECT_EQ(fakeQrl.log.back(), "QR_Shutdown");
        EXPECT_FALSE(GL_IsInited());
    }
}

// Each case gives the library's limits and the options, then the texture side, the ratio flag and
// the messages they lead to. A -maxtex of 100 goes up to the power of two 128, while 5000 is held
// to the library's 1024. A largest side of 256 turns on the restricted ratio. One texture unit
// means no multitexturing, even with the combine mode present.
TEST_F(GraphicsMain, StartUpReadsTheLibrarysLimits)
{
    const struct {
        int32_t maxTexture, units, combine;
        std::vector<const char *> args;
        int32_t limit, ratio;
        const char *messages;
    } cases[] = {
        {2048, 4, 1, {}, 2048, 0, "  Multitexturing enabled (full).\n"},
        {2048, 2, 0, {}, 2048, 0, "  Multitexturing enabled (partial).\n"},
        {2048, 1, 1, {"-outlines"}, 2048, 0,
         "  Textures have outlines.\n  Multitexturing not available.\n"},
        {256, 4, 1, {"-bpp", "32"}, 256, 1,
         "  Using restricted texture w/h ratio (1:8).\n"
         "  Warning: Are you sure your video card accelerates a 32 bit mode?\n"
         "  Multitexturing enabled (full).\n"},
        {2048, 4, 1, {"-maxtex", "100"}, 128, 0,
         "  Using maximum texture size of 128 x 128.\n  Multitexturing enabled (full).\n"},
        {1024, 4, 1, {"-maxtex", "5000"}, 1024, 0,
         "  Using maximum texture size of 1024 x 1024.\n  Multitexturing enabled (full).\n"},
    };
    for (const auto &c : cases) {
        FakeQRL_Install();
        // The limits go in after the new fake is installed and before GL_Init, which reads them.
        fakeQrl.caps.maxTextureSize = c.maxTexture;
        fakeQrl.caps.textureUnits = c.units;
        fakeQrl.caps.modulateAdd = c.combine;
        CommandLine(c.args);
        // Drops earlier text, because the comparison below is with the whole of what GL_Init
        // prints, in its order.
        TakeConsoleText();
        GL_Init();
        EXPECT_EQ(TakeConsoleText(),
                  std::string("GL_Init: Initializing Quellmar Graphics Library.\n") + c.messages);
        EXPECT_EQ(glMaxTexSize, c.limit);
        EXPECT_EQ(glRatioLimit, c.ratio);
        GL_Shutdown();
    }
}

TEST_F(GraphicsMain, WithoutVideoNothingReachesTheLibrary)
{
    // The flag must be set before GL_Init. Each entry point then returns without a library call,
    // and the mode change reports failure with 0.
    noVideo = 1;
    GL_Init();
    GL_InitRefresh(1);
    EXPECT_FALSE(GL_IsInited());
    EXPECT_EQ(GL_ChangeVideoMode(800, 600, 0), 0);
    EXPECT_TRUE(fakeQrl.log.empty());
    // The flag is global and would switch off the display for later tests.
    noVideo = 0;
}

TEST_F(GraphicsMain, AFrameIsShownOnlyWhenAScreenUpdateIsPending)
{
    Start();
    // The counter is compared by its growth, since its starting value depends on what ran before.
    int32_t shown = glFramesShown;
    GL_DoUpdate();
    // Border requests alone show no frame and must survive the update, or the border would not be
    // redrawn.
    GL_Update(UPD_BORDER | UPD_BORDER_TOP);  // border requests wait for the border drawer
    GL_DoUpdate();
    EXPECT_TRUE(Calls("QR_Show").empty());
    EXPECT_EQ(glUpdateFlags & (UPD_BORDER | UPD_BORDER_TOP), UPD_BORDER | UPD_BORDER_TOP);

    // The first update shows the frame and uses up the request, so the second has nothing to do:
    // one QR_Show for two calls.
    GL_Update(UPD_SCREEN);
    GL_DoUpdate();
    GL_DoUpdate();
    EXPECT_EQ(Calls("QR_Show").size(), 1u);
    // UPD_NOW shows the frame inside GL_Update, without a call of GL_DoUpdate.
    GL_Update(UPD_SCREEN_3 | UPD_NOW);  // at once
    EXPECT_EQ(Calls("QR_Show").size(), 2u);
    EXPECT_EQ(glFramesShown, shown + 2);

    // The wireframe state is wrapped closely around the show: on before it and off straight after,
    // so it does not stay on for the next frame's drawing.
    Con_SetInteger("rend-dev-wireframe", 1);
    fakeQrl.log.clear();
    GL_Update(UPD_SCREEN | UPD_NOW);
    EXPECT_EQ(FakeQRL_LogFrom(0), "QR_Enable 0x500f\nQR_Show\nQR_Disable 0x500f");
    glUpdateFlags = 0;
}

// Any value but 0 counts as on, so 5 after 1 is no change. Four calls therefore reach the library
// as one enable and one disable.
TEST_F(GraphicsMain, FogIsSwitchedOnlyWhenItChanges)
{
    Start();
    GL_UseFog(1);
    GL_UseFog(5);
    GL_UseFog(0);
    GL_UseFog(0);
    EXPECT_EQ(FakeQRL_LogFrom(0), "QR_Enable 0x5008\nQR_Disable 0x5008");
}

// Records the states that the game is told of. Both members are static, so Record can be stored in
// gameLinks without an object; the list thus outlives a test and is cleared in SetUp.
struct GameStates {
    static inline std::vector<int32_t> seen;
    static void Record(int32_t state) { seen.push_back(state); }
};

class VideoModeChange : public GraphicsMain {
protected:
    // The order matters: the hook is replaced after its old value is saved, and the palette and
    // the light lump exist before the refresh that reads them. The log is emptied last, so that a
    // test sees only the mode change. The lump's 4096 bytes make a 64 x 64 light.
    void SetUp() override
    {
        GraphicsMain::SetUp();
        savedLinks = gameLinks;
        gameLinks.stateChanged = GameStates::Record;
        GameStates::seen.clear();
        LoadPalette({{"DLIGHT", std::string(4096, '\x80')}});  // the refresh makes the light
        Start();
        GL_InitRefresh(1);
        fakeQrl.log.clear();
    }
    // The game's own links go back before the base session is taken down.
    void TearDown() override
    {
        gameLinks = savedLinks;
        GraphicsMain::TearDown();
    }
    GameLinks savedLinks;
};

TEST_F(VideoModeChange, ANewSizeResetsEverythingInTheLibrary)
{
    // Fog is turned on first, so that finding it enabled after the reset proves that it was put
    // back into a library that had started anew.
    GL_UseFog(1);
    ASSERT_EQ(Con_Execute("setres 800 600", 0), 1);
    EXPECT_EQ(screenWidth, 800);
    EXPECT_EQ(screenHeight, 600);
    std::string log = FakeQRL_LogFrom(0);
    // The shutdown and the new start must be neighbours in the log; a library call between them
    // would reach a closed display.
    size_t shutdown = log.find("QR_Shutdown\nQR_Init 800 600 0 0\n");
    ASSERT_NE(shutdown, std::string::npos) << log;
    // The texture manager starts again after the new display: the palette
    // is uploaded anew, and fog is back on.
    EXPECT_NE(log.find("QR_Palette 0x1000", shutdown), std::string::npos) << log;
    EXPECT_TRUE(fakeQrl.enabled.count(QRL_FOG));
    EXPECT_TRUE(GL_IsTextureManagerInited());
    // The game hears of the reset once at each end, with the begin first.
    EXPECT_EQ(GameStates::seen, (std::vector<int32_t>{STATE_VIDEO_RESET_BEGIN,
                                                      STATE_VIDEO_RESET_END}));
    EXPECT_EQ(TakeConsoleText(), "Display mode: 800 x 600.\n");

    // A change of the colour depth alone is still a change. The message names the depth when it is
    // not 0.
    ASSERT_EQ(GL_ChangeVideoMode(800, 600, 16), 1);
    EXPECT_EQ(TakeConsoleText(), "Display mode: 800 x 600 x 16.\n");
}

// Asking for the mode that is already set succeeds through the command and through the function,
// with no reset, no word to the game and no text.
TEST_F(VideoModeChange, TheSameSizeChangesNothing)
{
    const char *commands[] = {"setres 640 480"};
    for (const char *command : commands) {
        EXPECT_EQ(Con_Execute(command, 0), 1);
        EXPECT_EQ(GL_ChangeVideoMode(640, 480, 0), 1);
    }
    EXPECT_TRUE(fakeQrl.log.empty());
    EXPECT_TRUE(GameStates::seen.empty());
    EXPECT_EQ(TakeConsoleText(), "");
}

TEST_F(VideoModeChange, ASizeTheLibraryRefusesKeepsTheOldMode)
{
    // The fake refuses this width in QR_Init, after the old display has been closed. The old size
    // must therefore be opened again, which is the second QR_Init below, and the textures
    // restarted with it.
    fakeQrl.caps.refusedWidth = 1024;
    EXPECT_EQ(Con_Execute("setres 1024 768", 0), 0);
    EXPECT_EQ(screenWidth, 640);
    EXPECT_EQ(screenHeight, 480);
    EXPECT_EQ(Calls("QR_Init"),
              (std::vector<std::string>{"QR_Init 1024 768 0 0", "QR_Init 640 480 0 0"}));
    EXPECT_TRUE(GL_IsTextureManagerInited());
    EXPECT_EQ(TakeConsoleText(),
              "GL_ChangeVideoMode: The library refuses 1024 x 768.\nDisplay mode: 640 x 480.\n"
              "Error: 'setres' failed.\n");
}

// This size is turned down before the library is touched, so unlike the case above there is no
// shutdown and nothing to reopen.
TEST_F(VideoModeChange, ASizeTheDisplayRefusesChangesNothing)
{
    EXPECT_EQ(Con_Execute("setres 0 -5", 0), 0);
    EXPECT_TRUE(fakeQrl.log.empty());
    EXPECT_EQ(TakeConsoleText(),
              "GL_ChangeVideoMode: The display refuses 0 x -5.\nError: 'setres' failed.\n");
}

TEST_F(VideoModeChange, SetResExplainsItselfAndRefusesADedicatedServer)
{
    // A missing argument prints the usage and still counts as success, 1; the refusal on a
    // dedicated server gives 0.
    EXPECT_EQ(Con_Execute("setres 800", 0), 1);
    EXPECT_EQ(TakeConsoleText(), "Usage: setres (width) (height)\nChanges display mode resolution.\n");
    isDedicated = 1;  // its text goes to the text console
    EXPECT_EQ(Con_Execute("setres 800 600", 0), 0);
    // Back to 0 at once, since the flag is global and also decides where console text goes.
    isDedicated = 0;
    EXPECT_EQ(screenWidth, 640);
    EXPECT_TRUE(fakeQrl.log.empty());
}

TEST_F(GraphicsMain, SetVidRampRebuildsTheRamp)
{
    Start();
    EXPECT_EQ(Con_Execute("setvidramp", 0), 1);
    EXPECT_EQ(TakeConsoleText(), "Gamma ramp set.\n");
}

TEST_F(GraphicsMain, TheScreenshotIsATgaOfTheScreensSize)
{
    Start();
    // 24 and 16 bits are written with 3 and 2 bytes a pixel; 32 and 8 are refused and leave no
    // file contents. At 24 bits the file has 18 + 640 x 480 x 3 = 921,618 bytes.
    const struct {
        int32_t bits;
        int32_t written;
        size_t bytesPerPixel;
    } cases[] = {{24, 1, 3}, {16, 1, 2}, {32, 0, 0}, {8, 0, 0}};
    for (const auto &c : cases) {
        std::string path = temp.File("shot" + std::to_string(c.bits) + ".tga");
        EXPECT_EQ(Util_SaveScreenTGA(path.c_str(), c.bits), c.written) << c.bits;
        std::string file = ReadWholeFile(path);
        if (!c.written) {
            EXPECT_TRUE(file.empty());
            continue;
        }
        ASSERT_EQ(file.size(), 18 + 640 * 480 * c.bytesPerPixel);
        // Type 2 is an uncompressed true-colour TGA. The width and height follow at bytes 12 and
        // 14, the depth at byte 16.
        EXPECT_EQ(file[2], 2);
        EXPECT_EQ(U16At(file, 12), 640u);
        EXPECT_EQ(U16At(file, 14), 480u);
        EXPECT_EQ(file[16], c.bits);
        EXPECT_EQ(file[17], 0);  // bottom-left origin
    }
    // Two grabs for four requests: a refused depth returns before it reads the screen. Both use
    // the same format, so the 16-bit pixels are packed afterwards.
    EXPECT_EQ(Calls("QR_Grab"), (std::vector<std::string>(2, "QR_Grab 0 0 640 480 0x1000")));
}

// A frame of the real plug-in on the offscreen window.
class Screenshot : public QrlFrameTest {
protected:
    void SetUp() override
    {
        QrlFrameTest::SetUp();
        // A skipped or failed base set-up has no usable window. Leaving here keeps mainWindow
        // null, which tells TearDown that there is nothing to undo.
        if (IsSkipped() || HasFatalFailure())
            return;
        Con_Init();
        mainWindow = window;
        windowedMode = 1;
        // The size given here must equal QRL_FRAME_WIDTH and QRL_FRAME_HEIGHT, which the test
        // expects in the saved header.
        const char *args[] = {"quellmar", "-width", "64", "-height", "32"};
        Arg_Startup(5, args);
        qrl.QR_Shutdown();  // GL_Init opens the frame itself
    }
    void TearDown() override
    {
        if (!mainWindow)
            return;
        GL_Shutdown();
        // SetUp closed the frame that the base had opened, so one of the same size is opened again
        // after GL_Shutdown, leaving the plug-in as it was found.
        qrl.QR_Init(QRL_FRAME_WIDTH, QRL_FRAME_HEIGHT, 0, 0);
        mainWindow = nullptr;
        windowedMode = 0;
        Arg_FreeAll();
        Con_Shutdown();
    }
    TempDir temp;
};

TEST_F(Screenshot, AFrameUnderTheOffscreenDriverIsSavedAsATga)
{
    GL_Init();
    ASSERT_TRUE(GL_IsInited());
    // The clear fills the frame with the colour set just before it. Dividing by 255 makes the
    // values come back as the bytes 200, 100 and 50, give or take one for rounding.
    qrl.QR_Color4f(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
    std::string path = temp.File("frame.tga");
    ASSERT_EQ(Util_SaveScreenTGA(path.c_str(), 24), 1);
    std::string file = ReadWholeFile(path);
    ASSERT_EQ(file.size(), 18u + QRL_FRAME_WIDTH * QRL_FRAME_HEIGHT * 3);
    EXPECT_EQ(U16At(file, 12), (uint32_t)QRL_FRAME_WIDTH);
    EXPECT_EQ(U16At(file, 14), (uint32_t)QRL_FRAME_HEIGHT);
    EXPECT_EQ(file[16], 24);
    // Checks the first pixel, right after the 18-byte header, and the last, three bytes before the
    // end. The suffix gives both offsets one type, which a braced list in a loop needs.
    for (size_t at : {18ul, file.size() - 3}) {  // B, G, R
        EXPECT_NEAR((uint8_t)file[at], 50, 1);
        EXPECT_NEAR((uint8_t)file[at + 1], 100, 1);
        EXPECT_NEAR((uint8_t)file[at + 2], 200, 1);
    }
}

}  // namespace

// A texture name from before the reset means nothing to the restarted library. The light must be
// uploaded again, and both ways of asking for it must give a name that exists now; whether the
// number differs from the old one does not matter.
TEST_F(VideoModeChange, TheRefreshMakesTheDynamicLightAgain)
{
    uint32_t before = GL_DynamicLightTexture();
    ASSERT_NE(before, 0u);
    EXPECT_EQ(QX_GetInteger(EV_LIGHT_TEXTURE), (intptr_t)before);
    ASSERT_EQ(Con_Execute("setres 800 600", 0), 1);
    EXPECT_NE(FakeQRL_LogFrom(0).find("QR_TexImage 0x1011 64 64 0"), std::string::npos);
    EXPECT_TRUE(fakeQrl.textures.count(GL_DynamicLightTexture()));
    EXPECT_EQ(QX_GetInteger(EV_LIGHT_TEXTURE), (intptr_t)GL_DynamicLightTexture());
}

// --- The console and variable fonts ----------------------------------------

namespace {

// Finds a font by its id, which is not its index in the list, so the list is searched. An id that
// no loaded font has gives an empty name.
std::string FontName(int32_t id)
{
    for (int32_t i = 0; i < FR_FontCount(); i++)
        if (FR_Font(i)->id == id)
            return FR_Font(i)->name;
    return "";
}

} // namespace

// Each height stands for one step of the font sizes, from Small7 at 240 to Large at 800. The
// display is started and shut down for every case, because the height is read at start-up.
TEST_F(GraphicsMain, TheVariableFontFollowsTheScreenHeightAndGoesAgain)
{
    const struct {
        const char *height, *font;
    } cases[] = {{"240", "Small7"}, {"350", "Small8"},   {"450", "Small10"},
                 {"500", "System"}, {"700", "System12"}, {"800", "Large"}};
    for (const auto &c : cases) {
        Start({"-gdifonts", "-height", c.height});
        EXPECT_EQ(FontName(glFontFixed), "Fixed") << c.height;
        // Until the variable font is made, its id is that of the fixed font, so text can be drawn
        // with either.
        EXPECT_EQ(glFontVariable, glFontFixed) << c.height;
        GL_InitVarFont();
        GL_InitVarFont();  // once until undone
        EXPECT_EQ(FontName(glFontVariable), c.font) << c.height;
        EXPECT_EQ(FR_FontCount(), 2) << c.height;
        EXPECT_EQ(FR_GetCurrent(), glFontFixed) << c.height;  // the old font stays current
        // Undoing removes the one extra font and points the variable id back at the fixed font,
        // not at a font that is gone.
        GL_ShutdownVarFont();
        EXPECT_EQ(glFontVariable, glFontFixed) << c.height;
        EXPECT_EQ(FR_FontCount(), 1) << c.height;
        GL_Shutdown();
    }
}

TEST_F(VideoModeChange, AResetKeepsTheConsoleFontOrEntersTheStartupScreenAgain)
{
    // The command replaces the fixed font itself. Names are compared after the reset, because a
    // font made again may get another id.
    ASSERT_EQ(Con_Execute("font name Small8", 1), 1);
    EXPECT_EQ(FontName(glFontFixed), "Small8");
    ASSERT_EQ(Con_Execute("setres 800 600", 1), 1);
    EXPECT_EQ(FontName(FR_GetCurrent()), "Small8");
    EXPECT_EQ(glFontFixed, FR_GetCurrent());
    // An unknown name is no failure of the command: it returns 1 and falls back to Fixed.
    ASSERT_EQ(Con_Execute("font name NoSuchFont", 1), 1);
    EXPECT_EQ(FontName(FR_GetCurrent()), "Fixed");

    // With the startup screen up, the reset must enter it again, which makes its variable font
    // anew; the count of 2 shows that the old one did not stay behind as well.
    Con_StartupInit();
    ASSERT_TRUE(startupScreen);
    ASSERT_EQ(Con_Execute("setres 1024 768", 1), 1);
    EXPECT_TRUE(startupScreen);
    EXPECT_EQ(FR_FontCount(), 2);  // Fixed and the new variable font
    Con_StartupDone();
    EXPECT_EQ(FR_FontCount(), 1);
}
