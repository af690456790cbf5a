// The explorer's current map: a map of the loaded data found by name, its
// lumps read into the game's records and published to the engine with their
// flat and texture numbers, the blockmap and the reject matrix loaded
// through the engine, the player spawned at player start 1, the map's
// things spawned standing still, and the renderer's setup run around them.
// The console command `explorer-map`.
#include "ex_local.h"
#include "ex_mapread.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#define EX_PLAYER_START 1   // the thing type of player start 1
#define EX_PLAYER_RADIUS (16 * FRACUNIT)
#define EX_PLAYER_HEIGHT (56 * FRACUNIT)
#define EX_VIEW_HEIGHT (41 * FRACUNIT)
#define EX_THING_MEDIUM 0x2        // placed on the medium skill
#define EX_THING_MULTIPLAYER 0x10  // only in network games
#define EX_DEATHMATCH_START 11

static ExplorerMap currentMap;
static ExplorerMap spareMap;  // the map before: its storage is read into again

// One buffer for each lump, kept from map to map and grown when a lump
// needs more.
struct ExLumpBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity;
};

static ExLumpBuffer lumpBuffers[EX_MAP_LUMPS];

//===========================================================================
// The lumps
//===========================================================================

// The lump numbers of the map's lumps: those after its marker, each with the
// name it must have.
static int32_t Ex_FindMapLumps(const char *name, int32_t numbers[EX_MAP_LUMPS])
{
    int32_t marker = engine.checkNumForName(name);
    if (marker < 0) {
        engine.message("explorer-map: There is no map %s.\n", name);
        return 0;
    }
    for (int32_t i = 0; i < EX_MAP_LUMPS; i++) {
        numbers[i] = marker + 1 + i;
        const LumpInfo *info = engine.getLumpInfo(numbers[i]);
        if (!info || strcasecmp(info->name, exMapLumpNames[i])) {
            engine.message("explorer-map: %s: lump %i after the marker is %s, not %s.\n", name,
                           i + 1, info ? info->name : "missing", exMapLumpNames[i]);
            return 0;
        }
    }
    return 1;
}

// The bytes of the lumps the game reads; REJECT and BLOCKMAP are left to
// the engine. The buffers are not cleared first: the read fills them.
static void Ex_ReadLumps(const int32_t numbers[EX_MAP_LUMPS], ExLumpSpan spans[EX_MAP_LUMPS])
{
    for (int32_t i = 0; i < EX_MAP_LUMPS; i++) {
        spans[i] = {nullptr, 0};
        if (i == EXL_REJECT || i == EXL_BLOCKMAP)
            continue;
        size_t length = (size_t)engine.lumpLength(numbers[i]);
        if (!length)
            continue;
        ExLumpBuffer &buffer = lumpBuffers[i];
        if (buffer.capacity < length) {
            buffer.bytes.reset(new uint8_t[length]);
            buffer.capacity = length;
        }
        engine.readLump(numbers[i], buffer.bytes.get());
        spans[i] = {buffer.bytes.get(), length};
    }
}

//===========================================================================
// The map in the engine
//===========================================================================

template <typename Engine, typename Record>
static void Ex_Publish(int32_t *count, Engine **array, std::vector<Record> &records)
{
    *count = (int32_t)records.size();
    *array = records.empty() ? nullptr : &records[0].engine;
}

// The counts and arrays through the addresses of EngineLinks.
static void Ex_PublishMap(ExplorerMap &map)
{
    EngineLinks *links = engine.links;
    Ex_Publish(links->numVertexes, links->vertexes, map.vertexes);
    Ex_Publish(links->numSegs, links->segs, map.segs);
    Ex_Publish(links->numSectors, links->sectors, map.sectors);
    Ex_Publish(links->numSubsectors, links->subsectors, map.subsectors);
    Ex_Publish(links->numNodes, links->nodes, map.nodes);
    Ex_Publish(links->numLines, links->lines, map.lines);
    Ex_Publish(links->numSides, links->sides, map.sides);
    *links->numPolyobjs = 0;
    *links->polyobjs = nullptr;
}

// Numbers of names, each name looked up once per map. A name of the map's
// records is eight bytes, zeros after its end: upper-cased, as one word, it
// is the key of a table with open addressing.
struct ExNumbers {
    struct Slot {
        uint64_t key;  // 0: empty (no name is empty)
        int16_t number;
    };
    std::vector<Slot> slots = std::vector<Slot>(256);
    size_t used = 0;
    bool emptyKnown = false;  // the empty name, which has no key
    int16_t emptyNumber = -1;
    int32_t (*lookup)(const char *name);

    explicit ExNumbers(int32_t (*lookup)(const char *name)) : lookup(lookup) {}

