// The explorer's map reader over the generated map: the records read back
// as the builder made them, the engine finds the same subsectors in them,
// and malformed lumps are refused with their reason.
#include "ex_mapread.h"

#include "fixtures/map_builder.h"
#include "map/p_maps.h"
#include "render/r_geom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The index of an engine part in an array of records that begin with it.
template <typename Record, typename Part>
int32_t IndexIn(const std::vector<Record> &records, const Part *part)
{
    // The engine part is the first member of its record, so its address is also the record's. The
    // subtraction must be done in whole records, which are larger than the part. Null gives -1, so
    // a missing back sector compares equal in two maps although their pointers differ.
    return part ? (int32_t)((const Record *)part - records.data()) : -1;
}

// The two things differ in every field, flags included, so a field read from the wrong record or
// offset shows up.
const std::vector<MapThing> kThings = {{-200, 180, 90, 1, 7}, {100, 300, 0, 3004, 4}};

// Turns a generated map into raw lumps, lets a test change their bytes, and reads them into map.
// The order is Build, then changes, then Read, and Publish only after a successful Read, as it
// hands the engine the vectors that Read filled.
class MapReader : public testing::Test {
protected:
    void SetUp() override { Build(3, 2); }
    // Publish leaves the engine's arrays pointing into this fixture's vectors, which are gone
    // after the test.
    void TearDown() override { MB_Unpublish(); }

    // A cols x rows grid of 128-unit sectors from (-256, 128).
    void Build(int32_t cols, int32_t rows)
    {
        TestMapLayout layout;
        layout.cols = cols;
        layout.rows = rows;
        layout.originX = -256;
        layout.originY = 128;
        MB_Build(&built, layout);
        std::vector<WadLump> wad = MB_MapLumps(&built, "MAP01", kThings);
        // Skips the marker at index 0. assign replaces the old bytes whole, so calling Build again
        // undoes whatever a test did to the lumps.
        for (int32_t i = 0; i < EX_MAP_LUMPS; i++)
            lumps[i].assign(wad[i + 1].data.begin(), wad[i + 1].data.end());
    }

    // Each lump in a block of exactly its size, so that a read past its end
    // is a heap overflow.
    int32_t Read()
    {
        ExLumpSpan spans[EX_MAP_LUMPS];
        for (int32_t i = 0; i < EX_MAP_LUMPS; i++) {
            // An empty lump gets a block of one byte, since 0 + !0 is 1, while 46 bytes get 46 +
            // 0. The spans only borrow these blocks, which the fixture keeps until the next Read.
            exact[i].reset(new uint8_t[lumps[i].size() + !lumps[i].size()]);
            // The data pointer of an empty vector may be null, which memcpy must not be given even
            // for a size of zero.
            if (!lumps[i].empty())
                std::memcpy(exact[i].get(), lumps[i].data(), lumps[i].size());
            spans[i] = {exact[i].get(), lumps[i].size()};
        }
        error.clear();
        return Ex_ReadMap(spans, &map, &error);
    }

    // Writes a word low byte first, as lumps hold it. The offset counts bytes from the start of
    // the lump, not records, and offset + 1 must lie inside it.
    void SetWord(ExMapLump lump, size_t offset, uint16_t word)
    {
        lumps[lump][offset] = (uint8_t)(word & 0xFF);
        lumps[lump][offset + 1] = (uint8_t)(word >> 8);
    }

    template <typename Record>
    static void PublishKind(MapElementKind kind, std::vector<Record> &records)
    {
        // The engine gets a plain pointer into the vector, so reading the map again makes it stale
        // and calls for another Publish. The record size is not set here but for all kinds
        // together in Publish.
        mapArrays[kind].base = records.data();
        mapArrays[kind].count = (int32_t)records.size();
    }

