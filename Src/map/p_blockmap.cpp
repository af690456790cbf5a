// The map's spatial indexes: the blockmap (the BLOCKMAP lump: lines per
// 128-unit cell, and a ring of map objects per cell), the reject matrix, the
// polyobject blockmap, the subsector blockmap, and the cell iterators.
#include "map/p_blockmap.h"

#include "core/m_vector.h"
#include "core/qx_state.h"
#include "core/sys_timer.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "map/p_maps.h"
#include "map/p_think.h"
#include "qx_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Answers where-is-it questions about a loaded map: which lines, polyobjects and subsectors lie
// near a cell or box, and which sector pairs the reject matrix rules out. The blockmap lump is
// checked once, kept in place and decoded word by word during walks, so the iterators lean on that
// check. The blockmap has to be taken before the polyobject blockmap is made, since its width and
// height size and index that array. Line and polyobject walks share the global validCount to pass
// over what they have already seen, while subsector walks use stamps and a counter of their own. A
// callback that returns 0 ends its walk, and the iterator then returns 0 too.
#define BLOCKMAP_HEADER_WORDS 4
#define BLOCKMAP_LIST_END 0xFFFF

int16_t *blockmapLump;
// In bytes; it bounds the reader that P_BlockLinesIterator puts over the lump.
static size_t blockmapLength;
int16_t *blockmap;
int32_t blockmapWidth, blockmapHeight;
FixedPoint blockmapOriginX, blockmapOriginY;
BlockRing *blockRings;

uint8_t *rejectMatrix;
// In bytes, and 0 while there is no matrix; P_IsRejected tests against it before it reads.
static size_t rejectLength;

PolyBlockLink **polyBlockmap;

SubsectorBlockMap subsectorBlockMap;
static int32_t *subsectorStamps;  // per subsector, the box iterator's visit
static int32_t subsectorVisit;

//===========================================================================
// BLOCKMAP and REJECT
//===========================================================================

// Word i of the lump; 0 past its end.
static uint16_t P_LumpWord(ByteReader lump, size_t i)
{
    // The reader is passed by value, so the seek leaves the caller's position alone.
    Bytes_Seek(&lump, 2 * i);
    return Bytes_U16(&lump);
}

// A list that starts at or before the lump's last end word ends inside it:
// the last end word, or words when there is none.
static size_t P_LastListEnd(ByteReader lump, size_t words)
{
    // Scans from the back, so one pass serves every cell: with end words at 15 and 19, a list
    // starting at 12 or 17 meets an end word, and one starting at 20 does not.
    for (size_t i = words; i-- > 0;) {
        if (P_LumpWord(lump, i) == BLOCKMAP_LIST_END)
            return i;
    }
    return words;
}

int32_t P_CheckBlockMap(const uint8_t *lump, size_t length, char *error, size_t errorSize)
{
    if (!lump || length < 2 * BLOCKMAP_HEADER_WORDS)
        return Bytes_Fail(error, errorSize, "The lump is %zu bytes, less than its header",
                          lump ? length : 0);
    ByteReader reader = Bytes_Reader(lump, length);
    int32_t width = (int16_t)P_LumpWord(reader, 2);
    int32_t height = (int16_t)P_LumpWord(reader, 3);
    if (width < 1 || height < 1)
        return Bytes_Fail(error, errorSize, "Bad size %i x %i", width, height);
    // An odd last byte is dropped, as it is no whole word.
    size_t words = length / 2;
    size_t cells = (size_t)width * height;
    // The offset table follows the four header words: a 2 x 3 map needs 4 + 6 = 10 words, or 20
    // bytes, before any list.
    if (BLOCKMAP_HEADER_WORDS + cells > words)
        return Bytes_Fail(error, errorSize, "%i x %i cells do not fit in %zu bytes", width, height,
                          length);
    size_t lastEnd = P_LastListEnd(reader, words);
    for (size_t cell = 0; cell < cells; cell++) {
        uint16_t offset = P_LumpWord(reader, BLOCKMAP_HEADER_WORDS + cell);
        if (offset >= words)
            return Bytes_Fail(error, errorSize, "Cell %zu: its list at word %u is outside the lump",
                              cell, offset);
        // Comparing with the last end word replaces a walk through each list. lastEnd equals words
        // when the lump holds no end word at all, and then no offset can pass.
        if (lastEnd == words || offset > lastEnd)
            return Bytes_Fail(error, errorSize, "Cell %zu: its list at word %u has no end", cell,
                              offset);
    }
    return 1;
}

