// The node pile: a pool of small ring nodes addressed by 16-bit index, for the
// links between map objects and lines. Index 0 is never handed out: it means
// no node.
#include "core/m_nodepile.h"

#include "core/z_zone.h"

#include <cstring>

void NP_Allocate(NodePile *pile, int32_t count)
{
    // Indexes are 16-bit: a larger pile could hand out nodes it cannot name.
    if (count < 2)
        count = 2;
    if (count > NP_MAX_NODES)
        count = NP_MAX_NODES;
    pile->nodes = (LinkNode *)Z_Calloc(sizeof(LinkNode) * count, TAG_MAP, nullptr);
    pile->count = count;
    pile->searchPos = 1;
}

// Looks for a free node from searchPos on, wrapping past node 0; 0 when none.
static int32_t NP_FindFree(NodePile *pile)
{
    int32_t pos = pile->searchPos % pile->count;
    for (int32_t i = 0; i < pile->count - 1; i++, pos++) {
        if (pos < 1 || pos >= pile->count)
            pos = 1;
        pile->searchPos = pos + 1;
        if (!pile->nodes[pos].data)
            return pos;
    }
    return 0;
}

// Grows a full pile and returns its first new node.
static int32_t NP_Grow(NodePile *pile)
{
    int32_t oldCount = pile->count;
    if (oldCount >= NP_MAX_NODES)
        Con_Error("NP_New: Out of linknodes! Contact the developer.\n");
    int32_t count = oldCount < NP_GROWTH_STEP ? oldCount * 2 : oldCount + NP_GROWTH_STEP;
    if (count > NP_MAX_NODES)
        count = NP_MAX_NODES;
    LinkNode *nodes = (LinkNode *)Z_Calloc(sizeof(LinkNode) * count, TAG_MAP, nullptr);
    std::memcpy(nodes, pile->nodes, sizeof(LinkNode) * oldCount);
    Z_Free(pile->nodes);
    pile->nodes = nodes;
    pile->count = count;
    pile->searchPos = oldCount + 1;
    return oldCount;
}

uint16_t NP_New(NodePile *pile, void *data)
{
    int32_t index = NP_FindFree(pile);
    if (!index)
        index = NP_Grow(pile);
    LinkNode *node = &pile->nodes[index];
    node->data = data;
    node->prev = node->next = (uint16_t)index;
    return (uint16_t)index;
}

void NP_LinkAfter(NodePile *pile, uint16_t node, uint16_t root)
{
    LinkNode *nodes = pile->nodes;
    nodes[node].prev = root;
    nodes[node].next = nodes[root].next;
    nodes[nodes[root].next].prev = node;
    nodes[root].next = node;
}

void NP_Detach(NodePile *pile, uint16_t node)
{
    LinkNode *nodes = pile->nodes;
    nodes[nodes[node].prev].next = nodes[node].next;
    nodes[nodes[node].next].prev = nodes[node].prev;
    nodes[node].prev = nodes[node].next = node;
}
