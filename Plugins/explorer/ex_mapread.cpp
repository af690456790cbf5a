// The explorer's map reader: each lump's records are read through the
// bounded byte reader, every index is checked against the count it points
// into, and the engine parts of the records are filled in. Each lump has a
// loop of its own with its record's reader inlined: a reader over exactly
// one record's bytes, of a size known when compiled, checks nothing twice.
#include "ex_mapread.h"

#include "qx_bytes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>

const char *const exMapLumpNames[EX_MAP_LUMPS] = {
    "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
    "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP",
};

#define EX_NO_SIDE 0xFFFF  // a line's side number for none

// Fields at fixed offsets of a record taken whole through the byte reader.
static uint16_t Ex_U16(const uint8_t *record, size_t offset)
{
    return (uint16_t)(record[offset] | record[offset + 1] << 8);
}

static int16_t Ex_S16(const uint8_t *record, size_t offset)
{
    return (int16_t)Ex_U16(record, offset);
}

// A signed 16-bit number of map units.
static FixedPoint Ex_Fixed(const uint8_t *record, size_t offset)
{
    return Ex_S16(record, offset) * FRACUNIT;
}

// A name of up to eight bytes, NUL-padded or not, into a field of nine
// bytes: the bytes from the first NUL on are zeros. The eight bytes are
// handled as one word, without a branch for each.
static void Ex_Name(const uint8_t *record, size_t offset, char name[EX_NAME_LENGTH + 1])
{
    static_assert(EX_NAME_LENGTH == sizeof(uint64_t), "a name is one word");
    uint64_t word;  // the first byte lowest
    std::memcpy(&word, record + offset, sizeof(word));
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    const uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    uint64_t zeros = (word - ones) & ~word & highs;  // the lowest marks the first NUL
    word &= ((zeros & (0 - zeros)) >> 7) - 1;        // all of it when there is none
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(name, &word, sizeof(word));
    name[EX_NAME_LENGTH] = 0;
}

// a when the condition holds, else b, without a branch: the conditions of
// map data (one-sided or not, a child subsector or node) come in no order
// that a processor could learn.
template <typename T>
static T Ex_Select(bool condition, T a, T b)
{
    const uintptr_t mask = 0 - (uintptr_t)condition;
    return (T)(((uintptr_t)a & mask) | ((uintptr_t)b & ~mask));
}

//===========================================================================
// The records
//===========================================================================

struct ExReader {
    const ExLumpSpan *lumps;
    ExplorerMap *map;
    std::string *error;
    ExMapLump lump;  // the lump being read
    size_t record;   // the record being read
};

static int32_t Ex_Fail(ExReader &r, const char *format, ...) QX_PRINTF(2, 3);

// Sets the error, beginning with the lump's name; 0.
static int32_t Ex_Fail(ExReader &r, const char *format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    Bytes_FailV(text, sizeof(text), format, args);
    va_end(args);
    *r.error = std::string(exMapLumpNames[r.lump]) + ": " + text;
    return 0;
}

static int32_t Ex_OutOfRange(ExReader &r, uint32_t index, size_t count, const char *what)
{
    return Ex_Fail(r, "record %zu: %s %u is out of range (there are %zu)", r.record, what, index,
                   count);
}

static int32_t Ex_CheckIndex(ExReader &r, uint32_t index, size_t count, const char *what)
{
    return index < count ? 1 : Ex_OutOfRange(r, index, count, what);
}

static int32_t Ex_ReadVertex(ExReader &r, const uint8_t *at, ExVertex &record)
{
    record.engine.x = Ex_Fixed(at, 0);
    record.engine.y = Ex_Fixed(at, 2);
    return 1;
}

static int32_t Ex_ReadSector(ExReader &r, const uint8_t *at, ExSector &sector)
{
    sector.engine.floorHeight = Ex_Fixed(at, 0);
    sector.engine.ceilingHeight = Ex_Fixed(at, 2);
    Ex_Name(at, 4, sector.floorFlat);
    Ex_Name(at, 12, sector.ceilingFlat);
    sector.engine.lightLevel = Ex_S16(at, 20);
    sector.special = Ex_S16(at, 22);
    sector.tag = Ex_S16(at, 24);
    std::memset(sector.engine.rgb, 0xFF, sizeof(sector.engine.rgb));
    return 1;
}

