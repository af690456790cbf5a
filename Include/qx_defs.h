// The definitions database shared with plug-ins: one growable array of
// fixed-size records for each of the twenty kinds of QEF definition.
// Field order and widths are an interface; the offsets below settle them.
//
// Text fields are NUL-terminated fixed arrays. A `char *` field is a heap
// text (malloc) owned by its record, null when absent.
#ifndef QX_DEFS_H
#define QX_DEFS_H

#include "qx_types.h"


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
QX_OFFSET(DefinitionCount, count, 0);
QX_OFFSET(DefinitionCount, capacity, 4);
QX_SIZE(DefinitionCount, 8);

typedef struct FlagDefinition {
    char id[32];
    uint32_t value;
} FlagDefinition;
QX_OFFSET(FlagDefinition, id, 0);
QX_OFFSET(FlagDefinition, value, 32);
QX_SIZE(FlagDefinition, 36);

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
QX_OFFSET(ThingDefinition, id, 0);
QX_OFFSET(ThingDefinition, editorNumber, 32);
QX_OFFSET(ThingDefinition, name, 36);
QX_OFFSET(ThingDefinition, spawnState, 68);
QX_OFFSET(ThingDefinition, seeState, 100);
QX_OFFSET(ThingDefinition, painState, 132);
QX_OFFSET(ThingDefinition, meleeState, 164);
QX_OFFSET(ThingDefinition, missileState, 196);
QX_OFFSET(ThingDefinition, crashState, 228);
QX_OFFSET(ThingDefinition, deathState, 260);
QX_OFFSET(ThingDefinition, xDeathState, 292);
QX_OFFSET(ThingDefinition, raiseState, 324);
QX_OFFSET(ThingDefinition, seeSound, 356);
QX_OFFSET(ThingDefinition, attackSound, 388);
QX_OFFSET(ThingDefinition, painSound, 420);
QX_OFFSET(ThingDefinition, deathSound, 452);
QX_OFFSET(ThingDefinition, activeSound, 484);
QX_OFFSET(ThingDefinition, reactionTime, 516);
QX_OFFSET(ThingDefinition, painChance, 520);
QX_OFFSET(ThingDefinition, spawnHealth, 524);
QX_OFFSET(ThingDefinition, speed, 528);
QX_OFFSET(ThingDefinition, radius, 532);
QX_OFFSET(ThingDefinition, height, 536);
QX_OFFSET(ThingDefinition, mass, 540);
QX_OFFSET(ThingDefinition, damage, 544);
QX_OFFSET(ThingDefinition, flags, 548);
QX_OFFSET(ThingDefinition, flags2, 552);
QX_OFFSET(ThingDefinition, flags3, 556);
QX_OFFSET(ThingDefinition, misc, 560);
QX_SIZE(ThingDefinition, 576);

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
QX_OFFSET(StateDefinition, id, 0);
QX_OFFSET(StateDefinition, sprite, 32);
QX_OFFSET(StateDefinition, flags, 40);
QX_OFFSET(StateDefinition, frame, 44);
QX_OFFSET(StateDefinition, tics, 48);
QX_OFFSET(StateDefinition, action, 52);
QX_OFFSET(StateDefinition, nextState, 84);
QX_OFFSET(StateDefinition, misc, 116);
QX_OFFSET(StateDefinition, execute, 128);
QX_SIZE(StateDefinition, 136);

typedef struct SpriteDefinition {
    char name[5];
} SpriteDefinition;
QX_OFFSET(SpriteDefinition, name, 0);
QX_SIZE(SpriteDefinition, 5);

