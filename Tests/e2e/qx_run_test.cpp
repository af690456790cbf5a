// Whole-program runs of the built engine with the stand-in game: a headless
// dedicated server that quits by itself, leaves its config file and never
// touches the rendering library, a custom config file, a map started from the
// command line, a run in an offscreen window with the renderer plug-in and a
// display-mode change, views of Freedoom maps (one with a second sky layer
// from the map information) against their reference images, the lump
// directory dump, a start without a game, and sound written to a wave file
// by the built-in driver. Standard input is /dev/null, as in CI.
#include "fixtures/freedoom.h"
#include "fixtures/golden_image.h"
#include "fixtures/qrl_frame.h"
#include "fixtures/test_files.h"
#include "fixtures/wad_builder.h"

#include "qx_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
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

    std::string log = ReadWholeFile(user.File("Quellmar.out"));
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
    std::string config = ReadWholeFile(user.File("Quellmar.cfg"));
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
    std::string log = ReadWholeFile(user.File("Quellmar.out"));
    EXPECT_NE(log.find("Custom config file: custom.cfg\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Hi\nthere\n"), std::string::npos) << log;  // one line per argument
    EXPECT_EQ(log.find("error executing command"), std::string::npos) << log;
    std::string config = ReadWholeFile(user.File("custom.cfg"));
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
    // Without a library every QR_ call would crash: the run draws nothing,
    // and the screenshot finds no frame.
    EngineResult run = RunEngine(
        work.path, DedicatedRun(iwad, user,
                                {"explorer-map MAP01", "after 10 \"explorer-view 0 0 41 45 0\"",
                                 "after 20 \"explorer-screenshot " + work.File("no.tga") + "\"",
                                 "after 35 quit!"}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::string log = ReadWholeFile(user.File("Quellmar.out"));
    EXPECT_NE(log.find("R_Init: Init the refresh daemon.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("GL_Init"), std::string::npos) << log;
    EXPECT_NE(log.find("explorer-screenshot: The frame could not be saved"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work.File("no.tga")));
    for (const char *line : {"explorer-map: MAP01: 1008 vertexes, 1069 lines, 198 sectors, "
                             "162 things.\n",
                             "explorer-map: The player starts at (-192, -160) as map object 1.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin: " << log;
    size_t error = log.find("Error:");  // the screenshot's failure alone
    EXPECT_EQ(error, log.find("Error: 'explorer-screenshot' failed.\n")) << log;
    EXPECT_EQ(log.find("Error:", error + 1), std::string::npos) << log;
}

TEST(EngineRun, ADedicatedServerNeverLoadsTheRenderingLibrary)
{
    // The stand-in library notes its loading and every call in the marker.
    std::string library = std::string(QX_QRL_STUB_DIR) + "/qrl_version14.so";
    TempDir work, user;
    Wad_Write(work.File("tiny.wad"), "IWAD", Wad_RefreshLumps({{"MAP01", ""}}));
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
        std::string notes = ReadWholeFile(marker);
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

    std::string log = ReadWholeFile(user.File("Quellmar.out"));
    EXPECT_NE(log.find("Explorer: Ready for the definitions.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Sys_Init: Setting up machine state.\n"), std::string::npos) << log;
    // The display starts, and the mode change's total reset lets the run go on.
    size_t init = log.find("GL_Init: Initializing Quellmar Graphics Library.\n");
    EXPECT_NE(init, std::string::npos) << log;
    EXPECT_NE(log.find("Display mode: 800 x 600.\n", init), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

// A 24-bit uncompressed TGA as RGB, top row first; false when it is not one.
bool ReadScreenshot(const std::string &path, GoldenImage &image)
{
    std::string bytes = ReadWholeFile(path);
    ByteReader reader = Bytes_Reader(bytes.data(), bytes.size());
    uint8_t idLength = Bytes_U8(&reader);
    Bytes_Take(&reader, 1);
    uint8_t type = Bytes_U8(&reader);
    Bytes_Take(&reader, 9);
    image.width = Bytes_U16(&reader);
    image.height = Bytes_U16(&reader);
    uint8_t bits = Bytes_U8(&reader), descriptor = Bytes_U8(&reader);
    Bytes_Take(&reader, idLength);
    size_t count = (size_t)image.width * image.height;
    const uint8_t *pixels = Bytes_Take(&reader, count * 3);
    if (reader.failed || type != 2 || bits != 24 || !pixels)
        return false;
    image.rgb.resize(count * 3);
    for (int y = 0; y < image.height; y++) {
        int row = descriptor & 0x20 ? y : image.height - 1 - y;  // stored bottom up
        for (int x = 0; x < image.width; x++) {
            const uint8_t *bgr = pixels + ((size_t)row * image.width + x) * 3;
            uint8_t *rgb = image.rgb.data() + ((size_t)y * image.width + x) * 3;
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    return true;
}

// A view of a Freedoom map: IWAD, map, x y eye-z angle pitch.
struct FreedoomView {
    const char *name, *wad, *map, *view;
};

const FreedoomView freedoomViews[] = {
    {"view_map01_start", "freedoom2.wad", "MAP01", "-192 -160 41 90 0"},
    {"view_map01_yard", "freedoom2.wad", "MAP01", "736 1008 97 0 0"},
    {"view_map01_up", "freedoom2.wad", "MAP01", "1150 1008 97 180 40"},
    {"view_map01_sky", "freedoom2.wad", "MAP01", "736 1008 97 180 60"},  // the cap over the yard
    // Things in front of and behind masked middle textures.
    {"view_map01_grating", "freedoom2.wad", "MAP01", "800 1000 97 300 0"},
};

// Takes the views, all of the first one's map, in one run with the extra
// arguments and compares each with its reference image.
void ExpectViewsMatch(const std::vector<FreedoomView> &views,
                      const std::vector<std::string> &extra = {})
{
    std::string iwad, why;
    const FreedoomView &first = views.front();
    if (!Freedoom_Path(first.wad, iwad))
        GTEST_SKIP() << "no " << first.wad << " (Scripts/fetch-freedoom.sh)";
    if (!QrlFrame_OpenWindow(why))
        GTEST_SKIP() << why;
    TempDir work, user;
    // Deterministic frames: fixed size, nearest filtering without mipmaps
    // (sprites too), no animation blending, no gamma ramp, the view held still.
    std::vector<std::string> arguments = {
        "-game", "explorer.so", "-userdir", user.path, "-iwad", iwad, "-window",
        "-width", "320", "-height", "200", "-noramp"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    for (const char *command : {"-command", "rend-tex-filter-mag 0", "rend-tex-filter-sprite 0",
                                "mipmap 0", "rend-tex-anim-smooth 0"})
        arguments.push_back(command);
    arguments.push_back(std::string("explorer-map ") + first.map);
    int32_t tic = 10;
    for (const auto &view : views) {
        arguments.push_back("after " + std::to_string(tic) + " \"explorer-view " + view.view + "\"");
        arguments.push_back("after " + std::to_string(tic + 10) + " \"explorer-screenshot " +
                            work.File(std::string(view.name) + ".tga") + "\"");
        tic += 20;
    }
    arguments.push_back("after " + std::to_string(tic) + " quit!");
    EngineResult run = RunEngine(work.path, arguments,
                                 {"SDL_VIDEODRIVER=offscreen", "LP_NUM_THREADS=2"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto &view : views) {
        SCOPED_TRACE(view.name);
        GoldenImage image;
        ASSERT_TRUE(ReadScreenshot(work.File(std::string(view.name) + ".tga"), image))
            << ReadWholeFile(user.File("Quellmar.out"));
        EXPECT_EQ(image.width, 320);
        // A few texels on edges may land a pixel further on another driver.
        Golden_Expect(QX_SOURCE_DIR "/Tests/render/golden", view.name, image,
                      image.width * image.height / 500);
    }
}

TEST(EngineRun, ViewsOfFreedoomMapsMatchTheirReferenceImages)
{
    ExpectViewsMatch({std::begin(freedoomViews), std::end(freedoomViews)});
    // Things behind the bars of a cage.
    ExpectViewsMatch({{"view_e1m2_cage", "freedoom1.wad", "E1M2", "220 -1440 153 0 0"}});
}

// The map information gives MAP01 a second sky layer, masked, over the
// first, whose top row is bright enough for the cap to take its colour.
TEST(EngineRun, ASecondSkyLayerFromTheMapInformationMatchesItsReferenceImage)
{
    TempDir defs;
    std::ofstream(defs.File("skies.qef")) << R"(
Flag { ID = "slf_enable" Value = 1 }
Flag { ID = "slf_mask" Value = 2 }
Map {
  ID = "MAP01"
  Sky Layer 1 { Flags = enable  Texture = "SKY1"  Color limit = 0.1 }
  Sky Layer 2 { Flags = enable | mask  Texture = "SKY2" }
}
)";
    ExpectViewsMatch({{"view_map01_sky2", "freedoom2.wad", "MAP01", "736 1008 97 180 60"}},
                     {"-def", defs.File("skies.qef")});
}

TEST(EngineRun, DumpWadDirPrintsEveryLumpAndEndsThroughTheFatalError)
{
    std::string iwad;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    // The IWAD's lumps, then those of the engine's own data file.
    std::string id;
    std::vector<WadEntryRead> entries, engineData;
    ASSERT_TRUE(Wad_ReadDirectory(iwad, id, entries));
    ASSERT_TRUE(Wad_ReadDirectory(std::string(QX_BASE_DIR) + "/Data/Quellmar.wad", id, engineData));
    size_t iwadLumps = entries.size();
    entries.insert(entries.end(), engineData.begin(), engineData.end());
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
        if (i == 0 || i == iwadLumps)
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

// The frames of a wave file that OpenAL Soft's wave output wrote: 32-bit
// float or 16-bit stereo, as left and right levels in 0..1.
struct StereoWave {
    int32_t rate = 0;
    std::vector<float> left, right;
};

bool ReadStereoWave(const std::string &path, StereoWave *wave)
{
    std::string bytes = ReadWholeFile(path);
    auto u32 = [&bytes](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= (uint32_t)(uint8_t)bytes[at + i] << (8 * i);
        return v;
    };
    int32_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        if (id == "fmt " && at + 24 <= bytes.size()) {
            channels = (uint8_t)bytes[at + 10];
            wave->rate = (int32_t)u32(at + 12);
            bits = (uint8_t)bytes[at + 22];
        } else if (id == "data" && channels == 2 && (bits == 32 || bits == 16)) {
            size_t frame = (size_t)bits / 4, first = at + 8;
            for (size_t f = first; f + frame <= bytes.size(); f += frame) {
                float level[2];
                for (int c = 0; c < 2; c++) {
                    size_t p = f + (size_t)c * bits / 8;
                    if (bits == 32) {
                        uint32_t raw = u32(p);
                        std::memcpy(&level[c], &raw, 4);
                    } else {
                        level[c] = (int16_t)((uint8_t)bytes[p] | (uint8_t)bytes[p + 1] << 8) / 32768.0f;
                    }
                }
                wave->left.push_back(std::fabs(level[0]));
                wave->right.push_back(std::fabs(level[1]));
            }
            return true;
        }
        at += 8 + size;
    }
    return false;
}

// Mean level of a channel from a to b seconds.
float MeanLevel(const StereoWave &wave, const std::vector<float> &levels, double a, double b)
{
    size_t from = (size_t)std::max(0.0, a * wave.rate);
    size_t to = std::min(levels.size(), (size_t)std::max(0.0, b * wave.rate));
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += levels[i];
    return to > from ? (float)(sum / (double)(to - from)) : 0;
}

TEST(EngineRun, TheBuiltInDriverPlacesAndEndsSoundsInAWaveFile)
{
    std::string iwad;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    TempDir work, user;
    std::string wavePath = work.File("out.wav");
    Wad_WriteText(work.File("alsoft.conf"), "[general]\ndrivers=wave\n[wave]\nfile=" + wavePath + "\n");
    // Pistol shots 200 units right, 200 left and 1500 right of the player,
    // then a repeating sound that is stopped.
    EngineResult run = RunEngine(
        work.path,
        {"-game", "explorer.so", "-novideo", "-userdir", user.path, "-iwad", iwad, "-command",
         "explorer-map MAP01", "after 10 \"explorer-sound pistol 0 200 0\"",
         "after 45 \"explorer-sound pistol 0 -200 0\"", "after 80 \"explorer-sound pistol 0 1500 0\"",
         "after 105 \"explorer-sound sawidl repeat\"", "after 140 explorer-stopsound", "after 185 quit!"},
        {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + work.File("alsoft.conf")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadWholeFile(user.File("Quellmar.out")).find("S_Init: OK."), std::string::npos);
    StereoWave wave;
    ASSERT_TRUE(ReadStereoWave(wavePath, &wave));
    // Times from the first sound on, which starts at tic 10.
    size_t first = 0;
    while (first < wave.right.size() && wave.right[first] < 0.01f)
        first++;
    ASSERT_LT(first, wave.right.size()) << "the file is silent";
    double t0 = (double)first / wave.rate;
    auto at = [t0](int tic) { return t0 + (tic - 10) / 35.0; };
    float nearRight = MeanLevel(wave, wave.right, at(10), at(10) + 0.5);
    EXPECT_GT(nearRight, 4 * MeanLevel(wave, wave.left, at(10), at(10) + 0.5));
    float nearLeft = MeanLevel(wave, wave.left, at(45), at(45) + 0.5);
    EXPECT_GT(nearLeft, 4 * MeanLevel(wave, wave.right, at(45), at(45) + 0.5));
    float far = MeanLevel(wave, wave.right, at(80), at(80) + 0.5);
    EXPECT_GT(far, 0);
    EXPECT_LT(far, nearRight / 4);
    EXPECT_GT(MeanLevel(wave, wave.left, at(110), at(135)), 0.01f);  // the repeat plays
    double end = (double)wave.left.size() / wave.rate;
    EXPECT_LT(end, at(185) + 1.0);
    EXPECT_EQ(MeanLevel(wave, wave.left, at(140) + 0.5, end), 0);  // and ends when stopped
}

// The levels of a raw 16-bit stereo file at 44100 Hz (the disk audio
// output), one per frame: the larger of the two channels, 0..1.
std::vector<float> RawStereoLevels(const std::string &path)
{
    std::string bytes = ReadWholeFile(path);
    std::vector<float> levels;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        int16_t left = (int16_t)((uint8_t)bytes[at] | (uint8_t)bytes[at + 1] << 8);
        int16_t right = (int16_t)((uint8_t)bytes[at + 2] | (uint8_t)bytes[at + 3] << 8);
        levels.push_back(std::max(std::abs(left), std::abs(right)) / 32768.0f);
    }
    return levels;
}

// MAP01's song through the synthesizer into the disk audio output, stopped
// halfway through the run; and the same with the music volume at 0.
TEST(EngineRun, TheMapSongPlaysUntilStoppedAndIsSilentAtVolumeZero)
{
    std::string iwad;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no freedoom2.wad (Scripts/fetch-freedoom.sh)";
    for (const char *volume : {"255", "0"}) {
        TempDir work, user;
        std::string rawPath = work.File("music.raw");
        EngineResult run = RunEngine(
            work.path,
            {"-game", "explorer.so", "-novideo", "-userdir", user.path, "-iwad", iwad, "-command",
             std::string("music-volume ") + volume, "explorer-map MAP01", "after 105 stopmusic",
             "after 210 quit!"},
            {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + rawPath, "ALSOFT_DRIVERS=null"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<float> levels = RawStereoLevels(rawPath);
        double seconds = levels.size() / 44100.0;
        EXPECT_GT(seconds, 3.0) << "volume " << volume;
        EXPECT_LT(seconds, run.seconds + 1.0) << "volume " << volume;
        size_t first = 0, last = 0;
        for (size_t i = 0; i < levels.size(); i++) {
            if (levels[i] > 0.01f) {
                first = first ? first : i;
                last = i;
            }
        }
        if (std::string(volume) == "0") {
            EXPECT_EQ(last, 0u) << "the file holds sound at volume 0";
            continue;
        }
        ASSERT_GT(last, 0u) << "the file is silent";
        EXPECT_LT(first / 44100.0, 2.0);
        // Stopped at 3 s of a 6 s run: the notes' release, then silence.
        EXPECT_GT(last / 44100.0 - first / 44100.0, 1.5);
        EXPECT_LT(last / 44100.0, seconds - 1.5);
    }
}

}  // namespace