void P_InitBlockMap(uint8_t *lump, size_t length)
{
    char error[128];
    if (!P_CheckBlockMap(lump, length, error, sizeof(error)))
        Con_Error("P_LoadBlockMap: %s.\n", error);
    // The lump is kept, not copied, so its memory must last as long as the blockmap is in use.
    blockmapLump = (int16_t *)lump;
    blockmapLength = length;
    blockmap = blockmapLump + BLOCKMAP_HEADER_WORDS;
    // The four reads below advance one reader and must stay in header order: origin x, origin y,
    // width, height. The origin is in whole map units and is scaled to fixed point.
    ByteReader header = Bytes_Reader(lump, length);
    blockmapOriginX = Bytes_S16(&header) * FRACUNIT;
    blockmapOriginY = Bytes_S16(&header) * FRACUNIT;
    blockmapWidth = Bytes_S16(&header);
    blockmapHeight = Bytes_S16(&header);

    int32_t cells = blockmapWidth * blockmapHeight;
    blockRings = (BlockRing *)Z_Calloc(sizeof(BlockRing) * cells, TAG_MAP, nullptr);
    // An empty ring is a head whose two links point to itself; zeroed links would give a walk no
    // head to come back to.
    for (int32_t i = 0; i < cells; i++)
        blockRings[i].blockNext = blockRings[i].blockPrev = (Mobj *)&blockRings[i];
}

void P_LoadBlockMap(int32_t lump)
{
    size_t length = (size_t)W_LumpLength(lump);
    P_InitBlockMap((uint8_t *)W_CacheLumpNum(lump, TAG_MAP), length);
}

void P_InitReject(uint8_t *lump, size_t length)
{
    if (!lump || !length) {
        rejectMatrix = nullptr;
        rejectLength = 0;
        Con_Printf("P_LoadReject: No REJECT data found.\n");
        return;
    }
    // A short lump is padded with "can see" bits to the full matrix, so a
    // game that reads the matrix for every sector pair stays in bounds.
    int64_t sectors = std::max(P_MapCount(MAP_SECTORS), 0);
    // One bit per ordered pair of sectors, rounded up to whole bytes: 3 sectors need 9 bits, so 2
    // bytes. The sector count must therefore be known before the reject data is taken.
    size_t full = (size_t)((sectors * sectors + 7) / 8);
    if (length < full) {
        uint8_t *padded = (uint8_t *)Z_Calloc(full, TAG_MAP, nullptr);
        std::memcpy(padded, lump, length);
        lump = padded;
        length = full;
    }
    rejectMatrix = lump;
    rejectLength = length;
}

void P_LoadReject(int32_t lump)
{
    size_t length = (size_t)W_LumpLength(lump);
    P_InitReject((uint8_t *)W_CacheLumpNum(lump, TAG_MAP), length);
}

int32_t P_IsRejected(int32_t s1, int32_t s2)
{
    int32_t sectors = P_MapCount(MAP_SECTORS);
    if (!rejectMatrix || s1 < 0 || s2 < 0 || s1 >= sectors || s2 >= sectors)
        return 0;
    // Row s1, column s2, lowest bit first: with 10 sectors, s1 = 2 and s2 = 3 give bit 23, which
    // is bit 7 of byte 2. The product is 64-bit so that a large sector count cannot overflow it.
    int64_t bit = (int64_t)s1 * sectors + s2;
    if ((uint64_t)(bit >> 3) >= rejectLength)
        return 0;
    return (rejectMatrix[bit >> 3] >> (bit & 7)) & 1;
}

//===========================================================================
// Cell iterators
//===========================================================================

static int32_t P_IsCellInGrid(int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < blockmapWidth && y < blockmapHeight;
}

// Passes a line not yet visited in this walk; 0 when the function stops.
static int32_t P_VisitLine(Line *line, LineIterFunc function, void *data)
{
    // A line can be listed in several cells. Nothing here raises validCount, so the caller must
    // raise it before a new walk, and leave it alone between the cells of one walk.
    if (line->validCount == validCount)
        return 1;
    line->validCount = validCount;
    return function(line, data);
}

// Carries the line callback and its data through the single data pointer of
// P_BlockPolyobjsIterator.
struct LineVisit {
    LineIterFunc function;
    void *data;
};

