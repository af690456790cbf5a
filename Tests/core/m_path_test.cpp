// Path helpers: base-directory prefixes and separators, display paths,
// stems and extensions, limits, directory creation and readable files.
#include "core/m_path.h"
#include "fixtures/test_files.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class Path : public testing::Test {
protected:
    void SetUp() override
    {
        // The base directory is global, so it is copied before the next line replaces it. TearDown
        // puts it back even when a test has set another one.
        std::memcpy(savedBase, qxBaseDir, sizeof(savedBase));
        ASSERT_EQ(Util_SetBaseDir("/game"), 1);
    }
    void TearDown() override { std::memcpy(qxBaseDir, savedBase, sizeof(savedBase)); }
    char savedBase[UTIL_MAX_PATH];
};

std::string Repeat(char c, size_t count)
{
    return std::string(count, c);
}

} // namespace

TEST_F(Path, BaseDirGetsItsSlashAndMustFit)
{
    EXPECT_STREQ(qxBaseDir, "/game/");
    ASSERT_EQ(Util_SetBaseDir("/other/"), 1);
    EXPECT_STREQ(qxBaseDir, "/other/");
    // The slash and 254 letters make 255 characters, and the missing slash at the end would be one
    // too many. A refusal keeps the base that was set before.
    EXPECT_EQ(Util_SetBaseDir(("/" + Repeat('d', 254)).c_str()), 0);  // 256 with the '/'
    EXPECT_STREQ(qxBaseDir, "/other/");
}

TEST_F(Path, TranslatePath)
{
    // Both } and > stand for the base directory, but only as the first character; in x}y the brace
    // is part of the name. An absolute path after the prefix wins over the base, and backslashes
    // become slashes in either case.
    struct Case {
        const char *path;
        const char *out;
    } cases[] = {
        {"}Data\\x.wad", "/game/Data/x.wad"},
        {">Data/x.wad", "/game/Data/x.wad"},
        {">/abs/x.wad", "/abs/x.wad"},
        {"}\\abs\\x.wad", "/abs/x.wad"},
        {"}", "/game/"},
        {"a/b", "a/b"},
        {"a\\b\\c", "a/b/c"},
        {"/abs\\mixed/x", "/abs/mixed/x"},
        {"x}y", "x}y"},
        {"", ""},
    };
    for (const Case &c : cases) {
        // Starts with other text, so that the empty path shows that the output is really written.
        char out[UTIL_MAX_PATH] = "junk";
        EXPECT_EQ(Util_TranslatePath(c.path, out), 1) << c.path;
        EXPECT_STREQ(out, c.out) << c.path;
    }
}

TEST_F(Path, TranslatePathInPlace)
{
    // The result is longer than the input, so a caller that translates in place needs a buffer of
    // full UTIL_MAX_PATH size.
    char path[UTIL_MAX_PATH] = "}Defs\\Quellmar.qef";
    EXPECT_EQ(Util_TranslatePath(path, path), 1);
    EXPECT_STREQ(path, "/game/Defs/Quellmar.qef");
}

TEST_F(Path, TooLongIsRefusedNotCut)
{
    char out[UTIL_MAX_PATH];
    // The base, these letters and the terminating NUL fill the buffer exactly; one more letter
    // must be refused.
    std::string fits = Repeat('f', UTIL_MAX_PATH - 1 - std::strlen("/game/"));
    EXPECT_EQ(Util_TranslatePath(("}" + fits).c_str(), out), 1);
    EXPECT_EQ(std::strlen(out), (size_t)UTIL_MAX_PATH - 1);

    std::string over = fits + "x";
    EXPECT_EQ(Util_TranslatePath(("}" + over).c_str(), out), 0);
    // A refusal leaves an empty string, because a shortened path could name a different file.
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Util_PrependBasePath(over.c_str(), out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Util_TranslatePath(Repeat('p', UTIL_MAX_PATH).c_str(), out), 0);
    EXPECT_EQ(Util_RemoveBasePath(Repeat('p', UTIL_MAX_PATH).c_str(), out), 0);
}

TEST_F(Path, PrependAndRemoveBase)
{
    // The base is compared without regard to case and includes its slash, so /GAME/ matches but
    // /gamer/ does not. A path that starts with either separator is absolute and gets no prefix.
    struct Case {
        const char *path;
        const char *prepended;
        const char *removed;
    } cases[] = {
        {"Data/x.wad", "/game/Data/x.wad", "Data/x.wad"},
        {"/game/Data/x.wad", "/game/Data/x.wad", "Data/x.wad"},
        {"/GAME/Data/x.wad", "/GAME/Data/x.wad", "Data/x.wad"},
        {"/gamer/x.wad", "/gamer/x.wad", "/gamer/x.wad"},
        {"\\abs", "\\abs", "\\abs"},
    };
    for (const Case &c : cases) {
        char out[UTIL_MAX_PATH];
        EXPECT_EQ(Util_PrependBasePath(c.path, out), 1);
        EXPECT_STREQ(out, c.prepended) << c.path;
        EXPECT_EQ(Util_RemoveBasePath(c.path, out), 1);
        EXPECT_STREQ(out, c.removed) << c.path;
    }
}

