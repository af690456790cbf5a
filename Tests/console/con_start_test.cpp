// The progress bar and the startup screen on the recording rendering
// library: when the bar redraws and shows, its box across screens of every
// width, the startup message window's bar beside it, and nothing at all
// without video or with con-progress 0.
#include "console/con_start.h"

#include "core/sys_conwin.h"
#include "render/gl_session.h"
#include "render/gl_font.h"

#include <string>
#include <vector>

namespace {

class ProgressBar : public GraphicsSession {
protected:
    void TearDown() override
    {
        Con_HideProgress();
        Con_StartupDone();
        SW_Close();
        Con_SetInteger("con-progress", 1);
        GraphicsSession::TearDown();
    }
    void Start(const char *width = "640")
    {
        CommandLine({"-gdifonts", "-width", width, "-height", "480"});
        testing::internal::CaptureStdout();
        GL_Init();
        testing::internal::GetCapturedStdout();
        fakeQrl.log.clear();
        TakeConsoleText();
    }
    int Shows() const { return (int)Calls("QR_Show").size(); }
    // The x of the first vertex drawn: the box's inner corner.
    float FirstVertexX() const
    {
        std::vector<std::string> vertices = Calls("QR_Vertex2f ");
        return vertices.empty() ? -1 : std::stof(vertices[0].substr(12));
    }
};

} // namespace

TEST_F(ProgressBar, SmallStepsRedrawOnlyPastFiveAndAlwaysAtTheEnd)
{
    Start();
    Con_InitProgress("Counting...", 20);
    EXPECT_EQ(Shows(), 1);  // drawn once at the start
    std::vector<int> shownAt;
    for (int i = 1; i <= 20; i++) {
        int before = Shows();
        Con_Progress(1, PBARF_DONTFORCE);
        if (Shows() > before)
            shownAt.push_back(progress.value);
    }
    EXPECT_EQ(shownAt, (std::vector<int>{6, 12, 18, 20}));
    Con_Progress(5, 0);  // past the end it stays at the end
    EXPECT_EQ(progress.value, 20);
    Con_Progress(-50, 0);
    EXPECT_EQ(progress.value, 0);
    int before = Shows();
    Con_Progress(3, PBARF_SET | PBARF_NOBLIT);
    EXPECT_EQ(progress.value, 3);
    EXPECT_EQ(Shows(), before);
}

TEST_F(ProgressBar, TheBoxIsHeldBetween50And500PixelsWide)
{
    const struct {
        const char *width;
        float innerX;  // (W - box width) / 2 + the border 5
    } cases[] = {{"60", 5 + 5}, {"640", 70 + 5}, {"1024", 262 + 5}};
    for (const auto &c : cases) {
        GL_Shutdown();
        Start(c.width);
        Con_InitProgress("Box", 4);
        EXPECT_FLOAT_EQ(FirstVertexX(), c.innerX) << c.width;
        Con_HideProgress();
    }
}

TEST_F(ProgressBar, TheStartupWindowsBarFollowsAndAZeroMaximumCountsAsOne)
{
    Start();
    SW_Init();
    Con_InitProgress("Half", 10);
    Con_Progress(5, PBARF_SET);
    EXPECT_EQ(SW_BarFilled(), SW_BAR_WIDTH * 5 / 10);
    Con_HideProgress();
    EXPECT_EQ(SW_BarFilled(), 0);
    Con_InitProgress("None", 0);
    EXPECT_EQ(progress.max, 1);
    Con_Progress(1, 0);
    EXPECT_EQ(progress.value, 1);
    // A negative maximum gives the window its maximum and shows no bar.
    Con_HideProgress();
    Con_InitProgress("Window only", -1);
    EXPECT_FALSE(progress.active);
}

TEST_F(ProgressBar, WithConProgressZeroNoBarShowsAnywhere)
{
    Start();
    SW_Init();
    Con_SetInteger("con-progress", 0);
    Con_InitProgress("Hidden", 10);
    Con_Progress(10, PBARF_SET);
    EXPECT_FALSE(progress.active);
    EXPECT_EQ(SW_BarFilled(), 0);
    EXPECT_EQ(Shows(), 0);
}

TEST_F(ProgressBar, TheStartupScreenShowsEachMessageAndNothingWithoutVideo)
{
    Start();
    Con_StartupInit();
    ASSERT_TRUE(startupScreen);
    Con_StartupInit();  // entered once: one projection pushed, one background
    EXPECT_EQ(Calls("QR_PushMatrix").size(), 1u);
    Con_Message("One message.\n");
    EXPECT_EQ(Shows(), 1);
    Con_StartupDone();
    EXPECT_FALSE(startupScreen);
    fakeQrl.log.clear();
    Con_Message("After the start.\n");
    EXPECT_TRUE(fakeQrl.log.empty());

    noVideo = 1;
    Con_StartupInit();
    EXPECT_FALSE(startupScreen);
    Con_Message("No video.\n");
    Con_StartupDone();  // nothing to leave
    EXPECT_TRUE(fakeQrl.log.empty());
    noVideo = 0;
}
