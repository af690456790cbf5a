// The engine's view of the game's map element arrays: for each kind the array,
// its count and the byte size of the game's record, and stepping through
// them by that size.
#include "map/p_maps.h"

static const int32_t enginePartSize[NUM_MAP_ELEMENT_KINDS] = {
    sizeof(Vertex), sizeof(Seg),  sizeof(Sector), sizeof(Subsector),
    sizeof(Node),   sizeof(Line), sizeof(Side),   sizeof(Polyobj),
};

// Empty, and the sizes 0, until the game publishes its map.
MapElementArray mapArrays[NUM_MAP_ELEMENT_KINDS];

int32_t P_SetMapElementSizes(const int32_t sizes[NUM_MAP_ELEMENT_KINDS])
{
    for (int32_t kind = 0; kind < NUM_MAP_ELEMENT_KINDS; kind++) {
        if (sizes[kind] < enginePartSize[kind])
            return 0;
    }
    for (int32_t kind = 0; kind < NUM_MAP_ELEMENT_KINDS; kind++)
        mapArrays[kind].size = sizes[kind];
    return 1;
}
