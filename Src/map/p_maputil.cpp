// Small geometry of the play layer: distances, the side of a point or a box
// relative to a line, crossings in fixed point and in floats, the opening of
// a two-sided line, sector boxes, blockmap rings and plane-move notices.
#include "map/p_maputil.h"

#include "core/m_fixed.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Answers geometric questions for the linking, tracing and movement code, mostly in 16.16 fixed
// point and in places in floats. Most functions depend only on their arguments. P_LineOpening
// instead leaves its answer in these globals, which the next call changes, so they have to be read
// straight away. The cell functions build on each other: a point becomes a column and row, and
// these become a ring or null.
FixedPoint openTop, openBottom, openRange, lowFloor;

//===========================================================================
// Distances
//===========================================================================

float P_AccurateDistance(FixedPoint dx, FixedPoint dy)
{
    float fx = dx / (float)FRACUNIT, fy = dy / (float)FRACUNIT;
    return std::sqrt(fx * fx + fy * fy);
}

FixedPoint P_ApproxDistance(FixedPoint dx, FixedPoint dy)
{
    // Magnitudes wrap like the 32-bit original for the most negative value.
    dx = (FixedPoint)std::abs((int64_t)dx);
    dy = (FixedPoint)std::abs((int64_t)dy);
    // For 3.0 and 4.0 this gives 7.0 - 1.5 = 5.5, where the true length is 5.0. The sum is
    // unsigned so that large values wrap instead of overflowing.
    return (FixedPoint)((uint32_t)dx + (uint32_t)dy - (uint32_t)(std::min(dx, dy) >> 1));
}

FixedPoint P_ApproxDistance3(FixedPoint dx, FixedPoint dy, FixedPoint dz)
{
    // For (3.0, 4.0, 10.0) the flat part is 5.5 and the height about 12.0, which makes about
    // 14.75.
    return P_ApproxDistance(P_ApproxDistance(dx, dy), FixedMul(dz, 78643));
}

float P_MobjDistance(const Mobj *mobj, const Mobj *other, const float *point)
{
    if (!mobj)
        return 0;
    if (other) {
        // The other object wins when a point is given as well. The height goes in unweighted here,
        // unlike in P_ApproxDistance3.
        FixedPoint flat = P_ApproxDistance(other->x - mobj->x, other->y - mobj->y);
        return P_ApproxDistance(other->z - mobj->z, flat) / (float)FRACUNIT;
    }
    if (!point)
        return 0;
    float x = mobj->x / (float)FRACUNIT, y = mobj->y / (float)FRACUNIT;
    float z = mobj->z / (float)FRACUNIT;
    return Util_ApproxDistance(point[2] - z, Util_ApproxDistance(point[0] - x, point[1] - y));
}

//===========================================================================
// Sides of lines
//===========================================================================

int32_t P_PointOnLineSide(FixedPoint x, FixedPoint y, const Line *line)
{
    const Vertex *v = line->v1;
    // Exact tests for upright and level lines. For a line pointing up, a point to its left or on
    // it gives 1. A line of no length gives 0.
    if (!line->dx)
        return x <= v->x ? line->dy > 0 : line->dy < 0;
    if (!line->dy)
        return y <= v->y ? line->dx < 0 : line->dx > 0;
    // The direction is cut to whole units, so the products stay small. For a line from (0, 0) to
    // (64, 64) the point (10, 20) gives left 640 and right 1280, so 1; the point (20, 10) gives 0.
    FixedPoint left = FixedMul(line->dy >> FRACBITS, x - v->x);
    FixedPoint right = FixedMul(y - v->y, line->dx >> FRACBITS);
    return right >= left;
}

