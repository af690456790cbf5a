// A graphics test's world: a started console, the recording fake of the
// rendering library, and a WAD whose PLAYPAL is TestPaletteColour, with the
// graphics and the texture manager stopped again afterwards.
#ifndef GL_SESSION_H
#define GL_SESSION_H

#include "console/con_session.h"
#include "core/m_args.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "fixtures/fake_qrl.h"
#include "fixtures/wad_builder.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_data.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Colour channel c (0 red, 1 green, 2 blue) of palette index i.
inline uint8_t TestPaletteColour(int i, int c)
{
    return (uint8_t)(c == 0 ? i : c == 1 ? (i * 2) & 0xFF : 255 - i);
}

inline std::string TestPalette(void)
{
    std::string bytes;
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            bytes += (char)TestPaletteColour(i, c);
    return bytes;
}

class GraphicsSession : public ConsoleSession {
protected:
    void SetUp() override
    {
        ConsoleSession::SetUp();
        FakeQRL_Install();
        sandbox.Begin(temp.path);
        noVideo = 0;
        isDedicated = 0;
        windowedMode = 1;
        CommandLine({});
    }
    void TearDown() override
    {
        GL_Shutdown();
        GL_ShutdownTextureManager();
        // The settings live on between consoles; the next test starts anew.
        const struct {
            const char *name;
            int32_t value;
        } defaults[] = {{"rend-tex-gamma", 0},      {"rend-tex-quality", 8},
                        {"rend-tex-paletted", 0},   {"rend-tex-filter-smart", 0},
                        {"rend-tex-mipmap", 3},     {"rend-tex-filter-raw", 1},
                        {"rend-fog-default", 0},    {"rend-dev-wireframe", 0}};
        for (const auto &setting : defaults)
            Con_SetInteger(setting.name, setting.value);
        glMaxTexSize = 2048;
        glRatioLimit = 0;
        palettedMode = 0;
        sandbox.End();
        Arg_FreeAll();
        std::memset(&qrl, 0, sizeof(qrl));
        windowedMode = 0;
        ConsoleSession::TearDown();
    }

    void CommandLine(std::vector<const char *> args)
    {
        args.insert(args.begin(), "quellmar");
        Arg_FreeAll();
        Arg_Startup((int32_t)args.size(), args.data());
    }

    // A WAD with PLAYPAL and the extra lumps, loaded (a file is read once).
    void LoadPalette(std::vector<WadLump> extra = {}, const char *name = "palette.wad")
    {
        extra.insert(extra.begin(), {"PLAYPAL", TestPalette()});
        std::string wad = temp.File(name);
        Wad_Write(wad, "IWAD", extra);
        ASSERT_EQ(W_AddFile(wad.c_str(), 0), 1);
    }

    // The fake's log lines that begin with the prefix.
    std::vector<std::string> Calls(const std::string &prefix) const
    {
        return FakeQRL_Calls(prefix);
    }

    // The data paths set up, their messages dropped.
    void StartDataPaths()
    {
        testing::internal::CaptureStdout();
        R_InitDataPaths();
        testing::internal::GetCapturedStdout();
    }

    // A file under the test's folder, its folders made.
    void Write(const std::string &rest, const std::vector<uint8_t> &bytes)
    {
        std::string path = temp.path + "/" + rest;
        std::filesystem::create_directories(path.substr(0, path.rfind('/')));
        Wad_WriteBytes(path, bytes);
    }

    TempDir temp;
    FileLayerSandbox sandbox;
};

#endif
