// The convex polygons of the subsectors: the square of the map's range cut
// by every BSP partition above a subsector and by its segs, or the seg start
// vertices as they are; then the vertex each plane's fan starts from.
#include "render/r_polygon.h"

#include "console/con_print.h"
#include "core/z_zone.h"
#include "map/p_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#define POLYGON_RANGE 32768.0f  // half the side of the starting square
#define SLIVER_AREA 0.1f
#define SPIKE_SINE 1e-5f  // edges this close to opposite directions double back

//===========================================================================
// Clipping
//===========================================================================

// Clipping runs in double precision: in single precision the points of
// long thin subsectors fall on the wrong side of their own lines.
struct ClipPoint {
    double x, y;
};

static double R_LineSide(const ClipPoint &p, const FloatLine &line)
{
    return ((double)line.y - p.y) * line.dx - ((double)line.x - p.x) * line.dy;
}

// Keeps the part of the polygon (of at least one point) on or right of the
// line, in out. Each point's side is found once.
static int32_t R_ClipByLine(const ClipPoint *in, int32_t count, const FloatLine &line,
                            ClipPoint *out)
{
    int32_t kept = 0;
    double sideB = R_LineSide(in[0], line);
    for (int32_t i = 0; i < count; i++) {
        const ClipPoint &a = in[i], &b = in[i + 1 < count ? i + 1 : 0];
        double sideA = sideB;
        sideB = R_LineSide(b, line);
        int32_t keepA = sideA >= 0, crosses = (sideA >= 0) != (sideB >= 0);
        if (kept + keepA + crosses > POLYGON_MAX_POINTS)
            Con_Error("Too many points in clipper.\n");
        if (keepA)
            out[kept++] = a;
        if (crosses) {
            double r = sideA / (sideA - sideB);
            out[kept++] = {a.x + r * (b.x - a.x), a.y + r * (b.y - a.y)};
        }
    }
    return kept;
}

// Drops every point equal to the one before it (the last to the first).
static int32_t R_DropRepeats(Vec2 *points, int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; i++) {
        if (kept && points[i].x == points[kept - 1].x && points[i].y == points[kept - 1].y)
            continue;
        points[kept++] = points[i];
    }
    if (kept > 1 && points[kept - 1].x == points[0].x && points[kept - 1].y == points[0].y)
        kept--;
    return kept;
}

// 1 when the boundary runs back along itself at b: a point rounded onto a
// clip line beyond the part of it that bounds the polygon.
static int32_t R_IsSpike(const Vec2 &a, const Vec2 &b, const Vec2 &c)
{
    float inX = b.x - a.x, inY = b.y - a.y, outX = c.x - b.x, outY = c.y - b.y;
    float cross = inX * outY - inY * outX, dot = inX * outX + inY * outY;
    float scale = std::hypot(inX, inY) * std::hypot(outX, outY);
    return dot < 0 && std::fabs(cross) <= SPIKE_SINE * scale;
}

// Drops spikes until none is left; a fan from one would cover ground
// outside the polygon.
static int32_t R_DropSpikes(Vec2 *points, int32_t count)
{
    for (int32_t i = 0; count > 2 && i < count;) {
        if (!R_IsSpike(points[(i + count - 1) % count], points[i], points[(i + 1) % count])) {
            i++;
            continue;
        }
        std::memmove(points + i, points + i + 1, sizeof(Vec2) * (size_t)(count - i - 1));
        count--;
        i = 0;  // the neighbours may form one now
    }
    return count;
}

int32_t R_ClipPolygon(Vec2 points[POLYGON_MAX_POINTS], int32_t count, const FloatLine *lines,
                      int32_t lineCount)
{
    ClipPoint buffers[2][POLYGON_MAX_POINTS];
    ClipPoint *polygon = buffers[0], *clipped = buffers[1];
    for (int32_t i = 0; i < count; i++)
        polygon[i] = {points[i].x, points[i].y};
    for (int32_t i = 0; i < lineCount && count > 0; i++) {
        count = R_ClipByLine(polygon, count, lines[i], clipped);
        std::swap(polygon, clipped);
    }
    for (int32_t i = 0; i < count; i++)
        points[i] = {(float)polygon[i].x, (float)polygon[i].y};
    return R_DropSpikes(points, R_DropRepeats(points, count));
}

