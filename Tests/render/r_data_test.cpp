// Data paths and resource location: the order of the five places and the
// extensions over a tree of mixed-case names, suffixes, the game mode, the
// class table with its options, the game's data path and prepending.
#include "core/fs_dir.h"
#include "core/m_args.h"
#include "core/m_path.h"
#include "render/r_data.h"

#include "fixtures/console_capture.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks how a resource class and a name become a path, using real files made under the test's
// base directory. A test gives its options to Start, which also sets the default data paths, lays
// out files with Make and compares what Find returns with the base directory cut off. The game
// mode reaches the search through TestGameMode, which hands out gameMode and counts its calls in
// modeQueries. SetUp installs that source before the first Start, and TearDown takes it out again.
const char *gameMode;
// Set to zero in SetUp and raised by each call of TestGameMode, so a test can tell how often the
// mode was asked for.
int modeQueries;

const char *TestGameMode(void)
{
    modeQueries++;
    return gameMode;
}

// A base directory in a fresh temporary folder, a command line and the
// game mode of each test.
class DataPathTest : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        gameMode = nullptr;
        modeQueries = 0;
        // Installed before Start, so that the path setup already runs with the test's own source,
        // whose mode is null until a test sets gameMode.
        R_SetGameModeSource(TestGameMode);
        Start({});
    }
    void TearDown() override
    {
        R_SetGameModeSource(nullptr);
        Arg_FreeAll();
        FileLayerTest::TearDown();
    }

    // The command line, then the default data paths.
    void Start(std::vector<const char *> args)
    {
        // The program name takes argument 0, so a test's options begin at index 1. SetUp has
        // already started one command line, which is why the old one is freed before the new one
        // is given.
        args.insert(args.begin(), "quellmar");
        Arg_FreeAll();
        Arg_Startup((int32_t)args.size(), args.data());
        // Must follow Arg_Startup, since the folder options are read from the command line.
        // Running it through StdoutOf keeps its printed text out of the test's output.
        StdoutOf(R_InitDataPaths);
    }

    // A file under the base directory, its folders made.
    void Make(const std::string &rest)
    {
        std::string path = base + rest;
        // Cuts at the last slash, so "b/mode/starg3.PNG" makes b/mode and not a folder named like
        // the file. Folders that exist already are no error.
        std::filesystem::create_directories(path.substr(0, path.rfind('/')));
        Wad_WriteText(path, rest);
    }

    // Removes the real file that a found path names, whatever its case.
    void Remove(const std::string &path)
    {
        char real[256];
        // The found path can differ in case from the file, B/Mode/STARG3.png for
        // b/mode/starg3.PNG, and unlink needs the real name. A failed ASSERT leaves only this
        // helper, and the calling test goes on.
        ASSERT_EQ(Dir_FindRealPath(path.c_str(), real), 1) << path;
        ASSERT_EQ(unlink(real), 0) << real;
    }

    // The path found, without the base directory, or "(none)".
    std::string Find(int32_t resClass, const char *name, const char *suffix = nullptr)
    {
        char found[256] = "";
        if (!R_FindResource(resClass, name, suffix, found))
            return "(none)";
        std::string path = found;
        // A path that does not begin with the base directory comes back whole, so a find in the
        // wrong tree shows up in the comparison.
        return path.starts_with(base) ? path.substr(base.size()) : path;
    }

};

} // namespace

