// The lump directory: lookups, marker groups, single-lump files, malformed
// WADs, removal and reset with the cache, the auxiliary WAD, start-up order,
// identification, the map listing and the Freedoom WADs.
#include "core/fs_dir.h"
#include "core/fs_vfile.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

#include "fixtures/console_capture.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Zone memory and a base directory in a fresh temporary folder; the
// directory is emptied again afterwards.
class WadTest : public testing::Test {
protected:
    // Each test starts with an empty directory, which is why the tests can state lump and file
    // numbers outright, counting from 0.
    void SetUp() override { sandbox.Begin(temp.path); }
    void TearDown() override { sandbox.End(); }

    std::string Write(const std::string &name, const char *id, const std::vector<WadLump> &lumps)
    {
        std::string path = temp.File(name);
        Wad_Write(path, id, lumps);
        return path;
    }

    // W_AddFile with its printed output kept in output.
    int32_t Add(const std::string &path, int32_t allowAgain = 0)
    {
        // Yields 1 when the file was loaded, and 0 when it was refused or is already registered
        // and allowAgain is 0.
        return Wad_AddQuietly(path, allowAgain, &output);
    }

    TempDir temp;
    FileLayerSandbox sandbox;
    std::string output;
};

// The number must be valid: W_GetLumpInfo returns null outside the directory, and that is not
// checked here.
std::string LumpName(int32_t lump)
{
    return std::string(W_GetLumpInfo(lump)->name);
}

// Leaves non-zero bytes in the stack below the caller, where uninitialised
// locals of the next calls would pick them up.
[[gnu::noinline]] void DirtyStack()
{
    // Volatile, so that the writes are kept although nothing reads them.
    volatile char junk[16384];
    for (size_t i = 0; i < sizeof(junk); i++)
        junk[i] = 'X';
}

// Caching with TAG_CACHE makes the block purgable, even one that was static before, so the bytes
// are copied out at once. It suits lumps with data only, since an empty lump caches as null.
std::string LumpText(int32_t lump)
{
    return std::string((const char *)W_CacheLumpNum(lump, TAG_CACHE), (size_t)W_LumpLength(lump));
}

// The primary directory as names, with the group number after each grouped lump.
std::string LumpNames()
{
    std::string names;
    for (int32_t i = 0; i < W_NumLumps(); i++) {
        const LumpInfo *lump = W_GetLumpInfo(i);
        names += (names.empty() ? "" : " ") + std::string(lump->name);
        // Group 0 means outside any group. The start and end markers have it too, so a merged
        // group reads like "F_START A:1 X:1 F_END".
        if (lump->group)
            names += ":" + std::to_string(lump->group);
    }
    return names;
}

// The data of each lump names both its file and itself: prefix "s" and lump PLAYPAL give
// "sPLAYPAL". A lump that reads another one's data after a move is thus noticed.
std::vector<WadLump> Lumps(const std::vector<std::string> &names, const std::string &prefix)
{
    std::vector<WadLump> lumps = Wad_EmptyLumps(names);
    for (WadLump &lump : lumps)
        lump.data = prefix + lump.name;
    return lumps;
}

} // namespace

TEST_F(WadTest, LastLoadedFileWins)
{
    ASSERT_EQ(Add(Write("a.wad", "PWAD", {{"PLAYPAL", "from a"}, {"ONLYA", "a"}})), 1);
    ASSERT_EQ(Add(Write("b.wad", "PWAD", {{"PLAYPAL", "from b"}})), 1);
    // a.wad supplies lumps 0 and 1 and b.wad lump 2, so of two equal names the higher number wins.
    EXPECT_EQ(W_CheckNumForName("PLAYPAL"), 2);
    // Lump data has no terminating zero, so the length is given.
    EXPECT_EQ(std::string((const char *)W_CacheLumpName("PLAYPAL", TAG_CACHE), 6), "from b");
    EXPECT_EQ(W_CheckNumForName("ONLYA"), 1);
    EXPECT_EQ(W_NumFiles(), 2);
}

TEST_F(WadTest, NamesCompareUpperCasedOverEightCharacters)
{
    ASSERT_EQ(Add(Write("n.wad", "PWAD", {{"PLAYPAL", "upper"}, {"playpal", "lower"},
                                          {"LONGNAME", "long"}, {"E1M1", "map"}})), 1);
    EXPECT_EQ(W_CheckNumForName("playpal"), 0);  // the lower-case lump is never found
    EXPECT_EQ(W_CheckNumForName("PlayPal"), 0);
    EXPECT_EQ(W_CheckNumForName("longname"), 2);
    EXPECT_EQ(W_CheckNumForName("LONGNAMEXYZ"), 2);  // cut to 8
    // A shorter name is no prefix match: seven characters do not find an eight-character lump.
    EXPECT_EQ(W_CheckNumForName("LONGNAM"), -1);
    EXPECT_EQ(W_CheckNumForName("E1M"), -1);
    EXPECT_EQ(W_CheckNumForName(""), -1);
    EXPECT_EQ(W_CheckNumForName(nullptr), -1);
    EXPECT_EQ(LumpName(2), "LONGNAME");
}

