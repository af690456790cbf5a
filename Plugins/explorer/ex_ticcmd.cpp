// The stand-in game's tics: its actions switched from the console, the tic
// commands built from them, merged and packed, the tic count and the
// thinkers run each tic.
#include "ex_local.h"

#include <algorithm>
#include <cstring>

#define EX_MOVE_SPEED 25   // map units per tic
#define EX_TURN_SPEED 640  // BinAngle >> 16 per tic

int32_t explorerTics;

enum ExplorerActionIndex { EXA_FORWARD, EXA_BACKWARD, EXA_LEFT, EXA_RIGHT, EXA_USE };

static ActionCommand actions[] = {
    {"forward", 0, 0}, {"back", 0, 0}, {"left", 0, 0}, {"right", 0, 0}, {"use", 0, 0},
    {"", 0, 0},
};

// `explorer-tics`: the tics run so far, to read from the console.
static const CVar ticsVariable = {"explorer-tics", CVF_NO_WRITE | CVF_READ_ONLY, CVT_INT,
                                  &explorerTics, 0, 0,
                                  "The number of game tics the explorer has run."};

void Ex_RegisterActions(void)
{
    engine.setActionTable(actions);
    engine.addVariable(&ticsVariable);
}

void Ex_MakeTicCommand(void *ticCmd, float seconds)
{
    ExplorerTicCmd cmd = {};
    int32_t forward = actions[EXA_FORWARD].on - actions[EXA_BACKWARD].on;
    int32_t turn = actions[EXA_LEFT].on - actions[EXA_RIGHT].on;
    cmd.forwardMove = (int8_t)(forward * EX_MOVE_SPEED);
    cmd.angleTurn = (int16_t)(turn * EX_TURN_SPEED);
    cmd.buttons = actions[EXA_USE].on ? EXB_USE : 0;
    std::memcpy(ticCmd, &cmd, sizeof(cmd));
}

// The newest movement, the turns added up, every button pressed meanwhile.
void Ex_MergeTicCommand(void *accumulated, const void *ticCmd)
{
    ExplorerTicCmd sum, cmd;
    std::memcpy(&sum, accumulated, sizeof(sum));
    std::memcpy(&cmd, ticCmd, sizeof(cmd));
    sum.forwardMove = cmd.forwardMove;
    sum.sideMove = cmd.sideMove;
    sum.angleTurn = (int16_t)std::clamp(sum.angleTurn + cmd.angleTurn, INT16_MIN, INT16_MAX);
    sum.buttons |= cmd.buttons;
    std::memcpy(accumulated, &sum, sizeof(sum));
}

// A packed command: a 16-bit byte count, then the command.
static uint8_t packed[2 + sizeof(ExplorerTicCmd)];

void *Ex_PackCommands(void *accumulated)
{
    uint16_t bytes = sizeof(ExplorerTicCmd);
    std::memcpy(packed, &bytes, 2);
    std::memcpy(packed + 2, accumulated, sizeof(ExplorerTicCmd));
    return packed;
}

// A message as Ex_PackCommands made it becomes a 16-bit count of commands,
// then the commands; a byte count too small for one gives none.
static uint8_t unpacked[2 + sizeof(ExplorerTicCmd)];

void *Ex_UnpackCommands(void *message)
{
    uint16_t bytes;
    std::memcpy(&bytes, message, 2);
    uint16_t count = bytes >= sizeof(ExplorerTicCmd) ? 1 : 0;
    std::memcpy(unpacked, &count, 2);
    std::memset(unpacked + 2, 0, sizeof(ExplorerTicCmd));
    if (count)
        std::memcpy(unpacked + 2, (const uint8_t *)message + 2, sizeof(ExplorerTicCmd));
    return unpacked;
}

void Ex_RunTic(void)
{
    explorerTics++;
    engine.runThinkers();
}