// A light map named by a definition; texture stays 0 until it is loaded.
typedef struct LightMapDefinition {
    char name[32];
    uint32_t texture;
} LightMapDefinition;
QX_OFFSET(LightMapDefinition, name, 0);
QX_OFFSET(LightMapDefinition, texture, 32);
QX_SIZE(LightMapDefinition, 36);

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
QX_OFFSET(LightDefinition, state, 0);
QX_OFFSET(LightDefinition, uniqueMapId, 32);
QX_OFFSET(LightDefinition, origin, 96);
QX_OFFSET(LightDefinition, size, 108);
QX_OFFSET(LightDefinition, color, 112);
QX_OFFSET(LightDefinition, sectorLevels, 124);
QX_OFFSET(LightDefinition, flags, 132);
QX_OFFSET(LightDefinition, topMap, 136);
QX_OFFSET(LightDefinition, bottomMap, 172);
QX_OFFSET(LightDefinition, sideMap, 208);
QX_SIZE(LightDefinition, 244);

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
QX_OFFSET(SubmodelDefinition, modelFile, 0);
QX_OFFSET(SubmodelDefinition, skinFile, 129);
QX_OFFSET(SubmodelDefinition, frame, 258);
QX_OFFSET(SubmodelDefinition, frameRange, 292);
QX_OFFSET(SubmodelDefinition, flags, 296);
QX_OFFSET(SubmodelDefinition, skin, 300);
QX_OFFSET(SubmodelDefinition, skinRange, 304);
QX_OFFSET(SubmodelDefinition, offset, 308);
QX_OFFSET(SubmodelDefinition, transparency, 320);
QX_OFFSET(SubmodelDefinition, parameter, 324);
QX_OFFSET(SubmodelDefinition, selSkinMask, 328);
QX_OFFSET(SubmodelDefinition, selSkinShift, 329);
QX_OFFSET(SubmodelDefinition, selSkins, 330);
QX_OFFSET(SubmodelDefinition, shinySkin, 338);
QX_OFFSET(SubmodelDefinition, shininess, 372);
QX_OFFSET(SubmodelDefinition, shinyColor, 376);
QX_OFFSET(SubmodelDefinition, shinyReaction, 388);
QX_OFFSET(SubmodelDefinition, blendMode, 392);
QX_SIZE(SubmodelDefinition, 396);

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
QX_OFFSET(ModelDefinition, id, 0);
QX_OFFSET(ModelDefinition, state, 32);
QX_OFFSET(ModelDefinition, off, 64);
QX_OFFSET(ModelDefinition, sprite, 68);
QX_OFFSET(ModelDefinition, spriteFrame, 76);
QX_OFFSET(ModelDefinition, group, 80);
QX_OFFSET(ModelDefinition, selector, 84);
QX_OFFSET(ModelDefinition, flags, 88);
QX_OFFSET(ModelDefinition, inter, 92);
QX_OFFSET(ModelDefinition, interpolate, 96);
QX_OFFSET(ModelDefinition, skinTics, 104);
QX_OFFSET(ModelDefinition, scale, 108);
QX_OFFSET(ModelDefinition, resize, 120);
QX_OFFSET(ModelDefinition, offset, 124);
QX_OFFSET(ModelDefinition, shadowRadius, 136);
QX_OFFSET(ModelDefinition, sub, 140);
QX_SIZE(ModelDefinition, 3308);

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
QX_OFFSET(SoundDefinition, id, 0);
QX_OFFSET(SoundDefinition, lump, 32);
QX_OFFSET(SoundDefinition, name, 64);
QX_OFFSET(SoundDefinition, link, 96);
QX_OFFSET(SoundDefinition, linkPitch, 128);
QX_OFFSET(SoundDefinition, linkVolume, 132);
QX_OFFSET(SoundDefinition, priority, 136);
QX_OFFSET(SoundDefinition, channels, 140);
QX_OFFSET(SoundDefinition, group, 144);
QX_OFFSET(SoundDefinition, flags, 148);
QX_OFFSET(SoundDefinition, externalFile, 152);
QX_SIZE(SoundDefinition, 284);

typedef struct MusicDefinition {
    char id[32];
    char lump[32];
    char externalFile[129];
    int32_t cdTrack;
} MusicDefinition;
QX_OFFSET(MusicDefinition, id, 0);
QX_OFFSET(MusicDefinition, lump, 32);
QX_OFFSET(MusicDefinition, externalFile, 64);
QX_OFFSET(MusicDefinition, cdTrack, 196);
QX_SIZE(MusicDefinition, 200);

typedef struct SkyLayerDefinition {
    uint32_t flags;
    char texture[32];
    float offset;
    float colorLimit;
} SkyLayerDefinition;
QX_OFFSET(SkyLayerDefinition, flags, 0);
QX_OFFSET(SkyLayerDefinition, texture, 4);
QX_OFFSET(SkyLayerDefinition, offset, 36);
QX_OFFSET(SkyLayerDefinition, colorLimit, 40);
QX_SIZE(SkyLayerDefinition, 44);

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
QX_OFFSET(SkyModelDefinition, id, 0);
QX_OFFSET(SkyModelDefinition, layer, 32);
QX_OFFSET(SkyModelDefinition, frameInterval, 36);
QX_OFFSET(SkyModelDefinition, yaw, 40);
QX_OFFSET(SkyModelDefinition, yawSpeed, 44);
QX_OFFSET(SkyModelDefinition, offsetFactor, 48);
QX_OFFSET(SkyModelDefinition, rotate, 60);
QX_OFFSET(SkyModelDefinition, execute, 72);
QX_OFFSET(SkyModelDefinition, color, 80);
QX_SIZE(SkyModelDefinition, 96);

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
QX_OFFSET(MapInfoDefinition, id, 0);
QX_OFFSET(MapInfoDefinition, name, 32);
QX_OFFSET(MapInfoDefinition, author, 96);
QX_OFFSET(MapInfoDefinition, flags, 128);
QX_OFFSET(MapInfoDefinition, music, 132);
QX_OFFSET(MapInfoDefinition, parTime, 164);
QX_OFFSET(MapInfoDefinition, fogColor, 168);
QX_OFFSET(MapInfoDefinition, fogStart, 180);
QX_OFFSET(MapInfoDefinition, fogEnd, 184);
QX_OFFSET(MapInfoDefinition, fogDensity, 188);
QX_OFFSET(MapInfoDefinition, ambient, 192);
QX_OFFSET(MapInfoDefinition, gravity, 196);
QX_OFFSET(MapInfoDefinition, skyHeight, 200);
QX_OFFSET(MapInfoDefinition, horizonOffset, 204);
QX_OFFSET(MapInfoDefinition, skyLightColor, 208);
QX_OFFSET(MapInfoDefinition, skyLayers, 220);
QX_OFFSET(MapInfoDefinition, skyModels, 312);
QX_OFFSET(MapInfoDefinition, execute, 3384);
QX_SIZE(MapInfoDefinition, 3392);

typedef struct TextDefinition {
    char id[32];
    char *text;          // escape sequences kept as written
} TextDefinition;
QX_OFFSET(TextDefinition, id, 0);
QX_OFFSET(TextDefinition, text, 32);
QX_SIZE(TextDefinition, 40);

