// The definitions module: the file list and its options, reading the
// engine's, the game's and the option files and then the QX_DEFNS lumps,
// the hook, the tables the game sees, reading again without loading a WAD
// twice, the fatal parse errors, the Auto folder, and a whole start-up.
#include "def_runtime.h"

#include "core/qx_main.h"
#include "fixtures/test_files.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Two fixtures copy this file from the source tree into their own folders, so the counts expected
// below (3 sprites, 7 states, 3 things and so on) follow its content and change when it is edited.
const std::string gameDefs = QX_SOURCE_DIR "/Tests/defs/data/game.qef";

// Each test gets a folder of its own with the layout of a real installation below it, and reads
// through the same calls as the program. The name of the game's definition file is global state,
// so it is saved before a test and put back afterwards.
class MainTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        base = temp.path + "/";
        // The whole buffer is copied, not just the text up to its terminator, so TearDown restores
        // it byte for byte even after a test has written over it with strcpy.
        std::memcpy(savedDefsFile, defsFileName, sizeof(savedDefsFile));
        // The name is relative to the Defs folder: the file list later shows it as
        // Defs/Game/Game.qef.
        QX_SetDefsFile("Game/Game.qef");
    }
    void TearDown() override
    {
        // A hook left registered would run again during the reads of the next test and add its
        // text there.
        QX_ClearHooks();
        std::memcpy(defsFileName, savedDefsFile, sizeof(savedDefsFile));
        RuntimeTest::TearDown();
    }

    // The command line, then the module's start.
    void Start(std::vector<std::string> words)
    {
        // The program's name takes place 0, as in main, so the words of a case begin at 1.
        words.insert(words.begin(), "quellmar");
        // The pointers borrow the strings of words, so words must be complete before this and must
        // not change while argv is in use.
        std::vector<const char *> argv;
        for (const std::string &word : words)
            argv.push_back(word.c_str());
        Arg_Startup((int32_t)argv.size(), argv.data());
        // Aliases have to be known before Def_Init looks for its options and builds the file list.
        Arg_AddDefaultAliases();
        Def_Init();
    }
    // Makes the missing folders, writes the text and returns the full path. The path must be
    // relative, since base already ends in a slash.
    std::string Write(const std::string &rest, const std::string &text)
    {
        std::string path = base + rest;
        fs::create_directories(fs::path(path).parent_path());
        Wad_WriteText(path, text);
        return path;
    }
    void WriteGame()
    {
        // Write is called with an empty text for its side effect: it makes the folders and returns
        // the path. It also leaves an empty file there, and copy_file would fail on an existing
        // target without overwrite_existing.
        fs::copy_file(gameDefs, Write("Defs/Game/Game.qef", ""),
                      fs::copy_options::overwrite_existing);
    }
    // Standard output is captured to keep the test run quiet. What the tests search is the console
    // text, and log holds that of the latest read, replacing the one before.
    void ReadDefs()
    {
        testing::internal::CaptureStdout();
        QX_ReadDefs();
        testing::internal::GetCapturedStdout();
        log = TakeConsoleText();
    }
    // The list ends with a null pointer, not a count. Display paths drop the temporary folder, so
    // that the expected names can be written as Defs/Quellmar.qef.
    std::vector<std::string> FileList()
    {
        std::vector<std::string> list;
        for (int32_t i = 0; defFiles[i]; i++)
            list.push_back(Util_DisplayPath(defFiles[i]));
        return list;
    }

    std::string base;
    char savedDefsFile[UTIL_MAX_PATH];
};

TEST_F(MainTest, TheListHoldsTheEngineTheGameAndTheOptionFiles)
{
    // With -defs the named files take the place of the game's file, while -def adds files after
    // it; the engine's file comes first in both. An option's names end at the next word that
    // starts with a dash, so in "-defs a.qef b.qef -x c.qef" the last name belongs to -x and is
    // not listed.
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> list;
    } cases[] = {
        {{}, {"Defs/Quellmar.qef", "Defs/Game/Game.qef"}},
        {{"-defs", "a.qef", "b.qef", "-x", "c.qef"}, {"Defs/Quellmar.qef", "a.qef", "b.qef"}},
        {{"-defs", "a.qef", "b.qef", "-x", "-def", "c.qef"},
         {"Defs/Quellmar.qef", "a.qef", "b.qef", "c.qef"}},
        {{"-d", "a.qef"}, {"Defs/Quellmar.qef", "a.qef"}},
        {{"-defs"}, {"Defs/Quellmar.qef"}},
        {{"-def", "c.qef", "d.qef"}, {"Defs/Quellmar.qef", "Defs/Game/Game.qef", "c.qef", "d.qef"}},
        {{"-def", "-x"}, {"Defs/Quellmar.qef", "Defs/Game/Game.qef"}},
    };
    // Start runs again for each case in one process, which also shows that Def_Init begins a new
    // list instead of adding to the last one.
    for (const auto &c : cases) {
        Start(c.words);
        EXPECT_EQ(FileList(), c.list) << testing::PrintToString(c.words);
    }
}

