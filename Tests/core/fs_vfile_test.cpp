// Virtual files: F_Open's order and modes, in-memory, real and line reads, times,
// QX_DIREC redirections, -vdmap mappings, wildcards and the file search.
#include "core/fs_dir.h"
#include "core/fs_find.h"
#include "core/fs_vfile.h"
#include "core/fs_vmap.h"
#include "core/m_args.h"
#include "core/m_util.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A base directory and a user directory (the current one) in a fresh
// temporary folder, with zone memory for the lumps of redirections.
class VFileTest : public testing::Test {
protected:
    // The current directory is noted before chdir moves the process, so TearDown can find its way
    // back. Each ASSERT ends the set-up at once, so the sandbox does not begin on folders that
    // could not be made.
    void SetUp() override
    {
        base = temp.File("base");
        user = temp.File("user");
        ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(user.c_str(), 0777), 0);
        ASSERT_NE(getcwd(savedCwd, sizeof(savedCwd)), nullptr);
        ASSERT_EQ(chdir(user.c_str()), 0);
        // By now the user directory is current, so in these tests a path with a leading } means
        // base and a plain relative path means user.
        sandbox.Begin(base);
    }
    void TearDown() override
    {
        sandbox.End();
        // The current directory belongs to the whole process: left changed, it would carry over
        // into the next test. This step also runs before the fixture's members, temp among them,
        // are destroyed.
        ASSERT_EQ(chdir(savedCwd), 0);
    }

    // A file under the base directory, its folders made.
    std::string BaseFile(const std::string &rest, const std::string &text)
    {
        std::string path = base + "/" + rest;
        // The folder is everything before the last slash. For "r.bin" that is the base directory
        // itself, for "Data/Auto/B.wad" it is base/Data/Auto.
        Util_MakePath(path.substr(0, path.rfind('/')).c_str());
        Wad_WriteText(path, text);
        return path;
    }

    // Loads a PWAD of the lumps and reads its redirections; returns the output.
    std::string LoadDirecs(const std::vector<WadLump> &lumps)
    {
        // The counter gives each call its own file name (direc0.wad, then direc1.wad), so a second
        // call in one test does not write over a WAD that is already loaded.
        std::string path = temp.File("direc" + std::to_string(wads++) + ".wad");
        Wad_Write(path, "PWAD", lumps);
        // The capture spans both the loading and the parsing, so the result holds the messages of
        // both. GoogleTest allows one stdout capture at a time, so a caller must not have one open
        // here.
        testing::internal::CaptureStdout();
        // This has to be EXPECT: an ASSERT returns without a value, which a method returning a
        // string cannot do.
        EXPECT_EQ(W_AddFile(path.c_str(), 0), 1);
        F_ReadDirecLumps();
        return testing::internal::GetCapturedStdout();
    }

    TempDir temp;
    FileLayerSandbox sandbox;
    std::string base, user;
    char savedCwd[4096];
    int wads = 0;
};

// Reads on in pieces until F_Read gives 0. The seven-byte buffer makes longer contents span
// several reads, so the position has to carry over between calls: "0123456789" arrives as seven
// bytes, then three, then none.
std::string ReadAll(VirtualFile *file)
{
    std::string text;
    char piece[7];
    while (size_t got = F_Read(piece, sizeof(piece), file))
        text.append(piece, got);
    return text;
}

// The contents of F_Open (path, mode), or "(null)" when it does not open.
std::string OpenAndRead(const char *path, const char *mode)
{
    // The mode goes through as it is, a null pointer included; one case below opens a file that
    // way.
    VirtualFile *file = F_Open(path, mode);
    if (!file)
        return "(null)";
    std::string text = ReadAll(file);
    F_Close(file);
    return text;
}

} // namespace