typedef struct TextureEnvDefinition {
    char id[32];         // environment ID
    DefinitionCount textureCount;
    char (*textures)[32]; // owned array of texture names
} TextureEnvDefinition;
QX_OFFSET(TextureEnvDefinition, id, 0);
QX_OFFSET(TextureEnvDefinition, textureCount, 32);
QX_OFFSET(TextureEnvDefinition, textures, 40);
QX_SIZE(TextureEnvDefinition, 48);

typedef struct ValueDefinition {
    char *key;           // labels of the nested blocks joined by '|'
    char *text;
} ValueDefinition;
QX_OFFSET(ValueDefinition, key, 0);
QX_OFFSET(ValueDefinition, text, 8);
QX_SIZE(ValueDefinition, 16);

typedef struct DetailDefinition {
    char wall[32];
    char flat[32];
    char detailFile[129]; // lump or file name
    int32_t isFile;       // 0 a lump name, 1 a file name
    float scale;
    float strength;
    float maxDistance;
} DetailDefinition;
QX_OFFSET(DetailDefinition, wall, 0);
QX_OFFSET(DetailDefinition, flat, 32);
QX_OFFSET(DetailDefinition, detailFile, 64);
QX_OFFSET(DetailDefinition, isFile, 196);
QX_OFFSET(DetailDefinition, scale, 200);
QX_OFFSET(DetailDefinition, strength, 204);
QX_OFFSET(DetailDefinition, maxDistance, 208);
QX_SIZE(DetailDefinition, 212);

typedef struct GeneratorSoundDefinition {
    char id[32];
    int32_t number;      // resolved
    float volume;
} GeneratorSoundDefinition;
QX_OFFSET(GeneratorSoundDefinition, id, 0);
QX_OFFSET(GeneratorSoundDefinition, number, 32);
QX_OFFSET(GeneratorSoundDefinition, volume, 36);
QX_SIZE(GeneratorSoundDefinition, 40);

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
QX_OFFSET(GeneratorStageDefinition, type, 0);
QX_OFFSET(GeneratorStageDefinition, tics, 4);
QX_OFFSET(GeneratorStageDefinition, ticsRandom, 8);
QX_OFFSET(GeneratorStageDefinition, color, 12);
QX_OFFSET(GeneratorStageDefinition, radius, 28);
QX_OFFSET(GeneratorStageDefinition, radiusRandom, 32);
QX_OFFSET(GeneratorStageDefinition, flags, 36);
QX_OFFSET(GeneratorStageDefinition, bounce, 40);
QX_OFFSET(GeneratorStageDefinition, resistance, 44);
QX_OFFSET(GeneratorStageDefinition, gravity, 48);
QX_OFFSET(GeneratorStageDefinition, force, 52);
QX_OFFSET(GeneratorStageDefinition, spin, 64);
QX_OFFSET(GeneratorStageDefinition, spinResistance, 72);
QX_OFFSET(GeneratorStageDefinition, model, 80);
QX_OFFSET(GeneratorStageDefinition, frameName, 84);
QX_OFFSET(GeneratorStageDefinition, endFrameName, 116);
QX_OFFSET(GeneratorStageDefinition, frame, 148);
QX_OFFSET(GeneratorStageDefinition, endFrame, 150);
QX_OFFSET(GeneratorStageDefinition, sound, 152);
QX_OFFSET(GeneratorStageDefinition, hitSound, 192);
QX_SIZE(GeneratorStageDefinition, 232);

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
QX_OFFSET(GeneratorDefinition, next, 0);
QX_OFFSET(GeneratorDefinition, state, 8);
QX_OFFSET(GeneratorDefinition, flat, 40);
QX_OFFSET(GeneratorDefinition, flatLump, 72);
QX_OFFSET(GeneratorDefinition, typeId, 76);
QX_OFFSET(GeneratorDefinition, altTypeId, 108);
QX_OFFSET(GeneratorDefinition, type, 140);
QX_OFFSET(GeneratorDefinition, altType, 144);
QX_OFFSET(GeneratorDefinition, damageTypeId, 148);
QX_OFFSET(GeneratorDefinition, damageType, 180);
QX_OFFSET(GeneratorDefinition, map, 184);
QX_OFFSET(GeneratorDefinition, flags, 216);
QX_OFFSET(GeneratorDefinition, speed, 220);
QX_OFFSET(GeneratorDefinition, speedRandom, 224);
QX_OFFSET(GeneratorDefinition, vector, 228);
QX_OFFSET(GeneratorDefinition, vectorRandom, 240);
QX_OFFSET(GeneratorDefinition, initVectorRandom, 244);
QX_OFFSET(GeneratorDefinition, center, 248);
QX_OFFSET(GeneratorDefinition, subModel, 260);
QX_OFFSET(GeneratorDefinition, minSpawnRadius, 264);
QX_OFFSET(GeneratorDefinition, spawnRadius, 268);
QX_OFFSET(GeneratorDefinition, maxDistance, 272);
QX_OFFSET(GeneratorDefinition, spawnAge, 276);
QX_OFFSET(GeneratorDefinition, maxAge, 280);
QX_OFFSET(GeneratorDefinition, particles, 284);
QX_OFFSET(GeneratorDefinition, spawnRate, 288);
QX_OFFSET(GeneratorDefinition, spawnRandom, 292);
QX_OFFSET(GeneratorDefinition, presimTics, 296);
QX_OFFSET(GeneratorDefinition, altStart, 300);
QX_OFFSET(GeneratorDefinition, altRandom, 304);
QX_OFFSET(GeneratorDefinition, force, 308);
QX_OFFSET(GeneratorDefinition, forceRadius, 312);
QX_OFFSET(GeneratorDefinition, forceAxis, 316);
QX_OFFSET(GeneratorDefinition, forceOrigin, 328);
QX_OFFSET(GeneratorDefinition, stages, 344);
QX_OFFSET(GeneratorDefinition, stageCount, 352);
QX_SIZE(GeneratorDefinition, 360);