//===========================================================================
// Subsector polygons
//===========================================================================

static void R_PolygonBounds(Subsector *subsector)
{
    FloatBox &box = subsector->bbox;
    const Vec2 *points = subsector->vertices;
    box = {points[0].x, points[0].y, points[0].x, points[0].y};
    double sumX = 0, sumY = 0;
    for (int32_t i = 0; i < subsector->numVertices; i++) {
        box.minX = std::fmin(box.minX, points[i].x);
        box.minY = std::fmin(box.minY, points[i].y);
        box.maxX = std::fmax(box.maxX, points[i].x);
        box.maxY = std::fmax(box.maxY, points[i].y);
        sumX += points[i].x;
        sumY += points[i].y;
    }
    subsector->midPoint = {(float)(sumX / subsector->numVertices),
                           (float)(sumY / subsector->numVertices)};
}

// The polygons while they are built, one after the other, and where each
// subsector's begins; they go into one zone block at the end.
struct PolygonStore {
    std::vector<Vec2> points;
    std::vector<size_t> start;  // per subsector; NO_POLYGON for none
};

#define NO_POLYGON SIZE_MAX

static PolygonStore polygonStore;

static void R_SetPolygon(int32_t index, const Vec2 *points, int32_t count)
{
    Subsector *subsector = P_Subsector(index);
    subsector->numVertices = (uint8_t)count;
    subsector->vertices = nullptr;
    polygonStore.start[(size_t)index] = count ? polygonStore.points.size() : NO_POLYGON;
    polygonStore.points.insert(polygonStore.points.end(), points, points + count);
}

static void R_StorePolygons(void)
{
    PolygonStore &store = polygonStore;
    Vec2 *block = (Vec2 *)Z_Malloc(sizeof(Vec2) * std::max<size_t>(store.points.size(), 1),
                                   TAG_MAP, nullptr);
    std::copy(store.points.begin(), store.points.end(), block);
    for (size_t i = 0; i < store.start.size(); i++) {
        if (store.start[i] == NO_POLYGON)
            continue;
        Subsector *subsector = P_Subsector((int32_t)i);
        subsector->vertices = block + store.start[i];
        R_PolygonBounds(subsector);
    }
    store = PolygonStore();
}

// The subsector's segs, none when its range lies outside the seg array.
static int32_t R_SubsectorSegCount(const Subsector *subsector)
{
    int64_t end = (int64_t)subsector->firstSeg + subsector->segCount;
    return end <= P_MapCount(MAP_SEGS) ? subsector->segCount : 0;
}

static FloatLine R_FloatLine(FixedPoint x, FixedPoint y, FixedPoint dx, FixedPoint dy)
{
    return {x / 65536.0f, y / 65536.0f, dx / 65536.0f, dy / 65536.0f};
}

static void R_ClipSubsectorPolygon(int32_t index, const std::vector<FloatLine> &partitions)
{
    const Subsector *subsector = P_Subsector(index);
    static std::vector<FloatLine> lines;  // kept for the next subsector
    lines.assign(partitions.rbegin(), partitions.rend());
    for (int32_t i = 0; i < R_SubsectorSegCount(subsector); i++) {
        const Seg *seg = P_Seg(subsector->firstSeg + i);
        lines.push_back(R_FloatLine(seg->v1->x, seg->v1->y, seg->v2->x - seg->v1->x,
                                    seg->v2->y - seg->v1->y));
    }
    Vec2 points[POLYGON_MAX_POINTS] = {{-POLYGON_RANGE, POLYGON_RANGE},
                                       {POLYGON_RANGE, POLYGON_RANGE},
                                       {POLYGON_RANGE, -POLYGON_RANGE},
                                       {-POLYGON_RANGE, -POLYGON_RANGE}};
    int32_t count = R_ClipPolygon(points, 4, lines.data(), (int32_t)lines.size());
    if (!count)
        std::printf("All clipped away: subsector %d\n", index);
    R_SetPolygon(index, points, count);
}

