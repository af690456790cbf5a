// The engine's side of the game plug-in interface: the links exchange with
// the game, the engine-value table and the special values, the players and
// the plug-in hooks.
#include "core/qx_game.h"

#include "console/con_cmds.h"
#include "core/qx_loop.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "defs/def_lookup.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"
#include "map/p_maputil.h"
#include "map/p_mobj.h"
#include "map/p_sight.h"
#include "map/p_think.h"
#include "render/gl_main.h"
#include "render/gl_rawpatch.h"
#include "render/gl_fxtex.h"
#include "render/gl_sprite.h"
#include "render/r_main.h"
#include "render/r_setup.h"
#include "render/r_texture.h"
#include "render/rend_masked.h"
#include "render/rend_world.h"

#include <algorithm>
#include <cstring>

Player players[MAXPLAYERS];
int32_t worldPaused;
int32_t mapGravity = FRACUNIT;
int32_t clientWeaponSpeed = 6 * FRACUNIT;
int32_t clientMoveScale = FRACUNIT;
int32_t biasOutsideEditor = 1;
char skyFlatName[SKY_FLAT_NAME_LENGTH + 1] = "F_SKY";

static int32_t gameWord;       // EV_GAME_WORD: the game's own
static intptr_t queryResult;   // EV_QUERY_RESULT: the answer to the last query

// ---------------------------------------------------------------------------
// The links exchange

// One slot of GameLinks; required slots are called without a null test.
struct GameSlot {
    const char *name;
    size_t offset;
    size_t width;
    int required;
};

#define GAME_SLOT(field, required) \
    {#field, offsetof(GameLinks, field), sizeof(GameLinks::field), required}

static const GameSlot gameSlots[] = {
    GAME_SLOT(size, 0),
    GAME_SLOT(startEarly, 0),
    GAME_SLOT(startLate, 0),
    GAME_SLOT(stopGame, 0),
    GAME_SLOT(stateChanged, 1),
    GAME_SLOT(getGameValue, 1),
    GAME_SLOT(makeTicCommand, 1),
    GAME_SLOT(mergeTicCommand, 1),
    GAME_SLOT(serverOpenNotice, 0),
    GAME_SLOT(serverCloseNotice, 0),
    GAME_SLOT(connectNotice, 1),
    GAME_SLOT(disconnectNotice, 0),
    GAME_SLOT(playerNotify, 1),
    GAME_SLOT(sessionNotify, 1),
    GAME_SLOT(receiveGamePacket, 1),
    GAME_SLOT(runTic, 1),
    GAME_SLOT(privilegedResponder, 0),
    GAME_SLOT(responder, 1),
    GAME_SLOT(lateResponder, 1),
    GAME_SLOT(frameBegin, 0),
    GAME_SLOT(frameEnd, 0),
    GAME_SLOT(drawGame, 1),
    GAME_SLOT(drawGameLate, 1),
    GAME_SLOT(drawConsoleBackground, 0),
    GAME_SLOT(renderInitDone, 0),
    GAME_SLOT(mobjThinker, 0),
    GAME_SLOT(mobjFriction, 0),
    GAME_SLOT(ticCommandSize, 0),
    GAME_SLOT(vertexSize, 0),
    GAME_SLOT(segSize, 0),
    GAME_SLOT(sectorSize, 0),
    GAME_SLOT(subsectorSize, 0),
    GAME_SLOT(nodeSize, 0),
    GAME_SLOT(lineSize, 0),
    GAME_SLOT(sideSize, 0),
    GAME_SLOT(polyobjSize, 0),
};
static_assert(sizeof(gameSlots) / sizeof(gameSlots[0]) == 36, "GameLinks has 36 slots");

static int QX_SlotIsNull(const GameSlot &slot)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&gameLinks) + slot.offset;
    return std::all_of(bytes, bytes + slot.width, [](unsigned char b) { return b == 0; });
}

