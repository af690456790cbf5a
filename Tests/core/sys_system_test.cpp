// Machine state: host boxes and the question without a user, the pointer's
// show count, the main window, and the signal handlers.
#include "core/sys_system.h"

#include "Platform/plat_hostui.h"
#include "core/qx_main.h"
#include "core/qx_version.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// One row for Plat_HostHasUserFor. The three strings stand for settings that may be missing: null
// is unset, which the rows keep apart from an empty string, though neither counts as a display.
struct UserCase {
    const char *display, *wayland, *driver;
    int interactive;
    int hasUser;
};

// A user needs a display of either kind, an interactive run and a driver that puts boxes on a
// screen. "x11" passes, "dummy" and "offscreen" do not, and "DUMMY" shows that case makes no
// difference.
const UserCase userCases[] = {
    {":0", nullptr, nullptr, 1, 1},
    {nullptr, "wayland-0", nullptr, 1, 1},
    {":0", nullptr, "x11", 1, 1},
    {":0", nullptr, nullptr, 0, 0},         // no terminal: nobody to answer
    {nullptr, nullptr, nullptr, 1, 0},      // no display
    {"", "", nullptr, 1, 0},                // set but empty
    {":0", nullptr, "dummy", 1, 0},
    {":0", "wayland-0", "offscreen", 1, 0},
    {":0", nullptr, "DUMMY", 1, 0},
};

TEST(HostUI, ShowsBoxesOnlyWithADisplayAndATerminal)
{
    // The settings go in as arguments, so the rows hold whatever display or terminal the machine
    // running the test has.
    for (const UserCase &c : userCases) {
        SCOPED_TRACE(testing::Message() << (c.display ? c.display : "-") << " "
                                        << (c.wayland ? c.wayland : "-") << " "
                                        << (c.driver ? c.driver : "-") << " " << c.interactive);
        EXPECT_EQ(Plat_HostHasUserFor(c.display, c.wayland, c.driver, c.interactive), c.hasUser);
    }
}

