// Start-up and shutdown: the start-up file lists and names, the options,
// the game's loading and its failures, the general plug-ins, and whole
// start-ups (run in a child process) with a recording game and plug-ins.
#include "core/qx_main.h"

#include "console/con_exec.h"
#include "console/con_print.h"
#include "console/con_var.h"
#include "core/fs_dir.h"
#include "core/m_args.h"
#include "core/qx_game.h"
#include "fixtures/console_capture.h"
#include "fixtures/test_files.h"
#include "fixtures/wad_builder.h"
#include "fixtures/zip_builder.h"
#include "render/r_qrl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The words of a command line, with argv pointing into them.
struct CommandLine {
    // Moves the list in and then builds argv from it. The pointers lead into this object's own
    // strings, so words must not be changed or resized afterwards, and a copy's argv would still
    // point into the object it was copied from.
    explicit CommandLine(std::vector<std::string> list) : words(std::move(list))
    {
        for (std::string &word : words)
            argv.push_back(word.data());
        // A null pointer ends argv as it does for main; argc() counts the words alone, so this
        // entry lies one past its count.
        argv.push_back(nullptr);
    }
    int argc() const { return (int)words.size(); }
    std::vector<std::string> words;
    std::vector<char *> argv;
};

// Starts the program's argument list afresh from the given words. A test may call it repeatedly:
// the log level test goes from three verbose options to none and expects the count to drop to 0.
// The aliases are added after each start.
void SetCommandLine(const std::vector<std::string> &words)
{
    CommandLine line(words);
    Arg_Startup(line.argc(), line.argv.data());
    Arg_AddDefaultAliases();
}

std::string Recording(const char *library)
{
    return std::string(QX_RECORDING_DIR) + "/" + library;
}

// Reads up to the first null entry, so the list must be ended by one. A list that starts with null
// gives an empty vector.
std::vector<std::string> ListOf(char *const *list)
{
    std::vector<std::string> entries;
    for (; *list; list++)
        entries.push_back(*list);
    return entries;
}

