// The stand-in game's shared state: the engine functions it found by name,
// its tic command and its tic-command functions.
#ifndef EX_LOCAL_H
#define EX_LOCAL_H

#include "qx_exports.h"

// The exported engine functions the game uses, found at GetGameAPI.
struct ExplorerEngine {
    decltype(&Con_Message) message;
    decltype(&Con_AddVariable) addVariable;
    decltype(&Con_SetActionTable) setActionTable;
    decltype(&QX_SetDefsFile) setDefsFile;
};
extern ExplorerEngine engine;

// One player command.
struct ExplorerTicCmd {
    int8_t forwardMove;  // per tic, map units
    int8_t sideMove;
    int16_t angleTurn;   // BinAngle >> 16 per tic
    uint8_t buttons;     // EXB_ bits
};
enum ExplorerButton { EXB_USE = 0x1 };

// The game tics run so far.
extern int32_t explorerTics;

// Installs the action table and registers the variables (at the early start).
void Ex_RegisterActions(void);

void Ex_MakeTicCommand(void *ticCmd, float seconds);
void Ex_MergeTicCommand(void *accumulated, const void *ticCmd);
void *Ex_PackCommands(void *accumulated);
void *Ex_UnpackCommands(void *message);
void Ex_RunTic(void);

#endif