static int32_t Ex_ReadSide(ExReader &r, const uint8_t *at, ExSide &side)
{
    side.engine.textureOffset = Ex_Fixed(at, 0);
    side.engine.rowOffset = Ex_Fixed(at, 2);
    Ex_Name(at, 4, side.topTexture);
    Ex_Name(at, 12, side.bottomTexture);
    Ex_Name(at, 20, side.midTexture);
    uint16_t sector = Ex_U16(at, 28);
    if (!Ex_CheckIndex(r, sector, r.map->sectors.size(), "sector"))
        return 0;
    side.engine.sector = &r.map->sectors[sector].engine;
    return 1;
}

// The slope of a delta, chosen without branches: lines come in every slope
// in no order.
static int32_t Ex_SlopeType(int64_t dx, int64_t dy)
{
    int32_t slanted = (dx < 0) == (dy < 0) ? ST_POSITIVE : ST_NEGATIVE;
    int32_t level = dy ? slanted : ST_HORIZONTAL;
    return dx ? level : ST_VERTICAL;
}

// Vertices up to 65535 units apart: the delta is taken in 64 bits and kept
// in the record's 32 bits with its sign.
static FixedPoint Ex_Delta(FixedPoint from, FixedPoint to)
{
    int64_t delta = (int64_t)to - from;
    return (FixedPoint)std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX);
}

// The geometry that follows from the two vertices.
static void Ex_SetLineShape(Line &line)
{
    const FixedPoint ax = line.v1->x, ay = line.v1->y, bx = line.v2->x, by = line.v2->y;
    line.dx = Ex_Delta(ax, bx);
    line.dy = Ex_Delta(ay, by);
    line.slopeType = Ex_SlopeType((int64_t)bx - ax, (int64_t)by - ay);
    const bool left = ax < bx, below = ay < by;  // a's place against b
    line.bbox = {Ex_Select(below, by, ay), Ex_Select(below, ay, by), Ex_Select(left, ax, bx),
                 Ex_Select(left, bx, ax)};
}

// The sector on a side; a missing side (number -1) has none. The sector
// is read from a side that exists either way, so that no branch is taken.
static Sector *Ex_SideSector(const ExplorerMap &map, int32_t side, int32_t otherwise)
{
    const bool missing = side < 0;
    Sector *sector = map.sides[Ex_Select(missing, otherwise, side)].engine.sector;
    return Ex_Select(missing, (Sector *)nullptr, sector);
}

static int32_t Ex_ReadLine(ExReader &r, const uint8_t *at, ExLine &line)
{
    ExplorerMap &map = *r.map;
    uint16_t v1 = Ex_U16(at, 0), v2 = Ex_U16(at, 2), flags = Ex_U16(at, 4);
    line.special = Ex_S16(at, 6);
    line.tag = Ex_S16(at, 8);
    uint16_t front = Ex_U16(at, 10), back = Ex_U16(at, 12);
    const bool oneSided = back == EX_NO_SIDE;
    const size_t vertexes = map.vertexes.size(), sides = map.sides.size();
    if ((v1 >= vertexes) | (v2 >= vertexes) | (front >= sides) | ((back >= sides) & !oneSided)) {
        if (!Ex_CheckIndex(r, v1, vertexes, "vertex") || !Ex_CheckIndex(r, v2, vertexes, "vertex"))
            return 0;
        if (front == EX_NO_SIDE)
            return Ex_Fail(r, "record %zu has no front side", r.record);
        return Ex_OutOfRange(r, front >= sides ? front : back, sides, "side");
    }
    Line &engine = line.engine;
    engine.v1 = &map.vertexes[v1].engine;
    engine.v2 = &map.vertexes[v2].engine;
    Ex_SetLineShape(engine);
    // The two-sided flag follows the back side, which some maps lack.
    engine.flags = flags & ~Ex_Select(oneSided, LF_TWO_SIDED, 0);
    engine.sideNum[0] = (int16_t)front;
    engine.sideNum[1] = Ex_Select(oneSided, (int16_t)-1, (int16_t)back);
    // Each sector counts its lines as they come, the back one only when it
    // is another sector.
    Sector *frontSector = map.sides[front].engine.sector;
    Sector *backSector = map.sides[Ex_Select(oneSided, front, back)].engine.sector;
    engine.frontSector = frontSector;
    engine.backSector = Ex_Select(oneSided, (Sector *)nullptr, backSector);
    frontSector->lineCount++;
    backSector->lineCount += backSector != frontSector;
    return 1;
}