TEST_F(MainTest, TheListTakesAtMost8192Files)
{
    std::vector<std::string> words = {"-def"};
    // The engine's and the game's files fill two places, so these names are two too many. With
    // 8192 places, 0.qef to 8189.qef fit, 8189 being DEF_MAX_FILES - 3, and 8190.qef is the first
    // one left out.
    for (int32_t i = 0; i < DEF_MAX_FILES; i++)
        words.push_back(std::to_string(i) + ".qef");
    Start(words);
    EXPECT_EQ(FileList().size(), (size_t)DEF_MAX_FILES);
    EXPECT_EQ(FileList().back(), std::to_string(DEF_MAX_FILES - 3) + ".qef");
    EXPECT_NE(TakeConsoleText().find("Def_Init: Too many definition files; 8190.qef is left out.\n"),
              std::string::npos);
}

// A plug-in that changes a text once the files are read, before the tables
// are built.
int32_t AddTextHook(int32_t type, int32_t parameter, void *data)
{
    DefinitionDatabase *db = static_cast<DefinitionDatabase *>(data);
    // A filled state table would mean that the hook came after the build, too late to change a
    // text. It then does nothing, and the test fails because its text is missing.
    if (type != HOOK_DEFS || parameter != 0 || db != &qxDefs || stateTable.count)
        return 0;
    // The text is added under an ID that the game's file already uses. As the newest of that ID it
    // fills the first entry of the text table, and its own entry stays null.
    Added(db->texts, QEF_AddText(db, "T_HELLO")).text = QEF_DupText("Welcome!");
    return 1;
}