    void Publish()
    {
        PublishKind(MAP_VERTEXES, map.vertexes);
        PublishKind(MAP_SEGS, map.segs);
        PublishKind(MAP_SECTORS, map.sectors);
        PublishKind(MAP_SUBSECTORS, map.subsectors);
        PublishKind(MAP_NODES, map.nodes);
        PublishKind(MAP_LINES, map.lines);
        PublishKind(MAP_SIDES, map.sides);
        // Indexed by MapElementKind, so the order must be that of the enum. Polyobjs have no
        // records in this map but still need a size.
        const int32_t sizes[NUM_MAP_ELEMENT_KINDS] = {
            sizeof(ExVertex), sizeof(ExSeg),  sizeof(ExSector), sizeof(ExSubsector),
            sizeof(ExNode),   sizeof(ExLine), sizeof(ExSide),   sizeof(Polyobj)};
        ASSERT_EQ(P_SetMapElementSizes(sizes), 1);
    }

    // With ReadSector this turns sector pointers of the built and the read map into indices, the
    // only form in which the two can be compared.
    template <typename Part>
    int32_t BuiltSector(const Part *sector) { return IndexIn(built.sectors, sector); }
    template <typename Part>
    int32_t ReadSector(const Part *sector) { return IndexIn(map.sectors, sector); }

    TestMap built;
    // The bytes a test may change, by ExMapLump and without the marker. Read copies them into
    // exact, so changes made after it have no effect until the next Read.
    std::vector<uint8_t> lumps[EX_MAP_LUMPS];
    std::unique_ptr<uint8_t[]> exact[EX_MAP_LUMPS];
    ExplorerMap map;
    std::string error;
};

//===========================================================================
// Sound maps
//===========================================================================

