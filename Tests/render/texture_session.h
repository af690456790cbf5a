// The fixture of the texture tests: a console and a file layer in a fresh
// folder, WADs of texture lumps loaded into it, and the catalogue's state
// forgotten afterwards.
#ifndef TEXTURE_SESSION_H
#define TEXTURE_SESSION_H

#include "console/con_session.h"
#include "core/m_args.h"
#include "core/w_wad.h"
#include "fixtures/texture_builder.h"
#include "fixtures/wad_builder.h"
#include "render/gl_walltex.h"
#include "render/r_anim.h"
#include "render/r_texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Index i of the test palette is (i, 255 - i, i / 2).
inline std::string WallTestPalette()
{
    std::string palette;
    for (int32_t i = 0; i < 256; i++) {
        palette += (char)i;
        palette += (char)(255 - i);
        palette += (char)(i / 2);
    }
    return palette;
}

// Forgets the catalogue, the flats and the preparers' caches.
inline void Tex_ForgetCatalogue()
{
    R_ClearAnimGroups();
    textures = nullptr;
    numTextures = 0;
    textureTranslations = nullptr;
    lumpTexInfo = nullptr;
    numLumpTexInfo = 0;
    translationTables = nullptr;
    textureLayout = 0;
    skyFlatNum = -1;
    curTexInfo = {};
    R_InitFlats();
    GL_ClearTextureCaches();
}

class TextureSession : public ConsoleSession {
protected:
    void SetUp() override
    {
        sandbox.Begin(temp.path);
        ConsoleSession::SetUp();
    }
    void TearDown() override
    {
        Tex_ForgetCatalogue();
        ConsoleSession::TearDown();
        sandbox.End();
        Arg_FreeAll();
    }

    // Loads a WAD of the lumps; W_AddFile's result.
    int32_t Load(const std::vector<WadLump> &lumps, const char *id = "PWAD")
    {
        std::string path = temp.File("t" + std::to_string(wads++) + ".wad");
        Wad_Write(path, id, lumps);
        int32_t loaded = Wad_AddQuietly(path);
        TakeConsoleText();
        return loaded;
    }

    // Loads the lumps and reads the catalogue; the messages printed meanwhile.
    std::string LoadTextures(const std::vector<WadLump> &lumps, const char *id = "PWAD")
    {
        EXPECT_EQ(Load(lumps, id), 1);
        testing::internal::CaptureStdout();
        R_InitData();
        testing::internal::GetCapturedStdout();
        return TakeConsoleText();
    }

    // What a run printed to the console.
    template <typename Run>
    std::string Printed(Run run)
    {
        testing::internal::CaptureStdout();
        run();
        testing::internal::GetCapturedStdout();
        return TakeConsoleText();
    }

    TempDir temp;
    FileLayerSandbox sandbox;
    int32_t wads = 0;
};

#endif
