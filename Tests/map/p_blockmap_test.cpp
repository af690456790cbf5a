// The blockmap, the reject matrix and the polyobject and subsector
// blockmaps: malformed lumps, the cell iterators on a generated map (each
// line once per walk, polyobject lines first) and the subsector box search.
#include "map/p_blockmap.h"

#include "core/qx_main.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "fixtures/console_capture.h"
#include "fixtures/map_builder.h"
#include "fixtures/wad_builder.h"
#include "map/p_maps.h"
#include "map/p_think.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The lump in a block of exactly its size, so that a read past its end is
// a heap overflow.
struct ExactLump {
    // For no bytes, new still gives a pointer that is not null, so the empty case tests the length
    // and not a null check. The block is freed with the struct, which must therefore outlive any
    // use of a blockmap or reject matrix read in place from it.
    explicit ExactLump(const std::vector<uint8_t> &bytes)
        : data(new uint8_t[bytes.size()]), length(bytes.size())
    {
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // a length of 0.
        if (!bytes.empty())
            std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    std::unique_ptr<uint8_t[]> data;
    size_t length;
};

// Collects the indexes of the lines (or polyobjects) passed, and stops
// after a given number when that is not 0.
struct Collector {
    std::vector<int32_t> seen;
    // The size is compared after an index is added, so it is at least 1 and a 0 here never
    // matches.
    size_t stopAfter = 0;
};

// Returns 1 to go on and 0 to stop, as the iterators expect. The index is kept before the
// comparison: with stopAfter 2 the second line is still collected, then 2 != 2 gives 0.
int32_t CollectLine(Line *line, void *data)
{
    auto *collector = (Collector *)data;
    collector->seen.push_back(P_MapElementIndex(MAP_LINES, line));
    return collector->seen.size() != collector->stopAfter;
}

// The same contract as CollectLine, with the index taken from the polyobject array.
int32_t CollectPolyobj(Polyobj *polyobj, void *data)
{
    auto *collector = (Collector *)data;
    collector->seen.push_back(P_MapElementIndex(MAP_POLYOBJS, polyobj));
    return collector->seen.size() != collector->stopAfter;
}

// Used by the subsector box search, which stops on 0 in the same way.
int32_t CollectSubsector(Subsector *subsector, void *data)
{
    auto *collector = (Collector *)data;
    collector->seen.push_back(P_MapElementIndex(MAP_SUBSECTORS, subsector));
    return collector->seen.size() != collector->stopAfter;
}

// Takes a copy, so the collected order stays as it was. It serves the checks where the order of
// cells does not matter; duplicates remain and make the comparison fail.
std::vector<int32_t> Sorted(std::vector<int32_t> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

class BlockMap : public testing::Test {
protected:
    void SetUp() override
    {
        // A zone of 4 MB. It has to exist before a map is loaded, since the rings, the polyobject
        // links and the padded reject matrix are zone blocks.
        Z_Init(4 << 20);
        Con_SetInitialized();
        Con_ClearBuffer();
    }
    void TearDown() override
    {
        // The map is withdrawn while the zone still exists.
        MB_Unpublish();
        Z_Shutdown();
    }
    // A 3 x 2 grid of 96-unit sectors over 3 x 2 blockmap cells, so that
    // lines lie in several cells; polyobject 0 inside cell (0, 0), polyobject
    // 1 across cells (0, 1) and (1, 1).
    void LoadGrid()
    {
        // The grid is 288 by 192 units. In cells of 128 that makes 3 columns (2.25 rounded up) and
        // 2 rows (1.5 rounded up). The second polyobject lies over x = 128, the border between
        // columns 0 and 1, and at y = 150 in row 1.
        TestMapLayout layout;
        layout.cols = 3;
        layout.cellUnits = 96;
        layout.polyobjs = {{48, 48, 16}, {128, 150, 16}};
        MB_Build(&map, layout);
        MB_Publish(&map);
        // The lump is kept in the fixture because the blockmap is read in place: blockmapLump
        // points into this vector until the next one is loaded.
        lump = MB_BlockMapLump(&map);
        P_InitBlockMap(lump.data(), lump.size());
        // Comes after P_InitBlockMap, whose width and height give the size of this map of links.
        P_InitPolyBlockMap();
    }
    // Three sectors in a row, for the reject matrix.
    void LoadRowOfThree()
    {
        // Three sectors need 3 x 3 = 9 reject bits, one more than a byte holds, so the last bit
        // falls into a second byte.
        TestMapLayout layout;
        layout.cols = 3;
        layout.rows = 1;
        MB_Build(&map, layout);
        MB_Publish(&map);
    }
    // Puts a link at the head of the cell's list, so the newest is met first. The cell is row *
    // width + col, with 3 columns (1, 1) being cell 4. The position is not checked, so it must lie
    // inside the grid; next and prev not set here stay null from the zeroed block.
    void LinkPolyobj(int32_t index, int32_t col, int32_t row)
    {
        auto *link = (PolyBlockLink *)Z_Calloc(sizeof(PolyBlockLink), TAG_MAP, nullptr);
        link->polyobj = P_Polyobj(index);
        PolyBlockLink **head = &polyBlockmap[row * blockmapWidth + col];
        link->next = *head;
        if (*head)
            (*head)->prev = link;
        *head = link;
    }
    void LinkPolyobjs()
    {
        LinkPolyobj(0, 0, 0);
        LinkPolyobj(1, 0, 1);
        LinkPolyobj(1, 1, 1);
    }
    // The lines of a polyobject's segs, in seg order.
    std::vector<int32_t> PolyobjLines(int32_t index)
    {
        // Gives the order in which the iterator is expected to pass a polyobject's lines.
        std::vector<int32_t> lines;
        const Polyobj *polyobj = P_Polyobj(index);
        for (int32_t i = 0; i < polyobj->segCount; i++)
            lines.push_back(P_MapElementIndex(MAP_LINES, polyobj->segs[i]->line));
        return lines;
    }
    // One walk over every cell.
    Collector WalkAllCells()
    {
        // Does not raise validCount: the caller does that to begin a new walk. Two calls without
        // it count as one walk, and the second finds the lines stamped already.
        Collector collector;
        for (int32_t row = 0; row < blockmapHeight; row++) {
            for (int32_t col = 0; col < blockmapWidth; col++)
                EXPECT_EQ(P_BlockLinesIterator(col, row, CollectLine, &collector), 1);
        }
        return collector;
    }
    TestMap map;
    std::vector<uint8_t> lump;
};

//===========================================================================
// BLOCKMAP lumps
//===========================================================================

TEST_F(BlockMap, MalformedLumpsAreRefused)
{
    // A lump is made of 16-bit words: origin x and y, columns, rows, one offset per cell counted
    // in words from the lump's start, then lists ended by 0xFFFF. With 2 x 2 cells the offsets end
    // after word 8, or 16 bytes, so 14 are too few. In the half word case the lump has 11 bytes,
    // and word 5 would need bytes 10 and 11.
    const struct {
        const char *what;
        std::vector<uint8_t> lump;
        const char *error;
    } cases[] = {
        {"empty", {}, "The lump is 0 bytes, less than its header"},
        {"short header", MB_Words({0, 0, 1}), "The lump is 6 bytes, less than its header"},
        {"no columns", MB_Words({0, 0, 0, 1}), "Bad size 0 x 1"},
        {"negative rows", MB_Words({0, 0, 1, 0xFFFF}), "Bad size 1 x -1"},
        {"offsets missing", MB_Words({0, 0, 2, 2, 8, 8, 0xFFFF}),
         "2 x 2 cells do not fit in 14 bytes"},
        {"huge size", MB_Words({0, 0, 0x7FFF, 0x7FFF, 5, 0xFFFF}),
         "32767 x 32767 cells do not fit in 12 bytes"},
        {"offset past the end", MB_Words({0, 0, 1, 1, 9, 0xFFFF}),
         "Cell 0: its list at word 9 is outside the lump"},
        {"offset at a half word", {0, 0, 0, 0, 1, 0, 1, 0, 5, 0, 0xFF},
         "Cell 0: its list at word 5 is outside the lump"},
        {"no end word at all", MB_Words({0, 0, 1, 1, 5, 3, 4}),
         "Cell 0: its list at word 5 has no end"},
        {"list after the last end", MB_Words({0, 0, 2, 1, 6, 7, 0xFFFF, 2}),
         "Cell 1: its list at word 7 has no end"},
        {"huge offset", MB_Words({0, 0, 1, 1, 0xFFFF, 0xFFFF}),
         "Cell 0: its list at word 65535 is outside the lump"},
    };
    for (const auto &c : cases) {
        ExactLump bytes(c.lump);
        // Starts empty, so a refusal that writes no message fails the comparison.
        char error[128] = "";
        int32_t sound = P_CheckBlockMap(bytes.data.get(), bytes.length, error, sizeof(error));
        EXPECT_EQ(sound, 0) << c.what;
        EXPECT_STREQ(error, c.error) << c.what;
    }
    // A null lump is refused whatever its length says, and the message may be left out with a null
    // buffer of size 0.
    EXPECT_EQ(P_CheckBlockMap(nullptr, 10, nullptr, 0), 0);
}

TEST_F(BlockMap, ARefusedLumpIsFatal)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // the box goes to standard error
    std::vector<uint8_t> bad = MB_Words({0, 0, 0, 1});
    // The call runs in a child process, so its exit does not end the tests; the text is looked for
    // in the child's standard error.
    EXPECT_DEATH(P_InitBlockMap(bad.data(), bad.size()), "P_LoadBlockMap: Bad size 0 x 1");
}

TEST_F(BlockMap, SoundLumpsAreReadSafely)
{
    LoadGrid();  // for its lines
    // In the last case the lists overlap the offsets. Cell 0 begins at word 5, which holds 4, and
    // ends at word 6. Cell 1 begins at word 4 and so reads the 5 and the 4 of the offset table as
    // lines. The first word of a list is an ordinary line number and is not skipped.
    const struct {
        const char *what;
        std::vector<uint8_t> lump;
        std::vector<int32_t> cell0, cell1;
    } cases[] = {
        {"a list of only the end word", MB_Words({0, 0, 1, 1, 5, 0xFFFF}), {}, {}},
        {"lines in list order", MB_Words({0, 0, 1, 1, 5, 2, 0, 0xFFFF}), {2, 0}, {}},
        {"two cells sharing a list", MB_Words({0, 0, 2, 1, 6, 6, 3, 0xFFFF}), {3}, {3}},
        {"line numbers beyond the map skipped",
         MB_Words({0, 0, 2, 1, 6, 6, 500, 1, 0xFFFE, 0xFFFF}), {1}, {1}},
        {"lists in the offset table", MB_Words({0, 0, 2, 1, 5, 4, 0xFFFF}), {4}, {5, 4}},
    };
    for (const auto &c : cases) {
        ExactLump bytes(c.lump);
        ASSERT_EQ(P_CheckBlockMap(bytes.data.get(), bytes.length, nullptr, 0), 1) << c.what;
        // The grid of LoadGrid is replaced while its lines stay published, so the numbers in the
        // lists still name lines.
        P_InitBlockMap(bytes.data.get(), bytes.length);
        P_InitPolyBlockMap();
        Collector first, second;
        validCount++;
        EXPECT_EQ(P_BlockLinesIterator(0, 0, CollectLine, &first), 1) << c.what;
        // A new walk for the second cell. Where both cells share a list, the first visit has
        // stamped its lines, and the second would pass nothing under the same count.
        validCount++;
        // With one column this cell is outside the grid, which passes nothing; that is why those
        // cases expect an empty second list.
        P_BlockLinesIterator(1, 0, CollectLine, &second);
        EXPECT_EQ(first.seen, c.cell0) << c.what;
        EXPECT_EQ(second.seen, c.cell1) << c.what;
    }
}

TEST_F(BlockMap, LoadingSetsTheGridAndEmptyRings)
{
    LoadGrid();
    EXPECT_EQ((uint8_t *)blockmapLump, lump.data());
    // The cells' offsets begin after the header of four words, 8 bytes into the lump, without a
    // copy.
    EXPECT_EQ((uint8_t *)blockmap, lump.data() + 8);
    EXPECT_EQ(blockmapWidth, 3);
    EXPECT_EQ(blockmapHeight, 2);

    // The origin is stored as a signed word in whole units: -64 is written as 0xFFC0 and has to
    // come back as -64 in fixed point, not as 65472.
    std::vector<uint8_t> shifted = MB_Words({(uint16_t)-64, 32, 1, 1, 5, 0xFFFF});
    P_InitBlockMap(shifted.data(), shifted.size());
    EXPECT_EQ(blockmapOriginX, -64 * FRACUNIT);
    EXPECT_EQ(blockmapOriginY, 32 * FRACUNIT);
    EXPECT_EQ(Z_GetTag(blockRings), TAG_MAP);
    // An empty ring points at itself. The ring's head is taken for a map object here, which works
    // as long as its links have the same offset as those in Mobj, checked below.
    EXPECT_EQ(blockRings[0].blockNext, (Mobj *)&blockRings[0]);
    EXPECT_EQ(blockRings[0].blockPrev, (Mobj *)&blockRings[0]);
    // The links sit where a map object's do.
    EXPECT_EQ(offsetof(BlockRing, blockNext), offsetof(Mobj, blockNext));
}

//===========================================================================
// Cell iterators
//===========================================================================

TEST_F(BlockMap, EachLineOncePerWalk)
{
    LoadGrid();
    LinkPolyobjs();
    std::vector<int32_t> every;
    for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++)
        every.push_back(i);

