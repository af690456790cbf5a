// Sprite lumps as textures: replacements from the Patches class or the
// patch composed alone, the light analysis of the normal variant, uploads
// that keep the texels at the top left of a power-of-two texture, and the
// list of recoloured sprites.
#include "render/gl_sprite.h"

#include "console/con_var.h"
#include "core/m_args.h"
#include "core/w_wad.h"
#include "render/gl_image.h"
#include "render/gl_tex.h"
#include "render/gl_walltex.h"
#include "render/r_data.h"
#include "render/r_qrl.h"
#include "render/r_texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Prepares the texture of a sprite lump on first use and keeps its name, in the lump's record for
// the normal and HUD variants and in a local list for recoloured ones. A request checks for a kept
// name, gets pixels from GL_SpriteImage and hands them to GL_PrepareSpriteBuffer, which reads the
// light from the pixels before outlines are drawn into them. A name of 0 means not prepared, so a
// failed attempt is made again at the next call. Deleting zeroes the names, and the next use
// builds the texture anew.
#define LIGHT_CENTRE_LEVEL 224  // a component above this places the light
#define BRIGHT_LEVEL 192        // above this a texel is bright
#define TRANSLATION_CLASSES 3
#define TABLES_PER_CLASS 7

// The index and the table together are the key. The table is an address inside translationTables,
// so one pointer comparison covers class and table number at once.
struct TranslatedSprite {
    int32_t index;
    uint32_t texture;
    const uint8_t *table;
};
static std::vector<TranslatedSprite> translatedSprites;

// The first replacement found under the names (unless -nohighpat), else
// the patch composed through the table.
static int32_t GL_SpriteImage(const SpriteLump *sprite, const std::vector<std::string> &names,
                              const uint8_t *table, TextureImage *image)
{
    if (!Arg_Present("-nohighpat")) {
        for (const std::string &name : names) {
            Image external;
            // A replacement that loads but cannot be taken over does not end the search; the next
            // name is tried. The table is not applied to a replacement.
            if (GL_LoadHighRes(&external, name.c_str(), "", 1, RC_PATCH) &&
                GL_TakeExternal(&external, image))
                return 1;
        }
    }
    return GL_BuildPatchImage(sprite->lump, table, image, "GL_PrepareSprite");
}

// Light analysis (normal variant), outlines and the upload; 0 while the
// texture manager is down.
static uint32_t GL_PrepareSpriteBuffer(int32_t index, TextureImage &image, int32_t hud)
{
    SpriteLump *sprite = &spriteLumps[index];
    if (!hud) {
        GL_CalcLuminance(index, image.pixels.data(), image.width, image.height,
                         image.rgb ? image.pixelSize : 1);
        // The centre was found in image texels but is kept in patch texels: for a patch 64 wide
        // replaced by an image 256 wide, 128 becomes 128 x 64 / 256 = 32.
        sprite->lightX *= (float)sprite->width / image.width;
        sprite->lightY *= (float)sprite->height / image.height;
    }
    if (!image.rgb && GL_OutlinesFilled())
        GL_ColorOutlines(image.pixels.data(), image.width, image.height);
    // Checked after the analysis, so the record gets its light values even when no texture can be
    // made.
    if (!GL_IsTextureManagerInited())
        return 0;
    // Palette images bring an alpha plane and four-byte ones an alpha channel; only three-byte RGB
    // goes without.
    int32_t alpha = !(image.rgb && image.pixelSize == 3);
    uint32_t texture =
        GL_UploadTexture(image.pixels.data(), image.width, image.height, alpha, 1, image.rgb, 1);
    // These calls name no texture and act on the current one, so nothing else may be bound between
    // the upload and here.
    GL_SetTextureFilters(GL_MipmapFilter(),
                         Con_GetInteger("rend-tex-filter-sprite") ? QRL_LINEAR : QRL_NEAREST);
    qrl.QR_TexParameter(QRL_WRAP_S, QRL_CLAMP);
    qrl.QR_TexParameter(QRL_WRAP_T, QRL_CLAMP);
    // Each variant has its own pair, since the HUD image can differ in size from the normal one.
    GL_SetTexCoords(sprite->texCoord[hud], image.width, image.height);
    return texture;
}