TEST_F(MapReader, TheGeneratedMapReadsBackAsBuilt)
{
    ASSERT_EQ(Read(), 1) << error;
    // The sizes are asserted before the contents, since the loops below use one index for both
    // maps.
    ASSERT_EQ(map.vertexes.size(), built.vertexes.size());
    ASSERT_EQ(map.lines.size(), built.lines.size());
    ASSERT_EQ(map.sides.size(), built.sides.size());
    ASSERT_EQ(map.sectors.size(), built.sectors.size());
    ASSERT_EQ(map.segs.size(), built.segs.size());
    ASSERT_EQ(map.subsectors.size(), built.subsectors.size());
    ASSERT_EQ(map.nodes.size(), built.nodes.size());
    ASSERT_EQ(map.things.size(), kThings.size());

    for (size_t i = 0; i < map.vertexes.size(); i++) {
        EXPECT_EQ(map.vertexes[i].engine.x, built.vertexes[i].engine.x) << i;
        EXPECT_EQ(map.vertexes[i].engine.y, built.vertexes[i].engine.y) << i;
    }
    for (size_t i = 0; i < map.lines.size(); i++) {
        // Pointers are compared by index, plain values directly. A one-sided line has -1 as the
        // index of its back sector in both maps.
        const Line &a = map.lines[i].engine, &b = built.lines[i].engine;
        EXPECT_EQ(IndexIn(map.vertexes, a.v1), IndexIn(built.vertexes, b.v1)) << i;
        EXPECT_EQ(IndexIn(map.vertexes, a.v2), IndexIn(built.vertexes, b.v2)) << i;
        EXPECT_EQ(a.flags, b.flags) << i;
        EXPECT_EQ(ReadSector(a.frontSector), BuiltSector(b.frontSector)) << i;
        EXPECT_EQ(ReadSector(a.backSector), BuiltSector(b.backSector)) << i;
        EXPECT_EQ(a.dx, b.dx) << i;
        EXPECT_EQ(a.dy, b.dy) << i;
        EXPECT_EQ(a.slopeType, b.slopeType) << i;
        EXPECT_EQ(a.sideNum[0], b.sideNum[0]) << i;
        EXPECT_EQ(a.sideNum[1], b.sideNum[1]) << i;
        EXPECT_EQ(std::memcmp(&a.bbox, &b.bbox, sizeof(a.bbox)), 0) << i;
        EXPECT_EQ(a.validCount, 0) << i;
    }
    for (size_t i = 0; i < map.sides.size(); i++) {
        EXPECT_EQ(ReadSector(map.sides[i].engine.sector), BuiltSector(built.sides[i].engine.sector))
            << i;
        EXPECT_STREQ(map.sides[i].midTexture, "-") << i;
    }
    for (size_t i = 0; i < map.sectors.size(); i++) {
        const ExSector &a = map.sectors[i];
        const Sector &b = built.sectors[i].engine;
        EXPECT_EQ(a.engine.floorHeight, b.floorHeight) << i;
        EXPECT_EQ(a.engine.ceilingHeight, b.ceilingHeight) << i;
        EXPECT_EQ(a.engine.lightLevel, b.lightLevel) << i;
        EXPECT_STREQ(a.floorFlat, "FLOOR") << i;
        EXPECT_STREQ(a.ceilingFlat, "CEILING") << i;
        // Has to stop the test on a mismatch, because the loop below takes its bound from the
        // built sector and indexes the read one with it.
        ASSERT_EQ(a.engine.lineCount, b.lineCount) << i;
        for (int32_t j = 0; j < b.lineCount; j++)
            EXPECT_EQ(IndexIn(map.lines, a.engine.lines[j]), IndexIn(built.lines, b.lines[j]));
    }
    for (size_t i = 0; i < map.segs.size(); i++) {
        const Seg &a = map.segs[i].engine, &b = built.segs[i].engine;
        EXPECT_EQ(IndexIn(map.vertexes, a.v1), IndexIn(built.vertexes, b.v1)) << i;
        EXPECT_EQ(IndexIn(map.vertexes, a.v2), IndexIn(built.vertexes, b.v2)) << i;
        EXPECT_EQ(IndexIn(map.lines, a.line), IndexIn(built.lines, b.line)) << i;
        EXPECT_EQ(IndexIn(map.sides, a.side), IndexIn(built.sides, b.side)) << i;
        EXPECT_EQ(ReadSector(a.frontSector), BuiltSector(b.frontSector)) << i;
        EXPECT_EQ(ReadSector(a.backSector), BuiltSector(b.backSector)) << i;
        EXPECT_EQ(a.angle, b.angle) << i;
        // The length is a float, so it is compared with a small tolerance, unlike the integer
        // fields around it.
        EXPECT_FLOAT_EQ(a.length, b.length) << i;
        EXPECT_EQ(a.offset, b.offset) << i;
    }
    for (size_t i = 0; i < map.subsectors.size(); i++) {
        const Subsector &a = map.subsectors[i].engine, &b = built.subsectors[i].engine;
        EXPECT_EQ(a.segCount, b.segCount) << i;
        EXPECT_EQ(a.firstSeg, b.firstSeg) << i;
        EXPECT_EQ(ReadSector(a.sector), BuiltSector(b.sector)) << i;
    }
    // A node holds its children as numbers and not as pointers, so whole nodes can be compared
    // byte by byte.
    for (size_t i = 0; i < map.nodes.size(); i++)
        EXPECT_EQ(std::memcmp(&map.nodes[i].engine, &built.nodes[i].engine, sizeof(Node)), 0) << i;
    // Things are compared with the builder's input. Their coordinates stay in whole map units,
    // without the FRACUNIT factor that vertices get.
    for (size_t i = 0; i < kThings.size(); i++) {
        const ExThing &thing = map.things[i];
        EXPECT_EQ(thing.x, kThings[i].x);
        EXPECT_EQ(thing.y, kThings[i].y);
        EXPECT_EQ(thing.angle, kThings[i].angle);
        EXPECT_EQ(thing.type, kThings[i].type);
        EXPECT_EQ(thing.flags, kThings[i].flags);
    }
}