    // A line is stamped with the current count when it is passed and skipped while the stamp is
    // equal, so raising the count makes all of them new again.
    validCount++;
    // Sorted, because the lines arrive cell by cell. A line lying in several cells would show as a
    // duplicate if the stamp failed.
    EXPECT_EQ(Sorted(WalkAllCells().seen), every);
    EXPECT_TRUE(WalkAllCells().seen.empty());  // the same walk: all stamped
    validCount++;
    EXPECT_EQ(Sorted(WalkAllCells().seen), every);
}

TEST_F(BlockMap, PolyobjectLinesComeFirstAndOnce)
{
    LoadGrid();
    LinkPolyobjs();
    validCount++;
    Collector cell;
    P_BlockLinesIterator(0, 0, CollectLine, &cell);
    std::vector<int32_t> poly = PolyobjLines(0);
    // Asserted first, because the range of four below would run past the end of a shorter list.
    ASSERT_GE(cell.seen.size(), poly.size());
    EXPECT_EQ(std::vector<int32_t>(cell.seen.begin(), cell.seen.begin() + 4), poly);
    // The cell's list holds them too; they are not passed again.
    EXPECT_EQ(std::count(cell.seen.begin(), cell.seen.end(), poly[0]), 1);

    // Polyobject 1 lies in two cells: its lines come from the first only.
    Collector left, right;
    // The count is not raised between the two cells, so the stamps set in the left one keep
    // polyobject 1's lines out of the right one.
    P_BlockLinesIterator(0, 1, CollectLine, &left);
    P_BlockLinesIterator(1, 1, CollectLine, &right);
    std::vector<int32_t> poly1 = PolyobjLines(1);
    EXPECT_EQ(std::vector<int32_t>(left.seen.begin(), left.seen.begin() + 4), poly1);
    for (int32_t line : poly1)
        EXPECT_EQ(std::count(right.seen.begin(), right.seen.end(), line), 0);
}

