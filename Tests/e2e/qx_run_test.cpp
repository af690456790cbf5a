// Whole-program runs of the built engine with the stand-in game: a headless
// dedicated server that quits by itself, leaves its config file and never
// touches the rendering library, a custom config file, a map started from the
// command line, a run in an offscreen window with the renderer plug-in and a
// display-mode change, the lump directory dump, and a start without a game.
// Standard input is /dev/null, as in CI.
#include "fixtures/freedoom.h"
#include "fixtures/qrl_frame.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct EngineResult {
    int status = -1;  // the exit code; -1 when the engine did not exit normally
    std::string out, err;
    double seconds = 0;
};

std::string ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// This process's environment with the changes ("NAME=value") in place of
// the entries of the same names.
std::vector<std::string> ChildEnvironment(const std::vector<std::string> &changes)
{
    std::vector<std::string> entries(changes);
    for (char **entry = environ; *entry; entry++) {
        bool changed = false;
        for (const std::string &change : changes) {
            size_t name = change.find('=') + 1;
            changed = changed || std::strncmp(*entry, change.c_str(), name) == 0;
        }
        if (!changed)
            entries.push_back(*entry);
    }
    return entries;
}

std::vector<char *> Pointers(std::vector<std::string> &words)
{
    std::vector<char *> pointers;
    for (std::string &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs the engine in dir with the arguments and the environment changes.
// The build tree is the base directory, where the stand-in game's
// definitions are.
EngineResult RunEngine(const std::string &dir, const std::vector<std::string> &arguments,
                       const std::vector<std::string> &environment = {})
{
    std::vector<std::string> words = {QX_ENGINE_PATH, "-basedir", QX_BASE_DIR};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = Pointers(words);
    std::vector<std::string> entries = ChildEnvironment(environment);
    std::vector<char *> envp = Pointers(entries);

    std::string outPath = dir + "/stdout.txt", errPath = dir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), writeFlags, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), writeFlags, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    EngineResult run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

// The arguments of a dedicated run of the stand-in game on the IWAD, with its
// message log in the user directory and the -command lines.
std::vector<std::string> DedicatedRun(const std::string &iwad, const TempDir &user,
                                      const std::vector<std::string> &commands)
{
    std::vector<std::string> arguments = {"-game",    "explorer.so", "-dedicated", "-userdir",
                                          user.path, "-iwad",       iwad,         "-command"};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    return arguments;
}

TEST(EngineRun, ADedicatedServerRunsItsTicsAndQuitsByItself)
{
    std::string iwad;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    TempDir work, user;
    // The variable shows the game's tic count just before the quit runs.
    EngineResult run = RunEngine(
        work.path, DedicatedRun(iwad, user, {"bind k \"echo k\"", "after 70 explorer-tics", "after 70 quit!"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(run.seconds, 2.0);  // 70 tics at 35 per second cannot take less

    std::string log = ReadFile(user.File("Quellmar.out"));
    EXPECT_NE(log.find("Con_Init: Initializing the console.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("IWAD identification"), std::string::npos) << log;
    EXPECT_NE(log.find("Explorer: Ready for the definitions.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Reading definition file: Defs/Explorer.qef\n"), std::string::npos) << log;
    size_t shown = log.find("explorer-tics : ");
    ASSERT_NE(shown, std::string::npos) << log;
    // The delay runs on the real clock and the tics on the game clock; a
    // stall just before the end moves a few tics past the quit.
    int count = std::atoi(log.c_str() + shown + std::strlen("explorer-tics : "));
    EXPECT_GE(count, 63);
    EXPECT_LE(count, 71);
    // The log and the config file rewritten at quit are in the user
    // directory, not where the program started.
    EXPECT_FALSE(std::filesystem::exists(work.File("Quellmar.out")));
    EXPECT_FALSE(std::filesystem::exists(work.File("Quellmar.cfg")));
    std::string config = ReadFile(user.File("Quellmar.cfg"));
    EXPECT_EQ(config.rfind("# Explorer / Quellmar Engine 1.9.0-beta3\n", 0), 0u) << config;
    EXPECT_NE(config.find("\ncon-alpha 75\n"), std::string::npos) << config;
    EXPECT_NE(config.find("\nbind game +k \"echo k\"\n"), std::string::npos) << config;
}

TEST(EngineRun, ACustomConfigFileIsReadAndRewrittenAtQuit)
{
    std::string iwad;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    TempDir work, user;
    Wad_WriteText(user.File("custom.cfg"), "con-alpha 33\nalias hello \"echo Hi there\"\n");
    EngineResult run =
        RunEngine(work.path, {"-game", "explorer.so", "-dedicated", "-userdir", user.path, "-iwad",
                              iwad, "-config", "custom.cfg", "-command", "hello", "after 5 quit!"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string log = ReadFile(user.File("Quellmar.out"));
    EXPECT_NE(log.find("Custom config file: custom.cfg\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Hi\nthere\n"), std::string::npos) << log;  // one line per argument
    EXPECT_EQ(log.find("error executing command"), std::string::npos) << log;
    std::string config = ReadFile(user.File("custom.cfg"));
    EXPECT_NE(config.find("\ncon-alpha 33\n"), std::string::npos) << config;
    EXPECT_NE(config.find("\nalias \"hello\" \"echo Hi there\"\n"), std::string::npos) << config;
    EXPECT_FALSE(std::filesystem::exists(user.File("Quellmar.cfg")));  // left alone
}

TEST(EngineRun, TheStandInGameStartsAMapFromTheCommandLine)
{
    std::string iwad;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    TempDir work, user;
    EngineResult run =
        RunEngine(work.path, DedicatedRun(iwad, user, {"explorer-map MAP01", "after 35 quit!"}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::string log = ReadFile(user.File("Quellmar.out"));
    for (const char *line : {"explorer-map: MAP01: 1008 vertexes, 1069 lines, 198 sectors, "
                             "162 things.\n",
                             "explorer-map: The player starts at (-192, -160) as map object 1.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin: " << log;
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
}

TEST(EngineRun, ADedicatedServerNeverLoadsTheRenderingLibrary)
{
    // The stand-in library notes its loading and every call in the marker.
    std::string library = std::string(QX_QRL_STUB_DIR) + "/qrl_version14.so";
    TempDir work, user;
    Wad_Write(work.File("tiny.wad"), "IWAD", {{"MAP01", ""}});
    static const struct {
        const char *mode;
        bool loaded;
    } cases[] = {
        {"-dedicated", false},
        {"-novideo", true},  // loaded and asked its version, though nothing is drawn
    };
    for (const auto &c : cases) {
        std::string marker = work.File(std::string("marker") + c.mode);
        EngineResult run = RunEngine(work.path,
                                     {"-game", "explorer.so", c.mode, "-gl", library, "-userdir",
                                      user.path, "-iwad", work.File("tiny.wad"), "-command",
                                      "after 3 quit!"},
                                     {"QRL_STUB_MARKER=" + marker});
        EXPECT_EQ(run.status, 0) << c.mode << "\n" << run.err;
        std::string notes = ReadFile(marker);
        if (c.loaded)
            EXPECT_EQ(notes.rfind("loaded\nQR_GetInteger\n", 0), 0u) << c.mode << "\n" << notes;
        else
            EXPECT_FALSE(std::filesystem::exists(marker)) << c.mode << "\n" << notes;
    }
}

TEST(EngineRun, InAWindowTheRendererPluginIsLoadedTheModeChangesAndTheRunQuitsCleanly)
{
    std::string iwad, why;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    if (!QrlFrame_OpenWindow(why))
        GTEST_SKIP() << why;
    TempDir work, user;
    // The engine prints nothing when the library loads (the console does
    // not exist yet); the dynamic loader's trace shows it loaded by its full
    // path beside the program and unloaded again.
    EngineResult run = RunEngine(work.path,
                                 {"-game", "explorer.so", "-userdir", user.path, "-iwad", iwad,
                                  "-command", "after 10 \"setres 800 600\"", "after 35 quit!"},
                                 {"SDL_VIDEODRIVER=offscreen", "LD_DEBUG=files"});
    // The trace is long; its end holds what went wrong.
    std::string tail = run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    EXPECT_EQ(run.status, 0) << tail;
    EXPECT_GE(run.seconds, 1.0);  // 35 tics of the main loop with its frames
    std::string plugin = std::string(QX_BASE_DIR) + "/vrOpenGL.so";
    EXPECT_NE(run.err.find("file=" + plugin + " [0];  dynamically loaded by"), std::string::npos)
        << tail;
    EXPECT_NE(run.err.find("file=" + plugin + " [0];  destroying link map"), std::string::npos)
        << tail;  // unloaded by the shutdown, not only at the exit

    std::string log = ReadFile(user.File("Quellmar.out"));
    EXPECT_NE(log.find("Explorer: Ready for the definitions.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Sys_Init: Setting up machine state.\n"), std::string::npos) << log;
    // The display starts, and the mode change's total reset lets the run go on.
    size_t init = log.find("GL_Init: Initializing Quellmar Graphics Library.\n");
    EXPECT_NE(init, std::string::npos) << log;
    EXPECT_NE(log.find("Display mode: 800 x 600.\n", init), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

TEST(EngineRun, DumpWadDirPrintsEveryLumpAndEndsThroughTheFatalError)
{
    std::string iwad;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    std::string id;
    std::vector<WadEntryRead> entries;
    ASSERT_TRUE(Wad_ReadDirectory(iwad, id, entries));
    TempDir work;
    EngineResult run =
        RunEngine(work.path, {"-game", "explorer.so", "-dedicated", "-iwad", iwad, "-dumpwaddir"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("---End of lumps---"), std::string::npos) << run.err;

    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line) && line.rfind("Lumps (", 0) != 0) {
    }
    ASSERT_EQ(line, "Lumps (" + std::to_string(entries.size()) + " total):");
    std::string handle;
    for (size_t i = 0; i < entries.size(); i++) {
        ASSERT_TRUE(std::getline(lines, line)) << i;
        // "%04i - %-8s (hndl: %p, pos: %i, size: %i)"
        char number[32], pointer[32] = "";
        long position = -1, size = -1;
        int end = 0;
        std::snprintf(number, sizeof(number), "%04zu - ", i);
        ASSERT_EQ(line.compare(0, 7, number), 0) << line;
        ASSERT_GE(line.size(), 15u) << line;
        std::string name = line.substr(7, 8);
        ASSERT_EQ(std::sscanf(line.c_str() + 15, " (hndl: %31[^,], pos: %ld, size: %ld)%n", pointer,
                              &position, &size, &end),
                  3)
            << line;
        EXPECT_EQ(line.size(), 15u + end) << line;
        name.erase(name.find_last_not_of(' ') + 1);
        EXPECT_EQ(name, entries[i].name) << line;
        EXPECT_EQ(position, entries[i].position) << line;
        EXPECT_EQ(size, entries[i].size) << line;
        if (i == 0)
            handle = pointer;
        EXPECT_EQ(pointer, handle) << line;  // one file, one handle
    }
}

TEST(EngineRun, WithoutAGameTheProgramEndsBeforeTheEngineMain)
{
    TempDir work;
    EngineResult run = RunEngine(work.path, {"-dedicated"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("InitGameDLL: No game DLL was specified."), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(work.File("Quellmar.out")));  // no console, no log
}

}  // namespace
