// The console's own commands: conditions, variable arithmetic with limits
// and force, repeated commands on a fake clock, help and listings, the
// prompt, data files and lumps over real and built data, and version.
#include "console/con_cmds.h"

#include "con_session.h"
#include "console/con_line.h"
#include "core/fs_dir.h"
#include "core/fs_vmap.h"
#include "core/qx_game.h"
#include "core/w_wad.h"
#include "fixtures/freedoom.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// It starts at 3, well inside the variable's 0 to 9 range, so a forced add of 1 that got through
// would leave 4 and be noticed.
uint8_t readOnlyValue = 3;
const CVar readOnlyVar = {"test-read-only", CVF_READ_ONLY, CVT_BYTE, &readOnlyValue, 0, 9, ""};
// It has no type and no data pointer, so a comparison has nothing to read. The condition cases use
// it to show that both "=" and "not" come out false.
const CVar nullVar = {"test-null", 0, CVT_NULL, nullptr, 0, 0, ""};

// Base of all the tests here. A test runs command text through the console, then checks the marks
// left by the "mark" command, the variables, or the printed text. Taking the text empties the
// buffer, so each comparison sees only what was printed since the last one.
class Commands : public ConsoleSession {
protected:
    void SetUp() override
    {
        ConsoleSession::SetUp();
        Con_SetLineLength(CON_MAX_LINE_LENGTH);  // long paths stay on one line
        Con_AddVariable(&readOnlyVar);
        Con_AddVariable(&nullVar);
    }
    // Runs the commands silently, so that only what is tested prints.
    static void Set(const char *commands) { ASSERT_EQ(Con_Execute(commands, 1), 1) << commands; }
};

TEST_F(Commands, IfComparesByTheVariablesType)
{
    // The cases below are true or false against these three values: an integer, a float and a
    // text.
    Set("con-alpha 75; vid-gamma 1.5; net-name Player");
    struct Case {
        const char *condition;
        bool result;
    };
    // The literal is read in the variable's own type: 0x4b is 4 * 16 + 11 = 75, and 75.9 loses its
    // fraction and equals 75. Text is compared without regard to case, so PLAYER equals Player,
    // and it is ordered alphabetically, so Player > Alice.
    const Case cases[] = {
        {"con-alpha <= 75", true},   {"con-alpha not 75", false}, {"con-alpha NOT 74", true},
        {"con-alpha = 0x4b", true},  {"con-alpha > 74", true},    {"con-alpha >= 76", false},
        {"con-alpha < 76", true},    {"con-alpha = 75.9", true},  // as an integer
        {"vid-gamma = 1.5", true},   {"vid-gamma > 1.49", true},  {"vid-gamma < 1", false},
        {"net-name = PLAYER", true}, {"net-name > Alice", true},  {"net-name < Alice", false},
        {"test-null = 0", false},    {"test-null not 0", false},  // no value is never true
    };
    for (const Case &c : cases) {
        marks.clear();
        // Both branches are given, so the mark tells which one ran. The return value is 1 even for
        // a false condition, because it says that the command worked and not what it found.
        ASSERT_EQ(Con_Executef(0, "if %s \"mark yes\" \"mark no\"", c.condition), 1) << c.condition;
        EXPECT_EQ(marks, std::vector<std::string>{c.result ? "yes" : "no"}) << c.condition;
        // The outcome of the condition itself is left here for the game to ask for.
        EXPECT_EQ(QX_GetInteger(EV_LAST_RESULT), c.result) << c.condition;
    }
    // con-alpha is still 75, so the condition is false and nothing may run. Set also demands that
    // the line counts as a success.
    marks.clear();
    Set("if con-alpha = 1 \"mark yes\"");  // no else-command
    EXPECT_TRUE(marks.empty());
}

TEST_F(Commands, IfFailsOnAMissingVariableOrOperator)
{
    // An unknown variable or operator fails the line with 0. Leaving out the command, as further
    // down, only prints the usage and returns 1.
    EXPECT_EQ(Con_Execute("if nosuch = 1 \"mark yes\"", 0), 0);
    EXPECT_EQ(Con_Execute("if con-alpha == 1 \"mark yes\"", 0), 0);
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(TakeConsoleText(), "Error: 'if' failed.\nError: 'if' failed.\n");
    EXPECT_EQ(Con_Execute("if con-alpha = 1", 0), 1);
    EXPECT_EQ(TakeConsoleText(), "Usage: if (cvar) (operator) (value) (cmd) (else-cmd)\n"
                                 "Operator must be one of: not, =, >, <, >=, <=.\n"
                                 "The (else-cmd) can be omitted.\n");
    Set("if con-alpha not 1 \"echo loud\"");  // the command keeps the silence
    EXPECT_EQ(TakeConsoleText(), "");
}