TEST_F(Path, DisplayPath)
{
    EXPECT_STREQ(Util_DisplayPath("/game/Data\\Fonts\\a.qfn"), "Data/Fonts/a.qfn");
    const char *other = "/elsewhere/x.wad";
    // Outside the base the argument itself comes back and not a copy, so the result lives as long
    // as the caller's string.
    EXPECT_EQ(Util_DisplayPath(other), other);

    // Too long for a display buffer once the base is gone: shown whole.
    std::string longPath = "/game/" + Repeat('n', UTIL_MAX_PATH);
    EXPECT_EQ(Util_DisplayPath(longPath.c_str()), longPath.c_str());

    // The results rotate through eight buffers. The first text survives seven more calls, and the
    // one after those overwrites it, so a caller can use up to eight results together but must not
    // store them.
    const char *first = Util_DisplayPath("/game/first");
    for (int i = 0; i < 7; i++)
        EXPECT_NE(Util_DisplayPath("/game/more"), first);
    EXPECT_STREQ(first, "first");
    EXPECT_EQ(Util_DisplayPath("/game/ninth"), first);
    EXPECT_STREQ(first, "ninth");
}

TEST(PathNames, FileStemPart)
{
    // The stem ends at the first dot of the last component and is put in upper case: name.x.y
    // gives NAME, and .hidden gives nothing. Dots in directory names do not count. Skip drops
    // characters from the front, so abcwall with 3 gives WALL, and a skip beyond the name gives an
    // empty string.
    struct Case {
        const char *path;
        size_t maximum, skip;
        const char *stem;
    } cases[] = {
        {"C:\\maps\\e1m1.wad", 8, 0, "E1M1"},
        {"C:\\maps\\e1m1.wad", 8, 2, "M1"},
        {"/data/longfilename.lmp", 8, 0, "LONGFILE"},
        {"/data/Patches.3/abcwall.png", 8, 3, "WALL"},
        {"/a.b/c.d\\name.x.y", 255, 0, "NAME"},
        {"dir/noext", 255, 0, "NOEXT"},
        {"dir/.hidden", 255, 0, ""},
        {"dir/", 255, 0, ""},
        {"short.txt", 8, 9, ""},
    };
    for (const Case &c : cases) {
        char out[UTIL_MAX_PATH] = "junk";
        Util_FileStemPart(c.path, out, c.maximum, c.skip);
        EXPECT_STREQ(out, c.stem) << c.path << " " << c.maximum << " " << c.skip;
    }
    char out[UTIL_MAX_PATH];
    Util_FileStem("/x/Doom2.WAD", out);
    EXPECT_STREQ(out, "DOOM2");
}

TEST(PathNames, FileExtension)
{
    // The extension starts at the last dot, unlike the stem, which ends at the first. A trailing
    // dot gives an empty extension and not null, so a caller can tell "name." from "noext". The
    // text is put in lower case and cut to ten characters.
    struct Case {
        const char *path;
        const char *extension;  // null: no extension
    } cases[] = {
        {"/data/x.WAD", "wad"},
        {"x.tar.gz", "gz"},
        {"/data.d/file", nullptr},
        {"C:\\a.b\\file", nullptr},
        {"a.b\\c", nullptr},
        {"name.", ""},
        {"name.abcdefghijklm", "abcdefghij"},
        {"noext", nullptr},
    };
    for (const Case &c : cases) {
        char out[16] = "junk";
        char *result = Util_FileExtension(c.path, out);
        if (c.extension) {
            EXPECT_EQ(result, out) << c.path;
            EXPECT_STREQ(out, c.extension) << c.path;
        } else {
            EXPECT_EQ(result, nullptr) << c.path;
            EXPECT_STREQ(out, "") << c.path;
        }
    }
}