TEST_F(MapReader, TheEngineFindsEachCellsSubsectorInTheReadMap)
{
    const struct {
        int32_t cols, rows;
    } layouts[] = {{3, 2}, {1, 1}, {4, 3}};
    for (const auto &layout : layouts) {
        // Build and Read replace the vectors that the engine points into, so each layout is
        // published afresh before the engine is asked.
        Build(layout.cols, layout.rows);
        ASSERT_EQ(Read(), 1) << error;
        Publish();
        for (int32_t row = 0; row < layout.rows; row++) {
            for (int32_t col = 0; col < layout.cols; col++) {
                // Near the cell's lower left corner and at its middle.
                for (int32_t offset : {1, 64}) {
                    // With column 1 and offset 64, x is -256 + 128 + 64 = -64. Both offsets keep
                    // the point off the cell's lines, where its side would be a matter of ties.
                    FixedPoint x = (-256 + col * 128 + offset) * FRACUNIT;
                    FixedPoint y = (128 + row * 128 + offset) * FRACUNIT;
                    const Subsector *subsector = R_SubsectorAtPoint(x, y);
                    int32_t index = IndexIn(map.subsectors, subsector);
                    // Subsectors are numbered row by row from the lower left cell: in the 3 x 2
                    // grid, column 1 of row 1 is 1 * 3 + 1 = 4.
                    EXPECT_EQ(index, row * layout.cols + col) << col << "," << row;
                    EXPECT_EQ(R_IsPointInSector(x, y, subsector->sector), 1) << col << "," << row;
                }
            }
        }
    }
}

TEST_F(MapReader, TheTwoSidedFlagFollowsTheBackSide)
{
    // Line 0 is one-sided, its flags a word at byte 4 of its record.
    ASSERT_LT(built.lines[0].engine.sideNum[1], 0);
    // Sets the two-sided flag on a line that has no back side. The reader must clear that bit
    // alone, so 0x20 is there as an unrelated bit that has to survive.
    SetWord(EXL_LINEDEFS, 4, LF_BLOCKING | LF_TWO_SIDED | 0x20);
    ASSERT_EQ(Read(), 1) << error;
    EXPECT_EQ(map.lines[0].engine.flags, LF_BLOCKING | 0x20);
    EXPECT_EQ(map.lines[0].engine.backSector, nullptr);
    // The other direction: every line with a back side carries the flag.
    for (const ExLine &line : map.lines) {
        if (line.engine.sideNum[1] >= 0) {
            EXPECT_TRUE(line.engine.flags & LF_TWO_SIDED);
        }
    }
}

// Names of eight bytes, NUL-padded or not: a full name keeps all eight,
// and from the first NUL on the field holds zeros whatever the lump has.
TEST_F(MapReader, NamesEndAtTheirFirstNul)
{
    const struct {
        char bytes[EX_NAME_LENGTH];
        const char *name;
    } cases[] = {
        {{'S', 'T', 'A', 'R', 'T', 'A', 'N', '3'}, "STARTAN3"},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 0}, "ABCDEFG"},
        {{'A', 'B', 0, 'C', 'D', 'E', 'F', 'G'}, "AB"},
        {{0, 'X', 'X', 'X', 'X', 'X', 'X', 'X'}, ""},
        {{'-', 0, 0, 0, 0, 0, 0, 0}, "-"},
        {{'\xE9', '\x81', 0, '\x80', 0, 0, 0, 'Q'}, "\xE9\x81"},
    };
    for (const auto &c : cases) {
        // Starts from unspoiled lumps, so nothing of the previous name is left in the fields.
        Build(3, 2);
        // Side 1's bottom texture and sector 2's ceiling flat.
        std::memcpy(&lumps[EXL_SIDEDEFS][30 + 12], c.bytes, EX_NAME_LENGTH);
        // Sector records have 26 bytes with the ceiling's name at byte 12, so sector 2's begins at
        // byte 64.
        std::memcpy(&lumps[EXL_SECTORS][2 * 26 + 12], c.bytes, EX_NAME_LENGTH);
        ASSERT_EQ(Read(), 1) << error;
        for (const char *field : {map.sides[1].bottomTexture, map.sectors[2].ceilingFlat}) {
            EXPECT_STREQ(field, c.name);
            // The bound is inclusive because the field has one byte more than the name. For
            // STARTAN3 only the terminator at index 8 is checked, for AB the indices 2 to 8, which
            // catches bytes copied from behind the NUL.
            for (size_t i = std::strlen(c.name); i <= EX_NAME_LENGTH; i++)
                EXPECT_EQ(field[i], 0) << c.name << " at " << i;
        }
        // These names end right before the ones written, at byte 12 of their records, so a copy
        // that starts too early would damage them.
        EXPECT_STREQ(map.sides[1].topTexture, "-") << "the neighbouring names stay whole";
        EXPECT_STREQ(map.sectors[2].floorFlat, "FLOOR");
    }
}

