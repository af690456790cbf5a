// The level render setup: R_LevelSetup with its steps in the order a game
// calls them, the renderer's records of the map's elements, the sky fix,
// fog, sky light and gravity from the map information, and the plane links
// and light colours that the world renderer asks for every frame.
#include "render/r_setup.h"

#include "console/con_print.h"
#include "console/con_var.h"
#include "core/m_fixed.h"
#include "core/m_path.h"
#include "core/qx_event.h"
#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "core/qx_state.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "audio/s_environ.h"
#include "defs/def_lookup.h"
#include "map/p_blockmap.h"
#include "map/p_links.h"
#include "map/p_maputil.h"
#include "render/r_anim.h"
#include "render/r_main.h"
#include "render/r_polygon.h"
#include "render/r_texture.h"
#include "render/rend_sky.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define MAP_NAME_LENGTH 64
#define NO_FLAT INT32_MIN  // no sector's flat number
#define MIF_FOG 0x1  // map information flag: the map has fog
#define SKY_LIGHT_SECTOR_SIZE 1000  // a sky sector above this in both sides lights its neighbours
#define ALIGN_TOLERANCE_LOW (-10)     // a nearly parallel neighbour's normal differs by this ...
#define ALIGN_TOLERANCE_HIGH 9        // ... to this

SectorRenderInfo *sectorInfo;
SegRenderInfo *segInfo;
SubsectorRenderInfo *subsectorInfo;
LineRenderInfo *lineInfo;
VertexOwners *vertexOwners;

FloatBox mapBounds;
MapInfoDefinition *mapInfo;
uint8_t skyLightColor[3];
int32_t noSkyLightColor = 1;
int32_t firstFrameAfterSetup;

static char mapName[MAP_NAME_LENGTH + 1];

//===========================================================================
// Small helpers
//===========================================================================

int32_t R_IsSkyFlat(int32_t pic)
{
    return skyFlatNum >= 0 && pic == skyFlatNum;
}

static int32_t R_ClampToInt(double value)
{
    if (!(value > INT32_MIN))
        return value > 0 ? INT32_MAX : INT32_MIN;
    return value >= INT32_MAX ? INT32_MAX : (int32_t)value;
}

static uint8_t R_ColorByte(float component)
{
    int32_t value = R_ClampToInt(std::trunc(component * 255));
    return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : value);
}

static int32_t R_SectorIndex(const Sector *sector)
{
    return P_MapElementIndex(MAP_SECTORS, sector);
}

static int32_t R_HasBothSides(const Line *line)
{
    return line->frontSector && line->backSector;
}

static int32_t R_UsesVertex(const Line *line, const Vertex *vertex)
{
    return line->v1 == vertex || line->v2 == vertex;
}

// The side of the line whose sector it is, null when the index is bad.
static Side *R_LineSide(const Line *line, int32_t which)
{
    int32_t index = line->sideNum[which];
    return index >= 0 && index < P_MapCount(MAP_SIDES) ? P_Side(index) : nullptr;
}

template <typename T>
static T *R_MapArray(int32_t count)
{
    return (T *)Z_Calloc(sizeof(T) * (size_t)(count > 0 ? count : 1), TAG_MAP, nullptr);
}

//===========================================================================
// Vertex owners
//===========================================================================

// Calls visit (vertex index, sector index) for every owner a sector's line
// gives its vertices, in the order the lists keep; owners that are not of
// the map, or beyond what an owner list holds, are left out.
template <typename Visit>
static void R_ForEachVertexOwner(Visit visit)
{
    for (int32_t s = 0; s < P_MapCount(MAP_SECTORS); s++) {
        const Sector *sector = P_Sector(s);
        for (int32_t i = 0; i < sector->lineCount; i++) {
            const Line *line = sector->lines[i];
            for (const Vertex *vertex : {line->v1, line->v2}) {
                int32_t v = P_MapElementIndex(MAP_VERTEXES, vertex);
                for (const Sector *owner : {line->frontSector, line->backSector}) {
                    int32_t o = owner ? R_SectorIndex(owner) : -1;
                    if (v >= 0 && o >= 0 && o <= UINT16_MAX)
                        visit(v, (uint16_t)o);
                }
            }
        }
    }
}

// Every list in one block: first the room each vertex could need, then the
// owners, each once.
static void R_InitVertexOwners(void)
{
    int32_t vertexes = P_MapCount(MAP_VERTEXES);
    vertexOwners = R_MapArray<VertexOwners>(vertexes);
    std::vector<uint32_t> room((size_t)vertexes + 1);
    R_ForEachVertexOwner([&](int32_t v, uint16_t) { room[(size_t)v + 1]++; });
    for (int32_t v = 0; v < vertexes; v++)
        room[(size_t)v + 1] += room[(size_t)v];
    uint16_t *lists = R_MapArray<uint16_t>((int32_t)room[(size_t)vertexes]);
    R_ForEachVertexOwner([&](int32_t v, uint16_t owner) {
        VertexOwners &owners = vertexOwners[v];
        uint16_t *list = lists + room[(size_t)v];
        if (std::find(list, list + owners.count, owner) == list + owners.count)
            list[owners.count++] = owner;
    });
    for (int32_t v = 0; v < vertexes; v++) {
        if (vertexOwners[v].count)
            vertexOwners[v].list = lists + room[(size_t)v];
    }
}

