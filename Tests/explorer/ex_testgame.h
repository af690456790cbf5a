// Helpers of the explorer tests: the stand-in game loaded into the test
// program as the engine loads it, and console commands run with their
// printed text kept.
#ifndef EX_TESTGAME_H
#define EX_TESTGAME_H

#include "console/con_var.h"
#include "core/fs_dir.h"
#include "core/m_args.h"
#include "core/qx_game.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "fixtures/console_capture.h"
#include "fixtures/freedoom.h"
#include "fixtures/map_builder.h"
#include "fixtures/wad_builder.h"
#include "map/p_maps.h"
#include "map/p_think.h"
#include "render/r_texture.h"
#include "render/texture_session.h"  // Tex_ForgetCatalogue

#include <gtest/gtest.h>

#include <string>

// Loads explorer.so from the base directory and exchanges the links; its
// early start (which registers its commands) runs once per program.
inline void Ex_LoadTestGame(void)
{
    ASSERT_TRUE(Dir_OfFile(QX_BASE_DIR "/quellmar", &exeDir));
    const char *argv[] = {"quellmar", "-game", "explorer.so"};
    Arg_Startup(3, argv);
    testing::internal::CaptureStderr();
    int32_t loaded = InitGameDLL();
    std::string why = testing::internal::GetCapturedStderr();
    Arg_FreeAll();
    ASSERT_EQ(loaded, 1) << why;
    if (!Con_GetCommand("explorer-map"))
        gameLinks.startEarly();
}

// The generated map of the map tests: 3 x 2 sectors from (-256, 128).
inline void Ex_BuildTestMap(TestMap *map)
{
    TestMapLayout layout;
    layout.cols = 3;
    layout.rows = 2;
    layout.originX = -256;
    layout.originY = 128;
    MB_Build(map, layout);
}

// The texture catalogue read from the data loaded, as the engine's start
// reads it before any map: each map's setup looks its sky texture up.
inline void Ex_ReadTextures(void)
{
    testing::internal::CaptureStdout();
    R_InitData();
    testing::internal::GetCapturedStdout();
}

// Writes a catalogue of the one texture SKY1 and the lumps as the PWAD
// maps.wad in the folder, adds it, reads the textures and loads the game.
inline void Ex_LoadTestGameWith(const TempDir &temp, const std::vector<WadLump> &lumps)
{
    std::vector<WadLump> all = {{"P", Tex_SolidPatch(64, 64, 1)},
                                {"PNAMES", Tex_PatchNames({"P"})},
                                {"TEXTURE1", Tex_TextureLump({{"SKY1", 64, 64, {{0, 0, 0}}}})}};
    all.insert(all.end(), lumps.begin(), lumps.end());  // the maps' lumps end the directory
    Wad_Write(temp.File("maps.wad"), "PWAD", all);
    ASSERT_EQ(Wad_AddQuietly(temp.File("maps.wad")), 1);
    Ex_ReadTextures();
    Ex_LoadTestGame();
}

// Clears what a map test leaves: the thinkers, the first player, the
// published map and the texture catalogue.
inline void Ex_ClearMapTest(void)
{
    P_InitThinkers();
    players[0] = Player{};
    MB_Unpublish();
    Tex_ForgetCatalogue();
}

// Runs a console command; its result, with what it printed in text.
inline int32_t Ex_Run(const std::string &command, std::string *text)
{
    Con_ClearBuffer();
    testing::internal::CaptureStdout();
    int32_t result = Con_Execute(command.c_str(), 0);
    testing::internal::GetCapturedStdout();
    *text = TakeConsoleText();
    return result;
}

// A map of a Freedoom WAD loaded by the stand-in game in a file sandbox;
// the test skips when the WAD is missing.
class FreedoomMapTest : public testing::Test {
protected:
    void SetUp() override
    {
        sandbox.Begin(temp.path);
        Con_SetInitialized();
    }
    void TearDown() override
    {
        P_InitThinkers();
        players[0] = Player{};
        for (MapElementArray &array : mapArrays)
            array.count = 0;
        Tex_ForgetCatalogue();
        sandbox.End();
    }
    // Adds the WAD, loads the game and starts the map: false (the test
    // skips) when the WAD is missing.
    bool LoadMap(const char *wad, const char *map)
    {
        std::string path, text;
        if (!Freedoom_Path(wad, path))
            return false;
        EXPECT_EQ(Wad_AddQuietly(path, 1), 1);  // read before by an earlier test
        Ex_ReadTextures();
        Ex_LoadTestGame();
        EXPECT_EQ(Ex_Run(std::string("explorer-map ") + map, &text), 1) << text;
        return true;
    }
    TempDir temp;
    FileLayerSandbox sandbox;
};

#endif