TEST_F(WadTest, MarkerGroupsMergeAcrossFiles)
{
    // The files of a case are loaded in order and directory is the expected result. Lumps of a
    // later group move in before the end marker of the earlier one, and the later group's own
    // markers are dropped.
    struct Case {
        const char *what;
        std::vector<std::vector<std::string>> files;  // first one is an IWAD
        std::string directory;
        // What the last file still owns after the merge. In the first case it brings four lumps
        // but only X and Y stay, so 2. With no earlier group to join, all four are kept.
        int32_t lastNumLumps;
    } cases[] = {
        {"flats before the earlier F_END",
         {{"F_START", "A", "F_END", "Z"}, {"F_START", "X", "Y", "F_END"}},
         "F_START A:1 X:1 Y:1 F_END Z", 2},
        {"FF_ markers",
         {{"F_START", "A", "F_END"}, {"FF_START", "X", "FF_END"}},
         "F_START A:1 X:1 F_END", 1},
        {"no earlier group: appended with its markers",
         {{"PLAYPAL"}, {"F_START", "X", "Y", "F_END"}},
         "PLAYPAL F_START X:1 Y:1 F_END", 4},
        {"sprites",
         {{"S_START", "TROOA1", "S_END", "F_START", "F_END"}, {"SS_START", "POSSA1", "S_END", "P"}},
         "S_START TROOA1:2 POSSA1:2 S_END F_START F_END P", 2},
        {"only its own end marker closes a group",
         {{"PLAYPAL"}, {"f_start", "X", "S_END", "F1_END", "Y", "f_end"}},
         "PLAYPAL f_start X:1 S_END:1 F1_END:1 Y:1 f_end", 6},
        {"an unclosed start marker drops the rest",
         {{"PLAYPAL"}, {"A", "F_START", "X", "F1_END", "B"}},
         "PLAYPAL A", 1},
        {"two groups in one file",
         {{"PLAYPAL"}, {"F_START", "X", "F_END", "M", "FF_START", "Y", "FF_END"}},
         "PLAYPAL F_START X:1 Y:1 F_END M", 5},
    };
    // Runs on across the cases, so every file gets a name of its own. That name is also the data
    // prefix.
    int files = 0;
    for (const Case &c : cases) {
        for (size_t i = 0; i < c.files.size(); i++) {
            std::string name = "g" + std::to_string(files++) + ".wad";
            ASSERT_EQ(Add(Write(name, i ? "PWAD" : "IWAD", Lumps(c.files[i], name))), 1) << c.what;
        }
        EXPECT_EQ(LumpNames(), c.directory) << c.what;
        // The count must shrink along with the dropped markers. In the case with two groups, the
        // first group's markers stay and those of the second go, leaving 5 of 7 lumps.
        EXPECT_EQ(W_File(W_NumFiles() - 1)->numLumps, c.lastNumLumps) << c.what;
        // Every lump still reads its own data after the moves.
        for (int32_t i = 0; i < W_NumLumps(); i++)
            EXPECT_NE(LumpText(i).find(LumpName(i)), std::string::npos) << c.what << " " << i;
        // Empties the directory, so that the next case starts again at lump 0 and its IWAD is the
        // first file.
        StdoutOf(W_Shutdown);
    }
}

