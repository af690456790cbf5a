// The stand-in game's entry point: the engine functions found by name, the
// game's links record, its values and its answers to the engine's notices.
#include "ex_local.h"
#include "ex_mapread.h"

#include <dlfcn.h>

// Connects the game to the engine at run time. GetGameAPI first looks up the engine's functions by
// name and fills the shared `engine` record with them, then keeps the engine's own record there
// and hands back the game's callbacks and record sizes. The callbacks and the other explorer files
// call the engine through `engine`, so none of them can work before that lookup has succeeded.
#define EX_EXPORT extern "C" __attribute__((visibility("default")))

ExplorerEngine engine;
// Static because GetGameAPI returns its address, which has to outlive the call.
static GameLinks links;

// The game's table of state action functions by name: none yet.
static const ActionLink actionLinks[] = {{nullptr, nullptr}};

// The engine functions by their exported names.
struct ExEngineFunction {
    const char *name;
    // Address of the member of `engine` that receives the function, seen as a plain pointer.
    void **slot;
};

// The name becomes a string, so EX_FUNCTION(calloc, Z_Calloc) gives {"Z_Calloc", address of
// engine.calloc}. A misspelt name therefore compiles and shows up only when the lookup fails.
#define EX_FUNCTION(field, name) {#name, reinterpret_cast<void **>(&engine.field)}

static const ExEngineFunction engineFunctions[] = {
    EX_FUNCTION(message, Con_Message),
    EX_FUNCTION(addVariable, Con_AddVariable),
    EX_FUNCTION(addCommand, Con_AddCommand),
    EX_FUNCTION(setActionTable, Con_SetActionTable),
    EX_FUNCTION(setDefsFile, QX_SetDefsFile),
    EX_FUNCTION(checkNumForName, W_CheckNumForName),
    EX_FUNCTION(getLumpInfo, W_GetLumpInfo),
    EX_FUNCTION(lumpLength, W_LumpLength),
    EX_FUNCTION(readLump, W_ReadLump),
    EX_FUNCTION(calloc, Z_Calloc),
    EX_FUNCTION(freeTags, Z_FreeTags),
    EX_FUNCTION(loadBlockMap, P_LoadBlockMap),
    EX_FUNCTION(loadReject, P_LoadReject),
    EX_FUNCTION(initThinkers, P_InitThinkers),
    EX_FUNCTION(runThinkers, P_RunThinkers),
    EX_FUNCTION(addThinker, P_AddThinker),
    EX_FUNCTION(subsectorAtPoint, R_SubsectorAtPoint),
    EX_FUNCTION(getPlayer, QX_GetPlayer),
    EX_FUNCTION(execute, Con_Execute),
    EX_FUNCTION(setThingPosition, P_SetThingPosition),
    EX_FUNCTION(xyMovement, P_XYMovement),
    EX_FUNCTION(zMovement, P_ZMovement),
    EX_FUNCTION(startSound, S_StartSound),
    EX_FUNCTION(localSoundFrom, S_LocalSoundFrom),
    EX_FUNCTION(stopSound, S_StopSound),
    EX_FUNCTION(levelChange, S_LevelChange),
    EX_FUNCTION(startMusic, S_StartMusic),
    EX_FUNCTION(startMusicNum, S_StartMusicNum),
    EX_FUNCTION(defGet, Def_Get),
    EX_FUNCTION(checkTextureNumForName, R_CheckTextureNumForName),
    EX_FUNCTION(levelSetup, R_LevelSetup),
    EX_FUNCTION(unsetThingPosition, P_UnsetThingPosition),
    EX_FUNCTION(setVariable, QX_SetVariable),
    EX_FUNCTION(drawPlayerView, R_DrawPlayerView),
    EX_FUNCTION(saveScreen, Util_SaveScreenTGA),
    EX_FUNCTION(getQrlProc, QX_GetQRLProcAddress),
    EX_FUNCTION(getInteger, QX_GetInteger),
};

static bool Ex_FindEngineFunctions(void)
{
    // Stops at the first name not found: the slots before it are already filled and the later ones
    // untouched, so a false result means `engine` must not be used.
    for (const ExEngineFunction &function : engineFunctions) {
        *function.slot = dlsym(RTLD_DEFAULT, function.name);
        if (!*function.slot)
            return false;
    }
    return true;
}