TEST_F(BlockMap, ACallbackStopsTheIteration)
{
    LoadGrid();
    LinkPolyobjs();
    // The polyobject has four lines, so 2 stops among them and 6 stops at the second line taken
    // from the cell's list.
    for (size_t stop : {2, 6}) {  // inside the polyobject's lines, then in the list
        validCount++;
        Collector collector;
        collector.stopAfter = stop;
        EXPECT_EQ(P_BlockLinesIterator(0, 0, CollectLine, &collector), 0);
        EXPECT_EQ(collector.seen.size(), stop);
    }
}

TEST_F(BlockMap, CellsOutsideTheGridPassNothing)
{
    LoadGrid();
    // With 3 columns, column 3 of row 0 would be index 0 * 3 + 3 = 3, which is cell (0, 1) and
    // holds polyobject 1. Testing the index alone would not notice that; the column and the row
    // have to be tested separately.
    const int32_t cells[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-5000, 70000}};
    for (const auto &cell : cells) {
        validCount++;
        Collector collector;
        // The result is 1, as nothing asked to stop, so a caller walking over the map's edge
        // carries on.
        EXPECT_EQ(P_BlockLinesIterator(cell[0], cell[1], CollectLine, &collector), 1);
        EXPECT_EQ(P_BlockPolyobjsIterator(cell[0], cell[1], CollectPolyobj, &collector), 1);
        EXPECT_TRUE(collector.seen.empty()) << cell[0] << "," << cell[1];
    }
}