// Walks the whole capacity instead of stopping at the first null; free accepts the null slots.
// Setting every slot to null leaves a list that reads as empty for the next test.
void ClearList(char **list, size_t capacity)
{
    for (size_t i = 0; i < capacity; i++) {
        std::free(list[i]);
        list[i] = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The start-up file lists and names

class StartupNames : public testing::Test {
protected:
    // The whole buffer is saved so that TearDown can put it back byte for byte. The fixed base
    // directory makes translated paths predictable, and these tests only compare names, so it
    // needn't exist on disk.
    void SetUp() override
    {
        std::memcpy(savedBase, qxBaseDir, sizeof(savedBase));
        Util_SetBaseDir("/base/");
    }
    // The lists, the base directory, the configuration file's name and the arguments are globals
    // that outlive the fixture, so entries left here would show up in the next test's
    // expectations.
    void TearDown() override
    {
        ClearList(startupFiles, QX_MAX_STARTUP_FILES);
        ClearList(iwadList, QX_MAX_IWADS);
        std::memcpy(qxBaseDir, savedBase, sizeof(savedBase));
        std::strcpy(configFileName, QX_DEFAULT_CONFIG_FILE);
        Arg_FreeAll();
    }
    char savedBase[UTIL_MAX_PATH];
};

TEST_F(StartupNames, FileOptionsAddEveryFollowingNonOption)
{
    // The words after -file and -iwad are taken up to the next word with a dash: d.wad follows
    // -other and g.so follows -game, so both are left out. -F counts as -f, "}" turns into
    // "/base/" and the backslash into a slash.
    SetCommandLine({"quellmar", "-file", "a.wad", "b.wad", "-iwad", "c.wad", "-other", "d.wad",
                    "-F", "}e.wad", "-game", "g.so", "-f", "Sub\\f.wad"});
    QX_ParseStartupOptions(STARTUP_FILES);
    EXPECT_EQ(ListOf(startupFiles),
              (std::vector<std::string>{"a.wad", "b.wad", "c.wad", "/base/e.wad", "Sub/f.wad"}));
}

// The last slot is kept for the ending null, so a list of N slots takes N - 1 names. The add
// functions answer 1 for a name taken and 0 for one refused; both lists go through the same steps.
TEST_F(StartupNames, TheListsHoldTheirLimitAndRefuseMore)
{
    struct Case {
        const char *name;
        int32_t (*add)(const char *);
        char **list;
        size_t usable;
    };
    const Case cases[] = {
        {"start-up files", QX_AddStartupFile, startupFiles, QX_MAX_STARTUP_FILES - 1},
        {"IWAD candidates", QX_AddIWAD, iwadList, QX_MAX_IWADS - 1},
    };
    for (const Case &c : cases) {
        for (size_t i = 0; i < c.usable; i++)
            ASSERT_EQ(c.add(("f" + std::to_string(i)).c_str()), 1) << c.name << " " << i;
        EXPECT_EQ(c.add("one.more"), 0) << c.name;
        EXPECT_EQ(c.list[c.usable], nullptr) << c.name;  // the list still ends
        // The refused name must not have overwritten the last one accepted, for example "f9" in a
        // list with ten usable slots.
        EXPECT_STREQ(c.list[c.usable - 1], ("f" + std::to_string(c.usable - 1)).c_str());
    }
}

TEST_F(StartupNames, PathsAreTranslatedAndTooLongOnesRefused)
{
    // ">" stands for the base directory, like "}" in the option test. The 300-character name and
    // the null pointer both give 0 and leave the start-up files empty.
    EXPECT_EQ(QX_AddIWAD(">Iwads\\doom.wad"), 1);
    EXPECT_EQ(QX_AddStartupFile(std::string(300, 'x').c_str()), 0);
    EXPECT_EQ(QX_AddStartupFile(nullptr), 0);
    EXPECT_EQ(ListOf(iwadList), (std::vector<std::string>{"/base/Iwads/doom.wad"}));
    EXPECT_TRUE(ListOf(startupFiles).empty());
}

TEST_F(StartupNames, AListTextSplitsAtCommasSemicolonsAndWhiteSpace)
{
    // A run of separators counts as one: "; " between b.wad and c.pk3 adds no empty name, nor does
    // the " ,," at the end. A null text adds nothing.
    QX_AddStartupFileList("a.wad,b.wad; c.pk3\td.lmp ,,");
    QX_AddStartupFileList(nullptr);
    EXPECT_EQ(ListOf(startupFiles),
              (std::vector<std::string>{"a.wad", "b.wad", "c.pk3", "d.lmp"}));
}

TEST_F(StartupNames, ConfigAndDefinitionsFileNames)
{
    // The two setters differ: the configuration name stays relative and only has its slashes
    // turned, while the definitions name is also placed under the base directory's Defs.
    QX_SetConfigFile("Configs\\My.cfg");
    EXPECT_STREQ(configFileName, "Configs/My.cfg");
    QX_SetConfigFile(std::string(300, 'c').c_str());  // too long: refused, not cut
    EXPECT_STREQ(configFileName, "Configs/My.cfg");
    QX_SetDefsFile("Game\\Game.qef");
    EXPECT_STREQ(defsFileName, "/base/Defs/Game/Game.qef");
}

// The result says whether the option was present, not whether it had an argument. With -out as the
// last word it is 1 although value is untouched, so a caller must set a default beforehand.
TEST_F(StartupNames, AnOptionGivesTheArgumentThatFollowsIt)
{
    struct Case {
        std::vector<std::string> words;
        int32_t found;
        const char *value;
    };
    const Case cases[] = {
        {{"quellmar"}, 0, "kept"},
        {{"quellmar", "-out", "log.txt"}, 1, "log.txt"},
        {{"quellmar", "-OUT", "log.txt"}, 1, "log.txt"},
        {{"quellmar", "-v", "-out"}, 1, "kept"},  // last: the old value stays
    };
    for (const Case &c : cases) {
        SetCommandLine(c.words);
        const char *value = "kept";
        EXPECT_EQ(QX_GetOption("-out", &value), c.found) << c.words.back();
        EXPECT_STREQ(value, c.value) << c.words.back();
    }
}

TEST_F(StartupNames, TheLogLevelCountsEveryVerboseOption)
{
    // -verbose, -v and -VERBOSE make 3, wherever they stand between other options. The second half
    // shows that each call counts from zero instead of adding to the old level.
    SetCommandLine({"quellmar", "-verbose", "-v", "-game", "x", "-VERBOSE"});
    QX_SetVerbosity();
    EXPECT_EQ(verbose, 3);
    SetCommandLine({"quellmar"});
    QX_SetVerbosity();
    EXPECT_EQ(verbose, 0);
}

// ---------------------------------------------------------------------------
// The game's loading

class GameLoading : public testing::Test {
protected:
    // gameLinks is global, so it is zeroed here; otherwise a later test could find the functions
    // of a game loaded by an earlier one.
    void TearDown() override
    {
        QX_ShutdownQRL();
        std::memset(&gameLinks, 0, sizeof(gameLinks));
        Arg_FreeAll();
    }
    // The program's start up to the engine main, which it must not reach.
    static std::string FailingStart(std::vector<std::string> options)
    {
        // Callers pass only what follows the program's name, so the name is put in front before
        // argv is built.
        options.insert(options.begin(), "quellmar");
        CommandLine line(options);
        testing::internal::CaptureStderr();
        // A failed start returns 0 instead of exiting, which lets this run in the test process
        // itself. The message goes to stderr, hence the capture around the call.
        int result = QX_Start(line.argc(), line.argv.data(), QX_BASE_DIR "/quellmar");
        std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0);
        return text;
    }
};

// The cases follow the loading step by step: no name given, a file that can't be opened, a library
// without GetGameAPI, and then a table lacking runTic or with too small a sectorSize. The texts
// are fragments because part of the message comes from the system's loader.
TEST_F(GameLoading, EveryFailureHasItsTextAndMakesNoWindow)
{
    const std::string noEntry = Recording("rec_noentry.so");
    const std::string noTic = Recording("rec_noruntic.so");
    const std::string smallSector = Recording("rec_smallsector.so");
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{}, {"InitGameDLL: No game DLL was specified.\n"}},
        {{"-game"}, {"InitGameDLL: No game DLL was specified.\n"}},
        {{"-game", "missing.so"},
         {"InitGameDLL: Loading of missing.so failed (",
          QX_BASE_DIR "/missing.so: cannot open shared object file"}},
        {{"-g", noEntry},
         {"InitGameDLL: Failed to get proc address of GetGameAPI (",
          "undefined symbol: GetGameAPI"}},
        {{"-game", noTic}, {"InitGameDLL: The game " + noTic + " does not fill runTic.\n"}},
        {{"-game", smallSector},
         {"InitGameDLL: The game " + smallSector + " declares a sectorSize of 40 bytes, less "
          "than the engine's part of " + std::to_string(sizeof(Sector)) + ".\n"}},
    };
    for (const Case &c : cases) {
        std::string text = FailingStart(c.options);
        for (const std::string &wanted : c.texts)
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\nin: " << text;
        // The game must be loaded before any window or SDL video exists, so a failure leaves
        // nothing on the screen to tear down.
        EXPECT_EQ(mainWindow, nullptr);
        EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
    }
}