// Every place and extension in turn: each file found is removed, so the next
// search finds the next one in the order.
TEST_F(DataPathTest, SearchOrderOverEveryPlaceAndExtension)
{
    // The expected paths show "}" standing for the base directory. The places are, in order,
    // B/Mode, B, A/Mode, A and the base directory itself, each tried with png, tga and pcx.
    Start({"-texdir", "}A", "-texdir2", "}B"});
    gameMode = "Mode";
    // The found path takes its case from the options, the mode and the asked name, with a
    // lower-case extension. The case on disk does not show through.
    struct Case {
        const char *onDisk;
        const char *found;
    } cases[] = {
        {"b/mode/starg3.PNG", "B/Mode/STARG3.png"}, {"b/mode/Starg3.tga", "B/Mode/STARG3.tga"},
        {"b/mode/STARG3.Pcx", "B/Mode/STARG3.pcx"}, {"b/starg3.png", "B/STARG3.png"},
        {"b/Starg3.TGA", "B/STARG3.tga"},           {"b/STARG3.pcx", "B/STARG3.pcx"},
        {"a/mode/starg3.png", "A/Mode/STARG3.png"}, {"a/mode/starg3.tga", "A/Mode/STARG3.tga"},
        {"a/mode/starg3.pcx", "A/Mode/STARG3.pcx"}, {"a/starg3.PNG", "A/STARG3.png"},
        {"a/starg3.tga", "A/STARG3.tga"},           {"a/Starg3.pcx", "A/STARG3.pcx"},
        {"starg3.png", "STARG3.png"},               {"STARG3.tga", "STARG3.tga"},
        {"Starg3.PCX", "STARG3.pcx"},
    };
    for (const Case &c : cases)
        Make(c.onDisk);
    for (const Case &c : cases) {
        // All fifteen files exist at the start, so each row must beat all the rows after it. A
        // wrong find stops the test, because every later row depends on this file being the one
        // removed.
        ASSERT_EQ(Find(RC_TEXTURE, "STARG3"), c.found);
        Remove(base + c.found);
    }
    EXPECT_EQ(Find(RC_TEXTURE, "STARG3"), "(none)");
    // Fifteen rows and the last, empty search make 16, which also shows that setting up the paths
    // does not ask for the mode.
    EXPECT_EQ(modeQueries, (int)std::size(cases) + 1);  // asked anew for every search
}

TEST_F(DataPathTest, SuffixIsTriedBeforeThePlainNameInEachPlace)
{
    Start({"-texdir", "}A", "-texdir2", "}B"});
    gameMode = "m";
    // The place outranks the suffix, and the suffix outranks the extension. In the first row the
    // suffixed tga beats the plain png beside it; in the second the plain file in B beats the
    // suffixed one in A.
    struct Case {
        std::vector<const char *> onDisk;
        const char *found;
    } cases[] = {
        {{"b/M/starg3-ck.tga", "b/M/starg3.png"}, "B/m/STARG3-ck.tga"},
        {{"a/starg3-CK.png", "b/starg3.pcx"}, "B/STARG3.pcx"},
        {{"a/M/starg3-ck.png", "a/M/STARG3.tga", "b/starg3-ck.pcx"}, "B/STARG3-ck.pcx"},
        {{"starg3-ck.png", "starg3.png"}, "STARG3-ck.png"},
    };
    for (const Case &c : cases) {
        for (const char *file : c.onDisk)
            Make(file);
        EXPECT_EQ(Find(RC_TEXTURE, "STARG3", "-ck"), c.found);
        // The rows share one tree, so a file left behind could win in the next row.
        for (const char *file : c.onDisk)
            Remove(base + file);
    }
}

TEST_F(DataPathTest, ModeFoldersNeedAGameMode)
{
    Make("Data/Textures/Mode/x.png");
    Make("Data/Textures/plain.png");
    // A null mode and an empty one must both drop the mode folders from the search. The file x
    // lies only in Mode and so stays unfound, while plain is still reached.
    for (const char *mode : {(const char *)nullptr, ""}) {
        gameMode = mode;
        std::string output = StdoutOf([&] { EXPECT_EQ(Find(RC_TEXTURE, "x"), "(none)"); });
        EXPECT_EQ(Find(RC_TEXTURE, "plain"), "Data/Textures/plain.png");
        EXPECT_EQ(output, "");
    }
    gameMode = "Mode";
    EXPECT_EQ(Find(RC_TEXTURE, "x"), "Data/Textures/Mode/x.png");

    verbose = 2;
    std::string output = StdoutOf([&] { EXPECT_EQ(Find(RC_TEXTURE, "missing"), "(none)"); });
    verbose = 0;
    EXPECT_EQ(output, "Failed to locate resource: missing\n");
}