static float Ex_Distance(const Vertex &a, const Vertex &b)
{
    double dx = (b.x - (double)a.x) / FRACUNIT, dy = (b.y - (double)a.y) / FRACUNIT;
    return (float)std::sqrt(dx * dx + dy * dy);
}

static int32_t Ex_ReadSeg(ExReader &r, const uint8_t *at, ExSeg &record)
{
    ExplorerMap &map = *r.map;
    Seg &seg = record.engine;
    uint16_t v1 = Ex_U16(at, 0), v2 = Ex_U16(at, 2), lineIndex = Ex_U16(at, 6);
    int16_t side = Ex_S16(at, 8);
    seg.angle = (BinAngle)Ex_U16(at, 4) << 16;
    seg.offset = Ex_Fixed(at, 10);
    const size_t vertexes = map.vertexes.size();
    if ((v1 >= vertexes) | (v2 >= vertexes) | (lineIndex >= map.lines.size())) {
        Ex_CheckIndex(r, v1, vertexes, "vertex") && Ex_CheckIndex(r, v2, vertexes, "vertex") &&
            Ex_CheckIndex(r, lineIndex, map.lines.size(), "line");
        return 0;
    }
    if ((uint16_t)side > 1)
        return Ex_Fail(r, "record %zu: side %d is neither 0 nor 1", r.record, side);
    Line &line = map.lines[lineIndex].engine;
    if (line.sideNum[side] < 0)
        return Ex_Fail(r, "record %zu: line %u has no side %d", r.record, lineIndex, side);
    seg.v1 = &map.vertexes[v1].engine;
    seg.v2 = &map.vertexes[v2].engine;
    seg.length = Ex_Distance(*seg.v1, *seg.v2);
    seg.line = &line;
    seg.side = &map.sides[line.sideNum[side]].engine;
    seg.frontSector = seg.side->sector;
    seg.backSector = Ex_SideSector(map, line.sideNum[side ^ 1], line.sideNum[side]);
    return 1;
}

static int32_t Ex_ReadSubsector(ExReader &r, const uint8_t *at, ExSubsector &record)
{
    ExplorerMap &map = *r.map;
    Subsector &subsector = record.engine;
    uint16_t count = Ex_U16(at, 0), first = Ex_U16(at, 2);
    if (!count)
        return Ex_Fail(r, "record %zu has no segs", r.record);
    if ((size_t)first + count > map.segs.size())
        return Ex_Fail(r, "record %zu: segs %u to %u are out of range (there are %zu)", r.record,
                       first, first + count - 1, map.segs.size());
    subsector.segCount = count;
    subsector.firstSeg = first;
    subsector.sector = map.segs[first].engine.frontSector;
    return 1;
}

// What is wrong with a child that Ex_GoodChild refuses.
static int32_t Ex_BadChild(ExReader &r, uint16_t child)
{
    if (child & NF_SUBSECTOR)
        return Ex_OutOfRange(r, child & ~NF_SUBSECTOR, r.map->subsectors.size(), "subsector");
    return Ex_Fail(r, "record %zu: child node %u does not come before it", r.record, child);
}

// A subsector of the map, or a node before this one, so that a walk down
// from the last node ends. Subsector and node children come in no order:
// the test has no branch on the kind.
static bool Ex_GoodChild(const ExReader &r, uint16_t child)
{
    const size_t limit = Ex_Select(child & NF_SUBSECTOR, r.map->subsectors.size(), r.record);
    return (size_t)(child & ~NF_SUBSECTOR) < limit;
}