TEST_F(BlockMap, PolyobjectsOncePerWalkSkippingEmptiedLinks)
{
    LoadGrid();
    LinkPolyobjs();
    // Polyobject 0 is linked a second time, at the head of cell (0, 1), and that link is the one
    // emptied next. Polyobject 1 stands behind it and must still be reached.
    LinkPolyobj(0, 0, 1);
    polyBlockmap[1 * blockmapWidth + 0]->polyobj = nullptr;  // emptied by an unlink
    EXPECT_EQ(Z_GetTag(polyBlockmap), TAG_MAP);

    validCount++;
    Collector collector;
    for (int32_t row = 0; row < blockmapHeight; row++) {
        for (int32_t col = 0; col < blockmapWidth; col++)
            P_BlockPolyobjsIterator(col, row, CollectPolyobj, &collector);
    }
    // 0 comes from cell (0, 0) and 1 from cell (0, 1); in cell (1, 1) polyobject 1 is already
    // stamped.
    EXPECT_EQ(collector.seen, (std::vector<int32_t>{0, 1}));

    validCount++;
    Collector stopping;
    stopping.stopAfter = 1;
    // The emptied link does not count as a polyobject: the first one passed is polyobject 1, and
    // it stops the walk.
    EXPECT_EQ(P_BlockPolyobjsIterator(0, 1, CollectPolyobj, &stopping), 0);
}