typedef struct FinaleDefinition {
    char id[32];
    char beforeMap[32];  // plays before this map
    char afterMap[32];   // plays after this map
    char *script;
} FinaleDefinition;
QX_OFFSET(FinaleDefinition, id, 0);
QX_OFFSET(FinaleDefinition, beforeMap, 32);
QX_OFFSET(FinaleDefinition, afterMap, 64);
QX_OFFSET(FinaleDefinition, script, 96);
QX_SIZE(FinaleDefinition, 104);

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
QX_OFFSET(DecorLightDefinition, offset, 0);
QX_OFFSET(DecorLightDefinition, distance, 8);
QX_OFFSET(DecorLightDefinition, color, 12);
QX_OFFSET(DecorLightDefinition, radius, 24);
QX_OFFSET(DecorLightDefinition, haloRadius, 28);
QX_OFFSET(DecorLightDefinition, patternOffset, 32);
QX_OFFSET(DecorLightDefinition, patternSkip, 40);
QX_OFFSET(DecorLightDefinition, lightLevels, 48);
QX_OFFSET(DecorLightDefinition, flareTexture, 56);
QX_OFFSET(DecorLightDefinition, topMap, 60);
QX_OFFSET(DecorLightDefinition, bottomMap, 96);
QX_OFFSET(DecorLightDefinition, sideMap, 132);
QX_SIZE(DecorLightDefinition, 168);

typedef struct DecorationDefinition {
    char name[32];       // texture or flat
    int32_t isTexture;   // 1 texture, 0 flat
    uint32_t flags;
    int32_t surfaceIndex; // resolved
    void *surface;       // for the renderer, cleared when resolved
    DecorLightDefinition lights[QEF_MAX_DECOR_LIGHTS];
} DecorationDefinition;
QX_OFFSET(DecorationDefinition, name, 0);
QX_OFFSET(DecorationDefinition, isTexture, 32);
QX_OFFSET(DecorationDefinition, flags, 36);
QX_OFFSET(DecorationDefinition, surfaceIndex, 40);
QX_OFFSET(DecorationDefinition, surface, 48);
QX_OFFSET(DecorationDefinition, lights, 56);
QX_SIZE(DecorationDefinition, 2744);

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
QX_OFFSET(ReflectionDefinition, name, 0);
QX_OFFSET(ReflectionDefinition, isTexture, 32);
QX_OFFSET(ReflectionDefinition, surfaceIndex, 36);
QX_OFFSET(ReflectionDefinition, blendMode, 40);
QX_OFFSET(ReflectionDefinition, shininess, 44);
QX_OFFSET(ReflectionDefinition, minColor, 48);
QX_OFFSET(ReflectionDefinition, shinyMap, 60);
QX_OFFSET(ReflectionDefinition, maskMap, 189);
QX_OFFSET(ReflectionDefinition, maskWidth, 320);
QX_OFFSET(ReflectionDefinition, maskHeight, 324);
QX_OFFSET(ReflectionDefinition, shinyTexture, 328);
QX_OFFSET(ReflectionDefinition, maskTexture, 332);
QX_OFFSET(ReflectionDefinition, shinyOwner, 336);
QX_OFFSET(ReflectionDefinition, maskOwner, 344);
QX_SIZE(ReflectionDefinition, 352);

typedef struct GroupMemberDefinition {
    char name[9];
    float tics;
    float randomTics;
} GroupMemberDefinition;
QX_OFFSET(GroupMemberDefinition, name, 0);
QX_OFFSET(GroupMemberDefinition, tics, 12);
QX_OFFSET(GroupMemberDefinition, randomTics, 16);
QX_SIZE(GroupMemberDefinition, 20);

