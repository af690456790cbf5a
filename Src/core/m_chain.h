// Doubly linked chains of records that carry their own next and prev
// pointers: the hash chains of the sound cache and of the logical sounds.
#ifndef M_CHAIN_H
#define M_CHAIN_H

template <typename Node>
struct Chain {
    Node *first, *last;
};

// Puts the node at the end; its next must be null.
template <typename Node>
inline void Chain_Append(Chain<Node> &chain, Node *node)
{
    node->prev = chain.last;
    if (chain.last)
        chain.last->next = node;
    else
        chain.first = node;
    chain.last = node;
}

// Takes the node out of the chain; its own links are left as they were.
template <typename Node>
inline void Chain_Unlink(Chain<Node> &chain, Node *node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        chain.first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        chain.last = node->prev;
}

#endif
