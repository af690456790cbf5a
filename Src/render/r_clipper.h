// The angle clipper: for the frame being drawn, the directions around the
// eye that solid walls hide wholly (clip ranges) and those hidden only above
// or below an opening (occlusion ranges). Directions are BinAngle16 values
// in the map plane (0 = +x, 0x4000 = +y), not relative to the view.
#ifndef R_CLIPPER_H
#define R_CLIPPER_H

#include "qx_map.h"

// Flags of an occlusion range.
#define OCF_TOP 0x2  // the top half is hidden; without it the bottom half

// A pool of nodes of one kind. Every node ever made stays in the store list;
// those from the cursor on are free, those before it in use.
template <typename Node>
struct ClipNodeStore {
    Node *first, *last, *cursor;
};

// A wholly hidden span, start <= end.
struct ClipRange {
    ClipRange *storeNext, *storePrev;
    ClipRange *next, *prev;
    uint16_t start, end;
};

// A half-hidden span, start <= end: a point in it is hidden when its vector
// from the eye has a positive dot product with the normal.
struct OcclusionRange {
    OcclusionRange *storeNext, *storePrev;
    OcclusionRange *next, *prev;
    uint16_t flags;
    uint16_t start, end;
    float normal[3];  // map x, y, z
};

// The eye of the frame in map units, as the world walk sets it.
extern float eyeX, eyeY, eyeZ;

// The lists, sorted by start: clip ranges never overlap or share an end;
// several occlusion ranges may share a span.
extern ClipRange *clipHead;
extern OcclusionRange *occlusionHead;

template <typename Node>
void Clip_InitStore(ClipNodeStore<Node> *store)
{
    store->first = store->last = store->cursor = nullptr;
}

// All nodes free.
template <typename Node>
void Clip_RewindStore(ClipNodeStore<Node> *store)
{
    store->cursor = store->first;
}

// The cursor node, now in use; null when none is free.
template <typename Node>
Node *Clip_GetStoreNode(ClipNodeStore<Node> *store)
{
    Node *node = store->cursor;
    if (node)
        store->cursor = node->storeNext;
    return node;
}

// A new node, pushed at the front: it counts as in use.
template <typename Node>
void Clip_AddStoreNode(ClipNodeStore<Node> *store, Node *node)
{
    node->storePrev = nullptr;
    node->storeNext = store->first;
    if (store->first)
        store->first->storePrev = node;
    else
        store->last = node;
    store->first = node;
}

// The node moved to the end of the store list, free again.
template <typename Node>
void Clip_ReleaseStoreNode(ClipNodeStore<Node> *store, Node *node)
{
    if (node == store->last) {
        store->cursor = node;
        return;
    }
    if (node->storePrev)
        node->storePrev->storeNext = node->storeNext;
    else
        store->first = node->storeNext;
    node->storeNext->storePrev = node->storePrev;
    node->storePrev = store->last;
    node->storeNext = nullptr;
    store->last->storeNext = node;
    store->last = node;
    if (!store->cursor)
        store->cursor = node;
}

// Both stores empty; once at start-up, after the zone.
void Clip_Init(void);
// Both lists empty and every node free; at the start of every frame.
void Clip_ClearRanges(void);

// The direction of a map point from the eye, and of an eye-relative vector.
BinAngle16 Clip_PointAngle(float x, float y);
BinAngle16 Clip_VectorAngle(float dx, float dy);

// Hides the span from start counter-clockwise to end; a span with end <
// start wraps through 0. Returns 1.
int32_t Clip_SafeAddRange(BinAngle16 start, BinAngle16 end);
// The span from the second point's direction to the first's.
void Clip_AddRangeFromPoints(float x1, float y1, float x2, float y2);

// 1 unless one clip range holds the whole span (a wrapping span: unless
// both of its parts are so held).
int32_t Clip_IsRangeVisible(BinAngle16 start, BinAngle16 end);
int32_t Clip_CheckRangeFromPoints(float x1, float y1, float x2, float y2);
// 0 when a clip range has start < direction < end.
int32_t Clip_IsAngleVisible(BinAngle16 direction);
// The point's direction is visible and no occlusion range hides it.
int32_t Clip_IsPointVisible(float x, float y, float z);
// 1 when an occlusion range holds the vector's direction and the vector
// points into its hidden half.
int32_t Clip_IsPointOccluded(const float vector[3]);

// Hides the top (top set) or bottom half of the span from the eye to the
// edge p1-p2 at the height.
void Clip_AddViewRelOcclusion(const float p1[2], const float p2[2], float height, int32_t top);
// An occlusion range of the span; nothing when the span is hidden already.
void Clip_SafeAddOcclusion(BinAngle16 start, BinAngle16 end, const float normal[3],
                           int32_t top);

// 1 when some edge of the subsector's polygon (but the last to the first)
// spans a visible direction, or the eye lies on an edge's line.
int32_t Clip_IsSubsectorVisible(const Subsector *subsector);

// 1 when the whole circle is hidden.
int32_t Clip_IsFull(void);

#endif