typedef struct GroupDefinition {
    int32_t isTexture;   // 1 textures, 0 flats
    uint32_t flags;
    int32_t count;       // members in use
    GroupMemberDefinition members[QEF_MAX_GROUP_MEMBERS];
} GroupDefinition;
QX_OFFSET(GroupDefinition, isTexture, 0);
QX_OFFSET(GroupDefinition, flags, 4);
QX_OFFSET(GroupDefinition, count, 8);
QX_OFFSET(GroupDefinition, members, 12);
QX_SIZE(GroupDefinition, 1292);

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
QX_OFFSET(LineTypeDefinition, id, 0);
QX_OFFSET(LineTypeDefinition, comment, 4);
QX_OFFSET(LineTypeDefinition, flags, 68);
QX_OFFSET(LineTypeDefinition, flags2, 72);
QX_OFFSET(LineTypeDefinition, flags3, 76);
QX_OFFSET(LineTypeDefinition, lineClass, 80);
QX_OFFSET(LineTypeDefinition, actType, 84);
QX_OFFSET(LineTypeDefinition, actCount, 88);
QX_OFFSET(LineTypeDefinition, actTime, 92);
QX_OFFSET(LineTypeDefinition, actTag, 96);
QX_OFFSET(LineTypeDefinition, aparm, 100);
QX_OFFSET(LineTypeDefinition, aparm9, 136);
QX_OFFSET(LineTypeDefinition, tickerStart, 168);
QX_OFFSET(LineTypeDefinition, tickerEnd, 172);
QX_OFFSET(LineTypeDefinition, tickerInterval, 176);
QX_OFFSET(LineTypeDefinition, actSound, 180);
QX_OFFSET(LineTypeDefinition, deactSound, 212);
QX_OFFSET(LineTypeDefinition, evChain, 244);
QX_OFFSET(LineTypeDefinition, actChain, 248);
QX_OFFSET(LineTypeDefinition, deactChain, 252);
QX_OFFSET(LineTypeDefinition, wallSection, 256);
QX_OFFSET(LineTypeDefinition, actTexture, 260);
QX_OFFSET(LineTypeDefinition, deactTexture, 292);
QX_OFFSET(LineTypeDefinition, actMessage, 324);
QX_OFFSET(LineTypeDefinition, deactMessage, 452);
QX_OFFSET(LineTypeDefinition, texMoveAngle, 580);
QX_OFFSET(LineTypeDefinition, texMoveSpeed, 584);
QX_OFFSET(LineTypeDefinition, iparm, 588);
QX_OFFSET(LineTypeDefinition, iparmName, 668);
QX_OFFSET(LineTypeDefinition, fparm, 1948);
QX_OFFSET(LineTypeDefinition, sparm, 2028);
QX_SIZE(LineTypeDefinition, 2668);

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
QX_OFFSET(SectorTypeDefinition, id, 0);
QX_OFFSET(SectorTypeDefinition, comment, 4);
QX_OFFSET(SectorTypeDefinition, flags, 68);
QX_OFFSET(SectorTypeDefinition, actTag, 72);
QX_OFFSET(SectorTypeDefinition, chain, 76);
QX_OFFSET(SectorTypeDefinition, chainFlags, 96);
QX_OFFSET(SectorTypeDefinition, start, 116);
QX_OFFSET(SectorTypeDefinition, end, 136);
QX_OFFSET(SectorTypeDefinition, interval, 156);
QX_OFFSET(SectorTypeDefinition, count, 196);
QX_OFFSET(SectorTypeDefinition, ambientSound, 216);
QX_OFFSET(SectorTypeDefinition, ambientInterval, 248);
QX_OFFSET(SectorTypeDefinition, texMoveAngle, 256);
QX_OFFSET(SectorTypeDefinition, texMoveSpeed, 264);
QX_OFFSET(SectorTypeDefinition, windAngle, 272);
QX_OFFSET(SectorTypeDefinition, windSpeed, 276);
QX_OFFSET(SectorTypeDefinition, verticalWind, 280);
QX_OFFSET(SectorTypeDefinition, gravity, 284);
QX_OFFSET(SectorTypeDefinition, friction, 288);
QX_OFFSET(SectorTypeDefinition, lightFunc, 292);
QX_OFFSET(SectorTypeDefinition, lightInterval, 548);
QX_OFFSET(SectorTypeDefinition, colorFunc, 556);
QX_OFFSET(SectorTypeDefinition, colorInterval, 1324);
QX_OFFSET(SectorTypeDefinition, floorFunc, 1348);
QX_OFFSET(SectorTypeDefinition, floorScale, 1604);
QX_OFFSET(SectorTypeDefinition, floorOffset, 1608);
QX_OFFSET(SectorTypeDefinition, floorInterval, 1612);
QX_OFFSET(SectorTypeDefinition, ceilingFunc, 1620);
QX_OFFSET(SectorTypeDefinition, ceilingScale, 1876);
QX_OFFSET(SectorTypeDefinition, ceilingOffset, 1880);
QX_OFFSET(SectorTypeDefinition, ceilingInterval, 1884);
QX_SIZE(SectorTypeDefinition, 1892);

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
QX_LAYOUT_CHECK(NUM_DEFINITION_KINDS == 20, "twenty definition kinds");
QX_OFFSET(DefinitionDatabase, version, 0);
QX_OFFSET(DefinitionDatabase, modelPath, 4);
QX_OFFSET(DefinitionDatabase, modelFlags, 260);
QX_OFFSET(DefinitionDatabase, modelScale, 264);
QX_OFFSET(DefinitionDatabase, modelOffset, 268);
QX_OFFSET(DefinitionDatabase, counts, 272);
QX_OFFSET(DefinitionDatabase, flags, 432);
QX_OFFSET(DefinitionDatabase, things, 440);
QX_OFFSET(DefinitionDatabase, states, 448);
QX_OFFSET(DefinitionDatabase, sprites, 456);
QX_OFFSET(DefinitionDatabase, lights, 464);
QX_OFFSET(DefinitionDatabase, models, 472);
QX_OFFSET(DefinitionDatabase, sounds, 480);
QX_OFFSET(DefinitionDatabase, music, 488);
QX_OFFSET(DefinitionDatabase, mapInfos, 496);
QX_OFFSET(DefinitionDatabase, texts, 504);
QX_OFFSET(DefinitionDatabase, textureEnvs, 512);
QX_OFFSET(DefinitionDatabase, values, 520);
QX_OFFSET(DefinitionDatabase, details, 528);
QX_OFFSET(DefinitionDatabase, generators, 536);
QX_OFFSET(DefinitionDatabase, finales, 544);
QX_OFFSET(DefinitionDatabase, decorations, 552);
QX_OFFSET(DefinitionDatabase, reflections, 560);
QX_OFFSET(DefinitionDatabase, groups, 568);
QX_OFFSET(DefinitionDatabase, lineTypes, 576);
QX_OFFSET(DefinitionDatabase, sectorTypes, 584);
QX_SIZE(DefinitionDatabase, 592);

