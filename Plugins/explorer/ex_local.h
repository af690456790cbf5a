// The stand-in game's shared state: the engine functions it found by name,
// its tic command, its map object and the functions of its modules.
#ifndef EX_LOCAL_H
#define EX_LOCAL_H

#include "qx_exports.h"

// The exported engine functions the game uses, found at GetGameAPI.
struct ExplorerEngine {
    EngineLinks *links;
    decltype(&Con_Message) message;
    decltype(&Con_AddVariable) addVariable;
    decltype(&Con_AddCommand) addCommand;
    decltype(&Con_SetActionTable) setActionTable;
    decltype(&W_CheckNumForName) checkNumForName;
    decltype(&W_GetLumpInfo) getLumpInfo;
    decltype(&W_LumpLength) lumpLength;
    decltype(&W_ReadLump) readLump;
    decltype(&Z_Calloc) calloc;
    decltype(&Z_FreeTags) freeTags;
    decltype(&P_LoadBlockMap) loadBlockMap;
    decltype(&P_LoadReject) loadReject;
    decltype(&P_InitThinkers) initThinkers;
    decltype(&P_RunThinkers) runThinkers;
    decltype(&P_AddThinker) addThinker;
    decltype(&R_SubsectorAtPoint) subsectorAtPoint;
    decltype(&QX_GetPlayer) getPlayer;
    decltype(&QX_SetDefsFile) setDefsFile;
    decltype(&Con_Execute) execute;
    decltype(&P_SetThingPosition) setThingPosition;
    // The engine's movement, found by name like the exports.
    void (*xyMovement)(Mobj *mobj, const PlayerMove *move);
    void (*zMovement)(Mobj *mobj);
    decltype(&S_StartSound) startSound;
    decltype(&S_LocalSoundFrom) localSoundFrom;
    decltype(&S_StopSound) stopSound;
    decltype(&S_LevelChange) levelChange;
    decltype(&S_StartMusic) startMusic;
    decltype(&S_StartMusicNum) startMusicNum;
    decltype(&Def_Get) defGet;
    decltype(&R_CheckTextureNumForName) checkTextureNumForName;
    decltype(&R_LevelSetup) levelSetup;
    decltype(&P_UnsetThingPosition) unsetThingPosition;
    decltype(&QX_SetVariable) setVariable;
    decltype(&R_DrawPlayerView) drawPlayerView;
    decltype(&Util_SaveScreenTGA) saveScreen;
    decltype(&QX_GetQRLProcAddress) getQrlProc;
    decltype(&QX_GetInteger) getInteger;
};
extern ExplorerEngine engine;

// One player command.
struct ExplorerTicCmd {
    int8_t forwardMove;  // thrust per tic, 1/32 map unit each; + is forward
    int8_t sideMove;     // + is to the right
    int16_t angleTurn;   // BinAngle >> 16 per tic
    uint8_t buttons;     // EXB_ bits
    int8_t lookDelta;    // look direction change per tic; + is up
};
enum ExplorerButton { EXB_USE = 0x1 };

// The explorer's map object.
struct ExMobj {
    Mobj engine;
    int32_t age;  // tics its thinker has run
};

// The game tics run so far.
extern int32_t explorerTics;

// Installs the action table and registers the variables (at the early start).
void Ex_RegisterActions(void);

void Ex_MakeTicCommand(void *ticCmd, float seconds);
void Ex_MergeTicCommand(void *accumulated, const void *ticCmd);
void *Ex_PackCommands(void *accumulated);
void *Ex_UnpackCommands(void *message);
void Ex_RunTic(void);

// Mouse motion for the next tic command (the responder's part).
int32_t Ex_WalkResponder(InputEvent *event);
// The mouse motion gathered since the last call, into the command.
void Ex_AddMouseMotion(ExplorerTicCmd *cmd);
// Binds the walking actions to their default keys where the user has not
// bound those keys (at the late start, after the config file).
void Ex_BindDefaultKeys(void);
// Moves player 0 by the command: turning, looking, thrust on the ground,
// then the engine's horizontal and vertical movement.
void Ex_PlayerTic(const ExplorerTicCmd &cmd);

// Registers `explorer-view`, `explorer-screenshot` and `explorer-bench` (at
// the early start).
void Ex_RegisterViewCommands(void);
// 1 while `explorer-view` holds the player in place.
int32_t Ex_ViewHeld(void);
// The game's drawer: player 0's view.
void Ex_DrawView(void);

// Registers `explorer-map` (at the early start).
void Ex_RegisterMapCommand(void);

// Loads the map of that name from the loaded data, spawns the player at
// player start 1 and the map's defined things of the medium skill. 1 on
// success; a map that cannot be read is refused with a
// message and the current map stays.
int32_t Ex_LoadMap(const char *name);

// The thing number of the player's definition; -1 when it is not defined.
int32_t Ex_PlayerThingType(void);
// Starts the song that the map's information names, else the song of the
// map's name.
void Ex_StartMapMusic(const char *name);
// Prints the map information of the map and the count of its lines and
// sectors whose types the definitions give.
struct ExplorerMap;
void Ex_ShowMapDefinitions(const char *name, const ExplorerMap &map);

// Registers `explorer-sound` and `explorer-stopsound` (at the early start).
void Ex_RegisterSoundCommands(void);

// The thinker of every explorer map object.
void Ex_MobjThinker(Thinker *thinker);

#endif
