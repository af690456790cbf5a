// Position links: the sector thing lists, the blockmap cell rings and the
// line links of map objects, the iterators over them, and the trace that
// collects the lines and objects along a segment in distance order.
#include "map/p_links.h"

#include "core/m_fixed.h"
#include "core/m_nodepile.h"
#include "core/z_zone.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"
#include "map/p_maputil.h"
#include "map/p_think.h"
#include "render/r_geom.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Keeps three kinds of links for a placed object and runs traces against them. P_SetThingPosition
// finds the subsector and then refreshes the sector list, cell ring and line links its flags ask
// for; P_UnsetThingPosition takes all three away. The iterators first copy what they find into a
// local list and then call the function through P_CallEach. P_PathTraverse walks the grid cells,
// collects intercepts into one shared list and hands them out by fraction. The line links need
// P_InitLineLinks first, and the duplicate checks rest on the global validCount.
#define MAX_TRACE_CELLS 64
// Not null, so a root node counts as occupied: this code gives a node back by setting its data to
// null.
#define LINK_ROOT_DATA ((void *)(intptr_t)-1)  // data of a ring's root node

// One crossing of an object and a line takes a node in each pile: the one in mobjPile sits in the
// object's ring and holds the line, the one in linePile sits in the line's ring and holds the
// object.
static NodePile mobjPile, linePile;
// Null until P_InitLineLinks has finished and again after P_ClearLineLinks; the functions below
// test these pointers to see whether line links exist at all.
NodePile *mobjLinkPile, *lineLinkPile;
static uint16_t *lineRoots;  // per line, its root in the line pile

DivLine pathTrace;
// Set by P_PathTraverse for its own trace and read by PIT_CollectLine.
static int32_t earlyOut;
// One list for all traces: starting a trace empties it, so a function called from a walk must not
// start another trace.
static std::vector<Intercept> intercepts;

//===========================================================================
// Sector lists and cell rings
//===========================================================================

static void P_SectorListRemove(Mobj *mobj)
{
    // sectorPrev holds the address of the pointer that points at this object, either the sector's
    // thingList or the sectorNext of the object before it. Removal therefore needs no special case
    // for the head, and null means the object is in no list.
    if (!mobj->sectorPrev)
        return;
    *mobj->sectorPrev = mobj->sectorNext;
    if (mobj->sectorNext)
        mobj->sectorNext->sectorPrev = mobj->sectorPrev;
    mobj->sectorNext = nullptr;
    mobj->sectorPrev = nullptr;
}

static void P_SectorListAdd(Mobj *mobj, Sector *sector)
{
    mobj->sectorPrev = &sector->thingList;
    mobj->sectorNext = sector->thingList;
    // The old head is now pointed at by the new object's sectorNext, so its back address must move
    // there from thingList.
    if (mobj->sectorNext)
        mobj->sectorNext->sectorPrev = &mobj->sectorNext;
    sector->thingList = mobj;
}

static void P_BlockRingRemove(Mobj *mobj)
{
    // A linked object has a non-null blockNext even when it is alone, since it then points at the
    // root; null means it is in no ring.
    if (!mobj->blockNext)
        return;
    mobj->blockNext->blockPrev = mobj->blockPrev;
    mobj->blockPrev->blockNext = mobj->blockNext;
    mobj->blockNext = mobj->blockPrev = nullptr;
}

static void P_BlockRingAdd(Mobj *mobj, BlockRing *ring)
{
    // The ring's root is handled as if it were an object, with only blockNext and blockPrev
    // touched. The layout of BlockRing has to keep those two links where Mobj has them, and an
    // empty ring must point at itself, as root->blockNext is followed without a test.
    Mobj *root = (Mobj *)ring;
    mobj->blockPrev = root;
    mobj->blockNext = root->blockNext;
    root->blockNext->blockPrev = mobj;
    root->blockNext = mobj;
}

//===========================================================================
// Line links
//===========================================================================

// Each line's root node. A new pile hands out its nodes from 1 on, so the
// roots that fit are set up in place, as NP_New would; it takes any beyond
// (and grows the pile, or stops the engine when it is full).
static void P_InitLineRoots(int32_t lines)
{
    // Node 0 is left out because a lineRoot of 0 means that an object has no links. With 3 lines
    // the roots are nodes 1 to 3 and searchPos becomes 4.
    int32_t inPlace = std::min(lines, linePile.count - 1);
    for (int32_t i = 0; i < inPlace; i++) {
        LinkNode &node = linePile.nodes[i + 1];
        node.data = LINK_ROOT_DATA;
        // A ring of one node, so a walk that starts at root.next ends at once.
        node.prev = node.next = (uint16_t)(i + 1);
        lineRoots[i] = (uint16_t)(i + 1);
    }
    linePile.searchPos = inPlace + 1;
    for (int32_t i = inPlace; i < lines; i++)
        lineRoots[i] = NP_New(&linePile, LINK_ROOT_DATA);
}

