// The angle clipper: the fully hidden directions of the frame as a sorted
// list of merged clip ranges, the half-hidden ones as occlusion ranges with
// the plane that bounds them, and the visibility tests of the world walk,
// the sprites and the halos. Nodes come from two stores and are recycled
// frame after frame.
#include "render/r_clipper.h"

#include "core/m_fixed.h"
#include "core/z_zone.h"
#include "render/r_polygon.h"

#include <cmath>

// Answers whether a direction, span, point or subsector can still be seen from the eye, using two
// lists sorted by start angle. Clip_Init sets up the node stores, and Clip_ClearRanges empties
// both lists for reuse; the eye must be set before ranges are added from points, since their
// angles and planes are relative to it. Added spans are split where they pass angle 0, and a new
// clip range first cuts the occlusion ranges it meets, then merges with clip ranges it touches.
// The tests read the lists without changing them.
float eyeX, eyeY, eyeZ;

ClipRange *clipHead;
OcclusionRange *occlusionHead;

static ClipNodeStore<ClipRange> clipStore;
static ClipNodeStore<OcclusionRange> occlusionStore;

//===========================================================================
// Nodes and lists
//===========================================================================

template <typename Node>
static Node *Clip_NewNode(ClipNodeStore<Node> *store)
{
    Node *node = Clip_GetStoreNode(store);
    if (!node) {
        node = (Node *)Z_Malloc(sizeof(Node), TAG_STATIC, nullptr);
        Clip_AddStoreNode(store, node);
    }
    // A recycled node may still carry the links of its former list.
    node->next = node->prev = nullptr;
    return node;
}

// Links node after the given one, or at the head when after is null.
template <typename Node>
static void Clip_LinkAfter(Node **head, Node *node, Node *after)
{
    node->prev = after;
    node->next = after ? after->next : *head;
    if (node->next)
        node->next->prev = node;
    if (after)
        after->next = node;
    else
        *head = node;
}

// Joins the neighbours and hands the node back to its store, which may give it out again, so a
// caller walking the list must fetch next beforehand.
template <typename Node>
static void Clip_Unlink(Node **head, ClipNodeStore<Node> *store, Node *node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        *head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    Clip_ReleaseStoreNode(store, node);
}

void Clip_Init(void)
{
    Clip_InitStore(&clipStore);
    Clip_InitStore(&occlusionStore);
    clipHead = nullptr;
    occlusionHead = nullptr;
}

void Clip_ClearRanges(void)
{
    // The lists are simply dropped; rewinding the stores makes their nodes available again without
    // unlinking them one by one.
    clipHead = nullptr;
    occlusionHead = nullptr;
    Clip_RewindStore(&clipStore);
    Clip_RewindStore(&occlusionStore);
}

//===========================================================================
// Directions
//===========================================================================

static int32_t Clip_Hundredths(float value)
{
    // Two decimals survive the conversion to an integer: 1.239 becomes 123. The limits are tested
    // first because converting a value beyond the integer range is undefined.
    double scaled = (double)value * 100;
    if (!(scaled > INT32_MIN))
        return INT32_MIN;  // NaN too
    if (scaled >= INT32_MAX)
        return INT32_MAX;
    return (int32_t)scaled;
}

BinAngle16 Clip_VectorAngle(float dx, float dy)
{
    return Util_Atan2Angle(Clip_Hundredths(dy), Clip_Hundredths(dx));
}

BinAngle16 Clip_PointAngle(float x, float y)
{
    return Clip_VectorAngle(x - eyeX, y - eyeY);
}

//===========================================================================
// Occlusion ranges
//===========================================================================

static void Clip_RemoveOcclusion(OcclusionRange *range)
{
    Clip_Unlink(&occlusionHead, &occlusionStore, range);
}

static void Clip_Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

static float Clip_Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static int32_t Clip_InSpan(BinAngle16 direction, const OcclusionRange *range)
{
    // Both bounds count. A span that passes angle 0 is stored as two ranges, so start is never
    // above end.
    return direction >= range->start && direction <= range->end;
}