// Sets a redirection, a real file and a mapping against each other for different paths, then opens
// them under each mode letter to show which source answers.
TEST_F(VFileTest, OpenOrderAndModes)
{
    BaseFile("Data/both.txt", "real both");
    BaseFile("Data/real.txt", "real only");
    BaseFile("Data/nolump.txt", "real nolump");
    BaseFile("Data/Mixed/Case.TXT", "mixed");
    BaseFile("Other/mapped.txt", "mapped");
    // The two sides differ in their trailing slash, and the mapping still joins them properly:
    // }Data/mapped.txt leads to Other/mapped.txt.
    F_AddMapping("}Data", "}Other/");
    // A leading backslash puts a target under the base directory, and a target without one lands
    // under the user directory. Two targets may share one lump, as both HELLO lines do. A
    // redirection whose lump is missing still blocks the real file in plain "rb" mode.
    LoadDirecs({{"QX_DIREC", "HELLO \\Data\\both.txt\n"
                             "HELLO Data/lump-only.txt\n"
                             "MISSING \\Data\\nolump.txt\n"},
                {"HELLO", "lump data"}});
    struct Case {
        const char *path;
        const char *mode;
        const char *contents;
    } cases[] = {
        {"}Data/both.txt", "rb", "lump data"},    // a redirection hides the real file
        {"}Data/both.txt", "rbf", "real both"},   // f: only the real file
        {"}Data/both.txt", "rbw", "lump data"},   // w: never a real file
        {"}Data\\real.txt", "rb", "real only"},
        {"}Data/real.txt", "rbw", "(null)"},
        {"}Data/real.txt", nullptr, "real only"},
        {"Data/lump-only.txt", "rt", "lump data"},  // under the user directory
        {"}Data/nolump.txt", "rb", "(null)"},     // its lump is missing
        {"}Data/nolump.txt", "rbf", "real nolump"},
        {"}data/mixed/case.txt", "rb", "mixed"},  // case-blind real file
        {"}Data/mapped.txt", "rb", "mapped"},     // found through the mapping
        {"}Data/mapped.txt", "rbf", "(null)"},    // f: no mapping either
        {"}Data/none.txt", "rb", "(null)"},
        {"}Data", "rb", "(null)"},                // a folder is no file
        {"}Data/Mixed/", "rb", "(null)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpenAndRead(c.path, c.mode), c.contents) << c.path << " " << (c.mode ? c.mode : "null");
}

// Lines of a lump standing at a path and of a real file read alike.
TEST_F(VFileTest, ReadFileLineFromLumpsAndRealFiles)
{
    // Covers a line ending in CR LF, one in a bare LF, an empty line and a last line with no line
    // end.
    const std::string content = "ab\r\ncd\nlonger line\n\nend";
    BaseFile("Data/real.txt", content);
    LoadDirecs({{"QX_DIREC", "LINES \\Data\\lump.txt"}, {"LINES", content}});
    // The size counts the closing zero, so 7 cuts "longer line" after six characters and the next
    // call goes on with " line". The fifth step is the empty line and the seventh is the end of
    // the file; both give "", so the text alone does not tell them apart.
    struct Step {
        size_t size;
        const char *line;
    } steps[] = {
        {16, "ab"}, {16, "cd"}, {7, "longer"}, {16, " line"}, {16, ""}, {16, "end"}, {16, ""},
    };
    for (const char *path : {"}Data/lump.txt", "}Data/real.txt"}) {
        VirtualFile *file = F_Open(path, "rt");
        ASSERT_NE(file, nullptr) << path;
        for (const Step &s : steps) {
            char buffer[16];
            // Filled with 'x' so that the zero check below means something: after "ab" with size
            // 16, bytes 2 to 15 must have been cleared by the call itself.
            std::memset(buffer, 'x', sizeof(buffer));
            Util_ReadFileLine(buffer, s.size, file);
            EXPECT_STREQ(buffer, s.line) << path;
            for (size_t i = std::strlen(s.line); i < s.size; i++)
                EXPECT_EQ(buffer[i], 0) << path << " " << s.line << " " << i;
        }
        F_Close(file);
    }
}

// With x in the mode, F_Open only answers whether the path exists. The handle still has to be
// closed.
TEST_F(VFileTest, ExistenceModeOpensWithoutContents)
{
    BaseFile("Data/real.txt", "real only");
    LoadDirecs({{"QX_DIREC", "HELLO \\Data\\lump.txt"}, {"HELLO", "lump data"}});
    VirtualFile *lump = F_Open("}Data/lump.txt", "rx");
    ASSERT_NE(lump, nullptr);
    // The whole flag word is compared, so a lump must not carry VF_REAL. Its size reads as 0
    // although the lump holds nine bytes, because nothing was loaded.
    EXPECT_EQ(lump->flags, VF_OPEN);
    EXPECT_EQ(lump->data, nullptr);
    EXPECT_EQ(F_Size(lump), 0);
    F_Close(lump);
    VirtualFile *real = F_Open("}Data/real.txt", "rx");
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->flags, VF_OPEN | VF_REAL);
    F_Close(real);
}

TEST_F(VFileTest, InMemoryReadsStopAtTheEnd)
{
    std::string fifty(50, 'm');
    // The marker at offset 10 makes a position that is off by one show up as an 'm'.
    fifty[10] = 'X';
    LoadDirecs({{"QX_DIREC", "FIFTY \\fifty.bin"}, {"FIFTY", fifty}});
    VirtualFile *file = F_Open("}fifty.bin", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(F_Size(file), 50);
    char buffer[100];
    // Ten bytes move the position to 10, F_GetC returns the marker and moves it to 11, and the
    // seek goes back to 10. That leaves 50 - 10 = 40 bytes for a read that asks for 100.
    EXPECT_EQ(F_Read(buffer, 10, file), 10u);
    EXPECT_EQ(F_GetC(file), 'X');
    EXPECT_EQ(F_Seek(file, -1, 1), 11);  // the position before the move
    EXPECT_EQ(F_Read(buffer, 100, file), 40u);
    EXPECT_EQ(buffer[0], 'X');
    EXPECT_TRUE(file->flags & VF_END);
    // A seek by zero leaves the position at 50 but still clears VF_END; the flag comes from
    // reading, not from where the position stands.
    F_Seek(file, 0, 1);
    EXPECT_FALSE(file->flags & VF_END);
    // At the end F_GetC gives 0, the same value a zero byte in the data would give.
    EXPECT_EQ(F_GetC(file), 0);  // nothing left

    F_Seek(file, 10, 2);  // past the end: the position stands, reads give nothing
    EXPECT_EQ(F_Tell(file), 60);
    EXPECT_EQ(F_Read(buffer, 5, file), 0u);
    // A position before the start is kept as well. The read has to refuse it, or it would copy
    // from in front of the buffer.
    F_Seek(file, -5, 0);
    EXPECT_EQ(F_Tell(file), -5);
    EXPECT_EQ(F_Read(buffer, 5, file), 0u);
    F_Rewind(file);
    EXPECT_EQ(F_Read(buffer, 100, file), 50u);
    F_Close(file);
}

TEST_F(VFileTest, RealFileReads)
{
    BaseFile("r.bin", "0123456789");
    VirtualFile *file = F_Open("}r.bin", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[32];
    EXPECT_EQ(F_Size(file), 10);
    // F_Seek returns the old position, so the 0 here also shows that F_Size left the file at its
    // start.
    EXPECT_EQ(F_Seek(file, 4, 0), 0);
    EXPECT_EQ(F_GetC(file), '4');
    EXPECT_EQ(F_Tell(file), 5);
    // Five of the ten bytes remain after the '4', so the count is cut to 5 and VF_END is set, just
    // as for a file in memory.
    EXPECT_EQ(F_Read(buffer, 32, file), 5u);
    EXPECT_TRUE(file->flags & VF_END);
    F_Rewind(file);
    EXPECT_FALSE(file->flags & VF_END);
    EXPECT_EQ(ReadAll(file), "0123456789");
    F_Close(file);

    // A null handle is accepted by these calls and gives 0, so a failed F_Open does not have to be
    // guarded before them.
    EXPECT_EQ(F_Read(buffer, 1, nullptr), 0u);
    EXPECT_EQ(F_Tell(nullptr), 0);
    EXPECT_EQ(F_Size(nullptr), 0);
    F_Close(nullptr);
}

TEST_F(VFileTest, ExistsAndModificationTimes)
{
    std::string real = BaseFile("Data/old.txt", "x");
    // A fixed time, so the check further down does not depend on when the file was written.
    struct utimbuf times = {1000000000, 1000000000};
    ASSERT_EQ(utime(real.c_str(), &times), 0);
    LoadDirecs({{"QX_DIREC", "HELLO \\Data\\lump.txt\nGONE \\Data\\gone.txt"}, {"HELLO", "x"}});
    EXPECT_EQ(F_Exists("}Data/old.txt"), 1);
    EXPECT_EQ(F_ModTime("}DATA/OLD.TXT"), 1000000000);
    // A lump has no file time of its own to compare with, so the clock is read before and after
    // and the reported time must lie between the two.
    time_t before = time(nullptr);
    EXPECT_EQ(F_Exists("}Data/lump.txt"), 1);
    time_t opened = F_ModTime("}Data/lump.txt");
    EXPECT_GE(opened, before);
    EXPECT_LE(opened, time(nullptr));
    EXPECT_EQ(F_Exists("}Data/gone.txt"), 0);  // its lump is missing
    EXPECT_EQ(F_ModTime("}Data/gone.txt"), 0);
    EXPECT_EQ(F_Exists("}Data/none.txt"), 0);
}

TEST_F(VFileTest, DirecLinesAreParsedAndUnsafeTargetsRefused)
{
    // Twelve lines: blanks around the fields, stray carriage returns, empty lines, a name without
    // a path, four targets that are refused, and five that are accepted, two of which name the
    // same path.
    std::string out = LoadDirecs({{"QX_DIREC", "  first  \\Data\\a.txt  \r\n"
                                               "\n"
                                               "   \t \r\n"
                                               "nameonly\n"
                                               "toolongname \\Data/b.txt\n"
                                               "lower Data\\c.txt\n"
                                               "up ..\\outside.txt\n"
                                               "mid \\Data\\..\\..\\x.txt\n"
                                               "drive C:\\Windows\\x.txt\n"
                                               "unc \\\\server\\share\\x.txt\n"
                                               "second \\data\\A.TXT\n"
                                               "dots \\Data\\...\\x.txt"}});
    // In table order. The "second" line replaces the lump name of entry 0 but not its place or the
    // spelling of its path. Names are put in upper case and cut to eight characters, so
    // toolongname becomes TOOLONGN. A folder called "..." is an ordinary name; only ".." climbs.
    struct Entry {
        std::string path;
        const char *lump;
    } expected[] = {
        {base + "/Data/a.txt", "SECOND"},  // the same path again takes the new name
        {base + "/Data/b.txt", "TOOLONGN"},
        {user + "/Data/c.txt", "LOWER"},
        {base + "/Data/.../x.txt", "DOTS"},
    };
    ASSERT_EQ(F_NumDirecs(), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(F_DirecPath(i), expected[i].path) << i;
        EXPECT_STREQ(F_DirecLumpName(expected[i].path.c_str()), expected[i].lump) << i;
    }
    // The message repeats the target as the lump spells it, backslashes included, not the path it
    // would have become.
    for (const char *refused : {"..\\outside.txt", "\\Data\\..\\..\\x.txt", "C:\\Windows\\x.txt",
                                "\\\\server\\share\\x.txt"})
        EXPECT_NE(out.find(std::string("F_AddDirec: ") + refused + " refused"), std::string::npos) << refused;
    EXPECT_EQ(F_DirecLumpName((base + "/Data/none.txt").c_str()), nullptr);
}

TEST_F(VFileTest, DirecTableIsRebuiltFromTheLoadedLumps)
{
    LoadDirecs({{"QX_DIREC", "ONE \\one.txt"}});
    std::string second = temp.File("direc-second.wad");
    Wad_Write(second, "PWAD", {{"qx_direc", "TWO \\two.txt"}});  // any case of the name
    testing::internal::CaptureStdout();
    ASSERT_EQ(W_AddFile(second.c_str(), 0), 1);
    F_ReadDirecLumps();
    EXPECT_EQ(F_NumDirecs(), 2);
    ASSERT_EQ(W_RemoveFile(second.c_str()), 1);
    F_ReadDirecLumps();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(F_NumDirecs(), 1);
    EXPECT_EQ(F_DirecPath(0), base + "/one.txt");
}

TEST_F(VFileTest, FullDirecTableIsFatal)
{
    // The loop makes one call more than the table holds. Each path is different, since a repeated
    // path would take over its old entry and never fill the table. The statement runs in a child
    // process, so the table of this one is not filled.
    EXPECT_DEATH(
        {
            for (int i = 0; i <= F_MAX_DIRECS; i++)
                F_AddDirec("L", ("\\f" + std::to_string(i)).c_str());
        },
        "F_AddDirec: Not enough direcs \\(\\\\f1024\\)");
}

TEST_F(VFileTest, MappingsFromTheCommandLine)
{
    // Of three -vdmap switches only the first counts: the second is followed by another switch
    // where its first path belongs, and the last has one value before the arguments end.
    const char *argv[] = {"quellmar", "-vdmap", "/src", "/dst/", "-file", "x.wad", "-VDMAP",
                          "-x", "y", "-vdmap", "only"};
    Arg_Startup(11, argv);
    F_InitMappings();
    // The mappings are used after the arguments are freed, so they must not depend on them.
    Arg_FreeAll();
    ASSERT_EQ(F_NumMappings(), 1);
    char mapped[DIR_MAX_PATH];
    EXPECT_EQ(F_MapPath(0, "/SRC/sub/file.wad", mapped), 1);
    EXPECT_STREQ(mapped, "/dst/sub/file.wad");
    // The prefix has to end at a folder boundary: "/src" does not claim "/srcx".
    EXPECT_EQ(F_MapPath(0, "/srcx/file.wad", mapped), 0);
}

TEST(VFileWildcard, Matches)
{
    // The whole name must match, not just a part. In "abcbxd" against "a*b?d" the first b fails,
    // because after b and c the pattern wants d and finds b; the '*' then takes "bc" and the
    // second b leads to "bxd".
    struct Case {
        const char *name;
        const char *pattern;
        int match;
    } cases[] = {
        {"x.wad", "*.wad", 1},
        {"X.WAD", "*.wad", 1},
        {"x.wad.txt", "*.wad", 0},
        {"aab", "*ab", 1},        // the '*' must give back what it took
        {"foo..wad", "*.wad", 1},
        {"mississippi", "m*iss*ppi", 1},
        {"mississippi", "m*iss*x", 0},
        {"abcbxd", "a*b?d", 1},
        {"abc", "a?c", 1},
        {"ac", "a?c", 0},
        {"abc", "ab", 0},
        {"ab", "abc", 0},
        {"ab", "a**b", 1},
        {"abc", "*", 1},
        {"", "*", 1},
        {"", "", 1},
        {"a", "", 0},
        {"/d/sub/x.wad", "/d/*.wad", 1},  // '*' crosses folders
        {"/D/X.WAD", "/d/?.wad", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F_MatchWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

namespace {

// Handed through the search as its untyped parameter; it carries the results out and the stopping
// point in.
struct Found {
    std::vector<std::string> paths;
    size_t stopAfter = 0;  // 0: never stop
};

// The result steers the search: 1 goes on, 0 stops it. The path is added before the comparison, so
// the count is at least 1 and a stopAfter of 0 is never met.
int32_t Collect(const char *path, int32_t kind, void *parameter)
{
    Found *found = (Found *)parameter;
    EXPECT_EQ(kind, FIND_FILE);
    found->paths.push_back(path);
    return found->paths.size() != found->stopAfter;
}

} // namespace

TEST_F(VFileTest, FindFilesSortedRecursiveMappedAndLoopSafe)
{
    BaseFile("Data/Auto/B.wad", "");
    BaseFile("Data/Auto/a.WAD", "");
    BaseFile("Data/Auto/c.txt", "");
    BaseFile("Data/Auto/Sub/d.wad", "");
    BaseFile("Extra/b2.wad", "");
    BaseFile("Extra/A0.wad", "");
    // The link makes the folder contain itself, so a search that simply followed it would go down
    // Loop/Loop/Loop without end.
    ASSERT_EQ(symlink(".", (base + "/Data/Auto/Loop").c_str()), 0);
    F_AddMapping("}Data/Auto/", "}Extra/");
    // The redirection alone gets lump.wad listed; this WAD has no lump L. The second target lies
    // outside the searched folder and must not appear.
    LoadDirecs({{"QX_DIREC", "L \\Data\\Auto\\lump.wad\nM \\Data\\other.txt"}});

    Found found;
    EXPECT_EQ(F_FindFiles("}data\\auto\\*.wad", &found, Collect), 1);
    // Real and mapped files are reported under the folder as the search spelled it, while a
    // redirection keeps its own spelling. The order ignores case, since by bytes A0.wad and B.wad
    // would come before a.WAD, and a subfolder follows the files beside it.
    std::string auto_ = base + "/data/auto/";
    std::vector<std::string> expected = {
        base + "/Data/Auto/lump.wad",  // redirections come first
        auto_ + "a.WAD", auto_ + "A0.wad", auto_ + "B.wad", auto_ + "b2.wad", auto_ + "Sub/d.wad",
    };
    EXPECT_EQ(found.paths, expected);

    Found stopped;
    stopped.stopAfter = 3;
    EXPECT_EQ(F_FindFiles("}Data/Auto/*.wad", &stopped, Collect), 0);
    EXPECT_EQ(stopped.paths.size(), 3u);

    // A missing folder is no error: the result is 1 because no callback stopped the search.
    Found none;
    EXPECT_EQ(F_FindFiles("}Missing/*.wad", &none, Collect), 1);
    EXPECT_TRUE(none.paths.empty());
}

// Each folder links twice to the next: 2^24 paths reach the last folder, but
// a search walks every real folder once and reports each file once.
TEST_F(VFileTest, FindFilesWalksEachRealFolderOnce)
{
    const int levels = 24;
    for (int i = 0; i < levels; i++) {
        std::string folder = base + "/Tree/f" + std::to_string(i);
        BaseFile("Tree/f" + std::to_string(i) + "/x.wad", "");
        std::string next = base + "/Tree/f" + std::to_string(i + 1);
        // A link can be made before its target exists, and f(i+1) is only made in the next round.
        // The two links in f23 name f24, which is not made, so they lead nowhere and must add
        // nothing.
        ASSERT_EQ(symlink(next.c_str(), (folder + "/a").c_str()), 0);
        ASSERT_EQ(symlink(next.c_str(), (folder + "/b").c_str()), 0);
    }
    Found found;
    EXPECT_EQ(F_FindFiles("}Tree/f0/*.wad", &found, Collect), 1);
    EXPECT_EQ(found.paths.size(), (size_t)levels);
    // Sorting puts equal paths side by side. The count alone could hide one file reported twice
    // and another one missed.
    std::sort(found.paths.begin(), found.paths.end());
    EXPECT_EQ(std::adjacent_find(found.paths.begin(), found.paths.end()), found.paths.end());
}

// A search stops, with a message, once it has listed too many entries.
TEST_F(VFileTest, FindFilesStopsAfterTooManyEntries)
{
    BaseFile("Many/x0.wad", "");
    // With x0.wad this makes FIND_MAX_ENTRIES + 1 names in the folder, just over the limit; each
    // link counts as an entry.
    for (int i = 1; i <= FIND_MAX_ENTRIES; i++)
        ASSERT_EQ(symlink("x0.wad", (base + "/Many/x" + std::to_string(i) + ".wad").c_str()), 0);
    Found found;
    testing::internal::CaptureStdout();
    // Running into the limit still returns 1; 0 is kept for a callback that stopped the search, so
    // the message is the sign of the cut.
    EXPECT_EQ(F_FindFiles("}Many/*.wad", &found, Collect), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("F_FindFiles: More than 65536 entries under"), std::string::npos) << out;
    EXPECT_EQ(found.paths.size(), 0u);  // the listing was cut before any was reported
}