static void R_SegPolygon(int32_t index)
{
    const Subsector *subsector = P_Subsector(index);
    int32_t count = R_SubsectorSegCount(subsector);
    if (count > POLYGON_MAX_POINTS)
        Con_Error("Too many points in clipper.\n");
    Vec2 points[POLYGON_MAX_POINTS];
    for (int32_t i = 0; i < count; i++) {
        const Vertex *v = P_Seg(subsector->firstSeg + i)->v1;
        points[i] = {v->x / 65536.0f, v->y / 65536.0f};
    }
    R_SetPolygon(index, points, count);
}

// Down the tree from the node, the partitions on the way in the list: the
// right child sees each partition as it is, the left one reversed. A child
// that is no node or subsector of the map, or a path longer than the node
// count (a loop), ends the walk there.
static void R_BuildSubsectorPolygons(uint16_t node, int32_t depth,
                                     std::vector<FloatLine> &partitions)
{
    if (node & NF_SUBSECTOR) {
        int32_t index = node & ~NF_SUBSECTOR;
        if (index < P_MapCount(MAP_SUBSECTORS))
            R_ClipSubsectorPolygon(index, partitions);
        return;
    }
    if (node >= P_MapCount(MAP_NODES) || depth > P_MapCount(MAP_NODES)) {
        Con_Message("R_BuildSubsectorPolygons: Node %d is not in the map's tree.\n", node);
        return;
    }
    const Node *n = P_Node(node);
    partitions.push_back(R_FloatLine(n->x, n->y, n->dx, n->dy));
    R_BuildSubsectorPolygons(n->children[0], depth + 1, partitions);
    partitions.back().dx = -partitions.back().dx;
    partitions.back().dy = -partitions.back().dy;
    R_BuildSubsectorPolygons(n->children[1], depth + 1, partitions);
    partitions.pop_back();
}

void R_BuildPolygons(int32_t fromSegs)
{
    polygonStore.points.clear();
    polygonStore.start.assign((size_t)std::max(P_MapCount(MAP_SUBSECTORS), 0), NO_POLYGON);
    std::vector<FloatLine> partitions;
    if (fromSegs) {
        for (int32_t i = 0; i < P_MapCount(MAP_SUBSECTORS); i++)
            R_SegPolygon(i);
    } else if (P_MapCount(MAP_NODES) > 0) {
        R_BuildSubsectorPolygons((uint16_t)(P_MapCount(MAP_NODES) - 1), 0, partitions);
    } else if (P_MapCount(MAP_SUBSECTORS) > 0) {
        R_ClipSubsectorPolygon(0, partitions);
    }
    R_StorePolygons();
}

//===========================================================================
// Fan starts
//===========================================================================

static float R_TriangleArea(const Vec2 &a, const Vec2 &b, const Vec2 &c)
{
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

int32_t R_IsGoodFanStart(const Vec2 *points, int32_t count, int32_t j)
{
    if (count == 3)
        return 1;
    for (int32_t i = 0; i + 3 <= count; i++) {
        const Vec2 &b = points[(j + i + 1) % count], &c = points[(j + i + 2) % count];
        if (R_TriangleArea(points[j], b, c) <= SLIVER_AREA)
            return 0;
    }
    return 1;
}

static void R_ChooseFanStart(Subsector *subsector)
{
    int32_t count = subsector->numVertices;
    if (count < 3)
        return;
    for (int32_t j = 0; j < count; j++) {
        if (!R_IsGoodFanStart(subsector->vertices, count, j))
            continue;
        std::rotate(subsector->vertices, subsector->vertices + j, subsector->vertices + count);
        return;
    }
    subsector->flags |= SSF_MIDPOINT_FAN;
}

void R_ChooseFanStarts(void)
{
    for (int32_t i = 0; i < P_MapCount(MAP_SUBSECTORS); i++)
        R_ChooseFanStart(P_Subsector(i));
}
