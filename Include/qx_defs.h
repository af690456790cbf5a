// The definitions database shared with plug-ins: one growable array of
// fixed-size records for each of the twenty kinds of QEF definition.
// Field order and widths are an interface; the offsets below settle them.
//
// Text fields are NUL-terminated fixed arrays. A `char *` field is a heap
// text (malloc) owned by its record, null when absent.
#ifndef QX_DEFS_H
#define QX_DEFS_H

#include "qx_types.h"

#ifdef __cplusplus
#define QEF_LAYOUT_CHECK(cond, what) static_assert(cond, what)
#else
#define QEF_LAYOUT_CHECK(cond, what) _Static_assert(cond, what)
#endif
#define QEF_OFFSET(type, field, offset) \
    QEF_LAYOUT_CHECK(offsetof(type, field) == (offset), #type "." #field " offset")
#define QEF_SIZE(type, size) QEF_LAYOUT_CHECK(sizeof(type) == (size), #type " size")

#define QEF_VERSION 6  // syntax version of a fresh database

#define QEF_MAX_SUBMODELS 8
#define QEF_MAX_SKY_LAYERS 2
#define QEF_MAX_SKY_MODELS 32
#define QEF_MAX_DECOR_LIGHTS 16
#define QEF_MAX_GROUP_MEMBERS 64
#define QEF_LINE_IPARMS 20
#define QEF_LINE_FPARMS 20
#define QEF_LINE_SPARMS 5
#define QEF_SECTOR_CHAINS 5

// Count and capacity of a growable array; the pointer is kept apart.
typedef struct DefinitionCount {
    int32_t count;
    int32_t capacity;
} DefinitionCount;
QEF_OFFSET(DefinitionCount, count, 0);
QEF_OFFSET(DefinitionCount, capacity, 4);
QEF_SIZE(DefinitionCount, 8);

typedef struct FlagDefinition {
    char id[32];
    uint32_t value;
} FlagDefinition;
QEF_OFFSET(FlagDefinition, id, 0);
QEF_OFFSET(FlagDefinition, value, 32);
QEF_SIZE(FlagDefinition, 36);

typedef struct ThingDefinition {
    char id[32];
    int32_t editorNumber;
    char name[32];
    char spawnState[32];
    char seeState[32];
    char painState[32];
    char meleeState[32];
    char missileState[32];
    char crashState[32];
    char deathState[32];
    char xDeathState[32];
    char raiseState[32];
    char seeSound[32];
    char attackSound[32];
    char painSound[32];
    char deathSound[32];
    char activeSound[32];
    int32_t reactionTime;
    int32_t painChance;
    int32_t spawnHealth;
    float speed;
    float radius;
    float height;
    int32_t mass;
    int32_t damage;
    uint32_t flags;
    uint32_t flags2;
    uint32_t flags3;
    int32_t misc[4];
} ThingDefinition;
QEF_OFFSET(ThingDefinition, id, 0);
QEF_OFFSET(ThingDefinition, editorNumber, 32);
QEF_OFFSET(ThingDefinition, name, 36);
QEF_OFFSET(ThingDefinition, spawnState, 68);
QEF_OFFSET(ThingDefinition, seeState, 100);
QEF_OFFSET(ThingDefinition, painState, 132);
QEF_OFFSET(ThingDefinition, meleeState, 164);
QEF_OFFSET(ThingDefinition, missileState, 196);
QEF_OFFSET(ThingDefinition, crashState, 228);
QEF_OFFSET(ThingDefinition, deathState, 260);
QEF_OFFSET(ThingDefinition, xDeathState, 292);
QEF_OFFSET(ThingDefinition, raiseState, 324);
QEF_OFFSET(ThingDefinition, seeSound, 356);
QEF_OFFSET(ThingDefinition, attackSound, 388);
QEF_OFFSET(ThingDefinition, painSound, 420);
QEF_OFFSET(ThingDefinition, deathSound, 452);
QEF_OFFSET(ThingDefinition, activeSound, 484);
QEF_OFFSET(ThingDefinition, reactionTime, 516);
QEF_OFFSET(ThingDefinition, painChance, 520);
QEF_OFFSET(ThingDefinition, spawnHealth, 524);
QEF_OFFSET(ThingDefinition, speed, 528);
QEF_OFFSET(ThingDefinition, radius, 532);
QEF_OFFSET(ThingDefinition, height, 536);
QEF_OFFSET(ThingDefinition, mass, 540);
QEF_OFFSET(ThingDefinition, damage, 544);
QEF_OFFSET(ThingDefinition, flags, 548);
QEF_OFFSET(ThingDefinition, flags2, 552);
QEF_OFFSET(ThingDefinition, flags3, 556);
QEF_OFFSET(ThingDefinition, misc, 560);
QEF_SIZE(ThingDefinition, 576);

typedef struct StateDefinition {
    char id[32];
    char sprite[5];
    uint32_t flags;
    int32_t frame;
    int32_t tics;
    char action[32];     // name of a game action function
    char nextState[32];
    int32_t misc[3];
    char *execute;       // console command run on entering the state
} StateDefinition;
QEF_OFFSET(StateDefinition, id, 0);
QEF_OFFSET(StateDefinition, sprite, 32);
QEF_OFFSET(StateDefinition, flags, 40);
QEF_OFFSET(StateDefinition, frame, 44);
QEF_OFFSET(StateDefinition, tics, 48);
QEF_OFFSET(StateDefinition, action, 52);
QEF_OFFSET(StateDefinition, nextState, 84);
QEF_OFFSET(StateDefinition, misc, 116);
QEF_OFFSET(StateDefinition, execute, 128);
QEF_SIZE(StateDefinition, 136);

typedef struct SpriteDefinition {
    char name[5];
} SpriteDefinition;
QEF_OFFSET(SpriteDefinition, name, 0);
QEF_SIZE(SpriteDefinition, 5);

// A light map named by a definition; texture stays 0 until it is loaded.
typedef struct LightMapDefinition {
    char name[32];
    uint32_t texture;
} LightMapDefinition;
QEF_OFFSET(LightMapDefinition, name, 0);
QEF_OFFSET(LightMapDefinition, texture, 32);
QEF_SIZE(LightMapDefinition, 36);

typedef struct LightDefinition {
    char state[32];
    char uniqueMapId[64];
    float origin[3];
    float size;
    float color[3];
    int32_t sectorLevels[2];
    uint32_t flags;
    LightMapDefinition topMap;
    LightMapDefinition bottomMap;
    LightMapDefinition sideMap;
} LightDefinition;
QEF_OFFSET(LightDefinition, state, 0);
QEF_OFFSET(LightDefinition, uniqueMapId, 32);
QEF_OFFSET(LightDefinition, origin, 96);
QEF_OFFSET(LightDefinition, size, 108);
QEF_OFFSET(LightDefinition, color, 112);
QEF_OFFSET(LightDefinition, sectorLevels, 124);
QEF_OFFSET(LightDefinition, flags, 132);
QEF_OFFSET(LightDefinition, topMap, 136);
QEF_OFFSET(LightDefinition, bottomMap, 172);
QEF_OFFSET(LightDefinition, sideMap, 208);
QEF_SIZE(LightDefinition, 244);

typedef struct SubmodelDefinition {
    char modelFile[129];
    char skinFile[129];
    char frame[32];
    int32_t frameRange;
    uint32_t flags;
    int32_t skin;
    int32_t skinRange;
    float offset[3];
    float transparency;
    float parameter;
    uint8_t selSkinMask;
    uint8_t selSkinShift;
    uint8_t selSkins[8];
    char shinySkin[32];
    float shininess;
    float shinyColor[3];
    float shinyReaction;
    uint32_t blendMode;
} SubmodelDefinition;
QEF_OFFSET(SubmodelDefinition, modelFile, 0);
QEF_OFFSET(SubmodelDefinition, skinFile, 129);
QEF_OFFSET(SubmodelDefinition, frame, 258);
QEF_OFFSET(SubmodelDefinition, frameRange, 292);
QEF_OFFSET(SubmodelDefinition, flags, 296);
QEF_OFFSET(SubmodelDefinition, skin, 300);
QEF_OFFSET(SubmodelDefinition, skinRange, 304);
QEF_OFFSET(SubmodelDefinition, offset, 308);
QEF_OFFSET(SubmodelDefinition, transparency, 320);
QEF_OFFSET(SubmodelDefinition, parameter, 324);
QEF_OFFSET(SubmodelDefinition, selSkinMask, 328);
QEF_OFFSET(SubmodelDefinition, selSkinShift, 329);
QEF_OFFSET(SubmodelDefinition, selSkins, 330);
QEF_OFFSET(SubmodelDefinition, shinySkin, 338);
QEF_OFFSET(SubmodelDefinition, shininess, 372);
QEF_OFFSET(SubmodelDefinition, shinyColor, 376);
QEF_OFFSET(SubmodelDefinition, shinyReaction, 388);
QEF_OFFSET(SubmodelDefinition, blendMode, 392);
QEF_SIZE(SubmodelDefinition, 396);

typedef struct ModelDefinition {
    char id[32];
    char state[32];
    int32_t off;
    char sprite[5];
    int32_t spriteFrame;
    uint32_t group;
    int32_t selector;
    uint32_t flags;
    float inter;
    float interpolate[2];
    int32_t skinTics;
    float scale[3];
    float resize;
    float offset[3];
    float shadowRadius;
    SubmodelDefinition sub[QEF_MAX_SUBMODELS];
} ModelDefinition;
QEF_OFFSET(ModelDefinition, id, 0);
QEF_OFFSET(ModelDefinition, state, 32);
QEF_OFFSET(ModelDefinition, off, 64);
QEF_OFFSET(ModelDefinition, sprite, 68);
QEF_OFFSET(ModelDefinition, spriteFrame, 76);
QEF_OFFSET(ModelDefinition, group, 80);
QEF_OFFSET(ModelDefinition, selector, 84);
QEF_OFFSET(ModelDefinition, flags, 88);
QEF_OFFSET(ModelDefinition, inter, 92);
QEF_OFFSET(ModelDefinition, interpolate, 96);
QEF_OFFSET(ModelDefinition, skinTics, 104);
QEF_OFFSET(ModelDefinition, scale, 108);
QEF_OFFSET(ModelDefinition, resize, 120);
QEF_OFFSET(ModelDefinition, offset, 124);
QEF_OFFSET(ModelDefinition, shadowRadius, 136);
QEF_OFFSET(ModelDefinition, sub, 140);
QEF_SIZE(ModelDefinition, 3308);

typedef struct SoundDefinition {
    char id[32];
    char lump[32];
    char name[32];
    char link[32];       // ID of another sound
    int32_t linkPitch;
    int32_t linkVolume;
    int32_t priority;
    int32_t channels;    // maximum channels
    int32_t group;
    uint32_t flags;
    char externalFile[129];
} SoundDefinition;
QEF_OFFSET(SoundDefinition, id, 0);
QEF_OFFSET(SoundDefinition, lump, 32);
QEF_OFFSET(SoundDefinition, name, 64);
QEF_OFFSET(SoundDefinition, link, 96);
QEF_OFFSET(SoundDefinition, linkPitch, 128);
QEF_OFFSET(SoundDefinition, linkVolume, 132);
QEF_OFFSET(SoundDefinition, priority, 136);
QEF_OFFSET(SoundDefinition, channels, 140);
QEF_OFFSET(SoundDefinition, group, 144);
QEF_OFFSET(SoundDefinition, flags, 148);
QEF_OFFSET(SoundDefinition, externalFile, 152);
QEF_SIZE(SoundDefinition, 284);

typedef struct MusicDefinition {
    char id[32];
    char lump[32];
    char externalFile[129];
    int32_t cdTrack;
} MusicDefinition;
QEF_OFFSET(MusicDefinition, id, 0);
QEF_OFFSET(MusicDefinition, lump, 32);
QEF_OFFSET(MusicDefinition, externalFile, 64);
QEF_OFFSET(MusicDefinition, cdTrack, 196);
QEF_SIZE(MusicDefinition, 200);

typedef struct SkyLayerDefinition {
    uint32_t flags;
    char texture[32];
    float offset;
    float colorLimit;
} SkyLayerDefinition;
QEF_OFFSET(SkyLayerDefinition, flags, 0);
QEF_OFFSET(SkyLayerDefinition, texture, 4);
QEF_OFFSET(SkyLayerDefinition, offset, 36);
QEF_OFFSET(SkyLayerDefinition, colorLimit, 40);
QEF_SIZE(SkyLayerDefinition, 44);

typedef struct SkyModelDefinition {
    char id[32];         // model ID
    int32_t layer;
    float frameInterval;
    float yaw;
    float yawSpeed;
    float offsetFactor[3];
    float rotate[2];
    char *execute;
    float color[4];      // red, green, blue, alpha
} SkyModelDefinition;
QEF_OFFSET(SkyModelDefinition, id, 0);
QEF_OFFSET(SkyModelDefinition, layer, 32);
QEF_OFFSET(SkyModelDefinition, frameInterval, 36);
QEF_OFFSET(SkyModelDefinition, yaw, 40);
QEF_OFFSET(SkyModelDefinition, yawSpeed, 44);
QEF_OFFSET(SkyModelDefinition, offsetFactor, 48);
QEF_OFFSET(SkyModelDefinition, rotate, 60);
QEF_OFFSET(SkyModelDefinition, execute, 72);
QEF_OFFSET(SkyModelDefinition, color, 80);
QEF_SIZE(SkyModelDefinition, 96);

typedef struct MapInfoDefinition {
    char id[32];         // map ID
    char name[64];
    char author[32];
    uint32_t flags;
    char music[32];      // music ID
    float parTime;
    float fogColor[3];
    float fogStart;
    float fogEnd;
    float fogDensity;
    float ambient;
    float gravity;
    float skyHeight;
    float horizonOffset;
    float skyLightColor[3];
    SkyLayerDefinition skyLayers[QEF_MAX_SKY_LAYERS];
    SkyModelDefinition skyModels[QEF_MAX_SKY_MODELS];
    char *execute;
} MapInfoDefinition;
QEF_OFFSET(MapInfoDefinition, id, 0);
QEF_OFFSET(MapInfoDefinition, name, 32);
QEF_OFFSET(MapInfoDefinition, author, 96);
QEF_OFFSET(MapInfoDefinition, flags, 128);
QEF_OFFSET(MapInfoDefinition, music, 132);
QEF_OFFSET(MapInfoDefinition, parTime, 164);
QEF_OFFSET(MapInfoDefinition, fogColor, 168);
QEF_OFFSET(MapInfoDefinition, fogStart, 180);
QEF_OFFSET(MapInfoDefinition, fogEnd, 184);
QEF_OFFSET(MapInfoDefinition, fogDensity, 188);
QEF_OFFSET(MapInfoDefinition, ambient, 192);
QEF_OFFSET(MapInfoDefinition, gravity, 196);
QEF_OFFSET(MapInfoDefinition, skyHeight, 200);
QEF_OFFSET(MapInfoDefinition, horizonOffset, 204);
QEF_OFFSET(MapInfoDefinition, skyLightColor, 208);
QEF_OFFSET(MapInfoDefinition, skyLayers, 220);
QEF_OFFSET(MapInfoDefinition, skyModels, 312);
QEF_OFFSET(MapInfoDefinition, execute, 3384);
QEF_SIZE(MapInfoDefinition, 3392);

typedef struct TextDefinition {
    char id[32];
    char *text;          // escape sequences kept as written
} TextDefinition;
QEF_OFFSET(TextDefinition, id, 0);
QEF_OFFSET(TextDefinition, text, 32);
QEF_SIZE(TextDefinition, 40);

typedef struct TextureEnvDefinition {
    char id[32];         // environment ID
    DefinitionCount textureCount;
    char (*textures)[32]; // owned array of texture names
} TextureEnvDefinition;
QEF_OFFSET(TextureEnvDefinition, id, 0);
QEF_OFFSET(TextureEnvDefinition, textureCount, 32);
QEF_OFFSET(TextureEnvDefinition, textures, 40);
QEF_SIZE(TextureEnvDefinition, 48);

typedef struct ValueDefinition {
    char *key;           // labels of the nested blocks joined by '|'
    char *text;
} ValueDefinition;
QEF_OFFSET(ValueDefinition, key, 0);
QEF_OFFSET(ValueDefinition, text, 8);
QEF_SIZE(ValueDefinition, 16);

typedef struct DetailDefinition {
    char wall[32];
    char flat[32];
    char detailFile[129]; // lump or file name
    int32_t isFile;       // 0 a lump name, 1 a file name
    float scale;
    float strength;
    float maxDistance;
} DetailDefinition;
QEF_OFFSET(DetailDefinition, wall, 0);
QEF_OFFSET(DetailDefinition, flat, 32);
QEF_OFFSET(DetailDefinition, detailFile, 64);
QEF_OFFSET(DetailDefinition, isFile, 196);
QEF_OFFSET(DetailDefinition, scale, 200);
QEF_OFFSET(DetailDefinition, strength, 204);
QEF_OFFSET(DetailDefinition, maxDistance, 208);
QEF_SIZE(DetailDefinition, 212);

typedef struct GeneratorSoundDefinition {
    char id[32];
    int32_t number;      // resolved
    float volume;
} GeneratorSoundDefinition;
QEF_OFFSET(GeneratorSoundDefinition, id, 0);
QEF_OFFSET(GeneratorSoundDefinition, number, 32);
QEF_OFFSET(GeneratorSoundDefinition, volume, 36);
QEF_SIZE(GeneratorSoundDefinition, 40);

typedef struct GeneratorStageDefinition {
    uint32_t type;
    int32_t tics;
    float ticsRandom;
    float color[4];
    float radius;
    float radiusRandom;
    uint32_t flags;
    float bounce;
    float resistance;
    float gravity;
    float force[3];
    float spin[2];
    float spinResistance[2];
    int32_t model;       // resolved, -1 none
    char frameName[32];
    char endFrameName[32];
    int16_t frame;       // resolved
    int16_t endFrame;    // resolved
    GeneratorSoundDefinition sound;
    GeneratorSoundDefinition hitSound;
} GeneratorStageDefinition;
QEF_OFFSET(GeneratorStageDefinition, type, 0);
QEF_OFFSET(GeneratorStageDefinition, tics, 4);
QEF_OFFSET(GeneratorStageDefinition, ticsRandom, 8);
QEF_OFFSET(GeneratorStageDefinition, color, 12);
QEF_OFFSET(GeneratorStageDefinition, radius, 28);
QEF_OFFSET(GeneratorStageDefinition, radiusRandom, 32);
QEF_OFFSET(GeneratorStageDefinition, flags, 36);
QEF_OFFSET(GeneratorStageDefinition, bounce, 40);
QEF_OFFSET(GeneratorStageDefinition, resistance, 44);
QEF_OFFSET(GeneratorStageDefinition, gravity, 48);
QEF_OFFSET(GeneratorStageDefinition, force, 52);
QEF_OFFSET(GeneratorStageDefinition, spin, 64);
QEF_OFFSET(GeneratorStageDefinition, spinResistance, 72);
QEF_OFFSET(GeneratorStageDefinition, model, 80);
QEF_OFFSET(GeneratorStageDefinition, frameName, 84);
QEF_OFFSET(GeneratorStageDefinition, endFrameName, 116);
QEF_OFFSET(GeneratorStageDefinition, frame, 148);
QEF_OFFSET(GeneratorStageDefinition, endFrame, 150);
QEF_OFFSET(GeneratorStageDefinition, sound, 152);
QEF_OFFSET(GeneratorStageDefinition, hitSound, 192);
QEF_SIZE(GeneratorStageDefinition, 232);

typedef struct GeneratorDefinition {
    struct GeneratorDefinition *next; // next generator on the same state
    char state[32];
    char flat[32];
    int32_t flatLump;    // resolved
    char typeId[32];     // mobj type ID
    char altTypeId[32];
    int32_t type;        // resolved
    int32_t altType;     // resolved
    char damageTypeId[32];
    int32_t damageType;  // resolved
    char map[32];
    uint32_t flags;
    float speed;
    float speedRandom;
    float vector[3];
    float vectorRandom;
    float initVectorRandom;
    float center[3];
    int32_t subModel;    // -1 none
    float minSpawnRadius;
    float spawnRadius;
    float maxDistance;
    int32_t spawnAge;
    int32_t maxAge;
    int32_t particles;
    float spawnRate;
    float spawnRandom;
    int32_t presimTics;
    int32_t altStart;
    float altRandom;
    float force;
    float forceRadius;
    float forceAxis[3];
    float forceOrigin[3];
    GeneratorStageDefinition *stages; // owned
    DefinitionCount stageCount;
} GeneratorDefinition;
QEF_OFFSET(GeneratorDefinition, next, 0);
QEF_OFFSET(GeneratorDefinition, state, 8);
QEF_OFFSET(GeneratorDefinition, flat, 40);
QEF_OFFSET(GeneratorDefinition, flatLump, 72);
QEF_OFFSET(GeneratorDefinition, typeId, 76);
QEF_OFFSET(GeneratorDefinition, altTypeId, 108);
QEF_OFFSET(GeneratorDefinition, type, 140);
QEF_OFFSET(GeneratorDefinition, altType, 144);
QEF_OFFSET(GeneratorDefinition, damageTypeId, 148);
QEF_OFFSET(GeneratorDefinition, damageType, 180);
QEF_OFFSET(GeneratorDefinition, map, 184);
QEF_OFFSET(GeneratorDefinition, flags, 216);
QEF_OFFSET(GeneratorDefinition, speed, 220);
QEF_OFFSET(GeneratorDefinition, speedRandom, 224);
QEF_OFFSET(GeneratorDefinition, vector, 228);
QEF_OFFSET(GeneratorDefinition, vectorRandom, 240);
QEF_OFFSET(GeneratorDefinition, initVectorRandom, 244);
QEF_OFFSET(GeneratorDefinition, center, 248);
QEF_OFFSET(GeneratorDefinition, subModel, 260);
QEF_OFFSET(GeneratorDefinition, minSpawnRadius, 264);
QEF_OFFSET(GeneratorDefinition, spawnRadius, 268);
QEF_OFFSET(GeneratorDefinition, maxDistance, 272);
QEF_OFFSET(GeneratorDefinition, spawnAge, 276);
QEF_OFFSET(GeneratorDefinition, maxAge, 280);
QEF_OFFSET(GeneratorDefinition, particles, 284);
QEF_OFFSET(GeneratorDefinition, spawnRate, 288);
QEF_OFFSET(GeneratorDefinition, spawnRandom, 292);
QEF_OFFSET(GeneratorDefinition, presimTics, 296);
QEF_OFFSET(GeneratorDefinition, altStart, 300);
QEF_OFFSET(GeneratorDefinition, altRandom, 304);
QEF_OFFSET(GeneratorDefinition, force, 308);
QEF_OFFSET(GeneratorDefinition, forceRadius, 312);
QEF_OFFSET(GeneratorDefinition, forceAxis, 316);
QEF_OFFSET(GeneratorDefinition, forceOrigin, 328);
QEF_OFFSET(GeneratorDefinition, stages, 344);
QEF_OFFSET(GeneratorDefinition, stageCount, 352);
QEF_SIZE(GeneratorDefinition, 360);

typedef struct FinaleDefinition {
    char id[32];
    char beforeMap[32];  // plays before this map
    char afterMap[32];   // plays after this map
    char *script;
} FinaleDefinition;
QEF_OFFSET(FinaleDefinition, id, 0);
QEF_OFFSET(FinaleDefinition, beforeMap, 32);
QEF_OFFSET(FinaleDefinition, afterMap, 64);
QEF_OFFSET(FinaleDefinition, script, 96);
QEF_SIZE(FinaleDefinition, 104);

typedef struct DecorLightDefinition {
    float offset[2];
    float distance;
    float color[3];
    float radius;
    float haloRadius;
    int32_t patternOffset[2];
    int32_t patternSkip[2];
    int32_t lightLevels[2];
    int32_t flareTexture;
    LightMapDefinition topMap;
    LightMapDefinition bottomMap;
    LightMapDefinition sideMap;
} DecorLightDefinition;
QEF_OFFSET(DecorLightDefinition, offset, 0);
QEF_OFFSET(DecorLightDefinition, distance, 8);
QEF_OFFSET(DecorLightDefinition, color, 12);
QEF_OFFSET(DecorLightDefinition, radius, 24);
QEF_OFFSET(DecorLightDefinition, haloRadius, 28);
QEF_OFFSET(DecorLightDefinition, patternOffset, 32);
QEF_OFFSET(DecorLightDefinition, patternSkip, 40);
QEF_OFFSET(DecorLightDefinition, lightLevels, 48);
QEF_OFFSET(DecorLightDefinition, flareTexture, 56);
QEF_OFFSET(DecorLightDefinition, topMap, 60);
QEF_OFFSET(DecorLightDefinition, bottomMap, 96);
QEF_OFFSET(DecorLightDefinition, sideMap, 132);
QEF_SIZE(DecorLightDefinition, 168);

typedef struct DecorationDefinition {
    char name[32];       // texture or flat
    int32_t isTexture;   // 1 texture, 0 flat
    uint32_t flags;
    int32_t surfaceIndex; // resolved
    void *surface;       // for the renderer, cleared when resolved
    DecorLightDefinition lights[QEF_MAX_DECOR_LIGHTS];
} DecorationDefinition;
QEF_OFFSET(DecorationDefinition, name, 0);
QEF_OFFSET(DecorationDefinition, isTexture, 32);
QEF_OFFSET(DecorationDefinition, flags, 36);
QEF_OFFSET(DecorationDefinition, surfaceIndex, 40);
QEF_OFFSET(DecorationDefinition, surface, 48);
QEF_OFFSET(DecorationDefinition, lights, 56);
QEF_SIZE(DecorationDefinition, 2744);

typedef struct ReflectionDefinition {
    char name[32];       // texture or flat
    int32_t isTexture;   // 1 texture, 0 flat
    int32_t surfaceIndex; // resolved
    uint32_t blendMode;
    float shininess;
    float minColor[3];
    char shinyMap[129];
    char maskMap[129];
    float maskWidth;
    float maskHeight;
    uint32_t shinyTexture;
    uint32_t maskTexture;
    struct ReflectionDefinition *shinyOwner; // first reflection with this shiny map
    struct ReflectionDefinition *maskOwner;  // first reflection with this mask map
} ReflectionDefinition;
QEF_OFFSET(ReflectionDefinition, name, 0);
QEF_OFFSET(ReflectionDefinition, isTexture, 32);
QEF_OFFSET(ReflectionDefinition, surfaceIndex, 36);
QEF_OFFSET(ReflectionDefinition, blendMode, 40);
QEF_OFFSET(ReflectionDefinition, shininess, 44);
QEF_OFFSET(ReflectionDefinition, minColor, 48);
QEF_OFFSET(ReflectionDefinition, shinyMap, 60);
QEF_OFFSET(ReflectionDefinition, maskMap, 189);
QEF_OFFSET(ReflectionDefinition, maskWidth, 320);
QEF_OFFSET(ReflectionDefinition, maskHeight, 324);
QEF_OFFSET(ReflectionDefinition, shinyTexture, 328);
QEF_OFFSET(ReflectionDefinition, maskTexture, 332);
QEF_OFFSET(ReflectionDefinition, shinyOwner, 336);
QEF_OFFSET(ReflectionDefinition, maskOwner, 344);
QEF_SIZE(ReflectionDefinition, 352);

typedef struct GroupMemberDefinition {
    char name[9];
    float tics;
    float randomTics;
} GroupMemberDefinition;
QEF_OFFSET(GroupMemberDefinition, name, 0);
QEF_OFFSET(GroupMemberDefinition, tics, 12);
QEF_OFFSET(GroupMemberDefinition, randomTics, 16);
QEF_SIZE(GroupMemberDefinition, 20);

typedef struct GroupDefinition {
    int32_t isTexture;   // 1 textures, 0 flats
    uint32_t flags;
    int32_t count;       // members in use
    GroupMemberDefinition members[QEF_MAX_GROUP_MEMBERS];
} GroupDefinition;
QEF_OFFSET(GroupDefinition, isTexture, 0);
QEF_OFFSET(GroupDefinition, flags, 4);
QEF_OFFSET(GroupDefinition, count, 8);
QEF_OFFSET(GroupDefinition, members, 12);
QEF_SIZE(GroupDefinition, 1292);

typedef struct LineTypeDefinition {
    int32_t id;          // line type number
    char comment[64];
    uint32_t flags;
    uint32_t flags2;
    uint32_t flags3;
    uint32_t lineClass;
    uint32_t actType;    // activation type
    int32_t actCount;
    float actTime;
    int32_t actTag;
    int32_t aparm[9];    // activation parameters 0 to 8
    char aparm9[32];     // activation parameter 9, a thing ID
    float tickerStart;
    float tickerEnd;
    int32_t tickerInterval;
    char actSound[32];
    char deactSound[32];
    int32_t evChain;
    int32_t actChain;
    int32_t deactChain;
    uint32_t wallSection;
    char actTexture[32];
    char deactTexture[32];
    char actMessage[128];
    char deactMessage[128];
    float texMoveAngle;
    float texMoveSpeed;
    int32_t iparm[QEF_LINE_IPARMS];
    char iparmName[QEF_LINE_IPARMS][64];
    float fparm[QEF_LINE_FPARMS];
    char sparm[QEF_LINE_SPARMS][128];
} LineTypeDefinition;
QEF_OFFSET(LineTypeDefinition, id, 0);
QEF_OFFSET(LineTypeDefinition, comment, 4);
QEF_OFFSET(LineTypeDefinition, flags, 68);
QEF_OFFSET(LineTypeDefinition, flags2, 72);
QEF_OFFSET(LineTypeDefinition, flags3, 76);
QEF_OFFSET(LineTypeDefinition, lineClass, 80);
QEF_OFFSET(LineTypeDefinition, actType, 84);
QEF_OFFSET(LineTypeDefinition, actCount, 88);
QEF_OFFSET(LineTypeDefinition, actTime, 92);
QEF_OFFSET(LineTypeDefinition, actTag, 96);
QEF_OFFSET(LineTypeDefinition, aparm, 100);
QEF_OFFSET(LineTypeDefinition, aparm9, 136);
QEF_OFFSET(LineTypeDefinition, tickerStart, 168);
QEF_OFFSET(LineTypeDefinition, tickerEnd, 172);
QEF_OFFSET(LineTypeDefinition, tickerInterval, 176);
QEF_OFFSET(LineTypeDefinition, actSound, 180);
QEF_OFFSET(LineTypeDefinition, deactSound, 212);
QEF_OFFSET(LineTypeDefinition, evChain, 244);
QEF_OFFSET(LineTypeDefinition, actChain, 248);
QEF_OFFSET(LineTypeDefinition, deactChain, 252);
QEF_OFFSET(LineTypeDefinition, wallSection, 256);
QEF_OFFSET(LineTypeDefinition, actTexture, 260);
QEF_OFFSET(LineTypeDefinition, deactTexture, 292);
QEF_OFFSET(LineTypeDefinition, actMessage, 324);
QEF_OFFSET(LineTypeDefinition, deactMessage, 452);
QEF_OFFSET(LineTypeDefinition, texMoveAngle, 580);
QEF_OFFSET(LineTypeDefinition, texMoveSpeed, 584);
QEF_OFFSET(LineTypeDefinition, iparm, 588);
QEF_OFFSET(LineTypeDefinition, iparmName, 668);
QEF_OFFSET(LineTypeDefinition, fparm, 1948);
QEF_OFFSET(LineTypeDefinition, sparm, 2028);
QEF_SIZE(LineTypeDefinition, 2668);

// Chains 0 to 3 are floor, ceiling, inside and ticker; no label sets the fifth.
// Intervals and tics are {minimum, maximum}.
typedef struct SectorTypeDefinition {
    int32_t id;          // sector type number
    char comment[64];
    uint32_t flags;
    int32_t actTag;
    int32_t chain[QEF_SECTOR_CHAINS];
    uint32_t chainFlags[QEF_SECTOR_CHAINS];
    float start[QEF_SECTOR_CHAINS];
    float end[QEF_SECTOR_CHAINS];
    float interval[QEF_SECTOR_CHAINS][2];
    int32_t count[QEF_SECTOR_CHAINS];
    char ambientSound[32];
    float ambientInterval[2];
    float texMoveAngle[2]; // floor, ceiling
    float texMoveSpeed[2]; // floor, ceiling
    float windAngle;
    float windSpeed;
    float verticalWind;
    float gravity;
    float friction;
    char lightFunc[256];
    int32_t lightInterval[2];
    char colorFunc[3][256]; // red, green, blue
    int32_t colorInterval[3][2];
    char floorFunc[256];
    float floorScale;
    float floorOffset;
    int32_t floorInterval[2];
    char ceilingFunc[256];
    float ceilingScale;
    float ceilingOffset;
    int32_t ceilingInterval[2];
} SectorTypeDefinition;
QEF_OFFSET(SectorTypeDefinition, id, 0);
QEF_OFFSET(SectorTypeDefinition, comment, 4);
QEF_OFFSET(SectorTypeDefinition, flags, 68);
QEF_OFFSET(SectorTypeDefinition, actTag, 72);
QEF_OFFSET(SectorTypeDefinition, chain, 76);
QEF_OFFSET(SectorTypeDefinition, chainFlags, 96);
QEF_OFFSET(SectorTypeDefinition, start, 116);
QEF_OFFSET(SectorTypeDefinition, end, 136);
QEF_OFFSET(SectorTypeDefinition, interval, 156);
QEF_OFFSET(SectorTypeDefinition, count, 196);
QEF_OFFSET(SectorTypeDefinition, ambientSound, 216);
QEF_OFFSET(SectorTypeDefinition, ambientInterval, 248);
QEF_OFFSET(SectorTypeDefinition, texMoveAngle, 256);
QEF_OFFSET(SectorTypeDefinition, texMoveSpeed, 264);
QEF_OFFSET(SectorTypeDefinition, windAngle, 272);
QEF_OFFSET(SectorTypeDefinition, windSpeed, 276);
QEF_OFFSET(SectorTypeDefinition, verticalWind, 280);
QEF_OFFSET(SectorTypeDefinition, gravity, 284);
QEF_OFFSET(SectorTypeDefinition, friction, 288);
QEF_OFFSET(SectorTypeDefinition, lightFunc, 292);
QEF_OFFSET(SectorTypeDefinition, lightInterval, 548);
QEF_OFFSET(SectorTypeDefinition, colorFunc, 556);
QEF_OFFSET(SectorTypeDefinition, colorInterval, 1324);
QEF_OFFSET(SectorTypeDefinition, floorFunc, 1348);
QEF_OFFSET(SectorTypeDefinition, floorScale, 1604);
QEF_OFFSET(SectorTypeDefinition, floorOffset, 1608);
QEF_OFFSET(SectorTypeDefinition, floorInterval, 1612);
QEF_OFFSET(SectorTypeDefinition, ceilingFunc, 1620);
QEF_OFFSET(SectorTypeDefinition, ceilingScale, 1876);
QEF_OFFSET(SectorTypeDefinition, ceilingOffset, 1880);
QEF_OFFSET(SectorTypeDefinition, ceilingInterval, 1884);
QEF_SIZE(SectorTypeDefinition, 1892);

// The kinds, in the order of the database's count pairs and arrays.
typedef enum DefinitionKind {
    DK_FLAGS,
    DK_THINGS,
    DK_STATES,
    DK_SPRITES,
    DK_LIGHTS,
    DK_MODELS,
    DK_SOUNDS,
    DK_MUSIC,
    DK_MAP_INFOS,
    DK_TEXTS,
    DK_TEXTURE_ENVS,
    DK_VALUES,
    DK_DETAILS,
    DK_GENERATORS,
    DK_FINALES,
    DK_DECORATIONS,
    DK_REFLECTIONS,
    DK_GROUPS,
    DK_LINE_TYPES,
    DK_SECTOR_TYPES,
    NUM_DEFINITION_KINDS
} DefinitionKind;

typedef struct DefinitionDatabase {
    int32_t version;     // syntax version, set by a Header block
    char modelPath[256];
    uint32_t modelFlags; // common model flags
    float modelScale;    // default model scale
    float modelOffset;   // default model offset
    DefinitionCount counts[NUM_DEFINITION_KINDS]; // indexed by DefinitionKind
    FlagDefinition *flags;
    ThingDefinition *things;
    StateDefinition *states;
    SpriteDefinition *sprites;
    LightDefinition *lights;
    ModelDefinition *models;
    SoundDefinition *sounds;
    MusicDefinition *music;
    MapInfoDefinition *mapInfos;
    TextDefinition *texts;
    TextureEnvDefinition *textureEnvs;
    ValueDefinition *values;
    DetailDefinition *details;
    GeneratorDefinition *generators;
    FinaleDefinition *finales;
    DecorationDefinition *decorations;
    ReflectionDefinition *reflections;
    GroupDefinition *groups;
    LineTypeDefinition *lineTypes;
    SectorTypeDefinition *sectorTypes;
} DefinitionDatabase;
QEF_LAYOUT_CHECK(NUM_DEFINITION_KINDS == 20, "twenty definition kinds");
QEF_OFFSET(DefinitionDatabase, version, 0);
QEF_OFFSET(DefinitionDatabase, modelPath, 4);
QEF_OFFSET(DefinitionDatabase, modelFlags, 260);
QEF_OFFSET(DefinitionDatabase, modelScale, 264);
QEF_OFFSET(DefinitionDatabase, modelOffset, 268);
QEF_OFFSET(DefinitionDatabase, counts, 272);
QEF_OFFSET(DefinitionDatabase, flags, 432);
QEF_OFFSET(DefinitionDatabase, things, 440);
QEF_OFFSET(DefinitionDatabase, states, 448);
QEF_OFFSET(DefinitionDatabase, sprites, 456);
QEF_OFFSET(DefinitionDatabase, lights, 464);
QEF_OFFSET(DefinitionDatabase, models, 472);
QEF_OFFSET(DefinitionDatabase, sounds, 480);
QEF_OFFSET(DefinitionDatabase, music, 488);
QEF_OFFSET(DefinitionDatabase, mapInfos, 496);
QEF_OFFSET(DefinitionDatabase, texts, 504);
QEF_OFFSET(DefinitionDatabase, textureEnvs, 512);
QEF_OFFSET(DefinitionDatabase, values, 520);
QEF_OFFSET(DefinitionDatabase, details, 528);
QEF_OFFSET(DefinitionDatabase, generators, 536);
QEF_OFFSET(DefinitionDatabase, finales, 544);
QEF_OFFSET(DefinitionDatabase, decorations, 552);
QEF_OFFSET(DefinitionDatabase, reflections, 560);
QEF_OFFSET(DefinitionDatabase, groups, 568);
QEF_OFFSET(DefinitionDatabase, lineTypes, 576);
QEF_OFFSET(DefinitionDatabase, sectorTypes, 584);
QEF_SIZE(DefinitionDatabase, 592);

#endif