void P_InitLineLinks(void)
{
    int32_t lines = P_MapCount(MAP_LINES);
    NP_Allocate(&mobjPile, 256);
    NP_Allocate(&linePile, lines + 1000);
    // One entry more than there are lines, so that a map without lines still asks for a block of
    // some size.
    lineRoots = (uint16_t *)Z_Calloc(sizeof(uint16_t) * (lines + 1), TAG_MAP, nullptr);
    P_InitLineRoots(lines);
    // Published last, once the piles and all the roots are ready for use.
    mobjLinkPile = &mobjPile;
    lineLinkPile = &linePile;
}

void P_InitMapLinks(void)
{
    P_InitPolyBlockMap();
    P_InitLineLinks();
}

// Objects may keep an old lineRoot after this; it is ignored as long as mobjLinkPile is null.
void P_ClearLineLinks(void)
{
    mobjLinkPile = lineLinkPile = nullptr;
    lineRoots = nullptr;
}

// Walks the object's ring and, through partner, takes the matching node out of each line's ring.
// The object's own nodes need no detaching, because the whole ring is dropped together with its
// root.
static void P_FreeLineLinks(Mobj *mobj)
{
    if (!mobj->lineRoot || !mobjLinkPile)
        return;
    LinkNode *nodes = mobjPile.nodes;
    uint16_t root = mobj->lineRoot;
    for (uint16_t node = nodes[root].next; node != root;) {
        uint16_t next = nodes[node].next;
        uint16_t partner = (uint16_t)nodes[node].partner;
        NP_Detach(&linePile, partner);
        linePile.nodes[partner].data = nullptr;
        nodes[node].data = nullptr;
        node = next;
    }
    nodes[root].data = nullptr;
    // Without this a second call would walk nodes that may by then belong to another object.
    mobj->lineRoot = 0;
}

// What P_MakeLineLinks passes through the block iterator's untyped data pointer.
struct LinkBox {
    Mobj *mobj;
    FixedBox box;
};

static int32_t PIT_LinkMobjLine(Line *line, void *data)
{
    const LinkBox *link = (const LinkBox *)data;
    FixedBox lineBox;
    P_LineVertexBox(line, &lineBox);
    // The cheap box test comes first. It also limits the match to the line's extent, because
    // P_BoxOnLineSide treats the line as endless. One-sided lines are left out.
    if (!P_FixedBoxesOverlap(&link->box, &lineBox) || P_BoxOnLineSide(&link->box, line) != -1 ||
        !line->backSector)
        return 1;
    // The pile may move when it grows: take both nodes before linking.
    uint16_t mobjNode = NP_New(&mobjPile, line);
    NP_LinkAfter(&mobjPile, mobjNode, link->mobj->lineRoot);
    uint16_t lineNode = NP_New(&linePile, link->mobj);
    // The partner is stored on the object's side only, which is why links are freed by walking the
    // object's ring and not the line's.
    mobjPile.nodes[mobjNode].partner = lineNode;
    NP_LinkAfter(&linePile, lineNode, lineRoots[P_MapElementIndex(MAP_LINES, line)]);
    return 1;
}

// Expects the old links to be gone already, since lineRoot is overwritten; P_SetThingPosition
// calls P_FreeLineLinks just before.
static void P_MakeLineLinks(Mobj *mobj)
{
    if (!mobjLinkPile)
        return;
    // The root is made even when no line turns out to cross the box; the ring is then empty.
    mobj->lineRoot = NP_New(&mobjPile, LINK_ROOT_DATA);
    // The box is filled in the order top, bottom, left, right.
    LinkBox link = {mobj, {mobj->y + mobj->radius, mobj->y - mobj->radius,
                           mobj->x - mobj->radius, mobj->x + mobj->radius}};
    // A line can lie in several of the cells visited below. The new stamp lets it be taken once,
    // so it is not linked twice.
    validCount++;
    for (int32_t x = P_BlockColumn(link.box.left); x <= P_BlockColumn(link.box.right); x++) {
        for (int32_t y = P_BlockRow(link.box.bottom); y <= P_BlockRow(link.box.top); y++)
            P_BlockLinesIterator(x, y, PIT_LinkMobjLine, &link);
    }
}

