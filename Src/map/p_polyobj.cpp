// Polyobjects: moves and rotations of the game's polyobjects with their
// lines' boxes and slopes, the polyobject blockmap links, and the blocking
// test against solid map objects.
#include "map/p_polyobj.h"

#include "core/m_fixed.h"
#include "core/qx_main.h"
#include "core/z_zone.h"
#include "map/p_blockmap.h"
#include "map/p_links.h"
#include "map/p_maps.h"
#include "map/p_maputil.h"
#include "map/p_think.h"

#include <algorithm>

// Moves or turns a polyobject by putting its geometry in the new place first and testing
// afterwards. Both operations unlink it from the blockmap, change its vertices and lines, and look
// for objects in the way of each seg. If none is found, the start spot or angle is updated to
// match; otherwise the geometry is put back. Either way the polyobject is linked again at the end,
// from the vertices it then has.
#define MAX_MOBJ_RADIUS (32 * FRACUNIT)

// Null until one is set, in which case blocking is still detected but nobody is told.
static PolyBlockingFunc blockingCallback;

void PO_SetBlockingCallback(PolyBlockingFunc function)
{
    blockingCallback = function;
}

Polyobj *PO_GetPolyobjByTag(int32_t tag)
{
    for (int32_t i = 0; i < P_MapCount(MAP_POLYOBJS); i++) {
        if (P_Polyobj(i)->tag == tag)
            return P_Polyobj(i);
    }
    return nullptr;
}

// Without PO_INDEX_BIT the number is a tag, and the first polyobject carrying it is returned. With
// the bit, the rest is a plain index, compared unsigned against the count. Null when there is no
// match.
Polyobj *PO_GetPolyobj(uint32_t number)
{
    if (!(number & PO_INDEX_BIT))
        return PO_GetPolyobjByTag((int32_t)number);
    uint32_t index = number & ~PO_INDEX_BIT;
    return index < (uint32_t)P_MapCount(MAP_POLYOBJS) ? P_Polyobj((int32_t)index) : nullptr;
}

int32_t PO_GetIndexForOrigin(const void *origin)
{
    // The origin handed in is the address of the startSpot member, so stepping back by its offset
    // gives the polyobject that contains it.
    uintptr_t polyobj = (uintptr_t)origin - offsetof(Polyobj, startSpot);
    return P_MapElementIndex(MAP_POLYOBJS, (const void *)polyobj);
}

void PO_NotifyMoved(Polyobj *polyobj)
{
    // Still to come: the bias lighting's SB_MarkSegSourcesChanged for each
    // seg; until it exists nothing listens.
    (void)polyobj;
}

//===========================================================================
// The polyobject blockmap
//===========================================================================

static int32_t PO_IsCellInGrid(int32_t x, int32_t y)
{
    // Without a polyobject blockmap no cell counts as inside, which turns linking and unlinking
    // into loops that do nothing.
    return polyBlockmap && x >= 0 && y >= 0 && x < blockmapWidth && y < blockmapHeight;
}

// Works from the blockBox stored by the last link, not from the vertices, so it must run before
// PO_LinkPolyobj overwrites that box.
void PO_UnlinkPolyobj(Polyobj *polyobj)
{
    const BlockBox &box = polyobj->blockBox;
    for (int32_t y = box.bottom; y <= box.top; y++) {
        for (int32_t x = box.left; x <= box.right; x++) {
            if (!PO_IsCellInGrid(x, y))
                continue;
            for (PolyBlockLink *link = polyBlockmap[y * blockmapWidth + x]; link;
                 link = link->next) {
                if (link->polyobj == polyobj) {
                    // The link stays in the chain, empty, for PO_LinkToCell to use again. Code
                    // walking a cell must therefore expect links with a null polyobj.
                    link->polyobj = nullptr;
                    break;
                }
            }
        }
    }
}

static PolyBlockLink *PO_NewLink(PolyBlockLink *prev)
{
    // The memory has to start zeroed, because next is not set here and the walks along a cell end
    // at a null next.
    PolyBlockLink *link = (PolyBlockLink *)Z_Calloc(sizeof(PolyBlockLink), TAG_MAP, nullptr);
    link->prev = prev;
    if (prev)
        prev->next = link;
    return link;
}

static void PO_LinkToCell(Polyobj *polyobj, PolyBlockLink **head)
{
    if (!*head) {
        *head = PO_NewLink(nullptr);
        (*head)->polyobj = polyobj;
        return;
    }
    PolyBlockLink *link = *head;
    // Stops at the first empty link or at the last one. If the chain holds A, empty, B, the new
    // polyobject takes the middle place; if it holds A and B, a third link is appended.
    while (link->polyobj && link->next)
        link = link->next;
    if (link->polyobj)
        link = PO_NewLink(link);
    link->polyobj = polyobj;
}