// Passes the lines of a polyobject's segs.
static int32_t P_VisitPolyobjLines(Polyobj *polyobj, void *data)
{
    const LineVisit *visit = (const LineVisit *)data;
    for (int32_t i = 0; i < polyobj->segCount; i++) {
        if (!P_VisitLine(polyobj->segs[i]->line, visit->function, visit->data))
            return 0;
    }
    return 1;
}

// Passes the lines of the cell's polyobjects first, then those of the lump's list. Both go through
// P_VisitLine, so a line found both ways is passed once. A cell outside the grid counts as a
// finished walk and returns 1.
int32_t P_BlockLinesIterator(int32_t x, int32_t y, LineIterFunc function, void *data)
{
    if (!P_IsCellInGrid(x, y))
        return 1;
    LineVisit visit = {function, data};
    if (!P_BlockPolyobjsIterator(x, y, P_VisitPolyobjLines, &visit))
        return 0;
    // The lump was checked when it was taken: every list ends inside it.
    ByteReader lump = Bytes_Reader(blockmapLump, blockmapLength);
    int32_t lineCount = P_MapCount(MAP_LINES);
    // The first seek finds the cell's entry in the offset table, the second follows it; offsets
    // count words from the start of the lump, hence the doubling. In a map 10 cells wide, cell (3,
    // 2) has its entry at word 4 + 23 = 27, byte 54.
    Bytes_Seek(&lump, 2 * ((size_t)BLOCKMAP_HEADER_WORDS + y * blockmapWidth + x));
    Bytes_Seek(&lump, 2 * (size_t)Bytes_U16(&lump));
    for (uint16_t number; (number = Bytes_U16(&lump)) != BLOCKMAP_LIST_END && !lump.failed;) {
        // The lump check does not look at line numbers, so one beyond the map's lines is passed
        // over here and the list goes on.
        if (number >= lineCount)
            continue;
        if (!P_VisitLine(P_Line(number), function, data))
            return 0;
    }
    return 1;
}

int32_t P_BlockPolyobjsIterator(int32_t x, int32_t y, PolyobjIterFunc function, void *data)
{
    if (!P_IsCellInGrid(x, y) || !polyBlockmap)
        return 1;
    for (PolyBlockLink *link = polyBlockmap[y * blockmapWidth + x]; link; link = link->next) {
        Polyobj *polyobj = link->polyobj;
        // A link without a polyobject is skipped, not taken as the chain's end.
        // P_BlockLinesIterator stamps polyobjects through here as well, so after it a direct call
        // passes over them until validCount changes.
        if (!polyobj || polyobj->validCount == validCount)
            continue;
        polyobj->validCount = validCount;
        if (!function(polyobj, data))
            return 0;
    }
    return 1;
}

//===========================================================================
// Polyobject and subsector blockmaps
//===========================================================================

void P_InitPolyBlockMap(void)
{
    if (verbose > 0)
        Con_Printf("P_InitPolyBlockMap: w=%i h=%i\n", blockmapWidth, blockmapHeight);
    // Takes the grid size from P_InitBlockMap, which must have run first. Zeroed heads are empty
    // chains.
    size_t cells = (size_t)blockmapWidth * blockmapHeight;
    polyBlockmap = (PolyBlockLink **)Z_Calloc(sizeof(PolyBlockLink *) * cells, TAG_MAP, nullptr);
}

// The cell of a coordinate on one axis, truncated; far coordinates are
// clamped first so that the conversion stays defined.
static int32_t P_SubsectorCell(float coord, float origin, float cellSize)
{
    float cell = (coord - origin) / cellSize;
    // Written as a negated test so that a NaN, which fails every comparison, is clamped too.
    if (!(cell > -1e9f))
        cell = -1e9f;
    if (cell > 1e9f)
        cell = 1e9f;
    // Truncation goes toward zero: a coordinate 64 units below the origin gives -0.5 and lands in
    // cell 0, not -1.
    return (int32_t)cell;
}

// Both corners are inclusive, so a box within one cell has x0 equal to x1 and y0 equal to y1.
struct CellRange {
    int32_t x0, y0, x1, y1;
};

