// The fixture of the preparers' upload tests: the graphics session (the
// recording fake, the data paths) with WADs added to it, the texture
// manager started on them, and the catalogue, the sprite lumps and the
// settings the tests change forgotten afterwards.
#ifndef UPLOAD_SESSION_H
#define UPLOAD_SESSION_H

#include "gl_session.h"
#include "texture_session.h"

#include "render/gl_rawpatch.h"
#include "render/gl_sprite.h"

#include <algorithm>

// Index i of the test palette through gamma row 0.
inline std::vector<uint8_t> PaletteRGB(int i)
{
    std::vector<uint8_t> rgb;
    for (int c = 0; c < 3; c++) {
        uint8_t v = TestPaletteColour(i, c);
        rgb.push_back((uint8_t)(v < 128 ? v + 1 : v));
    }
    return rgb;
}

// The console's text without its line breaks (long lines wrap).
inline std::string Unwrapped(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// The lumps of a table of cases with a name and a lump each.
template <typename Cases>
std::vector<WadLump> CaseLumps(const Cases &cases)
{
    std::vector<WadLump> lumps;
    for (const auto &c : cases)
        lumps.push_back({c.name, c.lump});
    return lumps;
}

class UploadSession : public GraphicsSession {
protected:
    void SetUp() override
    {
        GraphicsSession::SetUp();
        StartDataPaths();
    }
    void TearDown() override
    {
        GL_ShutdownTextureManager();
        R_ClearSpriteLumps();
        Tex_ForgetCatalogue();
        monochromePatches = 0;
        for (const char *name : {"rend-tex-filter-mag", "rend-tex-filter-sprite"})
            Con_SetInteger(name, 1);
        Con_SetInteger("rend-tex-external-always", 0);
        GraphicsSession::TearDown();
    }

    void Add(const std::vector<WadLump> &lumps, const char *id)
    {
        std::string path = temp.File("w" + std::to_string(wads++) + ".wad");
        Wad_Write(path, id, lumps);
        testing::internal::CaptureStdout();
        ASSERT_EQ(W_AddFile(path.c_str(), 0), 1);
        testing::internal::GetCapturedStdout();
    }

    // The catalogue and the texture manager on the WADs added, their
    // messages dropped.
    void StartTextures()
    {
        testing::internal::CaptureStdout();
        R_InitData();
        GL_InitTextureManager();
        testing::internal::GetCapturedStdout();
        TakeConsoleText();
    }

    static int32_t Lump(const char *name) { return W_GetNumForName(name); }

    const FakeQRLTexture &Uploaded(uint32_t name)
    {
        static const FakeQRLTexture none;
        auto found = fakeQrl.textures.find(name);
        EXPECT_NE(found, fakeQrl.textures.end()) << name;
        return found == fakeQrl.textures.end() ? none : found->second;
    }

    // The RGB of the uploaded pixel (x, y).
    std::vector<uint8_t> UploadedRGB(uint32_t name, int32_t x, int32_t y)
    {
        const FakeQRLTexture &texture = Uploaded(name);
        int bytes = texture.format == QRL_RGBA ? 4 : 3;
        size_t at = ((size_t)y * texture.width + x) * bytes;
        if (at + 3 > texture.pixels.size())
            return {};
        return std::vector<uint8_t>(texture.pixels.begin() + at, texture.pixels.begin() + at + 3);
    }

    int32_t wads = 0;
};

#endif