TEST_F(WadTest, OtherFilesBecomeOneLumpNamedAfterTheFile)
{
    // The folder's extension takes part in the naming. Patches.3 drops the first three characters
    // of the file name, so abcdef.lmp becomes DEF, while Plain.x has no number there and gives
    // ABCDEF.
    ASSERT_EQ(mkdir(temp.File("Patches.3").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(temp.File("Plain.x").c_str(), 0777), 0);
    struct Case {
        const char *file;
        const char *lump;
    } cases[] = {
        {"foo.lmp", "FOO"},
        {"averyverylongname.txt", "AVERYVER"},
        {"noextension", "NOEXTENS"},
        {"Patches.3/abcdef.lmp", "DEF"},
        {"Plain.x/abcdef.lmp", "ABCDEF"},
        {"two.dots.lmp", "TWO"},
    };
    // The files stay loaded from case to case and each adds exactly one lump, so this is the
    // number the next one must get.
    int32_t lump = 0;
    for (const Case &c : cases) {
        Wad_WriteText(temp.File(c.file), std::string("data of ") + c.file);
        // Has to come right before the load. A name such as FOO fills only part of the name field,
        // and stack junk in the rest would make the comparisons below fail.
        DirtyStack();
        ASSERT_EQ(Add(temp.File(c.file)), 1) << c.file;
        EXPECT_EQ(LumpName(lump), c.lump) << c.file;
        EXPECT_EQ(W_CheckNumForName(c.lump), lump) << c.file;
        // The whole file is the lump, without a header in front.
        EXPECT_EQ(W_GetLumpInfo(lump)->position, 0);
        EXPECT_EQ(LumpText(lump), std::string("data of ") + c.file);
        lump++;
    }
}

TEST_F(WadTest, AWadBringsItsGwaAlong)
{
    std::string wad = Write("bar.wad", "PWAD", {{"MAP01", "m"}});
    Write("bar.gwa", "PWAD", {{"GL_MAP01", "gl"}});
    // Both files must be on disk by now, since a single call loads the pair.
    ASSERT_EQ(Add(wad), 1);
    EXPECT_EQ(W_NumFiles(), 2);
    EXPECT_EQ(LumpNames(), "MAP01 GL_MAP01");
    EXPECT_EQ(Add(temp.File("bar.gwa")), 0);  // already loaded with it
}

TEST_F(WadTest, UnknownIdIsFatal)
{
    std::string path = Write("bad.wad", "JUNK", {{"A", "a"}});
    // The call runs in a child process, so its fatal exit leaves the directory of this process as
    // it was. The text is matched as a regular expression against the error output.
    EXPECT_DEATH(W_AddFile(path.c_str(), 0), "Wad file .*bad.wad doesn't have IWAD or PWAD id");
}

TEST_F(WadTest, MalformedWadsAreRefusedWithoutAddingAnything)
{
    std::vector<uint8_t> good = Wad_Build("PWAD", {{"FIRST", "0123456789"}, {"SECOND", "abcdef"}});
    const int32_t size = (int32_t)good.size();
    // Each spoil function damages one thing in a copy of the good file. The lump count is at byte
    // 4 and the directory offset at byte 8. Within a directory entry the position comes first and
    // the size 4 bytes later.
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> spoil;
        const char *problem;
    } cases[] = {
        {"short header", [](std::vector<uint8_t> &b) { b.resize(8); }, "shorter than a WAD header"},
        {"empty file", [](std::vector<uint8_t> &b) { b.clear(); }, "shorter than a WAD header"},
        {"negative count", [](std::vector<uint8_t> &b) { Wad_PutInt32(b, 4, -1); }, "lump count -1"},
        {"huge count", [](std::vector<uint8_t> &b) { Wad_PutInt32(b, 4, INT32_MAX); }, "lump count"},
        {"count past the end", [](std::vector<uint8_t> &b) { Wad_PutInt32(b, 4, 1000000); },
         "directory of 1000000 lumps"},
        {"negative directory", [](std::vector<uint8_t> &b) { Wad_PutInt32(b, 8, -16); }, "lies outside"},
        {"directory at the end", [size](std::vector<uint8_t> &b) { Wad_PutInt32(b, 8, size); },
         "lies outside"},
        {"directory offset overflowing", [](std::vector<uint8_t> &b) { Wad_PutInt32(b, 8, INT32_MAX - 8); },
         "lies outside"},
        {"negative lump size",
         [](std::vector<uint8_t> &b) { Wad_PutInt32(b, Wad_EntryOffset(b, 1) + 4, -1); },
         "lump 1 has the negative size -1"},
        {"negative lump position",
         [](std::vector<uint8_t> &b) { Wad_PutInt32(b, Wad_EntryOffset(b, 0), -4); },
         "lump 0 at -4 lies outside"},
        {"lump past the end",
         [size](std::vector<uint8_t> &b) { Wad_PutInt32(b, Wad_EntryOffset(b, 1), size - 1); },
         "lump 1 at"},
        {"lump position and size overflowing",
         [](std::vector<uint8_t> &b) {
             // Both values are 2147483392. Added in 32 bits they would wrap to -512, which looks
             // smaller than any file, so the bounds check must not rely on such a sum.
             Wad_PutInt32(b, Wad_EntryOffset(b, 1), 0x7FFFFF00);
             Wad_PutInt32(b, Wad_EntryOffset(b, 1) + 4, 0x7FFFFF00);
         },
         "lump 1 at 2147483392 lies outside"},
    };
    // Gives the counts a known state: one file and one lump, which must still be exactly that
    // after every refusal.
    ASSERT_EQ(Add(Write("keep.wad", "IWAD", {{"KEEP", "k"}})), 1);
    std::string path = temp.File("spoilt.wad");
    for (const Case &c : cases) {
        // A fresh copy for each case, so that damage from one does not hide the next.
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        Wad_WriteBytes(path, bytes);
        EXPECT_EQ(Add(path), 0) << c.what;
        EXPECT_NE(output.find("W_AddFile: spoilt.wad: "), std::string::npos) << c.what << ": " << output;
        EXPECT_NE(output.find(c.problem), std::string::npos) << c.what << ": " << output;
        EXPECT_EQ(W_NumLumps(), 1) << c.what;
        EXPECT_EQ(W_NumFiles(), 1) << c.what;
    }
    // Not even registered: once mended, the same file loads.
    Wad_WriteBytes(path, good);
    EXPECT_EQ(Add(path), 1);
    EXPECT_EQ(LumpNames(), "KEEP FIRST SECOND");
}