TEST_F(Commands, AddSubIncDecKeepToTheLimitsUnlessForced)
{
    struct Case {
        const char *setup, *command, *variable;
        float value;
    };
    // Without force the result stops at the limit: 10 + 300 = 310 becomes 100, 640 - 1000 = -360
    // becomes 320, and 1 + 10 = 11 becomes 6. With force it goes past, so 0 - 50 stays -50. Where
    // a variable has no limit on that side, as in 1 - 5 = -4, force is not needed.
    const Case cases[] = {
        {"con-alpha 100", "inc con-alpha", "con-alpha", 100},
        {"con-alpha 100", "inc con-alpha force", "con-alpha", 101},
        {"con-alpha 0", "dec con-alpha", "con-alpha", 0},
        {"con-alpha 0", "sub con-alpha 50 force", "con-alpha", -50},
        {"con-alpha 10", "add con-alpha 30", "con-alpha", 40},
        {"con-alpha 10", "add con-alpha 300", "con-alpha", 100},
        {"con-fps 0", "dec con-fps force", "con-fps", 255},  // -1 cut to 8 bits
        {"con-fps 0", "dec con-fps", "con-fps", 0},
        {"vid-res-x 640", "add vid-res-x 100000", "vid-res-x", 100640},  // no maximum
        {"vid-res-x 640", "sub vid-res-x 1000", "vid-res-x", 320},
        {"vid-gamma 1", "add vid-gamma 0.5", "vid-gamma", 1.5f},
        {"vid-gamma 1", "add vid-gamma 10", "vid-gamma", 6},
        {"rend-model-aspect 1", "sub rend-model-aspect 5", "rend-model-aspect", -4},
        {"rend-sky-detail force 6", "inc rend-sky-detail", "rend-sky-detail", 7},  // protected
    };
    // Each case sets its own starting value, so the cases don't depend on their order.
    for (const Case &c : cases) {
        Set(c.setup);
        Set(c.command);
        EXPECT_FLOAT_EQ(Con_GetFloat(c.variable), c.value) << c.command;
    }
    // The variables outlive the test, so the changed ones are given ordinary values again for the
    // tests that follow in this process.
    Set("rend-sky-detail force 6; con-alpha 75; vid-res-x 640; vid-gamma 1");
    Set("rend-model-aspect 0.833333; con-fps 0");
}

// Numbers read with '.' whatever the locale; a locale that writes decimal
// commas is tried when this machine has one.
TEST_F(Commands, AddSubAndIfReadNumbersInTheCLocale)
{
    // Systems spell the codeset differently, so the same locale is tried under both names.
    const char *commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                  "nl_NL.UTF-8", "ru_RU.UTF-8"};
    const char *found = nullptr;
    for (const char *name : commaLocales) {
        // setlocale returns null and changes nothing when the locale is unknown. Once one is found
        // the test on found stops further calls, which would otherwise replace it.
        if (!found && std::setlocale(LC_NUMERIC, name))
            found = name;
    }
    if (!found)
        GTEST_SKIP() << "no locale with decimal commas here";
    Set("vid-gamma 1");
    // A reader that followed the locale would stop at the '.' and take 0.5 as 0, leaving the gamma
    // at 1 instead of 1.5.
    Set("add vid-gamma 0.5");
    EXPECT_FLOAT_EQ(Con_GetFloat("vid-gamma"), 1.5f);
    Set("sub vid-gamma 0.25");
    EXPECT_FLOAT_EQ(Con_GetFloat("vid-gamma"), 1.25f);
    ASSERT_EQ(Con_Execute("if vid-gamma > 1.2 \"mark yes\" \"mark no\"", 0), 1);
    // The locale belongs to the whole process, so it is put back for later tests.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(marks, std::vector<std::string>{"yes"});
    Set("vid-gamma 1");
}