TEST_F(GameLoading, ABareNameIsLookedForBesideTheProgram)
{
    // InitGameDLL is called directly here, without QX_Start and its program path, so the directory
    // to search is set by hand.
    ASSERT_TRUE(Dir_OfFile(QX_RECORDING_DIR "/quellmar", &exeDir));
    SetCommandLine({"quellmar", "-game", "rec_game.so"});
    ASSERT_EQ(InitGameDLL(), 1);
    EXPECT_NE(gameLinks.runTic, nullptr);
    EXPECT_EQ(gameLinks.size, sizeof(GameLinks));
    char title[UTIL_MAX_PATH];
    QX_WindowTitle(title, sizeof(title));
    EXPECT_STREQ(title, "Quellmar 1.9.0-beta3 : Recorder");

    // Not through the library search path: a bare name the program's
    // directory lacks is not found elsewhere.
    SetCommandLine({"quellmar", "-game", "libc.so.6"});
    // The system's loader could find libc.so.6 by its bare name, so a success would show that the
    // search path was used. The message must name the full path beside the program.
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitGameDLL(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(QX_RECORDING_DIR "/libc.so.6"),
              std::string::npos);
}

TEST_F(GameLoading, TheStandInGameAnswersWhatTheEngineAsks)
{
    ASSERT_TRUE(Dir_OfFile(QX_BASE_DIR "/quellmar", &exeDir));
    SetCommandLine({"quellmar", "-game", "explorer.so"});
    ASSERT_EQ(InitGameDLL(), 1);
    // getGameValue returns different kinds of data through one type, and the id decides the cast:
    // text for these three, a null-ended pointer table for the action links.
    auto text = [](int32_t id) {
        return std::string(reinterpret_cast<const char *>(gameLinks.getGameValue(id)));
    };
    EXPECT_EQ(text(GAME_VALUE_NAME), "Explorer");
    EXPECT_EQ(text(GAME_VALUE_MODE), "explorer");
    EXPECT_NE(text(GAME_VALUE_VERSION_TEXT).find("Explorer"), std::string::npos);
    auto links =
        reinterpret_cast<const char *const *>(gameLinks.getGameValue(GAME_VALUE_ACTION_LINKS));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links[0], nullptr);  // an empty table of state actions, ended

    gameLinks.startEarly();  // the actions and the tic count join the console
    // The command's layout belongs to the game, so the test handles it as plain bytes of the size
    // the game declares.
    const size_t size = (size_t)gameLinks.ticCommandSize;
    ASSERT_GT(size, 0u);
    // still and forward start with the same 0xAA filling, so a difference between them comes from
    // what the game wrote. merged starts as zeros to serve as the empty command.
    std::vector<uint8_t> still(size, 0xAA), forward(size, 0xAA), merged(size, 0);
    gameLinks.makeTicCommand(still.data(), 1.0f / 35);
    // The action is pressed between the two builds, so it is the change expected to make forward
    // differ from still.
    ASSERT_EQ(Con_Execute("+forward", 0), 1);
    gameLinks.makeTicCommand(forward.data(), 1.0f / 35);
    EXPECT_NE(still, forward);
    gameLinks.mergeTicCommand(merged.data(), forward.data());
    EXPECT_EQ(merged, forward);  // merged into nothing, the command itself

    // Packed: a 16-bit byte count and the command; unpacked: a 16-bit count.
    const uint8_t *packed =
        static_cast<uint8_t *>(gameLinks.playerNotify(0, PACK_COMMANDS, merged.data()));
    uint16_t word;
    // The count is copied out with memcpy because a byte pointer promises no alignment for a
    // 16-bit read.
    std::memcpy(&word, packed, 2);
    EXPECT_EQ(word, size);
    // The message is copied before unpacking, so the input doesn't depend on the buffer that the
    // packing call returned staying unchanged.
    std::vector<uint8_t> message(packed, packed + 2 + size);
    const uint8_t *unpacked =
        static_cast<uint8_t *>(gameLinks.playerNotify(0, UNPACK_COMMANDS, message.data()));
    std::memcpy(&word, unpacked, 2);
    EXPECT_EQ(word, 1);
    EXPECT_EQ(std::vector<uint8_t>(unpacked + 2, unpacked + 2 + size), forward);

    // The count is compared with its value before the two tics, so the test doesn't rely on where
    // it started.
    int32_t tics = Con_GetInteger("explorer-tics");
    gameLinks.runTic();
    gameLinks.runTic();
    EXPECT_EQ(Con_GetInteger("explorer-tics"), tics + 2);

    Con_SetActionTable(nullptr);  // the game's memory goes with it
    Con_Shutdown();
    // The shutdown's output is captured and dropped to keep it out of the test report.
    testing::internal::CaptureStdout();
    QX_Shutdown();
    testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------------------