void QX_FillEngineLinks(EngineLinks *links)
{
    std::memset(links, 0, sizeof(*links));
    links->size = sizeof(*links);
    links->version = ENGINE_VERSION_NUMBER;
    links->thingTypes = &mobjInfoTable.items;
    links->states = &stateTable.items;
    links->spriteNames = &spriteNameTable;
    links->texts = &textTable;
    links->sightTopSlope = &topSlope;
    links->sightBottomSlope = &bottomSlope;
    links->validCount = &validCount;
    links->thinkerCap = &thinkerCap;
    links->numVertexes = &mapArrays[MAP_VERTEXES].count;
    links->numSegs = &mapArrays[MAP_SEGS].count;
    links->numSectors = &mapArrays[MAP_SECTORS].count;
    links->numSubsectors = &mapArrays[MAP_SUBSECTORS].count;
    links->numNodes = &mapArrays[MAP_NODES].count;
    links->numLines = &mapArrays[MAP_LINES].count;
    links->numSides = &mapArrays[MAP_SIDES].count;
    links->vertexes = (struct Vertex **)&mapArrays[MAP_VERTEXES].base;
    links->segs = (struct Seg **)&mapArrays[MAP_SEGS].base;
    links->sectors = (struct Sector **)&mapArrays[MAP_SECTORS].base;
    links->subsectors = (struct Subsector **)&mapArrays[MAP_SUBSECTORS].base;
    links->nodes = (struct Node **)&mapArrays[MAP_NODES].base;
    links->lines = (struct Line **)&mapArrays[MAP_LINES].base;
    links->sides = (struct Side **)&mapArrays[MAP_SIDES].base;
    links->blockmapLump = &blockmapLump;
    links->blockmap = &blockmap;
    links->blockmapWidth = &blockmapWidth;
    links->blockmapHeight = &blockmapHeight;
    links->blockmapOriginX = &blockmapOriginX;
    links->blockmapOriginY = &blockmapOriginY;
    links->rejectMatrix = &rejectMatrix;
    links->polyBlockmap = &polyBlockmap;
    links->polyobjs = (struct Polyobj **)&mapArrays[MAP_POLYOBJS].base;
    links->numPolyobjs = &mapArrays[MAP_POLYOBJS].count;
}

// The game's record sizes in MapElementKind order, each with the engine part
// that its records begin with.
struct ElementSize {
    const char *name;
    int32_t GameLinks::*declared;
    int32_t enginePart;
};

#define ELEMENT_SIZE(field, part) {#field, &GameLinks::field, (int32_t)sizeof(part)}

static const ElementSize elementSizes[NUM_MAP_ELEMENT_KINDS] = {
    ELEMENT_SIZE(vertexSize, Vertex),       ELEMENT_SIZE(segSize, Seg),
    ELEMENT_SIZE(sectorSize, Sector),       ELEMENT_SIZE(subsectorSize, Subsector),
    ELEMENT_SIZE(nodeSize, Node),           ELEMENT_SIZE(lineSize, Line),
    ELEMENT_SIZE(sideSize, Side),           ELEMENT_SIZE(polyobjSize, Polyobj),
};

int32_t QX_ExchangeLinks(GetGameAPIFunc getGameAPI)
{
    QX_FillEngineLinks(&engineLinks);
    std::memset(&gameLinks, 0, sizeof(gameLinks));
    const GameLinks *theirs = getGameAPI ? getGameAPI(&engineLinks) : nullptr;
    if (!theirs)
        return LINKS_NO_RECORD;
    size_t copied = std::min<size_t>(theirs->size, sizeof(gameLinks));
    std::memcpy(&gameLinks, theirs, copied);
    // A size that ends inside a slot would leave half an address there.
    for (const GameSlot &slot : gameSlots) {
        if (slot.offset + slot.width > copied)
            std::memset(reinterpret_cast<unsigned char *>(&gameLinks) + slot.offset, 0, slot.width);
    }
    int32_t sizes[NUM_MAP_ELEMENT_KINDS];
    for (int32_t kind = 0; kind < NUM_MAP_ELEMENT_KINDS; kind++)
        sizes[kind] = gameLinks.*elementSizes[kind].declared;
    return P_SetMapElementSizes(sizes) ? LINKS_TAKEN : LINKS_SMALL_RECORDS;
}

const char *QX_SmallRecordSize(int32_t *declared, int32_t *enginePart)
{
    for (const ElementSize &size : elementSizes) {
        if (gameLinks.*size.declared >= size.enginePart)
            continue;
        *declared = gameLinks.*size.declared;
        *enginePart = size.enginePart;
        return size.name;
    }
    return nullptr;
}