TEST_F(WadTest, EmptyLumpsMayHaveAnyPosition)
{
    std::vector<uint8_t> bytes = Wad_Build("PWAD", {{"F_START", ""}, {"DATA", "d"}, {"F_END", ""}});
    // Entries 0 and 2 are the markers, with size 0. A negative position is refused for a lump with
    // data, but here there is nothing to read, so the position does not matter.
    Wad_PutInt32(bytes, Wad_EntryOffset(bytes, 0), -7);
    Wad_PutInt32(bytes, Wad_EntryOffset(bytes, 2), INT32_MAX);
    Wad_WriteBytes(temp.File("markers.wad"), bytes);
    ASSERT_EQ(Add(temp.File("markers.wad")), 1);
    EXPECT_EQ(LumpNames(), "F_START DATA:1 F_END");
    EXPECT_EQ(W_CacheLumpNum(0, TAG_CACHE), nullptr);  // no data, and no read
}

TEST_F(WadTest, RuntimeFilesResetThenPurgeLeavesACleanHeap)
{
    std::string start = Write("start.wad", "IWAD", Lumps({"F_START", "FLAT0", "F_END", "PLAYPAL"}, "s"));
    // The list ends with a null pointer. It points into the string above, which has to outlive the
    // call.
    const char *files[] = {start.c_str(), nullptr};
    StdoutOf([&] { W_InitMultipleFiles(files, nullptr); });
    // Draws the line between start-up and runtime: files added from here on carry WADF_RUNTIME,
    // and those are the ones W_Reset takes out.
    W_EndStartup();
    const std::string startup = LumpNames();
    std::vector<void *> removedStatic;
    for (int i = 1; i <= 3; i++) {
        std::string name = "run" + std::to_string(i) + ".wad";
        std::string lump = "R" + std::to_string(i);
        // Each file adds one flat that joins the group in the middle and one lump at the end, so
        // loading and reset both shift the lumps in between.
        ASSERT_EQ(Add(Write(name, "PWAD", Lumps({"F_START", "FLAT" + std::to_string(i), "F_END", lump}, "r"))), 1);
        EXPECT_TRUE(W_File(i)->flags & WADF_RUNTIME);
        W_CacheLumpName(lump.c_str(), TAG_CACHE);
        // The test holds on to these static blocks, as a running game might, so the reset cannot
        // simply free them.
        removedStatic.push_back(W_CacheLumpName(("FLAT" + std::to_string(i)).c_str(), TAG_STATIC));
    }
    EXPECT_EQ(LumpNames(), "F_START FLAT0:1 FLAT1:1 FLAT2:1 FLAT3:1 F_END PLAYPAL R1 R2 R3");
    // Cached at its shifted number. The three flats moved PLAYPAL from 3 to 6, and the reset takes
    // it back to 3 with its cached block.
    W_CacheLumpName("PLAYPAL", TAG_CACHE);
    W_CacheLumpName("FLAT0", TAG_CACHE);

    W_Reset();
    EXPECT_EQ(W_NumFiles(), 1);
    EXPECT_EQ(LumpNames(), startup);
    for (size_t i = 0; i < removedStatic.size(); i++) {
        // Still valid, without an owner, until the map data goes.
        EXPECT_EQ(Z_GetTag(removedStatic[i]), TAG_MAP);
        // Six characters are the whole lump, such as "rFLAT1", so the data survived although its
        // file is gone.
        EXPECT_EQ(std::string((const char *)removedStatic[i], 6), "rFLAT" + std::to_string(i + 1));
    }
    Z_FreeTags(TAG_MAP, INT32_MAX);  // the map data and every purgable block
    Z_CheckHeap();
    // The purge freed the cached block, so this must read from the file again. A slot not cleared
    // by the purge would hand out freed memory.
    EXPECT_EQ(LumpText(W_GetNumForName("PLAYPAL")), "sPLAYPAL");
    EXPECT_EQ(LumpText(W_GetNumForName("FLAT0")), "sFLAT0");
    Z_CheckHeap();
}

