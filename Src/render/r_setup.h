// The level render setup: the renderer's records of a map's sectors, segs,
// subsectors, lines and vertices, built once the game has loaded the map,
// and what the world renderer asks of them every frame: the visible plane
// heights through plane links, light changes and a sector's light colour.
#ifndef R_SETUP_H
#define R_SETUP_H

#include "qx_defs.h"
#include "map/p_maps.h"
#include "qx_exports.h"  // R_LevelSetup

#define MAX_BIAS_AFFECTED 6  // sources remembered per surface

// VertexIllum flags.
#define VIF_FADING 0x1
#define VIF_UPDATE_FORCED 0x2

// The bias light of one surface vertex.
struct VertexIllum {
    uint8_t color[4];   // rgba now
    uint8_t target[4];  // rgba faded to
    uint32_t fadeStart; // ms
    uint16_t flags;     // VIF_
    struct {
        int16_t source;  // -1 free
        uint8_t rgb[3];
        uint8_t changed;
    } casted[MAX_BIAS_AFFECTED];
};

// SectorRenderInfo flags.
#define SIF_VISIBLE 0x1  // drawn this frame

struct SectorRenderInfo {
    float visFloor, visCeiling;       // map units; set every frame
    Sector *floorLink, *ceilingLink;  // the sector whose plane is shown instead
    int32_t permanentLink;            // both links fixed at setup
    FloatBox bbox;                    // start vertices of its lines, whole units
    uint32_t flags;                   // SIF_
    FixedPoint oldFloor[2], oldCeiling[2];
    int32_t lightLevel;  // copies, for change detection
    uint8_t rgb[3];
    float floorOffset, ceilingOffset;  // interpolation, map units
    int32_t spriteFrame;               // drawn-frame count of the last sprite collection
    Sector *lightSource;               // a large sky sector whose light colour it may take
    int32_t blockCount, nearBlockCount;
    uint16_t *blocks;  // light-grid blocks
};

// The three wall sections, in the order of the seg records.
enum { SEG_UPPER, SEG_MIDDLE, SEG_LOWER, NUM_SEG_SECTIONS };

struct SegRenderInfo {
    uint32_t changed[NUM_SEG_SECTIONS][8];  // 256 source bits per section
    VertexIllum illum[NUM_SEG_SECTIONS][4];
    int32_t updated;  // frame of the last affecting-source update
    int16_t affected[MAX_BIAS_AFFECTED];
};

// PlaneRenderInfo flags.
#define PLF_SKY 0x4   // shows the sky flat
#define PLF_GLOW 0x20 // its flat glows

enum { PLANE_FLOOR_INFO, PLANE_CEILING_INFO };

struct PlaneRenderInfo {
    uint16_t flags;  // PLF_
    uint16_t numVertices;
    Vec2 *vertices;  // in fan order
    int32_t pic;     // the flat shown last
    int32_t isFloor;
    VertexIllum *illum;  // one per vertex
    uint32_t changed[8];
    int32_t updated;
    int16_t affected[MAX_BIAS_AFFECTED];
};

struct ShadowLink;

struct SubsectorRenderInfo {
    PlaneRenderInfo planes[2];  // floor, ceiling
    ShadowLink *shadows;
};

// The neighbours of one side of a line; start and end are its vertices as
// the side's sector sees them.
struct LineSideInfo {
    Line *neighbor[2];
    Sector *behind[2];  // the sector behind a two-sided neighbour
    Line *backNeighbor[2];
    Line *alignNeighbor[2];
};

struct LineRenderInfo {
    float length;    // map units
    uint32_t normal; // BinAngle16 from the line into its front side
    LineSideInfo side[2];  // front, back
};

// Every sector on either side of every line that uses the vertex, once.
struct VertexOwners {
    uint16_t count;
    uint16_t *list;
};

extern SectorRenderInfo *sectorInfo;
extern SegRenderInfo *segInfo;
extern SubsectorRenderInfo *subsectorInfo;
extern LineRenderInfo *lineInfo;
extern VertexOwners *vertexOwners;

extern FloatBox mapBounds;               // union of the sector boxes
extern MapInfoDefinition *mapInfo;       // of the current map, or null
extern uint8_t skyLightColor[3];
extern int32_t noSkyLightColor;
extern int32_t firstFrameAfterSetup;     // the next view resets the loop's timing

inline SectorRenderInfo *R_SectorInfo(const Sector *sector)
{
    return &sectorInfo[P_MapElementIndex(MAP_SECTORS, sector)];
}

// Exported, declared with its contract in qx_render.h: R_LevelSetup.

const char *R_GetMapName(void);
// "map|file stem|iwad or pwad|game mode", lower case, in a static buffer
// that the next call overwrites. A missing map lump is fatal.
const char *R_GetMapIdentityKey(void);
void R_GetMapBounds(FixedPoint *minX, FixedPoint *minY, FixedPoint *maxX, FixedPoint *maxY);

// Once per frame before the BSP walk.
void R_ClearSectorVisibility(void);
void R_UpdatePlanes(void);

// The last sector of the floor (isFloor 1) or ceiling link chain; the
// sector itself without a link.
Sector *R_FollowPlaneLink(Sector *sector, int32_t isFloor);
// The plane links of one sector, found anew.
void R_SetSectorLinks(Sector *sector);

const uint8_t *R_GetSectorLightColor(const Sector *sector);

// Raises the sky fix of sky sectors for tall map objects and to the sky top
// of adjoining sky sectors.
void R_SkyFix(void);
// Fog from the map information, by console commands.
void R_SetupFog(void);

// 1 when the flat is the sky flat.
int32_t R_IsSkyFlat(int32_t pic);

#endif