//===========================================================================
// Setting and unsetting
//===========================================================================

void P_SetThingPosition(Mobj *mobj, int32_t flags)
{
    // Refreshed whatever the flags are, and before the sector list, which takes its sector from
    // here.
    mobj->subsector = R_SubsectorAtPoint(mobj->x, mobj->y);
    if (flags & PTL_SECTOR_LIST) {
        // Removing first lets the function be called on an object that is already linked; it moves
        // instead of being entered twice.
        P_SectorListRemove(mobj);
        P_SectorListAdd(mobj, mobj->subsector->sector);
    }
    if (flags & PTL_BLOCK_RING) {
        P_BlockRingRemove(mobj);
        // Outside the grid there is no ring, and the object stays out of every ring with null
        // links.
        if (BlockRing *ring = P_GetBlockRingAt(mobj->x, mobj->y))
            P_BlockRingAdd(mobj, ring);
    }
    // This flag works the other way round from the two above: line links are rebuilt unless it is
    // set.
    if (!(flags & PTL_NO_LINE_LINKS)) {
        P_FreeLineLinks(mobj);
        P_MakeLineLinks(mobj);
    }
}

// Each removal returns early when its link is absent, so calling this twice or on a partly linked
// object does no harm. The subsector keeps its last value.
void P_UnsetThingPosition(Mobj *mobj)
{
    P_SectorListRemove(mobj);
    P_BlockRingRemove(mobj);
    P_FreeLineLinks(mobj);
}

//===========================================================================
// Iterators
//===========================================================================

template <typename T, typename F>
static int32_t P_CallEach(const std::vector<T *> &items, F function, void *data)
{
    // The items were gathered beforehand, so the function may link or unlink objects without
    // upsetting the walk.
    for (T *item : items) {
        if (!function(item, data))
            return 0;
    }
    return 1;
}

int32_t P_BlockThingsIterator(int32_t x, int32_t y, MobjIterFunc function, void *data)
{
    BlockRing *ring = P_GetBlockRingXY(x, y);
    // A cell outside the grid counts as a finished walk, so callers need no range check.
    if (!ring)
        return 1;
    std::vector<Mobj *> list;
    Mobj *root = (Mobj *)ring;
    for (Mobj *mobj = root->blockNext; mobj != root; mobj = mobj->blockNext)
        list.push_back(mobj);
    return P_CallEach(list, function, data);
}

int32_t P_ThingLinesIterator(Mobj *mobj, LineIterFunc function, void *data)
{
    std::vector<Line *> list;
    if (mobj->lineRoot && mobjLinkPile) {
        const LinkNode *nodes = mobjPile.nodes;
        for (uint16_t node = nodes[mobj->lineRoot].next; node != mobj->lineRoot;
             node = nodes[node].next)
            list.push_back((Line *)nodes[node].data);
    }
    return P_CallEach(list, function, data);
}

// Adds a sector once per validCount value. Nothing here raises that value, so a caller of
// P_ThingSectorsIterator that wants the full set has to raise it first.
static void P_ListUnstampedSector(std::vector<Sector *> &sectors, Sector *sector)
{
    if (!sector || sector->validCount == validCount)
        return;
    sector->validCount = validCount;
    sectors.push_back(sector);
}

struct SectorList {
    std::vector<Sector *> sectors;
};

static int32_t P_ListLineSectors(Line *line, void *data)
{
    SectorList *list = (SectorList *)data;
    P_ListUnstampedSector(list->sectors, line->frontSector);
    P_ListUnstampedSector(list->sectors, line->backSector);
    return 1;
}

int32_t P_ThingSectorsIterator(Mobj *mobj, SectorIterFunc function, void *data)
{
    SectorList list;
    if (mobj->subsector)
        P_ListUnstampedSector(list.sectors, mobj->subsector->sector);
    // The object's own sector is already listed and stamped, so it comes first and its lines
    // cannot add it again.
    P_ThingLinesIterator(mobj, P_ListLineSectors, &list);
    return P_CallEach(list.sectors, function, data);
}

