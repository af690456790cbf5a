// Whole-program runs of a dedicated server's text console: with standard
// input closed it writes plain lines and quits; in a terminal under tmux it
// draws its screen, runs typed commands and gives the terminal back as it was.
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The engine's command line for a dedicated server on a one-map IWAD that
// quits after the given tics, with the build tree as its base directory
// (the stand-in game's definitions are there).
std::string ServerCommand(const TempDir &work, int tics)
{
    Wad_Write(work.File("tiny.wad"), "IWAD", Wad_RefreshLumps({{"MAP01", ""}}));
    return std::string("'") + QX_ENGINE_PATH + "' -game explorer.so -dedicated -basedir '" +
           QX_BASE_DIR + "' -userdir '" + work.path + "' -iwad '" + work.File("tiny.wad") +
           "' -command 'after " + std::to_string(tics) + " quit!'";
}

TEST(TextConsoleRun, WithStandardInputClosedAServerWritesPlainLinesAndQuits)
{
    TempDir work;
    std::string command = "cd '" + work.path + "' && " + ServerCommand(work, 10) + " <&- >'" +
                          work.File("out.txt") + "' 2>'" + work.File("err.txt") + "'";
    int status = std::system(command.c_str());
    std::string out = ReadText(work.File("out.txt"));
    std::string err = ReadText(work.File("err.txt"));
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    // Before the dedicated mode the startup window (standard error) has the
    // messages; from then on the text console, as plain lines.
    EXPECT_NE(err.find("SW_Init: Startup message window opened.\n"), std::string::npos) << err;
    EXPECT_EQ(out.find("SW_Init"), std::string::npos) << out;
    EXPECT_NE(out.find("\nSys_Init: Initializing keyboard, mouse and joystick.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);  // no screen control without a terminal
}

// What the tmux pane shows, polled until the text appears or the tries run out.
std::string PaneWhenShown(const std::string &session, const std::string &text)
{
    std::string pane;
    for (int tries = 0; tries < 300; tries++) {
        std::string capture = "tmux capture-pane -p -t " + session;
        if (FILE *pipe = popen(capture.c_str(), "r")) {
            pane.clear();
            char buffer[512];
            while (std::fgets(buffer, sizeof(buffer), pipe))
                pane += buffer;
            pclose(pipe);
        }
        if (pane.find(text) != std::string::npos)
            return pane;
        usleep(100 * 1000);
    }
    return pane;
}

TEST(TextConsoleRun, InATerminalTheScreenHasTheCommandRowAndTheModeComesBack)
{
    if (std::system("tmux -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    TempDir work;
    std::string session = "qx_textcon_" + std::to_string(getpid());
    // After the engine the shell shows the terminal's mode and waits.
    std::string script = work.File("run.sh");
    Wad_WriteText(script, "cd '" + work.path + "' && " + ServerCommand(work, 70) +
                              "\necho \"ENGINE ENDED $?\"\nstty -a | tr ' ' '\\n' | "
                              "grep -x -e icanon -e -icanon -e echo -e -echo | tr '\\n' ' '\n"
                              "echo\necho MODE SHOWN\nsleep 60\n");
    std::string start = "tmux new-session -d -x 100 -y 20 -s " + session + " 'sh " + script + "'";
    ASSERT_EQ(std::system(start.c_str()), 0);

    std::string running = PaneWhenShown(session, "Sys_InitTimer.");
    std::istringstream rows(running);
    std::string row, commandRow;
    int count = 0;
    while (std::getline(rows, row)) {
        count++;
        if (count == 20)
            commandRow = row;
    }
    EXPECT_NE(running.find("Sys_Init: Initializing keyboard, mouse and joystick.\n"),
              std::string::npos)
        << running;
    EXPECT_EQ(commandRow.substr(0, 1), ">") << running;

    std::string ended = PaneWhenShown(session, "MODE SHOWN");
    std::system(("tmux kill-session -t " + session).c_str());
    EXPECT_NE(ended.find("ENGINE ENDED 0"), std::string::npos) << ended;
    EXPECT_NE(ended.find("icanon echo"), std::string::npos) << ended;
}

TEST(TextConsoleRun, TypedCommandsRunAndTheirOutputShowsAboveTheCommandRow)
{
    if (std::system("tmux -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    TempDir work;
    std::string session = "qx_typed_" + std::to_string(getpid());
    std::string script = work.File("run.sh");
    Wad_WriteText(script, "cd '" + work.path + "' && " + ServerCommand(work, 35 * 60) +
                              "\necho \"ENGINE ENDED $?\"\nsleep 60\n");
    std::string start = "tmux new-session -d -x 100 -y 20 -s " + session + " 'sh " + script + "'";
    ASSERT_EQ(std::system(start.c_str()), 0);
    PaneWhenShown(session, "Sys_InitTimer.");

    std::system(("tmux send-keys -t " + session + " 'echo \"Typed and run\"' Enter").c_str());
    std::string shown = PaneWhenShown(session, "\nTyped and run\n");
    std::istringstream rows(shown);
    std::string row;
    int count = 0, outputRow = 0;
    while (std::getline(rows, row)) {
        count++;
        if (row == "Typed and run")
            outputRow = count;
    }
    EXPECT_GT(outputRow, 0) << shown;
    EXPECT_LT(outputRow, 20) << shown;  // above the command row

    std::system(("tmux send-keys -t " + session + " 'quit!' Enter").c_str());
    std::string ended = PaneWhenShown(session, "ENGINE ENDED");
    std::system(("tmux kill-session -t " + session).c_str());
    EXPECT_NE(ended.find("ENGINE ENDED 0"), std::string::npos) << ended;
}

}  // namespace