TEST_F(WadTest, CachedLumpsThatMoveKeepTheirSlots)
{
    // F_START, A, F_END and AFTER get the numbers 0 to 3.
    ASSERT_EQ(Add(Write("iwad.wad", "IWAD", Lumps({"F_START", "A", "F_END", "AFTER"}, "i"))), 1);
    W_CacheLumpNum(3, TAG_CACHE);
    // F_END and AFTER are both cached. The two flats of the next file push them from 2 and 3 to 4
    // and 5.
    W_CacheLumpNum(2, TAG_CACHE);
    ASSERT_EQ(Add(Write("flats.wad", "PWAD", Lumps({"F_START", "X", "Y", "F_END"}, "p"))), 1);
    ASSERT_EQ(LumpName(5), "AFTER");
    // Purging a block clears the slot that its owner pointer names. Had that pointer stayed with
    // slot 3 or 2 after the move, slots 4 and 5 would keep addresses of freed blocks.
    Z_FreeTags(TAG_PURGABLE, INT32_MAX);  // clears the slots the blocks now belong to
    EXPECT_EQ(LumpText(5), "iAFTER");
    // Number 3 is now Y of flats.wad. Its cached block goes away with the file, and slot 3 passes
    // to AFTER, which was cached again by the read above.
    W_CacheLumpNum(3, TAG_CACHE);
    ASSERT_EQ(W_RemoveFile(temp.File("flats.wad").c_str()), 1);
    ASSERT_EQ(LumpName(3), "AFTER");
    Z_FreeTags(TAG_PURGABLE, INT32_MAX);
    EXPECT_EQ(LumpText(3), "iAFTER");
    Z_CheckHeap();
}

TEST_F(WadTest, RemoveFileByItsPathAndTheRegistry)
{
    std::string keep = Write("keep.wad", "IWAD", Lumps({"F_START", "A", "F_END"}, "k"));
    std::string gone = Write("Gone.wad", "PWAD", Lumps({"B", "FF_START", "X", "FF_END"}, "g"));
    std::string late = Write("late.wad", "PWAD", Lumps({"S_START", "C", "S_END"}, "l"));
    ASSERT_EQ(Add(keep), 1);
    ASSERT_EQ(Add(gone), 1);
    ASSERT_EQ(Add(late), 1);
    // The same path in capitals and with backslashes must still match, so neither case nor the
    // kind of slash counts when a file is looked up for removal.
    std::string shouted = gone;
    for (char &c : shouted)
        c = (char)toupper((unsigned char)c);
    std::replace(shouted.begin(), shouted.end(), '/', '\\');
    EXPECT_EQ(W_RemoveFile(shouted.c_str()), 1);
    EXPECT_EQ(W_RemoveFile(gone.c_str()), 0);
    EXPECT_EQ(LumpNames(), "F_START A:1 F_END S_START C:2 S_END");
    // Removing X and B moves C from 6 to 4, and it must still read from its own file.
    EXPECT_EQ(LumpText(4), "lC");

    EXPECT_EQ(Add(gone), 0);     // the registry remembers it
    EXPECT_EQ(Add(gone, 1), 1);  // the load command may load it again
    // Loaded again, the file counts as the newest: X rejoins the flats, but B now comes after the
    // lumps of late.wad.
    EXPECT_EQ(LumpNames(), "F_START A:1 X:1 F_END S_START C:2 S_END B");
}

TEST_F(WadTest, ResetKeepsAStartupFileLoadedAgainAtRuntime)
{
    std::string wad = Write("twice.wad", "IWAD", {{"ONE", "1"}});
    const char *files[] = {wad.c_str(), nullptr};
    StdoutOf([&] { W_InitMultipleFiles(files, nullptr); });
    W_EndStartup();
    // Adds a second entry with the same path, this time marked as runtime.
    ASSERT_EQ(Add(wad, 1), 1);
    EXPECT_EQ(W_NumLumps(), 2);
    W_Reset();
    // As both entries share one path, the reset has to go by the runtime flag. Going by the path
    // would lose the start-up file as well.
    ASSERT_EQ(W_NumFiles(), 1);
    EXPECT_FALSE(W_File(0)->flags & WADF_RUNTIME);
    EXPECT_EQ(LumpText(0), "1");
}

TEST_F(WadTest, CacheTagsNamesAndSections)
{
    ASSERT_EQ(Add(Write("c.wad", "PWAD", {{"LONGNAME", "0123456789"}, {"EMPTY", ""}})), 1);
    // With this tag the result is the lump's name and not its data.
    EXPECT_STREQ((const char *)W_CacheLumpNum(0, TAG_LUMPNAME), "LONGNAME");
    void *data = W_CacheLumpNum(0, TAG_STATIC);
    // A lump already in memory is not read twice: the same block comes back and merely takes the
    // tag of the latest request.
    EXPECT_EQ(W_CacheLumpNum(0, TAG_CACHE), data);
    EXPECT_EQ(Z_GetTag(data), TAG_CACHE);
    W_ChangeCacheTag(0, TAG_STATIC);
    EXPECT_EQ(Z_GetTag(data), TAG_STATIC);
    W_ChangeCacheTag(99, TAG_CACHE);  // nothing there: nothing happens
    EXPECT_EQ(W_CacheLumpNum(1, TAG_CACHE), nullptr);
    char part[5] = {0};
    // Four bytes from offset 3 of "0123456789". The fifth byte of the buffer stays 0 and ends the
    // string.
    W_ReadLumpSection(0, part, 3, 4);
    EXPECT_STREQ(part, "3456");
    EXPECT_EQ(W_GetLumpInfo(2), nullptr);
    EXPECT_EQ(W_GetLumpInfo(-1), nullptr);
    EXPECT_EQ(W_LumpFromIWAD(2), 0);
}

