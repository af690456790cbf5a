// The engine's view of the game's map element arrays: for each kind the array,
// its count and the byte size of the game's record, and stepping through
// them by that size. The game publishes arrays and counts through the
// addresses it gets in EngineLinks; the sizes come from its GameLinks.
#ifndef P_MAPS_H
#define P_MAPS_H

#include "qx_exports.h"

// In the order of the element sizes in GameLinks.
enum MapElementKind {
    MAP_VERTEXES,
    MAP_SEGS,
    MAP_SECTORS,
    MAP_SUBSECTORS,
    MAP_NODES,
    MAP_LINES,
    MAP_SIDES,
    MAP_POLYOBJS,
    NUM_MAP_ELEMENT_KINDS
};

struct MapElementArray {
    void *base;     // the game's array (EngineLinks: vertexes, segs, ...)
    int32_t count;  // EngineLinks: numVertexes, numSegs, ...
    int32_t size;   // byte size of one of the game's records
};

extern MapElementArray mapArrays[NUM_MAP_ELEMENT_KINDS];

// Takes the game's record sizes, in MapElementKind order: 1. A size below
// the engine part of its kind refuses them all: 0, and the sizes stay as
// they were.
int32_t P_SetMapElementSizes(const int32_t sizes[NUM_MAP_ELEMENT_KINDS]);

// Element index of a kind, by the game's record size; the caller passes an
// index below the count.
inline void *P_MapElement(MapElementKind kind, int32_t index)
{
    const MapElementArray *array = &mapArrays[kind];
    return (uint8_t *)array->base + (ptrdiff_t)index * array->size;
}

// The index of an element of a kind, or -1 when the address is not the start
// of one of its records.
inline int32_t P_MapElementIndex(MapElementKind kind, const void *element)
{
    const MapElementArray *array = &mapArrays[kind];
    uintptr_t offset = (uintptr_t)element - (uintptr_t)array->base;
    if (!array->base || !array->size || offset % array->size)
        return -1;
    uintptr_t index = offset / array->size;
    return index < (uintptr_t)array->count ? (int32_t)index : -1;
}

inline int32_t P_MapCount(MapElementKind kind) { return mapArrays[kind].count; }

inline Vertex *P_Vertex(int32_t i) { return (Vertex *)P_MapElement(MAP_VERTEXES, i); }
inline Seg *P_Seg(int32_t i) { return (Seg *)P_MapElement(MAP_SEGS, i); }
inline Sector *P_Sector(int32_t i) { return (Sector *)P_MapElement(MAP_SECTORS, i); }
inline Subsector *P_Subsector(int32_t i) { return (Subsector *)P_MapElement(MAP_SUBSECTORS, i); }
inline Node *P_Node(int32_t i) { return (Node *)P_MapElement(MAP_NODES, i); }
inline Line *P_Line(int32_t i) { return (Line *)P_MapElement(MAP_LINES, i); }
inline Side *P_Side(int32_t i) { return (Side *)P_MapElement(MAP_SIDES, i); }
inline Polyobj *P_Polyobj(int32_t i) { return (Polyobj *)P_MapElement(MAP_POLYOBJS, i); }

#endif
