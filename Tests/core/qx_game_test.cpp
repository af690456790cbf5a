// The game plug-in interface: the links exchange with records of every
// size, the slots the engine relies on, the hooks, the engine values and
// the players.
#include "core/qx_game.h"

#include "console/con_session.h"

#include "core/qx_loop.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "map/p_blockmap.h"
#include "map/p_maps.h"
#include "map/p_think.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The links exchange

void GameNothing(void) {}
// The stubs have empty bodies because the tests look at which address a slot holds, not at what a
// call does.
void GameState(int32_t) {}
intptr_t GameValue(int32_t)
{
    return 0;
}
void GameMake(void *, float) {}
void GameMerge(void *, const void *) {}
void GameNotice(int32_t) {}
void *GamePlayer(int32_t, int32_t, void *)
{
    return nullptr;
}
void GameSession(int32_t, int32_t, void *) {}
void GamePacket(int32_t, int32_t, void *, int32_t) {}
int32_t GameRespond(InputEvent *)
{
    return 0;
}

// Every slot filled, with a tail of 0xEE bytes after the record.
struct FullRecord {
    GameLinks links;
    // Backs the largest size a test declares, sizeof(GameLinks) + 56, so a copy that wrongly took
    // the whole declared size would still read inside this record.
    unsigned char tail[64];
};

// The size argument is only what the record claims: the slots are filled whatever it says. That is
// how a test can declare a short record and see whether the exchange goes by the size or by the
// contents.
FullRecord MakeFullRecord(uint32_t size)
{
    FullRecord record;
    // Filled before the slots are set, so a byte that no assignment below reaches is 0xEE and not
    // zero. A zero found in the copy then comes from the exchange.
    std::memset(&record, 0xEE, sizeof(record));
    GameLinks &g = record.links;
    g.size = size;
    g.startEarly = g.startLate = g.stopGame = g.frameBegin = g.frameEnd = GameNothing;
    g.runTic = g.drawGame = g.drawGameLate = g.renderInitDone = GameNothing;
    g.stateChanged = GameState;
    g.getGameValue = GameValue;
    g.makeTicCommand = GameMake;
    g.mergeTicCommand = GameMerge;
    g.serverOpenNotice = g.serverCloseNotice = g.connectNotice = g.disconnectNotice = GameNotice;
    g.playerNotify = GamePlayer;
    g.sessionNotify = GameSession;
    g.receiveGamePacket = GamePacket;
    g.privilegedResponder = g.responder = g.lateResponder = GameRespond;
    // These three stay null in the otherwise full record, which makes each exchange of it also a
    // check that they are not required.
    g.drawConsoleBackground = nullptr;
    g.mobjThinker = nullptr;
    g.mobjFriction = nullptr;
    g.ticCommandSize = 12;
    // Each record holds the engine part and some of the game's own.
    g.vertexSize = sizeof(Vertex) + 8;
    g.segSize = sizeof(Seg) + 8;
    g.sectorSize = sizeof(Sector) + 16;
    g.subsectorSize = sizeof(Subsector) + 8;
    g.nodeSize = sizeof(Node) + 4;
    g.lineSize = sizeof(Line) + 8;
    g.sideSize = sizeof(Side) + 24;
    g.polyobjSize = sizeof(Polyobj);
    return record;
}

// ReturnRecord hands out a pointer to this, so it has to outlive the exchange. No fixture resets
// it: a test fills it before each exchange whose contents matter.
FullRecord returned;
EngineLinks *passedLinks;

// Plays the game's entry point: notes the engine record it was given and answers with whatever the
// test last put in returned.
GameLinks *ReturnRecord(EngineLinks *links)
{
    passedLinks = links;
    return &returned.links;
}

GameLinks *ReturnNull(EngineLinks *)
{
    return nullptr;
}

// A count of 0 gives true, which the full-size cases rely on: they have no bytes left over to be
// zero.
bool BytesAreZero(const void *start, size_t count)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(start);
    for (size_t i = 0; i < count; i++) {
        if (bytes[i])
            return false;
    }
    return true;
}

// An exchange writes the process-wide gameLinks and mapArrays. Both are cleared after each test so
// that the next one starts without the old slots, and without a base that points into a local
// array of a finished test.
class GameLinksTest : public testing::Test {
protected:
    void TearDown() override
    {
        std::memset(&gameLinks, 0, sizeof(gameLinks));
        for (MapElementArray &array : mapArrays)
            array = {};
    }
};

TEST_F(GameLinksTest, TheGameGetsTheEngineRecord)
{
    returned = MakeFullRecord(sizeof(GameLinks));
    EXPECT_EQ(QX_ExchangeLinks(ReturnRecord), LINKS_TAKEN);
    // An ASSERT, since the checks after it read engineLinks and mean something only if that is the
    // record the game received.
    ASSERT_EQ(passedLinks, &engineLinks);
    EXPECT_EQ(engineLinks.size, (int32_t)sizeof(EngineLinks));
    EXPECT_EQ(engineLinks.version, ENGINE_VERSION_NUMBER);
    // The literal pins the value that games see: a change of ENGINE_VERSION_NUMBER passes the line
    // above but fails here.
    EXPECT_EQ(engineLinks.version, 10801);
}

