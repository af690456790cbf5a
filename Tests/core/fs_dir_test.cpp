// Directories and file identifiers: full paths, clean-up, case-blind real
// paths, the Directory record, the CRC and the loaded-file registry.
#include "core/fs_dir.h"
#include "core/m_crc32.h"

#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs in a fresh temporary directory as the current one.
class DirTest : public testing::Test {
protected:
    // The current directory is read back with getcwd instead of using temp.path, because getcwd
    // resolves symbolic links and the expected paths must match what the directory code sees.
    void SetUp() override
    {
        ASSERT_NE(getcwd(savedCwd, sizeof(savedCwd)), nullptr);
        ASSERT_EQ(chdir(temp.path.c_str()), 0);
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time temp goes.
    void TearDown() override { ASSERT_EQ(chdir(savedCwd), 0); }
    // The rest must begin with a slash, since getcwd returns the directory without one at its end.
    std::string Full(const std::string &rest) const { return std::string(cwd) + rest; }

    TempDir temp;
    char savedCwd[4096];
    char cwd[DIR_MAX_PATH];
};

// Dir_ToFullPath rewrites its argument in place, so the path is first copied into a buffer of the
// full DIR_MAX_PATH size.
std::string FullPathOf(const std::string &path)
{
    char buffer[DIR_MAX_PATH];
    std::strcpy(buffer, path.c_str());
    EXPECT_EQ(Dir_ToFullPath(buffer), 1) << path;
    return buffer;
}

} // namespace

// These are not the results of the common CRC-32, which gives 0xCBF43926 for "123456789", so a
// library routine cannot simply take this one's place.
TEST(DirCRC, KnownValues)
{
    struct Case {
        const char *text;
        uint32_t crc;
    } cases[] = {
        {"", 0},
        {"abc", 0xCA6598D0},
        {"123456789", 0x2DFD2D88},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Util_CRC32(c.text, std::strlen(c.text)), c.crc) << c.text;
}

// Either kind of slash at the start makes a path absolute; null and empty paths count as relative.
TEST(DirPath, IsAbsolute)
{
    EXPECT_EQ(Dir_IsAbsolutePath(nullptr), 0);
    EXPECT_EQ(Dir_IsAbsolutePath("/a"), 1);
    EXPECT_EQ(Dir_IsAbsolutePath("\\a"), 1);
    EXPECT_EQ(Dir_IsAbsolutePath("name"), 0);
    EXPECT_EQ(Dir_IsAbsolutePath(""), 0);
}

// Trailing white space goes, backslashes turn into slashes, and one slash is added unless the path
// is empty or already ends in one.
TEST(DirPath, CleanPath)
{
    struct Case {
        const char *path;
        const char *clean;
    } cases[] = {
        {"", ""},
        {"name ", "name/"},
        {"name\t \n", "name/"},
        {"a\\b", "a/b/"},
        {"a/b/", "a/b/"},
        {"/", "/"},
    };
    for (const Case &c : cases) {
        char path[DIR_MAX_PATH];
        std::strcpy(path, c.path);
        EXPECT_EQ(Dir_CleanPath(path), 1) << c.path;
        EXPECT_STREQ(path, c.clean) << c.path;
    }
    char full[DIR_MAX_PATH];
    // With its terminator this fills the buffer exactly. The call must fail and leave the path as
    // it was.
    std::string longest(DIR_MAX_PATH - 1, 'x');
    std::strcpy(full, longest.c_str());
    EXPECT_EQ(Dir_CleanPath(full), 0);  // no room for the '/'
    EXPECT_EQ(longest, full);
}

