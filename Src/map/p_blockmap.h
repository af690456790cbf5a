// The map's spatial indexes: the blockmap (the BLOCKMAP lump: lines per
// 128-unit cell, and a ring of map objects per cell), the reject matrix, the
// polyobject blockmap, the subsector blockmap, and the cell iterators.
// All of it lives in zone memory with the map tag. Main thread only.
#ifndef P_BLOCKMAP_H
#define P_BLOCKMAP_H

#include "qx_exports.h"  // P_LoadBlockMap, P_LoadReject, the two cell iterators

#define MAPBLOCKUNITS 128
#define MAPBLOCKSHIFT (FRACBITS + 7)  // (x - origin x) >> MAPBLOCKSHIFT is a cell column

// The blockmap (EngineLinks: blockmapLump, blockmap, blockmapWidth,
// blockmapHeight, blockmapOriginX, blockmapOriginY). The lump is read as
// 16-bit little-endian words; blockmap is its offset table, the lump plus 8
// bytes. Width and height are 0 without a blockmap.
extern int16_t *blockmapLump;
extern int16_t *blockmap;
extern int32_t blockmapWidth, blockmapHeight;
extern FixedPoint blockmapOriginX, blockmapOriginY;
extern BlockRing *blockRings;  // width x height, row by row from the bottom left

// The REJECT lump (EngineLinks: rejectMatrix); null when the map has none.
extern uint8_t *rejectMatrix;

// width x height list heads (EngineLinks: polyBlockmap).
extern PolyBlockLink **polyBlockmap;

// Exported, declared with their contracts in qx_map.h: P_LoadBlockMap,
//   P_LoadReject, P_BlockLinesIterator, P_BlockPolyobjsIterator.

// Checks a BLOCKMAP lump: its header, that width x height offsets fit, and
// that every cell's list lies inside the lump and ends there. 1 when sound;
// else 0 with what is wrong in error (which may be null).
int32_t P_CheckBlockMap(const uint8_t *lump, size_t length, char *error, size_t errorSize);

// Takes a BLOCKMAP lump as the blockmap and makes the cells' rings; a lump
// that P_CheckBlockMap refuses is a fatal error.
void P_InitBlockMap(uint8_t *lump, size_t length);

// Takes a REJECT lump as the reject matrix; without data (null or empty) the
// matrix is absent and "P_LoadReject: No REJECT data found.\n" is printed.
// A lump shorter than the map's sector count squared in bits is copied into
// a map-tagged block of the full size, the missing bits clear (can see).
void P_InitReject(uint8_t *lump, size_t length);

// 1 when the reject matrix says that sector s1 cannot see sector s2. Bits
// beyond the end of a short lump, and sectors outside the map, count as
// able to see.
int32_t P_IsRejected(int32_t s1, int32_t s2);

// Allocates the empty polyobject blockmap, one head per blockmap cell.
void P_InitPolyBlockMap(void);

// Per 128-unit cell over the map's vertices, the subsectors whose boxes
// touch it: each cell null or a null-terminated array.
struct SubsectorBlockMap {
    float originX, originY;
    float cellWidth, cellHeight;
    int32_t width, height;
    Subsector ***cells;
};
extern SubsectorBlockMap subsectorBlockMap;

// Builds the subsector blockmap from the vertices and the subsectors'
// bounding boxes (set by the renderer's level setup).
void P_InitSubsectorBlockMap(void);

typedef int32_t (*SubsectorIterFunc)(Subsector *subsector, void *data);

// Calls the function once for each subsector (of the sector, when not null)
// whose box meets the box; 0 as soon as a call returns 0, else 1. Keeps a
// visit counter of its own.
int32_t P_SubsectorBoxIterator(const FloatBox *box, Sector *sector, SubsectorIterFunc function,
                               void *data);
// The same for a fixed-point box.
int32_t P_SubsectorFixedBoxIterator(const FixedBox *box, Sector *sector,
                                    SubsectorIterFunc function, void *data);

#endif