TEST_F(GameLinksTest, TheEngineRecordPointsAtTheMapVariables)
{
    returned = MakeFullRecord(sizeof(GameLinks));
    QX_ExchangeLinks(ReturnRecord);
    // The record holds the addresses of the engine's variables, not their values, so these compare
    // pointers. A game that keeps the record sees later changes of the variables.
    const EngineLinks &e = engineLinks;
    EXPECT_EQ(e.validCount, &validCount);
    EXPECT_EQ(e.thinkerCap, &thinkerCap);
    EXPECT_EQ(e.blockmapLump, &blockmapLump);
    EXPECT_EQ(e.blockmap, &blockmap);
    EXPECT_EQ(e.blockmapWidth, &blockmapWidth);
    EXPECT_EQ(e.blockmapHeight, &blockmapHeight);
    EXPECT_EQ(e.blockmapOriginX, &blockmapOriginX);
    EXPECT_EQ(e.blockmapOriginY, &blockmapOriginY);
    EXPECT_EQ(e.rejectMatrix, &rejectMatrix);
    EXPECT_EQ(e.polyBlockmap, &polyBlockmap);

    // The array links point to different element types. Taking them as const void * lets one table
    // and one loop cover the eight kinds.
    struct ArrayLink {
        MapElementKind kind;
        const int32_t *count;
        const void *array;
    };
    const ArrayLink arrays[] = {
        {MAP_VERTEXES, e.numVertexes, e.vertexes},
        {MAP_SEGS, e.numSegs, e.segs},
        {MAP_SECTORS, e.numSectors, e.sectors},
        {MAP_SUBSECTORS, e.numSubsectors, e.subsectors},
        {MAP_NODES, e.numNodes, e.nodes},
        {MAP_LINES, e.numLines, e.lines},
        {MAP_SIDES, e.numSides, e.sides},
        {MAP_POLYOBJS, e.numPolyobjs, e.polyobjs},
    };
    // Both addresses must be fields of the same mapArrays entry, or a count set by the game would
    // belong to another kind's array.
    for (const ArrayLink &link : arrays) {
        EXPECT_EQ(link.count, &mapArrays[link.kind].count) << link.kind;
        EXPECT_EQ(link.array, &mapArrays[link.kind].base) << link.kind;
    }
}

TEST_F(GameLinksTest, AMapPublishedThroughTheLinksIsSteppedByTheGameSizes)
{
    returned = MakeFullRecord(sizeof(GameLinks));
    ASSERT_EQ(QX_ExchangeLinks(ReturnRecord), LINKS_TAKEN);
    // The game's sector begins with the engine's part and adds 16 bytes of its own, the size
    // MakeFullRecord declares. The engine part has to come first, because a pointer to the element
    // is used as a pointer to Sector.
    struct GameSector {
        Sector engine;
        int64_t game[2];
    };
    // Padding inside GameSector would make the real step differ from the declared one, and the
    // index checks below would then fail for a reason that has nothing to do with the engine.
    static_assert(sizeof(GameSector) == sizeof(Sector) + 16, "the declared sector size");
    GameSector sectors[3] = {};
    for (int32_t i = 0; i < 3; i++)
        sectors[i].engine.lightLevel = (int16_t)(100 + i);
    *engineLinks.sectors = &sectors[0].engine;
    *engineLinks.numSectors = 3;
    ASSERT_EQ(P_MapCount(MAP_SECTORS), 3);
    // Element 2 lies 2 * (sizeof(Sector) + 16) bytes from the base. Stepping by sizeof(Sector)
    // alone would land 32 bytes short of it.
    EXPECT_EQ(P_Sector(2), &sectors[2].engine);
    EXPECT_EQ(P_Sector(2)->lightLevel, 102);
    // The way back from an address to an index has to use the same declared step: one whole
    // GameSector from the base is index 1.
    EXPECT_EQ(P_MapElementIndex(MAP_SECTORS, &sectors[1]), 1);
}