// Which of two ranges of one span and one half to keep; the removed one is
// returned (null when both stay).
static OcclusionRange *Clip_WeakerOcclusion(OcclusionRange *p, OcclusionRange *c)
{
    // A plane whose normal has no z part would cause a division by zero below.
    if (p->normal[2] == 0)
        return nullptr;
    float cross[3];
    Clip_Cross(p->normal, c->normal, cross);
    if (cross[0] == 0 && cross[1] == 0 && cross[2] == 0)
        return p;
    // The cross product runs along the line in which the two planes meet. If that line, or its
    // opposite direction, falls within the span, each range hides more on one side of it, so both
    // stay.
    BinAngle16 d = Util_Atan2Angle((int32_t)std::trunc(cross[1]), (int32_t)std::trunc(cross[0]));
    if (Clip_InSpan(d, p) || Clip_InSpan((BinAngle16)(d - 0x8000), p))
        return nullptr;  // the planes cross inside the span
    // The sum of both angles shifted by 4 is their mean shifted by 3, an index from 0 to 8191:
    // 0x2000 and 0x6000 give 0x8000 >> 4 = 0x800, the same as the mean 0x4000 >> 3.
    int32_t middle = ((int32_t)p->start + p->end) >> 4;
    float test[3];
    test[0] = (float)fineCosine[middle] / FRACUNIT * 100;
    test[1] = (float)fineSine[middle] / FRACUNIT * 100;
    // Chooses the height that puts the test point on p's plane. If the product with c's normal is
    // negative, c leaves this point unhidden and is the weaker one; otherwise p is.
    test[2] = -(test[0] * p->normal[0] + test[1] * p->normal[1]) / p->normal[2];
    return Clip_Dot(test, c->normal) < 0 ? c : p;
}

// Of two ranges with the same span and half, the one that hides less goes.
static void Clip_MergeOcclusions(void)
{
    for (OcclusionRange *p = occlusionHead; p;) {
        OcclusionRange *next = p->next;
        OcclusionRange *c = p->next;
        while (c && c->start == p->start &&
               (c->end != p->end || (c->flags & OCF_TOP) != (p->flags & OCF_TOP)))
            c = c->next;
        if (c && c->start == p->start) {
            OcclusionRange *weaker = Clip_WeakerOcclusion(p, c);
            // Moves the saved successor on before its node is released.
            if (weaker == c && c == next)
                next = c->next;
            if (weaker)
                Clip_RemoveOcclusion(weaker);
        }
        p = next;
    }
}

static void Clip_AddOcclusionRange(BinAngle16 start, BinAngle16 end, const float normal[3],
                                   int32_t top)
{
    if (end < start)
        return;
    OcclusionRange *range = Clip_NewNode(&occlusionStore);
    range->flags = top ? OCF_TOP : 0;
    range->start = start;
    range->end = end;
    for (int i = 0; i < 3; i++)
        range->normal[i] = normal[i];
    OcclusionRange *after = nullptr;
    for (OcclusionRange *at = occlusionHead; at && at->start <= start; at = at->next)
        after = at;
    Clip_LinkAfter(&occlusionHead, range, after);
}

// No occlusion range may lie inside a wholly hidden span: those inside go,
// those that reach in are cut, one that covers the span is split in two.
static void Clip_CutOcclusions(BinAngle16 start, BinAngle16 end)
{
    OcclusionRange *insertAfter = nullptr;
    // Finds the last range that starts before end. Tails split off below begin at end and are
    // linked after it, which keeps the list sorted.
    for (OcclusionRange *at = occlusionHead; at && at->start < end; at = at->next)
        insertAfter = at;
    for (OcclusionRange *range = occlusionHead; range && range->start < end;) {
        OcclusionRange *next = range->next;
        if (range->end < start) {
            // wholly before the span
        } else if (range->start >= start && range->end <= end) {
            Clip_RemoveOcclusion(range);
        } else if (range->start >= start) {
            range->start = end;
        } else if (range->end <= end) {
            range->end = start;
        } else {
            // A range 0x1000 to 0x5000 around a span 0x2000 to 0x3000 becomes 0x1000 to 0x2000 and
            // 0x3000 to 0x5000.
            OcclusionRange *copy = Clip_NewNode(&occlusionStore);
            copy->flags = range->flags;
            copy->start = end;
            copy->end = range->end;
            for (int i = 0; i < 3; i++)
                copy->normal[i] = range->normal[i];
            Clip_LinkAfter(&occlusionHead, copy, insertAfter);
            range->end = start;
        }
        range = next;
    }
    Clip_MergeOcclusions();
}

