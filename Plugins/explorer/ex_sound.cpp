// The stand-in game's sounds: their numbers in the order of its definitions
// file, and the commands that play one at the player or at a point beside
// the player and stop them, through the engine's sound functions.
#include "ex_local.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

// In the order of the Sound blocks of Explorer.qef; 0 is no sound.
static const char *const soundNames[] = {"none", "pistol", "shotgn", "sawidl", "pstart"};
#define EX_NUM_SOUNDS (int32_t)(sizeof(soundNames) / sizeof(soundNames[0]))

#define EX_SOUND_REPEAT 0x40000000  // the engine's repeat bit of a sound id

static int32_t Ex_SoundNumber(const char *name)
{
    for (int32_t i = 1; i < EX_NUM_SOUNDS; i++) {
        if (!strcasecmp(soundNames[i], name))
            return i;
    }
    engine.message("explorer-sound: There is no sound %s.\n", name);
    return 0;
}

static Mobj *Ex_PlayerMobj(void)
{
    Player *player = engine.getPlayer(0);
    return player ? player->mobj : nullptr;
}

// The map point ahead, right and up of the player (units), as it faces.
static void Ex_PointBeside(const Mobj *mo, const float offset[3], float point[3])
{
    double angle = mo->angle / 4294967296.0 * 2 * M_PI;
    double c = std::cos(angle), s = std::sin(angle);
    point[0] = (float)(mo->x / 65536.0 + offset[0] * c + offset[1] * s);
    point[1] = (float)(mo->y / 65536.0 + offset[0] * s - offset[1] * c);
    point[2] = (float)(mo->z / 65536.0 + offset[2]);
}

static int32_t Ex_SoundCommand(int32_t argc, char **argv)
{
    int32_t at = 2, repeat = argc > 2 && !strcasecmp(argv[2], "repeat");
    at += repeat;
    if (argc < 2 || (argc != at && argc != at + 3)) {
        engine.message("Usage: %s (sound) [repeat] [(ahead) (right) (up)]\n", argv[0]);
        return 0;
    }
    int32_t id = Ex_SoundNumber(argv[1]);
    Mobj *mo = Ex_PlayerMobj();
    if (!id || !mo) {
        if (!mo)
            engine.message("explorer-sound: There is no player.\n");
        return 0;
    }
    if (repeat)
        id |= EX_SOUND_REPEAT;
    if (argc == at)
        return engine.startSound(id, mo);
    float offset[3], point[3];
    for (int32_t i = 0; i < 3; i++)
        offset[i] = std::strtof(argv[at + i], nullptr);
    Ex_PointBeside(mo, offset, point);
    return engine.localSoundFrom(id, point);
}

static int32_t Ex_StopSoundCommand(int32_t argc, char **argv)
{
    int32_t id = argc > 1 ? Ex_SoundNumber(argv[1]) : 0;
    if (argc > 1 && !id)
        return 0;
    engine.stopSound(id, nullptr);
    return 1;
}

static const CCmd soundCommands[] = {
    {"explorer-sound", Ex_SoundCommand,
     "Plays a sound at the player, or at a point ahead, right and up of the player."},
    {"explorer-stopsound", Ex_StopSoundCommand, "Stops a sound (or every sound)."},
};

void Ex_RegisterSoundCommands(void)
{
    for (const CCmd &command : soundCommands)
        engine.addCommand(&command);
}