//===========================================================================
// Sectors
//===========================================================================

static int32_t R_BoxContains(const FloatBox &outer, const FloatBox &inner)
{
    return outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX &&
           outer.maxY >= inner.maxY;
}

// The smallest sector (by width + height) whose box holds this one's; a
// later one wins a tie. Null when none.
static Sector *R_FindEnclosingSector(const Sector *sector)
{
    const FloatBox &box = R_SectorInfo(sector)->bbox;
    Sector *best = nullptr;
    float bestGrowth = 0;
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        Sector *other = P_Sector(i);
        const FloatBox &outer = sectorInfo[i].bbox;
        if (other == sector || !other->lineCount || !R_BoxContains(outer, box))
            continue;
        float growth = (outer.maxX - outer.minX) + (outer.maxY - outer.minY) -
                       (box.maxX - box.minX) - (box.maxY - box.minY);
        if (!best || growth <= bestGrowth) {
            best = other;
            bestGrowth = growth;
        }
    }
    return best;
}

static int32_t R_IsSelfReferencing(const Sector *sector)
{
    for (int32_t i = 0; i < sector->lineCount; i++) {
        const Line *line = sector->lines[i];
        if (line->frontSector != sector || line->backSector != sector)
            return 0;
    }
    return 1;
}

static void R_LinkPermanently(Sector *sector)
{
    SectorRenderInfo *info = R_SectorInfo(sector);
    Sector *enclosing = R_FindEnclosingSector(sector);
    info->permanentLink = 1;
    info->floorLink = info->ceilingLink = enclosing;
    if (enclosing)
        Con_Message("Linking S%i planes permanently to S%i\n", R_SectorIndex(sector),
                    R_SectorIndex(enclosing));
}

static int32_t R_IsLargeSkySector(const Sector *sector)
{
    const FloatBox &box = R_SectorInfo(sector)->bbox;
    return (R_IsSkyFlat(sector->ceilingPic) || R_IsSkyFlat(sector->floorPic)) &&
           box.maxX - box.minX > SKY_LIGHT_SECTOR_SIZE &&
           box.maxY - box.minY > SKY_LIGHT_SECTOR_SIZE;
}

static void R_GiveLightSource(Sector *sector)
{
    for (int32_t i = 0; i < sector->lineCount; i++) {
        const Line *line = sector->lines[i];
        Sector *neighbor = line->frontSector != sector ? line->frontSector : line->backSector;
        if (neighbor && neighbor != sector)
            R_SectorInfo(neighbor)->lightSource = sector;
    }
}

static void R_InitSectorInfo(void)
{
    int32_t count = P_MapCount(MAP_SECTORS);
    sectorInfo = R_MapArray<SectorRenderInfo>(count);
    int32_t boxed = 0;
    for (int32_t i = 0; i < count; i++) {
        const Sector *sector = P_Sector(i);
        FloatBox &box = sectorInfo[i].bbox;
        if (!sector->lineCount)
            continue;
        P_SectorBoundingBox(sector, &box);
        if (!boxed++) {
            mapBounds = box;
            continue;
        }
        mapBounds.minX = std::fmin(mapBounds.minX, box.minX);
        mapBounds.minY = std::fmin(mapBounds.minY, box.minY);
        mapBounds.maxX = std::fmax(mapBounds.maxX, box.maxX);
        mapBounds.maxY = std::fmax(mapBounds.maxY, box.maxY);
    }
    for (int32_t i = 0; i < count; i++) {
        Sector *sector = P_Sector(i);
        if (!sector->lineCount)
            continue;
        if (R_IsSelfReferencing(sector))
            R_LinkPermanently(sector);
        if (!sectorInfo[i].lightSource && R_IsLargeSkySector(sector))
            R_GiveLightSource(sector);
    }
}

//===========================================================================
// Segs and subsectors
//===========================================================================

static void R_InitIllum(VertexIllum *illum, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        illum[i].flags = VIF_UPDATE_FORCED;
        for (auto &cast : illum[i].casted)
            cast.source = -1;
    }
}

static void R_InitSegInfo(void)
{
    segInfo = R_MapArray<SegRenderInfo>(P_MapCount(MAP_SEGS));
    for (int32_t i = 0; i < P_MapCount(MAP_SEGS); i++)
        R_InitIllum(&segInfo[i].illum[0][0], NUM_SEG_SECTIONS * 4);
}

