// Map loading in the stand-in game against a plain read of the same lumps:
// every map of freedoom2.wad (or the WAD given) loaded with `explorer-map`,
// its things spawned from the game's definitions, and the lumps of every map
// read into one buffer. The renderer's level
// setup, which the command runs too, is timed apart (ex_map_bench_setup.cpp)
// and left out of the loading. Prints the medians and the loading time as a
// ratio of the plain read.
#include "bench_timer.h"
#include "ex_map_bench_setup.h"

#include "console/con_exec.h"
#include "console/con_print.h"
#include "core/fs_dir.h"
#include "core/m_args.h"
#include "core/qx_game.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "render/r_setup.h"
#include "render/r_texture.h"
#include "fixtures/freedoom.h"
#include "fixtures/wad_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

#define MAP_LUMPS 10  // the lumps after a map's marker

int LoadGame(void)
{
    if (!Dir_OfFile(QX_BASE_DIR "/quellmar", &exeDir))
        return 0;
    const char *argv[] = {"quellmar", "-game", "explorer.so"};
    Arg_Startup(3, argv);
    int32_t loaded = InitGameDLL();
    Arg_FreeAll();
    if (loaded != 1)
        return 0;
    gameLinks.startEarly();
    return 1;
}

// What the engine's start reads before any map: the texture catalogue (a
// map's setup looks its sky up) and the game's definitions (its things).
void ReadStartData(void)
{
    R_InitData();
    Def_Init();
    Def_ReadQEFFile(QX_BASE_DIR "/Defs/Explorer.qef", 0, nullptr);
    Def_BuildRuntimeTables();
}

// The timed steps stay out of line, so that a profile can take each alone
// (valgrind --tool=callgrind --toggle-collect='*LoadMaps*'; the renderer's
// setup is left out with --toggle-collect='*BenchSetup_Render*' as well).
[[gnu::noinline]] void LoadMaps(const std::vector<std::string> &maps)
{
    for (const std::string &name : maps) {
        std::string command = "explorer-map " + name;
        if (Con_Execute(command.c_str(), 0) != 1)
            std::fprintf(stderr, "%s failed\n", command.c_str());
    }
}

// The lumps of the maps, marker excluded.
std::vector<int32_t> MapLumps(const std::vector<std::string> &maps)
{
    std::vector<int32_t> lumps;
    for (const std::string &name : maps) {
        int32_t marker = W_CheckNumForName(name.c_str());
        for (int32_t lump = marker + 1; lump <= marker + MAP_LUMPS; lump++)
            lumps.push_back(lump);
    }
    return lumps;
}

// Each lump read into one buffer that holds the largest.
[[gnu::noinline]] void ReadLumps(const std::vector<int32_t> &lumps, std::vector<char> &buffer)
{
    for (int32_t lump : lumps)
        W_ReadLump(lump, buffer.data());
}

}  // namespace

int main(int argc, char **argv)
{
    std::string wad = argc > 1 ? argv[1] : QX_FREEDOOM_DIR "/freedoom2.wad";
    TempDir temp;
    FileLayerSandbox sandbox;
    Con_SetInitialized();
    sandbox.Begin(temp.path);
    std::vector<std::string> maps;
    double load = 0, read = 0, render = 0;
    const int runs = Bench_Runs(11);
    BenchSetup_Forward(R_LevelSetup);
    {
        BenchQuiet quiet;  // the engine's and the game's messages
        if (W_AddFile(wad.c_str(), 0) != 1 || !LoadGame()) {
            std::fprintf(stderr, "cannot load %s with the stand-in game\n", wad.c_str());
            return 1;
        }
        ReadStartData();
        maps = Freedoom_MapNames();
        std::vector<int32_t> lumps = MapLumps(maps);
        size_t largest = 0;
        for (int32_t lump : lumps)
            largest = std::max(largest, (size_t)W_LumpLength(lump));
        std::vector<char> buffer(largest + 1);
        read = Bench_Median(runs, [] {}, [&] { ReadLumps(lumps, buffer); });
        std::vector<double> loads, renders;
        for (int i = 0; i < runs; i++) {
            BenchSetup_TakeRenderSeconds();
            double start = Bench_Seconds();
            LoadMaps(maps);
            double seconds = Bench_Seconds() - start;
            double renderSeconds = BenchSetup_TakeRenderSeconds();
            loads.push_back(seconds - renderSeconds);
            renders.push_back(renderSeconds);
        }
        load = Bench_MedianOf(loads);
        render = Bench_MedianOf(renders);
    }
    std::printf("map loading vs lump reading: %zu maps of %s, median of %d runs\n", maps.size(),
                wad.c_str(), runs);
    std::printf("  load   %8.4f s\n  read   %8.4f s\n  ratio  %8.2f (load / read)\n", load, read,
                load / read);
    std::printf("  the renderer's level setup, apart: %.4f s\n", render);
    return 0;
}