TEST_F(WadTest, BadNumbersAndMissingNamesAreFatal)
{
    ASSERT_EQ(Add(Write("f.wad", "PWAD", {{"ONE", "0123"}})), 1);
    // Static, so that the lambdas can use it without capturing anything.
    static char buffer[16];
    struct Case {
        std::function<void()> run;
        const char *message;
    } cases[] = {
        {[] { W_GetNumForName("NOPE"); }, "W_GetNumForName: NOPE not found!"},
        {[] { W_LumpLength(1); }, "W_LumpLength: 1 >= numlumps"},
        {[] { W_LumpLength(-1); }, "W_LumpLength: -1 >= numlumps"},
        {[] { W_ReadLump(5, buffer); }, "W_ReadLump: 5 >= numlumps"},
        {[] { W_CacheLumpNum(-1, TAG_CACHE); }, "W_CacheLumpNum: -1 >= numlumps"},
        {[] { W_CacheLumpName("NOPE", TAG_CACHE); }, "W_GetNumForName: NOPE not found!"},
        {[] { W_LumpSourceFile(7); }, "W_LumpSourceFile: Bad lump number: 7."},
        {[] { W_ReadLumpSection(0, buffer, 2, 8); }, "W_ReadLumpSection: only read 2 of 8 on lump 0"},
        {[] { W_LumpLength(AUX_LUMP_BASE); }, "W_UseAuxiliary: WAD not opened."},
    };
    // Each call dies in its own child process, so all cases see the same directory with the single
    // lump 0. The section case asks for 8 bytes from offset 2 of a 4-byte lump and gets 2.
    for (const Case &c : cases)
        EXPECT_DEATH(c.run(), c.message);
}

TEST_F(WadTest, AuxiliaryDirectory)
{
    ASSERT_EQ(Add(Write("main.wad", "IWAD", {{"PLAYPAL", "main"}})), 1);
    std::string aux = Write("aux.wad", "PWAD", {{"PLAYPAL", "auxp"}, {"F_START", ""}, {"OTHER", "other"}});
    EXPECT_EQ(W_OpenAuxiliary(aux.c_str()), AUX_LUMP_BASE);
    // Opening also selects the auxiliary directory, so the name is found there although the
    // primary one has it too.
    EXPECT_EQ(W_CheckNumForName("PLAYPAL"), AUX_LUMP_BASE);
    EXPECT_EQ(W_CheckNumForName("OTHER"), AUX_LUMP_BASE + 2);  // no marker groups here
    EXPECT_EQ(LumpText(AUX_LUMP_BASE + 2), "other");
    EXPECT_STREQ(W_LumpSourceFile(AUX_LUMP_BASE)->path, "");
    EXPECT_EQ(W_LumpFromIWAD(AUX_LUMP_BASE), 0);

    // A primary number reads the primary lump, whatever was selected before.
    char text[5] = {0};
    W_CheckNumForName("OTHER");
    // A number below AUX_LUMP_BASE selects the primary directory and leaves it selected, which the
    // next lookup shows.
    W_ReadLump(0, text);
    EXPECT_STREQ(text, "main");
    EXPECT_EQ(W_CheckNumForName("OTHER"), -1);  // lookups follow the selection
    EXPECT_STREQ(W_LumpSourceFile(0)->path, temp.File("main.wad").c_str());
    EXPECT_EQ(W_LumpFromIWAD(0), 1);

    // A runtime load goes into the primary directory even with the auxiliary selected.
    W_LumpLength(AUX_LUMP_BASE);
    // The length query just above is made only for its side effect of selecting the auxiliary
    // directory.
    ASSERT_EQ(Add(Write("more.wad", "PWAD", {{"MORE", "m"}})), 1);
    EXPECT_EQ(W_NumLumps(), 2);
    // The load leaves the selection alone, so the new lump cannot be found by name until a primary
    // number is used.
    EXPECT_EQ(W_CheckNumForName("MORE"), -1);
    W_LumpLength(0);
    EXPECT_EQ(W_CheckNumForName("MORE"), 1);

    std::string second = Write("aux2.wad", "IWAD", {{"SECOND", "2"}});
    // Only one auxiliary WAD is open at a time: the second takes over the same numbers and the
    // lumps of the first are gone.
    EXPECT_EQ(W_OpenAuxiliary(second.c_str()), AUX_LUMP_BASE);
    EXPECT_EQ(W_CheckNumForName("SECOND"), AUX_LUMP_BASE);
    EXPECT_EQ(W_CheckNumForName("OTHER"), -1);
    // The message gives the number without the base, so AUX_LUMP_BASE + 1 appears as 1.
    EXPECT_DEATH(W_LumpLength(AUX_LUMP_BASE + 1), "W_LumpLength: 1 >= numlumps");
}