TEST_F(GameLinksTest, MapRecordsSmallerThanTheEnginePartsAreRefused)
{
    struct Case {
        const char *name;
        // A pointer to member, so that the loop can shrink one size field of a fresh record and
        // leave the other seven large enough.
        int32_t GameLinks::*size;
        int32_t enginePart;
    };
    const Case cases[] = {
        {"vertexSize", &GameLinks::vertexSize, sizeof(Vertex)},
        {"segSize", &GameLinks::segSize, sizeof(Seg)},
        {"sectorSize", &GameLinks::sectorSize, sizeof(Sector)},
        {"subsectorSize", &GameLinks::subsectorSize, sizeof(Subsector)},
        {"nodeSize", &GameLinks::nodeSize, sizeof(Node)},
        {"lineSize", &GameLinks::lineSize, sizeof(Line)},
        {"sideSize", &GameLinks::sideSize, sizeof(Side)},
        {"polyobjSize", &GameLinks::polyobjSize, sizeof(Polyobj)},
    };
    for (const Case &c : cases) {
        // Exactly the engine part is enough.
        returned = MakeFullRecord(sizeof(GameLinks));
        // Sets the limit itself: the comparison must accept a size equal to the engine part, as
        // with a game that adds nothing to a record.
        returned.links.*c.size = c.enginePart;
        EXPECT_EQ(QX_ExchangeLinks(ReturnRecord), LINKS_TAKEN) << c.name;
        int32_t declared = -1, part = -1;
        EXPECT_EQ(QX_SmallRecordSize(&declared, &part), nullptr) << c.name;

        // One byte less refuses them all: the sizes taken before stay.
        const int32_t takenSector = mapArrays[MAP_SECTORS].size;
        returned.links.*c.size = c.enginePart - 1;
        EXPECT_EQ(QX_ExchangeLinks(ReturnRecord), LINKS_SMALL_RECORDS) << c.name;
        // The sectorSize row is the telling one: the size taken is sizeof(Sector) and the refused
        // record declares one byte less, so a partly applied record would show here.
        EXPECT_EQ(mapArrays[MAP_SECTORS].size, takenSector) << c.name;
        EXPECT_STREQ(QX_SmallRecordSize(&declared, &part), c.name);
        EXPECT_EQ(declared, c.enginePart - 1) << c.name;
        EXPECT_EQ(part, c.enginePart) << c.name;
        EXPECT_EQ(gameLinks.runTic, GameNothing) << c.name;  // the record itself is kept
    }
}

TEST_F(GameLinksTest, TheSizesTakenAreTheDeclaredOnes)
{
    returned = MakeFullRecord(sizeof(GameLinks));
    ASSERT_EQ(QX_ExchangeLinks(ReturnRecord), LINKS_TAKEN);
    const GameLinks &g = returned.links;
    // Indexed by MapElementKind in the loop below, so the order here must follow that enum and not
    // the order of the fields in GameLinks.
    const int32_t declared[NUM_MAP_ELEMENT_KINDS] = {
        g.vertexSize, g.segSize, g.sectorSize, g.subsectorSize,
        g.nodeSize,   g.lineSize, g.sideSize,  g.polyobjSize};
    for (int32_t kind = 0; kind < NUM_MAP_ELEMENT_KINDS; kind++)
        EXPECT_EQ(mapArrays[kind].size, declared[kind]) << kind;

    // A record that ends before the sizes declares none.
    returned = MakeFullRecord(offsetof(GameLinks, vertexSize));
    EXPECT_EQ(QX_ExchangeLinks(ReturnRecord), LINKS_SMALL_RECORDS);
    int32_t size = -1, part = -1;
    // The copy stops right before vertexSize, so that field is 0 in gameLinks and below the engine
    // part. It is the one reported although other sizes are missing too.
    EXPECT_STREQ(QX_SmallRecordSize(&size, &part), "vertexSize");
    EXPECT_EQ(size, 0);
}

struct SizeCase {
    const char *name;
    size_t size;
    size_t keptBytes;  // the copy holds the record up to here, then zeros
};

TEST_F(GameLinksTest, OnlyWholeSlotsOfTheDeclaredSizeAreCopied)
{
    const size_t whole = sizeof(GameLinks);
    const size_t runTic = offsetof(GameLinks, runTic);
    // The sizes are picked around slot borders. With pointers of 8 bytes, runTic + 4 ends in the
    // middle of the slot, and half a pointer must not be copied: the kept part ends at runTic. In
    // the same way 2 bytes of the 4 of vertexSize count as none.
    const SizeCase cases[] = {
        {"the full record", whole, whole},
        {"a larger record: the tail stays out", whole + 56, whole},
        {"a record that ends before runTic", runTic, runTic},
        {"a size inside the runTic slot", runTic + 4, runTic},
        {"a size inside the first sizes", offsetof(GameLinks, vertexSize) + 2,
         offsetof(GameLinks, vertexSize)},
        {"the size field alone", sizeof(uint32_t), sizeof(uint32_t)},
        {"no size", 0, 0},
    };
    for (const SizeCase &c : cases) {
        returned = MakeFullRecord((uint32_t)c.size);
        // Old contents that are not zero: bytes past the kept part can pass the zero test only if
        // the exchange clears them itself.
        std::memset(&gameLinks, 0x55, sizeof(gameLinks));
        QX_ExchangeLinks(ReturnRecord);
        // The size field is part of the comparison, so a larger record keeps its declared size in
        // the copy although its tail is left out. For "no size" this compares 0 bytes and the zero
        // test covers the whole record.
        EXPECT_EQ(std::memcmp(&gameLinks, &returned.links, c.keptBytes), 0) << c.name;
        EXPECT_TRUE(BytesAreZero(reinterpret_cast<char *>(&gameLinks) + c.keptBytes,
                                 whole - c.keptBytes))
            << c.name;
    }
}

TEST_F(GameLinksTest, AShortRecordLeavesTheLaterSlotsNull)
{
    returned = MakeFullRecord(offsetof(GameLinks, runTic));
    QX_ExchangeLinks(ReturnRecord);
    // This slot lies before runTic in the record and so survives the cut.
    EXPECT_EQ(gameLinks.receiveGamePacket, GamePacket);
    EXPECT_EQ(gameLinks.runTic, nullptr);
    EXPECT_EQ(gameLinks.responder, nullptr);
    EXPECT_EQ(gameLinks.ticCommandSize, 0);
    EXPECT_EQ(gameLinks.polyobjSize, 0);
    EXPECT_STREQ(QX_MissingGameFunction(), "runTic");
}

