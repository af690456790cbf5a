// Effect textures: detail instances from lumps, PCX lumps or files; the
// light textures from DLIGHT and the Graphics pictures; flares from their
// lumps; light maps, reflection maps and the system set around them.
#include "render/gl_fxtex.h"

#include "console/con_print.h"
#include "console/con_var.h"
#include "core/fs_dir.h"
#include "core/m_util.h"
#include "core/qx_state.h"
#include "core/w_wad.h"
#include "defs/def_main.h"
#include "defs/def_tables.h"
#include "render/gl_image.h"
#include "render/gl_skin.h"
#include "render/gl_tex.h"
#include "render/r_data.h"
#include "render/r_qrl.h"
#include "render/r_texture.h"
#include "ui/ui_draw.h"

#include "qx_bytes.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Head of the detail instance list, newest first. Entries of detailInfoTable keep copies of these
// texture names, so whoever frees an instance must zero those copies too, as
// GL_DeleteDetailInstances does.
static DetailTexture *detailTextures;
// Indexed by LightTexture, 0 until made. A light map that could not load borrows the LST_DYNAMIC
// name instead of owning a texture, so that entry must outlive the light maps.
static uint32_t lightTextures[NUM_LIGHT_TEXTURES];
// Emptied with the runtime textures, not with the system set, and filled again on the next
// GL_PrepareFlareTexture.
static uint32_t flareTextures[NUM_FLARE_TEXTURES];

static const struct FlareLump {
    const char *name;
    int32_t side;
} flareLumps[NUM_FLARE_TEXTURES] = {{"FLARE", 64}, {"BRFLARE", 64}, {"BIGFLARE", 128}};

// Clears masked and detail as well as setting the size, so nothing of the previously selected
// surface carries over to a light or flare.
static void GL_SetCurrentTexture(int32_t width, int32_t height)
{
    curTexInfo.width = (float)width;
    curTexInfo.height = (float)height;
    curTexInfo.masked = 0;
    curTexInfo.detail = nullptr;
}

// No texture name is passed: the settings go to whichever texture is current, so call this right
// after the upload it is meant for.
static void GL_SetTextureParams(int32_t minFilter, int32_t magFilter, int32_t wrapS, int32_t wrapT)
{
    qrl.QR_TexParameter(QRL_MIN_FILTER, minFilter);
    qrl.QR_TexParameter(QRL_MAG_FILTER, magFilter);
    qrl.QR_TexParameter(QRL_WRAP_S, wrapS);
    qrl.QR_TexParameter(QRL_WRAP_T, wrapT);
}

