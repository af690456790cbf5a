// The level setup as the stand-in game finds it by name in the map
// benchmark: each call goes on to the engine's, and the renderer's steps are
// timed. The map layer's links (RSF_MAP_LINKS) count as map loading.
#include "ex_map_bench_setup.h"

#include "bench_timer.h"

#include "qx_render.h"

static void (*engineLevelSetup)(const char *name, int32_t flags);
static double renderSeconds;

QX_API void BenchSetup_Forward(void (*levelSetup)(const char *name, int32_t flags))
{
    engineLevelSetup = levelSetup;
}

QX_API double BenchSetup_TakeRenderSeconds(void)
{
    double seconds = renderSeconds;
    renderSeconds = 0;
    return seconds;
}

// Out of line, so that a profile can leave the renderer's steps out
// (valgrind --tool=callgrind --toggle-collect='*LoadMaps*'
// --toggle-collect='*BenchSetup_Render*').
[[gnu::noinline]] static void BenchSetup_Render(const char *name, int32_t flags)
{
    double start = Bench_Seconds();
    engineLevelSetup(name, flags);
    renderSeconds += Bench_Seconds() - start;
}

QX_API void R_LevelSetup(const char *name, int32_t flags)
{
    if (flags & RSF_MAP_LINKS)
        engineLevelSetup(name, flags);
    else
        BenchSetup_Render(name, flags);
}
