// The game plug-in interface: the records the engine and the game exchange
// through GetGameAPI, the ids of the game's values, the engine's state
// notices and values, the players, and the plug-in hooks.
#ifndef QX_GAME_H
#define QX_GAME_H

#include "qx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ENGINE_VERSION_NUMBER 10801
#define MAXPLAYERS 16

// Records of other modules, known here by address only.
struct InputEvent;
struct MobjInfo;
struct State;
struct SpriteNameTable;
struct TextTable;
struct Thinker;
struct Mobj;
struct Vertex;
struct Seg;
struct Sector;
struct Subsector;
struct Node;
struct Line;
struct Side;
struct Polyobj;
struct PolyBlockLink;

// Handed to GetGameAPI. Every field after the first two is the address of
// an engine variable, so the game always sees its current value.
typedef struct EngineLinks {
    int32_t size;     // sizeof(EngineLinks)
    int32_t version;  // ENGINE_VERSION_NUMBER
    struct MobjInfo **thingTypes;
    struct State **states;
    struct SpriteNameTable *spriteNames;
    struct TextTable *texts;
    int32_t *validCount;
    FixedPoint *sightTopSlope;
    FixedPoint *sightBottomSlope;
    struct Thinker *thinkerCap;
    int32_t *numVertexes;
    int32_t *numSegs;
    int32_t *numSectors;
    int32_t *numSubsectors;
    int32_t *numNodes;
    int32_t *numLines;
    int32_t *numSides;
    // The map element arrays: the engine steps through them by the element
    // sizes the game declares in GameLinks.
    struct Vertex **vertexes;
    struct Seg **segs;
    struct Sector **sectors;
    struct Subsector **subsectors;
    struct Node **nodes;
    struct Line **lines;
    struct Side **sides;
    int16_t **blockmapLump;
    int16_t **blockmap;  // the lump's offset table: the lump plus 8 bytes
    int32_t *blockmapWidth;
    int32_t *blockmapHeight;
    FixedPoint *blockmapOriginX;
    FixedPoint *blockmapOriginY;
    uint8_t **rejectMatrix;
    struct PolyBlockLink ***polyBlockmap;
    struct Polyobj **polyobjs;
    int32_t *numPolyobjs;
} EngineLinks;
QX_OFFSET(EngineLinks, version, 4);
QX_OFFSET(EngineLinks, thingTypes, 8);
QX_OFFSET(EngineLinks, thinkerCap, 8 + 7 * sizeof(void *));
QX_OFFSET(EngineLinks, numPolyobjs, 8 + 31 * sizeof(void *));
QX_LAYOUT_CHECK(sizeof(EngineLinks) == 8 + 32 * sizeof(void *), "EngineLinks size");

// What playerNotify is told.
enum PlayerNotifyType {
    PLAYER_ARRIVED = 0,
    PLAYER_LEFT = 1,
    PLAYER_CHAT = 2,         // data: the chat text
    PACK_COMMANDS = 4,       // returns a buffer beginning with a 16-bit byte count
    UNPACK_COMMANDS = 5      // returns a buffer beginning with a 16-bit command count
};

// What sessionNotify is told.
enum SessionNotifyType {
    SESSION_HANDSHAKE = 0,  // parameter: the player
    SESSION_DEMO = 3        // parameter 0: the demo file ended; 1: stopped by command
};