int32_t P_BoxOnLineSide(const FixedBox *box, const Line *line)
{
    const Vertex *v = line->v1;
    int32_t p1, p2;
    // Two opposite corners are enough, provided they are the pair lying farthest apart across the
    // line; slopeType picks that pair and so has to match the line's dx and dy.
    switch (line->slopeType) {
    case ST_HORIZONTAL:
        // Worked out for a line pointing right and flipped for one pointing left. The comparison
        // is strict, so a box whose top just touches the line is wholly below it, while one whose
        // bottom touches it gives 1 and 0, hence -1.
        p1 = box->top > v->y;
        p2 = box->bottom > v->y;
        if (line->dx < 0) {
            p1 ^= 1;
            p2 ^= 1;
        }
        break;
    case ST_VERTICAL:
        p1 = box->right < v->x;
        p2 = box->left < v->x;
        if (line->dy < 0) {
            p1 ^= 1;
            p2 ^= 1;
        }
        break;
    case ST_POSITIVE:
        // A line rising to the right has its extremes at the top left and bottom right corners.
        p1 = P_PointOnLineSide(box->left, box->top, line);
        p2 = P_PointOnLineSide(box->right, box->bottom, line);
        break;
    default:
        p1 = P_PointOnLineSide(box->right, box->top, line);
        p2 = P_PointOnLineSide(box->left, box->bottom, line);
        break;
    }
    return p1 == p2 ? p1 : -1;
}

void P_MakeDivline(const Line *line, DivLine *divline)
{
    divline->x = line->v1->x;
    divline->y = line->v1->y;
    divline->dx = line->dx;
    divline->dy = line->dy;
}

int32_t P_PointOnDivlineSide(FixedPoint x, FixedPoint y, const DivLine *line)
{
    if (!line->dx)
        return x <= line->x ? line->dy > 0 : line->dy < 0;
    if (!line->dy)
        return y <= line->y ? line->dx < 0 : line->dx > 0;
    FixedPoint px = x - line->x, py = y - line->y;
    // Signs decide it alone when they differ across the products.
    if ((line->dy ^ line->dx ^ px ^ py) < 0)
        return (line->dy ^ px) < 0;
    // Dropping 8 bits from each factor leaves the product in whole square units, which fits 32
    // bits, at the cost of detail below 1/256 unit.
    FixedPoint left = FixedMul(line->dy >> 8, px >> 8);
    FixedPoint right = FixedMul(py >> 8, line->dx >> 8);
    return right >= left;
}

FixedPoint P_InterceptVector(const DivLine *trace, const DivLine *line)
{
    FixedPoint a = FixedMul(trace->dx, line->dy >> 8);
    FixedPoint b = FixedMul(trace->dy, line->dx >> 8);
    // The directions are parallel at this precision. The 0 looks the same as a crossing right at
    // the start of the trace.
    if (a == b)
        return 0;
    // Both this and a - b carry 8 fraction bits, so the division gives a plain 16.16 fraction. For
    // a trace from (0, 0) with deltas (100, 0) and a line at (25, -10) with deltas (0, 20), it is
    // 500 / 2000 = 0.25. The result can be negative or above 1.0.
    FixedPoint num = FixedMul((line->x - trace->x) >> 8, line->dy) +
                     FixedMul((trace->y - line->y) >> 8, line->dx);
    return Util_DivFixed(num, a - b);
}

void P_LineOpening(const Line *line)
{
    const Sector *front = line->frontSector, *back = line->backSector;
    if (!back) {
        openRange = 0;
        return;
    }
    // With floors 0 and 24 and ceilings 128 and 96 the opening runs from 24 to 96, range 72, and
    // lowFloor is 0. The range turns negative when one sector's ceiling is below the other's
    // floor.
    openTop = std::min(front->ceilingHeight, back->ceilingHeight);
    openBottom = std::max(front->floorHeight, back->floorHeight);
    lowFloor = std::min(front->floorHeight, back->floorHeight);
    openRange = openTop - openBottom;
}

//===========================================================================
// Float lines
//===========================================================================

void P_LineUnitVector(const Line *line, float unit[2])
{
    float dx = line->dx / (float)FRACUNIT, dy = line->dy / (float)FRACUNIT;
    float length = Util_ApproxDistance(dx, dy);
    // Avoids dividing by zero.
    if (length == 0) {
        unit[0] = unit[1] = 0;
        return;
    }
    unit[0] = dx / length;
    unit[1] = dy / length;
}

int32_t P_FloatPointOnLineSide(const float point[2], const FloatLine *line)
{
    // For a line from (0, 0) along (1, 0), the point (0, -5) gives 5, so 1, and (0, 5) gives -5,
    // so 0. Off the line this is the reverse of what P_PointOnLineSide returns.
    return (line->y - point[1]) * line->dx - (line->x - point[0]) * line->dy >= 0;
}