// A new texture of the pixels uploaded without the upload hint and without
// mipmaps; 0 (and no texture) when the library refuses it.
static uint32_t GL_UploadPlain(int32_t format, int32_t width, int32_t height, const uint8_t *pixels)
{
    uint32_t texture = qrl.QR_NewTexture();
    qrl.QR_Disable(QRL_UPLOAD_HINT);
    int32_t uploaded = qrl.QR_TexImage(format, width, height, 0, pixels);
    // Turned back on before the result is looked at, so the refusal path leaves the hint enabled
    // too.
    qrl.QR_Enable(QRL_UPLOAD_HINT);
    if (!uploaded) {
        qrl.QR_DeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

// The zero left behind makes a second drop do nothing and tells the loaders here to make the
// texture again.
static void GL_DropTexture(uint32_t *texture)
{
    if (*texture)
        qrl.QR_DeleteTextures(1, texture);
    *texture = 0;
}

// The lump of the name, exactly `size` bytes, cached static; null when it
// is missing, fatal (with the function's name) when it has another size.
static const uint8_t *GL_CacheSizedLump(const char *function, const char *name, int32_t size,
                                        int32_t *lump)
{
    *lump = W_CheckNumForName(name);
    // The negative number stays in *lump. On success the caller needs *lump to retag the lump as
    // TAG_CACHE once it has finished with the pixels.
    if (*lump < 0)
        return nullptr;
    int32_t length = W_LumpLength(*lump);
    if (length != size)
        Con_Error("%s: %s has %i bytes; it must have %i.\n", function, name, length, size);
    return (const uint8_t *)W_CacheLumpNum(*lump, TAG_STATIC);
}

// ---------------------------------------------------------------------------
// Detail textures

static float GL_RoundContrast(float contrast)
{
    // Rounds to the nearest tenth for positive values: 0.27 becomes 3.2, cut to 3, then 0.3, while
    // 0.24 becomes 2.9, cut to 2, then 0.2. Equal tenths come out of the same division as
    // identical floats, which is what lets GL_GetDetailInstance compare contrasts with ==.
    return (int32_t)((contrast + 0.05f) * 10) / 10.0f;
}

// A null path matches only another null path, and strcasecmp runs only when both strings exist.
static int GL_SamePath(const char *a, const char *b)
{
    return (!a && !b) || (a && b && !strcasecmp(a, b));
}

DetailTexture *GL_GetDetailInstance(int32_t lump, float contrast, const char *path)
{
    // Rounded before the search, so that nearly equal strengths share one texture and the stored
    // key has the same form as the one compared.
    contrast = GL_RoundContrast(contrast);
    for (DetailTexture *dt = detailTextures; dt; dt = dt->next) {
        if (dt->lump == lump && dt->contrast == contrast && GL_SamePath(dt->external, path))
            return dt;
    }
    DetailTexture *dt = (DetailTexture *)Util_Calloc(sizeof(DetailTexture));
    dt->lump = lump;
    dt->contrast = contrast;
    if (path) {
        // The instance keeps its own copy of the path, with one byte more for the terminator;
        // GL_DeleteDetailInstances frees it.
        dt->external = (char *)Util_Malloc(std::strlen(path) + 1);
        std::strcpy(dt->external, path);
    }
    dt->next = detailTextures;
    detailTextures = dt;
    return dt;
}

// The side of a raw square of luminance bytes, or 0.
static int32_t GL_DetailSide(int32_t length)
{
    // These match raw lumps of 65536, 16384 and 4096 bytes; another length gives 0.
    static const int32_t sides[] = {256, 128, 64};
    for (int32_t side : sides) {
        if (length == side * side)
            return side;
    }
    return 0;
}

// A PCX lump at its own size, else a raw luminance square; 0 when neither.
static uint32_t GL_UploadDetailLump(int32_t lump)
{
    const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_STATIC);
    int32_t length = W_LumpLength(lump);
    int32_t width = 0, height = 0;
    uint32_t texture = 0;
    uint8_t *rgb = nullptr;
    // The PCX test comes before the length test, so a PCX lump that happens to be 4096 bytes long
    // is not taken for raw luminance. The max keeps a negative length from turning into a huge
    // size_t.
    if (data && PCX_IsPCX(data, (size_t)std::max(length, 0)))
        rgb = PCX_MemoryAllocLoad(data, length, &width, &height, nullptr);
    if (rgb) {
        texture = qrl.QR_NewTexture();
        if (!qrl.QR_TexImage(QRL_RGB, width, height, QRL_GREY_MIPMAP, rgb))
            Con_Error("GL_LoadDetailTexture: %-8s (%ix%i): not powers of two.\n",
                      W_GetLumpInfo(lump)->name, width, height);
        // The decoded pixels are a buffer of their own, apart from the cached lump, and are done
        // with once uploaded.
        Util_Free(rgb);
    } else if (int32_t side = data ? GL_DetailSide(length) : 0) {
        texture = qrl.QR_NewTexture();
        qrl.QR_TexImage(QRL_LUMINANCE, side, side, QRL_GREY_MIPMAP, data);
    } else {
        // The texture stays 0, so the instance counts as unloaded and the next request tries the
        // lump again.
        Con_Message("GL_LoadDetailTexture: Must be 256x256, 128x128 or 64x64.\n");
    }
    // Only now may the static hold on the lump end, since the raw branch uploads straight from its
    // data.
    W_ChangeCacheTag(lump, TAG_CACHE);
    return texture;
}

uint32_t GL_LoadDetailTexture(int32_t lump, float strength, const char *path)
{
    if (lump < 0 && !path)
        return 0;
    // The console variable is part of the key: after it changes, the same definition can lead to
    // another instance, and the earlier one stays in the list until GL_DeleteDetailInstances.
    float contrast = strength * Con_GetFloat("rend-tex-detail-strength");
    DetailTexture *dt = GL_GetDetailInstance(lump, contrast, path);
    if (dt->texture)
        return dt->texture;
    // Both branches below upload with QRL_GREY_MIPMAP, so its level has to be set first. A
    // contrast of 0.5 gives 127; 1.0 and above give 255.
    qrl.QR_SetInteger(QRL_GREY_MIPMAP, std::clamp((int32_t)(contrast * 255), 0, 255));
    // A path takes precedence over the lump, even when the lump number is valid.
    if (path) {
        dt->texture = GL_LoadTextureResource(RC_TEXTURE, path, 0, QRL_GREY_MIPMAP);
        if (!dt->texture && verbose >= 1)
            Con_Message("GL_LoadDetailTexture: Failed to load: %s\n", path);
    } else {
        dt->texture = GL_UploadDetailLump(lump);
    }
    // Skipped on failure, since the settings would then land on some other current texture.
    // Details tile over a surface, hence the repeat in both directions.
    if (dt->texture)
        GL_SetTextureParams(QRL_LINEAR_MIPMAP_LINEAR, QRL_LINEAR, QRL_REPEAT, QRL_REPEAT);
    return dt->texture;
}

uint32_t GL_GetDetailTexture(int32_t number, int32_t isTexture, DetailDefinition **def)
{
    if (number < 0)
        return 0;  // not the surface of a detail whose name was not found
    // Entry i of both arrays belongs to the same definition; the smaller count keeps the index
    // inside both. Walking down from the end lets a later definition win over an earlier one.
    int32_t count = std::min(detailInfoTable.count, qxDefs.counts[DK_DETAILS].count);
    for (int32_t i = count - 1; i >= 0; i--) {
        DetailInfo *detail = &detailInfoTable.items[i];
        DetailDefinition *definition = &qxDefs.details[i];
        // With neither a lump nor a file there is nothing to load, so an earlier definition of the
        // same surface may still match.
        if (detail->detailLump < 0 && !definition->isFile)
            continue;
        if ((isTexture ? detail->wallTexture : detail->flatLump) != number)
            continue;
        // Set before loading, so the caller gets the definition even when the texture turns out to
        // be 0.
        if (def)
            *def = definition;
        // Keeps the instance's name here to spare the list search next time. Several definitions
        // may hold the same name, and the instance remains its owner.
        if (!detail->texture)
            detail->texture = GL_LoadDetailTexture(detail->detailLump, definition->strength,
                                                   definition->isFile ? definition->detailFile
                                                                      : nullptr);
        // The first match ends the search even when its texture failed to load; earlier
        // definitions are not tried as substitutes.
        return detail->texture;
    }
    return 0;
}

// Frees every instance; their count.
static int32_t GL_DeleteDetailInstances(void)
{
    int32_t count = 0;
    while (DetailTexture *dt = detailTextures) {
        // The head moves on before the instance is freed, as its next pointer is gone afterwards.
        detailTextures = dt->next;
        GL_DropTexture(&dt->texture);
        Util_Free(dt->external);
        Util_Free(dt);
        count++;
    }
    // These names were copies of the ones just deleted. Left in place, GL_GetDetailTexture would
    // go on returning them instead of loading again.
    for (int32_t i = 0; i < detailInfoTable.count; i++)
        detailInfoTable.items[i].texture = 0;
    return count;
}

// ---------------------------------------------------------------------------
// Light and flare textures

// White, with DLIGHT as alpha and its outermost texels clear.
static uint32_t GL_MakeDynamicLight(void)
{
    const int32_t side = DLIGHT_SIDE, count = side * side;
    int32_t lump;
    const uint8_t *alpha = GL_CacheSizedLump("GL_SetLightTexture", "DLIGHT", count, &lump);
    if (!alpha)
        Con_Error("GL_SetLightTexture: DLIGHT not found.\n");
    // Planar layout: 4096 luminance bytes, all 255, followed by 4096 alpha bytes. Texel (1, 1) is
    // lump byte 65, so its alpha goes to byte 4161.
    std::vector<uint8_t> image(count * 2, 255);
    for (int32_t y = 0; y < side; y++) {
        for (int32_t x = 0; x < side; x++) {
            // The texture is clamped, so coordinates outside it repeat the edge texels; with these
            // clear, the light ends instead of smearing outward.
            bool rim = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            image[count + y * side + x] = rim ? 0 : alpha[y * side + x];
        }
    }
    W_ChangeCacheTag(lump, TAG_CACHE);
    uint32_t texture = GL_UploadPlain(QRL_LUMINANCE_A8, side, side, image.data());
    GL_SetTextureParams(QRL_LINEAR, QRL_LINEAR, QRL_CLAMP, QRL_CLAMP);
    return texture;
}

// In LightTexture order. The first entry is null because GL_SetLightTexture handles LST_DYNAMIC
// before it reads this table.
static const char *const lightPictures[NUM_LIGHT_TEXTURES] = {nullptr, "WallGlow", "RadioCO",
                                                              "RadioCC"};

uint32_t GL_SetLightTexture(int32_t which)
{
    if (which < 0 || which >= NUM_LIGHT_TEXTURES)
        return 0;
    // A reference, so the assignments below fill the cache entry itself.
    uint32_t &texture = lightTextures[which];
    if (which == LST_DYNAMIC) {
        if (!texture)
            texture = GL_MakeDynamicLight();
        // Done for a cached texture as well; the other three light textures leave curTexInfo as it
        // was.
        GL_SetCurrentTexture(DLIGHT_SIDE, DLIGHT_SIDE);
        return texture;
    }
    if (!texture) {
        texture = GL_LoadGraphics(lightPictures[which], 3);
        // The gradient repeats along S and is clamped along T; the two corner pictures are clamped
        // both ways.
        if (texture)
            GL_SetTextureParams(QRL_LINEAR, QRL_LINEAR,
                                which == LST_GRADIENT ? QRL_REPEAT : QRL_CLAMP, QRL_CLAMP);
    }
    return texture;
}

uint32_t GL_DynamicLightTexture(void)
{
    return lightTextures[LST_DYNAMIC];
}

uint32_t GL_PrepareFlareTexture(int32_t which)
{
    if (which < 0 || which >= NUM_FLARE_TEXTURES)
        return 0;
    const FlareLump &flare = flareLumps[which];
    if (!flareTextures[which]) {
        int32_t lump;
        const uint8_t *pixels = GL_CacheSizedLump("GL_PrepareFlareTexture", flare.name,
                                                  flare.side * flare.side, &lump);
        if (!pixels)
            Con_Error("GL_PrepareFlareTexture: flare texture %i not found!\n", which);
        flareTextures[which] = GL_UploadPlain(QRL_LUMINANCE, flare.side, flare.side, pixels);
        GL_SetTextureParams(QRL_NEAREST, QRL_LINEAR, QRL_CLAMP, QRL_CLAMP);
        W_ChangeCacheTag(lump, TAG_CACHE);
    }
    // Outside the block above, so a flare made earlier also sets the size.
    GL_SetCurrentTexture(flare.side, flare.side);
    return flareTextures[which];
}

// ---------------------------------------------------------------------------
// Light maps

// 1 when some texel of a planar grey-and-alpha or an RGBA image is not opaque.
static int GL_HasTranslucentTexels(const Image &image)
{
    size_t count = (size_t)image.width * image.height;
    // The alpha plane follows the grey plane: for 64 x 64 it is bytes 4096 to 8191. For RGBA the
    // image's isMasked flag decides instead, and images without alpha give 0.
    if (image.pixelSize == 2)
        return std::any_of(image.pixels + count, image.pixels + 2 * count,
                           [](uint8_t a) { return a < 255; });
    return image.pixelSize == 4 && image.isMasked;
}

void GL_LoadLightMap(LightMapDefinition *map)
{
    // Indexed by bytes per texel, 1 to 4; entry 0 is a filler.
    static const int32_t formats[5] = {0, QRL_LUMINANCE, QRL_LUMINANCE_A8, QRL_RGB, QRL_RGBA};
    if (map->texture)
        return;
    map->texture = GL_SetLightTexture(LST_DYNAMIC);  // shown when the map cannot load
    if (!std::strcmp(map->name, "-")) {
        map->texture = 0;
        return;
    }
    char path[DIR_MAX_PATH];
    Image image;
    // The tests run in this order and stop at the first failure, so this return is taken only when
    // no image was loaded, and none has to be destroyed.
    if (!map->name[0] || !R_FindResource(RC_LIGHTMAP, map->name, "-ck", path) ||
        !LoadImage(&image, path, 0))
        return;
    // An image with no see-through texel would light its whole square, so its alpha is made from
    // the picture. The format is looked up after this step because the conversion is free to alter
    // the image.
    if (!GL_HasTranslucentTexels(image))
        GL_ConvertToAlpha(&image, 1);
    uint32_t texture = GL_UploadPlain(formats[image.pixelSize], image.width, image.height,
                                      image.pixels);
    // Placed ahead of the refusal test so that both outcomes release the pixels.
    GL_DestroyImage(&image);
    if (!texture)
        return;  // the library refused it: the dynamic light stays
    GL_SetTextureParams(QRL_LINEAR, QRL_LINEAR, QRL_CLAMP, QRL_CLAMP);
    map->texture = texture;
    // Reached only with a texture of the map's own, not with the borrowed dynamic light.
    Def_LightMapLoaded(map->name, texture);
}

void GL_DeleteLightMap(LightMapDefinition *map)
{
    // Relies on the LST_DYNAMIC entry still holding its name. Were that entry zeroed first, a
    // borrowed name would no longer match and would be deleted a second time.
    if (map->texture != lightTextures[LST_DYNAMIC])
        GL_DropTexture(&map->texture);
    map->texture = 0;
}

// Every light map of every light and of the decoration lights in use.
template <typename Visit>
static void GL_ForEachLightMap(Visit visit)
{
    for (int32_t i = 0; i < qxDefs.counts[DK_LIGHTS].count; i++) {
        LightDefinition &light = qxDefs.lights[i];
        // Visitors get pointers into the definitions, so what they write to map->texture persists.
        for (LightMapDefinition *map : {&light.topMap, &light.bottomMap, &light.sideMap})
            visit(map);
    }
    for (int32_t i = 0; i < qxDefs.counts[DK_DECORATIONS].count; i++) {
        for (DecorLightDefinition &light : qxDefs.decorations[i].lights) {
            // The first unusable light ends the decoration's list; later slots are not looked at.
            if (!R_IsValidLightDecoration(&light))
                break;
            for (LightMapDefinition *map : {&light.topMap, &light.bottomMap, &light.sideMap})
                visit(map);
        }
    }
}

// ---------------------------------------------------------------------------
// The system set

void GL_LoadSystemTextures(int32_t withLightMaps)
{
    if (!GL_IsTextureManagerInited())
        return;
    UI_LoadTextures();
    // The two corner textures are not made here but on their first GL_SetLightTexture call.
    GL_SetLightTexture(LST_DYNAMIC);
    GL_SetLightTexture(LST_GRADIENT);
    if (withLightMaps)
        GL_ForEachLightMap(GL_LoadLightMap);
    // Still to come: PG_InitTextures once particle rendering exists.
}

void GL_ClearSystemTextures(void)
{
    if (!GL_IsTextureManagerInited())
        return;
    // Must come before the light textures are dropped, because GL_DeleteLightMap recognises
    // borrowed names by comparing them with the dynamic light.
    GL_ForEachLightMap(GL_DeleteLightMap);
    for (uint32_t &texture : lightTextures)
        GL_DropTexture(&texture);
    UI_ClearTextures();
    // Still to come: PG_ShutdownTextures once particle rendering exists.
}

// ---------------------------------------------------------------------------
// Reflections

static void GL_LoadReflectionTexture(uint32_t *texture, const char *name, int32_t mipmap)
{
    // A map that failed stays 0 and is looked for again on the next call.
    if (*texture)
        return;
    *texture = GL_LoadTextureResource(RC_LIGHTMAP, name, 0, mipmap);
    if (!*texture && verbose >= 1)
        Con_Printf("GL_LoadReflectionMap: %s not found!\n", name);
}

int32_t GL_LoadReflectionMap(ReflectionDefinition *def)
{
    if (!def || !def->shinyOwner)
        return 0;
    // Textures live in the owner definitions, so definitions that share a map load it once.
    ReflectionDefinition *shiny = def->shinyOwner;
    GL_LoadReflectionTexture(&shiny->shinyTexture, shiny->shinyMap, 0);
    if (ReflectionDefinition *mask = def->maskOwner)
        GL_LoadReflectionTexture(&mask->maskTexture, mask->maskMap, 1);
    // Says that a shiny owner exists, not that the files loaded; a failed map shows as a 0 texture
    // in its owner.
    return 1;
}

// Drops only what this definition holds itself, not what its owners hold.
// GL_ClearRuntimeEffectTextures visits every definition and so reaches the owners too.
void GL_DeleteReflectionMaps(ReflectionDefinition *def)
{
    GL_DropTexture(&def->shinyTexture);
    GL_DropTexture(&def->maskTexture);
}

void GL_ClearRuntimeEffectTextures(void)
{
    if (!GL_IsTextureManagerInited())
        return;
    GL_DeleteSkinTextures();
    int32_t instances = GL_DeleteDetailInstances();
    if (verbose >= 1)
        Con_Message("GL_ClearRuntimeTextures: %i detail texture instances.\n", instances);
    for (int32_t i = 0; i < qxDefs.counts[DK_REFLECTIONS].count; i++)
        GL_DeleteReflectionMaps(&qxDefs.reflections[i]);
    for (uint32_t &texture : flareTextures)
        GL_DropTexture(&texture);
}