// With unstampedOnly set, objects already stamped are skipped and the others get stamped, which
// lets several lines add to one list without repeats. With 0 the stamps are neither read nor
// changed.
static void P_ListLineMobjs(std::vector<Mobj *> &items, const Line *line, int32_t unstampedOnly)
{
    if (!lineLinkPile)
        return;
    const LinkNode *nodes = linePile.nodes;
    // The line must be a record of the published line array, because its index there picks the
    // root.
    uint16_t root = lineRoots[P_MapElementIndex(MAP_LINES, line)];
    for (uint16_t node = nodes[root].next; node != root; node = nodes[node].next) {
        Mobj *mobj = (Mobj *)nodes[node].data;
        if (unstampedOnly) {
            if (mobj->validCount == validCount)
                continue;
            mobj->validCount = validCount;
        }
        items.push_back(mobj);
    }
}

int32_t P_LineThingsIterator(Line *line, MobjIterFunc function, void *data)
{
    std::vector<Mobj *> list;
    P_ListLineMobjs(list, line, 0);
    return P_CallEach(list, function, data);
}

int32_t P_SectorTouchingThingsIterator(Sector *sector, MobjIterFunc function, void *data)
{
    std::vector<Mobj *> list;
    // First the objects whose own sector this is, then those linked to one of its lines. Stamping
    // in both passes lists an object once even if it crosses two of the lines. As with the
    // sectors, the caller has to raise validCount beforehand.
    for (Mobj *mobj = sector->thingList; mobj; mobj = mobj->sectorNext) {
        if (mobj->validCount == validCount)
            continue;
        mobj->validCount = validCount;
        list.push_back(mobj);
    }
    for (int32_t i = 0; i < sector->lineCount; i++)
        P_ListLineMobjs(list, sector->lines[i], 1);
    return P_CallEach(list, function, data);
}

//===========================================================================
// Intercepts
//===========================================================================

void P_ResetIntercepts(void)
{
    // Clearing keeps the capacity, so later traces seldom have to allocate.
    if (intercepts.capacity() < 128)
        intercepts.reserve(128);
    intercepts.clear();
}

void P_PushIntercept(FixedPoint frac, int32_t isALine, void *what)
{
    Intercept in = {};
    in.frac = frac;
    in.isALine = isALine;
    if (isALine)
        in.d.line = (Line *)what;
    else
        in.d.mobj = (Mobj *)what;
    // Adding may move the list, so a pointer from P_InterceptAt is good only until the next push.
    intercepts.push_back(in);
}

int32_t P_InterceptCount(void)
{
    return (int32_t)intercepts.size();
}

Intercept *P_InterceptAt(int32_t index)
{
    return &intercepts[index];
}

// The first intercept of the smallest fraction.
static Intercept *P_NearestIntercept(void)
{
    Intercept *nearest = nullptr;
    for (Intercept &in : intercepts) {
        if (!nearest || in.frac < nearest->frac)
            nearest = &in;
    }
    return nearest;
}

int32_t P_WalkIntercepts(TraverseFunc function, FixedPoint maximum)
{
    // Picks the nearest remaining intercept in each round instead of sorting: fractions 0.75, 0.25
    // and 0.5 are handed out as 0.25, 0.5, 0.75. The function must not add to or clear the list,
    // as the entry is written after the call.
    for (size_t count = intercepts.size(); count > 0; count--) {
        Intercept *in = P_NearestIntercept();
        // The nearest one left is too far, so all the others are as well.
        if (in->frac > maximum)
            return 1;
        if (!function(in))
            return 0;
        // Marks the entry as used by sending it behind those still waiting.
        in->frac = INT32_MAX;
    }
    return 1;
}

int32_t P_SightWalkIntercepts(const DivLine *sightTrace, TraverseFunc function)
{
    // Any fraction given at push time is overwritten. The entry is read as a line without a look
    // at isALine, so only lines may be in the list.
    for (Intercept &in : intercepts) {
        DivLine line;
        P_MakeDivline(in.d.line, &line);
        in.frac = P_InterceptVector(sightTrace, &line);
    }
    for (size_t count = intercepts.size(); count > 0; count--) {
        Intercept *in = P_NearestIntercept();
        if (!function(in))
            return 0;
        in->frac = INT32_MAX;
    }
    return 1;
}

//===========================================================================
// The trace
//===========================================================================