TEST_F(Commands, AddSubIncDecFailuresAndUsage)
{
    EXPECT_EQ(Con_Execute("inc nosuch", 0), 0);
    // Force lifts limits, but not the read-only flag: the command fails and the value stays 3.
    EXPECT_EQ(Con_Execute("add test-read-only 1 force", 0), 0);
    EXPECT_EQ(readOnlyValue, 3);
    EXPECT_EQ(TakeConsoleText(),
              "Error: 'inc' failed.\n"
              "test-read-only (cvar) is read-only. It can't be changed (not even with force)\n"
              "Error: 'add' failed.\n");
    const std::pair<const char *, const char *> usages[] = {
        {"add", "Usage: add (cvar) (val) (force)\n"},
        {"add con-alpha", "Usage: add (cvar) (val) (force)\n"},  // a value is needed
        {"dec", "Usage: dec (cvar) (force)\n"},
    };
    // Too few arguments is not a failure: the usage is printed and 1 returned. The second line of
    // the text is the same for all three commands, so it is added here.
    for (const auto &[command, usage] : usages) {
        EXPECT_EQ(Con_Execute(command, 0), 1);
        EXPECT_EQ(TakeConsoleText(),
                  std::string(usage) + "Use force to make cvars go off limits.\n");
    }
}

TEST_F(Commands, Toggle)
{
    Set("con-fps 0; toggle con-fps");
    EXPECT_EQ(Con_GetInteger("con-fps"), 1);
    // Any value other than zero toggles to 0, so 7 doesn't count as a bit pattern to flip.
    Set("con-fps 7; toggle con-fps");
    EXPECT_EQ(Con_GetInteger("con-fps"), 0);
    EXPECT_EQ(Con_Execute("toggle nosuch", 0), 0);
    EXPECT_EQ(Con_Execute("toggle", 0), 1);
    // Searched for rather than compared whole, because the error of the failed toggle before it is
    // still in the buffer.
    EXPECT_NE(TakeConsoleText().find("Usage: toggle (cvar)\n"), std::string::npos);
}

TEST_F(Commands, RepeatQueuesTheCommandAfterEachInterval)
{
    // An interval of 35 comes due after 1000 steps of the fake clock, as the waits below show.
    ASSERT_EQ(Con_Execute("repeat 3 35 \"mark r\"", 0), 1);
    EXPECT_TRUE(marks.empty());  // not at once
    // Each round looks just before and just at the due time. The counts are 0 and 1, then 1 and 2,
    // then 2 and 3, and the fourth round stays at 3 because the repeats are used up.
    for (size_t second = 1; second <= 4; second++) {
        Wait(999);
        Con_CheckExecBuffer();
        EXPECT_EQ(marks.size(), std::min<size_t>(second - 1, 3)) << second;
        Wait(1);
        Con_CheckExecBuffer();
        EXPECT_EQ(marks.size(), std::min<size_t>(second, 3)) << second;
    }
    // A count of zero or less is accepted but queues nothing, however long the wait.
    Set("repeat 0 35 \"mark never\"; repeat -2 1 \"mark never\"");
    Wait(100000);
    Con_CheckExecBuffer();
    EXPECT_EQ(marks.size(), 3u);
    EXPECT_EQ(Con_Execute("repeat 3 35", 0), 1);
    EXPECT_EQ(TakeConsoleText(), "Usage: repeat (count) (interval) (cmd)\n"
                                 "For example, 'repeat 10 35 \"screenshot\".\n");
}

TEST_F(Commands, HelpAndListings)
{
    // The order matters: the aliases made in one case are listed, run and deleted by later ones.
    // In "two a b" the %2 and %1 swap the arguments, giving "echo b a", and echo prints each
    // argument on its own line. An alias given without a command is deleted. The listings take the
    // start of a name as a filter, so "listaliases t" leaves out "one".
    const std::pair<const char *, const char *> cases[] = {
        {"help help", "Show information about the console.\n"},
        {"help con-completion", "How to complete words when pressing Tab:\n"
                                "0=Show completions, 1=Cycle through them.\n"},
        {"help (what)", "You've got to be kidding!\n"},
        {"help nosuch", "There's no help about 'nosuch'.\n"},
        {"listcmds lista", "Console commands:\n"
                           "  listaliases (List all aliases and their expanded forms.)\n"},
        {"listvars con-k", "Console variables:\n  con-key-activate = 96\n  con-key-show = 0\n"},
        {"alias two \"echo %2 %1\"; alias one \"echo x\"; listaliases t",
         "Aliases:\n  two == echo %2 %1\n"},
        {"two a b", "b\na\n"},
        {"alias two; listaliases", "Alias 'two' deleted.\nAliases:\n  one == echo x\n"},
        {"alias", "Usage: alias (alias) (cmd)\nExample: alias bigfont \"font size 3\".\n"
                  "Use %1-%9 to pass the alias arguments to the command.\n"},
        {"echo a \"b c\" \"\"", "a\nb c\n\n"},
    };
    for (const auto &[command, text] : cases) {
        EXPECT_EQ(Con_Execute(command, 0), 1) << command;
        EXPECT_EQ(TakeConsoleText(), text) << command;
    }
    Con_Execute("help", 0);
    std::string keys = TakeConsoleText();
    // With a start position of 0, rfind can match only at the beginning, so this checks the
    // opening of the text.
    EXPECT_EQ(keys.rfind("\n-=- Quellmar 1.9.0-beta3 Console -=-\nKeys:\n", 0), 0u) << keys;
    EXPECT_NE(keys.find("Alt-C         Clear the command-lne.\n"), std::string::npos);
    // Something is printed first, so that clear has a line to remove.
    Con_Printf("something\n");
    Con_Execute("clear", 0);
    EXPECT_EQ(Con_BufferLineCount(), 0);
}