// Every test here runs as if headless, whatever the machine has.
class NoUser : public testing::Test {
protected:
    // Forces the dummy driver and checks that this is enough to leave no user. If that check
    // fails, the test body is skipped, so no real box can open and wait for an answer.
    void SetUp() override
    {
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        const char *driver = std::getenv("SDL_VIDEODRIVER");
        savedDriver = driver ? driver : "";
        // Kept apart from the string because a variable that was set but empty must come back as
        // empty, not as unset.
        hadDriver = driver != nullptr;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_FALSE(Plat_HostHasUser());
    }
    void TearDown() override
    {
        if (hadDriver)
            setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    std::string savedDriver;
    bool hadDriver = false;
};

TEST_F(NoUser, AskYesNoTakesNoAndKeepsThePointerCount)
{
    // Asking may show and hide the pointer in between, so only the count before and after is
    // compared.
    int count = Sys_CursorShowCount();
    testing::internal::CaptureStderr();
    int32_t answer = Sys_AskYesNo("Are you sure you want to continue?");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Sys_CursorShowCount(), count);
    EXPECT_NE(err.find(QX_VERSION_TEXT ": Are you sure you want to continue?\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("taken as No"), std::string::npos) << err;
}

TEST_F(NoUser, QuestionTakesTheDefaultGiven)
{
    // Both questions share one capture. The return values prove both defaults, the text only the
    // Yes.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Plat_AskYesNo(nullptr, "Caption", "Go on?", 1), 1);
    EXPECT_EQ(Plat_AskYesNo(nullptr, "Caption", "Go on?", 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("taken as Yes"), std::string::npos) << err;
}

TEST_F(NoUser, MessageBoxGoesToStandardErrorWithTheVersionCaption)
{
    // Each message ends in exactly one newline, whether or not the text brought its own, and a
    // null text prints as an empty one. The second argument, 1 or 0, makes no difference to what
    // is written.
    testing::internal::CaptureStderr();
    Sys_MessageBox("Something failed.\n", 1);
    Sys_MessageBox("A notice", 0);
    Sys_MessageBox(nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              QX_VERSION_TEXT ": Something failed.\n" QX_VERSION_TEXT ": A notice\n" QX_VERSION_TEXT
                              ": \n");
}

TEST_F(NoUser, ShowFileInEditorPrintsThePath)
{
    // The whole output is compared, so the null name must print nothing at all.
    testing::internal::CaptureStderr();
    Sys_ShowFileInEditor("Quellmar.out");
    Sys_ShowFileInEditor(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The messages are in Quellmar.out\n");
}

// Standard output and standard error in one file: what standard output
// holds comes first, whole.
TEST_F(NoUser, BoxesComeAfterThePendingOutput)
{
    // Empties both streams before the descriptors move, or text from earlier tests would land in
    // the file.
    std::fflush(stdout);
    std::fflush(stderr);
    // Must be a writable array: mkstemp replaces the X characters in place, and unlink needs the
    // finished name.
    char path[] = "/tmp/qx_hostui_XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
    // Both descriptors now share one open file and one offset, so the file holds the writes in the
    // order they really happened.
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    std::fputs("half a line", stdout);  // still in the stream's buffer
    Plat_MessageBox(nullptr, "Caption", "Text", PLAT_BOX_ERROR);
    std::fputs(" and more", stdout);
    Plat_ShowFile("Quellmar.out");
    // " and more" has been pushed out by Plat_ShowFile; this flush empties the stream once more
    // before standard output gets its own descriptor back.
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    std::string text(4096, 0);
    // The shared offset stands at the end of the file after the writes; pread reads from 0 without
    // moving it.
    text.resize((size_t)pread(file, text.data(), text.size(), 0));
    close(file);
    unlink(path);
    // No newline is put in after the half line: the box text follows it directly, and so does the
    // path message after " and more".
    EXPECT_EQ(text, "half a lineCaption: Text\n and moreThe messages are in Quellmar.out\n");
}

TEST(Cursor, CountsShowsAndHidesWithoutVideo)
{
    // The count has to work before SDL has any video, so this test does not use the window
    // fixture.
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
    // From a count of n, two hides and a show give n - 1, and the last show gives n again.
    int count = Sys_CursorShowCount();
    Sys_ShowCursor(0);
    Sys_ShowCursor(0);
    Sys_ShowCursor(1);
    EXPECT_EQ(Sys_CursorShowCount(), count - 1);
    Sys_ShowCursor(1);
    EXPECT_EQ(Sys_CursorShowCount(), count);
    int32_t savedNoVideo = noVideo;
    noVideo = 1;
    Sys_HideCursorIfFullscreen();  // no video: nothing to hide
    noVideo = savedNoVideo;
    EXPECT_EQ(Sys_CursorShowCount(), count);
}

// A main window on SDL's dummy video driver.
class MainWindow : public NoUser {
protected:
    // The base goes first: SDL chooses its video driver when the subsystem starts, so the dummy
    // driver must be in the environment by then.
    void SetUp() override
    {
        NoUser::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // Undoes the setup in reverse. The engine forgets the window before it is destroyed, and the
    // driver variable is restored only after video has stopped.
    void TearDown() override
    {
        Sys_SetMainWindow(nullptr);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        NoUser::TearDown();
    }
    // Replaces the window member without destroying the old one, so a test that calls it again
    // must destroy the previous window first. The hidden flag keeps the window off the screen
    // until the test shows it.
    void Make(const char *title, Uint32 flags)
    {
        window = SDL_CreateWindow(title, 0, 0, 320, 200, SDL_WINDOW_HIDDEN | flags);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        Sys_SetMainWindow(window);
    }
    SDL_Window *window = nullptr;
};

TEST_F(MainWindow, IsShownAndHidden)
{
    Make("Quellmar 1.9.0-beta3 : Explorer", 0);
    Sys_ShowMainWindow(1);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    Sys_ShowMainWindow(0);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
}

TEST_F(MainWindow, TitleIsTheCaptionOfBoxesCutToTheirLimits)
{
    // 400 characters exceed both limits: a message box keeps 300 of them, a question 255.
    std::string title(400, 'T');
    Make(title.c_str(), 0);
    testing::internal::CaptureStderr();
    Sys_MessageBox("box", 0);
    Sys_AskYesNo("question");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(std::string(300, 'T') + ": box\n"), 0u) << err;
    // The newline in front fixes where the caption starts. Without it a longer caption would match
    // too, by its last 255 characters.
    EXPECT_NE(err.find("\n" + std::string(255, 'T') + ": question\n"), std::string::npos) << err;
}

TEST_F(MainWindow, CaptionFallsBackToTheVersionWhenTheWindowIsGone)
{
    Make("Main", 0);
    // The engine is not told: it still has this window as its main one and must notice by itself
    // that it is gone.
    SDL_DestroyWindow(window);
    // Keeps TearDown from destroying the window a second time.
    window = nullptr;
    testing::internal::CaptureStderr();
    Sys_MessageBox("after", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), QX_VERSION_TEXT ": after\n");
    Sys_ShowMainWindow(1);  // nothing to show, no crash
}

// The engine's windowed flag (-window, -nofullscreen) decides, not what the
// window happens to be.
TEST_F(MainWindow, PointerIsHiddenTwiceUnlessWindowedOrWithoutVideo)
{
    // The rows pair each windowed setting with a plain and a fullscreen window; the change in the
    // count follows the setting alone, and no video overrides it.
    struct {
        Uint32 flags;
        int32_t windowed, noVideo;
        int change;
    } cases[] = {
        {0, 0, 0, -2},
        {SDL_WINDOW_FULLSCREEN, 0, 0, -2},
        {0, 1, 0, 0},
        {SDL_WINDOW_FULLSCREEN, 1, 0, 0},
        {0, 0, 1, 0},
    };
    int32_t savedWindowed = windowedMode, savedNoVideo = noVideo;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.windowed << " " << c.noVideo);
        Make("Main", c.flags);
        windowedMode = c.windowed;
        noVideo = c.noVideo;
        // Read anew in each round, so a row is judged by its change and not by what earlier rows
        // left.
        int count = Sys_CursorShowCount();
        Sys_HideCursorIfFullscreen();
        EXPECT_EQ(Sys_CursorShowCount(), count + c.change);
        // Restored inside the loop, before the next window is made, so no row runs with the
        // settings of the one before.
        windowedMode = savedWindowed;
        noVideo = savedNoVideo;
        Sys_ShowCursor(1);
        Sys_ShowCursor(1);
        Sys_SetMainWindow(nullptr);
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(MainWindow, CountDecidesWhetherSDLShowsThePointer)
{
    Make("Main", 0);
    int count = Sys_CursorShowCount();
    ASSERT_GE(count, 0);
    // Runs count + 1 times to reach -1, the first value at which the pointer is hidden. From 2,
    // three hides give -1, one show gives 0 and makes it visible, and two more shows give 2 again.
    for (int i = 0; i <= count; i++)
        Sys_ShowCursor(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    Sys_ShowCursor(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    for (int i = 0; i < count; i++)
        Sys_ShowCursor(1);
    EXPECT_EQ(Sys_CursorShowCount(), count);
}

TEST(Signals, NoneIsPendingUnlessOneArrived)
{
    Sys_CheckPendingSignal();  // returns
}

// A signal and the text that the child process must have written to standard error when it ends.
struct SignalCase {
    int signal;
    const char *message;
};

const SignalCase pendingCases[] = {
    {SIGTERM, "Killed"},
    {SIGINT, "Interrupted by User"},
};

TEST(SignalsDeathTest, InterruptAndTerminationBecomeTheFatalError)
{
    // Each case runs in a child process, so the handlers and the pending flag never reach the test
    // program itself. Exit code 1 can only come from the check, since the child would otherwise
    // leave with 0.
    for (const SignalCase &c : pendingCases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(
            {
                testing::internal::CaptureStdout();  // Sys_Init's messages
                Sys_Init();
                std::raise(c.signal);  // only flagged: the run goes on
                std::raise(c.signal);  // ignored once flagged
                std::fprintf(stderr, "still running\n");
                Sys_CheckPendingSignal();
                std::exit(0);
            },
            testing::ExitedWithCode(1), std::string("still running\n.*") + c.message);
    }
}

// SIGABRT has no text of its own here and is matched by the general one.
const SignalCase crashCases[] = {
    {SIGSEGV, "Segmentation Violation"},
    {SIGILL, "Illegal Instruction"},
    {SIGFPE, "Floating Point Exception"},
    {SIGABRT, "Terminated by signal"},
};

TEST(SignalsDeathTest, CrashesReportTheirTextAndDieByTheSignal)
{
    // Reporting is not enough: a handler that returned would let the child reach exit(0), and one
    // that exited would hide the signal from the parent.
    for (const SignalCase &c : crashCases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(
            {
                testing::internal::CaptureStdout();
                Sys_Init();
                std::raise(c.signal);
                std::exit(0);
            },
            testing::KilledBySignal(c.signal), c.message);
    }
}

TEST(SignalsDeathTest, BrokenPipeIsIgnored)
{
    // The default action of SIGPIPE ends the process, so exit code 0 shows that Sys_Init changed
    // it, and that Sys_Shutdown returns.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            Sys_Init();
            std::raise(SIGPIPE);
            Sys_Shutdown();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