// The vertices of a subsector's plane: none below a triangle, two more
// with a midpoint fan.
static int32_t R_PlaneVertexCount(const Subsector *subsector)
{
    int32_t n = subsector->numVertices;
    if (n < 3)
        return 0;
    return subsector->flags & SSF_MIDPOINT_FAN ? n + 2 : n;
}

// The floor runs round the polygon one way, the ceiling the other; a
// midpoint fan starts at the midpoint and closes on its first rim vertex.
// The plane's vertices and lights go at out and illum.
static void R_InitPlane(PlaneRenderInfo *plane, const Subsector *subsector, int32_t isFloor,
                        Vec2 *out, VertexIllum *illum)
{
    int32_t n = subsector->numVertices, count = R_PlaneVertexCount(subsector);
    plane->isFloor = isFloor;
    if (!count)
        return;
    int32_t fan = count > n ? 1 : 0;
    const Vec2 *p = subsector->vertices;
    int32_t at = 0;
    if (fan)
        out[at++] = subsector->midPoint;
    for (int32_t i = 0; i < n; i++) {
        int32_t from = isFloor ? i : fan ? n - 1 - i : (n - i) % n;
        out[at++] = p[from];
    }
    if (fan)
        out[at++] = out[1];
    plane->numVertices = (uint16_t)count;
    plane->vertices = out;
    plane->illum = illum;
    R_InitIllum(plane->illum, count);
}

// The planes' vertices and lights, each kind in one block.
static void R_InitSubsectorInfo(void)
{
    int32_t subsectors = P_MapCount(MAP_SUBSECTORS), total = 0;
    subsectorInfo = R_MapArray<SubsectorRenderInfo>(subsectors);
    for (int32_t i = 0; i < subsectors; i++)
        total += 2 * R_PlaneVertexCount(P_Subsector(i));
    Vec2 *vertices = (Vec2 *)Z_Malloc(sizeof(Vec2) * (size_t)std::max(total, 1), TAG_MAP, nullptr);
    VertexIllum *illum = R_MapArray<VertexIllum>(total);
    for (int32_t i = 0; i < subsectors; i++) {
        const Subsector *subsector = P_Subsector(i);
        int32_t count = R_PlaneVertexCount(subsector);
        for (int32_t plane = PLANE_FLOOR_INFO; plane <= PLANE_CEILING_INFO; plane++) {
            R_InitPlane(&subsectorInfo[i].planes[plane], subsector, plane == PLANE_FLOOR_INFO,
                        vertices, illum);
            vertices += count;
            illum += count;
        }
    }
}

//===========================================================================
// Lines
//===========================================================================

// The line's start and end vertex as the sector sees it.
static void R_LineEnds(const Line *line, const Sector *sector, const Vertex *ends[2])
{
    int32_t reversed = line->frontSector != sector && line->backSector == sector;
    ends[0] = reversed ? line->v2 : line->v1;
    ends[1] = reversed ? line->v1 : line->v2;
}

// While the line records are built: the lines at each vertex (lists by
// vertex, one after the other), each with what a neighbour search asks of
// it, so that a search visits only the lines at the two vertices, in the
// order of the sector's list, and reads no line record.
struct VertexLine {
    int32_t index;
    int32_t place[2];  // in its front, back sector's list
    const Sector *front, *back;
    const Vertex *v1, *v2;
};

struct LineIndex {
    std::vector<int32_t> first;  // per vertex, then one more: where its lines begin
    std::vector<VertexLine> lines;
};

static LineIndex lineIndex;

// Calls visit (vertex index, line index) for each vertex of each line, a
// line's second only when it is another vertex.
template <typename Visit>
static void R_ForEachLineVertex(Visit visit)
{
    for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++) {
        const Line *line = P_Line(i);
        for (const Vertex *v : {line->v1, line->v2}) {
            int32_t at = P_MapElementIndex(MAP_VERTEXES, v);
            if (at >= 0 && (v == line->v1 || line->v1 != line->v2))
                visit(at, i);
        }
    }
}

static void R_IndexLines(void)
{
    int32_t vertexes = P_MapCount(MAP_VERTEXES), lines = P_MapCount(MAP_LINES);
    LineIndex &index = lineIndex;
    std::vector<int32_t> place[2];  // per line: in its front, back sector's list
    for (auto &places : place)
        places.assign((size_t)lines, 0);
    for (int32_t s = 0; s < P_MapCount(MAP_SECTORS); s++) {
        const Sector *sector = P_Sector(s);
        for (int32_t k = 0; k < sector->lineCount; k++) {
            const Line *line = sector->lines[k];
            int32_t i = P_MapElementIndex(MAP_LINES, line);
            if (i >= 0)
                place[line->frontSector == sector ? 0 : 1][(size_t)i] = k;
        }
    }
    index.first.assign((size_t)vertexes + 1, 0);
    R_ForEachLineVertex([&](int32_t at, int32_t) { index.first[(size_t)at + 1]++; });
    for (int32_t v = 0; v < vertexes; v++)
        index.first[(size_t)v + 1] += index.first[(size_t)v];
    index.lines.resize((size_t)index.first[(size_t)vertexes]);
    std::vector<int32_t> filled(index.first.begin(), index.first.end() - 1);
    R_ForEachLineVertex([&](int32_t at, int32_t i) {
        const Line *line = P_Line(i);
        index.lines[(size_t)filled[(size_t)at]++] = {
            i, {place[0][(size_t)i], place[1][(size_t)i]}, line->frontSector, line->backSector,
            line->v1, line->v2};
    });
}

