// The sky: a sphere of rows and columns around the eye, drawn before the
// world with up to two textured layers over a cap that they fade into, and
// the sky-model slots the map information fills.
#ifndef REND_SKY_H
#define REND_SKY_H

#include "qx_exports.h"  // R_SkyLayerParams and its parameter names

#define SKY_NUM_LAYERS 2
#define SKY_NUM_MODELS 32
#define SKY_DETAIL_MAX 7  // the largest sphere: the highest values of
#define SKY_ROWS_MAX 8    // rend-sky-detail and rend-sky-rows

// Rend_DrawSky's request bits.
#define SKYHEMI_UPPER 1
#define SKYHEMI_LOWER 2

#define MIF_DRAW_SPHERE 0x2  // map information flag: the sphere too, with sky models

// SkyLayer flags; a map information's sky layer has the same.
#define SLF_ACTIVE 1
#define SLF_MASKED 2

struct SkyLayer {
    int32_t flags;
    int32_t texture;  // wall texture number, -1 none
    float offset;     // texels
    float fadeColor[3];
    int16_t useFade;
    float fadeoutLimit;
};

struct ModelDef;

struct SkyModel {
    const SkyModelDefinition *def;  // null: a free slot
    struct ModelDef *model;
    int32_t frame;
    int32_t timer;
    int32_t maxTimer;  // frame interval in tics
    float yaw;         // degrees
};

struct SkyVertex {
    float x, height, y;
};

extern SkyLayer skyLayers[SKY_NUM_LAYERS];
extern int32_t firstSkyLayer;   // -1 when none is active
extern int32_t activeSkyLayers;
extern SkyModel skyModels[SKY_NUM_MODELS];
extern int32_t skyModelsInUse;
extern int32_t skyDrawSphere;   // the sphere is drawn with the sky models too

// The sphere: rows + 1 rows of columns vertices on the unit sphere, row 0
// the highest.
extern SkyVertex *skyVertices;
extern int32_t skyColumns, skyRows;
extern float skyHeight, skyHorizonOffset;  // radians

extern int32_t rendSkyDetail, rendSkyRows;  // rend-sky-detail, rend-sky-rows
extern float rendSkyDistance;               // rend-sky-distance
extern int32_t rendSkyFull, rendSkySimple;  // rend-sky-full, rend-sky-simple

void Rend_InitSky(void);
void Rend_ShutdownSky(void);
// Both held to 1 .. their setting's highest value, stored in the settings.
void Rend_BuildSkySphere(int32_t detail, int32_t rows);
void R_SkyParams(int32_t layer, int32_t parameter, float value);
// Exported, declared with its contract in qx_render.h: R_SkyLayerParams.

// Draws the hemispheres of the bits (SKYHEMI_*) around the eye.
void Rend_DrawSky(int32_t bits);
void Rend_RenderSkyHemisphere(int32_t hemisphere);

// Clears the slots and takes the map information's (or null's) sky models.
void R_SetupSkyModels(const MapInfoDefinition *info);
// One tic of the sky models' turning and frames.
void R_AnimateSkyModels(void);

int32_t CCmdSkyDetail(int32_t argc, char **argv);
int32_t CCmdSkyRows(int32_t argc, char **argv);

#endif