const char *QX_MissingGameFunction(void)
{
    for (const GameSlot &slot : gameSlots) {
        if (slot.required && QX_SlotIsNull(slot))
            return slot.name;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Engine values

static intptr_t QX_GameTic(void)
{
    return (int32_t)(sysTime * 35);
}

static intptr_t QX_LumpCount(void)
{
    return W_NumLumps();
}

static intptr_t QX_QueryResult(void)
{
    return queryResult;
}

// One row of the table. A null read address reads 0, a null write address
// ignores writes; compute stands in for a read address. A row of a console
// variable finds the variable's address by name.
struct EngineValue {
    int32_t *read;
    int32_t *write;
    intptr_t (*compute)(void);
    const char *variable;
    int writable;  // for a console variable
};

#define EV_READ(address) {address, nullptr, nullptr, nullptr, 0}
#define EV_READ_WRITE(address) {address, address, nullptr, nullptr, 0}
#define EV_COMPUTED(function) {nullptr, nullptr, function, nullptr, 0}
#define EV_CVAR_READ(name) {nullptr, nullptr, nullptr, name, 0}
#define EV_CVAR_READ_WRITE(name) {nullptr, nullptr, nullptr, name, 1}
#define EV_ABSENT {nullptr, nullptr, nullptr, nullptr, 0}

// Rows whose variable belongs to a module that does not exist yet are absent
// (the module that owns the variable is named) and read as 0 until then.
static const EngineValue engineValues[EV_TABLE_SIZE] = {
    EV_READ(&screenWidth),       // EV_SCREEN_WIDTH
    EV_READ(&screenHeight),      // EV_SCREEN_HEIGHT
    EV_ABSENT,                   // EV_NETGAME: network main
    EV_ABSENT,                   // EV_SERVER: network main
    EV_ABSENT,                   // EV_CLIENT: network main
    EV_ABSENT,                   // EV_ALLOW_FRAMES: server frames
    EV_READ(&skyFlatNum),        // EV_SKY_FLAT
    EV_COMPUTED(QX_GameTic),     // EV_GAME_TIC
    EV_READ(&viewWindowX),       // EV_VIEWWINDOW_X
    EV_READ(&viewWindowY),       // EV_VIEWWINDOW_Y
    EV_READ(&viewWindowWidth),   // EV_VIEWWINDOW_WIDTH
    EV_READ(&viewWindowHeight),  // EV_VIEWWINDOW_HEIGHT
    EV_READ(&viewpw),            // EV_VIEWPORT_WIDTH
    EV_READ(&viewph),            // EV_VIEWPORT_HEIGHT
    EV_READ(&viewX),             // EV_VIEW_X
    EV_READ(&viewY),             // EV_VIEW_Y
    EV_READ(&viewZ),             // EV_VIEW_Z
    EV_READ_WRITE(&viewOffsetX), // EV_VIEW_OFFSET_X
    EV_READ_WRITE(&viewOffsetY), // EV_VIEW_OFFSET_Y
    EV_READ_WRITE(&viewOffsetZ), // EV_VIEW_OFFSET_Z
    EV_READ((int32_t *)&viewAngle), // EV_VIEW_ANGLE
    EV_READ_WRITE((int32_t *)&viewAngleOffset), // EV_VIEW_ANGLE_OFFSET
    EV_ABSENT,                   // EV_CONSOLE_PLAYER: network main
    EV_ABSENT,                   // EV_DISPLAY_PLAYER: network main
    EV_ABSENT,                   // EV_NONE_24: no value
    EV_CVAR_READ("rend-tex-mipmap"),             // EV_TEX_MIPMAP
    EV_CVAR_READ("rend-tex-filter-raw"),         // EV_TEX_FILTER_RAW
    EV_CVAR_READ_WRITE("vid-res-x"),             // EV_VIDEO_WIDTH
    EV_CVAR_READ_WRITE("vid-res-y"),             // EV_VIDEO_HEIGHT
    EV_CVAR_READ("rend-sky-detail"),             // EV_SKY_DETAIL
    EV_CVAR_READ_WRITE("sound-volume"),          // EV_SOUND_VOLUME
    EV_CVAR_READ_WRITE("music-volume"),          // EV_MUSIC_VOLUME
    EV_CVAR_READ_WRITE("input-mouse-y-inverse"), // EV_MOUSE_INVERSE_Y
    EV_CVAR_READ("rend-tex-gamma"),              // EV_TEX_GAMMA
    EV_COMPUTED(QX_QueryResult), // EV_QUERY_RESULT
    EV_READ_WRITE(&levelFullBright), // EV_FULLBRIGHT
    EV_READ(&conLastResult),     // EV_LAST_RESULT
    EV_ABSENT,                   // EV_CLIENT_GAME_READY: client session
    EV_READ(&openRange),         // EV_OPEN_RANGE
    EV_READ(&openTop),           // EV_OPEN_TOP
    EV_READ(&openBottom),        // EV_OPEN_BOTTOM
    EV_READ(&lowFloor),          // EV_LOW_FLOOR
    EV_READ(&isDedicated),       // EV_DEDICATED
    EV_READ(&noVideo),           // EV_NO_VIDEO
    EV_READ(&qxDefs.counts[DK_THINGS].count),  // EV_THING_DEF_COUNT
    EV_READ_WRITE(&mapGravity),  // EV_GRAVITY
    EV_ABSENT,                   // EV_CLIENT_GOT_FRAME: client frames
    EV_ABSENT,                   // EV_DEMO_PLAYBACK: demos
    EV_READ(&qxDefs.counts[DK_SOUNDS].count),  // EV_SOUND_DEF_COUNT
    EV_READ(&qxDefs.counts[DK_MUSIC].count),   // EV_MUSIC_DEF_COUNT
    EV_COMPUTED(QX_LumpCount),   // EV_LUMP_COUNT
    EV_READ_WRITE(&gameWord),    // EV_GAME_WORD
    EV_READ_WRITE(&weaponOffsetX), // EV_WEAPON_OFFSET_X
    EV_READ_WRITE(&weaponOffsetY), // EV_WEAPON_OFFSET_Y
    EV_READ_WRITE(&clientWeaponSpeed),  // EV_WEAPON_SPEED
    EV_READ_WRITE(&clientMoveScale),    // EV_CLIENT_MOVE_SCALE
    EV_READ_WRITE(&worldPaused), // EV_PAUSED
    EV_READ_WRITE(&weaponHeightScale), // EV_WEAPON_HEIGHT_SCALE
    EV_READ_WRITE(&monochromePatches),  // EV_MONOCHROME_PATCHES
    EV_READ_WRITE(&textureLayout), // EV_TEXTURE_LAYOUT
    EV_READ(&biasOutsideEditor),  // EV_BIAS_EDITOR
};

static const EngineValue *QX_EngineValueRow(int32_t id)
{
    return id >= 0 && id < EV_TABLE_SIZE ? &engineValues[id] : nullptr;
}

// The integer behind a row of a console variable; null while it is not
// registered.
static int32_t *QX_VariableAddress(const EngineValue *row)
{
    CVar *var = row->variable ? Con_GetVariable(row->variable) : nullptr;
    return var && var->type == CVT_INT ? static_cast<int32_t *>(var->variable) : nullptr;
}

static int32_t *QX_ReadAddress(const EngineValue *row)
{
    return row->variable ? QX_VariableAddress(row) : row->read;
}

static int32_t *QX_WriteAddress(const EngineValue *row)
{
    if (row->variable)
        return row->writable ? QX_VariableAddress(row) : nullptr;
    return row->write;
}

static void QX_SetSkyFlatName(intptr_t value)
{
    const char *name = reinterpret_cast<const char *>(value);
    if (!name)
        return;
    std::memset(skyFlatName, 0, sizeof(skyFlatName));
    std::strncpy(skyFlatName, name, SKY_FLAT_NAME_LENGTH);
}

// A text of the current map information, 0 without one or when empty.
static intptr_t QX_MapInfoText(const char *text)
{
    return mapInfo && text[0] ? reinterpret_cast<intptr_t>(text) : 0;
}

static intptr_t QX_MapName(void)
{
    return mapInfo ? QX_MapInfoText(mapInfo->name) : 0;
}

static intptr_t QX_MapAuthor(void)
{
    return mapInfo ? QX_MapInfoText(mapInfo->author) : 0;
}

static intptr_t QX_MapMusic(void)
{
    return mapInfo ? Def_GetMusicNum(mapInfo->music) : -1;
}

static intptr_t QX_MainWindowValue(void)
{
    return reinterpret_cast<intptr_t>(mainWindow);
}

static intptr_t QX_GameLinksValue(void)
{
    return reinterpret_cast<intptr_t>(&gameLinks);
}

static intptr_t QX_TranslationTablesValue(void)
{
    return reinterpret_cast<intptr_t>(translationTables);
}

static intptr_t QX_LightTextureValue(void)
{
    return GL_DynamicLightTexture();
}

// The height of a wall texture as FixedPoint becomes the query result.
static void QX_QueryTextureHeight(intptr_t value)
{
    const CompositeTexture *texture = R_GetTexture((int32_t)value);
    queryResult = texture ? (intptr_t)texture->height << FRACBITS : 0;
}

// The ids from 0x2000 up. addressable: QX_GetVariable gives the same as get.
struct SpecialValue {
    int32_t id;
    intptr_t (*get)(void);
    void (*set)(intptr_t value);
    int addressable;
};

// Rows whose work belongs to a module that does not exist yet are absent
// (that module is named): they read as 0 and ignore writes until then.
static const SpecialValue specialValues[] = {
    {EV_QUERY_TEXTURE_HEIGHT, nullptr, QX_QueryTextureHeight, 0},
    {EV_QUERY_TEXT, nullptr, nullptr, 0},            // set 15: network driver
    {EV_SKY_FLAT_NAME, nullptr, QX_SetSkyFlatName, 0},
    {EV_TRANSLATION_TABLES, QX_TranslationTablesValue, nullptr, 1},
    {EV_SET_SPRITE, nullptr, GL_SetSpriteValue, 0},
    {EV_TRACE, nullptr, nullptr, 1},                 // get: position links
    {EV_TEXTURE_FLAG, nullptr, R_SetGlowFlag, 0},
    {EV_MAP_NAME, QX_MapName, nullptr, 1},
    {EV_MAP_AUTHOR, QX_MapAuthor, nullptr, 1},
    {EV_MAP_MUSIC, QX_MapMusic, nullptr, 0},
    {EV_MAIN_WINDOW, QX_MainWindowValue, nullptr, 1},
    {EV_LIGHT_TEXTURE, QX_LightTextureValue, nullptr, 0},
    {EV_GAME_LINKS, QX_GameLinksValue, nullptr, 1},
};

static const SpecialValue *QX_SpecialValue(int32_t id)
{
    for (const SpecialValue &special : specialValues) {
        if (special.id == id)
            return &special;
    }
    return nullptr;
}

intptr_t QX_GetInteger(int32_t id)
{
    if (const EngineValue *row = QX_EngineValueRow(id)) {
        if (row->compute)
            return row->compute();
        int32_t *read = QX_ReadAddress(row);
        return read ? *read : 0;
    }
    const SpecialValue *special = QX_SpecialValue(id);
    return special && special->get ? special->get() : 0;
}

void QX_SetInteger(int32_t id, intptr_t value)
{
    if (const EngineValue *row = QX_EngineValueRow(id)) {
        if (int32_t *write = QX_WriteAddress(row))
            *write = (int32_t)value;
        return;
    }
    const SpecialValue *special = QX_SpecialValue(id);
    if (special && special->set)
        special->set(value);
}

void *QX_GetVariable(int32_t id)
{
    if (const EngineValue *row = QX_EngineValueRow(id))
        return QX_WriteAddress(row);
    const SpecialValue *special = QX_SpecialValue(id);
    if (!special || !special->addressable)
        return nullptr;
    return reinterpret_cast<void *>(QX_GetInteger(id));
}

void QX_SetVariable(int32_t id, void *address)
{
    if (id == EV_SKY_FLAT_NAME)
        QX_SetSkyFlatName(reinterpret_cast<intptr_t>(address));
}

Player *QX_GetPlayer(int32_t number)
{
    return number >= 0 && number < MAXPLAYERS ? &players[number] : nullptr;
}

// ---------------------------------------------------------------------------
// Hooks

struct HookRow {
    int32_t exclusive;
    HookFunction slot[HOOK_SLOTS];
};

static HookRow hooks[HOOK_TYPE_COUNT];

// The row of a type argument with or without HOOK_EXCLUSIVE; null outside.
static HookRow *QX_HookRow(int32_t type)
{
    int32_t index = type & 0xFFFFFF;
    return index < HOOK_TYPE_COUNT ? &hooks[index] : nullptr;
}

int32_t QX_AddHook(int32_t type, HookFunction function)
{
    HookRow *row = QX_HookRow(type);
    if (!row || !function)
        return 0;
    if (type & HOOK_EXCLUSIVE) {
        *row = HookRow{};
        row->exclusive = 1;
    } else if (row->exclusive) {
        return 0;
    }
    for (HookFunction &slot : row->slot) {
        if (!slot) {
            slot = function;
            return 1;
        }
    }
    return 0;
}

int32_t QX_RemoveHook(int32_t type, HookFunction function)
{
    HookRow *row = QX_HookRow(type);
    if (!row || !function)
        return 0;
    for (HookFunction &slot : row->slot) {
        if (slot == function) {
            slot = nullptr;
            if (type & HOOK_EXCLUSIVE)
                row->exclusive = 0;
            return 1;
        }
    }
    return 0;
}

int32_t QX_CallHooks(int32_t type, int32_t parameter, void *data)
{
    if (type < 0 || type >= HOOK_TYPE_COUNT)
        return 0;
    int32_t ran = 0, succeeded = 0;
    for (int32_t i = 0; i < HOOK_SLOTS; i++) {
        // Read each time: a hook may add or remove hooks.
        HookFunction function = hooks[type].slot[i];
        if (!function)
            continue;
        ran++;
        if (function(type, parameter, data))
            succeeded++;
    }
    if (!succeeded)
        return 0;
    return succeeded == ran ? 3 : 1;
}

void QX_ClearHooks(void)
{
    std::memset(hooks, 0, sizeof(hooks));
}