TEST_F(GameLinksTest, ANullRecordLeavesEverySlotNull)
{
    std::memset(&gameLinks, 0x55, sizeof(gameLinks));
    EXPECT_EQ(QX_ExchangeLinks(ReturnNull), 0);
    EXPECT_TRUE(BytesAreZero(&gameLinks, sizeof(gameLinks)));
    // With nothing filled in, the first function in the order of the check is the one named.
    EXPECT_STREQ(QX_MissingGameFunction(), "stateChanged");
}

TEST_F(GameLinksTest, EachSlotCalledWithoutANullTestIsRequired)
{
    returned = MakeFullRecord(sizeof(GameLinks));
    QX_ExchangeLinks(ReturnRecord);
    // A full record lacks nothing, which shows that the table below starts from a state where the
    // function returns null.
    EXPECT_EQ(QX_MissingGameFunction(), nullptr);

    struct Required {
        const char *name;
        size_t offset;
    };
    const Required required[] = {
        {"stateChanged", offsetof(GameLinks, stateChanged)},
        {"getGameValue", offsetof(GameLinks, getGameValue)},
        {"makeTicCommand", offsetof(GameLinks, makeTicCommand)},
        {"mergeTicCommand", offsetof(GameLinks, mergeTicCommand)},
        {"connectNotice", offsetof(GameLinks, connectNotice)},
        {"playerNotify", offsetof(GameLinks, playerNotify)},
        {"sessionNotify", offsetof(GameLinks, sessionNotify)},
        {"receiveGamePacket", offsetof(GameLinks, receiveGamePacket)},
        {"runTic", offsetof(GameLinks, runTic)},
        {"responder", offsetof(GameLinks, responder)},
        {"lateResponder", offsetof(GameLinks, lateResponder)},
        {"drawGame", offsetof(GameLinks, drawGame)},
        {"drawGameLate", offsetof(GameLinks, drawGameLate)},
    };
    for (const Required &slot : required) {
        // Brings back the slot that the pass before cleared. Exactly one required slot is then
        // null, and the name returned must be that one whatever the order of the check.
        QX_ExchangeLinks(ReturnRecord);
        // Cleared by offset because the slots have different function types. This counts on a slot
        // being as wide as void * and on a null function pointer being all zero bytes.
        std::memset(reinterpret_cast<char *>(&gameLinks) + slot.offset, 0, sizeof(void *));
        EXPECT_STREQ(QX_MissingGameFunction(), slot.name);
    }

    // The optional ones may be null.
    QX_ExchangeLinks(ReturnRecord);
    gameLinks.startEarly = gameLinks.startLate = gameLinks.stopGame = nullptr;
    gameLinks.frameBegin = gameLinks.frameEnd = nullptr;
    gameLinks.privilegedResponder = nullptr;
    EXPECT_EQ(QX_MissingGameFunction(), nullptr);
}

// ---------------------------------------------------------------------------
// Hooks

std::vector<std::string> hookCalls;

int32_t HookA(int32_t type, int32_t parameter, void *data)
{
    hookCalls.push_back("A " + std::to_string(type) + " " + std::to_string(parameter));
    return 1;
}

int32_t HookB(int32_t type, int32_t, void *)
{
    hookCalls.push_back("B " + std::to_string(type));
    return 1;
}

// Logs before it fails, so a test can tell a hook that ran and returned 0 from one that was not
// called.
int32_t HookFails(int32_t type, int32_t, void *)
{
    hookCalls.push_back("fails " + std::to_string(type));
    return 0;
}

// Reads data as a string that ends in a zero byte, so it must be called with a real text and not
// with the null that other tests pass.
int32_t HookStoresData(int32_t, int32_t, void *data)
{
    hookCalls.push_back(static_cast<const char *>(data));
    return 1;
}

// Nine distinct functions for filling the slots.
template <int N>
int32_t Numbered(int32_t, int32_t, void *)
{
    // The different results keep the bodies different, so a linker that merges equal functions
    // cannot give two of them one address.
    return N;
}
// One more than HOOK_SLOTS: the first eight fill a type and numbered[8] is the one too many.
const HookFunction numbered[9] = {Numbered<1>, Numbered<2>, Numbered<3>, Numbered<4>, Numbered<5>,
                                  Numbered<6>, Numbered<7>, Numbered<8>, Numbered<9>};

// The hook table and the log outlast a test. Clearing before gives free slots and an empty log;
// clearing after leaves no function of this test registered.
class HookTest : public testing::Test {
protected:
    void SetUp() override
    {
        QX_ClearHooks();
        hookCalls.clear();
    }
    void TearDown() override { QX_ClearHooks(); }
};