float P_FloatIntersection(const float a[2], const float b[2], const FloatLine *line,
                          float out[2])
{
    // For a = (0, 0), b = (10, 0) and a line at (4, -1) along (0, 2), den is 20 and r is 8 / 20 =
    // 0.4, so out is (4, 0). r is not clamped: a value outside 0 to 1 means the crossing lies
    // beyond the segment.
    float den = line->dy * (b[0] - a[0]) - line->dx * (b[1] - a[1]);
    float r = 0;
    if (den != 0)
        r = ((a[1] - line->y) * line->dx - (a[0] - line->x) * line->dy) / den;
    out[0] = a[0] + r * (b[0] - a[0]);
    out[1] = a[1] + r * (b[1] - a[1]);
    return r;
}

//===========================================================================
// Sectors and sides
//===========================================================================

void P_SectorBoundingBox(const Sector *sector, FloatBox *box)
{
    if (!sector->lineCount)
        return;
    for (int32_t i = 0; i < sector->lineCount; i++) {
        const Vertex *v = sector->lines[i]->v1;
        // The shift rounds down, so -0.5 becomes -1.
        float x = (float)(v->x >> FRACBITS), y = (float)(v->y >> FRACBITS);
        // The first vertex starts the box, so its old contents never count.
        if (!i) {
            *box = {x, y, x, y};
            continue;
        }
        box->minX = std::min(box->minX, x);
        box->minY = std::min(box->minY, y);
        box->maxX = std::max(box->maxX, x);
        box->maxY = std::max(box->maxY, y);
    }
}

void P_ValidateSideTextures(int32_t textureCount)
{
    for (int32_t i = 0; i < P_MapCount(MAP_SIDES); i++) {
        Side *side = P_Side(i);
        for (int16_t *texture : {&side->topTexture, &side->midTexture, &side->bottomTexture}) {
            // With 100 textures, 99 stays and 100 becomes 0.
            if (*texture > textureCount - 1)
                *texture = 0;
        }
    }
}

void P_SectorPlaneMoved(Sector *sector, int32_t plane)
{
    // Still to come: the bias lighting. Each seg of each subsector of the
    // sector gets SB_MarkSegSourcesChanged, then the subsector's plane
    // SB_MarkPlaneSourcesChanged; until it exists nothing listens.
    (void)sector;
    (void)plane;
}

void P_SectorFloorMoved(Sector *sector)
{
    P_SectorPlaneMoved(sector, PLN_FLOOR);
}

void P_SectorCeilingMoved(Sector *sector)
{
    P_SectorPlaneMoved(sector, PLN_CEILING);
}

//===========================================================================
// Blockmap cells and boxes
//===========================================================================

int32_t P_BlockColumn(FixedPoint x)
{
    // The 64-bit difference cannot overflow, and the shift rounds down: a point just left of the
    // origin gets column -1 rather than 0, so P_GetBlockRingXY can tell that it is outside.
    return (int32_t)(((int64_t)x - blockmapOriginX) >> MAPBLOCKSHIFT);
}

int32_t P_BlockRow(FixedPoint y)
{
    return (int32_t)(((int64_t)y - blockmapOriginY) >> MAPBLOCKSHIFT);
}

BlockRing *P_GetBlockRing(int32_t index)
{
    return &blockRings[index];
}

BlockRing *P_GetBlockRingXY(int32_t column, int32_t row)
{
    // Also covers the time before the rings exist.
    if (!blockRings || column < 0 || row < 0 || column >= blockmapWidth || row >= blockmapHeight)
        return nullptr;
    // Cells are stored row by row: with a width of 10, column 3 of row 2 is ring 23.
    return &blockRings[row * blockmapWidth + column];
}

BlockRing *P_GetBlockRingAt(FixedPoint x, FixedPoint y)
{
    return P_GetBlockRingXY(P_BlockColumn(x), P_BlockRow(y));
}

int32_t P_FixedBoxesOverlap(const FixedBox *a, const FixedBox *b)
{
    return a->right > b->left && a->left < b->right && a->top > b->bottom &&
           a->bottom < b->top;
}

void P_LineVertexBox(const Line *line, FixedBox *box)
{
    box->left = std::min(line->v1->x, line->v2->x);
    box->right = std::max(line->v1->x, line->v2->x);
    box->bottom = std::min(line->v1->y, line->v2->y);
    box->top = std::max(line->v1->y, line->v2->y);
}