TEST_F(Commands, ThePromptAndTheBackground)
{
    Set("conopen");
    EXPECT_TRUE(conActive);
    Set("contoggle");
    EXPECT_FALSE(conActive);
    // Opened again, so that conclose has something to close.
    Set("contoggle");
    EXPECT_TRUE(conActive);
    Set("conclose");
    EXPECT_FALSE(conActive);

    Set("bgturn 5");
    EXPECT_EQ(conBackgroundTurn, 5);
    // Set by hand, so that the return to 0 can be seen.
    conBackgroundAngle = 30;
    Set("bgturn 0");  // also turns the background back
    EXPECT_EQ(conBackgroundAngle, 0);
    Con_Execute("bgturn", 0);
    EXPECT_EQ(TakeConsoleText(), "Usage: bgturn (speed)\nNegative speeds are allowed. "
                                 "Default: 20.\nCurrent bgturn = 0.\n");
}

TEST_F(Commands, SetGammaKeepsToItsLevels)
{
    // Starts from 0 so that the first command below is a real change.
    Set("rend-tex-gamma force 0");
    // The level is held to 0 to 4: 9 becomes 4, the following 4 is then no change, and -1 becomes
    // 0.
    Con_Execute("setgamma 9; setgamma 4; setgamma -1", 0);
    EXPECT_EQ(TakeConsoleText(), "Gamma correction set to level 4.\n"
                                 "Gamma correction already set to 4.\n"
                                 "Gamma correction set to level 0.\n");
    EXPECT_EQ(Con_GetInteger("rend-tex-gamma"), 0);
}

TEST_F(Commands, VersionNamesTheEngineAndTheGame)
{
    GameLinks saved = gameLinks;
    // The game passes its text as an integer that holds the pointer. A string literal lives as
    // long as the program, so the pointer stays good after the call.
    gameLinks.getGameValue = [](int32_t id) -> intptr_t {
        return id == GAME_VALUE_VERSION_TEXT ? reinterpret_cast<intptr_t>("Testgame 2") : 0;
    };
    Con_Execute("version", 0);
    gameLinks = saved;
    EXPECT_EQ(TakeConsoleText(),
              "Quellmar Engine Version 1.9.0-beta3 Oct 16 2005 (QRL) (19:17:24)\n"
              "Game DLL: Testgame 2\n"
              "Homepage: " CON_HOMEPAGE "\n");
}

// Data files over a sandboxed file layer whose base directory is a fresh
// temporary one; messages are read back from the console.
class DataCommands : public Commands {
protected:
    void SetUp() override
    {
        Commands::SetUp();
        sandbox.Begin(base.path + "/");
        testing::internal::CaptureStdout();  // messages go there too
        // Remembered because a test may change the current directory, which the whole process
        // shares.
        Dir_GetCurrent(&savedDir);
    }
    // Undoes SetUp from the end backwards. The redirections are cleared while the sandbox still
    // stands, and the console goes last.
    void TearDown() override
    {
        Dir_ChDir(&savedDir);
        F_ClearDirecs();
        // The text is thrown away, but the call is needed: only one capture of standard output can
        // be active, so the next SetUp could not start its own.
        testing::internal::GetCapturedStdout();
        sandbox.End();
        Commands::TearDown();
    }
    // Declared before the sandbox and so destroyed after it, since members go in reverse order.
    TempDir base;
    FileLayerSandbox sandbox;
    Directory savedDir;
};