// The subsector grid's cells that a box covers, not clipped to the grid.
static CellRange P_SubsectorCells(const FloatBox *box)
{
    const SubsectorBlockMap *map = &subsectorBlockMap;
    return {P_SubsectorCell(box->minX, map->originX, map->cellWidth),
            P_SubsectorCell(box->minY, map->originY, map->cellHeight),
            P_SubsectorCell(box->maxX, map->originX, map->cellWidth),
            P_SubsectorCell(box->maxY, map->originY, map->cellHeight)};
}

static void P_VertexBounds(FloatBox *bounds)
{
    *bounds = {};
    for (int32_t i = 0; i < P_MapCount(MAP_VERTEXES); i++) {
        Vec2 point;
        Vec2_SetFixed(&point, P_Vertex(i)->x, P_Vertex(i)->y);
        // The first vertex starts the box; adding it to the zeroed box instead would stretch the
        // bounds to take in the point (0, 0). Without vertices the box stays zero.
        if (i)
            Vec2_AddToBox(bounds, &point);
        else
            Vec2_InitBox(bounds, &point);
    }
}

// Calls visit (cell) for each cell the subsector's box touches; a cell
// outside the map is told (when tell) and passed over.
template <typename Visit>
static void P_ForEachSubsectorCell(int32_t index, bool tell, Visit visit)
{
    // P_FillSubsectorCells runs this once to count and once to fill, so both runs must visit the
    // same cells. Only the counting run tells, which keeps each message from appearing twice.
    const SubsectorBlockMap *map = &subsectorBlockMap;
    CellRange range = P_SubsectorCells(&P_Subsector(index)->bbox);
    for (int32_t y = range.y0; y <= range.y1; y++) {
        for (int32_t x = range.x0; x <= range.x1; x++) {
            if (x < 0 || y < 0 || x >= map->width || y >= map->height) {
                if (tell)
                    Con_Printf("sub%i: outside block x=%i, y=%i\n", index, x, y);
                continue;
            }
            visit((size_t)y * map->width + x);
        }
    }
}

// Every cell's list, newest first and closed by a null, in one block: the
// lists are counted first, then filled from their ends.
static void P_FillSubsectorCells(size_t cells)
{
    SubsectorBlockMap *map = &subsectorBlockMap;
    const int32_t subsectors = P_MapCount(MAP_SUBSECTORS);
    std::vector<size_t> end(cells + 1);  // then, per cell, where its next entry goes
    // Counts are stored one place up, so that the running sum below can turn them into start
    // positions in the same array. Subsectors without a sector are left out here and in the
    // filling pass alike.
    for (int32_t i = 0; i < subsectors; i++) {
        if (P_Subsector(i)->sector)
            P_ForEachSubsectorCell(i, true, [&](size_t cell) { end[cell + 1]++; });
    }
    // Counts of 2, 0 and 1 make end 0, 3, 3, 5: cell 0 owns entries 0 to 2, cell 1 owns none and
    // cell 2 owns entries 3 and 4, each list's last place being for its null.
    for (size_t cell = 0; cell < cells; cell++) {
        size_t count = end[cell + 1];
        end[cell + 1] = end[cell] + (count ? count + 1 : 0);  // and the null
    }
    Subsector **entries = (Subsector **)Z_Malloc(
        sizeof(Subsector *) * std::max<size_t>(end[cells], 1), TAG_MAP, nullptr);
    map->cells = (Subsector ***)Z_Calloc(sizeof(Subsector **) * cells, TAG_MAP, nullptr);
    for (size_t cell = 0; cell < cells; cell++) {
        // An empty cell takes no entries and keeps the null pointer from the zeroed table.
        if (end[cell + 1] == end[cell])
            continue;
        map->cells[cell] = entries + end[cell];
        // Moves the cell's position from its start to its closing null. The filling pass steps
        // back before each write, so the last subsector written ends up exactly at the start that
        // map->cells holds.
        end[cell] = end[cell + 1] - 1;
        entries[end[cell]] = nullptr;
    }
    for (int32_t i = 0; i < subsectors; i++) {
        Subsector *subsector = P_Subsector(i);
        if (subsector->sector)
            P_ForEachSubsectorCell(i, false,
                                   [&](size_t cell) { entries[--end[cell]] = subsector; });
    }
}