// Line 0's vertices moved far apart: the deltas keep their signs (they are
// kept in 32 bits, as far as they fit) and the slope follows them.
TEST_F(MapReader, LongLinesKeepTheSignsOfTheirDeltas)
{
    // The expected deltas are limited to 32 bits. From -30000 to 30000 is 60000 units, and 60000 *
    // 65536 = 3932160000 is above INT32_MAX, so the limit is expected. A plain 32-bit product
    // would wrap to -362807296 and turn the line around. A delta of -30000 units still fits and
    // stays exact.
    struct Case {
        int16_t x1, y1, x2, y2;
        FixedPoint dx, dy;
        int32_t slope;
    } cases[] = {
        {-30000, -30000, 30000, 30000, INT32_MAX, INT32_MAX, ST_POSITIVE},
        {30000, -20000, -30000, 20000, INT32_MIN, INT32_MAX, ST_NEGATIVE},
        {20000, -10000, -10000, 10000, -30000 * FRACUNIT, 20000 * FRACUNIT, ST_NEGATIVE},
        {-32768, 5, 32767, 5, INT32_MAX, 0, ST_HORIZONTAL},
        {7, 32767, 7, -32768, 0, INT32_MIN, ST_VERTICAL},
        {-100, 0, 200, 50, 300 * FRACUNIT, 50 * FRACUNIT, ST_POSITIVE},
    };
    const uint16_t v1 = (uint16_t)(lumps[EXL_LINEDEFS][0] | lumps[EXL_LINEDEFS][1] << 8);
    const uint16_t v2 = (uint16_t)(lumps[EXL_LINEDEFS][2] | lumps[EXL_LINEDEFS][3] << 8);
    for (const Case &c : cases) {
        SetWord(EXL_VERTEXES, v1 * 4u, (uint16_t)c.x1);
        SetWord(EXL_VERTEXES, v1 * 4u + 2, (uint16_t)c.y1);
        SetWord(EXL_VERTEXES, v2 * 4u, (uint16_t)c.x2);
        SetWord(EXL_VERTEXES, v2 * 4u + 2, (uint16_t)c.y2);
        ASSERT_EQ(Read(), 1) << error;
        const Line &line = map.lines[0].engine;
        EXPECT_EQ(line.dx, c.dx) << c.x1 << "," << c.y1;
        EXPECT_EQ(line.dy, c.dy) << c.x1 << "," << c.y1;
        EXPECT_EQ(line.slopeType, c.slope) << c.x1 << "," << c.y1;
        // The box needs no limiting: it holds single coordinates, and even -32768 * 65536 fits in
        // 32 bits.
        EXPECT_EQ(line.bbox.left, std::min(c.x1, c.x2) * FRACUNIT);
        EXPECT_EQ(line.bbox.top, std::max(c.y1, c.y2) * FRACUNIT);
    }
}

TEST_F(MapReader, RejectAndBlockmapAreLeftToTheEngine)
{
    // Six sectors need 36 bits of reject, which is 5 bytes, so 3 bytes are too few, and the
    // blockmap is empty. The reader must accept both without complaint.
    lumps[EXL_REJECT] = {1, 2, 3};
    lumps[EXL_BLOCKMAP].clear();
    EXPECT_EQ(Read(), 1) << error;
}