void Clip_SafeAddOcclusion(BinAngle16 start, BinAngle16 end, const float normal[3], int32_t top)
{
    if (!Clip_IsRangeVisible(start, end))
        return;
    // A span from 0xF000 to 0x1000 passes angle 0 and is stored as 0xF000 to 0xFFFF and 0 to
    // 0x1000.
    if (start > end) {
        Clip_AddOcclusionRange(start, 0xFFFF, normal, top);
        Clip_AddOcclusionRange(0, end, normal, top);
    } else {
        Clip_AddOcclusionRange(start, end, normal, top);
    }
}

void Clip_AddViewRelOcclusion(const float p1[2], const float p2[2], float height, int32_t top)
{
    float a[3] = {p1[0] - eyeX, p1[1] - eyeY, height - eyeZ};
    float b[3] = {p2[0] - eyeX, p2[1] - eyeY, height - eyeZ};
    float normal[3];
    // The plane runs through the eye and the edge at this height. Swapping the factors flips the
    // normal, so the hidden side, where the product is positive, lies above the plane for top and
    // below it otherwise, provided the span runs from p2 up to p1 in less than half a turn.
    if (top)
        Clip_Cross(b, a, normal);
    else
        Clip_Cross(a, b, normal);
    Clip_SafeAddOcclusion(Clip_VectorAngle(b[0], b[1]), Clip_VectorAngle(a[0], a[1]), normal, top);
}

int32_t Clip_IsPointOccluded(const float vector[3])
{
    BinAngle16 direction = Clip_VectorAngle(vector[0], vector[1]);
    for (const OcclusionRange *range = occlusionHead; range; range = range->next) {
        // A point exactly on the plane has product 0 and does not count as occluded.
        if (Clip_InSpan(direction, range) && Clip_Dot(vector, range->normal) > 0)
            return 1;
    }
    return 0;
}

//===========================================================================
// Clip ranges
//===========================================================================

static void Clip_RemoveRange(ClipRange *range)
{
    Clip_Unlink(&clipHead, &clipStore, range);
}

static void Clip_InsertRange(BinAngle16 start, BinAngle16 end, ClipRange *after)
{
    ClipRange *range = Clip_NewNode(&clipStore);
    range->start = start;
    range->end = end;
    Clip_LinkAfter(&clipHead, range, after);
}

// Grows the range that overlaps or touches the span, merging it with the
// next one when the span reaches that; 0 when none does.
static int32_t Clip_GrowRange(BinAngle16 start, BinAngle16 end, ClipRange **insertAfter)
{
    for (ClipRange *range = clipHead; range; range = range->next) {
        // Ranges wholly inside the span are gone by now, so this one reaches past its end and only
        // the start moves: 0x3000 to 0x5000 with span 0x2000 to 0x4000 becomes 0x2000 to 0x5000.
        if (range->start >= start && range->start <= end) {
            range->start = start;
            return 1;
        }
        if (range->end >= start && range->end <= end) {
            ClipRange *next = range->next;
            // The span bridges the gap: 0x1000 to 0x2000 and 0x3000 to 0x4000 with span 0x1800 to
            // 0x3800 become 0x1000 to 0x4000.
            if (next && next->start <= end) {
                range->end = next->end;
                Clip_RemoveRange(next);
            } else {
                range->end = end;
            }
            return 1;
        }
        if (range->start < end)
            *insertAfter = range;
    }
    return 0;
}