TEST_F(WadTest, AuxiliaryFailuresAreFatal)
{
    // W_AddFile takes a file with the KWAD id, but the auxiliary directory does not.
    std::string kwad = Write("k.wad", "KWAD", {{"A", "a"}});
    std::vector<uint8_t> bytes = Wad_Build("PWAD", {{"A", "a"}});
    // Sets the lump count to -3. W_AddFile merely refuses a file like this and returns 0, while
    // here it ends the program.
    Wad_PutInt32(bytes, 4, -3);
    Wad_WriteBytes(temp.File("broken.wad"), bytes);
    EXPECT_DEATH(W_OpenAuxiliary(temp.File("missing.wad").c_str()), "W_OpenAuxiliary: .*missing.wad not found.");
    EXPECT_DEATH(W_OpenAuxiliary(kwad.c_str()), "Wad file .*k.wad doesn't have IWAD or PWAD id");
    EXPECT_DEATH(W_OpenAuxiliary(temp.File("broken.wad").c_str()), "W_OpenAuxiliary: .*broken.wad: the lump count -3");
}

TEST_F(WadTest, StartupLoadsIWADsFirst)
{
    std::string pwad = Write("p.wad", "PWAD", {{"PLAYPAL", "p"}});
    std::string iwad = Write("i.wad", "IWAD", {{"PLAYPAL", "i"}, {"MAP01", "m"}});
    std::string missing = temp.File("missing.wad");
    // The IWAD is listed last on purpose, and the missing file in the middle is skipped without
    // being fatal.
    const char *files[] = {pwad.c_str(), missing.c_str(), iwad.c_str(), nullptr};
    StdoutOf([&] { W_InitMultipleFiles(files, nullptr); });
    ASSERT_EQ(W_NumFiles(), 2);
    EXPECT_EQ(W_File(0)->path, iwad);
    // The PWAD is loaded after the IWAD, so its PLAYPAL wins whatever the order of the list.
    EXPECT_EQ(LumpText(W_GetNumForName("PLAYPAL")), "p");
    EXPECT_FALSE(W_File(1)->flags & WADF_RUNTIME);
}

TEST_F(WadTest, StartupTakesAnIWADCandidateWhenNoneIsListed)
{
    std::string pwad = Write("p.wad", "PWAD", {{"PLAYPAL", "p"}});
    std::string iwad = Write("cand.wad", "IWAD", {{"MAP01", "m"}});
    std::string other = Write("other.wad", "IWAD", {{"MAP02", "m"}});
    std::string missing = temp.File("missing.wad");
    const char *files[] = {pwad.c_str(), nullptr};
    // Tried in order until one can be used: the missing file is passed over, cand.wad is taken and
    // other.wad is never loaded.
    const char *candidates[] = {missing.c_str(), iwad.c_str(), other.c_str(), nullptr};
    StdoutOf([&] { W_InitMultipleFiles(files, candidates); });
    EXPECT_EQ(LumpNames(), "MAP01 PLAYPAL");
}

TEST_F(WadTest, StartupWithoutIWADOrLumpsIsFatal)
{
    std::string pwad = Write("p.wad", "PWAD", {{"PLAYPAL", "p"}});
    std::string empty = Write("empty.wad", "IWAD", {});
    const char *withoutIWAD[] = {pwad.c_str(), nullptr};
    // This file passes the IWAD check and fails later, because the directory is still empty after
    // loading.
    const char *withoutLumps[] = {empty.c_str(), nullptr};
    // The environment variable is set inside the child process, so later tests do not see it.
    EXPECT_DEATH(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);  // nobody to answer: No
            W_InitMultipleFiles(withoutIWAD, nullptr);
        },
        "W_CheckIWAD: Init aborted.");
    EXPECT_DEATH(W_InitMultipleFiles(withoutLumps, nullptr), "W_InitMultipleFiles: no files found");
}

