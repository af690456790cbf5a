// The startup screen and the console drawn by the renderer plug-in at
// 320 x 240, compared with their reference images: the startup screen over
// a background picture with a half-filled progress bar, and the console
// open at half height over the frame with a coloured line, a ruler and a
// partly typed command.
#include "console/con_draw.h"
#include "console/con_line.h"
#include "console/con_print.h"
#include "console/con_start.h"
#include "core/sys_conwin.h"
#include "fixtures/image_builder.h"
#include "fixtures/qrl_frame.h"
#include "gl_session.h"


#include <cstdlib>

#define GOLDEN_DIR QX_SOURCE_DIR "/Tests/render/golden"

namespace {

#define FRAME_WIDTH 320
#define FRAME_HEIGHT 240

class ConsoleFrame : public GraphicsSession {
protected:
    void SetUp() override
    {
        GraphicsSession::SetUp();
        std::string why;
        if (!QrlFrame_OpenWindow(why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(QrlFrame_LoadPlugin(why)) << why;
        CommandLine({"-gdifonts", "-noramp", "-width", "320", "-height", "240"});
        WriteBackground();
        StartDataPaths();
        testing::internal::CaptureStdout();
        GL_Init();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(GL_IsInited());
        started = true;
    }
    void TearDown() override
    {
        if (started) {
            Con_HideProgress();
            Con_StartupDone();
            GL_Shutdown();
            QX_ShutdownQRL();
        }
        conFont = {CFF_COLORED, 1, 1, 0, nullptr, nullptr, nullptr};
        GraphicsSession::TearDown();
    }
    // Diagonal stripes, drawn grey.
    void WriteBackground()
    {
        TestPicture stripes;
        stripes.width = stripes.height = 32;
        stripes.channels = 3;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                stripes.pixels.insert(stripes.pixels.end(), 3, ((x + y) / 4) % 2 ? 200 : 90);
        Write("Data/Graphics/Background.tga", Tga_Build(stripes));
    }
    // The frame, top row first.
    static GoldenImage Frame()
    {
        uint8_t *grab = GL_GrabScreen();
        GoldenImage image = QrlFrame_FromGrab(grab, FRAME_WIDTH, FRAME_HEIGHT);
        std::free(grab);
        return image;
    }
    bool started = false;
};

} // namespace

TEST_F(ConsoleFrame, TheStartupScreenWithAHalfFilledProgressBar)
{
    Con_Printf("Sys_Init: Setting up machine state.\n");
    Con_AddRuler();
    Con_FPrintf(CLF_CENTER | CLF_WHITE, "Centred line\n");
    Con_Printf("R_Init: Init the refresh daemon.\n");
    Con_StartupInit();
    EXPECT_STREQ(Con_StartupTitle(), "Quellmar 1.9.0-beta3 Startup");
    Con_InitProgress("R_Init: Initializing 10 textures...", 10);
    Con_Progress(5, PBARF_SET);
    Golden_Expect(GOLDEN_DIR, "startup-screen", Frame());
    // A second start, as a map load makes, has the plain title.
    Con_StartupDone();
    Con_StartupInit();
    EXPECT_STREQ(Con_StartupTitle(), "Quellmar 1.9.0-beta3");
}

TEST_F(ConsoleFrame, TheOpenConsoleAtHalfHeight)
{
    for (int i = 1; i <= 14; i++)
        Con_Printf("Older line %d of the console buffer.\n", i);
    Con_FPrintf(CLF_GREEN | CLF_LIGHT, "A light green line.\n");
    Con_AddRuler();
    Con_FPrintf(CLF_RED | CLF_YELLOW, "An orange line under the ruler.\n");
    std::strcpy(conCommandLine, "vers");
    conCursor = 4;
    conActive = 1;
    conHeight = conTargetHeight = conOpenHeight = 100;
    conFade = 0;
    conBlinkTics = 0;
    // Something under the console: a frame of coloured bands.
    qrl.QR_Disable(QRL_TEXTURING);
    const float bands[][3] = {{0.1f, 0.3f, 0.6f}, {0.6f, 0.2f, 0.1f}, {0.1f, 0.5f, 0.2f}};
    for (int i = 0; i < 3; i++)
        GL_DrawRect(0, (float)i * 80, 320, 80, bands[i][0], bands[i][1], bands[i][2], 1);
    qrl.QR_Enable(QRL_TEXTURING);
    Con_Drawer();
    Golden_Expect(GOLDEN_DIR, "console-half", Frame());
}