static void R_ForgetLineIndex(void)
{
    lineIndex = LineIndex();
}

// A line of the map whose neighbours are searched for: its index and the
// indexes of its vertices (-1 for one not of the map), found once for all
// its searches.
struct SearchedLine {
    Line *line;
    int32_t index;
    int32_t v1, v2;
};

// The line's start and end vertex indexes as the sector sees it.
static void R_LineEndIndexes(const SearchedLine &searched, const Sector *sector, int32_t ends[2])
{
    const Line *line = searched.line;
    int32_t reversed = line->frontSector != sector && line->backSector == sector;
    ends[0] = reversed ? searched.v2 : searched.v1;
    ends[1] = reversed ? searched.v1 : searched.v2;
}

// A line of the sector at an end, by its place in the sector's list.
struct NeighbourCandidate {
    int32_t place, index;
    const VertexLine *line;

    bool operator<(const NeighbourCandidate &other) const
    {
        return place != other.place ? place < other.place : index < other.index;
    }
    bool operator==(const NeighbourCandidate &other) const
    {
        return place == other.place && index == other.index;
    }
};

// With an alignment, only lines whose normal is nearly parallel count.
static int32_t R_IsAligned(int32_t line, const VertexLine &other, const Sector *sector,
                           int32_t alignment)
{
    if (!alignment)
        return 1;
    uint32_t d = lineInfo[line].normal - lineInfo[other.index].normal;
    if (alignment < 0)
        d -= 0x8000;
    if (sector != other.front)
        d -= 0x8000;
    int16_t difference = (int16_t)(uint16_t)d;
    return difference >= ALIGN_TOLERANCE_LOW && difference <= ALIGN_TOLERANCE_HIGH;
}

