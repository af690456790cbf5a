// The node pile: a pool of small ring nodes addressed by 16-bit index, for the
// links between map objects and lines. Index 0 is never handed out: it means
// no node.
#ifndef M_NODEPILE_H
#define M_NODEPILE_H

#include "qx_exports.h"

#define NP_MAX_NODES 65535
#define NP_GROWTH_STEP 1024  // piles below this size double; larger ones grow by it

struct LinkNode {
    uint16_t prev, next;
    void *data;       // null: the node is free
    int32_t partner;  // the user's: a partner node's index in another pile
};

struct NodePile {
    int32_t count;      // 2 to NP_MAX_NODES
    int32_t searchPos;  // where the next free-node search begins
    LinkNode *nodes;    // zone block with TAG_MAP
};

// Sets up a pile of count zeroed nodes (at least 2, at most NP_MAX_NODES).
void NP_Allocate(NodePile *pile, int32_t count);

// Hands out a free node carrying data, linked to itself; grows the pile when
// it is full. A full pile of NP_MAX_NODES is a fatal error.
uint16_t NP_New(NodePile *pile, void *data);

// Inserts node into root's ring right after root.
void NP_LinkAfter(NodePile *pile, uint16_t node, uint16_t root);

// Takes node out of its ring; it then links to itself and keeps its data.
void NP_Detach(NodePile *pile, uint16_t node);

#endif