// The general plug-ins

class PluginLoading : public testing::Test {
protected:
    // Hooks are global, so those of earlier tests are cleared; LoadOrder would otherwise report
    // them too.
    void SetUp() override
    {
        dir = fs::path(scratch.path);
        QX_ClearHooks();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        QX_Shutdown();  // frees the plug-ins
        testing::internal::GetCapturedStdout();
    }
    // Puts a built library into the scratch directory under a chosen name. The name decides
    // whether and when it loads, so one library can stand in for several plug-ins. copy_file fails
    // if the name is already taken.
    void Copy(const char *library, const std::string &as)
    {
        fs::copy_file(Recording(library), dir / as);
    }
    // Passes an empty text through the hooks, to which the recording plug-ins add their letters.
    // "ab" means that a was called before b, and an empty result that no hook answered.
    std::string LoadOrder()
    {
        char order[64] = "";
        QX_CallHooks(HOOK_TYPE3, 0, order);
        return order;
    }
    TempDir scratch;
    fs::path dir;
};

TEST_F(PluginLoading, EveryMatchingLibraryLoadsInNameOrder)
{
    // b is copied first, so that "ab" can't come from the order in which the files were made.
    Copy("qprecord_b.so", "qpb.so");
    Copy("qprecord_a.so", "qpa.so");
    Copy("qprecord_a.so", "record.so");     // not "qp*.so"
    Copy("qprecord_b.so", "qpb.so.old");    // nor this
    fs::create_directory(dir / "qpdir.so");  // a directory is no library
    ASSERT_TRUE(Dir_OfFile((dir / "quellmar").c_str(), &exeDir));
    EXPECT_EQ(QX_LoadPlugins(), 1);
    EXPECT_EQ(LoadOrder(), "ab");
}

