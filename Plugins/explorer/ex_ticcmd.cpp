// The stand-in game's tics: its actions switched from the console, the tic
// commands built from them, merged and packed, the tic count and the
// thinkers run each tic.
#include "ex_local.h"

#include <algorithm>
#include <cstring>

#define EX_MOVE_SPEED 25   // thrust per tic, 1/32 unit each
#define EX_TURN_SPEED 640  // BinAngle >> 16 per tic
#define EX_LOOK_SPEED 3    // look direction per tic

int32_t explorerTics;

enum ExplorerActionIndex {
    EXA_FORWARD,
    EXA_BACKWARD,
    EXA_LEFT,
    EXA_RIGHT,
    EXA_USE,
    EXA_STRAFE_LEFT,
    EXA_STRAFE_RIGHT,
    EXA_STRAFE,  // held: left and right strafe instead of turning
    EXA_LOOK_UP,
    EXA_LOOK_DOWN,
};

static ActionCommand actions[] = {
    {"forward", 0, 0}, {"back", 0, 0},    {"left", 0, 0},   {"right", 0, 0},
    {"use", 0, 0},     {"strafel", 0, 0}, {"strafer", 0, 0}, {"strafe", 0, 0},
    {"lookup", 0, 0},
    {{'l', 'o', 'o', 'k', 'd', 'o', 'w', 'n'}, 0, 0},  // a full-length name: no NUL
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
    int32_t side = actions[EXA_STRAFE_RIGHT].on - actions[EXA_STRAFE_LEFT].on;
    if (actions[EXA_STRAFE].on) {
        side -= turn;
        turn = 0;
    }
    cmd.forwardMove = (int8_t)(forward * EX_MOVE_SPEED);
    cmd.sideMove = (int8_t)(std::clamp(side, -1, 1) * EX_MOVE_SPEED);
    cmd.angleTurn = (int16_t)(turn * EX_TURN_SPEED);
    cmd.lookDelta = (int8_t)((actions[EXA_LOOK_UP].on - actions[EXA_LOOK_DOWN].on) * EX_LOOK_SPEED);
    cmd.buttons = actions[EXA_USE].on ? EXB_USE : 0;
    Ex_AddMouseMotion(&cmd);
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
    sum.lookDelta = (int8_t)std::clamp(sum.lookDelta + cmd.lookDelta, INT8_MIN, INT8_MAX);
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
    // Still to come: the engine's ticker hands the game each player's
    // command (Net_GetTicCmd); until then the game makes its own player's.
    ExplorerTicCmd cmd;
    Ex_MakeTicCommand(&cmd, 1 / 35.0f);
    Ex_PlayerTic(cmd);
    engine.runThinkers();
}