TEST_F(HookTest, CallsRunEveryHookOfTheTypeInSlotOrderWithTheirArguments)
{
    ASSERT_EQ(QX_AddHook(HOOK_DEFS, HookA), 1);
    ASSERT_EQ(QX_AddHook(HOOK_DEFS, HookB), 1);
    ASSERT_EQ(QX_AddHook(HOOK_STARTUP, HookFails), 1);
    // HookFails is registered under another type, so it neither appears in the log nor lowers the
    // result: both hooks of HOOK_DEFS return 1, which gives 3.
    EXPECT_EQ(QX_CallHooks(HOOK_DEFS, 7, nullptr), 3);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"A 2 7", "B 2"}));

    char text[] = "the database";
    hookCalls.clear();
    ASSERT_EQ(QX_AddHook(HOOK_INIT_END, HookStoresData), 1);
    QX_CallHooks(HOOK_INIT_END, 0, text);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"the database"}));
}

TEST_F(HookTest, TheResultTellsWhetherNoneSomeOrAllSucceeded)
{
    struct Case {
        const char *name;
        std::vector<HookFunction> hooks;
        // 0 when no hook succeeded, 1 when some did and others failed, 3 when all did. A type
        // without hooks gives 0, so a caller cannot tell it from one where every hook failed.
        int32_t result;
    };
    const Case cases[] = {
        {"none registered", {}, 0},
        {"one fails", {HookFails}, 0},
        {"1 and 0", {HookA, HookFails}, 1},
        {"0 and 1", {HookFails, HookB}, 1},
        {"1 and 1", {HookA, HookB}, 3},
        {"one succeeds", {HookA}, 3},
    };
    for (const Case &c : cases) {
        // Without this the hooks of the case before would be called too and change the result.
        QX_ClearHooks();
        for (HookFunction hook : c.hooks)
            ASSERT_EQ(QX_AddHook(HOOK_TYPE3, hook), 1) << c.name;
        EXPECT_EQ(QX_CallHooks(HOOK_TYPE3, 0, nullptr), c.result) << c.name;
    }
}

TEST_F(HookTest, EightSlotsPerTypeAndTheNinthIsRefused)
{
    for (int i = 0; i < HOOK_SLOTS; i++)
        ASSERT_EQ(QX_AddHook(HOOK_STARTUP, numbered[i]), 1) << i;
    EXPECT_EQ(QX_AddHook(HOOK_STARTUP, numbered[8]), 0);
    EXPECT_EQ(QX_AddHook(HOOK_INIT_END, numbered[8]), 1);  // other types have their own

    // A freed slot is taken again.
    ASSERT_EQ(QX_RemoveHook(HOOK_STARTUP, numbered[3]), 1);
    EXPECT_EQ(QX_AddHook(HOOK_STARTUP, numbered[8]), 1);
    // The removal left seven, numbered[8] made it eight again, so the function that was there
    // before no longer fits.
    EXPECT_EQ(QX_AddHook(HOOK_STARTUP, numbered[3]), 0);
}

TEST_F(HookTest, AnExclusiveHookClearsTheTypeAndRefusesOthersUntilRemoved)
{
    ASSERT_EQ(QX_AddHook(HOOK_DEFS, HookA), 1);
    ASSERT_EQ(QX_AddHook(HOOK_DEFS, HookB), 1);
    ASSERT_EQ(QX_AddHook(HOOK_DEFS | HOOK_EXCLUSIVE, HookFails), 1);
    QX_CallHooks(HOOK_DEFS, 0, nullptr);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"fails 2"}));  // A and B are gone

    EXPECT_EQ(QX_AddHook(HOOK_DEFS, HookA), 0);
    EXPECT_EQ(QX_AddHook(HOOK_STARTUP, HookA), 1);  // only that type is exclusive
    // Removed without the flag, the type stays exclusive.
    ASSERT_EQ(QX_RemoveHook(HOOK_DEFS, HookFails), 1);
    EXPECT_EQ(QX_AddHook(HOOK_DEFS, HookA), 0);

    // An add with the flag still gets in while the type is exclusive. The hook has to be
    // registered again here, since a removal succeeds only for a function it finds.
    ASSERT_EQ(QX_AddHook(HOOK_DEFS | HOOK_EXCLUSIVE, HookFails), 1);
    // The flag on the removal is what ends the exclusive state: the plain add after it is
    // accepted, unlike the one after the removal without the flag.
    ASSERT_EQ(QX_RemoveHook(HOOK_DEFS | HOOK_EXCLUSIVE, HookFails), 1);
    EXPECT_EQ(QX_AddHook(HOOK_DEFS, HookA), 1);
}

TEST_F(HookTest, RemoveFindsOnlyRegisteredFunctions)
{
    ASSERT_EQ(QX_AddHook(HOOK_STARTUP, HookA), 1);
    ASSERT_EQ(QX_AddHook(HOOK_STARTUP, HookA), 1);  // twice: two slots
    EXPECT_EQ(QX_RemoveHook(HOOK_STARTUP, HookB), 0);
    EXPECT_EQ(QX_RemoveHook(HOOK_INIT_END, HookA), 0);
    // Each removal frees one slot, not every slot that holds the function: one call is left after
    // this, and none after the second removal.
    EXPECT_EQ(QX_RemoveHook(HOOK_STARTUP, HookA), 1);
    QX_CallHooks(HOOK_STARTUP, 0, nullptr);
    EXPECT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(QX_RemoveHook(HOOK_STARTUP, HookA), 1);
    EXPECT_EQ(QX_CallHooks(HOOK_STARTUP, 0, nullptr), 0);
}