// The identification of a lone WAD: the sizes and name bytes of its lumps.
uint32_t Identification(const std::vector<WadEntryRead> &entries)
{
    // Unsigned, so a large sum wraps at 32 bits. A lump DATA1 of 5 bytes adds 5 + 68 + 65 + 84 +
    // 65 + 49 = 336, which is listed as 00000150.
    uint32_t sum = 0;
    for (const WadEntryRead &entry : entries) {
        sum += (uint32_t)entry.size;
        // Bytes above 127 count as negative numbers, so 0xff adds -1. The cast through signed char
        // fixes this on platforms where plain char is unsigned.
        for (char c : entry.name.substr(0, 8))
            sum += (uint32_t)(int32_t)(signed char)c;
    }
    return sum;
}

TEST_F(DataCommands, ListFilesShowsTheStartupAndTheLoadedFiles)
{
    std::string iwad, pwad;
    if (!Freedoom_Path("freedoom2.wad", iwad) || !Freedoom_Path("freedm.wad", pwad))
        GTEST_SKIP() << "no Freedoom data (Scripts/fetch-freedoom.sh)";
    std::string id;
    std::vector<WadEntryRead> entries;
    // The expected lump count and identification come from the test's own reading of the
    // directory, not from the file layer under test.
    ASSERT_TRUE(Wad_ReadDirectory(iwad, id, entries));
    const char *files[] = {iwad.c_str(), nullptr};
    const char *candidates[] = {nullptr};
    W_InitMultipleFiles(files, candidates);
    // Files added up to here count as startup files: they are listed as such and survive reset.
    W_EndStartup();
    TakeConsoleText();
    char line[512];
    std::snprintf(line, sizeof(line), "%s (%zu lumps, startup) [%08x]\n", iwad.c_str(),
                  entries.size(), Identification(entries));
    Con_Execute("listfiles", 0);
    EXPECT_EQ(TakeConsoleText(), std::string(line) + "Total: " + std::to_string(W_NumLumps()) +
                                     " lumps in 1 files.\n");

    ASSERT_EQ(Con_Executef(0, "load %s", pwad.c_str()), 1);
    std::string loading = TakeConsoleText();
    EXPECT_NE(loading.find("OK\nUpdating state...\n"), std::string::npos) << loading;
    Con_Execute("listfiles", 0);
    std::string listed = TakeConsoleText();
    EXPECT_NE(listed.find(pwad + " ("), std::string::npos) << listed;
    // File 0 is the startup WAD, so the one just loaded is file 1. Its lump count must not be
    // followed by the word "startup".
    EXPECT_EQ(listed.find(pwad + " (" + std::to_string(W_File(1)->numLumps) + " lumps, startup"),
              std::string::npos);  // loaded at run time
    EXPECT_NE(listed.find(" in 2 files.\n"), std::string::npos);

    Con_Execute("listmaps", 0);
    EXPECT_EQ(TakeConsoleText().rfind("Loaded maps:\n", 0), 0u);
    // Only the file loaded at run time goes, which leaves one.
    ASSERT_EQ(Con_Execute("reset", 0), 1);
    EXPECT_EQ(W_NumFiles(), 1);
    EXPECT_EQ(TakeConsoleText(), "Only startup files remain.\nUpdating state...\n");
}

TEST_F(DataCommands, LoadAndUnloadReportEachFile)
{
    std::string wad = base.File("extra.wad");
    Wad_Write(wad, "PWAD", {{"DATA1", "hello"}});
    // The second file doesn't exist. The command still returns 1, since the outcome of each file
    // is told in the printed text.
    ASSERT_EQ(Con_Executef(0, "load %s %s", wad.c_str(), base.File("none.wad").c_str()), 1);
    EXPECT_GE(W_CheckNumForName("DATA1"), 0);
    std::string text = TakeConsoleText();
    EXPECT_NE(text.find("Loading " + wad + "...\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Failed!\n"), std::string::npos) << text;
    // The first and the last match are at the same place, so the state is not updated once per
    // file.
    EXPECT_EQ(text.find("Updating state...\n"), text.rfind("Updating state...\n"));  // once
    ASSERT_EQ(Con_Executef(0, "unload %s", wad.c_str()), 1);
    // A negative number means that no lump has that name.
    EXPECT_LT(W_CheckNumForName("DATA1"), 0);
    Con_Execute("unload", 0);
    EXPECT_NE(TakeConsoleText().find("Usage: unload (file) ...\n"), std::string::npos);
}

