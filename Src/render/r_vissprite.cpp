// The vissprite pool of a frame and its far-to-near sort.
#include "render/r_vissprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

VisSprite visSprites[MAX_VISSPRITES + 1];
int32_t numVisSprites;
VisSprite visPlayerSprites[2];
VisSprite visSortedHead;

static VisSprite *sortOrder[MAX_VISSPRITES];

void R_ClearVisSprites(void)
{
    numVisSprites = 0;
}

VisSprite *R_NewVisSprite(void)
{
    int32_t index = numVisSprites < MAX_VISSPRITES ? numVisSprites++ : MAX_VISSPRITES;
    VisSprite *entry = &visSprites[index];
    std::memset(entry, 0, sizeof(*entry));
    return entry;
}

// NaN sorts as 0 so that the order stays strict.
static float R_SortDepth(const VisSprite *entry)
{
    return std::isnan(entry->depth) ? 0.0f : entry->depth;
}

void R_SortVisSprites(void)
{
    // Taking the farthest again and again, the last of equals first, is a
    // stable descending sort of the entries in reverse.
    for (int32_t i = 0; i < numVisSprites; i++)
        sortOrder[i] = &visSprites[numVisSprites - 1 - i];
    std::stable_sort(sortOrder, sortOrder + numVisSprites,
                     [](const VisSprite *a, const VisSprite *b) {
                         return R_SortDepth(a) > R_SortDepth(b);
                     });
    VisSprite *last = &visSortedHead;
    for (int32_t i = 0; i < numVisSprites; i++) {
        last->next = sortOrder[i];
        sortOrder[i]->prev = last;
        last = sortOrder[i];
    }
    last->next = &visSortedHead;
    visSortedHead.prev = last;
}

// Still to come: R_NewHaloVisSprite, with the luminous objects.