// The lines of the sector at either end of the line that meet it there, in
// the sector's order; the last at each end wins until both are found.
static void R_FindLineNeighbours(const Sector *sector, const SearchedLine &searched,
                                 int32_t alignment, Line *found[2])
{
    const Vertex *ends[2];
    int32_t endIndexes[2];
    R_LineEnds(searched.line, sector, ends);
    R_LineEndIndexes(searched, sector, endIndexes);
    static std::vector<NeighbourCandidate> candidates;  // kept for the next search
    candidates.clear();
    for (int32_t v : endIndexes) {
        for (int32_t k = v < 0 ? 0 : lineIndex.first[(size_t)v];
             v >= 0 && k < lineIndex.first[(size_t)v + 1]; k++) {
            const VertexLine &other = lineIndex.lines[(size_t)k];
            if (other.index == searched.index ||
                (other.front != sector && other.back != sector) ||
                (other.front == sector && other.back == sector))
                continue;
            NeighbourCandidate candidate = {other.place[other.front == sector ? 0 : 1],
                                            other.index, &other};
            if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
                candidates.push_back(candidate);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    for (const NeighbourCandidate &candidate : candidates) {
        if (found[0] && found[1])
            break;
        const VertexLine &other = *candidate.line;
        if (!R_IsAligned(searched.index, other, sector, alignment))
            continue;
        for (int32_t end = 0; end < 2; end++) {
            if (other.v1 == ends[end] || other.v2 == ends[end])
                found[end] = P_Line(other.index);
        }
    }
}

static int32_t R_SameVertices(const Line *a, const Line *b)
{
    return (a->v1 == b->v1 && a->v2 == b->v2) || (a->v1 == b->v2 && a->v2 == b->v1);
}

// The first line of the sector behind that goes on from the neighbour at
// the vertex: of the lines at the vertex (index v, or -1 for one not of the
// map, whose lines are not listed), the one first in the sector's list.
static Line *R_FindBackNeighbour(const Sector *behind, const Line *line, const Line *neighbor,
                                 const Vertex *vertex, int32_t v)
{
    auto goesOn = [&](const Line *other) {
        return other != neighbor && !R_SameVertices(other, line) &&
               other->frontSector != other->backSector;
    };
    if (v < 0) {
        for (int32_t i = 0; i < behind->lineCount; i++) {
            Line *other = behind->lines[i];
            if (goesOn(other) && R_UsesVertex(other, vertex))
                return other;
        }
        return nullptr;
    }
    Line *first = nullptr;
    int32_t firstPlace = INT32_MAX;
    for (int32_t k = lineIndex.first[(size_t)v]; k < lineIndex.first[(size_t)v + 1]; k++) {
        const VertexLine &at = lineIndex.lines[(size_t)k];
        if (at.front != behind && at.back != behind)
            continue;
        int32_t place = at.place[at.front == behind ? 0 : 1];
        Line *other = P_Line(at.index);
        if (place < firstPlace && goesOn(other)) {
            first = other;
            firstPlace = place;
        }
    }
    return first;
}

static void R_InitLineSide(Sector *sector, Line *line)
{
    const SearchedLine searched = {line, P_MapElementIndex(MAP_LINES, line),
                                   P_MapElementIndex(MAP_VERTEXES, line->v1),
                                   P_MapElementIndex(MAP_VERTEXES, line->v2)};
    if (searched.index < 0)
        return;  // a line the sector lists that is not in the map
    int32_t back = line->frontSector != sector;
    LineSideInfo &side = lineInfo[searched.index].side[back];
    const Vertex *ends[2];
    int32_t endIndexes[2];
    R_LineEnds(line, sector, ends);
    R_LineEndIndexes(searched, sector, endIndexes);
    R_FindLineNeighbours(sector, searched, 0, side.neighbor);
    for (int32_t end = 0; end < 2; end++) {
        const Line *neighbor = side.neighbor[end];
        if (!neighbor || !R_HasBothSides(neighbor))
            continue;
        Sector *behind =
            neighbor->frontSector == sector ? neighbor->backSector : neighbor->frontSector;
        side.behind[end] = behind;
        side.backNeighbor[end] =
            R_FindBackNeighbour(behind, line, neighbor, ends[end], endIndexes[end]);
    }
    for (int32_t v : endIndexes) {
        if (v < 0)
            continue;
        const VertexOwners &owners = vertexOwners[v];
        for (int32_t i = 0; i < owners.count; i++)
            R_FindLineNeighbours(P_Sector(owners.list[i]), searched, back ? -1 : 1,
                                 side.alignNeighbor);
    }
}

static void R_InitLineInfo(void)
{
    lineInfo = R_MapArray<LineRenderInfo>(P_MapCount(MAP_LINES));
    for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++) {
        const Line *line = P_Line(i);
        lineInfo[i].length = P_AccurateDistance(line->dx, line->dy);
        lineInfo[i].normal = Util_Atan2Angle(-(line->dx >> 13), line->dy >> 13);
    }
    R_IndexLines();
    for (int32_t s = 0; s < P_MapCount(MAP_SECTORS); s++) {
        Sector *sector = P_Sector(s);
        for (int32_t i = 0; i < sector->lineCount; i++)
            R_InitLineSide(sector, sector->lines[i]);
    }
    R_ForgetLineIndex();
}

//===========================================================================
// Sky fix
//===========================================================================

static int32_t R_SkyTop(const Sector *sector)
{
    return (sector->ceilingHeight >> FRACBITS) + sector->skyFix;
}

static void R_MobjSkyFix(Sector *sector)
{
    for (const Mobj *mobj = sector->thingList; mobj; mobj = mobj->sectorNext) {
        int32_t room = R_SkyTop(sector) - (sector->floorHeight >> FRACBITS);
        int32_t height = mobj->height >> FRACBITS;
        if (room >= height)
            continue;
        sector->skyFix += height - room;
        if (verbose >= 1)
            Con_Message("S%i: (mo)skyfix to %i (ceil=%i)\n", R_SectorIndex(sector),
                        sector->skyFix, R_SkyTop(sector));
    }
}

// One pass: the lower sky top of two adjoining sky sectors rises to the
// higher one. 1 when something changed.
static int32_t R_MatchSkyTops(void)
{
    int32_t changed = 0;
    for (int32_t i = 0; i < P_MapCount(MAP_LINES); i++) {
        const Line *line = P_Line(i);
        Sector *front = line->frontSector, *back = line->backSector;
        if (!front || !back || !R_IsSkyFlat(front->ceilingPic) ||
            !R_IsSkyFlat(back->ceilingPic) || R_SkyTop(front) == R_SkyTop(back))
            continue;
        Sector *lower = R_SkyTop(front) < R_SkyTop(back) ? front : back;
        Sector *higher = lower == front ? back : front;
        lower->skyFix = R_SkyTop(higher) - (lower->ceilingHeight >> FRACBITS);
        changed = 1;
        if (verbose >= 1)
            Con_Message("S%i: skyfix to %i (ceil=%i)\n", R_SectorIndex(lower), lower->skyFix,
                        R_SkyTop(lower));
    }
    return changed;
}

void R_SkyFix(void)
{
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        Sector *sector = P_Sector(i);
        if (R_IsSkyFlat(sector->ceilingPic))
            R_MobjSkyFix(sector);
    }
    while (R_MatchSkyTops()) {
    }
}

//===========================================================================
// Map information: fog, sky, gravity, ambient light
//===========================================================================