TEST_F(PluginLoading, ABrokenLibraryIsReportedAndTheOthersStillLoad)
{
    Copy("qprecord_b.so", "qpb.so");
    // "qpa_broken.so" sorts before "qpb.so", so the failure comes first and the loader has to
    // carry on past it. The result is still 1.
    Wad_WriteText((dir / "qpa_broken.so").string(), "not a library");
    ASSERT_TRUE(Dir_OfFile((dir / "quellmar").c_str(), &exeDir));
    testing::internal::CaptureStderr();
    EXPECT_EQ(QX_LoadPlugins(), 1);
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("QX_LoadPlugin: Loading of " + (dir / "qpa_broken.so").string() +
                        " failed ("),
              std::string::npos)
        << text;
    EXPECT_EQ(LoadOrder(), "b");
}

TEST_F(PluginLoading, ThirtyTwoLoadAndMoreAreRefused)
{
    // The loop includes the limit, which gives 33 files, qp00.so to qp32.so. Two digits keep name
    // order equal to number order, so qp32.so is the one left without room.
    for (int i = 0; i <= QX_MAX_PLUGINS; i++) {
        char name[16];
        std::snprintf(name, sizeof(name), "qp%02d.so", i);
        Copy("qprecord_a.so", name);
    }
    ASSERT_TRUE(Dir_OfFile((dir / "quellmar").c_str(), &exeDir));
    testing::internal::CaptureStderr();
    QX_LoadPlugins();
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("QX_LoadPlugin: No room for " + (dir / "qp32.so").string()),
              std::string::npos)
        << text;
    // The last library that fits must not be named in an error, which pins the limit from the
    // other side.
    EXPECT_EQ(text.find("qp31.so"), std::string::npos) << text;
}

TEST_F(PluginLoading, TheShutdownFreesThePluginsAndTheirHooks)
{
    Copy("qprecord_a.so", "qpa.so");
    ASSERT_TRUE(Dir_OfFile((dir / "quellmar").c_str(), &exeDir));
    QX_LoadPlugins();
    ASSERT_EQ(LoadOrder(), "a");
    testing::internal::CaptureStdout();
    // TearDown shuts down once more after this, so QX_Shutdown has to bear being called when the
    // plug-ins are already gone.
    QX_Shutdown();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(LoadOrder(), "");
    EXPECT_EQ(QX_CallHooks(HOOK_TYPE3, 0, nullptr), 0);
}

// ---------------------------------------------------------------------------
// Whole start-ups in a child process. The directory has the same name in
// the test and in its child.