    // The bytes a to z as A to Z, all eight at once.
    static uint64_t UpperKey(const char name[EX_NAME_LENGTH + 1])
    {
        uint64_t word;
        std::memcpy(&word, name, sizeof(word));
        const uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        uint64_t low = word & ~highs;  // each byte below 128
        uint64_t fromA = low + (0x80 - 'a') * ones, pastZ = low + (0x80 - 'z' - 1) * ones;
        uint64_t lowerCase = fromA & ~pastZ & ~word & highs;
        return word ^ (lowerCase >> 2);  // 0x20 off each
    }

    Slot &Find(uint64_t key)
    {
        size_t mask = slots.size() - 1;
        size_t at = (size_t)((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
        while (slots[at].key && slots[at].key != key)
            at = (at + 1) & mask;
        return slots[at];
    }

    void Grow(void)
    {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot &slot : old) {
            if (slot.key)
                Find(slot.key) = slot;
        }
    }

    int16_t operator()(const char name[EX_NAME_LENGTH + 1])
    {
        uint64_t key = UpperKey(name);
        if (!key) {
            if (!emptyKnown)
                emptyNumber = Stored(lookup(name));
            emptyKnown = true;
            return emptyNumber;
        }
        Slot &slot = Find(key);
        if (slot.key)
            return slot.number;
        int16_t number = Stored(lookup(name));
        slot = {key, number};
        if (++used * 2 > slots.size())
            Grow();
        return number;
    }

    static int16_t Stored(int32_t number)
    {
        return number >= INT16_MIN && number <= INT16_MAX ? (int16_t)number : -1;
    }
};

// The flats of the sectors as lump numbers and the side textures as texture
// numbers (-1 for a name the data lacks, 0 for "-").
static void Ex_SetPictureNumbers(ExplorerMap &map)
{
    ExNumbers flats(engine.checkNumForName);
    ExNumbers textures(engine.checkTextureNumForName);
    for (ExSector &sector : map.sectors) {
        sector.engine.floorPic = flats(sector.floorFlat);
        sector.engine.ceilingPic = flats(sector.ceilingFlat);
    }
    for (ExSide &side : map.sides) {
        side.engine.topTexture = textures(side.topTexture);
        side.engine.bottomTexture = textures(side.bottomTexture);
        side.engine.midTexture = textures(side.midTexture);
    }
}

// Forgets the current map: its thinkers, its records and the map data of
// the zone. The records' storage becomes the spare.
static void Ex_ClearMap(void)
{
    engine.initThinkers();
    engine.getPlayer(0)->mobj = nullptr;
    std::swap(currentMap, spareMap);
    ExplorerMap none;
    Ex_PublishMap(none);
    engine.freeTags(TAG_MAP, TAG_MAP);
}

//===========================================================================
// The player
//===========================================================================

// The last one, as each player 1 start replaces the one before.
static const ExThing *Ex_PlayerStart(const ExplorerMap &map)
{
    const ExThing *start = nullptr;
    for (const ExThing &thing : map.things) {
        if (thing.type == EX_PLAYER_START)
            start = &thing;
    }
    return start;
}

static BinAngle Ex_DegreesToAngle(int16_t degrees)
{
    int64_t turn = ((int64_t)degrees % 360 + 360) % 360;
    return (BinAngle)((turn << 32) / 360);
}

// A map object of the type at the thing's place and facing, standing on
// the floor there, thinking and linked into its sector and cell.
static Mobj *Ex_SpawnMobj(const ExThing &thing, int32_t type, FixedPoint radius,
                          FixedPoint height, uint32_t flags)
{
    ExMobj *record = (ExMobj *)engine.calloc(sizeof(ExMobj), TAG_MAP, nullptr);
    Mobj &mobj = record->engine;
    mobj.x = thing.x * FRACUNIT;
    mobj.y = thing.y * FRACUNIT;
    mobj.angle = Ex_DegreesToAngle(thing.angle);
    mobj.subsector = engine.subsectorAtPoint(mobj.x, mobj.y);
    const Sector *sector = mobj.subsector->sector;
    mobj.z = mobj.floorZ = sector->floorHeight;
    mobj.ceilingZ = sector->ceilingHeight;
    mobj.radius = radius;
    mobj.height = height;
    mobj.flags = flags;
    mobj.type = type;
    mobj.thinker.function = Ex_MobjThinker;
    engine.addThinker(&mobj.thinker);
    engine.setThingPosition(&mobj, PTL_SECTOR_LIST | PTL_BLOCK_RING);
    return &mobj;
}

// Player 0's map object at the start.
static Mobj *Ex_SpawnPlayer(const ExThing &start)
{
    Mobj *mobj =
        Ex_SpawnMobj(start, Ex_PlayerThingType(), EX_PLAYER_RADIUS, EX_PLAYER_HEIGHT, MF_SOLID);
    Player *player = engine.getPlayer(0);
    player->mobj = mobj;
    player->viewZ = mobj->z + EX_VIEW_HEIGHT;
    player->clientAngle = mobj->angle;
    player->lookDir = player->clientLookDir = 0;
    mobj->player = player;
    return mobj;
}

//===========================================================================
// The map's things
//===========================================================================

// Player and deathmatch starts are places, not things.
static bool Ex_IsStartSpot(int16_t type)
{
    return (type >= 1 && type <= 4) || type == EX_DEATHMATCH_START;
}

static bool Ex_IsSpawned(const ExThing &thing)
{
    return !Ex_IsStartSpot(thing.type) && (thing.flags & EX_THING_MEDIUM) &&
           !(thing.flags & EX_THING_MULTIPLAYER);
}

// The thing numbers of the defined editor numbers; the first definition of
// a number wins.
static std::unordered_map<int32_t, int32_t> Ex_ThingTypesByEditorNumber(void)
{
    std::unordered_map<int32_t, int32_t> types;
    const MobjInfo *infos = *engine.links->thingTypes;
    int32_t count = (int32_t)engine.getInteger(EV_THING_DEF_COUNT);
    for (int32_t i = 0; infos && i < count; i++) {
        if (infos[i].editorNumber > 0)
            types.emplace(infos[i].editorNumber, i);
    }
    return types;
}

// A thing of its definition in its spawn state, showing the state's
// sprite and frame.
static void Ex_SpawnThing(const ExThing &thing, int32_t type)
{
    const MobjInfo &info = (*engine.links->thingTypes)[type];
    Mobj *mobj = Ex_SpawnMobj(thing, type, info.radius, info.height, info.flags);
    State *state = &(*engine.links->states)[info.spawnState];
    mobj->state = state;
    mobj->sprite = state->sprite;
    mobj->frame = state->frame;
    mobj->tics = state->tics;
}

// Every thing of the medium skill whose editor number is defined; the
// count spawned.
static int32_t Ex_SpawnThings(const ExplorerMap &map)
{
    std::unordered_map<int32_t, int32_t> types = Ex_ThingTypesByEditorNumber();
    int32_t spawned = 0;
    for (const ExThing &thing : map.things) {
        auto found = types.find(thing.type);
        if (found == types.end() || !Ex_IsSpawned(thing))
            continue;
        Ex_SpawnThing(thing, found->second);
        spawned++;
    }
    return spawned;
}

void Ex_MobjThinker(Thinker *thinker)
{
    ((ExMobj *)thinker)->age++;
}

//===========================================================================
// Loading
//===========================================================================

static void Ex_StartPlayer(const char *name)
{
    const ExplorerMap &map = currentMap;
    engine.message("explorer-map: %s: %zu vertexes, %zu lines, %zu sectors, %zu things.\n", name,
                   map.vertexes.size(), map.lines.size(), map.sectors.size(), map.things.size());
    const ExThing *start = Ex_PlayerStart(map);
    if (!start) {
        engine.message("explorer-map: %s has no player 1 start; nobody is spawned.\n", name);
        return;
    }
    const Mobj *mobj = Ex_SpawnPlayer(*start);
    engine.message("explorer-map: The player starts at (%i, %i) as map object %i.\n",
                   start->x, start->y, mobj->thinker.id);
}

static void Ex_StartThings(const char *name)
{
    int32_t spawned = Ex_SpawnThings(currentMap);
    engine.message("explorer-map: %s: %i things are spawned.\n", name, spawned);
}

int32_t Ex_LoadMap(const char *name)
{
    int32_t numbers[EX_MAP_LUMPS];
    if (!Ex_FindMapLumps(name, numbers))
        return 0;
    ExLumpSpan spans[EX_MAP_LUMPS];
    Ex_ReadLumps(numbers, spans);
    std::string error;
    if (!Ex_ReadMap(spans, &spareMap, &error)) {
        engine.message("explorer-map: %s is refused: %s.\n", name, error.c_str());
        return 0;
    }
    engine.levelChange();
    Ex_StartMapMusic(name);
    Ex_ClearMap();  // the map just read is now the current one
    Ex_SetPictureNumbers(currentMap);
    Ex_PublishMap(currentMap);
    engine.loadBlockMap(numbers[EXL_BLOCKMAP]);
    engine.loadReject(numbers[EXL_REJECT]);
    Ex_ShowMapDefinitions(name, currentMap);
    engine.levelSetup(name, RSF_MAP_LINKS);
    Ex_StartPlayer(name);
    Ex_StartThings(name);
    engine.levelSetup(name, RSF_POLYGONS | RSF_SKYFIX | RSF_REVERB);
    engine.levelSetup(name, RSF_FINISH);
    return 1;
}

static int32_t Ex_MapCommand(int32_t argc, char **argv)
{
    if (argc != 2) {
        engine.message("Usage: %s (map)\n", argv[0]);
        return 0;
    }
    return Ex_LoadMap(argv[1]);
}

static const CCmd mapCommand = {"explorer-map", Ex_MapCommand,
                                "Starts a map of the loaded data, as MAP01 or E1M1."};

void Ex_RegisterMapCommand(void)
{
    engine.addCommand(&mapCommand);
}