//===========================================================================
// REJECT
//===========================================================================

TEST_F(BlockMap, RejectBits)
{
    LoadRowOfThree();
    // The bit of a pair is s1 * 3 + s2, so these two set bits 0 * 3 + 2 = 2 and 2 * 3 + 1 = 7. The
    // relation has a direction: the pair (2, 0) is bit 6 and stays clear.
    std::vector<uint8_t> full = MB_RejectLump(3, {{0, 2}, {2, 1}});
    std::vector<uint8_t> shortLump(full.begin(), full.begin() + 1);  // bits 0..7 of 9
    const struct {
        const char *what;
        const std::vector<uint8_t> *lump;
        int32_t s1, s2, rejected;
    } cases[] = {
        {"set", &full, 0, 2, 1},
        {"not the reverse", &full, 2, 0, 0},
        {"last bit", &full, 2, 1, 1},
        {"clear", &full, 1, 1, 0},
        {"sector beyond the map", &full, 3, 0, 0},
        {"negative sector", &full, -1, 2, 0},
        {"within a short lump", &shortLump, 0, 2, 1},
        {"past a short lump", &shortLump, 2, 2, 0},
    };
    for (const auto &c : cases) {
        // The short lump is one byte, so the pair (2, 2), bit 8, lies past the block and must be
        // answered without reading there.
        ExactLump bytes(*c.lump);
        P_InitReject(bytes.data.get(), bytes.length);
        EXPECT_EQ(P_IsRejected(c.s1, c.s2), c.rejected) << c.what;
    }
    // Neither a short lump nor a sector number out of range prints anything.
    EXPECT_EQ(TakeConsoleText(), "");
}