// ---- Definition queries of the game -------------------------------------
// Def_Get's query ids; 31 and 32 are also Def_Set's kinds.
typedef enum DefQuery {
    DEFQ_THING = 28,           // thing ID: its number, -1 none
    DEFQ_STATE = 29,           // state ID: its number, -1 none
    DEFQ_SPRITE = 30,          // sprite name: its number, -1 none
    DEFQ_SOUND = 31,           // sound ID: its number, -1 none
    DEFQ_MUSIC = 32,           // music ID: its number, -1 none
    DEFQ_MAP_INFO = 33,        // map ID: DefMapInfo
    DEFQ_TEXT = 34,            // text ID: const char * (escapes kept)
    DEFQ_VALUE = 35,           // value key: const char *
    DEFQ_LINE_TYPE = 36,       // line type number: LineTypeInfo
    DEFQ_SECTOR_TYPE = 37,     // sector type number: SectorTypeInfo
    DEFQ_FINALE_AFTER = 41,    // map ID: DefFinale of the finale after it
    DEFQ_FINALE_BEFORE = 42,   // map ID: DefFinale of the finale before it
    DEFQ_SOUND_FOR_LUMP = 45,  // lump name: the sound number, 0 none
    DEFQ_SOUND_LUMP_NAME = 46, // sound number: its lump name, DEF_LUMP_NAME_SIZE bytes
    DEFQ_FINALE = 53           // finale ID: const char * (the script)
} DefQuery;

// Def_Set's properties.
typedef enum DefProperty {
    DEFP_ID = 47,
    DEFP_LUMP = 48,
    DEFP_CD_TRACK = 49         // the track number passed in place of the pointer
} DefProperty;

// Queries that take a number pass it in place of the text.
#define DEF_NUMBER_ARG(n) ((const char *)(intptr_t)(n))
#define DEF_LUMP_NAME_SIZE 9

// Texts point into the database and stay valid until it is read again.
typedef struct DefMapInfo {
    const char *name;
    const char *author;
    int32_t music;       // number of the map's music ID, -1 none
    uint32_t flags;
    float ambient;
    float gravity;
    float parTime;
} DefMapInfo;
QX_OFFSET(DefMapInfo, name, 0);
QX_OFFSET(DefMapInfo, author, 8);
QX_OFFSET(DefMapInfo, music, 16);
QX_OFFSET(DefMapInfo, flags, 20);
QX_OFFSET(DefMapInfo, ambient, 24);
QX_OFFSET(DefMapInfo, gravity, 28);
QX_OFFSET(DefMapInfo, parTime, 32);
QX_SIZE(DefMapInfo, 40);

typedef struct DefFinale {
    const char *afterMap;
    const char *beforeMap;
    intptr_t game;       // the caller's; never written
    const char *script;
} DefFinale;
QX_OFFSET(DefFinale, afterMap, 0);
QX_OFFSET(DefFinale, beforeMap, 8);
QX_OFFSET(DefFinale, game, 16);
QX_OFFSET(DefFinale, script, 24);
QX_SIZE(DefFinale, 32);

// A line type with its names resolved: sounds, textures, the parameter-9
// thing and the integer parameters its class names (0 or -1 when missing,
// as each field says).
typedef struct LineTypeInfo {
    int32_t id;
    uint32_t flags;
    uint32_t flags2;
    uint32_t flags3;
    uint32_t lineClass;
    uint32_t actType;
    int32_t actCount;
    float actTime;
    int32_t actTag;
    int32_t aparm[10];   // 9 is a thing number, -1 none
    float tickerStart;
    float tickerEnd;
    int32_t tickerInterval;
    int32_t actSound;    // 0 none
    int32_t deactSound;
    int32_t evChain;
    int32_t actChain;
    int32_t deactChain;
    uint32_t wallSection;
    int32_t actTexture;  // 0 none
    int32_t deactTexture;
    const char *actMessage;
    const char *deactMessage;
    float texMoveAngle;
    float texMoveSpeed;
    int32_t iparm[QEF_LINE_IPARMS];
    float fparm[QEF_LINE_FPARMS];
    const char *sparm[QEF_LINE_SPARMS];
} LineTypeInfo;
QX_OFFSET(LineTypeInfo, id, 0);
QX_OFFSET(LineTypeInfo, lineClass, 16);
QX_OFFSET(LineTypeInfo, actTag, 32);
QX_OFFSET(LineTypeInfo, aparm, 36);
QX_OFFSET(LineTypeInfo, tickerStart, 76);
QX_OFFSET(LineTypeInfo, actSound, 88);
QX_OFFSET(LineTypeInfo, evChain, 96);
QX_OFFSET(LineTypeInfo, wallSection, 108);
QX_OFFSET(LineTypeInfo, actTexture, 112);
QX_OFFSET(LineTypeInfo, actMessage, 120);
QX_OFFSET(LineTypeInfo, deactMessage, 128);
QX_OFFSET(LineTypeInfo, texMoveAngle, 136);
QX_OFFSET(LineTypeInfo, iparm, 144);
QX_OFFSET(LineTypeInfo, fparm, 224);
QX_OFFSET(LineTypeInfo, sparm, 304);
QX_SIZE(LineTypeInfo, 344);