void PO_LinkPolyobj(Polyobj *polyobj)
{
    if (polyobj->segCount < 1)
        return;
    FixedBox bounds;
    Util_ResetFixedBox(&bounds);
    for (int32_t i = 0; i < polyobj->segCount; i++) {
        // Reading first vertices alone covers the outline as long as each seg's end is the start
        // of another.
        const Vertex *v = polyobj->segs[i]->v1;
        bounds.left = std::min(bounds.left, v->x);
        bounds.right = std::max(bounds.right, v->x);
        bounds.bottom = std::min(bounds.bottom, v->y);
        bounds.top = std::max(bounds.top, v->y);
    }
    BlockBox &box = polyobj->blockBox;
    // Stored unclamped, in the order top, bottom, left, right; cells beyond the grid are skipped
    // one by one both here and when unlinking.
    box = {P_BlockRow(bounds.top), P_BlockRow(bounds.bottom), P_BlockColumn(bounds.left),
           P_BlockColumn(bounds.right)};
    for (int32_t y = box.bottom; y <= box.top; y++) {
        for (int32_t x = box.left; x <= box.right; x++) {
            if (PO_IsCellInGrid(x, y))
                PO_LinkToCell(polyobj, &polyBlockmap[y * blockmapWidth + x]);
        }
    }
}

//===========================================================================
// Blocking
//===========================================================================

struct SegBlocking {
    Seg *seg;
    FixedBox lineBox;
    int32_t blocked;
};

// Tests one object against the seg's line. Players count even when they are not solid. It returns
// 1 even on a hit, so the callback hears of each object in the way and not just the first.
static int32_t PO_CheckMobj(Mobj *mobj, void *data)
{
    SegBlocking *test = (SegBlocking *)data;
    if (!(mobj->flags & MF_SOLID) && !mobj->player)
        return 1;
    FixedBox box = {mobj->y + mobj->radius, mobj->y - mobj->radius, mobj->x - mobj->radius,
                    mobj->x + mobj->radius};
    // Overlapping boxes are not enough for a slanted line: the object's box must also have corners
    // on both sides of it.
    if (!P_FixedBoxesOverlap(&box, &test->lineBox) ||
        P_BoxOnLineSide(&box, test->seg->line) != -1)
        return 1;
    if (blockingCallback)
        blockingCallback(mobj, test->seg);
    test->blocked = 1;
    return 1;
}

// 1 when a solid object or a player is in the way of the seg's line.
static int32_t PO_CheckMobjBlocking(Seg *seg)
{
    SegBlocking test = {seg, seg->line->bbox, 0};
    const FixedBox &box = test.lineBox;
    // The widened range is cut to the grid. A line entirely off the map gives an empty range and
    // is not blocked.
    int32_t left = std::max(P_BlockColumn(box.left - MAX_MOBJ_RADIUS), 0);
    int32_t right = std::min(P_BlockColumn(box.right + MAX_MOBJ_RADIUS), blockmapWidth - 1);
    int32_t bottom = std::max(P_BlockRow(box.bottom - MAX_MOBJ_RADIUS), 0);
    int32_t top = std::min(P_BlockRow(box.top + MAX_MOBJ_RADIUS), blockmapHeight - 1);
    for (int32_t y = bottom; y <= top; y++) {
        for (int32_t x = left; x <= right; x++)
            P_BlockThingsIterator(x, y, PO_CheckMobj, &test);
    }
    return test.blocked;
}

//===========================================================================
// Moves and rotations
//===========================================================================

void PO_UpdateSegLine(Seg *seg)
{
    Line *line = seg->line;
    // The box comes from the seg's vertices, the deltas below from the line's own.
    line->bbox = {std::max(seg->v1->y, seg->v2->y), std::min(seg->v1->y, seg->v2->y),
                  std::min(seg->v1->x, seg->v2->x), std::max(seg->v1->x, seg->v2->x)};
    line->dx = line->v2->x - line->v1->x;
    line->dy = line->v2->y - line->v1->y;
    // Tested first, as the slope division needs a dx other than zero. A line with dx -32 and dy 64
    // divides to -2 and becomes ST_NEGATIVE.
    if (!line->dx)
        line->slopeType = ST_VERTICAL;
    else if (!line->dy)
        line->slopeType = ST_HORIZONTAL;
    else
        line->slopeType = Util_DivFixed(line->dy, line->dx) > 0 ? ST_POSITIVE : ST_NEGATIVE;
}

// Shifts the segs' lines' boxes, first vertices (each shared one once) and
// previous points.
static void PO_ShiftSegs(Polyobj *polyobj, FixedPoint dx, FixedPoint dy)
{
    // A new count marks lines already shifted, so a line used by several segs has its box moved
    // once. Deltas and slopes need no update, since a shift does not change them.
    validCount++;
    for (int32_t i = 0; i < polyobj->segCount; i++) {
        Seg *seg = polyobj->segs[i];
        Line *line = seg->line;
        if (line->validCount != validCount) {
            line->bbox.top += dy;
            line->bbox.bottom += dy;
            line->bbox.left += dx;
            line->bbox.right += dx;
            line->validCount = validCount;
        }
        int32_t shared = 0;
        // Looks for the same vertex among the earlier segs. Shifting it again would move that
        // corner by twice the distance and distort the shape.
        for (int32_t j = 0; j < i && !shared; j++)
            shared = polyobj->segs[j]->v1 == seg->v1;
        if (!shared) {
            seg->v1->x += dx;
            seg->v1->y += dy;
        }
        // Kept per seg and not per vertex, so these move without the sharing test.
        polyobj->prevPoints[i].x += dx;
        polyobj->prevPoints[i].y += dy;
    }
}

