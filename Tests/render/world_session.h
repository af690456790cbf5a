// The fixture of the world-walk tests: the texture session with the
// recording rendering library, the textures WALL and SKY1, the flats FLOOR,
// CEIL and F_SKY1, a 320 x 200 view and the walk started; the test builds
// and publishes its map, which is forgotten afterwards.
#ifndef WORLD_SESSION_H
#define WORLD_SESSION_H

#include "core/qx_game.h"
#include "core/qx_loop.h"
#include "defs/def_main.h"
#include "fixtures/fake_qrl.h"
#include "fixtures/map_builder.h"
#include "map/p_links.h"
#include "render/gl_main.h"
#include "render/gl_tex.h"
#include "render/r_main.h"
#include "render/r_setup.h"
#include "render/rend_list.h"
#include "render/rend_world.h"
#include "texture_session.h"

#include <vector>

class WorldSession : public TextureSession {
protected:
    // The extra lumps (sprites, say) follow the flats.
    void StartWorld(const std::vector<WadLump> &extra = {})
    {
        TextureSession::SetUp();
        FakeQRL_Install();
        Util_InitAtanTable();
        Def_Init();
        noVideo = 0;
        std::vector<WadLump> lumps = {{"PLAYPAL", WallTestPalette()},
                                      {"P", Tex_SolidPatch(64, 128, 10)},
                                      {"PNAMES", Tex_PatchNames({"P"})},
                                      {"TEXTURE1", Tex_TextureLump({{"-", 1, 1, {}},
                                                                    {"WALL", 64, 128, {{0, 0, 0}}},
                                                                    {"SKY1", 64, 128, {{0, 0, 0}}}})},
                                      {"FLOOR", Tex_Flat(20)},
                                      {"CEIL", Tex_Flat(30)},
                                      {"F_SKY1", Tex_Flat(40)}};
        lumps.insert(lumps.end(), extra.begin(), extra.end());
        LoadTextures(lumps);
        GL_InitTextureManager();
        skyFlatNum = W_CheckNumForName("F_SKY1");
        screenWidth = 320;
        screenHeight = 200;
        R_SetViewWindow(0, 0, 320, 200);
        Rend_Init();
        ticFraction = 0;
    }
    void StopWorld()
    {
        RList_DeleteLists();
        P_ClearLineLinks();
        MB_Unpublish();
        Def_Destroy();
        GL_ShutdownTextureManager();
        viewPlayer = nullptr;
        qrl = QRLInterface{};
        ticFraction = 0;
        TextureSession::TearDown();
    }

    TestMap map;
};

#endif