TEST_F(HookTest, TypesOutsideTheTableAndNullFunctionsAreRefused)
{
    // Type 4 is refused both plain and with the flag, so the flag does not carry a number past the
    // range check.
    for (int32_t type : {4, 5, 0xFFFFFF, 4 | HOOK_EXCLUSIVE}) {
        EXPECT_EQ(QX_AddHook(type, HookA), 0) << type;
        EXPECT_EQ(QX_RemoveHook(type, HookA), 0) << type;
    }
    for (int32_t type : {4, -1, HOOK_EXCLUSIVE, INT32_MIN})
        EXPECT_EQ(QX_CallHooks(type, 0, nullptr), 0) << type;
    EXPECT_EQ(QX_AddHook(HOOK_STARTUP, nullptr), 0);
    EXPECT_EQ(QX_RemoveHook(HOOK_STARTUP, nullptr), 0);
    EXPECT_TRUE(hookCalls.empty());
}

// ---------------------------------------------------------------------------
// Engine values and players

class EngineValueTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::strcpy(skyFlatName, "F_SKY");
        sysTime = 0;
        worldPaused = 0;
    }
    // SetUp writes fixed values rather than saving old ones, so running it again is enough to undo
    // what a test did to these three variables.
    void TearDown() override { SetUp(); }
};

TEST_F(EngineValueTest, TheGameTicIsSysTimeTimes35)
{
    sysTime = 2.0;
    EXPECT_EQ(QX_GetInteger(EV_GAME_TIC), 70);
    // Half a tic more: 2.0 * 35 + 0.5 is 70.5, which reads as 70.
    sysTime = 2.0 + 0.5 / 35;
    EXPECT_EQ(QX_GetInteger(EV_GAME_TIC), 70);  // truncated
    QX_SetInteger(EV_GAME_TIC, 5);               // computed: not writable
    EXPECT_EQ(QX_GetInteger(EV_GAME_TIC), 70);
    EXPECT_EQ(QX_GetVariable(EV_GAME_TIC), nullptr);
}

TEST_F(EngineValueTest, WritableRowsReadAndWriteThroughTheirAddress)
{
    for (int32_t id : {EV_PAUSED, EV_GAME_WORD}) {
        QX_SetInteger(id, 12345);
        EXPECT_EQ(QX_GetInteger(id), 12345) << id;
        int32_t *address = static_cast<int32_t *>(QX_GetVariable(id));
        ASSERT_NE(address, nullptr) << id;
        *address = -7;
        // The write went through the address alone, so this shows that the address is the value's
        // own storage. The negative number also has to survive the widening to intptr_t.
        EXPECT_EQ(QX_GetInteger(id), -7) << id;
        // The fixture resets worldPaused but not the value behind EV_GAME_WORD, so the loop puts
        // that back itself.
        QX_SetInteger(id, 0);
    }
    QX_SetInteger(EV_PAUSED, 1);
    EXPECT_EQ(worldPaused, 1);
}

TEST_F(EngineValueTest, ReadOnlyRowsAndTheEmptyRowIgnoreWrites)
{
    // The fixture does not cover isDedicated. The checks up to the restore are EXPECTs, so it is
    // reached even when one of them fails.
    int32_t savedDedicated = isDedicated;
    isDedicated = 1;
    QX_SetInteger(EV_DEDICATED, 0);
    EXPECT_EQ(QX_GetInteger(EV_DEDICATED), 1);
    EXPECT_EQ(QX_GetVariable(EV_DEDICATED), nullptr);  // only writable values have an address
    isDedicated = savedDedicated;

    QX_SetInteger(EV_NONE_24, 99);
    EXPECT_EQ(QX_GetInteger(EV_NONE_24), 0);
    EXPECT_EQ(QX_GetVariable(EV_NONE_24), nullptr);
}

// Every row of the table: who may write it, and the console variable behind
// it. Still to come: the modules of the absent rows; they read 0.
enum RowAccess { ROW_ABSENT, ROW_R, ROW_RW };

struct ValueRow {
    int32_t id;
    RowAccess access;
    const char *variable;
};