// A number as printf's "%.*f" in the C locale, whatever the process locale.
static std::string R_FormatFloat(float value, int precision)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed,
                                precision);
    return std::string(text, result.ptr);
}

void R_SetupFog(void)
{
    if (!mapInfo || !(mapInfo->flags & MIF_FOG)) {
        Con_Execute("fog off", 1);
        return;
    }
    Con_Execute("fog on", 1);
    Con_Execute(("fog start " + R_FormatFloat(mapInfo->fogStart, 6)).c_str(), 1);
    Con_Execute(("fog end " + R_FormatFloat(mapInfo->fogEnd, 6)).c_str(), 1);
    Con_Execute(("fog density " + R_FormatFloat(mapInfo->fogDensity, 6)).c_str(), 1);
    std::string color = "fog color";
    for (float component : mapInfo->fogColor)
        color += " " + R_FormatFloat(component * 255, 0);
    Con_Execute(color.c_str(), 1);
}

// The layer active with the texture, masked or not, at the offset.
static void R_SetupSkyLayer(int32_t layer, const char *texture, int32_t masked, float offset)
{
    R_SkyLayerParams(layer, SKYP_ACTIVE, 0);
    R_SkyLayerParams(layer, SKYP_MASK, masked ? SKYP_YES : 0);
    R_SkyLayerParams(layer, SKYP_TEXTURE, (float)R_TextureNumForName(texture));
    R_SkyLayerParams(layer, SKYP_OFFSET, offset);
}

static void R_SetupSkyLayers(void)
{
    if (!mapInfo) {
        R_SkyLayerParams(-1, SKYP_HEIGHT, .666667f);
        R_SkyLayerParams(-1, SKYP_HORIZON, 0);
        R_SetupSkyLayer(0, "SKY1", 0, 0);
        R_SkyLayerParams(1, SKYP_INACTIVE, 0);
        return;
    }
    R_SkyLayerParams(-1, SKYP_HEIGHT, mapInfo->skyHeight);
    R_SkyLayerParams(-1, SKYP_HORIZON, mapInfo->horizonOffset);
    for (int32_t i = 0; i < QEF_MAX_SKY_LAYERS; i++) {
        const SkyLayerDefinition *layer = &mapInfo->skyLayers[i];
        if (!(layer->flags & SLF_ACTIVE)) {
            R_SkyLayerParams(i, SKYP_INACTIVE, 0);
            continue;
        }
        R_SetupSkyLayer(i, layer->texture, layer->flags & SLF_MASKED, layer->offset);
        R_SkyLayerParams(i, SKYP_COLOR_LIMIT, layer->colorLimit);
    }
}

static void R_SetupSky(void)
{
    R_SetupSkyLayers();
    R_SetupSkyModels(mapInfo);  // none without map information
    noSkyLightColor = 1;
    if (!mapInfo)
        return;
    for (int32_t i = 0; i < 3; i++) {
        skyLightColor[i] = R_ColorByte(mapInfo->skyLightColor[i]);
        if (mapInfo->skyLightColor[i] > 0)
            noSkyLightColor = 0;
    }
}

static void R_SetupMapValues(void)
{
    if (!mapInfo) {
        mapGravity = FRACUNIT;
        Con_SetInteger("rend-light-ambient", 0);
        return;
    }
    mapGravity = R_ClampToInt(std::trunc((double)mapInfo->gravity * FRACUNIT));
    Con_SetInteger("rend-light-ambient", R_ClampToInt(std::trunc(mapInfo->ambient * 255)));
}

//===========================================================================
// Identity and bounds
//===========================================================================

const char *R_GetMapName(void)
{
    return mapName;
}

const char *R_GetMapIdentityKey(void)
{
    static char key[MAP_NAME_LENGTH + UTIL_MAX_PATH + 128];
    const WadFile *file = W_LumpSourceFile(W_GetNumForName(mapName));
    char stem[UTIL_MAX_PATH];
    Util_FileStem(file ? file->path : "", stem);
    const char *mode =
        gameLinks.getGameValue ? (const char *)gameLinks.getGameValue(GAME_VALUE_MODE) : nullptr;
    std::snprintf(key, sizeof(key), "%s|%s|%s|%s", mapName, stem,
                  file && file->iwad ? "iwad" : "pwad", mode ? mode : "");
    for (char *c = key; *c; c++)
        *c = (char)std::tolower((unsigned char)*c);
    return key;
}

static FixedPoint R_ToFixed(float units)
{
    return R_ClampToInt(std::trunc((double)units * FRACUNIT));
}

void R_GetMapBounds(FixedPoint *minX, FixedPoint *minY, FixedPoint *maxX, FixedPoint *maxY)
{
    *minX = R_ToFixed(mapBounds.minX);
    *minY = R_ToFixed(mapBounds.minY);
    *maxX = R_ToFixed(mapBounds.maxX);
    *maxY = R_ToFixed(mapBounds.maxY);
}