// Returned by GetGameAPI. The engine keeps a zero-filled copy of the first
// size bytes, so a shorter record leaves the later slots null. Slots marked
// "required" are called without a null test.
typedef struct GameLinks {
    uint32_t size;  // sizeof the record the game fills
    void (*startEarly)(void);
    void (*startLate)(void);
    void (*stopGame)(void);
    void (*stateChanged)(int32_t change);  // required; EngineStateChange
    intptr_t (*getGameValue)(int32_t id);  // required; GameValueId
    void (*makeTicCommand)(void *ticCmd, float seconds);           // required
    void (*mergeTicCommand)(void *accumulated, const void *ticCmd);  // required
    void (*serverOpenNotice)(int32_t before);
    void (*serverCloseNotice)(int32_t before);
    void (*connectNotice)(int32_t before);  // required
    void (*disconnectNotice)(int32_t before);
    void *(*playerNotify)(int32_t player, int32_t type, void *data);       // required
    void (*sessionNotify)(int32_t type, int32_t parameter, void *data);    // required
    void (*receiveGamePacket)(int32_t sender, int32_t type, void *data,
                              int32_t length);  // required
    void (*runTic)(void);                                      // required
    int32_t (*privilegedResponder)(struct InputEvent *event);
    int32_t (*responder)(struct InputEvent *event);      // required
    int32_t (*lateResponder)(struct InputEvent *event);  // required
    void (*frameBegin)(void);
    void (*frameEnd)(void);
    void (*drawGame)(void);      // required
    void (*drawGameLate)(void);  // required
    void (*drawConsoleBackground)(int32_t *width, int32_t *height);
    void (*renderInitDone)(void);
    void (*mobjThinker)(void *thinker);  // compared, never called by the engine
    FixedPoint (*mobjFriction)(struct Mobj *mobj);
    int32_t ticCommandSize;
    int32_t vertexSize;
    int32_t segSize;
    int32_t sectorSize;
    int32_t subsectorSize;
    int32_t nodeSize;
    int32_t lineSize;
    int32_t sideSize;
    int32_t polyobjSize;
} GameLinks;
QX_OFFSET(GameLinks, startEarly, sizeof(void *));
QX_OFFSET(GameLinks, runTic, 15 * sizeof(void *));
QX_OFFSET(GameLinks, mobjFriction, 26 * sizeof(void *));
QX_OFFSET(GameLinks, ticCommandSize, 27 * sizeof(void *));
QX_OFFSET(GameLinks, polyobjSize, 27 * sizeof(void *) + 8 * 4);

typedef GameLinks *(*GetGameAPIFunc)(EngineLinks *links);

// The only ids the engine asks getGameValue for.
enum GameValueId {
    GAME_VALUE_VERSION_TEXT = 14,    // text
    GAME_VALUE_NAME = 27,            // text
    GAME_VALUE_WEAPON_X = 38,        // FixedPoint
    GAME_VALUE_WEAPON_Y = 39,        // FixedPoint
    GAME_VALUE_MOBJ_THINKER2 = 40,   // a second map-object thinker, or 0
    GAME_VALUE_MODE = 51,            // text
    GAME_VALUE_SETUP = 52,           // text
    GAME_VALUE_ACTION_LINKS = 0x4006  // the game's action functions by name
};

// The argument of stateChanged.
enum EngineStateChange {
    STATE_UPDATE_BEGIN = 11,
    STATE_UPDATE_END = 12,
    STATE_VIDEO_RESET_BEGIN = 43,
    STATE_VIDEO_RESET_END = 44,
    STATE_BEFORE_DEFINITIONS = 51
};