TEST_F(MainTest, TheEngineTheGameAndTheLumpsAreReadInOrder)
{
    // Both the engine's file and the game's file define PLAYER. The health of 1 must lose to the
    // game's 100, which shows that the later file wins.
    Write("Defs/Quellmar.qef", "Sound { ID = \"engine/beep\"; Lump = \"DSBEEP\" }\n"
                               "Thing { ID = \"PLAYER\"; Spawn health = 1 }\n");
    WriteGame();
    ASSERT_EQ(LoadWad(temp.File("game.wad"),
                      {{"DSBGSIT2", "x"},
                       {"QX_DEFNS", "Sound { ID = \"imp/sight\"; Lump = \"DSBGSIT2\" }"}}),
              1);
    // The hook has to be in place before ReadDefs, because it is called in the middle of the read.
    QX_AddHook(HOOK_DEFS, AddTextHook);
    Start({});
    ReadDefs();
    // The totals count every block, duplicates included: 4 sounds are 1 from the engine, 2 from
    // the game and 1 from the lump, and 3 texts are 2 from the game and 1 from the hook.
    ExpectInOrder(log, {"Reading definition file: Defs/Quellmar.qef\n",
                        "Reading definition file: Defs/Game/Game.qef\n",
                        "ReadLumpDefs: 1 definition lump read.\n", "    3 sprite names\n",
                        "    7 states\n", "    4 things\n", "    1 lights\n", "    4 sound effects\n",
                        "    1 songs\n", "    3 text strings\n"});

    ASSERT_EQ(spriteNameTable.count, 3);
    EXPECT_STREQ(spriteNameTable.names[2].name, "BAL1");
    ASSERT_EQ(stateTable.count, 7);
    const State *states = stateTable.items;
    // Names have become indexes here. States 2 and 3 name each other as the next state, so a
    // reference to a state further down the file is resolved too.
    EXPECT_EQ(states[2].sprite, 1);
    EXPECT_EQ(states[2].tics, 10);
    EXPECT_EQ(states[2].action, RuntimeLook);
    EXPECT_EQ(states[2].nextState, 3);
    EXPECT_EQ(states[3].sprite, 1);  // "troo"
    EXPECT_EQ(states[3].nextState, 2);
    EXPECT_EQ(states[4].action, RuntimeScream);
    EXPECT_EQ(states[4].misc[0], 3);
    EXPECT_EQ(states[6].frame, 32768);
    // The state points straight at the light in the database, not at a copy, so it depends on the
    // database keeping that entry.
    EXPECT_EQ(states[6].light, &qxDefs.lights[0]);

    // The game's PLAYER fills the engine's entry; its own stays empty.
    ASSERT_EQ(mobjInfoTable.count, 4);
    const MobjInfo *things = mobjInfoTable.items;
    EXPECT_EQ(things[0].spawnHealth, 100);
    EXPECT_EQ(things[0].flags, 0x6u);
    // Lengths are fixed point with 16 fraction bits: 16 units are 16 * 65536, and the speed of
    // 10.5 below is 10 * 65536 + 32768 = 0xA8000.
    EXPECT_EQ(things[0].radius, 16 << 16);
    EXPECT_EQ(things[1].spawnHealth, 0);
    EXPECT_EQ(things[2].editorNumber, 3001);
    EXPECT_EQ(things[2].spawnState, 2);
    EXPECT_EQ(things[2].deathState, 4);
    EXPECT_EQ(things[2].seeSound, 1);
    EXPECT_EQ(things[2].deathSound, 2);
    EXPECT_EQ(things[2].painChance, 200);
    EXPECT_EQ(things[3].speed, 0xA8000);  // 10.5
    // One owner for each of the 7 states: state 0 belongs to no thing, states 2 to 5 to thing 2.
    // The owners are compared as addresses, so they must point into mobjInfoTable itself.
    std::vector<MobjInfo *> owners(stateOwnerTable.items, stateOwnerTable.items + 7);
    EXPECT_EQ(owners, (std::vector<MobjInfo *>{nullptr, &mobjInfoTable.items[0],
                                              &mobjInfoTable.items[2], &mobjInfoTable.items[2],
                                              &mobjInfoTable.items[2], &mobjInfoTable.items[2],
                                              &mobjInfoTable.items[3]}));

    // The lump's imp/sight fills the game's entry.
    ASSERT_EQ(soundInfoTable.count, 4);
    EXPECT_STREQ(soundInfoTable.items[1].lumpName, "DSBGSIT2");
    EXPECT_EQ(soundInfoTable.items[1].lump, W_CheckNumForName("DSBGSIT2"));
    EXPECT_EQ(soundInfoTable.items[2].link, &soundInfoTable.items[1]);
    EXPECT_EQ(soundInfoTable.items[2].flags, 0x8u);
    // The lump name is matched in any case, and the answer is the number of the sound, not of the
    // lump.
    EXPECT_EQ(Def_GetSoundNumForLump("dsbgdth1"), 2);

    ASSERT_EQ(textTable.count, 3);
    EXPECT_STREQ(textTable.texts[0], "Welcome!");  // the plug-in's
    // Escapes are converted in the game's table, where this is a real line break, while the
    // database keeps the text with its backslashes.
    EXPECT_STREQ(textTable.texts[1], "Bye\nnow");
    EXPECT_EQ(textTable.texts[2], nullptr);
    EXPECT_STREQ(qxDefs.texts[0].text, "Imp\\_sighted.");  // as written

    // What the game reaches through its links.
    EngineLinks links;
    QX_FillEngineLinks(&links);
    // The links for states and things hold the address of the table's pointer, hence the extra
    // dereference.
    EXPECT_EQ((*links.states)[2].tics, 10);
    EXPECT_EQ((*links.thingTypes)[2].editorNumber, 3001);
    EXPECT_STREQ(links.spriteNames->names[0].name, "PLAY");
    EXPECT_STREQ(links.texts->texts[0], "Welcome!");
    EXPECT_EQ(QX_GetInteger(EV_THING_DEF_COUNT), 4);
    EXPECT_EQ(QX_GetInteger(EV_SOUND_DEF_COUNT), 4);
    EXPECT_EQ(QX_GetInteger(EV_MUSIC_DEF_COUNT), 1);
}