uint32_t GL_PrepareSprite(int32_t index, int32_t hud)
{
    SpriteLump *sprite = R_GetSpriteLump(index);
    if (!sprite)
        return 0;
    hud = hud ? SPRITE_HUD : SPRITE_NORMAL;
    // A reference, so the name assigned below lands in the record and the next call returns it
    // from here.
    uint32_t &slot = hud ? sprite->hudTexture : sprite->texture;
    if (slot)
        return slot;
    std::string name = W_GetLumpInfo(sprite->lump)->name;
    std::vector<std::string> names = {name};
    // The HUD variant looks for a replacement of its own first and falls back to the plain name.
    if (hud)
        names.insert(names.begin(), name + "-hud");
    TextureImage image;
    if (GL_SpriteImage(sprite, names, nullptr, &image))
        slot = GL_PrepareSpriteBuffer(index, image, hud);
    return slot;
}

void GL_SetSprite(int32_t index, int32_t hud)
{
    GL_BindTexture(GL_PrepareSprite(index, hud));
}

// Table class x 7 + table - 1, or null for a pair outside the classes.
static const uint8_t *GL_SpriteTable(int32_t table, int32_t translationClass)
{
    if (!translationTables || translationClass < 0 || translationClass >= TRANSLATION_CLASSES ||
        table < 1 || table > TABLES_PER_CLASS)
        return nullptr;
    // Class 1 with table 3 is table 7 + 2 = 9, at byte 9 x 256 = 2304.
    return translationTables + (size_t)(translationClass * TABLES_PER_CLASS + table - 1) * 256;
}

uint32_t GL_PrepareTranslatedSprite(int32_t index, int32_t table, int32_t translationClass)
{
    const uint8_t *colours = GL_SpriteTable(table, translationClass);
    const SpriteLump *sprite = R_GetSpriteLump(index);
    if (!colours || !sprite)
        return GL_PrepareSprite(index, SPRITE_NORMAL);
    for (const TranslatedSprite &known : translatedSprites) {
        if (known.index == index && known.table == colours)
            return known.texture;
    }
    char name[32];
    // Both numbers are a single digit after the check in GL_SpriteTable, so class 1 with table 2
    // ends in "-table12" and no other pair does.
    std::snprintf(name, sizeof(name), "%s-table%i%i", W_GetLumpInfo(sprite->lump)->name,
                  translationClass, table);
    TextureImage image;
    if (!GL_SpriteImage(sprite, {name}, colours, &image))
        return 0;
    uint32_t texture = GL_PrepareSpriteBuffer(index, image, SPRITE_NORMAL);
    // A 0 is not listed, or later calls would find it and never try again.
    if (texture)
        translatedSprites.push_back({index, texture, colours});
    return texture;
}

void GL_SetTranslatedSprite(int32_t index, int32_t table, int32_t translationClass)
{
    GL_BindTexture(GL_PrepareTranslatedSprite(index, table, translationClass));
}

void GL_SetSpriteValue(intptr_t value)
{
    // Unsigned, so the shift by 28 brings in zeros. 0x23000005 is class 2, table 3, index 5;
    // 0x80000005 has class 8, which ends up as the normal variant.
    uint32_t bits = (uint32_t)value;
    int32_t index = (int32_t)(bits & 0xFFFFFF);
    if (bits < 0x10000000)
        GL_SetSprite(index, SPRITE_NORMAL);
    else
        GL_SetTranslatedSprite(index, (int32_t)((bits >> 24) & 15), (int32_t)(bits >> 28));
}

void GL_DeleteSprite(int32_t index)
{
    if (SpriteLump *sprite = R_GetSpriteLump(index)) {
        GL_DeleteTextureName(&sprite->texture);
        GL_DeleteTextureName(&sprite->hudTexture);
    }
}

void GL_DeleteSpriteTextures(void)
{
    for (int32_t i = 0; i < numSpriteLumps; i++)
        GL_DeleteSprite(i);
    for (TranslatedSprite &known : translatedSprites)
        GL_DeleteTextureName(&known.texture);
    translatedSprites.clear();
}

void GL_ForgetTranslatedSprites(void)
{
    translatedSprites.clear();
}