// Texts and tables travel as addresses in the integer result; string literals and the static table
// stay valid after the return.
static intptr_t Ex_GetGameValue(int32_t id)
{
    switch (id) {
    case GAME_VALUE_VERSION_TEXT:
        return reinterpret_cast<intptr_t>("Explorer 0.1: the engine's stand-in game");
    case GAME_VALUE_NAME:
        return reinterpret_cast<intptr_t>("Explorer");
    case GAME_VALUE_MODE:
        return reinterpret_cast<intptr_t>("explorer");
    case GAME_VALUE_SETUP:
        return reinterpret_cast<intptr_t>("");
    case GAME_VALUE_ACTION_LINKS:
        return reinterpret_cast<intptr_t>(actionLinks);
    default:
        return 0;  // the weapon offsets, no second thinker
    }
}

static void Ex_StartEarly(void)
{
    Ex_RegisterActions();
    Ex_RegisterMapCommand();
    Ex_RegisterSoundCommands();
    Ex_RegisterViewCommands();
    engine.setDefsFile("Explorer.qef");
    // Static, so that the address passed on stays valid after this function returns.
    static char skyFlat[] = "F_SKY1";  // the sky flat of the maps it plays
    engine.setVariable(EV_SKY_FLAT_NAME, skyFlat);
}

static void Ex_StartLate(void)
{
    Ex_BindDefaultKeys();
}

static void Ex_StateChanged(int32_t change)
{
    if (change == STATE_BEFORE_DEFINITIONS)
        engine.message("Explorer: Ready for the definitions.\n");
}

static void *Ex_PlayerNotify(int32_t player, int32_t type, void *data)
{
    if (type == PACK_COMMANDS)
        return Ex_PackCommands(data);
    if (type == UNPACK_COMMANDS)
        return Ex_UnpackCommands(data);
    return nullptr;
}

// Empty functions rather than null pointers, so that a call through these members of the record
// does nothing.
static void Ex_Notice(int32_t before) {}
static void Ex_SessionNotify(int32_t type, int32_t parameter, void *data) {}
static void Ex_ReceiveGamePacket(int32_t sender, int32_t type, void *data, int32_t length) {}
static int32_t Ex_Responder(InputEvent *event)
{
    return Ex_WalkResponder(event);
}
static int32_t Ex_LateResponder(InputEvent *event)
{
    return 0;
}
static void Ex_Draw(void) {}

EX_EXPORT GameLinks *GetGameAPI(EngineLinks *engineRecord)
{
    if (!Ex_FindEngineFunctions())
        return nullptr;
    // Ex_PublishMap later writes the map's counts and arrays through this record.
    engine.links = engineRecord;
    // Starts from a fresh record, so that members not set below hold their initial values even on
    // a repeated call.
    links = GameLinks{};
    links.size = sizeof(links);
    links.startEarly = Ex_StartEarly;
    links.startLate = Ex_StartLate;
    links.stateChanged = Ex_StateChanged;
    links.getGameValue = Ex_GetGameValue;
    links.makeTicCommand = Ex_MakeTicCommand;
    links.mergeTicCommand = Ex_MergeTicCommand;
    links.connectNotice = Ex_Notice;
    links.playerNotify = Ex_PlayerNotify;
    links.sessionNotify = Ex_SessionNotify;
    links.receiveGamePacket = Ex_ReceiveGamePacket;
    links.runTic = Ex_RunTic;
    links.responder = Ex_Responder;
    links.lateResponder = Ex_LateResponder;
    links.drawGame = Ex_DrawView;
    links.drawGameLate = Ex_Draw;
    // The function Ex_SpawnMobj puts into each map object's thinker, cast because the member takes
    // a `void *`.
    links.mobjThinker = reinterpret_cast<void (*)(void *)>(Ex_MobjThinker);
    links.ticCommandSize = sizeof(ExplorerTicCmd);
    // The sizes of the game's whole records, not of the engine parts inside them. Ex_PublishMap
    // gives out the address of the first record's engine part, so vertex 2 lies 2 *
    // sizeof(ExVertex) bytes further on.
    links.vertexSize = sizeof(ExVertex);
    links.segSize = sizeof(ExSeg);
    links.sectorSize = sizeof(ExSector);
    links.subsectorSize = sizeof(ExSubsector);
    links.nodeSize = sizeof(ExNode);
    links.lineSize = sizeof(ExLine);
    links.sideSize = sizeof(ExSide);
    links.polyobjSize = sizeof(Polyobj);  // the maps it reads have none
    return &links;
}
