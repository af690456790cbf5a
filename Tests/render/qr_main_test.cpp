// The renderer plug-in's frame on an offscreen window: clearing, a textured
// quad read back bottom row first, a frame that survives being shown, the
// top-left origin of viewports, refusal without OpenGL, the triangle count.
#include "fixtures/qrl_frame.h"

#include <SDL.h>

using Pixel = std::vector<uint8_t>;

// Draws plain shapes through the function table qrl, copies the frame back with QrlFrame_Grab and
// compares the pixels with exact colours. QrlFrame_Pixel takes coordinates counted from the top
// left, although the copied buffer begins with the bottom row. The drawing state persists between
// calls, so the tests set a colour before each draw and switch off again what they enabled. Two
// tests leave pixels aside: one stops and restarts the library, the other reads a counter that
// reading resets.
class QrMain : public QrlFrameTest {};

TEST_F(QrMain, ClearsToTheCurrentColour)
{
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and the rest of the version string may vary.
    EXPECT_EQ(std::string(qrl.QR_GetString(QRL_VERSION)).rfind("vrOpenGL 14", 0), 0u);
    qrl.QR_Color4ub(10, 20, 30, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> grab = QrlFrame_Grab(QRL_RGB);
    for (size_t i = 0; i < grab.size(); i += 3)
        ASSERT_EQ(Pixel(grab.begin() + i, grab.begin() + i + 3), (Pixel{10, 20, 30})) << i / 3;
}

TEST_F(QrMain, ClearsTheDepthBufferWithDepthWritesOff)
{
    qrl.QR_Enable(QRL_DEPTH_TEST);
    // With a strict less-than compare, a second quad at the same depth fails against the first.
    // Green can therefore appear only if the clear in between reset the depth, even though it was
    // issued while depth writes were off.
    qrl.QR_Func(QRL_DEPTH_TEST, QRL_LESS, 0);
    qrl.QR_Clear(QRL_DEPTH_BUFFER_BIT);
    qrl.QR_Color3ub(255, 0, 0);
    QrlFrame_Quad(0, 0, QRL_FRAME_WIDTH, QRL_FRAME_HEIGHT);
    qrl.QR_Disable(QRL_DEPTH_WRITE);
    qrl.QR_Clear(QRL_DEPTH_BUFFER_BIT);
    qrl.QR_Enable(QRL_DEPTH_WRITE);
    qrl.QR_Color3ub(0, 255, 0);
    QrlFrame_Quad(0, 0, QRL_FRAME_WIDTH, QRL_FRAME_HEIGHT); // same depth: passes only if cleared
    qrl.QR_Disable(QRL_DEPTH_TEST);
    EXPECT_EQ(QrlFrame_Pixel(QrlFrame_Grab(QRL_RGB), 3, 5, 5), (Pixel{0, 255, 0}));
}

// A 2 x 2 texture, rows top first: red, green / blue, white.
static const uint8_t quadTexels[] = {255, 0, 0, 255, 0, 255, 0, 255,
                                     0, 0, 255, 255, 255, 255, 255, 255};

TEST_F(QrMain, GrabsATexturedQuadBottomRowFirst)
{
    qrl.QR_Color4ub(0, 0, 0, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
    qrl.QR_Enable(QRL_TEXTURING);
    QrlFrame_Texture(QRL_RGBA, 2, 2, quadTexels);
    qrl.QR_Color4ub(255, 255, 255, 255);
    QrlFrame_Quad(8, 4, 16, 16); // covers x 8..23, y 4..19
    qrl.QR_Disable(QRL_TEXTURING);

    std::vector<uint8_t> grab = QrlFrame_Grab(QRL_RGB);
    // The 16 x 16 quad gives each texel an 8 x 8 block. Red covers x 8..15, y 4..11, so (10, 6) is
    // red, while (21, 17) lies in the white block at x 16..23, y 12..19. The last two probes fall
    // just left of the quad and just below it.
    static const struct {
        int x, y;
        Pixel colour;
    } probes[] = {
        {10, 6, {255, 0, 0}},   {21, 6, {0, 255, 0}}, {10, 17, {0, 0, 255}},
        {21, 17, {255, 255, 255}}, {4, 6, {0, 0, 0}},  {10, 22, {0, 0, 0}},
    };
    for (const auto &p : probes)
        EXPECT_EQ(QrlFrame_Pixel(grab, 3, p.x, p.y), p.colour) << p.x << ", " << p.y;
    // The first row of the buffer is the frame's bottom row.
    EXPECT_EQ(Pixel(grab.begin() + 10 * 3, grab.begin() + 11 * 3), (Pixel{0, 0, 0}));

    // A rectangle is placed from the top left; its bottom row comes first.
    uint8_t part[16 * 16 * 4];
    ASSERT_EQ(qrl.QR_Grab(8, 4, 16, 16, QRL_RGBA, part), 1);
    EXPECT_EQ(Pixel(part, part + 4), (Pixel{0, 0, 255, 255}));
    // The last pixel of the buffer is the rectangle's top right corner, x 23, y 4, which lies in
    // the green texel.
    EXPECT_EQ(Pixel(part + sizeof(part) - 4, part + sizeof(part)), (Pixel{0, 255, 0, 255}));
}

TEST_F(QrMain, RefusesGrabsOutsideTheFrame)
{
    // Each case breaks one rule. 61 + 4 = 65 runs past the right edge and 29 + 4 = 33 past the
    // bottom, though both start inside the frame. The last rectangle fits, so only its format can
    // cause the refusal.
    static const struct {
        int32_t x, y, width, height, format;
    } cases[] = {
        {-1, 0, 4, 4, QRL_RGB},
        {0, -1, 4, 4, QRL_RGB},
        {0, 0, 0, 4, QRL_RGB},
        {0, 0, 4, -4, QRL_RGB},
        {61, 0, 4, 4, QRL_RGB},
        {0, 29, 4, 4, QRL_RGB},
        {0, 0, QRL_FRAME_WIDTH + 1, 1, QRL_RGB},
        {0, 0, 4, 4, QRL_LUMINANCE},
    };
    for (const auto &c : cases) {
        // The filler shows whether a refused grab wrote anything: all 64 bytes must still be 0xAB
        // afterwards.
        std::vector<uint8_t> buffer(4 * 4 * 4, 0xAB);
        EXPECT_EQ(qrl.QR_Grab(c.x, c.y, c.width, c.height, c.format, buffer.data()), 0)
            << c.x << " " << c.y << " " << c.width << " " << c.height;
        EXPECT_EQ(buffer, std::vector<uint8_t>(4 * 4 * 4, 0xAB));
    }
    EXPECT_EQ(qrl.QR_Grab(0, 0, 4, 4, QRL_RGB, nullptr), 0);
}

TEST_F(QrMain, TheFrameSurvivesShow)
{
    qrl.QR_Color4ub(40, 80, 120, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
    qrl.QR_Color3ub(200, 0, 0);
    QrlFrame_Quad(0, 0, 16, 16);
    std::vector<uint8_t> before = QrlFrame_Grab(QRL_RGB);
    qrl.QR_Show();
    EXPECT_EQ(QrlFrame_Grab(QRL_RGB), before);

    // Nothing is cleared from here on, so the red square and the background found below must have
    // lasted through both shows.
    qrl.QR_Color3ub(0, 200, 0);
    QrlFrame_Quad(32, 0, 16, 16);
    qrl.QR_Show();
    std::vector<uint8_t> after = QrlFrame_Grab(QRL_RGB);
    EXPECT_EQ(QrlFrame_Pixel(after, 3, 4, 4), (Pixel{200, 0, 0}));
    EXPECT_EQ(QrlFrame_Pixel(after, 3, 36, 4), (Pixel{0, 200, 0}));
    EXPECT_EQ(QrlFrame_Pixel(after, 3, 60, 28), (Pixel{40, 80, 120}));
}

TEST_F(QrMain, ViewportsAndScissorsStartAtTheTopLeft)
{
    qrl.QR_Color4ub(0, 0, 0, 255);
    qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
    // The viewport squeezes a quad as large as the frame into the top left quarter. An origin at
    // the bottom left would put yellow at (2, 20) instead of (2, 2).
    qrl.QR_Viewport(0, 0, QRL_FRAME_WIDTH / 2, QRL_FRAME_HEIGHT / 2);
    qrl.QR_Color3ub(255, 255, 0);
    QrlFrame_Quad(0, 0, QRL_FRAME_WIDTH, QRL_FRAME_HEIGHT);
    QrlFrame_PixelView();
    // The scissor box keeps x 48..55, y 24..27 of the second quad, so (50, 26) turns blue and (50,
    // 22), two rows above the box, stays black.
    qrl.QR_Scissor(48, 24, 8, 4);
    qrl.QR_Color3ub(0, 0, 255);
    QrlFrame_Quad(0, 0, QRL_FRAME_WIDTH, QRL_FRAME_HEIGHT);
    qrl.QR_Scissor(0, 0, 0, 0);

    std::vector<uint8_t> grab = QrlFrame_Grab(QRL_RGB);
    EXPECT_EQ(QrlFrame_Pixel(grab, 3, 2, 2), (Pixel{255, 255, 0}));
    EXPECT_EQ(QrlFrame_Pixel(grab, 3, 2, 20), (Pixel{0, 0, 0}));
    EXPECT_EQ(QrlFrame_Pixel(grab, 3, 40, 2), (Pixel{0, 0, 0}));
    EXPECT_EQ(QrlFrame_Pixel(grab, 3, 50, 26), (Pixel{0, 0, 255}));
    EXPECT_EQ(QrlFrame_Pixel(grab, 3, 50, 22), (Pixel{0, 0, 0}));
}

TEST_F(QrMain, RefusesToStartWithoutAnOpenGLWindow)
{
    // The fixture's running library has to stop first, so that each QR_Init below is a fresh start
    // that can fail.
    qrl.QR_Shutdown();
    SDL_Window *plain = SDL_CreateWindow("plain", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr);
    static const struct {
        bool plainWindow;
        const char *message;
    } cases[] = {
        {true, "QR_Init: No OpenGL context could be made ("},
        {false, "QR_Init: No window was given (QRL_WINDOW_HANDLE).\n"},
    };
    for (const auto &c : cases) {
        qrl.QR_SetInteger(QRL_WINDOW_HANDLE, c.plainWindow ? SDL_GetWindowID(plain) : 0);
        // Capturing around QR_Init alone keeps other output out of the text. The first message is
        // compared only up to its opening parenthesis, leaving the reason inside it free.
        testing::internal::CaptureStderr();
        EXPECT_EQ(qrl.QR_Init(QRL_FRAME_WIDTH, QRL_FRAME_HEIGHT, 0, 0), 0);
        std::string text = testing::internal::GetCapturedStderr();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // After a failed start no texture can be made, and the name returned is 0.
        EXPECT_EQ(qrl.QR_NewTexture(), 0u);
    }
    SDL_DestroyWindow(plain);

    // The library starts again on a window that can have a context.
    qrl.QR_SetInteger(QRL_WINDOW_HANDLE, SDL_GetWindowID(window));
    ASSERT_EQ(qrl.QR_Init(QRL_FRAME_WIDTH, QRL_FRAME_HEIGHT, 0, 0), 1);
    EXPECT_NE(qrl.QR_NewTexture(), 0u);
}

TEST_F(QrMain, CountsTrianglesSinceTheLastRead)
{
    qrl.QR_Begin(QRL_SEQUENCE);
    QrlFrame_Quad(0, 0, 4, 4);
    // This read throws away the first quad's two triangles, even in the middle of a sequence.
    qrl.QR_GetInteger(QRL_POLY_COUNT);
    QrlFrame_Quad(0, 0, 4, 4);
    qrl.QR_Begin(QRL_TRIANGLE_STRIP);
    for (int i = 0; i < 5; i++)
        qrl.QR_Vertex2f(static_cast<float>(i), static_cast<float>(i % 2));
    qrl.QR_End();
    qrl.QR_Begin(QRL_LINES);
    qrl.QR_Vertex2f(0, 0);
    qrl.QR_Vertex2f(4, 4);
    qrl.QR_End();
    qrl.QR_End(); // the sequence
    // The second quad gives 2 triangles and the strip of 5 vertices gives 5 - 2 = 3. The line adds
    // none.
    EXPECT_EQ(qrl.QR_GetInteger(QRL_POLY_COUNT), 2 + 3);
    EXPECT_EQ(qrl.QR_GetInteger(QRL_POLY_COUNT), 0);
}