TEST(PathNames, ReplaceExtension)
{
    // The size includes the terminating NUL: ab.xyz needs 7 bytes, so 6 is refused and the old
    // path is left as it was. A name without a dot has the extension appended.
    struct Case {
        const char *path;
        size_t size;
        const char *extension;
        int32_t ok;
        const char *result;
    } cases[] = {
        {"maps/e1m1.wad", 32, "gwa", 1, "maps/e1m1.gwa"},
        {"maps/e1m1", 32, "gwa", 1, "maps/e1m1.gwa"},
        {"a.d/file", 32, "txt", 1, "a.d/file.txt"},
        {"a.d\\file", 32, "txt", 1, "a.d\\file.txt"},
        {"ab.c", 7, "xyz", 1, "ab.xyz"},
        {"ab.c", 6, "xyz", 0, "ab.c"},
        {"ab", 5, "xyz", 0, "ab"},
    };
    for (const Case &c : cases) {
        char path[32];
        // The path is changed in place, so the literal is copied into a writable array; the sizes
        // in the table do not exceed its 32 bytes.
        std::strcpy(path, c.path);
        EXPECT_EQ(Util_ReplaceExtension(path, c.size, c.extension), c.ok) << c.path;
        EXPECT_STREQ(path, c.result) << c.path;
    }
}

class PathFiles : public Path {
protected:
    void SetUp() override
    {
        // The base class has to run first, since it saves the original directory that the
        // inherited TearDown restores.
        Path::SetUp();
        ASSERT_EQ(Util_SetBaseDir(dir.c_str()), 1);
    }
    // Declared before dir, because members are initialised in the order of declaration and dir
    // copies its path.
    TempDir temp;
    std::string dir = temp.path;
};

TEST_F(PathFiles, MakePathCreatesEveryLevel)
{
    std::string path = dir + "/a/b\\c";
    // 0 means that the directories were created and 1 that they already existed. Either separator
    // divides the levels, and one at the end is accepted.
    EXPECT_EQ(Util_MakePath(path.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/a/b/c"));
    EXPECT_EQ(Util_MakePath(path.c_str()), 1);
    EXPECT_EQ(Util_MakePath((dir + "/a/").c_str()), 1);
}

TEST_F(PathFiles, FileReadable)
{
    std::filesystem::create_directory(dir + "/Data");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is checked.
    std::ofstream(dir + "/Data/x.wad") << "data";
    EXPECT_EQ(Util_FileReadable("}Data\\x.wad"), 1);
    EXPECT_EQ(Util_FileReadable((dir + "/Data/x.wad").c_str()), 1);
    EXPECT_EQ(Util_FileReadable("}Data\\missing.wad"), 0);
    EXPECT_EQ(Util_FileReadable("}Data"), 0);  // a directory is no file
    // A path too long to translate counts as not readable.
    EXPECT_EQ(Util_FileReadable(("}" + Repeat('x', UTIL_MAX_PATH)).c_str()), 0);
}

// The one confinement rule for paths from data, packages and the network.
TEST(PathScope, OutsidePathsAreRefusedWithTheirReason)
{
    const char *absolute = "may not name an absolute path";
    const char *parent = "may not name a \"..\" component";
    const char *based = "may not leave the user directory";
    struct Case {
        const char *path;
        const char *user;          // the reason in PATH_SCOPE_USER, or null
        const char *userOrBase;    // the reason in PATH_SCOPE_USER_OR_BASE, or null
    };
    // The prefix is judged first: "}/etc/passwd" is refused in the user scope for the prefix, and
    // in the wider scope for the absolute path behind it. A drive letter makes a path absolute
    // even without a separator, as in c:x. Two dots are refused when they form a whole component,
    // even if the path would end up inside again, as a\..\x does.
    const Case cases[] = {
        {"", nullptr, nullptr},
        {"config.cfg", nullptr, nullptr},
        {"Data/Auto/x.wad", nullptr, nullptr},
        {"a\\b\\c.txt", nullptr, nullptr},
        {"..a/b..", nullptr, nullptr},          // dots inside a name are fine
        {"./x", nullptr, nullptr},
        {"}Data/x.lmp", based, nullptr},
        {">Defs\\x.qef", based, nullptr},
        {"/etc/passwd", absolute, absolute},
        {"\\etc\\passwd", absolute, absolute},
        {"}/etc/passwd", based, absolute},     // a second separator after the prefix
        {"C:\\Windows\\x", absolute, absolute},
        {"c:x", absolute, absolute},
        {"..", parent, parent},
        {"../x", parent, parent},
        {"a/../../x", parent, parent},
        {"a\\..\\x", parent, parent},
        {"a/..", parent, parent},
        {"}..\\x", based, parent},
        {">a/../x", based, parent},
    };
    for (const Case &c : cases) {
        const char *user = Util_PathLeavesScope(c.path, PATH_SCOPE_USER);
        const char *both = Util_PathLeavesScope(c.path, PATH_SCOPE_USER_OR_BASE);
        // Null means that the path is inside; the text in its place makes a failed comparison
        // readable.
        EXPECT_STREQ(user ? user : "(inside)", c.user ? c.user : "(inside)") << c.path;
        EXPECT_STREQ(both ? both : "(inside)", c.userOrBase ? c.userOrBase : "(inside)") << c.path;
    }
}