// The game reads the matrix itself: a short lump becomes a full matrix of
// 3 x 3 bits whose missing bits say "can see", whatever lies past the lump.
TEST_F(BlockMap, ShortRejectIsPaddedForTheGame)
{
    LoadRowOfThree();
    // 0x84 is binary 10000100. If the byte after it were read, its 0xFF would set bit 8 and hide
    // sector 2 from itself.
    uint8_t block[2] = {0x84, 0xFF};  // bits 2 and 7; the second byte lies past the lump
    P_InitReject(block, 1);
    ASSERT_NE(rejectMatrix, nullptr);
    EXPECT_EQ(rejectMatrix[0], 0x84);
    EXPECT_EQ(rejectMatrix[1], 0);
    // The padded matrix is a zone block of the map's tag, so it goes with the map like a cached
    // lump.
    EXPECT_EQ(Z_GetTag(rejectMatrix), TAG_MAP);
    EXPECT_EQ(P_IsRejected(0, 2), 1);
    EXPECT_EQ(P_IsRejected(2, 2), 0);

    std::vector<uint8_t> full = MB_RejectLump(3, {{2, 2}});
    P_InitReject(full.data(), full.size());
    EXPECT_EQ(rejectMatrix, full.data());  // a full lump is used as it is
    EXPECT_EQ(TakeConsoleText(), "");
}

TEST_F(BlockMap, NoRejectData)
{
    std::vector<uint8_t> full = MB_RejectLump(1, {{0, 0}});
    // The length decides: a null pointer and a valid one with length 0 both mean there is no data.
    for (uint8_t *empty : {(uint8_t *)nullptr, full.data()}) {
        // A matrix is set first, so that the null found below comes from the empty lump and is not
        // left over.
        P_InitReject(full.data(), full.size());
        P_InitReject(empty, 0);
        EXPECT_EQ(rejectMatrix, nullptr);
        // Without a matrix no pair is rejected, and sight is left to the geometry.
        EXPECT_EQ(P_IsRejected(0, 0), 0);
        EXPECT_EQ(TakeConsoleText(), "P_LoadReject: No REJECT data found.\n");
    }
}

// The lumps as a game loads them, from a WAD.
class BlockMapLumps : public testing::Test {
protected:
    void SetUp() override
    {
        sandbox.Begin(temp.path);
        Con_SetInitialized();
        Con_ClearBuffer();
    }
    void TearDown() override
    {
        MB_Unpublish();
        sandbox.End();
    }
    TempDir temp;
    FileLayerSandbox sandbox;
};

