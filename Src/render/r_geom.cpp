// Small geometry on the map's 16.16 coordinates for the renderer and the play
// layer: the side of a BSP partition, angles seen from the view origin, the
// subsector at a point, point-in-sector tests and lookups by map element.
#include "render/r_geom.h"

#include "core/m_fixed.h"
#include "map/p_maps.h"
#include "map/p_maputil.h"

#include <numbers>

FixedPoint viewX, viewY;

//===========================================================================
// Tangent-to-angle table
//===========================================================================

struct TanToAngleData {
    BinAngle entry[SLOPERANGE + 1];
};

// atan(t) for |t| <= 0.42 by its series, usable by the compiler.
static constexpr double R_AtanSeries(double t)
{
    double power = t, sum = t;
    for (int n = 1; n < 30; n++) {
        power *= -t * t;
        sum += power / (2 * n + 1);
    }
    return sum;
}

// atan(t) for 0 <= t <= 1; above tan(22.5 degrees) through atan((t-1)/(t+1)).
static constexpr double R_Atan(double t)
{
    if (t <= 0.4142)
        return R_AtanSeries(t);
    return std::numbers::pi / 4 + R_AtanSeries((t - 1) / (t + 1));
}

static constexpr TanToAngleData R_BuildTanToAngle(void)
{
    TanToAngleData data = {};
    for (int i = 0; i <= SLOPERANGE; i++) {
        float angle = (float)(R_Atan((double)i / SLOPERANGE) * 2147483648.0 / std::numbers::pi);
        data.entry[i] = (BinAngle)angle;
    }
    return data;
}

// Computed by the compiler, so the table is fixed data before any code runs.
static constexpr TanToAngleData tanToAngleData = R_BuildTanToAngle();

const BinAngle (&tanToAngle)[SLOPERANGE + 1] = tanToAngleData.entry;

//===========================================================================
// Sides and angles
//===========================================================================

int32_t R_PointOnSide(FixedPoint x, FixedPoint y, const Node *node)
{
    if (!node->dx)
        return x <= node->x ? node->dy > 0 : node->dy < 0;
    if (!node->dy)
        return y <= node->y ? node->dx < 0 : node->dx > 0;
    FixedPoint ddx = x - node->x;
    FixedPoint ddy = y - node->y;
    // Opposite signs decide it without a product.
    if ((node->dy ^ node->dx ^ ddx ^ ddy) < 0)
        return (node->dy < 0) ^ (ddx < 0);
    FixedPoint left = FixedMul(node->dy >> FRACBITS, ddx);
    FixedPoint right = FixedMul(ddy, node->dx >> FRACBITS);
    return right >= left;
}

int32_t R_SlopeDiv(uint32_t num, uint32_t den)
{
    if (den < 512)
        return SLOPERANGE;
    // In 64 bits: num x 8 would wrap for points beyond 8192 units.
    uint64_t slope = ((uint64_t)num << 3) / (den >> 8);
    return slope < SLOPERANGE ? (int32_t)slope : SLOPERANGE;
}

BinAngle R_PointToAngle(FixedPoint x, FixedPoint y)
{
    x -= viewX;
    y -= viewY;
    if (!x && !y)
        return 0;
    // Magnitudes as unsigned, so that the most negative value stays whole.
    uint32_t ax = x < 0 ? 0u - (uint32_t)x : (uint32_t)x;
    uint32_t ay = y < 0 ? 0u - (uint32_t)y : (uint32_t)y;
    // By octant: below or above each quadrant's diagonal.
    if (x >= 0 && y >= 0)
        return ay < ax ? tanToAngle[R_SlopeDiv(ay, ax)]
                       : 0x3FFFFFFFu - tanToAngle[R_SlopeDiv(ax, ay)];
    if (x >= 0)
        return ay < ax ? 0u - tanToAngle[R_SlopeDiv(ay, ax)]
                       : tanToAngle[R_SlopeDiv(ax, ay)] - 0x40000000u;
    if (y >= 0)
        return ay >= ax ? tanToAngle[R_SlopeDiv(ax, ay)] + 0x40000000u
                        : 0x7FFFFFFFu - tanToAngle[R_SlopeDiv(ay, ax)];
    return ay < ax ? tanToAngle[R_SlopeDiv(ay, ax)] - 0x80000000u
                   : 0xBFFFFFFFu - tanToAngle[R_SlopeDiv(ax, ay)];
}

BinAngle R_AngleBetweenPoints(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2)
{
    viewX = x1;
    viewY = y1;
    return R_PointToAngle(x2, y2);
}

//===========================================================================
// Points in subsectors and sectors
//===========================================================================

Subsector *R_SubsectorAtPoint(FixedPoint x, FixedPoint y)
{
    int32_t nodeCount = P_MapCount(MAP_NODES);
    if (!nodeCount)
        return P_Subsector(0);
    uint32_t number = nodeCount - 1;
    while (!(number & NF_SUBSECTOR)) {
        const Node *node = P_Node(number);
        number = node->children[R_PointOnSide(x, y, node)];
    }
    return P_Subsector(number & ~NF_SUBSECTOR);
}

int32_t R_IsPointInSector(FixedPoint x, FixedPoint y, const Sector *sector)
{
    int32_t inside = 0;
    for (int32_t i = 0; i < sector->lineCount; i++) {
        const Line *line = sector->lines[i];
        if (line->frontSector == line->backSector)
            continue;
        const Vertex *first = line->v1, *second = line->v2;
        // One end below y, the other at or above it.
        if ((first->y < y) == (second->y < y))
            continue;
        FixedPoint crossing =
            first->x + FixedMul(Util_DivFixed(y - first->y, second->y - first->y),
                                  second->x - first->x);
        if (crossing < x)
            inside ^= 1;
    }
    return inside;
}

int32_t R_IsPointInSubsectorOfSector(FixedPoint x, FixedPoint y, const Sector *sector)
{
    const Subsector *subsector = R_SubsectorAtPoint(x, y);
    if (subsector->sector != sector)
        return 0;
    float px = x / (float)FRACUNIT, py = y / (float)FRACUNIT;
    int32_t count = subsector->numVertices;
    for (int32_t i = 0; i < count; i++) {
        const Vec2 *a = &subsector->vertices[i];
        const Vec2 *b = &subsector->vertices[(i + 1) % count];
        if ((a->y - py) * (b->x - a->x) - (a->x - px) * (b->y - a->y) < 0)
            return 0;
    }
    return 1;
}

//===========================================================================
// Lookups
//===========================================================================

Line *R_FindLineOfSide(int32_t side)
{
    const Sector *sector = P_Side(side)->sector;
    for (int32_t i = 0; i < sector->lineCount; i++) {
        Line *line = sector->lines[i];
        if (line->sideNum[0] == side || line->sideNum[1] == side)
            return line;
    }
    return nullptr;
}

int32_t R_SectorOfSoundOrigin(const void *origin)
{
    uintptr_t sector = (uintptr_t)origin - offsetof(Sector, soundOrigin);
    return P_MapElementIndex(MAP_SECTORS, (const void *)sector);
}
