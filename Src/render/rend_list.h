// The rendering lists: every world surface of a frame, sorted by texture
// into lists whose vertices share one set of arrays, drawn after the walk
// in a fixed order of passes, each with its own drawing state.
#ifndef REND_LIST_H
#define REND_LIST_H

#include "qx_map.h"
#include "qx_qrl.h"
#include "qx_texture.h"  // SurfaceDetail

#define RL_MAX_VERTICES 64   // of one polygon
#define RL_MAX_DIVISIONS 64  // heights on one wall edge
#define RL_HASH_SIZE 128
#define RL_MAX_COLLECTED 1024  // lists drawn in one pass
#define RL_NUM_COORDS 5

// RenderPolygon types.
enum { RP_QUAD = 1, RP_DIVQUAD = 2, RP_FLAT = 3 };

// RenderPolygon flags.
enum {
    RPF_MASKED = 0x1,
    RPF_SKY_MASK = 0x4,
    RPF_GLOW = 0x20,
    RPF_SHADOW = 0x100,
    RPF_TEXTURE_TURNED = 0x200,  // shadow texture turned 90 degrees
    RPF_SHINY = 0x400
};

// The texture-coordinate arrays.
enum { TCA_MAIN, TCA_BLEND, TCA_DETAIL, TCA_BLEND_DETAIL, TCA_LIGHT };

// The tables of lists.
enum { RLT_NORMAL, RLT_LIT, RLT_LIGHT, RLT_SHADOW, RLT_SHINY, RL_NUM_TABLES };

// A dynamic light quad on a surface. Walls: s at the seg's start and end,
// t at the section's top and bottom. Planes: s = (r - x, 1 / 2r) and
// t = (r + y, 1 / 2r) for a light at (x, y) of radius r.
struct DynLight {
    DynLight *next;        // on the same surface
    DynLight *nextInPool;  // every quad ever allocated
    int32_t flags;
    float s[2], t[2];
    uint8_t color[3];      // with the intensity applied
    uint32_t texture;      // light texture
};

struct RenderVertex {
    float pos[2];  // map x, y
    uint8_t color[4];
    float depth;
};

struct WallDivisions {
    uint8_t count;
    float heights[RL_MAX_DIVISIONS];
};

// A wall section or a plane, built on the stack and handed to RList_AddPoly.
struct RenderPolygon {
    int32_t type;    // RP_
    uint16_t flags;  // RPF_
    float texOffset[2];
    uint32_t texture;
    float texWidth, texHeight;
    const SurfaceDetail *detail;
    uint32_t blendTexture;
    float blendWidth, blendHeight;
    const SurfaceDetail *blendDetail;
    float blendPos;
    DynLight *lights;
    Sector *sector;
    int32_t blendMode;
    float top, bottom;  // a plane's height is its top
    float length;
    uint8_t numVertices;  // 2 for walls
    RenderVertex vertices[RL_MAX_VERTICES];
    uint8_t lowerColors[2][4];  // a wall's lower corners, first end and second end
    WallDivisions divisions[2]; // first end ascending, second end descending
};

// One list of primitives of one texture. The buffer holds primitives back
// to back, each a header and its indices; a zero word follows the last.
struct RenderList {
    RenderList *next;  // in its bucket
    uint32_t texture;
    float width, height;
    const SurfaceDetail *detail;
    uint32_t blendTexture;
    float blendWidth, blendHeight;
    const SurfaceDetail *blendDetail;
    float blendPos;
    size_t capacity;
    uint8_t *buffer;
    size_t cursor;  // end of the data written this frame
    int32_t last;   // offset of the last primitive; -1 while empty this frame
};

struct ListPrimitive {
    uint32_t next;  // bytes to the next primitive
    uint8_t kind;   // 1 one fan, 2 two fans
    uint8_t blendMode;
    uint16_t flags;
    uint16_t numVertices;
    uint16_t numIndices;
    uint16_t firstFanCount;
    DynLight *light;  // first light; null when not lit
    // numIndices uint32_t vertex numbers follow
};

struct RenderListBucket {
    RenderList *head, *tail;
};

extern RenderListBucket listTables[RL_NUM_TABLES][RL_HASH_SIZE];
extern RenderList skyMaskList;
extern int32_t skyRequest;  // 1 sky ceiling drawn, 2 sky floor drawn

// The shared vertex arrays.
extern QRLVertex *rlPositions;
extern QRLColor *rlColors;
extern QRLTexCoord *rlCoords[RL_NUM_COORDS];
extern int32_t rlNumVertices, rlMaxVertices;

void RList_Init(void);
void RList_ClearLists(void);
void RList_DeleteLists(void);
void RList_AddPoly(const RenderPolygon *poly);
void RList_DrawAll(void);

void RList_SelectTexUnits(int32_t count);
void RList_Bind(uint32_t texture);
void RList_BindTo(int32_t unit, uint32_t texture);

// The lists of a table that hold primitives this frame, bucket by bucket,
// at most RL_MAX_COLLECTED; their count.
int32_t RList_CollectLists(int32_t table, RenderList **lists);
// The indices of a primitive.
const uint32_t *RList_PrimitiveIndices(const ListPrimitive *primitive);

#endif