// A sector type with its ambient sound resolved (0 none).
typedef struct SectorTypeInfo {
    int32_t id;
    uint32_t flags;
    int32_t actTag;
    int32_t chain[QEF_SECTOR_CHAINS];
    uint32_t chainFlags[QEF_SECTOR_CHAINS];
    float start[QEF_SECTOR_CHAINS];
    float end[QEF_SECTOR_CHAINS];
    float interval[QEF_SECTOR_CHAINS][2];
    int32_t count[QEF_SECTOR_CHAINS];
    int32_t ambientSound;
    float ambientInterval[2];
    float texMoveAngle[2];
    float texMoveSpeed[2];
    float windAngle;
    float windSpeed;
    float verticalWind;
    float gravity;
    float friction;
    const char *lightFunc;
    int32_t lightInterval[2];
    const char *colorFunc[3];
    int32_t colorInterval[3][2];
    const char *floorFunc;
    float floorScale;
    float floorOffset;
    int32_t floorInterval[2];
    const char *ceilingFunc;
    float ceilingScale;
    float ceilingOffset;
    int32_t ceilingInterval[2];
} SectorTypeInfo;
QX_OFFSET(SectorTypeInfo, chain, 12);
QX_OFFSET(SectorTypeInfo, interval, 92);
QX_OFFSET(SectorTypeInfo, count, 132);
QX_OFFSET(SectorTypeInfo, ambientSound, 152);
QX_OFFSET(SectorTypeInfo, friction, 196);
QX_OFFSET(SectorTypeInfo, lightFunc, 200);
QX_OFFSET(SectorTypeInfo, lightInterval, 208);
QX_OFFSET(SectorTypeInfo, colorFunc, 216);
QX_OFFSET(SectorTypeInfo, colorInterval, 240);
QX_OFFSET(SectorTypeInfo, floorFunc, 264);
QX_OFFSET(SectorTypeInfo, floorInterval, 280);
QX_OFFSET(SectorTypeInfo, ceilingFunc, 288);
QX_OFFSET(SectorTypeInfo, ceilingInterval, 304);
QX_SIZE(SectorTypeInfo, 312);

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_DEFS_EXPORTS(X, P) \
    X(11, Def_Get) \
    X(12, Def_EvalFlags) \
    X(111, Def_Set) \
    X(155, QEF_Init) \
    X(156, QEF_Destroy) \
    X(157, QEF_ReadFile) \
    X(159, QEF_AddFlag) \
    X(160, QEF_AddThing) \
    X(161, QEF_AddState) \
    X(162, QEF_AddSprite) \
    X(163, QEF_AddLight) \
    X(164, QEF_AddModel) \
    X(165, QEF_AddSound) \
    X(166, QEF_AddMusic) \
    X(167, QEF_AddMapInfo) \
    X(168, QEF_AddText) \
    X(169, QEF_AddTextureEnv) \
    X(170, QEF_AddValue) \
    X(171, QEF_AddDetail) \
    X(172, QEF_AddGenerator) \
    X(173, QEF_AddSectorType) \
    X(174, QEF_AddLineType) \
    X(176, QEF_RemoveFlag) \
    X(177, QEF_RemoveThing) \
    X(178, QEF_RemoveState) \
    X(179, QEF_RemoveSprite) \
    X(180, QEF_RemoveLight) \
    X(181, QEF_RemoveModel) \
    X(182, QEF_RemoveSound) \
    X(183, QEF_RemoveMusic) \
    X(184, QEF_RemoveMapInfo) \
    X(185, QEF_RemoveText) \
    X(186, QEF_RemoveTextureEnv) \
    X(187, QEF_RemoveValue) \
    X(188, QEF_RemoveDetail) \
    X(189, QEF_RemoveGenerator) \
    X(190, QEF_RemoveSectorType) \
    X(191, QEF_RemoveLineType) \
    X(192, QEF_NewEntries) \
    X(193, QEF_NewEntry) \
    X(194, QEF_DelEntry) \
    X(195, QEF_DelArray) \
    /* end of list */