//===========================================================================
// Plane links and light, every frame
//===========================================================================

static Sector *R_PlaneLink(const Sector *sector, int32_t isFloor)
{
    const SectorRenderInfo *info = R_SectorInfo(sector);
    return isFloor ? info->floorLink : info->ceilingLink;
}

// Chains are followed for at most the sector count of steps: permanent
// links of islands with the same box may point at each other.
Sector *R_FollowPlaneLink(Sector *sector, int32_t isFloor)
{
    for (int32_t steps = 0; steps < P_MapCount(MAP_SECTORS); steps++) {
        Sector *link = R_PlaneLink(sector, isFloor);
        if (!link)
            break;
        sector = link;
    }
    return sector;
}

// 1 when following the links from start ends without reaching the sector,
// a sector linked to itself or a loop.
static int32_t R_IsLinkChainFree(const Sector *sector, const Sector *start, int32_t isFloor)
{
    for (int32_t steps = 0; steps < P_MapCount(MAP_SECTORS); steps++) {
        const Sector *link = R_PlaneLink(start, isFloor);
        if (!link)
            return 1;
        if (link == sector || link == start)
            return 0;
        start = link;
    }
    return 0;
}

static int32_t R_HasTexture(int16_t texture)
{
    return texture != 0;
}

void R_SetSectorLinks(Sector *sector)
{
    if (!sector || !sector->lineCount)
        return;
    SectorRenderInfo *info = R_SectorInfo(sector);
    if (info->permanentLink)
        return;
    int32_t floorPossible = !R_IsSkyFlat(sector->floorPic);
    int32_t ceilingPossible = !R_IsSkyFlat(sector->ceilingPic);
    Sector *floorCandidate = nullptr, *ceilingCandidate = nullptr;
    for (int32_t i = 0; i < sector->lineCount && (floorPossible || ceilingPossible); i++) {
        const Line *line = sector->lines[i];
        Side *front = R_LineSide(line, 0), *back = R_LineSide(line, 1);
        if (!R_HasBothSides(line) || !front || !back)
            return;
        Side *own = front->sector == sector ? front : back;
        Side *far = own == front ? back : front;
        Sector *other = far->sector;
        if (!other || other == sector || other->ceilingHeight == other->floorHeight)
            return;
        if (floorPossible) {
            const Side *lower = sector->floorHeight < other->floorHeight ? own : far;
            if (other->floorHeight == sector->floorHeight ||
                R_HasTexture(lower->bottomTexture) || R_HasTexture(lower->midTexture))
                floorPossible = 0;
            else if (R_IsLinkChainFree(sector, other, 1))
                floorCandidate = other;
        }
        if (ceilingPossible) {
            const Side *higher = other->ceilingHeight < sector->ceilingHeight ? own : far;
            if (other->ceilingHeight == sector->ceilingHeight ||
                R_HasTexture(higher->topTexture) || R_HasTexture(higher->midTexture))
                ceilingPossible = 0;
            else if (R_IsLinkChainFree(sector, other, 0))
                ceilingCandidate = other;
        }
    }
    if (floorPossible)
        info->floorLink = floorCandidate;
    if (ceilingPossible)
        info->ceilingLink = ceilingCandidate;
}

void R_ClearSectorVisibility(void)
{
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++)
        sectorInfo[i].flags &= ~SIF_VISIBLE;
}

static void R_CheckLightChange(const Sector *sector, SectorRenderInfo *info)
{
    if (info->lightLevel == sector->lightLevel && !std::memcmp(info->rgb, sector->rgb, 3))
        return;
    info->lightLevel = sector->lightLevel;
    std::memcpy(info->rgb, sector->rgb, 3);
    // Still to come: LG_MarkSectorChanged, the light grid's notice, once
    // the light grid exists.
}

void R_UpdatePlanes(void)
{
    int32_t count = P_MapCount(MAP_SECTORS);
    for (int32_t i = 0; i < count; i++) {
        SectorRenderInfo *info = &sectorInfo[i];
        if (info->permanentLink)
            continue;
        info->floorLink = info->ceilingLink = nullptr;
        R_CheckLightChange(P_Sector(i), info);
    }
    for (int32_t i = 0; i < count; i++) {
        Sector *sector = P_Sector(i);
        SectorRenderInfo *info = &sectorInfo[i];
        R_SetSectorLinks(sector);
        info->visFloor = info->floorLink
                             ? R_FollowPlaneLink(sector, 1)->floorHeight / 65536.0f
                             : sector->floorHeight / 65536.0f + info->floorOffset;
        info->visCeiling = info->ceilingLink
                               ? R_FollowPlaneLink(sector, 0)->ceilingHeight / 65536.0f
                               : sector->ceilingHeight / 65536.0f + info->ceilingOffset;
    }
}

