// The explorer's map records, each beginning with the engine's part, and the
// reader that fills them from a map's lumps. The reader calls nothing of the
// engine: it works on the lump bytes it is given.
#ifndef EX_MAPREAD_H
#define EX_MAPREAD_H

#include "qx_map.h"

#include <string>
#include <vector>

#define EX_NAME_LENGTH 8  // texture and flat names in the lumps

struct ExVertex {
    Vertex engine;
};

struct ExSector {
    Sector engine;
    int16_t special, tag;
    char floorFlat[EX_NAME_LENGTH + 1], ceilingFlat[EX_NAME_LENGTH + 1];
};

struct ExSide {
    Side engine;
    char topTexture[EX_NAME_LENGTH + 1];
    char bottomTexture[EX_NAME_LENGTH + 1];
    char midTexture[EX_NAME_LENGTH + 1];
};

struct ExLine {
    Line engine;
    int16_t special, tag;
};

struct ExSeg {
    Seg engine;
};

struct ExSubsector {
    Subsector engine;
};

struct ExNode {
    Node engine;
};

// A thing as the lump gives it: map units and degrees.
struct ExThing {
    int16_t x, y, angle, type, flags;
};

// One map's records. The records point at each other, so the arrays are
// never resized once read; moving the whole map keeps the pointers valid.
struct ExplorerMap {
    std::vector<ExVertex> vertexes;
    std::vector<ExSector> sectors;
    std::vector<ExSide> sides;
    std::vector<ExLine> lines;
    std::vector<ExSeg> segs;
    std::vector<ExSubsector> subsectors;
    std::vector<ExNode> nodes;
    std::vector<ExThing> things;
    std::vector<Line *> sectorLines;  // every sector's lines, sector after sector
};

// The lumps after a map's marker, in their order.
enum ExMapLump {
    EXL_THINGS,
    EXL_LINEDEFS,
    EXL_SIDEDEFS,
    EXL_VERTEXES,
    EXL_SEGS,
    EXL_SSECTORS,
    EXL_NODES,
    EXL_SECTORS,
    EXL_REJECT,
    EXL_BLOCKMAP,
    EX_MAP_LUMPS
};
extern const char *const exMapLumpNames[EX_MAP_LUMPS];

struct ExLumpSpan {
    const uint8_t *data;
    size_t length;
};

// Reads the map's lumps (REJECT and BLOCKMAP are the engine's and are not
// looked at) into the map. 1 when every lump is sound; else 0 with what is
// wrong in error, and the map holds nothing usable.
int32_t Ex_ReadMap(const ExLumpSpan lumps[EX_MAP_LUMPS], ExplorerMap *map, std::string *error);

#endif