static int32_t Ex_ReadNode(ExReader &r, const uint8_t *at, ExNode &record)
{
    Node &node = record.engine;
    node.x = Ex_Fixed(at, 0);
    node.y = Ex_Fixed(at, 2);
    node.dx = Ex_Fixed(at, 4);
    node.dy = Ex_Fixed(at, 6);
    for (size_t i = 0; i < 2; i++) {
        FixedBox &box = node.bbox[i];
        box.top = Ex_Fixed(at, 8 + 8 * i);
        box.bottom = Ex_Fixed(at, 10 + 8 * i);
        box.left = Ex_Fixed(at, 12 + 8 * i);
        box.right = Ex_Fixed(at, 14 + 8 * i);
    }
    node.children[0] = Ex_U16(at, 24);
    node.children[1] = Ex_U16(at, 26);
    for (uint16_t child : node.children) {
        if (!Ex_GoodChild(r, child))
            return Ex_BadChild(r, child);
    }
    return 1;
}

static int32_t Ex_ReadThing(ExReader &r, const uint8_t *at, ExThing &thing)
{
    thing.x = Ex_S16(at, 0);
    thing.y = Ex_S16(at, 2);
    thing.angle = Ex_S16(at, 4);
    thing.type = Ex_S16(at, 6);
    thing.flags = Ex_S16(at, 8);
    return 1;
}

//===========================================================================
// The lumps
//===========================================================================

#define EX_LOOK_AHEAD 16  // records between a prefetch and the read that needs it

// The record that a seg points into, asked for early: its line is met in
// BSP order, not the lines' own.
static void Ex_PrefetchSeg(const ExReader &r, const uint8_t *at)
{
    const std::vector<ExLine> &lines = r.map->lines;
    if (lines.empty())
        return;
    __builtin_prefetch(&lines[std::min<size_t>(Ex_U16(at, 6), lines.size() - 1)]);
}

// Likewise a line's front and back sides.
static void Ex_PrefetchLine(const ExReader &r, const uint8_t *at)
{
    const std::vector<ExSide> &sides = r.map->sides;
    if (sides.empty())
        return;
    __builtin_prefetch(&sides[std::min<size_t>(Ex_U16(at, 10), sides.size() - 1)]);
    __builtin_prefetch(&sides[std::min<size_t>(Ex_U16(at, 12), sides.size() - 1)]);
}

// A lump's records, each taken whole through the byte reader and read into
// the record made for it, when the lump holds whole records and their count
// is in range. With a prefetch, what a record points to is asked for some
// records before it is read.
template <typename Record, std::vector<Record> ExplorerMap::*array, size_t recordSize,
          int32_t (*read)(ExReader &r, const uint8_t *at, Record &record),
          void (*prefetch)(const ExReader &r, const uint8_t *at) = nullptr>
static int32_t Ex_ReadRecords(ExReader &r, size_t minCount, size_t maxCount)
{
    const ExLumpSpan &span = r.lumps[r.lump];
    if (span.length % recordSize)
        return Ex_Fail(r, "%zu bytes are not a whole number of %zu-byte records", span.length,
                       recordSize);
    size_t count = span.length / recordSize;
    if (count < minCount)
        return Ex_Fail(r, "%zu records, fewer than %zu", count, minCount);
    if (count > maxCount)
        return Ex_Fail(r, "%zu records, more than %zu", count, maxCount);
    std::vector<Record> &records = r.map->*array;
    records.assign(count, Record{});
    Record *out = records.data();
    ByteReader c = Bytes_Reader(span.data, span.length), ahead = c;
    if constexpr (prefetch != nullptr)
        Bytes_Seek(&ahead, EX_LOOK_AHEAD * recordSize);
    for (size_t i = 0; i < count; i++) {
        r.record = i;
        if constexpr (prefetch != nullptr) {
            if (const uint8_t *later = Bytes_Take(&ahead, recordSize))
                prefetch(r, later);
        }
        const uint8_t *at = Bytes_Take(&c, recordSize);
        if (!at)
            return Ex_Fail(r, "record %zu is cut short", i);
        if (!read(r, at, out[i]))
            return 0;
    }
    return 1;
}

struct ExLumpFormat {
    ExMapLump lump;
    size_t minCount, maxCount;
    int32_t (*read)(ExReader &r, size_t minCount, size_t maxCount);
};