void GL_SetSpriteFilters(int32_t minFilter, int32_t magFilter)
{
    std::vector<uint32_t> names;
    // Names from both stores are gathered first; those still 0 are skipped below, as there is no
    // texture to change. The last one stays bound afterwards.
    for (int32_t i = 0; i < numSpriteLumps; i++)
        names.push_back(spriteLumps[i].texture);
    for (const TranslatedSprite &known : translatedSprites)
        names.push_back(known.texture);
    for (uint32_t name : names) {
        if (!name)
            continue;
        GL_BindTexture(name);
        GL_SetTextureFilters(minFilter, magFilter);
    }
}

void GL_GetSpriteColor(int32_t index, uint8_t *rgb)
{
    // Gives the colour GL_CalcLuminance stored last; without a record the caller's bytes keep
    // their contents.
    if (const SpriteLump *sprite = R_GetSpriteLump(index))
        std::memcpy(rgb, sprite->color, 3);
}

void GL_CalcLuminance(int32_t index, const uint8_t *pixels, int32_t width, int32_t height,
                      int32_t pixelSize)
{
    SpriteLump *sprite = R_GetSpriteLump(index);
    if (!sprite || width < 1 || height < 1)
        return;
    const uint8_t *palette = GL_GetPalette();
    const size_t count = (size_t)width * height;
    int64_t centre[2] = {0, 0}, bright[3] = {0, 0, 0}, dark[3] = {0, 0, 0};
    int32_t centreCount = 0, brightCount = 0, darkCount = 0;
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            size_t i = (size_t)y * width + x;
            const uint8_t *rgb = pixelSize == 1 ? palette + pixels[i] * 3 : pixels + i * pixelSize;
            uint8_t alpha = pixelSize == 1 ? pixels[count + i] : pixelSize == 4 ? rgb[3] : 255;
            // Only fully opaque texels count; an alpha of 254 already leaves a texel out of the
            // centre, the colour and the brightness.
            if (alpha < 255)
                continue;
            int32_t top = std::max({rgb[0], rgb[1], rgb[2]});
            if (top > LIGHT_CENTRE_LEVEL) {
                centre[0] += x;
                centre[1] += y;
                centreCount++;
            }
            // Each counted texel enters one of the two sums. With a largest component of 200 it is
            // bright but does not move the centre; with 230 it does both.
            int64_t *sum = top > BRIGHT_LEVEL ? bright : dark;
            (top > BRIGHT_LEVEL ? brightCount : darkCount)++;
            for (int32_t c = 0; c < 3; c++)
                sum[c] += rgb[c];
        }
    }
    // Without a light texel the centre is the image's, which is the patch's
    // once scaled back to patch texels.
    sprite->lightX = centreCount ? (float)centre[0] / centreCount : width / 2.0f;
    sprite->lightY = centreCount ? (float)centre[1] / centreCount : height / 2.0f;
    uint8_t colour[3] = {255, 255, 255};
    // Bright texels alone set the colour when there are any, else the dark ones do. With no opaque
    // texel the sum is null, which leaves white and avoids a division by 0.
    const int64_t *sum = brightCount ? bright : darkCount ? dark : nullptr;
    int32_t counted = brightCount ? brightCount : darkCount;
    for (int32_t c = 0; sum && c < 3; c++)
        colour[c] = (uint8_t)(sum[c] / counted);
    AmplifyColor(colour);
    std::memcpy(sprite->color, colour, 3);
    // 35 bright texels give 0.5; 70 or more give 1.
    sprite->brightness = std::min(1.0f, (float)brightCount / SPRITE_FULL_BRIGHT);
}

void GL_SetTexCoords(float *pair, int32_t width, int32_t height)
{
    int32_t powerWidth = CeilPow2(width), powerHeight = CeilPow2(height);
    // Follows GL_OptimalSize, which stretches the whole image once one padded side is too large,
    // so the full texture is used. Otherwise 40 x 56 lies in 64 x 64 and gives (0.625, 0.875).
    if (powerWidth > glMaxTexSize || powerHeight > glMaxTexSize) {
        pair[0] = pair[1] = 1;
        return;
    }
    pair[0] = (float)width / powerWidth;
    pair[1] = (float)height / powerHeight;
}
