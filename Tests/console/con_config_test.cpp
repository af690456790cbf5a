// Config files: the written file against a golden copy, read back into the
// same state, secrets kept out, a failed write that keeps the old file, and
// command files read line by line with their errors.
#include "console/con_config.h"

#include "con_session.h"
#include "console/con_line.h"
#include "core/fs_vmap.h"
#include "core/qx_game.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "fixtures/test_files.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

char *serverPassword = (char *)"";
const CVar passwordVar = {"server-password", 0, CVT_CHARPTR, &serverPassword, 0, 0,
                          "Password for remote login."};
const CVar nullVar = {"test-null", 0, CVT_NULL, nullptr, 0, 0, "A name only."};

intptr_t TestGameValue(int32_t id)
{
    return id == GAME_VALUE_NAME ? reinterpret_cast<intptr_t>("Testgame") : 0;
}

// The end of a death test's child: the console freed, then exit status 0
// when it went as expected.
[[noreturn]] void ExitAfter(bool expected)
{
    B_ClearBindings();
    Con_Shutdown();
    std::exit(expected ? 0 : 2);
}

// Con_WriteState in a process whose files may not grow past limit bytes.
int32_t WriteWithSizeLimit(const std::string &path, rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    struct rlimit size = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    return Con_WriteState(path.c_str());
}

class ConfigFiles : public ConsoleSession {
protected:
    void SetUp() override
    {
        ConsoleSession::SetUp();
        savedGame = gameLinks;
        gameLinks.getGameValue = TestGameValue;
        std::memcpy(savedConfig, configFileName, sizeof(savedConfig));
        RegisterModuleVariables();
    }
    void TearDown() override
    {
        std::memcpy(configFileName, savedConfig, sizeof(savedConfig));
        gameLinks = savedGame;
        ConsoleSession::TearDown();
    }
    // Still to come: the modules that register these; the test does it for them.
    static void RegisterModuleVariables()
    {
        Con_AddVariable(&passwordVar);
        Con_AddVariable(&nullVar);
    }
    // Settings of every kind that the file has to carry.
    static void SetTheState()
    {
        const char *commands[] = {
            "net-name \"Jo \\\"J\\\" \\\\o/\"",
            "rend-sky-detail force 7",
            "con-alpha 20",
            "vid-gamma 1.25",
            "server-password hunter2",
            "bind k \"mark \\\"q\\\"\"",
            "bind map mwup zoom",
            "bind class3 +jb2 \"echo a\\\\b\"",
            "bind -povFL x",
            "bind \\{ brace",
            "bind #200 far",
            "bind quote q",
            "bind smcln \"echo a; echo b\"",
            "alias greet \"echo \\\"hi\\\"\"",
            "alias \"two words\" \"echo %1\"",
        };
        for (const char *command : commands)
            ASSERT_EQ(Con_Execute(command, 1), 1) << command;
    }
    static std::string StateText()
    {
        std::string text;
        Con_StateText(text);
        return text;
    }
    // The console started again from nothing.
    static void Restart()
    {
        B_ClearBindings();
        Con_Shutdown();
        Con_Init();
        Con_AddCommand(&markCommand);
        RegisterModuleVariables();
    }
    GameLinks savedGame;
    char savedConfig[sizeof(configFileName)];
};

TEST_F(ConfigFiles, TheWrittenFileMatchesTheGoldenCopy)
{
    std::string dir = FreshTestDir();
    std::string path = dir + "Quellmar.cfg";
    // In a fresh process, where every variable still has its default.
    EXPECT_EXIT(
        {
            SetTheState();
            ExitAfter(Con_WriteState(path.c_str()) == 1);
        },
        testing::ExitedWithCode(0), "");
    std::string golden = ReadWholeFile(QX_SOURCE_DIR "/Tests/console/data/Quellmar.cfg");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadWholeFile(path), golden);
    std::filesystem::remove_all(dir);
}

TEST_F(ConfigFiles, TheFileReadsBackIntoTheSameState)
{
    SetTheState();
    std::string written = StateText();
    TempDir dir;
    std::string path = dir.File("state.cfg");
    ASSERT_EQ(Con_WriteState(path.c_str()), 1);
    ASSERT_EQ(ReadWholeFile(path), written);

    Restart();
    ASSERT_EQ(Con_ParseCommands(path.c_str(), 1), 1);
    EXPECT_EQ(TakeConsoleText(), "");  // nothing failed
    EXPECT_EQ(StateText(), written);
    EXPECT_STREQ(Con_GetString("net-name"), "Jo \"J\" \\o/");
    EXPECT_EQ(Con_GetInteger("rend-sky-detail"), 7);  // protected: written with force
    EXPECT_STREQ(configFileName, path.c_str());       // rewritten at quit
}

