// The explorer's view: player 0's view drawn every frame, `explorer-view`
// to hold the camera at a chosen place and direction (for tests and
// benchmarks), `explorer-screenshot` to save the frame as a TGA file and
// `explorer-bench` to time a number of frames.
#include "ex_local.h"

#include "qx_qrl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#define EX_MAX_LOOK 110.0f

static int32_t viewHeld;

int32_t Ex_ViewHeld(void)
{
    return viewHeld;
}

// A timing of frames in progress.
static struct {
    int32_t frames;  // still to time; 0 when none is running
    std::string label, then;
    std::vector<double> frameMs, viewMs;
    std::vector<int32_t> triangles;
    std::chrono::steady_clock::time_point last;
    bool started;
    int32_t (*triangleCount)(int32_t name);  // the library's QR_GetInteger
} bench;

static double Ex_Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

static void Ex_ReportBench(void)
{
    double worst = *std::max_element(bench.frameMs.begin(), bench.frameMs.end());
    int64_t triangles = 0;
    for (int32_t count : bench.triangles)
        triangles += count;
    engine.message("explorer-bench: %s: %zu frames, frame median %.3f ms, worst %.3f ms, "
                   "view median %.3f ms, %lld triangles per frame.\n",
                   bench.label.c_str(), bench.frameMs.size(), Ex_Median(bench.frameMs), worst,
                   Ex_Median(bench.viewMs), (long long)(triangles / (int64_t)bench.frameMs.size()));
    if (!bench.then.empty())
        engine.execute(bench.then.c_str(), 0);
}

// One frame's figures: the time since the last frame began and the view's
// own time and triangles.
static void Ex_TimeFrame(double viewMs, int32_t triangles)
{
    auto now = std::chrono::steady_clock::now();
    if (bench.started) {
        bench.frameMs.push_back(std::chrono::duration<double, std::milli>(now - bench.last).count());
        bench.viewMs.push_back(viewMs);
        bench.triangles.push_back(triangles);
        if (--bench.frames == 0)
            Ex_ReportBench();
    }
    bench.started = true;
    bench.last = now;
}

void Ex_DrawView(void)
{
    Player *player = engine.getPlayer(0);
    if (!player->mobj)
        return;
    auto start = std::chrono::steady_clock::now();
    engine.drawPlayerView(player);
    if (!bench.frames)
        return;
    double viewMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Ex_TimeFrame(viewMs, bench.triangleCount ? bench.triangleCount(QRL_POLY_COUNT) : 0);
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

// explorer-bench frames label [command]: times the next frames, prints
// the figures, then runs the command.
static int32_t Ex_BenchCommand(int32_t argc, char **argv)
{
    double frames = 0;
    if ((argc != 3 && argc != 4) || !Ex_Number(argv[1], &frames) || frames < 1 || frames > 1e6) {
        engine.message("Usage: %s (frames) (label) [command when done]\n", argv[0]);
        return 0;
    }
    bench.frames = (int32_t)frames;
    bench.label = argv[2];
    bench.then = argc == 4 ? argv[3] : "";
    bench.frameMs.clear();
    bench.viewMs.clear();
    bench.triangles.clear();
    bench.started = false;
    bench.triangleCount =
        reinterpret_cast<int32_t (*)(int32_t)>(engine.getQrlProc("QR_GetInteger"));
    return 1;
}

static const CCmd viewCommands[] = {
    {"explorer-view", Ex_ViewCommand,
     "Holds the view at x y, eye height z, angle and pitch in degrees; alone lets go."},
    {"explorer-screenshot", Ex_ScreenshotCommand, "Saves the frame as a 24-bit TGA file."},
    {"explorer-bench", Ex_BenchCommand, "Times the next frames and prints their figures."},
};

void Ex_RegisterViewCommands(void)
{
    for (const CCmd &command : viewCommands)
        engine.addCommand(&command);
}