void P_NudgeOffCellEdges(FixedPoint *x, FixedPoint *y)
{
    // The low bits below one cell; when they are all 0 the offset lies exactly on a cell edge.
    // With 128-unit cells and origin 0, 256.0 becomes 257.0 while 256.5 stays.
    const uint32_t cellMask = (MAPBLOCKUNITS << FRACBITS) - 1;
    if (!(((uint32_t)*x - (uint32_t)blockmapOriginX) & cellMask))
        *x += FRACUNIT;
    if (!(((uint32_t)*y - (uint32_t)blockmapOriginY) & cellMask))
        *y += FRACUNIT;
}

// One axis of the grid walk: the cell step, and the partial cell to the
// first edge (FRACUNIT for no step).
struct TraceAxis {
    int32_t step;
    FixedPoint partial;
};

#define BLOCK_TO_FRAC (MAPBLOCKSHIFT - FRACBITS)

static TraceAxis P_TraceAxis(int64_t from, int64_t to)
{
    int32_t cellFrom = (int32_t)(from >> MAPBLOCKSHIFT), cellTo = (int32_t)(to >> MAPBLOCKSHIFT);
    // With 128-unit cells, going from 192 to 320 gives step 1 and partial 0.5 (1.5 up to 2); going
    // from 192 to 64 gives step -1 and again 0.5 (1.5 down to 1).
    FixedPoint inCell = (FixedPoint)((from >> BLOCK_TO_FRAC) & (FRACUNIT - 1));
    if (cellTo > cellFrom)
        return {1, FRACUNIT - inCell};
    if (cellTo < cellFrom)
        return {-1, inCell};
    return {0, FRACUNIT};
}

static int32_t P_HasPassed(int32_t cell, int32_t end, int32_t step)
{
    // An axis without a step counts as passed, which leaves the decision to the other one.
    return step > 0 ? cell > end : step < 0 ? cell < end : 1;
}

int32_t P_WalkTraceCells(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2,
                         int32_t stopPastEnd, CellVisitFunc visit, void *data)
{
    // Taken in 64 bits, as the distance from the origin can exceed the 32-bit range.
    int64_t ox1 = (int64_t)x1 - blockmapOriginX, oy1 = (int64_t)y1 - blockmapOriginY;
    int64_t ox2 = (int64_t)x2 - blockmapOriginX, oy2 = (int64_t)y2 - blockmapOriginY;
    int32_t endX = (int32_t)(ox2 >> MAPBLOCKSHIFT), endY = (int32_t)(oy2 >> MAPBLOCKSHIFT);
    TraceAxis ax = P_TraceAxis(ox1, ox2), ay = P_TraceAxis(oy1, oy2);
    // Rows gained per column crossed; the divisor is a magnitude, so the sign comes from the y
    // direction alone. Without a column step the value puts yIntercept 256 rows away, out of reach
    // in 64 cells, and the walk moves by rows only.
    FixedPoint yStep = ax.step ? Util_DivFixed((FixedPoint)(oy2 - oy1),
                                               (FixedPoint)std::llabs(ox2 - ox1))
                               : 256 * FRACUNIT;
    FixedPoint xStep = ay.step ? Util_DivFixed((FixedPoint)(ox2 - ox1),
                                               (FixedPoint)std::llabs(oy2 - oy1))
                               : 256 * FRACUNIT;
    // The row position, in cells, where the trace meets its first column edge. With 128-unit cells
    // and origin 0, a trace from (192, 64) to (448, 192) has yStep 0.5 and starts at 0.5 + 0.5 *
    // 0.5 = 0.75. The cells visited are (1,0), (2,0), (2,1) and (3,1).
    FixedPoint yIntercept = (FixedPoint)(oy1 >> BLOCK_TO_FRAC) + FixedMul(ax.partial, yStep);
    FixedPoint xIntercept = (FixedPoint)(ox1 >> BLOCK_TO_FRAC) + FixedMul(ay.partial, xStep);
    int32_t mapX = (int32_t)(ox1 >> MAPBLOCKSHIFT), mapY = (int32_t)(oy1 >> MAPBLOCKSHIFT);
    for (int32_t count = 0; count < MAX_TRACE_CELLS; count++) {
        // The visit comes before the end test, so the end cell is visited too.
        if (!visit(mapX, mapY, data))
            return 0;
        if (mapX == endX && mapY == endY)
            break;
        // Leaving through a column edge when the next column crossing lies
        // in this row, else through a row edge. Near a corner the rounded
        // intercepts may match neither; stepping the row then keeps the walk
        // going instead of stalling short of the end.
        if ((yIntercept >> FRACBITS) == mapY) {
            yIntercept += yStep;
            mapX += ax.step;
        } else {
            xIntercept += xStep;
            mapY += ay.step;
        }
        // Rounding can lead the walk past the end cell without hitting it; this ends it there
        // instead of at the cell limit.
        if (stopPastEnd && P_HasPassed(mapX, endX, ax.step) && P_HasPassed(mapY, endY, ay.step))
            break;
    }
    return 1;
}