// Resolving is done on the text alone, as none of these directories exist. Going up past the root
// stays at the root, and a trailing separator is kept.
TEST_F(DirTest, ToFullPath)
{
    struct Case {
        const char *path;
        std::string full;
    } cases[] = {
        {"x.wad", Full("/x.wad")},
        {"a/./b/../x.wad", Full("/a/x.wad")},
        {"a\\b\\", Full("/a/b/")},
        {"a//b", Full("/a/b")},
        {"", Full("/")},
        {"/abs/../../x", "/x"},
        {"/abs/.", "/abs"},
        {"/", "/"},
        {"/abs/dir/", "/abs/dir/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FullPathOf(c.path), c.full) << c.path;

    char tooLong[DIR_MAX_PATH];
    // It fits the buffer by itself but not once the current directory is put in front.
    std::string relative(DIR_MAX_PATH - 2, 'y');
    std::strcpy(tooLong, relative.c_str());
    EXPECT_EQ(Dir_ToFullPath(tooLong), 0);
    EXPECT_EQ(relative, tooLong);
}

// Each component is replaced by its spelling on disk, while a relative path stays relative and a
// final slash is kept. A file in the middle of a path fails like a missing directory.
TEST_F(DirTest, FindRealPathMatchesEachComponentCaseBlind)
{
    ASSERT_EQ(mkdir("Data", 0777), 0);
    ASSERT_EQ(mkdir("Data/SubDir", 0777), 0);
    Wad_WriteText("Data/SubDir/File.WAD", "x");
    char out[DIR_MAX_PATH];
    struct Case {
        std::string path;
        std::string real;  // empty: not found
    } cases[] = {
        {Full("/Data/SubDir/File.WAD"), Full("/Data/SubDir/File.WAD")},
        {Full("/data/subdir/file.wad"), Full("/Data/SubDir/File.WAD")},
        {Full("/DATA/SUBDIR/"), Full("/Data/SubDir/")},
        {"data/Subdir/FILE.wad", "Data/SubDir/File.WAD"},
        {Full("/data/missing/file.wad"), ""},
        {Full("/data/subdir/file.wad/more"), ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Dir_FindRealPath(c.path.c_str(), out), c.real.empty() ? 0 : 1) << c.path;
        if (!c.real.empty()) {
            EXPECT_EQ(out, c.real) << c.path;
        }
    }
}

TEST_F(DirTest, FileNamePartOfFileAndFromPath)
{
    char name[DIR_MAX_PATH];
    EXPECT_EQ(Dir_FileNamePart("/a/b\\c.wad", name), 1);
    EXPECT_STREQ(name, "c.wad");
    EXPECT_EQ(Dir_FileNamePart("bare", name), 1);
    EXPECT_STREQ(name, "bare");

    Directory dir;
    // The directory "sub" is never created: the record is built without looking at the disk.
    EXPECT_EQ(Dir_OfFile("sub\\x.wad", &dir), 1);
    EXPECT_EQ(dir.drive, 0);
    EXPECT_EQ(dir.path, Full("/sub/"));

    Directory without, with;
    EXPECT_EQ(Dir_FromPath("/games/Quellmar", &without), 1);
    EXPECT_EQ(Dir_FromPath("/games/Quellmar/", &with), 1);
    EXPECT_STREQ(without.path, "/games/Quellmar/");
    EXPECT_STREQ(with.path, "/games/Quellmar/");
    EXPECT_EQ(without.drive, 0);
    EXPECT_EQ(Dir_FromPath("rel/..", &dir), 1);
    EXPECT_EQ(dir.path, Full("/"));
}

// The record keeps the spelling it was given; only changing into it finds the real name, so
// "mixed" leads to "/Mixed/".
TEST_F(DirTest, GetCurrentAndChDir)
{
    ASSERT_EQ(mkdir("Mixed", 0777), 0);
    Directory here, there;
    EXPECT_EQ(Dir_GetCurrent(&here), 1);
    EXPECT_EQ(here.path, Full("/"));
    ASSERT_EQ(Dir_FromPath("mixed", &there), 1);
    EXPECT_EQ(Dir_ChDir(&there), 1);  // found case-blind
    Directory now;
    Dir_GetCurrent(&now);
    EXPECT_EQ(now.path, Full("/Mixed/"));
    // Going back first matters, because the next relative path is resolved against the current
    // directory.
    EXPECT_EQ(Dir_ChDir(&here), 1);
    ASSERT_EQ(Dir_FromPath("missing", &there), 1);
    EXPECT_EQ(Dir_ChDir(&there), 0);
}

// No file is created, so the identifier rests on the path's text alone, and all spellings of one
// path share it.
TEST_F(DirTest, FileIDIsTheCRCOfTheUpperCasedFullPath)
{
    std::string full = Full("/DATA/X.WAD");
    for (char &c : full)
        c = (char)toupper((unsigned char)c);
    FileId id = Dir_FileID("data/x.wad");
    EXPECT_EQ(id, Util_CRC32(full.data(), full.size()));
    EXPECT_EQ(Dir_FileID("Data\\X.wad"), id);
    EXPECT_EQ(Dir_FileID("other/../DATA/./x.WAD"), id);
    EXPECT_EQ(Dir_FileID(Full("/data/x.wad").c_str()), id);
    EXPECT_NE(Dir_FileID("data/y.wad"), id);
    // A path too long to resolve gives the identifier 0.
    EXPECT_EQ(Dir_FileID(std::string(DIR_MAX_PATH, 'z').c_str()), 0u);
}

TEST_F(DirTest, CheckFileRegistersEachFileOnce)
{
    Wad_WriteText("Once.wad", "x");
    EXPECT_EQ(CheckFile("Once.wad"), 1);
    EXPECT_EQ(CheckFile("ONCE.WAD"), 0);
    EXPECT_EQ(CheckFile(Full("/sub/../once.wad").c_str()), 0);

    // A failed check leaves no trace, so the same name registers once the file exists.
    EXPECT_EQ(CheckFile("Later.wad"), 0);  // missing: not registered
    Wad_WriteText("Later.wad", "x");
    EXPECT_EQ(CheckFile("Later.wad"), 1);
}

// The loop offers eight more distinct files than fit, and each one past the limit must return 0,
// so the sum stops at DIR_MAX_FILES. The child's exit status carries the verdict, since its
// counter is not visible to the parent.
TEST_F(DirTest, CheckFileRefusesWhenTheRegistryIsFull)
{
    // In a fresh child process, since identifiers are never removed.
    EXPECT_EXIT(
        {
            int registered = 0;
            for (int i = 0; i < DIR_MAX_FILES + 8; i++) {
                std::string name = "f" + std::to_string(i);
                Wad_WriteText(name, "x");
                registered += CheckFile(name.c_str());
            }
            std::exit(registered == DIR_MAX_FILES ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}