// Hides [start, end], start <= end.
static void Clip_AddRange(BinAngle16 start, BinAngle16 end)
{
    Clip_CutOcclusions(start, end);
    for (ClipRange *range = clipHead; range;) {
        if (range->start <= start && range->end >= end)
            return;
        ClipRange *next = range->next;
        if (range->start >= start && range->end <= end)
            Clip_RemoveRange(range);
        range = next;
    }
    ClipRange *insertAfter = nullptr;
    if (!Clip_GrowRange(start, end, &insertAfter))
        Clip_InsertRange(start, end, insertAfter);
}

int32_t Clip_SafeAddRange(BinAngle16 start, BinAngle16 end)
{
    if (start > end) {
        Clip_AddRange(start, 0xFFFF);
        Clip_AddRange(0, end);
    } else {
        Clip_AddRange(start, end);
    }
    return 1;
}

void Clip_AddRangeFromPoints(float x1, float y1, float x2, float y2)
{
    // The second point gives the start of the span, so the order of the points matters: exchanging
    // them would hide the rest of the circle instead.
    Clip_SafeAddRange(Clip_PointAngle(x2, y2), Clip_PointAngle(x1, y1));
}

// Only a span wholly inside one range is hidden.
static int32_t Clip_IsRangeVisiblePart(BinAngle16 start, BinAngle16 end)
{
    for (const ClipRange *range = clipHead; range; range = range->next) {
        // Looking at one range at a time is enough, since overlapping and touching ranges have
        // been merged.
        if (range->start <= start && range->end >= end)
            return 0;
    }
    return 1;
}

int32_t Clip_IsRangeVisible(BinAngle16 start, BinAngle16 end)
{
    if (start > end)
        return Clip_IsRangeVisiblePart(start, 0xFFFF) || Clip_IsRangeVisiblePart(0, end);
    return Clip_IsRangeVisiblePart(start, end);
}

int32_t Clip_CheckRangeFromPoints(float x1, float y1, float x2, float y2)
{
    return Clip_IsRangeVisible(Clip_PointAngle(x2, y2), Clip_PointAngle(x1, y1));
}

int32_t Clip_IsAngleVisible(BinAngle16 direction)
{
    for (const ClipRange *range = clipHead; range; range = range->next) {
        // The bounds themselves stay visible here, unlike in the span test.
        if (range->start < direction && direction < range->end)
            return 0;
    }
    return 1;
}

int32_t Clip_IsPointVisible(float x, float y, float z)
{
    float vector[3] = {x - eyeX, y - eyeY, z - eyeZ};
    return Clip_IsAngleVisible(Clip_VectorAngle(vector[0], vector[1])) &&
           !Clip_IsPointOccluded(vector);
}

int32_t Clip_IsSubsectorVisible(const Subsector *subsector)
{
    BinAngle16 directions[POLYGON_MAX_POINTS];
    int32_t count = subsector->numVertices;
    if (count > POLYGON_MAX_POINTS)
        count = POLYGON_MAX_POINTS;
    for (int32_t i = 0; i < count; i++)
        directions[i] = Clip_PointAngle(subsector->vertices[i].x, subsector->vertices[i].y);
    for (int32_t i = 0; i + 1 < count; i++) {
        BinAngle16 from = directions[i], to = directions[i + 1];
        // The difference wraps within 16 bits and so shows the shorter way round: from 0x1000 to
        // 0xF000 it is 0xE000, above 0x8000, and the edge is tested as the span 0xF000 to 0x1000.
        BinAngle16 delta = (BinAngle16)(to - from);
        if (delta == 0x8000)
            return 1;  // the eye lies on the edge's line
        if (delta < 0x8000 ? Clip_IsRangeVisible(from, to) : Clip_IsRangeVisible(to, from))
            return 1;
    }
    return 0;
}

int32_t Clip_IsFull(void)
{
    // As touching ranges are merged, a circle hidden throughout ends up as one range, and the head
    // alone decides.
    return clipHead && clipHead->start == 0 && clipHead->end == 0xFFFF;
}
