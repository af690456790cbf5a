// Reading definitions: generated texts of State and Thing blocks (1, 4 and
// 20 MB, or the sizes given in MB on the command line), each with unique IDs
// and with IDs shared by many blocks, read and built into the runtime tables.
// Prints MB/s and each rate against the smallest text of its kind, which
// shows whether the time grows linearly with the text.
#include "bench_timer.h"

#include "console/con_print.h"
#include "core/qx_game.h"
#include "defs/def_lex.h"
#include "defs/def_main.h"
#include "defs/def_read.h"
#include "defs/def_tables.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void BenchLook(void) {}
void BenchChase(void) {}

const ActionLink benchActions[] = {
    {"A_Look", BenchLook},
    {"A_Chase", BenchChase},
    {nullptr, nullptr},
};

intptr_t BenchGameValue(int32_t id)
{
    return id == GAME_VALUE_ACTION_LINKS ? reinterpret_cast<intptr_t>(benchActions) : 0;
}

const char *flagNames[] = {"mf_solid", "mf_shootable", "mf_float", "mf_nogravity",
                           "statef_fullbright", "mf2_floorclip"};
const char *spriteNames[] = {"PLAY", "TROO", "POSS", "SARG", "BOSS", "SKUL"};

// The number a block's ID carries: its own, or one of a few hundred.
int IdNumber(int n, bool shared)
{
    return shared ? n % 300 : n;
}

void AppendHeader(std::string &text)
{
    for (size_t i = 0; i < sizeof(flagNames) / sizeof(flagNames[0]); i++)
        text += "Flag { ID = \"" + std::string(flagNames[i]) + "\"; Value = " +
                std::to_string(1 << i) + " }\n";
    for (const char *sprite : spriteNames)
        text += "Sprite { ID = \"" + std::string(sprite) + "\" }\n";
}

// A thing and the three states of its spawn sequence.
void AppendGroup(std::string &text, int n, bool shared)
{
    char block[1024];
    int id = IdNumber(n, shared);
    for (int s = 0; s < 3; s++) {
        std::snprintf(block, sizeof(block),
                      "State {\n  ID = \"S_%d_%d\"\n  Sprite = \"%s\"\n  Frame = %d\n"
                      "  Tics = %d\n  Action = \"%s\"\n  Next state = \"S_%d_%d\"\n"
                      "  Flags = statef_fullbright\n}\n",
                      id, s, spriteNames[n % 6], s, 4 + s, s ? "A_Chase" : "A_Look", id,
                      (s + 1) % 3);
        text += block;
    }
    std::snprintf(block, sizeof(block),
                  "Thing {\n  ID = \"T_%d\"\n  Name = \"Thing %d\"\n  Editor number = %d\n"
                  "  Spawn state = \"S_%d_0\"\n  See state = \"S_%d_1\"\n"
                  "  Death state = \"S_%d_2\"\n  Spawn health = 100\n  Speed = 8.5\n"
                  "  Radius = 20\n  Height = 56\n  Mass = 100\n"
                  "  Flags = mf_solid | mf_shootable\n  Flags2 = mf2_floorclip\n}\n",
                  id, n, 3000 + id, id, id, id);
    text += block;
}

std::string MakeText(size_t bytes, bool shared)
{
    std::string text = "# generated\n";
    text += "State { ID = \"S_NULL\"; Sprite = \"PLAY\"; Tics = -1 }\n";
    AppendHeader(text);
    for (int n = 0; text.size() < bytes; n++)
        AppendGroup(text, n, shared);
    return text;
}

// One text read into an empty database and built into the runtime tables.
void ReadAndBuild(const std::string &text)
{
    testing::internal::CaptureStdout();
    if (!QEF_ReadData(&qxDefs, text.c_str(), "bench.qef"))
        std::fprintf(stderr, "%s\n", qefError);
    Def_BuildRuntimeTables();
    testing::internal::GetCapturedStdout();
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<double> sizes;
    for (int i = 1; i < argc; i++)
        sizes.push_back(std::atof(argv[i]));
    if (sizes.empty())
        sizes = {1, 4, 20};
    TempDir temp;
    FileLayerSandbox sandbox;
    Con_SetInitialized();
    sandbox.Begin(temp.path);
    gameLinks.getGameValue = BenchGameValue;
    const int runs = Bench_Runs(3);
    std::printf("definitions: read and built, median of %d runs\n", runs);
    std::printf("%-7s %8s %10s %10s %12s\n", "IDs", "MB", "seconds", "MB/s", "vs smallest");
    for (bool shared : {false, true}) {
        double firstRate = 0;
        for (double megabytes : sizes) {
            std::string text = MakeText((size_t)(megabytes * 1048576), shared);
            double seconds = Bench_Median(
                runs, [] { Def_Destroy(); Def_Init(); },
                [&] { ReadAndBuild(text); });
            double rate = text.size() / 1048576.0 / seconds;
            if (!firstRate)
                firstRate = rate;
            std::printf("%-7s %8.1f %10.3f %10.2f %12.2f\n", shared ? "shared" : "unique",
                        text.size() / 1048576.0, seconds, rate, rate / firstRate);
            std::fflush(stdout);
        }
    }
    Def_Destroy();
    sandbox.End();
    return 0;
}
