// The file hash: the name hash, roots and nested roots, case-blind names,
// names sharing a bucket, and a tree of thousands of files that is found
// again after the disk copy is gone.
#include "core/fs_hash.h"
#include "core/qx_main.h"

#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class FileHashTest : public FileLayerTest {
protected:
    void TearDown() override
    {
        FH_Reset();
        FileLayerTest::TearDown();
    }

    void Make(const std::string &rest)
    {
        std::string path = base + rest;
        std::filesystem::create_directories(path.substr(0, path.rfind('/')));
        Wad_WriteText(path, rest);
    }

    // The found path without the base directory, or "(none)".
    std::string Find(const char *name)
    {
        char found[256] = "x";
        if (!FH_Find(name, found)) {
            EXPECT_STREQ(found, "");
            return "(none)";
        }
        std::string path = found;
        return path.starts_with(base) ? path.substr(base.size()) : path;
    }

    int CountInBucket(const char *name)
    {
        int count = 0;
        for (const FileHashEntry *e = FH_Bucket(FH_Hash(name))->first; e; e = e->next)
            count += std::string(e->name) == name;
        return count;
    }

};

} // namespace

TEST(FileHashName, HashesTheLowerCasedStemWithCyclingOperations)
{
    struct Case {
        const char *name;
        uint32_t hash;
    } cases[] = {
        {"", 0},            {".md2", 0},      {"a", 97},         // 0 ^ 'a'
        {"ab", 290},        // 97 * 98 = 9506
        {"abc", 191},       // 9506 - 99 = 9407
        {"abcd", 219},      // 9407 ^ 100 = 9435
        {"ABCD.MD2", 219},  {"abcd.x.y", 219}, {"zzzzz", 288},   // 16-bit wrap
    };
    for (const Case &c : cases)
        EXPECT_EQ(FH_Hash(c.name), c.hash) << c.name;
}

TEST_F(FileHashTest, NestedRootsIndexOnceAndMatchThroughEitherRoot)
{
    Make("Models/Hi/x.md2");
    Make("Models/y.md2");
    Make("Other/x.md2");
    FH_Init("Models;Models\\Hi");
    EXPECT_EQ(CountInBucket("x.md2"), 1);  // Other is not a root
    struct Case {
        const char *name;
        const char *found;
    } cases[] = {
        {"x.md2", "Models/Hi/x.md2"},      // directly in the root Models/Hi
        {"Hi/x.md2", "Models/Hi/x.md2"},   // through the root Models
        {"hI\\X.Md2", "Models/Hi/x.md2"},  // case-blind, either separator
        {"y.md2", "Models/y.md2"},
        {"Models/Hi/x.md2", "(none)"},     // relative to the roots, not the base
        {"Lo/x.md2", "(none)"},
        {"Hi/y.md2", "(none)"},
        {"Other/x.md2", "(none)"},
        {"z.md2", "(none)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Find(c.name), c.found) << c.name;
}

TEST_F(FileHashTest, FirstRootAndSortedDirectoryOrderWin)
{
    Make("B/same.md2");
    Make("A/same.md2");
    Make("A/m/deep.md2");
    Make("B/m/deep.md2");
    FH_Init("B;A");
    EXPECT_EQ(Find("same.md2"), "B/same.md2");
    EXPECT_EQ(Find("m/deep.md2"), "B/m/deep.md2");
    FH_Init("A");
    EXPECT_EQ(Find("same.md2"), "A/same.md2");  // the old roots are gone
    EXPECT_EQ(Find("m/deep.md2"), "A/m/deep.md2");

    // Q's scan adds Q/a before Q/b; naming Q/b first as a root changes nothing.
    Make("Q/b/twice.md2");
    Make("Q/a/twice.md2");
    FH_Init("Q;Q/b;Q/a");
    EXPECT_EQ(Find("twice.md2"), "Q/a/twice.md2");
    EXPECT_EQ(CountInBucket("twice.md2"), 2);
}

TEST_F(FileHashTest, NamesSharingABucketAreToldApart)
{
    Make("R/a.md2");
    Make("R/a.png");
    Make("R/A.pcx");
    FH_Init("R");
    ASSERT_EQ(FH_Hash("a.md2"), FH_Hash("a.png"));
    EXPECT_EQ(Find("a.md2"), "R/a.md2");
    EXPECT_EQ(Find("a.png"), "R/a.png");
    EXPECT_EQ(Find("a.PCX"), "R/A.pcx");
    EXPECT_EQ(Find("a.tga"), "(none)");
}

TEST_F(FileHashTest, AbsolutePathsAreOnlyChecked)
{
    Make("R/there.md2");
    FH_Init("R");
    std::string there = base + "R/there.md2";
    EXPECT_EQ(Find(there.c_str()), "R/there.md2");
    EXPECT_EQ(Find((base + "R/missing.md2").c_str()), "(none)");
    EXPECT_EQ(Find("/there.md2"), "(none)");  // absolute: the hash is not asked
}

TEST_F(FileHashTest, RootsOutsideTheBaseAndOddLists)
{
    TempDir outside;
    std::filesystem::create_directories(outside.path + "/Skins");
    Wad_WriteText(outside.path + "/Skins/skin.png", "s");
    Make("R/r.md2");
    FH_Init((";;" + outside.path + "/Skins;;R;").c_str());
    char found[256];
    ASSERT_EQ(FH_Find("skin.png", found), 1);
    EXPECT_EQ(std::string(found), outside.path + "/Skins/skin.png");
    EXPECT_EQ(Find("r.md2"), "R/r.md2");
    FH_Init("");
    EXPECT_EQ(Find("r.md2"), "(none)");
    EXPECT_EQ(FH_DirCount(), 0);
    FH_Init(nullptr);
    EXPECT_EQ(FH_DirCount(), 0);
}

// Roots named in another case than on disk are walked all the same; the
// path found opens, since real files are matched case-blind.
TEST_F(FileHashTest, RootsInAnotherCase)
{
    Make("Models/Hi/x.md2");
    FH_Init("models;MODELS/hI");
    char found[256];
    ASSERT_EQ(FH_Find("X.md2", found), 1);
    EXPECT_EQ(std::string(found), base + "models/Hi/x.md2");
    EXPECT_EQ(F_Exists(found), 1);
    EXPECT_EQ(CountInBucket("x.md2"), 1);
}

// Four thousand files in nested folders; every one is found by its own
// relative path, and all of them again after the tree is deleted.
TEST_F(FileHashTest, ThousandsOfFilesAreFoundWithoutTheDisk)
{
    const int folders = 40, perFolder = 100;
    auto relative = [](int f, int i) {
        return "d" + std::to_string(f % 8) + "/s" + std::to_string(f) + "/f" +
               std::to_string(i) + (i % 2 ? ".md2" : ".png");
    };
    for (int f = 0; f < folders; f++)
        for (int i = 0; i < perFolder; i++)
            Make("Root/" + relative(f, i));
    FH_Init("Root");
    std::filesystem::remove_all(base + "Root");
    int found = 0;
    for (int f = 0; f < folders; f++) {
        for (int i = 0; i < perFolder; i++) {
            std::string name = relative(f, i);
            found += Find(name.c_str()) == "Root/" + name;
            std::string bare = name.substr(name.find('/') + 1);  // s<f>/f<i>...
            found += Find(bare.c_str()) == "(none)";
        }
    }
    EXPECT_EQ(found, 2 * folders * perFolder);
    EXPECT_EQ(FH_DirCount(), 1 + 8 + folders);
}
