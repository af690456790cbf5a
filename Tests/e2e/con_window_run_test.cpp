// A whole-program run in an offscreen window: the engine starts with the
// stand-in game, the tilde key opens the console, a typed `version` runs,
// and a frame grabbed with the console open shows the typed line, the
// command's output and the cleared view below the console. The keys come
// from a scripted keyboard in place of the window's; the run happens in a
// child process, as the engine ends the program when it quits.
#include "Platform/plat_input.h"
#include "console/con_line.h"
#include "console/con_print.h"
#include "core/qx_main.h"
#include "fixtures/freedoom.h"
#include "fixtures/golden_image.h"
#include "fixtures/qrl_frame.h"
#include "fixtures/test_files.h"
#include "fixtures/wad_builder.h"
#include "render/gl_font.h"
#include "render/gl_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

#define RUN_WIDTH 640
#define RUN_HEIGHT 480
#define RUN_DIR_VARIABLE "QX_CONSOLE_RUN_DIR"  // the parent's folder, for the child

// Set-1 scan codes.
const uint8_t scanTilde = 0x29, scanEnter = 0x1C;
const uint8_t scanVersion[] = {0x2F, 0x12, 0x13, 0x1F, 0x17, 0x18, 0x31};  // v e r s i o n

const PlatInput *windowInput;
PlatInput scriptedInput;
std::deque<KeyEvent> scriptedKeys;
std::string framePath;
int scriptSteps, scriptPhase, scriptWait;

void Press(uint8_t scancode)
{
    scriptedKeys.push_back({KE_PRESSED, scancode});
    scriptedKeys.push_back({KE_RELEASED, scancode});
}

bool VersionShown(void)
{
    for (int32_t i = 0; i < Con_BufferLineCount(); i++) {
        const ConsoleLine *line = Con_GetBufferLine(i);
        if (line->text && !std::strncmp(line->text, "Homepage:", 9))
            return true;
    }
    return false;
}

// The frame last drawn, top row first, written as a PPM file.
void WriteFrame(void)
{
    uint8_t *grab = GL_GrabScreen();
    Golden_WritePPM(framePath, QrlFrame_FromGrab(grab, screenWidth, screenHeight));
    std::free(grab);
}

// Once the loop runs: the tilde, "version" and Enter; when the console is
// open with the output shown, a few steps later the frame is written and
// the run quits.
void RunScript(void)
{
    scriptSteps++;
    if (scriptPhase == 0 && scriptSteps >= 35) {
        Press(scanTilde);
        for (uint8_t scan : scanVersion)
            Press(scan);
        Press(scanEnter);
        scriptPhase = 1;
    } else if (scriptPhase == 1 && conHeight == conOpenHeight && VersionShown()) {
        if (++scriptWait < 10)
            return;
        WriteFrame();
        Con_Execute("after 2 quit!", 1);
        scriptPhase = 2;
    }
}

uint32_t ScriptedReadKeys(KeyEvent *buffer, int32_t max, int32_t *count)
{
    uint32_t result = windowInput->readKeys(buffer, max, count);
    RunScript();
    while (*count < max && !scriptedKeys.empty()) {
        buffer[(*count)++] = scriptedKeys.front();
        scriptedKeys.pop_front();
    }
    return result;
}

[[noreturn]] void RunEngineWithScript(const std::string &iwad, const std::string &user)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    windowInput = Plat_Input();
    scriptedInput = *windowInput;
    scriptedInput.readKeys = ScriptedReadKeys;
    Plat_SetInput(&scriptedInput);
    std::vector<std::string> words = {
        "quellmar", "-basedir", QX_BASE_DIR, "-game", "explorer.so", "-iwad", iwad,
        "-userdir", user, "-window", "-width", "640", "-height", "480",
        "-command", "after 1400 quit!"};
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QX_Start((int)words.size(), argv.data(), QX_BASE_DIR "/quellmar");
    std::exit(3);  // the start failed
}

// Pixels of the row band [top, top + height) that pass the test.
template <typename Test>
int CountPixels(const GoldenImage &image, int top, int height, Test test)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(top + height, image.height); y++)
        for (int x = 0; x < image.width; x++) {
            const uint8_t *p = &image.rgb[((size_t)y * image.width + x) * 3];
            count += test(p[0], p[1], p[2]) ? 1 : 0;
        }
    return count;
}

// The console font's line height: "Con" in Fixed, drawn without a display.
int FixedLineHeight(void)
{
    FontImage font;
    char error[256];
    if (!FR_DrawSystemFont("Fixed", &font, error, sizeof(error)))
        return 0;
    return std::max({font.glyphs['C'].h, font.glyphs['o'].h, font.glyphs['n'].h});
}

} // namespace

TEST(ConsoleRun, TheTildeOpensTheConsoleAndATypedVersionShowsItsOutput)
{
    std::string iwad, why;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    if (!QrlFrame_OpenWindow(why))
        GTEST_SKIP() << why;
    // The child runs this test again: it takes the parent's folder.
    const char *inherited = std::getenv(RUN_DIR_VARIABLE);
    std::unique_ptr<TempDir> made;
    if (!inherited) {
        made = std::make_unique<TempDir>();
        setenv(RUN_DIR_VARIABLE, made->path.c_str(), 1);
    }
    const std::string dir = inherited ? inherited : made->path;
    framePath = dir + "/frame.ppm";
    EXPECT_EXIT(RunEngineWithScript(iwad, dir), testing::ExitedWithCode(0), "");
    unsetenv(RUN_DIR_VARIABLE);

    std::string log = ReadWholeFile(dir + "/Quellmar.out");
    EXPECT_NE(log.find(">version\nQuellmar Engine Version 1.9.0-beta3"), std::string::npos) << log;
    EXPECT_NE(log.find("Con_StartupInit: Init startup screen.\n"), std::string::npos) << log;

    GoldenImage frame;
    ASSERT_TRUE(Golden_ReadPPM(framePath, frame, why)) << why;
    ASSERT_EQ(frame.width, RUN_WIDTH);
    ASSERT_EQ(frame.height, RUN_HEIGHT);
    const int L = FixedLineHeight();
    ASSERT_GT(L, 0);
    const int edge = 90 * RUN_HEIGHT / 200;  // the open height in pixels
    auto yellow = [](int r, int g, int b) { return r > 230 && g > 190 && g < 240 && b < 110; };
    auto white = [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; };
    auto black = [](int r, int g, int b) { return r + g + b == 0; };
    // The command row holds the yellow ">"; above it are the command's
    // output in white and the typed line in yellow.
    EXPECT_GT(CountPixels(frame, edge - L, L, yellow), 5) << "the command row";
    EXPECT_GT(CountPixels(frame, 0, edge - L, white), 300) << "the output";
    EXPECT_GT(CountPixels(frame, 0, edge - L, yellow), 60) << "the typed line";
    // Under the console's shadow the view is cleared.
    const int below = edge + 14;
    EXPECT_EQ(CountPixels(frame, below, RUN_HEIGHT - below, black),
              (RUN_HEIGHT - below) * RUN_WIDTH);
    // The translucent background: grey, not black, beside the text.
    const uint8_t *side = &frame.rgb[((size_t)(edge - L / 2) * RUN_WIDTH + RUN_WIDTH - 4) * 3];
    EXPECT_NEAR(side[0], 96, 12);
    EXPECT_EQ(side[0], side[2]);
}