TEST_F(ConfigFiles, NoWriteNullAndSecretVariablesStayOut)
{
    SetTheState();
    std::string text = StateText();
    for (const char *absent : {"\nrend-tex ", "rend-dev-framecount", "test-null",
                               "server-password", "hunter2", "Password for remote login."})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find("\n# Number of sky sphere quadrant subdivisions.\n"
                        "rend-sky-detail force 7\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n# How to complete words when pressing Tab:\n"
                        "# 0=Show completions, 1=Cycle through them.\ncon-completion 0\n\n"),
              std::string::npos);

    Con_Execute("listvars server-", 0);
    std::string listed = TakeConsoleText();
    EXPECT_NE(listed.find("  server-password = ****\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("hunter2"), std::string::npos);
    Con_Execute("server-password", 0);  // asking for the value shows no secret either
    EXPECT_EQ(TakeConsoleText(), "server-password = ****\n");
    Con_Execute("server-password \"\"; listvars server-pa", 0);
    EXPECT_EQ(TakeConsoleText(), "Console variables:\n  server-password = \n");
}

// Bindings and aliases that data made are not the user's settings: they
// stay out of the user's config file.
TEST_F(ConfigFiles, WhatDataBoundOrAliasedIsNotWritten)
{
    ASSERT_EQ(Con_ExecuteFrom(CMDO_DATA, "bind k \"mark data\"; alias fromdata \"mark d\"", 0), 1);
    ASSERT_EQ(Con_ExecuteFrom(CMDO_DATA, "bind map j \"mark data\"", 0), 1);
    ASSERT_EQ(Con_Execute("bind map k \"mark user\"; alias fromuser \"mark u\"", 0), 1);
    std::string text = StateText();
    EXPECT_EQ(text.find("mark data"), std::string::npos) << text;
    EXPECT_EQ(text.find("fromdata"), std::string::npos) << text;
    EXPECT_NE(text.find("bind map +k \"mark user\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("alias \"fromuser\" \"mark u\"\n"), std::string::npos) << text;
}

TEST_F(ConfigFiles, TextWithLineFeedsStaysOnItsLine)
{
    Con_SetString("server-info", "two\nlines\r");
    std::string text = StateText();
    EXPECT_NE(text.find("\nserver-info \"two\\nlines\\r\"\n"), std::string::npos);
    TempDir dir;
    std::string path = dir.File("lf.cfg");
    ASSERT_EQ(Con_WriteState(path.c_str()), 1);
    Restart();
    ASSERT_EQ(Con_ParseCommands(path.c_str(), 0), 1);
    EXPECT_EQ(TakeConsoleText(), "");  // no line of the file broke
    EXPECT_STREQ(Con_GetString("server-info"), "two\\nlines\\r");
}

TEST_F(ConfigFiles, AFailedWriteKeepsTheOldFile)
{
    std::string dir = FreshTestDir();
    std::string path = dir + "Quellmar.cfg";
    Wad_WriteText(path, "old contents\n");
    EXPECT_EXIT(ExitAfter(WriteWithSizeLimit(path, 100) == 0), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(path), "old contents\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file is left behind

    EXPECT_EQ(Con_WriteState((dir + "missing/Quellmar.cfg").c_str()), 0);
    EXPECT_NE(TakeConsoleText().find("Con_WriteState: Can't open "), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(ConfigFiles, AnExistingFileOfAnotherCaseIsRewritten)
{
    TempDir dir;
    Wad_WriteText(dir.File("quellmar.cfg"), "old\n");
    ASSERT_EQ(Con_WriteState(dir.File("Quellmar.cfg").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(dir.File("quellmar.cfg")), StateText());
    EXPECT_FALSE(std::filesystem::exists(dir.File("Quellmar.cfg")));
}

TEST_F(ConfigFiles, CommandFilesRunLineByLine)
{
    struct Case {
        const char *name;
        std::string contents;
        std::vector<std::string> marks;
        int errorLine;  // 0: none
    };
    const std::string x506(506, 'x'), x89(89, 'x');
    const Case cases[] = {
        {"comments", "mark a\n  \t# a comment\n#mark no\nmark b # not one here\n",
         {"a", "b # not one here"}, 0},
        {"a last line without a line feed", "mark a\nmark b", {"a", "b"}, 0},
        {"carriage returns", "mark a\r\nmark b\r\n\r\n", {"a", "b"}, 0},
        {"an empty file", "", {}, 0},
        {"a line of 600 characters runs as two", "mark " + x506 + x89 + "\nmark c",
         {x506, "c"}, 2},
        {"a failing line", "mark a\nnosuch\nmark c", {"a", "c"}, 2},
        {"a stray NUL byte", std::string("mark a\0b\n", 9), {"ab"}, 0},
    };
    TempDir dir;
    std::string path = dir.File("commands.cfg");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Wad_WriteText(path, c.contents);
        marks.clear();
        ASSERT_EQ(Con_ParseCommands(path.c_str(), 0), 1);
        EXPECT_EQ(marks, c.marks);
        std::string text = TakeConsoleText();
        std::string error = path + "(" + std::to_string(c.errorLine) + "): error executing command";
        EXPECT_EQ(text.find(error) != std::string::npos, c.errorLine != 0) << text;
    }
    EXPECT_EQ(Con_ParseCommands(dir.File("missing.cfg").c_str(), 0), 0);
    EXPECT_EQ(TakeConsoleText(), "");
}

// A file that runs itself, directly or through another, is not read again
// inside itself: two such lines no longer mean 2^64 reads.
TEST_F(ConfigFiles, AFileIsNotReadAgainInsideItself)
{
    TempDir dir;
    std::string self = dir.File("self.cfg"), a = dir.File("a.cfg"), b = dir.File("b.cfg");
    Wad_WriteText(self, "mark once\nexec " + self + "\nexec " + self + "\nmark end\n");
    Wad_WriteText(a, "mark a\nexec " + b + "\n");
    Wad_WriteText(b, "mark b\nexec " + dir.path + "/A.CFG\n");  // the same file, by another name
    ASSERT_EQ(Con_ParseCommands(self.c_str(), 0), 1);
    EXPECT_EQ(marks, (std::vector<std::string>{"once", "end"}));
    std::string text = TakeConsoleText();
    EXPECT_NE(text.find("is already being read"), std::string::npos) << text;

    marks.clear();
    ASSERT_EQ(Con_ParseCommands(a.c_str(), 0), 1);
    EXPECT_EQ(marks, (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(TakeConsoleText().find("A.CFG is already being read"), std::string::npos);
    marks.clear();
    ASSERT_EQ(Con_ParseCommands(a.c_str(), 0), 1);  // and it can be read again afterwards
    EXPECT_EQ(marks, (std::vector<std::string>{"a", "b"}));
}

// Files that each read the next one twice: 2^11 reads for one line are cut
// at the budget.
TEST_F(ConfigFiles, OneLineReadsALimitedNumberOfFiles)
{
    TempDir dir;
    const int levels = 11;
    for (int i = 0; i < levels; i++) {
        std::string next = dir.File("f" + std::to_string(i + 1) + ".cfg");
        Wad_WriteText(dir.File("f" + std::to_string(i) + ".cfg"),
                      i + 1 < levels ? "exec " + next + "\nexec " + next + "\n" : "mark leaf\n");
    }
    ASSERT_EQ(Con_Executef(0, "exec %s", dir.File("f0.cfg").c_str()), 1);
    EXPECT_GT(marks.size(), 0u);
    EXPECT_LT(marks.size(), 1u << (levels - 1));  // not every leaf
    std::string text = TakeConsoleText();
    EXPECT_NE(text.find("is one file too many"), std::string::npos);
    marks.clear();  // the next line has its own budget
    ASSERT_EQ(Con_Executef(0, "exec %s", dir.File("f9.cfg").c_str()), 1);
    EXPECT_EQ(marks.size(), 2u);
}

// Files read whole have a size limit: an endless file is refused, not read
// until memory runs out.
TEST_F(ConfigFiles, AnEndlessFileIsRefused)
{
    for (int32_t def : {0, 1}) {
        EXPECT_EQ(Con_ParseCommands("/dev/zero", def), 0);
        EXPECT_NE(TakeConsoleText().find("/dev/zero is larger than 16777216 bytes.\n"),
                  std::string::npos);
    }
    EXPECT_EQ(Con_Execute("exec /dev/zero; mark after", 0), 1);
    EXPECT_EQ(marks, (std::vector<std::string>{"after"}));
}

// The lines of a file run before the rest of the line that read it.
TEST_F(ConfigFiles, AFileRunsBeforeTheRestOfItsLine)
{
    TempDir dir;
    std::string a = dir.File("a.cfg"), b = dir.File("b.cfg");
    Wad_WriteText(a, "mark a1\nmark a2; mark a3\n");
    Wad_WriteText(b, "mark b1\n");
    ASSERT_EQ(Con_Executef(0, "exec %s; mark after", a.c_str()), 1);
    EXPECT_EQ(marks, (std::vector<std::string>{"a1", "a2", "a3", "after"}));
    marks.clear();
    ASSERT_EQ(Con_Executef(0, "exec %s; exec %s; mark last", a.c_str(), b.c_str()), 1);
    EXPECT_EQ(marks, (std::vector<std::string>{"a1", "a2", "a3", "b1", "last"}));
}

TEST_F(ConfigFiles, TheConfigFileRunsSilentlyAndIsRemembered)
{
    TempDir dir;
    std::string path = dir.File("mine.cfg");
    Wad_WriteText(path, "echo quiet\nnosuch\n");
    ASSERT_EQ(Con_ParseCommands(path.c_str(), 1), 1);
    EXPECT_EQ(TakeConsoleText(), path + "(2): error executing command\n  \"nosuch\"\n");
    EXPECT_STREQ(configFileName, path.c_str());
    ASSERT_EQ(Con_ParseCommands(dir.File("other.cfg").c_str(), 1), 0);
    EXPECT_STREQ(configFileName, dir.File("other.cfg").c_str());  // even when missing
    Con_SaveDefaults();
    EXPECT_EQ(ReadWholeFile(dir.File("other.cfg")), StateText());
}

TEST_F(ConfigFiles, ExecAndWrite)
{
    TempDir dir;
    std::string a = dir.File("a.cfg"), b = dir.File("b.cfg");
    Wad_WriteText(a, "mark a\n");
    Wad_WriteText(b, "mark b\n");
    ASSERT_EQ(Con_Executef(0, "exec %s %s %s", a.c_str(), dir.File("none.cfg").c_str(), b.c_str()),
              1);
    EXPECT_EQ(marks, (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(TakeConsoleText().find("Parsing " + a + ".\n"), std::string::npos);
    Con_Execute("exec", 0);
    EXPECT_EQ(TakeConsoleText(), "Usage: exec (file) ...\n");

    std::string out = dir.File("out.cfg");
    ASSERT_EQ(Con_Executef(0, "write %s", out.c_str()), 1);
    EXPECT_EQ(ReadWholeFile(out), StateText());
    EXPECT_EQ(Con_Execute("write", 0), 1);
    EXPECT_EQ(TakeConsoleText(),
              "Writing to " + out + "...\nUsage: write (filename)\n"
              "Saves console variables, bindings and aliases.\n");
    EXPECT_EQ(Con_Executef(0, "write %s/missing/out.cfg", dir.path.c_str()), 0);
}

TEST_F(ConfigFiles, CommandsFromDataMayNotWriteOutsideTheUserDirectory)
{
    EXPECT_EQ(Con_ExecuteFrom(CMDO_DATA, "write }evil.cfg", 0), 0);
    EXPECT_EQ(Con_ExecuteFrom(CMDO_DATA, "exec /etc/passwd", 0), 1);  // refused, reported
    std::string text = TakeConsoleText();
    EXPECT_NE(text.find("Refused \"}evil.cfg\""), std::string::npos) << text;
    EXPECT_NE(text.find("Refused \"/etc/passwd\""), std::string::npos) << text;
}

// A lump that a data file redirects to a command file's path stands in for
// it, and its commands run with the trust of data.
TEST_F(ConfigFiles, ACommandFileFromDataRunsAsData)
{
    TempDir base;
    FileLayerSandbox sandbox;
    sandbox.Begin(base.path + "/");
    std::string wad = base.File("extra.wad");
    Wad_Write(wad, "PWAD", {{"STARTCFG", "mark ran\nwrite }evil.cfg\n"}});
    ASSERT_EQ(W_AddFile(wad.c_str(), 0), 1);
    F_AddDirec("STARTCFG", "Startup.cfg");
    EXPECT_EQ(Con_ParseCommands("Startup.cfg", 0), 1);
    F_ClearDirecs();
    sandbox.End();
    EXPECT_EQ(marks, (std::vector<std::string>{"ran"}));
    EXPECT_FALSE(std::filesystem::exists(base.File("evil.cfg")));
    EXPECT_NE(TakeConsoleText().find("error executing command"), std::string::npos);
}

}  // namespace
