// The renderer's wall-texture and flat records that the game and the
// plug-ins reach: composite textures with their patches, flats, animation
// translations, per-lump texture names and animation groups.
#ifndef QX_TEXTURE_H
#define QX_TEXTURE_H

#include "qx_types.h"
#include "qx_defs.h"

typedef struct TexturePatch {
    int32_t originX, originY;
    int32_t lump;
} TexturePatch;
QX_OFFSET(TexturePatch, lump, 8);
QX_SIZE(TexturePatch, 12);

// A detail texture over a surface; texture 0 means none.
typedef struct SurfaceDetail {
    uint32_t texture;
    int32_t width, height;  // 128 x 128 when set
    float strength, scale, maxDistance;
} SurfaceDetail;
QX_OFFSET(SurfaceDetail, strength, 12);
QX_SIZE(SurfaceDetail, 24);

// The number shown for a texture or flat, the number blended towards and
// the blend position 0..1.
typedef struct TextureTranslation {
    int32_t current;
    int32_t next;
    float inter;
} TextureTranslation;
QX_SIZE(TextureTranslation, 12);

enum CompositeTextureFlag {
    TXF_MASKED = 0x1,  // the entry's masked word was non-zero
    TXF_GLOW = 0x2
};

typedef struct CompositeTexture {
    char name[9];  // as stored, zero padded and terminated
    int16_t width, height;
    int32_t flags;  // CompositeTextureFlag
    int16_t patchCount;
    uint32_t texture;  // 0 until prepared
    uint8_t masked;
    SurfaceDetail detail;
    uint8_t inAnimGroup;
    DecorationDefinition *decoration;
    ReflectionDefinition *reflection;
    TexturePatch patches[];  // patchCount of them
} CompositeTexture;
QX_OFFSET(CompositeTexture, width, 10);
QX_OFFSET(CompositeTexture, flags, 16);
QX_OFFSET(CompositeTexture, patchCount, 20);
QX_OFFSET(CompositeTexture, texture, 24);
QX_OFFSET(CompositeTexture, masked, 28);
QX_OFFSET(CompositeTexture, detail, 32);
QX_OFFSET(CompositeTexture, inAnimGroup, 56);
QX_OFFSET(CompositeTexture, decoration, 64);
QX_OFFSET(CompositeTexture, reflection, 72);
QX_OFFSET(CompositeTexture, patches, 80);

enum FlatFlag {
    FLF_GLOW = 0x2,
    FLF_GENERATOR_LOOKED_UP = 0x8
};

typedef struct Flat {
    struct Flat *next;  // bucket chain
    int32_t lump;
    TextureTranslation translation;
    int16_t flags;  // FlatFlag
    uint8_t color[3];  // white until prepared
    SurfaceDetail detail;
    uint8_t inAnimGroup;
    DecorationDefinition *decoration;
    ReflectionDefinition *reflection;
    GeneratorDefinition *generator;
} Flat;
QX_OFFSET(Flat, lump, 8);
QX_OFFSET(Flat, translation, 12);
QX_OFFSET(Flat, flags, 24);
QX_OFFSET(Flat, color, 26);
QX_OFFSET(Flat, detail, 32);
QX_OFFSET(Flat, inAnimGroup, 56);
QX_OFFSET(Flat, decoration, 64);
QX_OFFSET(Flat, generator, 80);
QX_SIZE(Flat, 88);

// The prepared textures of one lump: flats use texture[0], patches and raw
// screens every field.
typedef struct LumpTexInfo {
    uint32_t texture[2];
    uint16_t width[2];
    uint16_t height;
    int16_t offsetX, offsetY;
} LumpTexInfo;
QX_OFFSET(LumpTexInfo, width, 8);
QX_OFFSET(LumpTexInfo, offsetY, 16);
QX_SIZE(LumpTexInfo, 20);

enum AnimGroupFlags {
    AGF_SMOOTH = 0x1,      // blend towards the next frame
    AGF_FIRST_ONLY = 0x2,  // only the first member's translation changes
    AGF_TEXTURE = 0x1000,
    AGF_FLAT = 0x2000,
    AGF_SWITCH = 0x4000    // a switch pair; never animated
};

// The kinds a group is created with.
#define ANIM_GROUP_TEXTURES 5
#define ANIM_GROUP_FLATS 50

typedef struct AnimFrame {
    int32_t number;  // texture number or flat lump
    uint16_t tics;
    uint16_t randomTics;
} AnimFrame;
QX_SIZE(AnimFrame, 8);

typedef struct AnimGroup {
    int32_t id;  // 1-based
    uint32_t flags;  // AnimGroupFlags
    int32_t index;  // current frame
    int32_t maxTimer;
    int32_t timer;
    int32_t count;
    AnimFrame *frames;
} AnimGroup;
QX_OFFSET(AnimGroup, count, 20);
QX_OFFSET(AnimGroup, frames, 24);
QX_SIZE(AnimGroup, 32);

#endif