// In the order that lets each lump check its indexes. Side numbers and
// node children are 15-bit numbers in the engine's records.
static const ExLumpFormat lumpFormats[] = {
    {EXL_VERTEXES, 0, SIZE_MAX,
     Ex_ReadRecords<ExVertex, &ExplorerMap::vertexes, 4, Ex_ReadVertex>},
    {EXL_SECTORS, 0, SIZE_MAX, Ex_ReadRecords<ExSector, &ExplorerMap::sectors, 26, Ex_ReadSector>},
    {EXL_SIDEDEFS, 0, 0x8000, Ex_ReadRecords<ExSide, &ExplorerMap::sides, 30, Ex_ReadSide>},
    {EXL_LINEDEFS, 0, SIZE_MAX,
     Ex_ReadRecords<ExLine, &ExplorerMap::lines, 14, Ex_ReadLine, Ex_PrefetchLine>},
    {EXL_SEGS, 0, SIZE_MAX,
     Ex_ReadRecords<ExSeg, &ExplorerMap::segs, 12, Ex_ReadSeg, Ex_PrefetchSeg>},
    {EXL_SSECTORS, 1, 0x8000,
     Ex_ReadRecords<ExSubsector, &ExplorerMap::subsectors, 4, Ex_ReadSubsector>},
    {EXL_NODES, 0, 0x8000, Ex_ReadRecords<ExNode, &ExplorerMap::nodes, 28, Ex_ReadNode>},
    {EXL_THINGS, 0, SIZE_MAX, Ex_ReadRecords<ExThing, &ExplorerMap::things, 10, Ex_ReadThing>},
};

// The index of a sector of the map; of none, some number to be discarded.
static size_t Ex_SectorIndex(const ExplorerMap &map, const Sector *sector)
{
    return ((uintptr_t)sector - (uintptr_t)map.sectors.data()) / sizeof(ExSector);
}

// Every sector's lines, sector after sector: those with it on either side,
// each once, as the lines counted them. A line whose back is missing or the
// same sector places its back in a spare slot after the last.
static void Ex_LinkSectorLines(ExplorerMap &map)
{
    const size_t sectors = map.sectors.size();
    std::vector<size_t> next(sectors + 1);  // and the spare slot's place
    size_t total = 0;
    for (size_t i = 0; i < sectors; i++) {
        Sector &sector = map.sectors[i].engine;
        next[i] = total;
        total += (size_t)sector.lineCount;
    }
    next[sectors] = total;
    map.sectorLines.assign(total + 1, nullptr);
    for (ExLine &line : map.lines) {
        Line *engine = &line.engine;
        const bool twoSectors =
            (engine->backSector != nullptr) & (engine->backSector != engine->frontSector);
        const size_t front = Ex_SectorIndex(map, engine->frontSector);
        const size_t back = Ex_Select(twoSectors, Ex_SectorIndex(map, engine->backSector), sectors);
        map.sectorLines[next[front]++] = engine;
        map.sectorLines[next[back]] = engine;
        next[back] += twoSectors;
    }
    map.sectorLines.pop_back();
    for (size_t i = 0; i < sectors; i++) {
        Sector &sector = map.sectors[i].engine;
        sector.lines = sector.lineCount ? &map.sectorLines[next[i] - sector.lineCount] : nullptr;
    }
}

// Empties the records; their storage stays, so that reading the next map
// into it neither allocates nor touches fresh pages again.
static void Ex_ClearRecords(ExplorerMap &map)
{
    map.vertexes.clear();
    map.sectors.clear();
    map.sides.clear();
    map.lines.clear();
    map.segs.clear();
    map.subsectors.clear();
    map.nodes.clear();
    map.things.clear();
    map.sectorLines.clear();
}

int32_t Ex_ReadMap(const ExLumpSpan lumps[EX_MAP_LUMPS], ExplorerMap *map, std::string *error)
{
    Ex_ClearRecords(*map);
    ExReader r = {lumps, map, error, EXL_THINGS, 0};
    for (const ExLumpFormat &format : lumpFormats) {
        r.lump = format.lump;
        if (!format.read(r, format.minCount, format.maxCount)) {
            *map = ExplorerMap{};
            return 0;
        }
    }
    Ex_LinkSectorLines(*map);
    return 1;
}