TEST_F(MainTest, EachFileIsReadOnceAndWildcardsReadEveryMatch)
{
    WriteGame();
    Write("Defs/Extra/b.qef", "Sprite { ID = \"BBBB\" }");
    Write("Defs/Extra/a.qef", "Sprite { ID = \"AAAA\" }");
    Write("Defs/Extra/skip.txt", "Sprite { ID = \"NOPE\" }");
    // The list names files more than once on purpose: the game's file in another spelling, and
    // a.qef and b.qef both by wildcard and by name. Only two new sprites may come of it, 3 + 2 =
    // 5, and skip.txt does not match the wildcard.
    Start({"-def", base + "Defs/game/../Game/GAME.qef", base + "Defs/Extra/*.qef",
           base + "Defs/Extra/a.qef", "}Defs/Extra/b.qef", base + "Defs/missing.qef"});
    ReadDefs();
    ASSERT_EQ(spriteNameTable.count, 5);
    // b.qef was written to disk first, yet AAAA has the lower number, so the matches of a wildcard
    // are read in order of name.
    EXPECT_STREQ(spriteNameTable.names[3].name, "AAAA");
    EXPECT_STREQ(spriteNameTable.names[4].name, "BBBB");
    EXPECT_EQ(log.find("not found"), std::string::npos);  // quiet at log level 0

    // The log level is global, so it is put back right after the read, before any check.
    verbose = 1;
    ReadDefs();
    verbose = 0;
    EXPECT_EQ(spriteNameTable.count, 5);  // everything read again, once
    EXPECT_NE(log.find("Def_CheckFile: " + base + "Defs/missing.qef not found.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("QEF done: Defs/Extra/a.qef\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ReadLumpDefs: 0 definition lumps read.\n"), std::string::npos) << log;
}

TEST_F(MainTest, IncludedFilesAreReadOnceIntoTheEnginesDatabase)
{
    WriteGame();
    // Include names are relative to the folder of the including file. one.qef is named directly
    // and also matches the wildcard, but must add its sprite once.
    Write("Defs/Extra/main.qef",
          "Include \"sub/one.qef\" Include \"sub/*.qef\" Sprite { ID = \"MAIN\" }");
    Write("Defs/Extra/sub/one.qef", "Sprite { ID = \"ONE\" }");
    Write("Defs/Extra/sub/two.qef", "Sprite { ID = \"TWO\" }");
    Start({"-def", base + "Defs/Extra/main.qef"});
    ReadDefs();
    ASSERT_EQ(spriteNameTable.count, 6);
    // The included files are read at the place of their Include, so their sprites come before
    // MAIN, after the 3 of the game.
    EXPECT_STREQ(spriteNameTable.names[3].name, "ONE");
    EXPECT_STREQ(spriteNameTable.names[4].name, "TWO");
    EXPECT_STREQ(spriteNameTable.names[5].name, "MAIN");
}

TEST_F(MainTest, ReadingAgainLoadsNoDataFileTwice)
{
    WriteGame();
    std::string wad = temp.File("data.wad");
    const std::vector<WadLump> lumps = {{"QX_DEFNS", "Sprite { ID = \"LUMP\" }"}};
    ASSERT_EQ(LoadWad(wad, lumps), 1);
    // Counted after the load and before the first read, so that lumps added by either read would
    // show at the end.
    int32_t lumpCount = W_NumLumps();
    Start({});
    ReadDefs();
    ASSERT_EQ(spriteNameTable.count, 4);
    ReadDefs();
    EXPECT_EQ(spriteNameTable.count, 4);  // the files and the lump read again, once
    EXPECT_EQ(stateTable.count, 7);
    EXPECT_EQ(LoadWad(wad, lumps), 0);  // still registered as loaded
    EXPECT_EQ(W_NumLumps(), lumpCount);
}

TEST_F(MainTest, ParseErrorsAreFatal)
{
    Write("Defs/Game/Game.qef", "Sprite { ID = \"PLAY\" }\nState {\n  Colour = 1 }");
    Start({});
    // The child has a temporary folder of its own.
    EXPECT_DEATH(QX_ReadDefs(), "Def_ReadQEFFile: Error in /.*/Defs/Game/Game.qef:\n"
                                "  Line 3: Unknown label. \\(Colour\\)");

    // The bad file is replaced by a good one, otherwise the read would end there before it came to
    // the lumps.
    WriteGame();
    ASSERT_EQ(LoadWad(temp.File("bad.wad"), {{"QX_DEFNS", "State { ID = \"unended"}}), 1);
    EXPECT_DEATH(QX_ReadDefs(),
                 "QX_ReadLumpDefs: Parse error when reading QX_DEFNS from\n  /.*/bad\\.wad\\.");
}

TEST_F(MainTest, TheLumpCountIsToldWhenLumpsWereRead)
{
    // The cases build on each other: a WAD loaded for one stays loaded for the next, so their
    // order matters. A count of 0 is told from log level 1 on, any other count at level 0 too.
    const struct {
        int lumps;
        int32_t logLevel;
        const char *message;
    } cases[] = {
        {0, 0, nullptr},
        {0, 1, "ReadLumpDefs: 0 definition lumps read.\n"},
        {1, 0, "ReadLumpDefs: 1 definition lump read.\n"},
        {1, 0, "ReadLumpDefs: 2 definition lumps read.\n"},  // the second WAD adds one
    };
    Start({});
    for (const auto &c : cases) {
        if (c.lumps)
            LoadLumps({"qx_defns"});
        verbose = c.logLevel;
        testing::internal::CaptureStdout();
        QX_ReadLumpDefs();
        testing::internal::GetCapturedStdout();
        verbose = 0;
        std::string printed = TakeConsoleText();
        if (c.message)
            EXPECT_EQ(printed, c.message);
        else
            EXPECT_EQ(printed, "");
    }
}

TEST_F(MainTest, TheAutoFolderIsBesideTheGamesFile)
{
    char path[UTIL_MAX_PATH];
    Def_GetAutoPath(path);
    // One side is a std::string, so this compares text. The checks below have two character
    // pointers and need EXPECT_STREQ.
    EXPECT_EQ(path, base + "Defs/Game/Auto/");
    // A name without a folder gives no place for Auto, and the answer is an empty string.
    std::strcpy(defsFileName, "Game.qef");
    Def_GetAutoPath(path);
    EXPECT_STREQ(path, "");
    // The folder and its slash are 251 characters; with "Auto/" and the terminator the result
    // needs 257 bytes.
    std::strcpy(defsFileName, (std::string(250, 'd') + "/g").c_str());
    Def_GetAutoPath(path);
    EXPECT_STREQ(path, "");  // refused, not cut
}

TEST_F(MainTest, DestroyEmptiesEverything)
{
    WriteGame();
    Start({});
    ReadDefs();
    Def_Destroy();
    EXPECT_EQ(stateTable.items, nullptr);
    EXPECT_EQ(stateTable.count, 0);
    EXPECT_EQ(spriteNameTable.names, nullptr);
    EXPECT_EQ(textTable.count, 0);
    EXPECT_EQ(stateOwnerTable.items, nullptr);
    for (const DefinitionCount &count : qxDefs.counts)
        EXPECT_EQ(count.count, 0);
    // The database is left as an initialised empty one with its version set, not as plain zeros.
    EXPECT_EQ(qxDefs.version, QEF_VERSION);
}

//
// A whole start-up with the stand-in game, in a child process: the engine's
// file, the file the game names and the lump of the IWAD are read.
//

class StartupDefsTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = FreshTestDir();
        fs::create_directories(dir + "Defs");
        Wad_WriteText(dir + "Defs/Quellmar.qef", "Sound { ID = \"engine/beep\" }");
        fs::copy_file(gameDefs, dir + "Defs/Explorer.qef");
        Wad_Write(dir + "tiny.wad", "IWAD",
                  Wad_RefreshLumps(
                      {{"MAP01", ""},
                       {"QX_DEFNS", "Music { ID = \"runnin\"; Lump = \"D_ROMERO\" }"}}));
    }
    void TearDown() override { fs::remove_all(dir); }
    void Start()
    {
        // Both the user and the base folder are the temporary one, so the log is written there
        // too. The last command makes the program quit by itself; without it the child would keep
        // running and the test would wait.
        std::vector<std::string> words = {"quellmar", "-game", QX_BASE_DIR "/explorer.so",
                                          "-dedicated", "-userdir", dir, "-basedir", dir,
                                          "-iwad", "tiny.wad", "-command", "after 1 quit!"};
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        // As for main, the array ends with a null pointer that the count leaves out.
        argv.push_back(nullptr);
        QX_Start((int)words.size(), argv.data(), (dir + "quellmar").c_str());
    }
    std::string dir;
};

TEST_F(StartupDefsTest, StartUpReadsTheEngineTheGameAndTheLumps)
{
    EXPECT_EXIT(Start(), testing::ExitedWithCode(0), "");
    // The tables were built in the child and are gone with it, so its log file is the evidence.
    // Here 2 songs are 1 from the game and 1 from the lump, and Sys_Init comes last because the
    // definitions must be read before it.
    ExpectInOrder(ReadWholeFile(dir + "Quellmar.out"),
                  {"Explorer: Ready for the definitions.\n",
                   "Reading definition file: Defs/Quellmar.qef\n",
                   "Reading definition file: Defs/Explorer.qef\n",
                   "ReadLumpDefs: 1 definition lump read.\n", "    3 sprite names\n",
                   "    7 states\n", "    3 things\n", "    3 sound effects\n", "    2 songs\n",
                   "    2 text strings\n",
                   "Sys_Init: Setting up machine state.\n"});
}

}  // namespace
