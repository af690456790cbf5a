// Library paths and the loader's failures: where a name lies, which names
// stay as given, and the reason a load or a lookup fails.
#include "core/sys_library.h"

#include "core/fs_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string CurrentDir()
{
    return std::filesystem::current_path().string();
}

TEST(LibraryPath, NamesResolveByTheOneRule)
{
    const std::string cwd = CurrentDir();
    struct Case {
        const char *directory;
        const char *name;
        std::string path;
    } cases[] = {
        // A bare name lies in the directory, with or without its slash.
        {"/prog/", "vrOpenGL.so", "/prog/vrOpenGL.so"},
        {"/prog", "qsopenal.so", "/prog/qsopenal.so"},
        {"/prog/", "a\\..\\b.so", cwd + "/b.so"},  // '\' makes it a path
        // A name with a path lies under the current directory, cleaned.
        {"/prog/", "sub/game.so", cwd + "/sub/game.so"},
        {"/prog/", "sub\\game.so", cwd + "/sub/game.so"},
        {"/prog/", "./a/../game.so", cwd + "/game.so"},
        // An absolute name is accepted and stays, whatever the directory.
        {"/prog/", "/opt/lib/game.so", "/opt/lib/game.so"},
        {"/prog/", "\\opt\\lib\\game.so", "/opt/lib/game.so"},
        {"", "/game.so", "/game.so"},
        // A relative directory lies under the current one.
        {"rel/dir", "game.so", cwd + "/rel/dir/game.so"},
        {"", "game.so", cwd + "/game.so"},
        // The suffix is the caller's: none is added, none is rewritten.
        {"/prog/", "explorer", "/prog/explorer"},
        {"/prog/", "game.dll", "/prog/game.dll"},
        {"/prog/", "libgame.so.1", "/prog/libgame.so.1"},
        {"/prog/", "game.SO", "/prog/game.SO"},
    };
    for (const Case &c : cases) {
        char out[DIR_MAX_PATH] = "untouched";
        ASSERT_EQ(Sys_LibraryPath(c.directory, c.name, out), 1) << c.directory << " " << c.name;
        EXPECT_EQ(std::string(out), c.path) << c.directory << " " << c.name;
    }
}

TEST(LibraryPath, TooLongIsRefusedEmpty)
{
    const std::string longName(DIR_MAX_PATH, 'x');
    const std::string fits(DIR_MAX_PATH - 7, 'x');  // "/prog/" and the NUL
    char out[DIR_MAX_PATH] = "untouched";
    EXPECT_EQ(Sys_LibraryPath("/prog/", longName.c_str(), out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Sys_LibraryPath("/prog/", ("/" + longName).c_str(), out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Sys_LibraryPath("/prog/", fits.c_str(), out), 1);
    EXPECT_EQ(std::string(out), "/prog/" + fits);
}

TEST(LibraryLoad, FailuresSayWhy)
{
    char why[SYS_LIBRARY_ERROR_SIZE] = "";
    const std::string longName(DIR_MAX_PATH, 'x');
    EXPECT_EQ(Sys_LoadLibrary("/prog/", longName.c_str(), why), nullptr);
    EXPECT_STREQ(why, "the path is too long");

    EXPECT_EQ(Sys_LoadLibrary("/nonexistent-dir/", "missing.so", why), nullptr);
    EXPECT_NE(std::string(why).find("/nonexistent-dir/missing.so"), std::string::npos) << why;

    // Never the library search path: a bare system name is looked for only
    // in the directory.
    EXPECT_EQ(Sys_LoadLibrary("/nonexistent-dir/", "libc.so.6", why), nullptr);
    EXPECT_NE(std::string(why).find("/nonexistent-dir/libc.so.6"), std::string::npos) << why;

    EXPECT_EQ(Sys_LibrarySymbol(nullptr, "QR_Init", why), nullptr);
    EXPECT_STRNE(why, "");
    Sys_FreeLibrary(nullptr);  // ignored
}

}  // namespace
