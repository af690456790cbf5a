// The level setup of the map benchmark, timed on its way from the game to
// the engine: the benchmark program hides the engine's R_LevelSetup from its
// exported names, so the game's lookup by name finds the one of this library,
// which passes every call on to the engine's and times those of the renderer.
#ifndef EX_MAP_BENCH_SETUP_H
#define EX_MAP_BENCH_SETUP_H

#include <cstdint>

extern "C" {
// The engine's R_LevelSetup, which every call is passed on to.
void BenchSetup_Forward(void (*levelSetup)(const char *name, int32_t flags));
// Processor seconds in the renderer's steps (every call but the map layer's
// links) since the last call, which starts the count again.
double BenchSetup_TakeRenderSeconds(void);
}

#endif
