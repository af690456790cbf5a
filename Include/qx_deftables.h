// The runtime tables built from the definitions that the game reads through
// EngineLinks: sprite names, states, things and texts, each indexed by the
// number of the definition it comes from; and the game's action links.
#ifndef QX_DEFTABLES_H
#define QX_DEFTABLES_H

#include "qx_defs.h"

#ifdef __cplusplus
extern "C" {
#endif

// A game function named by a state's action. The engine only hands it on;
// the game calls it with its own arguments.
typedef void (*ActionFunction)(void);

// One row of the game's action table (game value GAME_VALUE_ACTION_LINKS);
// the table ends at the first row whose name is null.
typedef struct ActionLink {
    const char *name;
    ActionFunction function;
} ActionLink;
QX_OFFSET(ActionLink, function, 8);
QX_SIZE(ActionLink, 16);

typedef struct SpriteName {
    char name[5];
} SpriteName;
QX_SIZE(SpriteName, 5);

typedef struct SpriteNameTable {
    SpriteName *names;
    int32_t count;
    int32_t capacity;
} SpriteNameTable;
QX_OFFSET(SpriteNameTable, count, 8);
QX_OFFSET(SpriteNameTable, capacity, 12);
QX_SIZE(SpriteNameTable, 16);

struct ModelDef;

typedef struct State {
    int32_t sprite;         // sprite number, -1 when the sprite is not defined
    uint32_t flags;
    int32_t frame;
    int32_t tics;
    ActionFunction action;  // null when the game has no such action
    int32_t nextState;      // state number, -1 when not defined
    int32_t misc[3];
    struct ModelDef *model;           // the first model of the state; the model setup's
    LightDefinition *light;           // null when none
    GeneratorDefinition *generators;  // the first of the state's chain, null when none
} State;
QX_OFFSET(State, action, 16);
QX_OFFSET(State, nextState, 16 + sizeof(void *));
QX_OFFSET(State, misc, 20 + sizeof(void *));
QX_OFFSET(State, model, 32 + sizeof(void *));
QX_OFFSET(State, light, 32 + 2 * sizeof(void *));
QX_OFFSET(State, generators, 32 + 3 * sizeof(void *));
QX_LAYOUT_CHECK(sizeof(State) == 32 + 4 * sizeof(void *), "State size");

// States are state numbers and sounds sound numbers, 0 when not defined;
// speed, radius and height are FixedPoint.
typedef struct MobjInfo {
    int32_t editorNumber;
    int32_t spawnState;
    int32_t spawnHealth;
    int32_t seeState;
    int32_t seeSound;
    int32_t reactionTime;
    int32_t attackSound;
    int32_t painState;
    int32_t painChance;
    int32_t painSound;
    int32_t meleeState;
    int32_t missileState;
    int32_t crashState;
    int32_t deathState;
    int32_t xDeathState;
    int32_t deathSound;
    FixedPoint speed;
    FixedPoint radius;
    FixedPoint height;
    int32_t mass;
    int32_t damage;
    int32_t activeSound;
    uint32_t flags;
    uint32_t flags2;
    uint32_t flags3;
    int32_t raiseState;
    int32_t misc[4];
} MobjInfo;
QX_OFFSET(MobjInfo, deathSound, 60);
QX_OFFSET(MobjInfo, speed, 64);
QX_OFFSET(MobjInfo, activeSound, 84);
QX_OFFSET(MobjInfo, raiseState, 100);
QX_OFFSET(MobjInfo, misc, 104);
QX_LAYOUT_CHECK(sizeof(MobjInfo) == 120, "MobjInfo size");

// Texts with their escapes converted; null for an ID's later duplicates.
typedef struct TextTable {
    char **texts;
    int32_t count;
    int32_t capacity;
} TextTable;
QX_OFFSET(TextTable, count, 8);
QX_OFFSET(TextTable, capacity, 12);
QX_SIZE(TextTable, 16);

#ifdef __cplusplus
}
#endif

#endif