TEST_F(BlockMapLumps, LoadedFromTheLumpDirectory)
{
    TestMap map;
    TestMapLayout layout;
    layout.rows = 1;
    MB_Build(&map, layout);
    MB_Publish(&map);
    std::vector<uint8_t> blocks = MB_BlockMapLump(&map);
    // With 2 sectors the pair (1, 0) is bit 1 * 2 + 0 = 2, while the reverse (0, 1) is bit 1.
    std::vector<uint8_t> reject = MB_RejectLump(2, {{1, 0}});
    std::string path = temp.File("map.wad");
    Wad_Write(path, "PWAD",
              {{"BLOCKMAP", std::string(blocks.begin(), blocks.end())},
               {"REJECT", std::string(reject.begin(), reject.end())},
               {"NOREJECT", ""}});
    testing::internal::CaptureStdout();
    ASSERT_EQ(W_AddFile(path.c_str(), 0), 1);
    testing::internal::GetCapturedStdout();
    // Drops what adding the WAD printed, so the empty text expected below speaks for the two
    // loaders.
    Con_ClearBuffer();

    P_LoadBlockMap(W_GetNumForName("BLOCKMAP"));
    EXPECT_EQ(Z_GetTag(blockmapLump), TAG_MAP);
    // The cached lump is compared byte by byte with the one written, over the length written.
    const uint8_t *cached = (const uint8_t *)blockmapLump;
    EXPECT_EQ(std::vector<uint8_t>(cached, cached + blocks.size()), blocks);
    EXPECT_EQ(blockmapWidth, 2);
    EXPECT_EQ(blockmapHeight, 1);

    P_LoadReject(W_GetNumForName("REJECT"));
    EXPECT_EQ(Z_GetTag(rejectMatrix), TAG_MAP);
    EXPECT_EQ(P_IsRejected(1, 0), 1);
    EXPECT_EQ(P_IsRejected(0, 1), 0);
    EXPECT_EQ(TakeConsoleText(), "");

    // Loaded after a real matrix, so the null also shows that the matrix from before is dropped.
    P_LoadReject(W_GetNumForName("NOREJECT"));
    EXPECT_EQ(rejectMatrix, nullptr);
    EXPECT_EQ(TakeConsoleText(), "P_LoadReject: No REJECT data found.\n");
}

//===========================================================================
// Subsector blockmap
//===========================================================================

TEST_F(BlockMap, SubsectorGridOverTheVertexes)
{
    TestMapLayout layout;  // 2 x 2 sectors of 128: 256 units across
    layout.originX = -32;
    MB_Build(&map, layout);
    MB_Publish(&map);
    P_InitSubsectorBlockMap();
    const SubsectorBlockMap &grid = subsectorBlockMap;
    // 256 units fill two cells of 128, and one more column takes the far edge at exactly 256,
    // hence 3.
    EXPECT_EQ(grid.width, 3);
    EXPECT_EQ(grid.height, 3);
    // This origin is in whole map units, unlike blockmapOriginX, which is fixed point.
    EXPECT_EQ(grid.originX, -32);
    EXPECT_EQ(grid.originY, 0);
    EXPECT_EQ(grid.cellWidth, 128);
    // Subsector 0 spans cells (0..1, 0..1); the middle cell holds all four,
    // newest first; a far corner only subsector 3.
    std::map<int32_t, std::vector<Subsector *>> expected = {
        {0, {P_Subsector(0)}},
        {4, {P_Subsector(3), P_Subsector(2), P_Subsector(1), P_Subsector(0)}},
        {8, {P_Subsector(3)}},
    };
    for (const auto &[cell, subsectors] : expected) {
        std::vector<Subsector *> found;
        // A cell is an array of pointers ended by a null one. Cell 4 is the middle (1 * 3 + 1),
        // where the edges of the four subsectors meet.
        for (Subsector **entry = grid.cells[cell]; *entry; entry++)
            found.push_back(*entry);
        EXPECT_EQ(found, subsectors) << cell;
    }
    EXPECT_EQ(Z_GetTag(grid.cells), TAG_MAP);
    EXPECT_EQ(TakeConsoleText(), "");
}