static int32_t R_ShowsSky(const Sector *sector)
{
    return R_IsSkyFlat(sector->floorPic) || R_IsSkyFlat(sector->ceilingPic);
}

const uint8_t *R_GetSectorLightColor(const Sector *sector)
{
    if (!Con_GetInteger("rend-light-sky") || noSkyLightColor)
        return sector->rgb;
    if (R_ShowsSky(sector))
        return skyLightColor;
    const Sector *source = R_SectorInfo(sector)->lightSource;
    if (source && source->lightLevel >= sector->lightLevel)
        return R_ShowsSky(source) ? skyLightColor : source->rgb;
    return sector->rgb;
}

//===========================================================================
// The setup
//===========================================================================

static const char *R_TextureName(int32_t number)
{
    const CompositeTexture *texture = R_GetTexture(number);
    return texture ? texture->name : nullptr;
}

static void R_CalcReverbs(void)
{
    std::vector<FloatBox> boxes((size_t)P_MapCount(MAP_SECTORS));
    for (size_t i = 0; i < boxes.size(); i++)
        boxes[i] = sectorInfo[i].bbox;
    ReverbSources sources = {boxes.data(), R_TextureName, skyFlatNum >= 0 ? skyFlatNum : NO_FLAT};
    S_CalcSectorReverbs(&sources);
}

static void R_FindMapInfo(void)
{
    mapInfo = Def_GetMapInfo(mapName);
    if (!mapInfo)
        mapInfo = Def_GetMapInfo("*");
}

static void R_SetPlaneDestinations(void)
{
    for (int32_t i = 0; i < P_MapCount(MAP_SECTORS); i++) {
        Sector *sector = P_Sector(i);
        sector->planes[PLN_FLOOR].destination = sector->floorHeight;
        sector->planes[PLN_CEILING].destination = sector->ceilingHeight;
    }
}

static void R_CopyMapName(const char *name)
{
    std::memset(mapName, 0, sizeof(mapName));
    if (name)
        std::strncpy(mapName, name, MAP_NAME_LENGTH);
}

static void R_FullSetup(const char *name, int32_t flags)
{
    // Still to come: on a server, every remote player's client marked not
    // ready, and the progress bar "Setting up level..." (to 100, +10 after
    // each stage below), once the server and the startup screen exist.
    R_CopyMapName(name);
    R_InitVertexOwners();
    if (flags & RSF_POLYGONS)
        R_BuildPolygons(flags & RSF_SEG_POLYGONS);
    // Still to come: the particles' sector links, once particles are drawn.
    R_ChooseFanStarts();
    mapBounds = {};
    R_InitSectorInfo();
    R_InitSegInfo();
    R_InitSubsectorInfo();
    R_InitLineInfo();
    P_InitSubsectorBlockMap();
    // Still to come: R_InitSectorShadows, once sector shadows exist.
    if (flags & RSF_SKYFIX)
        R_SkyFix();
    if (flags & RSF_REVERB)
        R_CalcReverbs();
    // Still to come: the luminous-object blockmap, Cl_ResetForMap, freeing
    // the rendering lists and GL_DeleteRawImages, once they exist.
    R_FindMapInfo();
    R_SetupFog();
    R_SetupSky();
    R_SetupMapValues();
    // Still to come: on a server, each in-game player's tic stamp.
    R_SetPlaneDestinations();
    // Still to come: the particle generators of the map and of its map
    // object types.
    R_ResetViewInterpolation();
    R_ResetAnimGroups();
    // Still to come: unless RSF_NO_SERVER_POOLS, the server's delta pools
    // reset; the map's bias light sources (by R_GetMapIdentityKey) and the
    // light grid, once they exist.
}

static void R_FinishSetup(void)
{
    // Still to come: the startup screen ends (with con-show-during-setup).
    if (mapInfo && mapInfo->execute)
        Con_Execute(mapInfo->execute, 1);
    if (mapName[0]) {
        std::string init = std::string("init-") + mapName;
        if (Con_GetCommand(init.c_str()) || Con_GetAlias(init.c_str()))
            Con_Execute(init.c_str(), 0);
    }
    QX_ClearEvents();
    QX_ResetTiming();
    // Still to come: the tic-command queues of the 16 clients emptied, once
    // the network game exists.
    levelTime = 0;
    firstFrameAfterSetup = 1;
}

void R_LevelSetup(const char *name, int32_t flags)
{
    if (flags & RSF_CONSOLE) {
        // Still to come: the startup screen (with con-show-during-setup).
        return;
    }
    if (flags & RSF_MAP_LINKS) {
        P_InitMapLinks();
        return;
    }
    if (flags & RSF_SERVER_POOLS) {
        // Still to come: the server's delta pools reset.
        return;
    }
    if (flags & RSF_TYPE_GENERATORS) {
        // Still to come: the particle generators of map object types.
        return;
    }
    if (flags & RSF_FINISH) {
        R_FinishSetup();
        return;
    }
    R_FullSetup(name, flags);
}