TEST_F(MapReader, CountsUpToTheLimitsAreTaken)
{
    // 0x8000 sides are the most the reader takes; the test below has one more refused. The last
    // side is checked, as its number is the highest.
    lumps[EXL_SIDEDEFS].resize(0x8000 * 30);  // zero-filled sides of sector 0
    lumps[EXL_NODES].clear();                 // a map without nodes
    ASSERT_EQ(Read(), 1) << error;
    EXPECT_EQ(map.sides.size(), 0x8000u);
    EXPECT_EQ(map.sides.back().engine.sector, &map.sectors[0].engine);
    EXPECT_TRUE(map.nodes.empty());
}

//===========================================================================
// Malformed maps
//===========================================================================

TEST_F(MapReader, MalformedLumpsAreRefusedWithTheirReason)
{
    // The record numbers, byte offsets and counts in the table below are written for exactly this
    // map, so a change in the builder should stop here and not as a string of odd mismatches.
    ASSERT_EQ(built.vertexes.size(), 12u);
    ASSERT_EQ(built.lines.size(), 17u);
    ASSERT_EQ(built.sides.size(), 24u);
    ASSERT_EQ(built.segs.size(), 24u);
    ASSERT_EQ(built.subsectors.size(), 6u);
    ASSERT_EQ(built.nodes.size(), 5u);
    // Seg 0 runs along a one-sided line; node 2 has nodes as children.
    const int32_t oneSided = IndexIn(built.lines, built.segs[0].engine.line);
    // A line without a back side is needed for the case in which seg 0 claims to run along side 1.
    ASSERT_LT(built.lines[oneSided].engine.sideNum[1], 0);
    ASSERT_FALSE(built.nodes[2].engine.children[0] & NF_SUBSECTOR);

    // Returns the change as a function to be run later. It can't be made while the table is built,
    // since the loop rebuilds the lumps before each case. The arguments are captured by value
    // because they are gone by then.
    auto resize = [this](ExMapLump lump, size_t size) {
        return [this, lump, size] { lumps[lump].resize(size); };
    };
    auto word = [this](ExMapLump lump, size_t offset, uint16_t value) {
        return [this, lump, offset, value] { SetWord(lump, offset, value); };
    };
    // Offsets are record * record size + field, so 3 * 30 + 28 is the sector of side 3. Segs go
    // four to a subsector: from 22 they would reach 25, past the last seg 23, and from 65535 they
    // reach 65538, which a 16-bit sum would wrap to a small number. A child node must have a lower
    // number than its parent, so a walk down the tree always ends.
    const struct {
        const char *what;
        std::function<void()> spoil;
        std::string error;
    } cases[] = {
        {"a vertex cut in half", resize(EXL_VERTEXES, 46),
         "VERTEXES: 46 bytes are not a whole number of 4-byte records"},
        {"a sector cut short", resize(EXL_SECTORS, 155),
         "SECTORS: 155 bytes are not a whole number of 26-byte records"},
        {"a side cut short", resize(EXL_SIDEDEFS, 24 * 30 - 1),
         "SIDEDEFS: 719 bytes are not a whole number of 30-byte records"},
        {"a side of a sector past the end", word(EXL_SIDEDEFS, 3 * 30 + 28, 6),
         "SIDEDEFS: record 3: sector 6 is out of range (there are 6)"},
        {"more sides than side numbers", resize(EXL_SIDEDEFS, 0x8001 * 30),
         "SIDEDEFS: 32769 records, more than 32768"},
        {"a line cut short", resize(EXL_LINEDEFS, 17 * 14 - 2),
         "LINEDEFS: 236 bytes are not a whole number of 14-byte records"},
        {"a line to a vertex past the end", word(EXL_LINEDEFS, 2 * 14 + 2, 0xFFFF),
         "LINEDEFS: record 2: vertex 65535 is out of range (there are 12)"},
        {"a line from a vertex past the end", word(EXL_LINEDEFS, 16 * 14, 12),
         "LINEDEFS: record 16: vertex 12 is out of range (there are 12)"},
        {"a line without a front side", word(EXL_LINEDEFS, 10, 0xFFFF),
         "LINEDEFS: record 0 has no front side"},
        {"a front side past the end", word(EXL_LINEDEFS, 3 * 14 + 10, 30),
         "LINEDEFS: record 3: side 30 is out of range (there are 24)"},
        {"a back side past the end", word(EXL_LINEDEFS, 14 + 12, 24),
         "LINEDEFS: record 1: side 24 is out of range (there are 24)"},
        {"a seg cut short", resize(EXL_SEGS, 24 * 12 - 6),
         "SEGS: 282 bytes are not a whole number of 12-byte records"},
        {"a seg to a vertex past the end", word(EXL_SEGS, 4 * 12 + 2, 12),
         "SEGS: record 4: vertex 12 is out of range (there are 12)"},
        {"a seg of a line past the end", word(EXL_SEGS, 5 * 12 + 6, 17),
         "SEGS: record 5: line 17 is out of range (there are 17)"},
        {"a seg on neither side", word(EXL_SEGS, 3 * 12 + 8, 2),
         "SEGS: record 3: side 2 is neither 0 nor 1"},
        {"a seg on a negative side", word(EXL_SEGS, 3 * 12 + 8, 0xFFFF),
         "SEGS: record 3: side -1 is neither 0 nor 1"},
        {"a seg on the missing back of a line", word(EXL_SEGS, 8, 1),
         "SEGS: record 0: line " + std::to_string(oneSided) + " has no side 1"},
        {"no subsectors", resize(EXL_SSECTORS, 0), "SSECTORS: 0 records, fewer than 1"},
        {"a subsector cut short", resize(EXL_SSECTORS, 23),
         "SSECTORS: 23 bytes are not a whole number of 4-byte records"},
        {"more subsectors than node children name", resize(EXL_SSECTORS, 0x8001 * 4),
         "SSECTORS: 32769 records, more than 32768"},
        {"a subsector without segs", word(EXL_SSECTORS, 4, 0), "SSECTORS: record 1 has no segs"},
        {"a subsector's segs past the end", word(EXL_SSECTORS, 4 + 2, 22),
         "SSECTORS: record 1: segs 22 to 25 are out of range (there are 24)"},
        {"a subsector's first seg far out", word(EXL_SSECTORS, 5 * 4 + 2, 0xFFFF),
         "SSECTORS: record 5: segs 65535 to 65538 are out of range (there are 24)"},
        {"a node cut short", resize(EXL_NODES, 5 * 28 - 4),
         "NODES: 136 bytes are not a whole number of 28-byte records"},
        {"more nodes than node children name", resize(EXL_NODES, 0x8001 * 28),
         "NODES: 32769 records, more than 32768"},
        {"a node's subsector past the end", word(EXL_NODES, 24, NF_SUBSECTOR | 6),
         "NODES: record 0: subsector 6 is out of range (there are 6)"},
        {"a node that is its own child", word(EXL_NODES, 2 * 28 + 24, 2),
         "NODES: record 2: child node 2 does not come before it"},
        {"a node whose child comes after it", word(EXL_NODES, 26, 3),
         "NODES: record 0: child node 3 does not come before it"},
        {"a thing cut short", resize(EXL_THINGS, 9),
         "THINGS: 9 bytes are not a whole number of 10-byte records"},
    };
    for (const auto &c : cases) {
        // Undoes the previous case, so exactly one thing is wrong with the lumps and the reason
        // can only be this one.
        Build(3, 2);
        c.spoil();
        EXPECT_EQ(Read(), 0) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // A refused map must leave no records behind, not even those of lumps that were sound, so
        // a caller can't take a half-read map for a whole one.
        EXPECT_TRUE(map.vertexes.empty() && map.lines.empty() && map.things.empty()) << c.what;
    }
}

}  // namespace