// The answer to a definition query (DefQuery): a number, or 1 when found
// and 0 when not, with the answer written to out; see DefQuery for what
// each takes and writes. Ids 33, 41, 42, 46 and 53 refuse a null out with
// a message and answer 0; other ids write nothing to a null out. Unknown
// ids answer 0.
QX_API int32_t Def_Get(int32_t id, const char *name, void *out);
// Changes a sound's lump (kind 31, DEFP_LUMP) or a music's ID, lump or CD
// track (kind 32); index -2 adds a music definition first and answers its
// index. Texts are cut to the field's width; a null text changes nothing.
// A sound or music index out of range is fatal; unknown kinds answer 0.
QX_API int32_t Def_Set(int32_t kind, int32_t index, int32_t property, const void *value);
// The OR of the values of the flag names in the text.
QX_API uint32_t Def_EvalFlags(const char *text);
// An empty database.
QX_API void QEF_Init(DefinitionDatabase *db);
// Frees every record and what it owns; a second call does nothing.
QX_API void QEF_Destroy(DefinitionDatabase *db);
// Reads a QEF file, through the virtual file layer, into the database; 1 on success.
QX_API int32_t QEF_ReadFile(DefinitionDatabase *db, const char *path);
// A new flag with its value; the new record's index.
QX_API int32_t QEF_AddFlag(DefinitionDatabase *db, const char *id, uint32_t value);
// A new thing with its defaults and the ID; the new record's index.
QX_API int32_t QEF_AddThing(DefinitionDatabase *db, const char *id);
// A new state with its defaults and the ID; the new record's index.
QX_API int32_t QEF_AddState(DefinitionDatabase *db, const char *id);
// A new sprite name; the new record's index.
QX_API int32_t QEF_AddSprite(DefinitionDatabase *db, const char *name);
// A new light of the state, with its defaults; the new record's index.
QX_API int32_t QEF_AddLight(DefinitionDatabase *db, const char *state);
// A new model of the sprite, with its defaults; the new record's index.
QX_API int32_t QEF_AddModel(DefinitionDatabase *db, const char *sprite);
// A new sound with its defaults and the ID; the new record's index.
QX_API int32_t QEF_AddSound(DefinitionDatabase *db, const char *id);
// A new music with its defaults and the ID; the new record's index.
QX_API int32_t QEF_AddMusic(DefinitionDatabase *db, const char *id);
// A new map info with its defaults and the ID; the new record's index.
QX_API int32_t QEF_AddMapInfo(DefinitionDatabase *db, const char *id);
// A new text with the ID; the new record's index.
QX_API int32_t QEF_AddText(DefinitionDatabase *db, const char *id);
// A new texture environment with the ID; the new record's index.
QX_API int32_t QEF_AddTextureEnv(DefinitionDatabase *db, const char *id);
// A new value with the key; the new record's index.
QX_API int32_t QEF_AddValue(DefinitionDatabase *db, const char *key);
// A new detail texture of the lump, with its defaults; the new record's index.
QX_API int32_t QEF_AddDetail(DefinitionDatabase *db, const char *lump);
// A new particle generator of the state, with its defaults; the new record's index.
QX_API int32_t QEF_AddGenerator(DefinitionDatabase *db, const char *state);
// A new sector type with the ID; the new record's index.
QX_API int32_t QEF_AddSectorType(DefinitionDatabase *db, int32_t id);
// A new line type with the ID; the new record's index.
QX_API int32_t QEF_AddLineType(DefinitionDatabase *db, int32_t id);
// Removes the flag of that index; later records move down.
QX_API void QEF_RemoveFlag(DefinitionDatabase *db, int32_t index);
// Removes the thing of that index; later records move down.
QX_API void QEF_RemoveThing(DefinitionDatabase *db, int32_t index);
// Removes the state of that index with what it owns; later records move down.
QX_API void QEF_RemoveState(DefinitionDatabase *db, int32_t index);
// Removes the sprite of that index; later records move down.
QX_API void QEF_RemoveSprite(DefinitionDatabase *db, int32_t index);
// Removes the light of that index; later records move down.
QX_API void QEF_RemoveLight(DefinitionDatabase *db, int32_t index);
// Removes the model of that index; later records move down.
QX_API void QEF_RemoveModel(DefinitionDatabase *db, int32_t index);
// Removes the sound of that index; later records move down.
QX_API void QEF_RemoveSound(DefinitionDatabase *db, int32_t index);
// Removes the music of that index; later records move down.
QX_API void QEF_RemoveMusic(DefinitionDatabase *db, int32_t index);
// Removes the map info of that index with what it owns; later records move down.
QX_API void QEF_RemoveMapInfo(DefinitionDatabase *db, int32_t index);
// Removes the text of that index with what it owns; later records move down.
QX_API void QEF_RemoveText(DefinitionDatabase *db, int32_t index);
// Removes the texture environment of that index with what it owns; later ones move down.
QX_API void QEF_RemoveTextureEnv(DefinitionDatabase *db, int32_t index);
// Removes the value of that index with what it owns; later records move down.
QX_API void QEF_RemoveValue(DefinitionDatabase *db, int32_t index);
// Removes the detail texture of that index; later records move down.
QX_API void QEF_RemoveDetail(DefinitionDatabase *db, int32_t index);
// Removes the generator of that index with what it owns; later records move down.
QX_API void QEF_RemoveGenerator(DefinitionDatabase *db, int32_t index);
// Removes the sector type of that index; later records move down.
QX_API void QEF_RemoveSectorType(DefinitionDatabase *db, int32_t index);
// Removes the line type of that index; later records move down.
QX_API void QEF_RemoveLineType(DefinitionDatabase *db, int32_t index);
// Appends n zeroed elements to a growable array; the first of them. Out of memory is fatal.
QX_API void *QEF_NewEntries(void **array, DefinitionCount *count, size_t elementSize, int32_t n);
// Appends one zeroed element to a growable array; the new element.
QX_API void *QEF_NewEntry(void **array, DefinitionCount *count, size_t elementSize);
// Removes the element of that index from a growable array; later elements move down.
QX_API void QEF_DelEntry(int32_t index, void **array, DefinitionCount *count, size_t elementSize);
// Frees a growable array and empties its count.
QX_API void QEF_DelArray(void **array, DefinitionCount *count);

#endif