// Engine values read and written by id (QX_GetInteger, QX_SetInteger,
// QX_GetVariable, QX_SetVariable). 0 to 60 are rows of 32-bit values; the
// ids from 0x2000 up are handled one by one.
enum EngineValueId {
    EV_SCREEN_WIDTH,
    EV_SCREEN_HEIGHT,
    EV_NETGAME,
    EV_SERVER,
    EV_CLIENT,
    EV_ALLOW_FRAMES,
    EV_SKY_FLAT,
    EV_GAME_TIC,
    EV_VIEWWINDOW_X,
    EV_VIEWWINDOW_Y,
    EV_VIEWWINDOW_WIDTH,
    EV_VIEWWINDOW_HEIGHT,
    EV_VIEWPORT_WIDTH,
    EV_VIEWPORT_HEIGHT,
    EV_VIEW_X,
    EV_VIEW_Y,
    EV_VIEW_Z,
    EV_VIEW_OFFSET_X,
    EV_VIEW_OFFSET_Y,
    EV_VIEW_OFFSET_Z,
    EV_VIEW_ANGLE,
    EV_VIEW_ANGLE_OFFSET,
    EV_CONSOLE_PLAYER,
    EV_DISPLAY_PLAYER,
    EV_NONE_24,
    EV_TEX_MIPMAP,
    EV_TEX_FILTER_RAW,
    EV_VIDEO_WIDTH,
    EV_VIDEO_HEIGHT,
    EV_SKY_DETAIL,
    EV_SOUND_VOLUME,
    EV_MUSIC_VOLUME,
    EV_MOUSE_INVERSE_Y,
    EV_TEX_GAMMA,
    EV_QUERY_RESULT,
    EV_FULLBRIGHT,
    EV_LAST_RESULT,
    EV_CLIENT_GAME_READY,
    EV_OPEN_RANGE,
    EV_OPEN_TOP,
    EV_OPEN_BOTTOM,
    EV_LOW_FLOOR,
    EV_DEDICATED,
    EV_NO_VIDEO,
    EV_THING_DEF_COUNT,
    EV_GRAVITY,
    EV_CLIENT_GOT_FRAME,
    EV_DEMO_PLAYBACK,
    EV_SOUND_DEF_COUNT,
    EV_MUSIC_DEF_COUNT,
    EV_LUMP_COUNT,
    EV_GAME_WORD,
    EV_WEAPON_OFFSET_X,
    EV_WEAPON_OFFSET_Y,
    EV_WEAPON_SPEED,
    EV_CLIENT_MOVE_SCALE,
    EV_PAUSED,
    EV_WEAPON_HEIGHT_SCALE,
    EV_MONOCHROME_PATCHES,
    EV_TEXTURE_LAYOUT,
    EV_BIAS_EDITOR,
    EV_TABLE_SIZE,  // rows in the table

    EV_QUERY_TEXTURE_HEIGHT = 0x2000,
    EV_QUERY_TEXT = 0x2001,
    EV_SKY_FLAT_NAME = 0x4000,
    EV_TRANSLATION_TABLES = 0x4001,
    EV_SET_SPRITE = 0x4002,
    EV_TRACE = 0x4003,
    EV_TEXTURE_FLAG = 0x4004,
    EV_MAP_NAME = 0x4007,
    EV_MAP_AUTHOR = 0x4008,
    EV_MAP_MUSIC = 0x4009,
    EV_MAIN_WINDOW = 0x400B,
    EV_LIGHT_TEXTURE = 0x400C,
    EV_GAME_LINKS = 0x400D
};

// One weapon sprite of a player.
typedef struct PlayerSprite {
    struct State *state;  // null for none
    int32_t tics;
    float light;  // 0..1
    float alpha;  // 0..1
    float x, y;   // screen position used by a client
    int32_t flags;  // PSF_ bits
    int32_t positionState;  // 0 at rest, 1 up, 2 lowering, 3 raising
    int32_t offsetX, offsetY;
} PlayerSprite;

// Bits of PlayerSprite.flags.
enum PlayerSpriteFlag {
    PSF_DRAWN = 0x1  // drawn this frame, as a weapon model or a sprite
};

// Bits of Player.flags.
enum PlayerFlag {
    PF_FIX_ANGLES = 0x1,
    PF_FIX_POSITION = 0x4,
    PF_IGNORE_COORDS = 0x8,
    PF_CAMERA = 0x10,
    PF_LOCAL = 0x20,
    PF_FIX_MOMENTUM = 0x40
};

