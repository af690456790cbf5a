// The masked objects of one frame: masked walls, map objects, weapon, sky
// and particle models, taken from a fixed pool and sorted far to near for
// the masked-object and model drawers.
#ifndef R_VISSPRITE_H
#define R_VISSPRITE_H

#include "qx_types.h"

#include <stdint.h>

#define MAX_VISSPRITES 8192

struct DynLight;
struct ModelDef;
struct Subsector;

enum VisSpriteType {
    VSPR_MASKED_WALL = 0,
    VSPR_MAP_OBJECT = 1,
    VSPR_HUD_MODEL = 2,
    VSPR_SKY_MODEL = 3,
    VSPR_PARTICLE_MODEL = 4
};

typedef struct VisWallEnd {
    float x, y;
    uint8_t color[4];  // rgb, alpha 255
} VisWallEnd;

typedef struct VisMaskedWall {
    uint32_t texture;
    int32_t masked;
    float top, bottom;
    VisWallEnd ends[2];
    float s0, t0, s1, t1;
    struct DynLight *light;  // the brightest on the wall, or null
} VisMaskedWall;

// A map object or a model (types 1 to 4).
typedef struct VisObject {
    int32_t spriteLump;  // -1 none
    struct Subsector *subsector;
    FixedPoint x, y, z, topZ;
    float posX, posY;    // float copies of x and y
    int32_t flip;
    float x1, y1;        // first end of the sprite's plane; models: the position
    float x2, y2;        // second end (sprites only)
    uint32_t mobjFlags;
    uint16_t id;         // map-object identifier
    int32_t selector;
    int32_t translationClass;
    FixedPoint floorClip;  // with the bob offset
    int32_t aligned;
    float visibleFloor, visibleCeiling;
    int32_t hasGlow;
    uint8_t floorGlow[3], ceilingGlow[3];
    uint8_t lightColor[3];  // sky models: their colour
    int32_t lightLevel;     // -1 full bright
    float alpha;            // -1 not translucent
    float visualOffset[3];
    struct ModelDef *model, *nextModel;
    float yaw, pitch;       // degrees
    float inter;            // between model and nextModel, 0..1; -1 dropped
    int32_t explicitAngles; // use the explicit yaw and pitch instead
    float explicitYaw;      // particle models: also their size
    float explicitPitch;
    int32_t lumIndex;       // 1-based luminous object, 0 none
    int32_t floorFollows;   // the visible floor is the sector's own
} VisObject;

typedef struct VisSprite {
    struct VisSprite *prev, *next;
    uint8_t type;       // VisSpriteType
    float depth;        // from the view plane
    float distance;     // from the eye
    union {
        VisMaskedWall wall;
        VisObject object;
    } data;
} VisSprite;

// The frame's entries in use, the two weapon models and the sorted list
// (a ring through its head; head.next is the farthest).
extern VisSprite visSprites[MAX_VISSPRITES + 1];
extern int32_t numVisSprites;
extern VisSprite visPlayerSprites[2];
extern VisSprite visSortedHead;

void R_ClearVisSprites(void);
// The next free entry, cleared; the spare entry (never drawn) once all are used.
VisSprite *R_NewVisSprite(void);
// Chains the entries in use far to near; of equal depths the later one comes first.
void R_SortVisSprites(void);

#endif
