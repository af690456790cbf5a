// The explorer's player walking: the mouse gathered for the tic commands,
// the default keys of the walking actions, and each tic's command turned
// into turning, looking and thrust, moved by the engine's movement (walls,
// steps, other objects, gravity).
#include "ex_local.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#define EX_THRUST_UNIT 2048        // momentum per unit of a command's move
#define EX_FRICTION 0xE800         // the engine's default, 0.90625
#define EX_VIEW_HEIGHT (41 * FRACUNIT)
#define EX_MOUSE_TURN 8            // angleTurn per mouse step
#define EX_MAX_LOOK 110.0f

static int32_t mouseTurn, mouseLook;  // motion since the last command

int32_t Ex_WalkResponder(InputEvent *event)
{
    if (event->type == EV_MOUSE_AXIS) {
        mouseTurn += event->data[0];
        mouseLook += event->data[1];
    }
    return 0;  // the bindings may still see it
}

void Ex_AddMouseMotion(ExplorerTicCmd *cmd)
{
    cmd->angleTurn = (int16_t)std::clamp(cmd->angleTurn - mouseTurn * EX_MOUSE_TURN, INT16_MIN,
                                         INT16_MAX);
    cmd->lookDelta = (int8_t)std::clamp(cmd->lookDelta - mouseLook, INT8_MIN, INT8_MAX);
    mouseTurn = mouseLook = 0;
}

// Key and action; "safebind" leaves keys the user bound alone.
static const char *const defaultKeys[][2] = {
    {"up", "forward"},    {"down", "back"},      {"left", "left"},  {"right", "right"},
    {"w", "forward"},     {"s", "back"},         {"a", "strafel"},  {"d", "strafer"},
    {"alt", "strafe"},    {"pgup", "lookup"},    {"pgdn", "lookdown"}, {"space", "use"},
};

void Ex_BindDefaultKeys(void)
{
    char line[64];
    for (const auto &binding : defaultKeys) {
        std::snprintf(line, sizeof(line), "safebind %s %s", binding[0], binding[1]);
        engine.execute(line, 1);
    }
}

// Adds a push of move units of a command along the angle.
static void Ex_Thrust(Mobj *mobj, BinAngle angle, int32_t move)
{
    double turn = angle * (2 * M_PI / 4294967296.0);
    FixedPoint push = move * EX_THRUST_UNIT;
    mobj->momX += (FixedPoint)std::lround(push * std::cos(turn));
    mobj->momY += (FixedPoint)std::lround(push * std::sin(turn));
}

void Ex_PlayerTic(const ExplorerTicCmd &cmd)
{
    Player *player = engine.getPlayer(0);
    Mobj *mobj = player->mobj;
    if (!mobj || Ex_ViewHeld())
        return;
    mobj->angle += (BinAngle)(uint16_t)cmd.angleTurn << 16;
    player->lookDir = std::clamp(player->lookDir + cmd.lookDelta, -EX_MAX_LOOK, EX_MAX_LOOK);
    if (mobj->z <= mobj->floorZ || mobj->onMobj) {
        Ex_Thrust(mobj, mobj->angle, cmd.forwardMove);
        Ex_Thrust(mobj, mobj->angle - 0x40000000u, cmd.sideMove);
    }
    const PlayerMove move = {cmd.forwardMove, cmd.sideMove, EX_FRICTION};
    engine.xyMovement(mobj, &move);
    if (mobj->z != mobj->floorZ || mobj->momZ)
        engine.zMovement(mobj);
    player->viewZ = mobj->z + EX_VIEW_HEIGHT;
    player->clientAngle = mobj->angle;
    player->clientLookDir = player->lookDir;
}