// One of the MAXPLAYERS records the engine and the game share.
typedef struct Player {
    struct Mobj *mobj;  // null when none
    FixedPoint viewZ;
    int32_t cameraOnFloor;
    int32_t reserved;
    float lookDir;  // -110..110
    int32_t extraLight;
    int32_t fixedColorMap;
    int32_t inGame;
    int32_t flags;  // PlayerFlag bits
    int32_t filter;
    BinAngle clientAngle;
    float clientLookDir;
    BinAngle lastAngle;
    PlayerSprite sprites[2];
    int32_t reserved2;
} Player;
QX_OFFSET(PlayerSprite, tics, sizeof(void *));
QX_OFFSET(Player, viewZ, sizeof(void *));
QX_OFFSET(Player, lastAngle, sizeof(void *) + 44);
QX_OFFSET(Player, sprites, sizeof(void *) + 48);

// The plug-in hooks: HOOK_TYPE_COUNT types of HOOK_SLOTS functions each.
enum HookType {
    HOOK_STARTUP = 0,   // after the console, the mappings and the key map exist
    HOOK_INIT_END = 1,  // at the end of start-up, before the main loop
    HOOK_DEFS = 2,      // the definitions are read, the runtime tables not yet built
    HOOK_TYPE3 = 3,     // never called by the engine
    HOOK_TYPE_COUNT = 4
};
#define HOOK_SLOTS 8
#define HOOK_EXCLUSIVE 0x1000000  // flag in the type of QX_AddHook and QX_RemoveHook

// Nonzero means success.
typedef int32_t (*HookFunction)(int32_t type, int32_t parameter, void *data);

#ifdef __cplusplus
}
#endif

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_GAME_EXPORTS(X, P) \
    X(1, QX_AddHook) \
    X(2, QX_RemoveHook) \
    X(3, QX_CallHooks) \
    X(4, QX_AddIWAD) \
    X(5, QX_AddStartupFile) \
    X(6, QX_SetConfigFile) \
    X(7, QX_SetDefsFile) \
    X(8, QX_GetInteger) \
    X(9, QX_SetInteger) \
    X(10, QX_GetPlayer) \
    X(13, QX_ClearKeyRepeat) \
    X(88, QX_GetFrameRate) \
    X(249, QX_SetVariable) \
    X(250, QX_GetVariable) \
    /* end of list */

// Adds a hook of the HookType (with HOOK_EXCLUSIVE or not); 1 on success.
QX_API int32_t QX_AddHook(int32_t type, HookFunction function);
// Removes a hook added with the same type and function; 1 on success.
QX_API int32_t QX_RemoveHook(int32_t type, HookFunction function);
// Runs the type's hooks: 0 when none succeeded, 1 when some did, 3 when all that ran did.
QX_API int32_t QX_CallHooks(int32_t type, int32_t parameter, void *data);
// The translated path joins the IWAD candidates; 0 when the list is full or the path too long.
QX_API int32_t QX_AddIWAD(const char *path);
// The translated path joins the start-up files; 0 when the list is full or the path too long.
QX_API int32_t QX_AddStartupFile(const char *path);
// Names the config file; a name too long is refused.
QX_API void QX_SetConfigFile(const char *name);
// Names the definitions file, under the base directory's "Defs/".
QX_API void QX_SetDefsFile(const char *name);
// An engine value (EngineValueId); ids that carry an address give it as an integer.
QX_API intptr_t QX_GetInteger(int32_t id);
// Sets an engine value; ids that carry an address take it as an integer.
QX_API void QX_SetInteger(int32_t id, intptr_t value);
// The record of player 0 to 15; null for other numbers.
QX_API Player *QX_GetPlayer(int32_t number);
// Forgets the keys held down, so none of them repeats.
QX_API void QX_ClearKeyRepeat(void);
// The frames per second measured last (every 2 seconds).
QX_API float QX_GetFrameRate(void);
// Sets EV_SKY_FLAT_NAME from the address; other ids are ignored.
QX_API void QX_SetVariable(int32_t id, void *address);
// The address of a writable engine value; null for the others.
QX_API void *QX_GetVariable(int32_t id);

#endif