TEST_F(DataPathTest, EachClassHasItsFoldersOptionsAndExtensions)
{
    struct Case {
        ResourceClass resClass;
        const char *folder;  // under the data path
        const char *option;
        const char *extension;  // the last of the class
    } cases[] = {
        {RC_TEXTURE, "Textures", "-texdir", ".pcx"}, {RC_FLAT, "Flats", "-flatdir", ".pcx"},
        {RC_PATCH, "Patches", "-patdir", ".pcx"},    {RC_LIGHTMAP, "LightMaps", "-lmdir", ".pcx"},
        {RC_MUSIC, "Music", "-musdir", ".mid"},      {RC_SFX, "Sfx", "-sfxdir", ".wav"},
        {RC_GRAPHICS, "Graphics", "-gfxdir", ".pcx"},
    };
    for (const Case &c : cases) {
        // The folder is part of the name, so a file made for one class can never satisfy the
        // search of another.
        std::string name = std::string("in-") + c.folder;
        Make(std::string("data/") + c.folder + "/" + name + c.extension);
        Start({});
        EXPECT_EQ(Find(c.resClass, name.c_str()), std::string("Data/") + c.folder + "/" + name + c.extension);

        std::string option2 = std::string(c.option) + "2";
        Make(std::string("Two/") + name + c.extension);
        // One folder is given without a closing slash and the other with it; both must yield a
        // single slash in the found path.
        Start({c.option, "}One", option2.c_str(), "}Two/"});
        EXPECT_EQ(Find(c.resClass, name.c_str()), "Two/" + name + c.extension) << c.option;
        Remove(base + "Two/" + name + c.extension);
        EXPECT_EQ(Find(c.resClass, name.c_str()), "(none)") << c.option;  // the default folder is replaced
        // This file is made after Start and still found, so a search looks at the disk and not at
        // a list taken when the paths were set.
        Make(std::string("One/") + name + c.extension);
        EXPECT_EQ(Find(c.resClass, name.c_str()), "One/" + name + c.extension) << c.option;
    }
    Make("data/Sfx/picture.png");
    Make("data/Music/song.ogg");
    Make("data/Music/SONG.MP3");
    Start({});
    EXPECT_EQ(Find(RC_SFX, "picture"), "(none)");
    EXPECT_EQ(Find(RC_MUSIC, "song"), "Data/Music/song.mp3");
    // The class count and -1 are the nearest numbers outside the table on either side; both must
    // end as a plain miss.
    EXPECT_EQ(Find(NUM_RESOURCE_CLASSES, "song"), "(none)");
    EXPECT_EQ(Find(-1, "song"), "(none)");
}

TEST_F(DataPathTest, TheGameDataPathKeepsTheEngineGraphics)
{
    Make("Data/Graphics/logo.png");
    Make("Data/Textures/old.png");
    Make("Game/Textures/new.png");
    Make("Game/Graphics/other.png");
    StdoutOf([] { R_SetGameDataPath("}Game"); });
    // The option came without a closing slash, and the stored path has one.
    EXPECT_EQ(R_GetDataPath(), base + "Game/");
    EXPECT_EQ(Find(RC_TEXTURE, "new"), "Game/Textures/new.png");
    EXPECT_EQ(Find(RC_TEXTURE, "old"), "(none)");
    EXPECT_EQ(Find(RC_GRAPHICS, "logo"), "Data/Graphics/logo.png");
    EXPECT_EQ(Find(RC_GRAPHICS, "other"), "(none)");

    Make("Gfx/own.png");
    // A folder option outranks both the game's data path and the engine's own graphics folder, so
    // logo.png is no longer found although it still exists.
    Start({"-gfxdir", "}Gfx"});
    StdoutOf([] { R_SetGameDataPath("}Game\\"); });
    EXPECT_EQ(Find(RC_GRAPHICS, "own"), "Gfx/own.png");
    EXPECT_EQ(Find(RC_GRAPHICS, "logo"), "(none)");
}

TEST_F(DataPathTest, PrependDataPath)
{
    char result[256];
    ASSERT_EQ(R_PrependDataPath("doom.wad", result), 1);
    EXPECT_EQ(result, base + "Data/doom.wad");
    ASSERT_EQ(R_PrependDataPath("/abs/doom.wad", result), 1);
    EXPECT_STREQ(result, "/abs/doom.wad");
    // With "Data/" the 250 characters make 255, which would just fit in 256 with the terminator;
    // the base directory in front makes it too long. The failure returns 0 and leaves an empty
    // string, not a cut path.
    EXPECT_EQ(R_PrependDataPath(std::string(250, 'x').c_str(), result), 0);
    EXPECT_STREQ(result, "");
}
