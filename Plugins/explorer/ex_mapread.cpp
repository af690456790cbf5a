// The explorer's map reader: each lump's records are read through the
// bounded byte reader, every index is checked against the count it points
// into, and the engine parts of the records are filled in.
#include "ex_mapread.h"

#include "qx_bytes.h"

#include <algorithm>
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

// A signed 16-bit number of map units.
static FixedPoint Ex_Fixed(ByteReader &c)
{
    return Bytes_S16(&c) * FRACUNIT;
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

static int32_t Ex_CheckIndex(ExReader &r, uint32_t index, size_t count, const char *what)
{
    if (index < count)
        return 1;
    return Ex_Fail(r, "record %zu: %s %u is out of range (there are %zu)", r.record, what, index,
                   count);
}

static int32_t Ex_ReadVertex(ExReader &r, ByteReader &c)
{
    Vertex &vertex = r.map->vertexes[r.record].engine;
    vertex.x = Ex_Fixed(c);
    vertex.y = Ex_Fixed(c);
    return 1;
}

static int32_t Ex_ReadSector(ExReader &r, ByteReader &c)
{
    ExSector &sector = r.map->sectors[r.record];
    sector.engine.floorHeight = Ex_Fixed(c);
    sector.engine.ceilingHeight = Ex_Fixed(c);
    Bytes_Name(&c, sector.floorFlat, EX_NAME_LENGTH);
    Bytes_Name(&c, sector.ceilingFlat, EX_NAME_LENGTH);
    sector.engine.lightLevel = Bytes_S16(&c);
    sector.special = Bytes_S16(&c);
    sector.tag = Bytes_S16(&c);
    std::memset(sector.engine.rgb, 0xFF, sizeof(sector.engine.rgb));
    return 1;
}

static int32_t Ex_ReadSide(ExReader &r, ByteReader &c)
{
    ExSide &side = r.map->sides[r.record];
    side.engine.textureOffset = Ex_Fixed(c);
    side.engine.rowOffset = Ex_Fixed(c);
    Bytes_Name(&c, side.topTexture, EX_NAME_LENGTH);
    Bytes_Name(&c, side.bottomTexture, EX_NAME_LENGTH);
    Bytes_Name(&c, side.midTexture, EX_NAME_LENGTH);
    uint16_t sector = Bytes_U16(&c);
    if (!Ex_CheckIndex(r, sector, r.map->sectors.size(), "sector"))
        return 0;
    side.engine.sector = &r.map->sectors[sector].engine;
    return 1;
}

static int32_t Ex_SlopeType(int64_t dx, int64_t dy)
{
    if (!dx)
        return ST_VERTICAL;
    if (!dy)
        return ST_HORIZONTAL;
    return (dx < 0) == (dy < 0) ? ST_POSITIVE : ST_NEGATIVE;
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
    const Vertex &a = *line.v1, &b = *line.v2;
    line.dx = Ex_Delta(a.x, b.x);
    line.dy = Ex_Delta(a.y, b.y);
    line.slopeType = Ex_SlopeType((int64_t)b.x - a.x, (int64_t)b.y - a.y);
    line.bbox = {std::max(a.y, b.y), std::min(a.y, b.y), std::min(a.x, b.x), std::max(a.x, b.x)};
}

static int32_t Ex_ReadLine(ExReader &r, ByteReader &c)
{
    ExplorerMap &map = *r.map;
    ExLine &line = map.lines[r.record];
    uint16_t v1 = Bytes_U16(&c), v2 = Bytes_U16(&c);
    uint16_t flags = Bytes_U16(&c);
    line.special = Bytes_S16(&c);
    line.tag = Bytes_S16(&c);
    uint16_t front = Bytes_U16(&c), back = Bytes_U16(&c);
    if (!Ex_CheckIndex(r, v1, map.vertexes.size(), "vertex") ||
        !Ex_CheckIndex(r, v2, map.vertexes.size(), "vertex"))
        return 0;
    if (front == EX_NO_SIDE)
        return Ex_Fail(r, "record %zu has no front side", r.record);
    if (!Ex_CheckIndex(r, front, map.sides.size(), "side") ||
        (back != EX_NO_SIDE && !Ex_CheckIndex(r, back, map.sides.size(), "side")))
        return 0;
    Line &engine = line.engine;
    engine.v1 = &map.vertexes[v1].engine;
    engine.v2 = &map.vertexes[v2].engine;
    Ex_SetLineShape(engine);
    // The two-sided flag follows the back side, which some maps lack.
    engine.flags = back == EX_NO_SIDE ? flags & ~LF_TWO_SIDED : flags;
    engine.sideNum[0] = (int16_t)front;
    engine.sideNum[1] = back == EX_NO_SIDE ? (int16_t)-1 : (int16_t)back;
    engine.frontSector = map.sides[front].engine.sector;
    engine.backSector = back == EX_NO_SIDE ? nullptr : map.sides[back].engine.sector;
    return 1;
}

static float Ex_Distance(const Vertex &a, const Vertex &b)
{
    double dx = (b.x - (double)a.x) / FRACUNIT, dy = (b.y - (double)a.y) / FRACUNIT;
    return (float)std::sqrt(dx * dx + dy * dy);
}

static int32_t Ex_ReadSeg(ExReader &r, ByteReader &c)
{
    ExplorerMap &map = *r.map;
    Seg &seg = map.segs[r.record].engine;
    uint16_t v1 = Bytes_U16(&c), v2 = Bytes_U16(&c);
    seg.angle = (BinAngle)Bytes_U16(&c) << 16;
    uint16_t lineIndex = Bytes_U16(&c);
    int16_t side = Bytes_S16(&c);
    seg.offset = Ex_Fixed(c);
    if (!Ex_CheckIndex(r, v1, map.vertexes.size(), "vertex") ||
        !Ex_CheckIndex(r, v2, map.vertexes.size(), "vertex") ||
        !Ex_CheckIndex(r, lineIndex, map.lines.size(), "line"))
        return 0;
    if (side != 0 && side != 1)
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
    int16_t other = line.sideNum[side ^ 1];
    seg.backSector = other < 0 ? nullptr : map.sides[other].engine.sector;
    return 1;
}

static int32_t Ex_ReadSubsector(ExReader &r, ByteReader &c)
{
    ExplorerMap &map = *r.map;
    Subsector &subsector = map.subsectors[r.record].engine;
    uint16_t count = Bytes_U16(&c), first = Bytes_U16(&c);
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

// A node's children come before it, so a walk down from the last node ends.
static int32_t Ex_CheckChild(ExReader &r, uint16_t child)
{
    if (child & NF_SUBSECTOR)
        return Ex_CheckIndex(r, child & ~NF_SUBSECTOR, r.map->subsectors.size(), "subsector");
    if (child < r.record)
        return 1;
    return Ex_Fail(r, "record %zu: child node %u does not come before it", r.record, child);
}

static int32_t Ex_ReadNode(ExReader &r, ByteReader &c)
{
    Node &node = r.map->nodes[r.record].engine;
    node.x = Ex_Fixed(c);
    node.y = Ex_Fixed(c);
    node.dx = Ex_Fixed(c);
    node.dy = Ex_Fixed(c);
    for (FixedBox &box : node.bbox) {
        box.top = Ex_Fixed(c);
        box.bottom = Ex_Fixed(c);
        box.left = Ex_Fixed(c);
        box.right = Ex_Fixed(c);
    }
    for (uint16_t &child : node.children) {
        child = Bytes_U16(&c);
        if (!Ex_CheckChild(r, child))
            return 0;
    }
    return 1;
}

static int32_t Ex_ReadThing(ExReader &r, ByteReader &c)
{
    ExThing &thing = r.map->things[r.record];
    thing.x = Bytes_S16(&c);
    thing.y = Bytes_S16(&c);
    thing.angle = Bytes_S16(&c);
    thing.type = Bytes_S16(&c);
    thing.flags = Bytes_S16(&c);
    return 1;
}

//===========================================================================
// The lumps
//===========================================================================

template <typename Record, std::vector<Record> ExplorerMap::*array>
static void Ex_MakeRecords(ExplorerMap &map, size_t count)
{
    (map.*array).assign(count, Record{});
}

struct ExLumpFormat {
    ExMapLump lump;
    size_t recordSize;
    size_t minCount, maxCount;
    void (*make)(ExplorerMap &map, size_t count);
    int32_t (*read)(ExReader &r, ByteReader &c);
};

// In the order that lets each lump check its indexes. Side numbers and
// node children are 15-bit numbers in the engine's records.
static const ExLumpFormat lumpFormats[] = {
    {EXL_VERTEXES, 4, 0, SIZE_MAX, Ex_MakeRecords<ExVertex, &ExplorerMap::vertexes>,
     Ex_ReadVertex},
    {EXL_SECTORS, 26, 0, SIZE_MAX, Ex_MakeRecords<ExSector, &ExplorerMap::sectors>,
     Ex_ReadSector},
    {EXL_SIDEDEFS, 30, 0, 0x8000, Ex_MakeRecords<ExSide, &ExplorerMap::sides>, Ex_ReadSide},
    {EXL_LINEDEFS, 14, 0, SIZE_MAX, Ex_MakeRecords<ExLine, &ExplorerMap::lines>, Ex_ReadLine},
    {EXL_SEGS, 12, 0, SIZE_MAX, Ex_MakeRecords<ExSeg, &ExplorerMap::segs>, Ex_ReadSeg},
    {EXL_SSECTORS, 4, 1, 0x8000, Ex_MakeRecords<ExSubsector, &ExplorerMap::subsectors>,
     Ex_ReadSubsector},
    {EXL_NODES, 28, 0, 0x8000, Ex_MakeRecords<ExNode, &ExplorerMap::nodes>, Ex_ReadNode},
    {EXL_THINGS, 10, 0, SIZE_MAX, Ex_MakeRecords<ExThing, &ExplorerMap::things>, Ex_ReadThing},
};

static int32_t Ex_ReadLump(ExReader &r, const ExLumpFormat &format)
{
    r.lump = format.lump;
    const ExLumpSpan &span = r.lumps[format.lump];
    if (span.length % format.recordSize)
        return Ex_Fail(r, "%zu bytes are not a whole number of %zu-byte records", span.length,
                       format.recordSize);
    size_t count = span.length / format.recordSize;
    if (count < format.minCount)
        return Ex_Fail(r, "%zu records, fewer than %zu", count, format.minCount);
    if (count > format.maxCount)
        return Ex_Fail(r, "%zu records, more than %zu", count, format.maxCount);
    format.make(*r.map, count);
    for (r.record = 0; r.record < count; r.record++) {
        ByteReader c = Bytes_Reader(span.data + r.record * format.recordSize, format.recordSize);
        if (!format.read(r, c))
            return 0;
        if (c.failed)
            return Ex_Fail(r, "record %zu is cut short", r.record);
    }
    return 1;
}

static size_t Ex_SectorIndex(const ExplorerMap &map, const Sector *sector)
{
    return (size_t)((const ExSector *)sector - map.sectors.data());
}

// Every sector's lines, sector after sector: those with it on either side,
// each once.
static void Ex_LinkSectorLines(ExplorerMap &map)
{
    std::vector<size_t> start(map.sectors.size() + 1, 0);
    auto forEachLink = [&map](auto visit) {
        for (ExLine &line : map.lines) {
            Line *engine = &line.engine;
            visit(engine->frontSector, engine);
            if (engine->backSector && engine->backSector != engine->frontSector)
                visit(engine->backSector, engine);
        }
    };
    forEachLink([&](Sector *sector, Line *) { start[Ex_SectorIndex(map, sector) + 1]++; });
    for (size_t i = 1; i < start.size(); i++)
        start[i] += start[i - 1];
    map.sectorLines.assign(start.back(), nullptr);
    std::vector<size_t> next(start.begin(), start.end() - 1);
    forEachLink([&](Sector *sector, Line *line) {
        map.sectorLines[next[Ex_SectorIndex(map, sector)]++] = line;
    });
    for (size_t i = 0; i < map.sectors.size(); i++) {
        Sector &sector = map.sectors[i].engine;
        sector.lineCount = (int32_t)(start[i + 1] - start[i]);
        sector.lines = sector.lineCount ? &map.sectorLines[start[i]] : nullptr;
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
        if (!Ex_ReadLump(r, format)) {
            *map = ExplorerMap{};
            return 0;
        }
    }
    Ex_LinkSectorLines(*map);
    return 1;
}