class StartupRun : public testing::Test {
protected:
    void SetUp() override
    {
        // dir ends with a slash, since file names are appended to it directly throughout the
        // fixture.
        dir = FreshTestDir();
        fs::copy_file(Recording("qprecord_a.so"), dir + "qpa.so");
        fs::copy_file(Recording("qprecord_b.so"), dir + "qpb.so");
        // DEMOLUMP holds control bytes so that the dump test can tell an exact copy from one
        // treated as text.
        Wad_Write(dir + "tiny.wad", "IWAD", Wad_RefreshLumps({{"MAP01", ""}, {"DEMOLUMP", "lump\x01\x02\x03 data"}}));
        Wad_Write(dir + "extra.wad", "PWAD", {{"EXTRA", "x"}});
        WriteDefs(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The engine's definitions under a base directory: the least that starts.
    static void WriteDefs(const std::string &baseDir)
    {
        fs::create_directories(baseDir + "Defs");
        Wad_WriteText(baseDir + "Defs/Quellmar.qef", "State { ID = \"S\" } Thing { ID = \"T\" }");
    }

    // Never returns: the start-up ends in the main loop or a fatal error.
    void Start(std::vector<std::string> options)
    {
        // The common words end with -iwad, which takes every non-option after it, so options
        // should begin with an option word. Calls belong inside EXPECT_EXIT, where the exit ends
        // only the child.
        std::vector<std::string> words = {"quellmar", "-game", Recording("rec_game.so"),
                                          "-dedicated", "-userdir", dir, "-iwad", "tiny.wad"};
        words.insert(words.end(), options.begin(), options.end());
        CommandLine line(words);
        QX_Start(line.argc(), line.argv.data(), (dir + "quellmar").c_str());
    }
    std::string Log(const char *name = "Quellmar.out") { return ReadWholeFile(dir + name); }
    std::string dir;
};

TEST_F(StartupRun, TheGameAndThePluginsAreCalledAtTheirPlaces)
{
    // "after 1 quit!" lets the loop run before leaving with code 0. -nothing ends the -cparse
    // list, so first.cfg is parsed and second.cfg is not.
    EXPECT_EXIT(Start({"-cparse", "first.cfg", "-nothing", "second.cfg", "-command", "rec-mark",
                       "after 1 quit!", "-file", "extra.wad"}),
                testing::ExitedWithCode(0), "");
    std::string log = Log();
    // The order matters to games and plug-ins: startEarly comes before the configuration files are
    // parsed, hook 2 after the definitions are read, and startLate only after the machine's
    // set-up, with hook 1 following the command line's commands.
    ExpectInOrder(log, {
                           "Con_Init: Initializing the console.\n",
                           "rec-plugin a: hook 0\n",
                           "rec-plugin b: hook 0\n",
                           "rec-game: startEarly\n",
                           "Parsing configuration files.\n",
                           "Parsing: first.cfg\n",
                           "W_Init: Init WADfiles.\n",
                           "tiny.wad\n",
                           "extra.wad\n",
                           "rec-game: stateChanged 51\n",
                           "Reading definition file: Defs/Quellmar.qef\n",
                           "rec-plugin a: hook 2\n",
                           "rec-plugin b: hook 2\n",
                           "    1 states\n",
                           "Sys_Init: Setting up machine state.\n",
                           "rec-game: startLate\n",
                           "rec-game: command\n",
                           "rec-plugin a: hook 1\n",
                           "rec-plugin b: hook 1\n",
                           "rec-game: tic\n",
                       });
    EXPECT_EQ(log.find("second.cfg"), std::string::npos);  // the option ended the list
    EXPECT_EQ(log.find(": hook 3"), std::string::npos);    // never called by the engine
}

TEST_F(StartupRun, TheBaseDirectoryAndTheMessageFileFollowTheirOptions)
{
    fs::create_directories(dir + "base/Data");
    Wad_Write(dir + "base/Data/Quellmar.wad", "PWAD", {{"QXDATA", "q"}});
    WriteDefs(dir + "base/");
    EXPECT_EXIT(Start({"-stdbasedir", "-basedir", "base", "-out", "other.out", "-command",
                       "after 1 quit!"}),
                testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(dir + "Quellmar.out"));
    std::string log = Log("other.out");
    // -basedir wins over -stdbasedir, under the user directory: the engine's
    // data file is found there (and shown without the base directory).
    EXPECT_NE(log.find("W_AddFile: Data/Quellmar.wad\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST_F(StartupRun, AutoFolderFilesComeLastAndPackagesBringRounds)
{
    // The files in Data/Auto are not named on the command line. inner.wad comes to light only when
    // pack.pk3 is added, so one round finds 1 new file and the next finds none and prints nothing.
    fs::create_directories(dir + "Data/Auto");
    Wad_Write(dir + "Data/Auto/auto.wad", "PWAD", {{"AUTO1", "a"}});
    std::vector<uint8_t> inner = Wad_Build("PWAD", {{"INNER", "i"}});
    Pkg_Write(dir + "Data/Auto/pack.pk3", {{"inner.wad", std::string(inner.begin(), inner.end())}});
    EXPECT_EXIT(Start({"-v", "-file", "extra.wad", "-command", "after 1 quit!"}),
                testing::ExitedWithCode(0), "");
    std::string log = Log();
    ExpectInOrder(log, {"W_AddFile: tiny.wad\n", "W_AddFile: extra.wad\n",
                        "W_AddFile: Data/Auto/auto.wad\n", "W_AddFile: Data/Auto/pack.pk3\n",
                        "W_AddFile: Data/Auto/inner.wad\n",
                        "Autoload round completed with 1 new files.\n",
                        "rec-game: stateChanged 51\n"});
    // The second search starts one character past the first match, so it finds only a repeated
    // round.
    EXPECT_EQ(log.find("Autoload round", log.find("Autoload round") + 1), std::string::npos);
}

TEST_F(StartupRun, AMissingUserDirectoryIsReportedAndTheRunGoesOn)
{
    std::string missing = dir + "missing";
    // Start() would pass the existing directory, so the words are written out here. With no user
    // directory to be relative to, the files are named by their full paths.
    std::vector<std::string> words = {"quellmar", "-game", Recording("rec_game.so"), "-dedicated",
                                      "-userdir", missing, "-iwad", dir + "tiny.wad",
                                      "-def", dir + "Defs/Quellmar.qef",
                                      "-out", dir + "Quellmar.out", "-config", dir + "Quellmar.cfg",
                                      "-command", "after 1 quit!"};
    CommandLine line(words);
    EXPECT_EXIT(QX_Start(line.argc(), line.argv.data(), (dir + "quellmar").c_str()),
                testing::ExitedWithCode(0), "");
    EXPECT_NE(Log().find("--(!)-- User directory not found (check -userdir).\n"),
              std::string::npos);
}

TEST_F(StartupRun, DumpLumpWritesTheLumpAndEndsThroughTheFatalError)
{
    // A successful dump also exits with code 1, since its message goes out as a fatal error. The
    // lower-case name finds DEMOLUMP, and the written file keeps the case that was typed.
    EXPECT_EXIT(Start({"-dumplump", "demolump"}), testing::ExitedWithCode(1),
                "demolump dumped to demolump\\.dum\\.");
    EXPECT_EQ(ReadWholeFile(dir + "demolump.dum"), "lump\x01\x02\x03 data");
    EXPECT_EQ(Log().find("rec-game: startLate"), std::string::npos);  // the start-up ended there
}

TEST_F(StartupRun, DumpLumpOfAMissingLumpIsTheLookupsFatalError)
{
    // The lookup fails before the output file is opened, so no empty NOPE.dum is left behind.
    EXPECT_EXIT(Start({"-dumplump", "NOPE"}), testing::ExitedWithCode(1),
                "W_GetNumForName: NOPE not found!");
    EXPECT_FALSE(fs::exists(dir + "NOPE.dum"));
}

TEST_F(StartupRun, ArgumentsBecomeOneQuotedArgumentOfTheirCommand)
{
    // The semicolon and the quote would start a second command if they were passed on unguarded.
    // Neither connect nor playdemo exists here, so each gives one message, and rec-mark must never
    // run. connect comes first in the log although it is given second.
    EXPECT_EXIT(Start({"-playdemo", "demo; rec-mark", "-connect", "host\"; rec-mark",
                       "-command", "after 1 quit!"}),
                testing::ExitedWithCode(0), "");
    std::string log = Log();
    ExpectInOrder(log, {"rec-plugin b: hook 1\n", "connect: no such command or variable.\n",
                        "playdemo: no such command or variable.\n"});
    EXPECT_EQ(log.find("rec-game: command"), std::string::npos);  // no second command ran
    EXPECT_EQ(log.find("playdemo:"), log.rfind("playdemo:"));     // once
}

TEST_F(StartupRun, ATerminationSignalEndsTheLoopThroughTheFatalError)
{
    // This whole body runs in the child, so the thread and the signal concern that process alone.
    // The thread must start before Start(), which doesn't return, and is detached because nothing
    // could join it.
    auto startAndSignal = [this] {
        std::string log = dir + "Quellmar.out";
        // The wait is at most 6000 x 5 ms, about 30 seconds; then the signal is sent even without
        // a tic, so that the child can't hang.
        std::thread([log] {
            // The signal comes once the loop runs: the game's first tic is logged.
            for (int i = 0; i < 6000; i++) {
                if (ReadWholeFile(log).find("rec-game: tic\n") != std::string::npos)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            kill(getpid(), SIGTERM);
        }).detach();
        Start({});
    };
    EXPECT_EXIT(startAndSignal(), testing::ExitedWithCode(1), "Killed");
    // Tells a signal that reached the running loop from one sent after the wait ran out, which
    // would give the same exit code and text.
    EXPECT_NE(Log().find("rec-game: tic\n"), std::string::npos);
}

}  // namespace