static int32_t PO_AnySegBlocked(Polyobj *polyobj)
{
    int32_t blocked = 0;
    // The results are joined with a bitwise or and no early exit, so the callback is run for all
    // segs even after one is blocked.
    for (int32_t i = 0; i < polyobj->segCount; i++)
        blocked |= PO_CheckMobjBlocking(polyobj->segs[i]);
    return blocked;
}

int32_t PO_MovePolyobj(uint32_t number, FixedPoint dx, FixedPoint dy)
{
    Polyobj *polyobj = PO_GetPolyobj(number);
    if (!polyobj)
        Con_Error("PO_MovePolyobj:  Invalid polyobj number: %d\n", (int32_t)number);
    PO_UnlinkPolyobj(polyobj);
    PO_ShiftSegs(polyobj, dx, dy);
    if (PO_AnySegBlocked(polyobj)) {
        // Integer additions undo exactly, so the negated shift restores the old place without
        // saved points.
        PO_ShiftSegs(polyobj, -dx, -dy);
        PO_LinkPolyobj(polyobj);
        return 0;
    }
    // The start spot is the centre that PO_RotatePolyobj turns around, so it must follow each
    // completed move.
    polyobj->startSpot.x += dx;
    polyobj->startSpot.y += dy;
    PO_LinkPolyobj(polyobj);
    PO_NotifyMoved(polyobj);
    return 1;
}

// Turns a base point, an offset from the centre, and adds the centre. An offset of (64, 0) turned
// by 90 degrees lands about 64 units north of it.
static void PO_RotatePoint(int32_t fineAngle, Vertex *point, const Vertex *base,
                           FixedPoint centerX, FixedPoint centerY)
{
    FixedPoint cos = fineCosine[fineAngle], sin = fineSine[fineAngle];
    point->x = FixedMul(base->x, cos) - FixedMul(base->y, sin) + centerX;
    point->y = FixedMul(base->y, cos) + FixedMul(base->x, sin) + centerY;
}

int32_t PO_RotatePolyobj(uint32_t number, BinAngle angle)
{
    Polyobj *polyobj = PO_GetPolyobj(number);
    if (!polyobj)
        Con_Error("PO_RotatePolyobj: Invalid polyobj number: %d\n", (int32_t)number);
    PO_UnlinkPolyobj(polyobj);
    // The total angle, not the change, because the points are computed from the base points each
    // time; rounding errors thus do not pile up over many small turns. The sum wraps at a full
    // turn: 270 plus 180 degrees gives 90.
    int32_t fineAngle = (int32_t)((BinAngle)(polyobj->angle + angle) >> FINE_ANGLE_SHIFT);
    for (int32_t i = 0; i < polyobj->segCount; i++) {
        Seg *seg = polyobj->segs[i];
        // Saved before the vertex is overwritten, for the way back when the turn is blocked.
        polyobj->prevPoints[i] = *seg->v1;
        PO_RotatePoint(fineAngle, seg->v1, &polyobj->basePoints[i], polyobj->startSpot.x,
                       polyobj->startSpot.y);
    }
    validCount++;
    // Every line takes its new place before any is tested, so that the test
    // sees where the segs are going.
    int32_t blocked = 0;
    for (int32_t i = 0; i < polyobj->segCount; i++) {
        PO_UpdateSegLine(polyobj->segs[i]);
        polyobj->segs[i]->angle += angle;
    }
    for (int32_t i = 0; i < polyobj->segCount; i++)
        blocked |= PO_CheckMobjBlocking(polyobj->segs[i]);
    if (!blocked) {
        // Changed only on success, so the blocked path below has no polyobject angle to restore.
        polyobj->angle += angle;
        PO_LinkPolyobj(polyobj);
        PO_NotifyMoved(polyobj);
        return 1;
    }
    for (int32_t i = 0; i < polyobj->segCount; i++)
        *polyobj->segs[i]->v1 = polyobj->prevPoints[i];
    validCount++;
    for (int32_t i = 0; i < polyobj->segCount; i++) {
        // The boxes, deltas and slopes are derived from the vertices, so these must be put back
        // before this step.
        PO_UpdateSegLine(polyobj->segs[i]);
        polyobj->segs[i]->angle -= angle;
    }
    // Linked again even after a refusal, as the polyobject was taken out of the blockmap at the
    // start.
    PO_LinkPolyobj(polyobj);
    return 0;
}