TEST_F(WadTest, IWADFlagsIdentificationAndFileNames)
{
    // The second name begins with a byte above 127, which shows that the identification adds name
    // characters as signed values.
    ASSERT_EQ(Add(Write("Iwad.wad", "IWAD", {{"AB", "1234"}, {"\xE9Z", "x"}})), 1);
    EXPECT_NE(output.find("  IWAD identification: "), std::string::npos);
    ASSERT_EQ(Add(Write("k.wad", "KWAD", {{"K", ""}})), 1);
    ASSERT_EQ(Add(Write("notiwad.gwa", "IWAD", {{"G", ""}})), 1);
    ASSERT_EQ(Add(Write("p1.wad", "PWAD", {{"P", ""}})), 1);
    ASSERT_EQ(Add(Write("Quellmar.wad", "PWAD", {{"Q", ""}})), 1);
    ASSERT_EQ(Add(Write("p2.wad", "PWAD", {{"P", ""}})), 1);
    std::vector<int> iwads;
    for (int32_t i = 0; i < W_NumFiles(); i++)
        iwads.push_back(W_File(i)->iwad);
    // The id alone does not decide: the KWAD file counts as an IWAD, while notiwad.gwa does not in
    // spite of its IWAD id.
    EXPECT_EQ(iwads, std::vector<int>({1, 1, 0, 0, 0, 0}));
    // Sizes 4 + 1, names 'A' + 'B' and (signed) 0xE9 + 'Z'.
    EXPECT_EQ(W_IWADIdentification(), 4 + 1 + 'A' + 'B' + (int)(signed char)0xE9 + 'Z');
    // An empty lump adds only its name, so file 1 gives 'K'. That value is not part of the sum
    // above, which covers Iwad.wad alone. Number 6 is one past the last file and gives 0.
    EXPECT_EQ(W_FileIdentification(1), 'K');
    EXPECT_EQ(W_FileIdentification(6), 0);
    EXPECT_EQ(W_LumpFromIWAD(0), 1);
    // Lump 3 is G from notiwad.gwa, which is not flagged as an IWAD.
    EXPECT_EQ(W_LumpFromIWAD(3), 0);

    char name[16] = "junk";
    W_GetIWADFileName(name, sizeof(name));
    EXPECT_STREQ(name, "IWAD.WAD");
    // IWAD.WAD needs 9 bytes with its terminator. In a buffer of 8 the result is an empty string
    // and not a shortened name.
    W_GetIWADFileName(name, 8);  // does not fit
    EXPECT_STREQ(name, "");
    char names[64] = "";
    W_GetPWADFileNames(names, sizeof(names), ';');
    // Quellmar.wad is a PWAD too but is left out of the list. The names keep their case, and no
    // separator follows the last one.
    EXPECT_STREQ(names, "p1.wad;p2.wad");
}

TEST_F(WadTest, PrintLoadedMapsInRunsPerFile)
{
    ASSERT_EQ(Add(Write("a.wad", "IWAD", Wad_EmptyLumps({"MAP01", "MAP02", "MAP03", "MAP04", "MAP05", "MAP06", "MAP99", "E1M1"}))), 1);
    // MAP04 now comes from b.wad, which splits the run of a.wad in two.
    ASSERT_EQ(Add(Write("b.wad", "PWAD", Wad_EmptyLumps({"MAP04", "E1M2", "E1M3", "E2M9"}))), 1);
    std::string out = StdoutOf(W_PrintLoadedMaps);
    // A run needs neighbouring maps from the same file. Three or more are joined by a hyphen and
    // two by a comma, and a gap starts a new line, as MAP99 and E2M9 show.
    EXPECT_EQ(out, "  MAP01-MAP03: a.wad\n"
                   "  MAP04: b.wad\n"
                   "  MAP05,MAP06: a.wad\n"
                   "  MAP99: a.wad\n"
                   "  E1M1: a.wad\n"
                   "  E1M2,E1M3: b.wad\n"
                   "  E2M9: b.wad\n");
}

TEST_F(WadTest, FreedoomWadsLoadWithTheirOwnDirectory)
{
    // With the variable set to 1 a missing file fails the test; otherwise the test is skipped.
    const char *require = getenv("QX_REQUIRE_FREEDOOM");
    for (const char *name : {"freedoom1.wad", "freedoom2.wad", "freedm.wad"}) {
        std::string path = std::string(QX_FREEDOOM_DIR) + "/" + name;
        std::string id;
        std::vector<WadEntryRead> entries;
        // The directory is read a second time by the test's own reader, which gives the values to
        // compare against.
        if (!Wad_ReadDirectory(path, id, entries)) {
            if (require && !std::strcmp(require, "1"))
                FAIL() << path << " is missing";
            // Leaves the whole test, so the files after a missing one are not tried.
            GTEST_SKIP() << path << " is missing (Scripts/fetch-freedoom.sh)";
        }
        ASSERT_EQ(Add(path), 1) << name;
        EXPECT_EQ(id, "IWAD");
        EXPECT_EQ(W_File(0)->iwad, 1);
        // Has to hold before the loop, which uses the same index for both lists. It also shows
        // that grouping neither drops nor adds lumps when a file is loaded on its own.
        ASSERT_EQ(W_NumLumps(), (int32_t)entries.size()) << name;
        for (int32_t i = 0; i < W_NumLumps(); i++) {
            const LumpInfo *lump = W_GetLumpInfo(i);
            ASSERT_EQ(std::string(lump->name), entries[(size_t)i].name) << name << " " << i;
            ASSERT_EQ(lump->position, entries[(size_t)i].position) << name << " " << i;
            ASSERT_EQ(lump->size, entries[(size_t)i].size) << name << " " << i;
        }
        EXPECT_GT(W_CheckNumForName("PLAYPAL"), 0);
        // The next file must become file 0 and start at lump 0 again.
        StdoutOf(W_Shutdown);
    }
}