TEST_F(BlockMap, DetailMessagesAtLogLevelOne)
{
    LoadGrid();
    P_InitSubsectorBlockMap();
    EXPECT_EQ(TakeConsoleText(), "");
    verbose = 1;
    P_InitPolyBlockMap();
    P_InitSubsectorBlockMap();
    // Put back before the checks, since a failed assertion leaves the test and would keep the
    // level for the tests after it.
    verbose = 0;
    std::string text = TakeConsoleText();
    // The time between the two parts.
    const std::string head = "P_InitPolyBlockMap: w=3 h=2\nP_InitSubsectorBlockMap: Done in ";
    // 288 by 192 units take 3 by 2 cells of 128 when rounded up, and one more each way gives 4 by
    // 3.
    const std::string tail = " seconds.\n  (bs=128/128 w=4 h=3)\n";
    // Strictly longer, because the time takes at least one character. It also keeps the
    // subtraction of sizes below from wrapping round.
    ASSERT_GT(text.size(), head.size() + tail.size()) << text;
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(BlockMap, SubsectorsOutsideTheGridAreReported)
{
    TestMapLayout layout;
    layout.cols = 1;
    layout.rows = 1;
    MB_Build(&map, layout);
    // -130 / 128, cut toward zero, is column -1. The box spans rows 0 and 1, which gives the two
    // lines reported. The changes come before MB_Publish because push_back can move the
    // subsectors.
    map.subsectors[0].engine.bbox.minX = -130;  // reaches one cell left of the grid
    map.subsectors.push_back({});                // a subsector without a sector is left out
    // The box is far off the grid, so this subsector would be reported as well if it were not left
    // out for having no sector.
    map.subsectors.back().engine.bbox = {-1000, -1000, -900, -900};
    MB_Publish(&map);
    P_InitSubsectorBlockMap();
    EXPECT_EQ(subsectorBlockMap.width, 2);
    EXPECT_EQ(TakeConsoleText(),
              "sub0: outside block x=-1, y=0\nsub0: outside block x=-1, y=1\n");
    // The part of the box inside the grid is linked all the same.
    EXPECT_EQ(subsectorBlockMap.cells[0][0], P_Subsector(0));
}

TEST_F(BlockMap, SubsectorBoxSearch)
{
    TestMapLayout layout;
    layout.cols = 3;
    layout.rows = 3;
    layout.cellUnits = 100;
    MB_Build(&map, layout);
    MB_Publish(&map);
    P_InitSubsectorBlockMap();
    // Sectors of 100 units do not line up with cells of 128. The cell holding the first box also
    // lists subsectors 1, 3 and 4, so the search has to test the boxes themselves. The point (100,
    // 100) is the corner of subsectors 0, 1, 3 and 4, and touching is enough.
    const struct {
        const char *what;
        FloatBox box;
        int32_t sector;  // -1: any
        std::vector<int32_t> subsectors;
    } cases[] = {
        {"inside one", {10, 10, 20, 20}, -1, {0}},
        {"touching edges count", {100, 100, 100, 100}, -1, {0, 1, 3, 4}},
        {"the whole map", {-50, -50, 400, 400}, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"of one sector", {-50, -50, 400, 400}, 4, {4}},
        {"outside the map", {500, 500, 600, 600}, -1, {}},
        {"below and left", {-300, -300, -200, -200}, -1, {}},
    };
    for (const auto &c : cases) {
        // The caller raises no count between the passes, so the search has to tell its own runs
        // apart.
        for (int pass = 0; pass < 2; pass++) {  // a second search sees them again
            Collector collector;
            Sector *sector = c.sector < 0 ? nullptr : P_Sector(c.sector);
            EXPECT_EQ(P_SubsectorBoxIterator(&c.box, sector, CollectSubsector, &collector), 1);
            // A subsector lying in several cells must be passed once; a second time would remain
            // in the sorted list.
            EXPECT_EQ(Sorted(collector.seen), c.subsectors) << c.what << " pass " << pass;
        }
    }

    // A fixed box is ordered top, bottom, left, right, not minimum corner first like the float
    // one. These numbers mean x 150 to 160 and y 10 to 20, inside subsector 1.
    FixedBox fixed = {20 * FRACUNIT, 10 * FRACUNIT, 150 * FRACUNIT, 160 * FRACUNIT};
    Collector collector;
    P_SubsectorFixedBoxIterator(&fixed, nullptr, CollectSubsector, &collector);
    EXPECT_EQ(collector.seen, (std::vector<int32_t>{1}));

    FloatBox all = {-50, -50, 400, 400};
    Collector stopping;
    stopping.stopAfter = 2;
    // A callback that returns 0 ends the whole search, and the iterator hands that 0 back.
    EXPECT_EQ(P_SubsectorBoxIterator(&all, nullptr, CollectSubsector, &stopping), 0);
    EXPECT_EQ(stopping.seen.size(), 2u);
}

}  // namespace