void P_InitSubsectorBlockMap(void)
{
    uint32_t startTime = Sys_RealMilliseconds();
    SubsectorBlockMap *map = &subsectorBlockMap;
    FloatBox bounds;
    P_VertexBounds(&bounds);
    map->originX = bounds.minX;
    map->originY = bounds.minY;
    map->cellWidth = map->cellHeight = MAPBLOCKUNITS;
    // The extra cell holds the far edge: a map 1024 units wide divides into exactly 8 cells, yet a
    // vertex at 1024 falls in cell 8, so 9 are needed.
    map->width = (int32_t)std::ceil((bounds.maxX - bounds.minX) / map->cellWidth) + 1;
    map->height = (int32_t)std::ceil((bounds.maxY - bounds.minY) / map->cellHeight) + 1;

    P_FillSubsectorCells((size_t)map->width * map->height);
    // Zero marks a subsector as not yet visited; P_SubsectorBoxIterator raises its counter before
    // comparing. The spare element keeps the size above zero on a map without subsectors.
    subsectorStamps =
        (int32_t *)Z_Calloc(sizeof(int32_t) * (P_MapCount(MAP_SUBSECTORS) + 1), TAG_MAP, nullptr);
    if (verbose > 0) {
        Con_Printf("P_InitSubsectorBlockMap: Done in %.2f seconds.\n",
                   (Sys_RealMilliseconds() - startTime) / 1000.0);
        Con_Printf("  (bs=%.0f/%.0f w=%i h=%i)\n", map->cellWidth, map->cellHeight, map->width,
                   map->height);
    }
}

static int32_t P_BoxesMeet(const FloatBox *a, const FloatBox *b)
{
    // Boxes that only share an edge meet: one ending at 128 and one starting at 128 count.
    return a->maxX >= b->minX && a->minX <= b->maxX && a->maxY >= b->minY && a->minY <= b->maxY;
}

// The subsectors of one cell for P_SubsectorBoxIterator.
static int32_t P_SubsectorCellIterator(Subsector **cell, const FloatBox *box, Sector *sector,
                                       SubsectorIterFunc function, void *data)
{
    // An empty cell is a null pointer, not an empty list, so both the pointer and the entry are
    // tested.
    for (; cell && *cell; cell++) {
        Subsector *subsector = *cell;
        int32_t *stamp = &subsectorStamps[P_MapElementIndex(MAP_SUBSECTORS, subsector)];
        if (*stamp == subsectorVisit)
            continue;
        *stamp = subsectorVisit;
        // The stamp is set before the sector and box tests, so a subsector that fails them is not
        // tested again in the next cell it touches.
        if (sector && subsector->sector != sector)
            continue;
        // Sharing a cell is not enough, as a cell is 128 units across; the boxes themselves are
        // compared before the callback is called.
        if (P_BoxesMeet(&subsector->bbox, box) && !function(subsector, data))
            return 0;
    }
    return 1;
}

int32_t P_SubsectorBoxIterator(const FloatBox *box, Sector *sector, SubsectorIterFunc function,
                               void *data)
{
    const SubsectorBlockMap *map = &subsectorBlockMap;
    if (!map->cells)
        return 1;
    // One new number per walk makes all earlier stamps stale without clearing the array.
    subsectorVisit++;
    // Cells outside the grid are skipped.
    CellRange range = P_SubsectorCells(box);
    // With 9 columns, a range of 7 to 12 becomes 7 to 8, and one of 10 to 12 becomes 10 to 8,
    // which runs no pass. Clipping before the loops also spares a far-reaching box from stepping
    // through cells that do not exist.
    int32_t x1 = std::min(range.x1, map->width - 1), y1 = std::min(range.y1, map->height - 1);
    for (int32_t y = std::max(range.y0, 0); y <= y1; y++) {
        for (int32_t x = std::max(range.x0, 0); x <= x1; x++) {
            Subsector **cell = map->cells[(size_t)y * map->width + x];
            if (!P_SubsectorCellIterator(cell, box, sector, function, data))
                return 0;
        }
    }
    return 1;
}

int32_t P_SubsectorFixedBoxIterator(const FixedBox *box, Sector *sector,
                                    SubsectorIterFunc function, void *data)
{
    // FloatBox takes its values as min x, min y, max x, max y, so left and bottom go first;
    // dividing by FRACUNIT gives the map units that the subsector grid is measured in.
    FloatBox floatBox = {box->left / (float)FRACUNIT, box->bottom / (float)FRACUNIT,
                         box->right / (float)FRACUNIT, box->top / (float)FRACUNIT};
    return P_SubsectorBoxIterator(&floatBox, sector, function, data);
}