// The position of a row is its id: the test below stops at the first row out of place or if the
// length is not EV_TABLE_SIZE. A new value needs its row at the same index, with the access it
// really has.
const ValueRow valueRows[] = {
    {EV_SCREEN_WIDTH, ROW_ABSENT, nullptr},      {EV_SCREEN_HEIGHT, ROW_ABSENT, nullptr},
    {EV_NETGAME, ROW_ABSENT, nullptr},           {EV_SERVER, ROW_ABSENT, nullptr},
    {EV_CLIENT, ROW_ABSENT, nullptr},            {EV_ALLOW_FRAMES, ROW_ABSENT, nullptr},
    {EV_SKY_FLAT, ROW_R, nullptr},          {EV_GAME_TIC, ROW_R, nullptr},
    {EV_VIEWWINDOW_X, ROW_R, nullptr},      {EV_VIEWWINDOW_Y, ROW_R, nullptr},
    {EV_VIEWWINDOW_WIDTH, ROW_R, nullptr},  {EV_VIEWWINDOW_HEIGHT, ROW_R, nullptr},
    {EV_VIEWPORT_WIDTH, ROW_ABSENT, nullptr},    {EV_VIEWPORT_HEIGHT, ROW_ABSENT, nullptr},
    {EV_VIEW_X, ROW_R, nullptr},            {EV_VIEW_Y, ROW_R, nullptr},
    {EV_VIEW_Z, ROW_R, nullptr},            {EV_VIEW_OFFSET_X, ROW_RW, nullptr},
    {EV_VIEW_OFFSET_Y, ROW_RW, nullptr},     {EV_VIEW_OFFSET_Z, ROW_RW, nullptr},
    {EV_VIEW_ANGLE, ROW_R, nullptr},        {EV_VIEW_ANGLE_OFFSET, ROW_RW, nullptr},
    {EV_CONSOLE_PLAYER, ROW_ABSENT, nullptr},    {EV_DISPLAY_PLAYER, ROW_ABSENT, nullptr},
    {EV_NONE_24, ROW_ABSENT, nullptr},
    {EV_TEX_MIPMAP, ROW_R, "rend-tex-mipmap"},
    {EV_TEX_FILTER_RAW, ROW_R, "rend-tex-filter-raw"},
    {EV_VIDEO_WIDTH, ROW_RW, "vid-res-x"},
    {EV_VIDEO_HEIGHT, ROW_RW, "vid-res-y"},
    {EV_SKY_DETAIL, ROW_R, "rend-sky-detail"},
    {EV_SOUND_VOLUME, ROW_RW, "sound-volume"},
    {EV_MUSIC_VOLUME, ROW_RW, "music-volume"},
    {EV_MOUSE_INVERSE_Y, ROW_RW, "input-mouse-y-inverse"},
    {EV_TEX_GAMMA, ROW_R, "rend-tex-gamma"},
    {EV_QUERY_RESULT, ROW_R, nullptr},           {EV_FULLBRIGHT, ROW_RW, nullptr},
    {EV_LAST_RESULT, ROW_R, nullptr},            {EV_CLIENT_GAME_READY, ROW_ABSENT, nullptr},
    {EV_OPEN_RANGE, ROW_ABSENT, nullptr},        {EV_OPEN_TOP, ROW_ABSENT, nullptr},
    {EV_OPEN_BOTTOM, ROW_ABSENT, nullptr},       {EV_LOW_FLOOR, ROW_ABSENT, nullptr},
    {EV_DEDICATED, ROW_R, nullptr},              {EV_NO_VIDEO, ROW_R, nullptr},
    {EV_THING_DEF_COUNT, ROW_R, nullptr},        {EV_GRAVITY, ROW_RW, nullptr},
    {EV_CLIENT_GOT_FRAME, ROW_ABSENT, nullptr},  {EV_DEMO_PLAYBACK, ROW_ABSENT, nullptr},
    {EV_SOUND_DEF_COUNT, ROW_R, nullptr},        {EV_MUSIC_DEF_COUNT, ROW_R, nullptr},
    {EV_LUMP_COUNT, ROW_R, nullptr},             {EV_GAME_WORD, ROW_RW, nullptr},
    {EV_WEAPON_OFFSET_X, ROW_RW, nullptr},       {EV_WEAPON_OFFSET_Y, ROW_RW, nullptr},
    {EV_WEAPON_SPEED, ROW_RW, nullptr},          {EV_CLIENT_MOVE_SCALE, ROW_RW, nullptr},
    {EV_PAUSED, ROW_RW, nullptr},                {EV_WEAPON_HEIGHT_SCALE, ROW_RW, nullptr},
    {EV_MONOCHROME_PATCHES, ROW_RW, nullptr},   {EV_TEXTURE_LAYOUT, ROW_RW, nullptr},
    {EV_BIAS_EDITOR, ROW_R, nullptr},
};

using EngineValueRows = ConsoleSession;  // the variables registered

// Takes each row through one sequence: read, write one more, read again, ask for the address. A
// writable row must show the new number and have an address; the others must keep the old number
// and have none. Rows with a console variable are first set through the console.
TEST_F(EngineValueRows, EachRowReadsAndWritesAsItsAccessSays)
{
    ASSERT_EQ(std::size(valueRows), (size_t)EV_TABLE_SIZE);
    for (size_t i = 0; i < std::size(valueRows); i++) {
        const ValueRow &row = valueRows[i];
        ASSERT_EQ(row.id, (int32_t)i);
        if (row.variable) {
            ASSERT_NE(Con_GetVariable(row.variable), nullptr) << row.variable;
            // Done before the value is read below, so such a row starts from 1. For "sound-volume"
            // the numbers run 1 from the console, 2 by QX_SetInteger, 1 through the address, and
            // at last 0.
            Con_SetInteger(row.variable, 1);
            EXPECT_EQ(QX_GetInteger(row.id), 1) << row.variable;
        }
        intptr_t before = QX_GetInteger(row.id);
        if (row.access == ROW_ABSENT) {
            EXPECT_EQ(before, 0) << row.id;
        }
        QX_SetInteger(row.id, before + 1);
        intptr_t after = QX_GetInteger(row.id);
        int32_t *address = static_cast<int32_t *>(QX_GetVariable(row.id));
        if (row.access == ROW_RW) {
            EXPECT_EQ(after, before + 1) << row.id;
            ASSERT_NE(address, nullptr) << row.id;
            *address = (int32_t)before;
            EXPECT_EQ(QX_GetInteger(row.id), before) << row.id;
        } else {
            EXPECT_EQ(after, before) << row.id;  // writes ignored
            EXPECT_EQ(address, nullptr) << row.id;
        }
        if (row.variable && row.access == ROW_RW) {
            // The opposite direction to the console write above: a number set by id must be the
            // one the console variable then reports.
            QX_SetInteger(row.id, 0);
            EXPECT_EQ(Con_GetInteger(row.variable), 0) << row.variable;
        }
    }
}

