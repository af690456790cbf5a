// The stand-in game's entry point: the engine functions found by name, the
// game's links record, its values and its answers to the engine's notices.
#include "ex_local.h"

#include <dlfcn.h>

#define EX_EXPORT extern "C" __attribute__((visibility("default")))

ExplorerEngine engine;
static GameLinks links;

// The game's table of state action functions by name: none yet.
static const ActionLink actionLinks[] = {{nullptr, nullptr}};

template <typename Function>
static bool Ex_Find(Function &function, const char *name)
{
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    return function != nullptr;
}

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
    engine.setDefsFile("Explorer.qef");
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

static void Ex_Notice(int32_t before) {}
static void Ex_SessionNotify(int32_t type, int32_t parameter, void *data) {}
static void Ex_ReceiveGamePacket(int32_t sender, int32_t type, void *data, int32_t length) {}
static int32_t Ex_Responder(InputEvent *event)
{
    return 0;
}
static void Ex_Draw(void) {}

EX_EXPORT GameLinks *GetGameAPI(EngineLinks *engineRecord)
{
    if (!Ex_Find(engine.message, "Con_Message") ||
        !Ex_Find(engine.addVariable, "Con_AddVariable") ||
        !Ex_Find(engine.setActionTable, "Con_SetActionTable") ||
        !Ex_Find(engine.setDefsFile, "QX_SetDefsFile"))
        return nullptr;
    links = GameLinks{};
    links.size = sizeof(links);
    links.startEarly = Ex_StartEarly;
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
    links.lateResponder = Ex_Responder;
    links.drawGame = Ex_Draw;
    links.drawGameLate = Ex_Draw;
    links.ticCommandSize = sizeof(ExplorerTicCmd);
    // The map element sizes are declared once the explorer has map records.
    return &links;
}
