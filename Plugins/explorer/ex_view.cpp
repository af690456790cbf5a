// The explorer's view: player 0's view drawn every frame, `explorer-view`
// to hold the camera at a chosen place and direction (for tests and
// benchmarks), and `explorer-screenshot` to save the frame as a TGA file.
#include "ex_local.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#define EX_MAX_LOOK 110.0f

static int32_t viewHeld;

int32_t Ex_ViewHeld(void)
{
    return viewHeld;
}

void Ex_DrawView(void)
{
    Player *player = engine.getPlayer(0);
    if (player->mobj)
        engine.drawPlayerView(player);
}

// A number of the command line; false when the word is not one.
static bool Ex_Number(const char *word, double *value)
{
    char *end = nullptr;
    *value = std::strtod(word, &end);
    return end != word && !*end && std::isfinite(*value);
}

// Moves player 0's object to (x, y) on the floor there, the eye at z.
static void Ex_PlaceView(Player *player, double x, double y, double z, double angle, double pitch)
{
    Mobj *mobj = player->mobj;
    engine.unsetThingPosition(mobj);
    mobj->x = (FixedPoint)std::lround(x * FRACUNIT);
    mobj->y = (FixedPoint)std::lround(y * FRACUNIT);
    mobj->momX = mobj->momY = mobj->momZ = 0;
    mobj->subsector = engine.subsectorAtPoint(mobj->x, mobj->y);
    const Sector *sector = mobj->subsector->sector;
    mobj->z = mobj->floorZ = sector->floorHeight;
    mobj->ceilingZ = sector->ceilingHeight;
    engine.setThingPosition(mobj, PTL_SECTOR_LIST | PTL_BLOCK_RING);
    mobj->angle = (BinAngle)(int64_t)std::llround(std::fmod(angle, 360.0) / 360.0 * 4294967296.0);
    player->clientAngle = mobj->angle;
    player->viewZ = (FixedPoint)std::lround(z * FRACUNIT);
    player->lookDir = player->clientLookDir =
        std::clamp((float)(pitch * 110 / 85), -EX_MAX_LOOK, EX_MAX_LOOK);
}

// explorer-view x y z angle pitch: map units, degrees; alone it lets the
// player walk again.
static int32_t Ex_ViewCommand(int32_t argc, char **argv)
{
    Player *player = engine.getPlayer(0);
    if (argc == 1) {
        viewHeld = 0;
        return 1;
    }
    double values[5];
    bool numbers = argc == 6;
    for (int32_t i = 0; numbers && i < 5; i++)
        numbers = Ex_Number(argv[i + 1], &values[i]);
    if (!numbers || std::fabs(values[0]) > 32767 || std::fabs(values[1]) > 32767 ||
        std::fabs(values[2]) > 32767) {
        engine.message("Usage: %s (x) (y) (eye z) (angle) (pitch)\n", argv[0]);
        return 0;
    }
    if (!player->mobj) {
        engine.message("%s: There is no player; start a map first.\n", argv[0]);
        return 0;
    }
    Ex_PlaceView(player, values[0], values[1], values[2], values[3], values[4]);
    viewHeld = 1;
    return 1;
}

static int32_t Ex_ScreenshotCommand(int32_t argc, char **argv)
{
    if (argc != 2) {
        engine.message("Usage: %s (file.tga)\n", argv[0]);
        return 0;
    }
    if (!engine.saveScreen(argv[1], 24)) {
        engine.message("%s: The frame could not be saved as %s.\n", argv[0], argv[1]);
        return 0;
    }
    engine.message("%s: The frame is saved as %s.\n", argv[0], argv[1]);
    return 1;
}

static const CCmd viewCommands[] = {
    {"explorer-view", Ex_ViewCommand,
     "Holds the view at x y, eye height z, angle and pitch in degrees; alone lets go."},
    {"explorer-screenshot", Ex_ScreenshotCommand, "Saves the frame as a 24-bit TGA file."},
};

void Ex_RegisterViewCommands(void)
{
    for (const CCmd &command : viewCommands)
        engine.addCommand(&command);
}