static int32_t PIT_CollectLine(Line *line, void *data)
{
    (void)data;
    int32_t s1, s2;
    // A trace longer than 16 units on either axis tests the line's vertices against the trace. A
    // shorter one has too little direction left after the shifts in the side test, so its two ends
    // are tested against the line instead.
    if (std::abs(pathTrace.dx) > 16 * FRACUNIT || std::abs(pathTrace.dy) > 16 * FRACUNIT) {
        s1 = P_PointOnDivlineSide(line->v1->x, line->v1->y, &pathTrace);
        s2 = P_PointOnDivlineSide(line->v2->x, line->v2->y, &pathTrace);
    } else {
        s1 = P_PointOnLineSide(pathTrace.x, pathTrace.y, line);
        s2 = P_PointOnLineSide(pathTrace.x + pathTrace.dx, pathTrace.y + pathTrace.dy, line);
    }
    if (s1 == s2)
        return 1;
    DivLine divline;
    P_MakeDivline(line, &divline);
    FixedPoint frac = P_InterceptVector(&pathTrace, &divline);
    // The crossing lies behind the start. One beyond the end is still stored, and the maximum in
    // P_WalkIntercepts keeps it from the function.
    if (frac < 0)
        return 1;
    // The 0 goes back through P_CollectCell and P_WalkTraceCells, so P_PathTraverse returns 0
    // without having called its function once.
    if (earlyOut && frac < FRACUNIT && !line->backSector)
        return 0;
    P_PushIntercept(frac, 1, line);
    return 1;
}

static int32_t PIT_CollectMobj(Mobj *mobj, void *data)
{
    (void)data;
    if (mobj->player && (mobj->player->flags & PF_CAMERA))
        return 1;
    FixedPoint r = mobj->radius;
    DivLine diagonal;
    diagonal.x = mobj->x - r;
    // The box is stood in for by one diagonal. With trace deltas of 100 and 50 the exclusive or is
    // positive, so an object at (50, 30) with radius 16 gets the one from (34, 46) to (66, 14);
    // deltas of opposite sign select the one rising to the right.
    diagonal.y = (pathTrace.dx ^ pathTrace.dy) > 0 ? mobj->y + r : mobj->y - r;
    FixedPoint endY = (pathTrace.dx ^ pathTrace.dy) > 0 ? mobj->y - r : mobj->y + r;
    int32_t s1 = P_PointOnDivlineSide(diagonal.x, diagonal.y, &pathTrace);
    int32_t s2 = P_PointOnDivlineSide(mobj->x + r, endY, &pathTrace);
    if (s1 == s2)
        return 1;
    diagonal.dx = 2 * r;
    diagonal.dy = endY - diagonal.y;
    // The fraction is where the trace meets the diagonal, not where it enters the box.
    FixedPoint frac = P_InterceptVector(&pathTrace, &diagonal);
    if (frac >= 0)
        P_PushIntercept(frac, 0, mobj);
    return 1;
}

static int32_t P_CollectCell(int32_t column, int32_t row, void *data)
{
    int32_t flags = *(const int32_t *)data;
    // Lines go in before objects, so at equal fractions within one cell the line is handed out
    // first.
    if ((flags & PT_ADD_LINES) && !P_BlockLinesIterator(column, row, PIT_CollectLine, nullptr))
        return 0;
    if ((flags & PT_ADD_THINGS) && !P_BlockThingsIterator(column, row, PIT_CollectMobj, nullptr))
        return 0;
    return 1;
}

int32_t P_PathTraverse(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2, int32_t flags,
                       TraverseFunc function)
{
    earlyOut = flags & PT_EARLY_OUT;
    validCount++;
    P_ResetIntercepts();
    // Must come before pathTrace is set, so that the trace and the cell walk share the moved start
    // point; the end point stays as given.
    P_NudgeOffCellEdges(&x1, &y1);
    pathTrace = {x1, y1, x2 - x1, y2 - y1};
    if (!P_WalkTraceCells(x1, y1, x2, y2, 0, P_CollectCell, &flags))
        return 0;
    return P_WalkIntercepts(function, FRACUNIT);
}