TEST_F(DataCommands, DumpWritesTheLumpIntoTheCurrentDirectory)
{
    std::string wad = base.File("extra.wad");
    // The length of 6 is given because a plain C string would end at the zero byte after "hel".
    // This way the dump is shown to copy by size. The second lump has no bytes at all.
    Wad_Write(wad, "PWAD", {{"DATA1", std::string("hel\0lo", 6)}, {"EMPTY", ""}});
    ASSERT_EQ(W_AddFile(wad.c_str(), 0), 1);
    // A directory apart from the base one, so finding the dumps here shows that they follow the
    // current directory.
    TempDir work;
    Directory workDir;
    ASSERT_TRUE(Dir_FromPath(work.path.c_str(), &workDir));
    ASSERT_TRUE(Dir_ChDir(&workDir));
    TakeConsoleText();

    // The lump is found whatever the case, while the file name keeps the case typed: data1 gives
    // data1.dum although the lump is DATA1.
    ASSERT_EQ(Con_Execute("dump data1; dump EMPTY", 0), 1);
    EXPECT_EQ(ReadWholeFile(work.File("data1.dum")), std::string("hel\0lo", 6));
    // An empty lump still produces a file.
    EXPECT_TRUE(std::filesystem::exists(work.File("EMPTY.dum")));
    EXPECT_EQ(TakeConsoleText(), "data1 dumped to data1.dum.\nEMPTY dumped to EMPTY.dum.\n");

    EXPECT_EQ(Con_Execute("dump nosuch", 0), 0);
    EXPECT_EQ(TakeConsoleText(), "No such lump.\nError: 'dump' failed.\n");
    // A directory of that name makes the opening fail even for a user whom file permissions would
    // not stop.
    std::filesystem::create_directory(work.File("DATA1.dum"));  // in the way
    EXPECT_EQ(Con_Execute("dump DATA1", 0), 0);
    EXPECT_EQ(TakeConsoleText().rfind("Couldn't open DATA1.dum for writing. ", 0), 0u);
    Con_Execute("dump", 0);
    EXPECT_EQ(TakeConsoleText(), "Usage: dump (name)\nWrites out the specified lump to "
                                 "(name).dum.\n");
}

TEST_F(DataCommands, DirListsRealAndVirtualFiles)
{
    std::string iwad;
    if (!Freedoom_Path("freedoom2.wad", iwad))
        GTEST_SKIP() << "no Freedoom data (Scripts/fetch-freedoom.sh)";
    // The Freedoom folder under the base directory, with a lump put there.
    std::filesystem::create_directory_symlink(QX_FREEDOOM_DIR, base.File("freedoom"));
    std::string wad = base.File("extra.wad");
    Wad_Write(wad, "PWAD", {{"NOTE", "text"}});
    ASSERT_EQ(W_AddFile(wad.c_str(), 0), 1);
    // Makes the lump appear as a file in that folder, although no note.txt is put on the disk. The
    // leading slash stands for the base directory here.
    F_AddDirec("NOTE", "/freedoom/note.txt");
    TakeConsoleText();

    // Virtual files are listed before the real ones.
    std::vector<std::string> expected = {"note.txt"};
    for (const auto &entry : std::filesystem::directory_iterator(QX_FREEDOOM_DIR))
        expected.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so the real names are sorted here without regard
    // to case. The first element is left out to keep the virtual file on top.
    std::sort(expected.begin() + 1, expected.end(), [](const std::string &a, const std::string &b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    std::string listing = "Directory: " + base.path + "/freedoom/\n";
    for (const std::string &name : expected)
        listing += "  " + name + "\n";
    // Both commands must print the same listing, with or without the closing slash.
    for (const char *command : {"dir freedoom", "ls freedoom/"}) {
        Con_Execute(command, 0);
        EXPECT_EQ(TakeConsoleText(), listing) << command;
    }
    Con_Executef(0, "dir %s", QX_FREEDOOM_DIR);  // an absolute path as it is
    std::string absolute = TakeConsoleText();
    EXPECT_NE(absolute.find("  freedoom2.wad\n"), std::string::npos) << absolute;

    Con_Execute("dir", 0);
    EXPECT_EQ(TakeConsoleText(), "Usage: dir (dirs)\nPrints the contents of one or more "
                                 "directories.\nVirtual files are listed, too.\nPaths are "
                                 "relative to the base path:\n  " + base.path + "/\n");
}

}  // namespace