// Reads without setting anything up, so it depends on other tests putting these values back. The
// row test does so for the writable ones through their address.
TEST(EngineValueStart, ValuesOfModulesStillToComeStartAtTheirDefaults)
{
    struct Case {
        int32_t id;
        intptr_t value;
    } cases[] = {
        {EV_GRAVITY, FRACUNIT},
        {EV_WEAPON_SPEED, 6 * FRACUNIT},
        {EV_CLIENT_MOVE_SCALE, FRACUNIT},
        {EV_WEAPON_HEIGHT_SCALE, 1000},  // the sprite at its own height
        {EV_BIAS_EDITOR, 1},  // the editor is off
    };
    for (const Case &c : cases)
        EXPECT_EQ(QX_GetInteger(c.id), c.value) << c.id;
}

TEST_F(EngineValueTest, UnknownIdsReadZeroAndIgnoreWrites)
{
    // The first two are the nearest ids outside the table on either side, where a bound that is
    // off by one would show.
    for (int32_t id : {-1, (int)EV_TABLE_SIZE, 0x1FFF, 0x2002, 0x4005, 0x400A, 0x400E, INT32_MIN}) {
        QX_SetInteger(id, 5);
        QX_SetVariable(id, skyFlatName);
        EXPECT_EQ(QX_GetInteger(id), 0) << id;
        EXPECT_EQ(QX_GetVariable(id), nullptr) << id;
    }
    EXPECT_STREQ(skyFlatName, "F_SKY");
}

TEST_F(EngineValueTest, TheSkyFlatNameKeepsNineCharacters)
{
    char name[] = "ABCDEFGHIJKL";
    // The integer call carries the address of the text in its intptr_t, and the twelve characters
    // are cut to nine.
    QX_SetInteger(EV_SKY_FLAT_NAME, reinterpret_cast<intptr_t>(name));
    EXPECT_STREQ(skyFlatName, "ABCDEFGHI");
    QX_SetVariable(EV_SKY_FLAT_NAME, const_cast<char *>("F_SKY1"));
    EXPECT_STREQ(skyFlatName, "F_SKY1");  // cleared first: nothing of the longer name stays
    QX_SetInteger(EV_SKY_FLAT_NAME, 0);   // no name: no change
    EXPECT_STREQ(skyFlatName, "F_SKY1");
    // The name can be set but not read back by id: the integer is 0 and there is no address, so
    // the check goes to skyFlatName itself.
    EXPECT_EQ(QX_GetInteger(EV_SKY_FLAT_NAME), 0);
    EXPECT_EQ(QX_GetVariable(EV_SKY_FLAT_NAME), nullptr);
}

TEST_F(EngineValueTest, SpecialValuesAndTheirAddresses)
{
    // Here the integer is itself an address, which is why QX_GetInteger has to return intptr_t: 32
    // bits would cut it off on a 64-bit system.
    EXPECT_EQ(QX_GetInteger(EV_GAME_LINKS), reinterpret_cast<intptr_t>(&gameLinks));
    EXPECT_EQ(QX_GetVariable(EV_GAME_LINKS), &gameLinks);
    EXPECT_EQ(QX_GetInteger(EV_MAIN_WINDOW), reinterpret_cast<intptr_t>(mainWindow));
    EXPECT_EQ(QX_GetInteger(EV_MAP_MUSIC), -1);  // no map info
    EXPECT_EQ(QX_GetVariable(EV_MAP_MUSIC), nullptr);
    EXPECT_EQ(QX_GetInteger(EV_QUERY_RESULT), 0);
    EXPECT_EQ(QX_GetInteger(EV_LUMP_COUNT), W_NumLumps());
}

TEST_F(EngineValueTest, PlayersZeroToFifteenOnly)
{
    for (int32_t i = 0; i < MAXPLAYERS; i++)
        EXPECT_EQ(QX_GetPlayer(i), &players[i]);
    // -1 and MAXPLAYERS are the first indexes outside on each side; the two extremes catch a range
    // check whose arithmetic overflows.
    for (int32_t i : {-1, MAXPLAYERS, INT32_MAX, INT32_MIN})
        EXPECT_EQ(QX_GetPlayer(i), nullptr) << i;
}

}  // namespace
