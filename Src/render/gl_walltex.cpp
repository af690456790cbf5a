// Wall textures, flats and sky textures: patches drawn post by post through
// the bounded reader, composition with the masked test, flats and sky
// buffers, average colours and the preparers that keep the results in the
// catalogue's records.
#include "render/gl_walltex.h"

#include "core/m_args.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "defs/def_lookup.h"
#include "render/gl_image.h"
#include "render/gl_fxtex.h"
#include "render/r_qrl.h"
#include "render/r_texture.h"
#include "qx_bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

// Turns the game's patches and flats into pictures, uploads them and remembers the resulting
// texture names. A preparer first follows any animation translation, then looks in the record of
// the texture or flat; only when no name is held there does it take a replacement image or draw
// the original, attach surface data and upload. Composed pictures hold a plane of palette indexes
// followed by an alpha plane of the same size, which the drawing, masking and averaging code all
// rely on. Preparers also set curTexInfo, so it describes the latest successful request. Small
// caches hold sky colours and lumps already reported until they are cleared.
#define PATCH_HEADER_BYTES 8
#define POST_END 255
#define MASK_LIMIT_SIDE 128   // larger buffers tolerate two transparent texels
#define MASK_TOLERANCE 2
#define PALETTE_BYTES 768
#define DETAIL_SIDE 128


struct SkyColor {
    int32_t number;
    uint8_t rgb[3];
};
static std::vector<SkyColor> skyColors;
static std::set<int32_t> refusedFlats;  // short flats already reported
static std::set<int32_t> refusedPatches;  // bad patches already reported

// Where a walk of a patch draws; null target only checks.
struct PatchTarget {
    uint8_t *buffer;
    int32_t width, height;
    int32_t x, y;
    int32_t zeroMask;
    const uint8_t *table;
};

static void GL_DrawTexel(const PatchTarget &target, int32_t column, int32_t row, uint8_t index)
{
    // Only the row is checked here; GL_WalkPatch has already skipped columns outside the buffer.
    if (row < 0 || row >= target.height)
        return;
    // The table is applied before the zero test, so an index that the table maps to 0 is also left
    // transparent under zeroMask.
    if (target.table)
        index = target.table[index];
    if (target.zeroMask && !index)
        return;
    size_t at = (size_t)row * target.width + column;
    target.buffer[at] = index;
    // Setting the alpha plane marks the texel as drawn, even when its index is 0.
    target.buffer[(size_t)target.width * target.height + at] = 255;
}

// Walks the posts of one column; 0 when they leave the lump.
static int GL_WalkColumn(ByteReader *column, const PatchTarget *target, int32_t bufferColumn)
{
    // Starting at -1 makes a first delta of 0 count as an absolute row.
    int32_t top = -1;
    for (;;) {
        uint8_t delta = Bytes_U8(column);
        if (column->failed)
            return 0;
        if (delta == POST_END)
            return 1;
        // A delta that does not exceed the previous top is added to it, which lets posts start
        // below row 254. After a top of 200, a delta of 100 means row 300, while a delta of 220
        // means row 220.
        top = delta <= top ? top + delta : delta;
        uint8_t length = Bytes_U8(column);
        // One padding byte stands on each side of the texels. A post thus consumes at least four
        // bytes, so the loop must end at the marker or at the end of the lump.
        Bytes_Skip(column, 1);
        const uint8_t *texels = Bytes_Take(column, length);
        Bytes_Skip(column, 1);
        // Tested before the texels are used, so a post that is cut short draws nothing.
        if (column->failed)
            return 0;
        for (int32_t k = 0; target && k < length; k++)
            GL_DrawTexel(*target, bufferColumn, target->y + top + k, texels[k]);
    }
}

// Walks every column of a patch, drawing when there is a target; 0 with the
// reason when the header, the column offsets or a post lie outside the lump.
static int32_t GL_WalkPatch(const uint8_t *patch, size_t size, const PatchTarget *target,
                            char *error, size_t errorSize)
{
    ByteReader reader = Bytes_Reader(patch, size);
    int32_t width = Bytes_S16(&reader);
    Bytes_Skip(&reader, 6);  // height and offsets
    if (reader.failed)
        return Bytes_Fail(error, errorSize, "%zu bytes hold no header", size);
    // Each column needs a 4-byte offset. Dividing the bytes left avoids a multiplication; a width
    // of 0 passes here and is turned down by GL_PatchRefusal where a patch must stand alone.
    if (width < 0 || (size_t)width > Bytes_Left(&reader) / 4)
        return Bytes_Fail(error, errorSize, "%i columns do not fit in %zu bytes", width, size);
    for (int32_t c = 0; c < width; c++) {
        // Read before the skip below, so that the reader moves on to the next column's offset even
        // when this column lies outside the buffer.
        uint32_t offset = Bytes_U32(&reader);
        int32_t bufferColumn = target ? target->x + c : 0;
        if (target && (bufferColumn < 0 || bufferColumn >= target->width))
            continue;
        // Offsets count from the start of the lump, so each column gets its own reader over the
        // whole of it; columns may share posts.
        ByteReader column = Bytes_Reader(patch, size);
        if (!Bytes_Seek(&column, offset) || !GL_WalkColumn(&column, target, bufferColumn))
            return Bytes_Fail(error, errorSize, "column %i runs past the end", c);
    }
    return 1;
}

int32_t GL_ValidPatch(const uint8_t *patch, size_t size, char *error, size_t errorSize)
{
    return GL_WalkPatch(patch, size, nullptr, error, errorSize);
}

// The masked test over a whole buffer.
static int32_t GL_BufferMasked(const uint8_t *buffer, int32_t width, int32_t height)
{
    const uint8_t *alpha = buffer + (size_t)width * height;
    // A buffer wider than 128 and at least 128 high is masked from the third transparent texel on.
    // At 256 x 128 two holes still give 0, while at 128 x 128 a single hole gives 1.
    int32_t tolerated = width <= MASK_LIMIT_SIDE || height < MASK_LIMIT_SIDE ? 0 : MASK_TOLERANCE;
    int32_t transparent = 0;
    for (size_t i = 0; i < (size_t)width * height; i++) {
        if (alpha[i] < 255 && ++transparent > tolerated)
            return 1;
    }
    return 0;
}

int32_t GL_BufferTexture(uint8_t *buffer, int32_t width, int32_t height, const uint8_t *patch,
                         size_t patchSize, int32_t x, int32_t y, int32_t zeroMask,
                         const uint8_t *table, int32_t lastPatch)
{
    // The whole patch is checked before the first texel is drawn, so a damaged one leaves the
    // buffer as it was instead of half drawn.
    if (GL_ValidPatch(patch, patchSize)) {
        PatchTarget target = {buffer, width, height, x, y, zeroMask, table};
        GL_WalkPatch(patch, patchSize, &target, nullptr, 0);
    }
    // The masked test scans the complete buffer, and a later patch can still cover holes, so it
    // runs only for the last patch; earlier calls return 0.
    return lastPatch ? GL_BufferMasked(buffer, width, height) : 0;
}

int32_t GL_ReadPatchHeader(const uint8_t *patch, size_t size, PatchHeader *header)
{
    ByteReader reader = Bytes_Reader(patch, size);
    header->width = Bytes_S16(&reader);
    header->height = Bytes_S16(&reader);
    header->leftOffset = Bytes_S16(&reader);
    header->topOffset = Bytes_S16(&reader);
    return !reader.failed;
}

// The height field of a patch lump, 0 when it has none.
static int32_t GL_PatchHeight(const uint8_t *patch, size_t size)
{
    PatchHeader header;
    return GL_ReadPatchHeader(patch, size, &header) ? header.height : 0;
}

int32_t GL_OutlinesFilled(void)
{
    return !glTexOutlines;
}

// A patch lump of a texture in the cache, with its size; a damaged one is
// reported, naming the texture, and then draws nothing.
static const uint8_t *GL_CachePatch(const CompositeTexture *texture, int32_t lump, size_t *size)
{
    // Without data the size is 0, which makes the check below fail and report the lump. The
    // pointer is returned even for a bad patch, because GL_BufferTexture repeats the check before
    // drawing.
    const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE);
    *size = data ? (size_t)W_LumpLength(lump) : 0;
    char error[80];
    if (!GL_ValidPatch(data, *size, error, sizeof(error)))
        Con_Message("GL_ComposeTexture: Bad patch %.8s in texture %s: %s.\n",
                    W_GetLumpInfo(lump)->name, texture->name, error);
    return data;
}

static int32_t GL_ComposePatches(const CompositeTexture *texture, uint8_t *buffer, int32_t width,
                                 int32_t height, int32_t zeroMask, int32_t *tallest)
{
    // Clears both planes, so texels that no patch covers stay transparent. The buffer must hold
    // width * height * 2 bytes.
    std::memset(buffer, 0, (size_t)width * height * 2);
    int32_t masked = 0;
    if (tallest)
        *tallest = 0;
    for (int32_t i = 0; i < texture->patchCount; i++) {
        const TexturePatch *patch = &texture->patches[i];
        size_t size;
        const uint8_t *data = GL_CachePatch(texture, patch->lump, &size);
        int32_t patchHeight = GL_PatchHeight(data, size);
        // Records only patches higher than the texture itself; tallest stays 0 when none is. In a
        // texture of 128 rows, patches of 100, 160 and 144 rows give 160.
        if (tallest && patchHeight > texture->height && patchHeight > *tallest)
            *tallest = patchHeight;
        // Patches are drawn in list order, later ones over earlier ones. Each call overwrites
        // masked, and the last one brings the real answer.
        masked = GL_BufferTexture(buffer, width, height, data, size, patch->originX,
                                  patch->originY, zeroMask, nullptr, i == texture->patchCount - 1);
    }
    return masked;
}

int32_t GL_ComposeTexture(const CompositeTexture *texture, uint8_t *buffer, int32_t width,
                          int32_t height, int32_t *tallest)
{
    return GL_ComposePatches(texture, buffer, width, height, 0, tallest);
}

// Gives transparent texels beside drawn ones a neighbour's colour, so that texture filtering does
// not mix index 0 into the edges. Where several neighbours are drawn, the one latest in scan order
// wins.
void GL_ColorOutlines(uint8_t *buffer, int32_t width, int32_t height)
{
    uint8_t *alpha = buffer + (size_t)width * height;
    for (int32_t row = 0; row < height; row++) {
        for (int32_t col = 0; col < width; col++) {
            size_t at = (size_t)row * width + col;
            if (!alpha[at])
                continue;
            for (int32_t dy = -1; dy <= 1; dy++) {
                for (int32_t dx = -1; dx <= 1; dx++) {
                    int32_t r = row + dy, c = col + dx;
                    if (r < 0 || r >= height || c < 0 || c >= width)
                        continue;
                    size_t near = (size_t)r * width + c;
                    // Alpha stays 0, so a filled texel is never taken as a source itself and the
                    // border remains one texel wide.
                    if (!alpha[near])
                        buffer[near] = buffer[at];
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Building the images

static void GL_NewImage(TextureImage *image, int32_t width, int32_t height, int32_t pixelSize)
{
    image->width = width;
    image->height = height;
    image->pixelSize = pixelSize;
    // Assigning zeros also wipes an earlier picture, which matters when the same image is built a
    // second time.
    image->pixels.assign((size_t)width * height * pixelSize, 0);
}

int32_t GL_BuildWallTexture(int32_t number, TextureImage *image)
{
    const CompositeTexture *texture = R_GetTexture(number);
    if (!texture)
        return 0;
    GL_NewImage(image, texture->width, texture->height, 2);
    int32_t tallest = 0;
    image->masked = GL_ComposeTexture(texture, image->pixels.data(), image->width, image->height,
                                      &tallest);
    // With -bigmtex a masked texture whose patches reach beyond its height is composed again in a
    // higher buffer, up to TEXTURE_MAX_SIDE. The first pass is needed to learn both facts, and
    // masked is then measured anew.
    if (Arg_Present("-bigmtex") && image->masked && tallest) {
        GL_NewImage(image, texture->width, std::min(tallest, TEXTURE_MAX_SIDE), 2);
        image->masked = GL_ComposeTexture(texture, image->pixels.data(), image->width,
                                          image->height, nullptr);
    }
    return 1;
}

int32_t GL_BuildFlat(int32_t lump, TextureImage *image)
{
    if (lump < 0 || lump >= W_NumLumps() || lump == skyFlatNum)
        return 0;
    if (W_LumpLength(lump) < FLAT_BYTES) {
        // The insert succeeds only the first time, so a short flat that is requested repeatedly
        // gives one message until the caches are cleared.
        if (refusedFlats.insert(lump).second)
            Con_Message("GL_PrepareFlat: Flat %.8s is only %i bytes long.\n",
                        W_GetLumpInfo(lump)->name, W_LumpLength(lump));
        return 0;
    }
    GL_NewImage(image, FLAT_SIDE, FLAT_SIDE, 1);
    // Longer lumps are accepted, but only their first FLAT_BYTES bytes are used.
    W_ReadLumpSection(lump, image->pixels.data(), 0, FLAT_BYTES);
    image->masked = 0;
    return 1;
}

int32_t GL_BuildSkyTexture(int32_t number, int32_t zeroMask, TextureImage *image)
{
    const CompositeTexture *texture = R_GetTexture(number);
    if (!texture)
        return 0;
    if (texture->patchCount == 1) {
        size_t size;
        const uint8_t *data = GL_CachePatch(texture, texture->patches[0].lump, &size);
        // A single-patch sky may be higher than its texture definition says, so the larger height
        // is used, up to SKY_MAX_ROWS. The patch is drawn at 0, 0 and its origin in the definition
        // is ignored.
        int32_t height = std::max<int32_t>(texture->height, GL_PatchHeight(data, size));
        GL_NewImage(image, texture->width, std::min(height, SKY_MAX_ROWS), 2);
        GL_BufferTexture(image->pixels.data(), image->width, image->height, data, size, 0, 0,
                         zeroMask, nullptr, 0);
    } else {
        GL_NewImage(image, texture->width, texture->height, 2);
        GL_ComposePatches(texture, image->pixels.data(), image->width, image->height, zeroMask,
                          nullptr);
    }
    if (zeroMask && GL_OutlinesFilled())
        GL_ColorOutlines(image->pixels.data(), image->width, image->height);
    // The flag repeats the request instead of a measurement: a sky layer asked for with zeroMask
    // counts as masked even without transparent texels.
    image->masked = zeroMask;
    return 1;
}

// The reason a patch lump cannot be drawn alone, or null.
static const char *GL_PatchRefusal(const uint8_t *data, size_t size, char *error,
                                   size_t errorSize)
{
    PatchHeader header;
    // The caller must pass error as an empty string. When the header cannot be read the validity
    // check is skipped and error stays empty, which selects the fixed text; otherwise the result
    // points into the caller's buffer.
    if (!GL_ReadPatchHeader(data, size, &header) || !GL_ValidPatch(data, size, error, errorSize))
        return error[0] ? error : "no header";
    if (header.width < 1 || header.width > TEXTURE_MAX_SIDE || header.height < 1 ||
        header.height > TEXTURE_MAX_SIDE) {
        std::snprintf(error, errorSize, "bad size %i x %i", header.width, header.height);
        return error;
    }
    return nullptr;
}

int32_t GL_BuildPatchImage(int32_t lump, const uint8_t *table, TextureImage *image,
                           const char *caller)
{
    if (lump < 0 || lump >= W_NumLumps())
        return 0;
    const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE);
    size_t size = data ? (size_t)W_LumpLength(lump) : 0;
    char error[80] = "";
    if (const char *refusal = GL_PatchRefusal(data, size, error, sizeof(error))) {
        if (refusedPatches.insert(lump).second)
            Con_Message("%s: Bad patch %.8s: %s.\n", caller, W_GetLumpInfo(lump)->name, refusal);
        return 0;
    }
    PatchHeader header;
    GL_ReadPatchHeader(data, size, &header);
    GL_NewImage(image, header.width, header.height, 2);
    // Passing 1 as the last argument makes this single patch also the last one, so the masked test
    // runs at once.
    image->masked = GL_BufferTexture(image->pixels.data(), image->width, image->height, data, size,
                                     0, 0, 0, table, 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Preparation

// PLAYPAL, or null when it is missing or short.
static const uint8_t *GL_WallPalette(void)
{
    int32_t lump = W_CheckNumForName("PLAYPAL");
    if (lump < 0 || W_LumpLength(lump) < PALETTE_BYTES)
        return nullptr;
    return (const uint8_t *)W_CacheLumpNum(lump, TAG_CACHE);
}

static void GL_SetCurrent(float width, float height, uint8_t masked, SurfaceDetail *detail)
{
    curTexInfo.width = width;
    curTexInfo.height = height;
    curTexInfo.masked = masked;
    // Detail is offered only when it has a texture and the setting is on, so readers need to test
    // just the pointer.
    curTexInfo.detail = detail && detail->texture && Con_GetInteger("rend-tex-detail")
                                ? detail
                                : nullptr;
}

static int32_t GL_TranslatedTexture(int32_t number, int32_t translate)
{
    const TextureTranslation *translation = translate ? R_GetTranslation(1, number) : nullptr;
    return translation ? translation->current : number;
}

// Uploads nothing: a texture not yet prepared returns 0, though curTexInfo is still set. For
// number 0 or an unknown texture curTexInfo keeps its earlier content.
uint32_t GL_GetTextureInfo(int32_t number, int32_t translate)
{
    if (!number)
        return 0;
    CompositeTexture *texture = R_GetTexture(GL_TranslatedTexture(number, translate));
    if (!texture)
        return 0;
    GL_SetCurrent(texture->width, texture->height, texture->masked, &texture->detail);
    return texture->texture;
}

uint32_t GL_GetAnimTextureInfo(int32_t number)
{
    return GL_GetTextureInfo(number, 1);
}

// Takes over the external image: its pixels are copied and it is destroyed whether or not it was
// accepted. Only 3 and 4 byte pixels are taken; for others the 0 tells the caller to fall back on
// the game's own picture.
int32_t GL_TakeExternal(Image *external, TextureImage *image)
{
    int32_t taken = external->pixelSize == 3 || external->pixelSize == 4;
    if (taken) {
        GL_NewImage(image, external->width, external->height, external->pixelSize);
        std::memcpy(image->pixels.data(), external->pixels, image->pixels.size());
        image->masked = external->isMasked;
        image->rgb = 1;
    }
    GL_DestroyImage(external);
    return taken;
}

static int32_t GL_ExternalAllowed(int32_t fromIwad)
{
    // Replacements normally apply only to material from the main game data, so that add-on
    // graphics are not hidden by them; the setting or -pwadtex lifts this.
    return Con_GetInteger("rend-tex-external-always") || Arg_Present("-pwadtex") || fromIwad;
}

// The replacement image of a wall texture, when one may be used and exists.
static int32_t GL_WallReplacement(int32_t number, TextureImage *image)
{
    const CompositeTexture *texture = R_GetTexture(number);
    Image external;
    if (!texture || !GL_ExternalAllowed(!R_IsCustomTexture(number)) ||
        !GL_LoadTextureImage(&external, texture))
        return 0;
    return GL_TakeExternal(&external, image);
}

// The replacement of a flat, else its lump; 0 for no texture.
static int32_t GL_FlatImage(int32_t lump, TextureImage *image)
{
    if (lump < 0 || lump >= W_NumLumps() || lump == skyFlatNum)
        return 0;
    Image external;
    // A lump name of eight characters has no terminator, so the ninth zero byte supplies it.
    char name[9] = {};
    std::memcpy(name, W_GetLumpInfo(lump)->name, 8);
    if (GL_ExternalAllowed(W_LumpFromIWAD(lump)) && GL_LoadHighResFlat(&external, name) &&
        GL_TakeExternal(&external, image))
        return 1;
    return GL_BuildFlat(lump, image);
}

// Uploads with mipmaps and the game filters; alpha for RGBA and for a
// masked composition. The new name, bound; 0 while the texture manager is
// down (no video), so that the texture is made once it is up.
static uint32_t GL_UploadImage(const TextureImage &image)
{
    if (!GL_IsTextureManagerInited())
        return 0;
    // Because the index plane comes first, an unmasked composition can be uploaded as plain
    // indexes and its alpha plane is simply not used.
    int32_t alpha = image.rgb ? image.pixelSize == 4 : image.masked;
    uint32_t texture =
        GL_UploadTexture(image.pixels.data(), image.width, image.height, alpha, 1, image.rgb, 0);
    GL_SetTextureFilters(GL_MipmapFilter(), GL_MagFilter());
    return texture;
}

// The detail texture, decoration and reflection of a prepared texture or flat.
static void GL_AttachSurface(int32_t number, int32_t isTexture, int32_t external,
                             SurfaceDetail *detail, DecorationDefinition **decoration,
                             ReflectionDefinition **reflection)
{
    DetailDefinition *def = nullptr;
    uint32_t texture =
        GL_IsTextureManagerInited() ? GL_GetDetailTexture(number, isTexture, &def) : 0;
    // Without a detail texture the existing record is kept; decoration and reflection are replaced
    // in either case.
    if (texture && def)
        *detail = {texture, DETAIL_SIDE, DETAIL_SIDE, def->strength, def->scale, def->maxDistance};
    *decoration = Def_GetDecoration(number, isTexture, external);
    *reflection = Def_GetReflection(number, isTexture);
}

// The texture of the number, null when there is none. When it has no upload
// yet, its picture goes to image: the replacement file, else what draw
// makes of the number.
template <typename Draw>
static CompositeTexture *GL_WallToShow(int32_t shown, TextureImage *image, Draw draw)
{
    CompositeTexture *texture = R_GetTexture(shown);
    // The order of the tests matters: an uploaded texture needs no picture, so image stays empty,
    // and draw runs only when no replacement was taken.
    if (texture && !texture->texture && !GL_WallReplacement(shown, image))
        draw(shown, image);
    return texture;
}

uint32_t GL_PrepareTexture(int32_t number, int32_t translate)
{
    if (!number) {
        GL_SetCurrent(1, 1, 0, nullptr);
        return 0;
    }
    int32_t shown = GL_TranslatedTexture(number, translate);
    TextureImage image;
    CompositeTexture *texture = GL_WallToShow(shown, &image, GL_BuildWallTexture);
    if (!texture)
        return 0;
    if (!texture->texture) {
        GL_AttachSurface(shown, 1, image.rgb, &texture->detail, &texture->decoration,
                         &texture->reflection);
        // While the texture manager is down this stores 0, so the next call builds the picture
        // again.
        texture->texture = GL_UploadImage(image);
        texture->masked = (uint8_t)image.masked;
    }
    // The original number is passed, since handing over shown would translate it a second time.
    return GL_GetTextureInfo(number, translate);
}

uint32_t GL_PrepareAnimTexture(int32_t number)
{
    return GL_PrepareTexture(number, 1);
}

void GL_SetTexture(int32_t texture)
{
    GL_BindTexture(GL_PrepareAnimTexture(texture));
}

uint32_t GL_PrepareFlat(int32_t lump, int32_t translate)
{
    // Set before any early return, so a refused lump leaves plain flat values instead of those of
    // the previous texture.
    GL_SetCurrent(FLAT_SIDE, FLAT_SIDE, 0, nullptr);
    if (lump < 0 || lump >= numLumpTexInfo)
        return 0;
    int32_t shown = translate ? R_GetFlat(lump)->translation.current : lump;
    // The translated number comes from the record, so it gets its own range check before it is
    // used as an index.
    if (shown < 0 || shown >= numLumpTexInfo)
        return 0;
    Flat *flat = R_GetFlat(shown);
    GL_SetCurrent(FLAT_SIDE, FLAT_SIDE, 0, &flat->detail);
    if (!lumpTexInfo[shown].texture[0]) {
        TextureImage image;
        if (!GL_FlatImage(shown, &image))
            return 0;
        GL_AttachSurface(shown, 0, image.rgb, &flat->detail, &flat->decoration,
                         &flat->reflection);
        // Repeated because GL_AttachSurface may just have filled in the detail, which the earlier
        // call could not yet see.
        GL_SetCurrent(FLAT_SIDE, FLAT_SIDE, 0, &flat->detail);
        lumpTexInfo[shown].texture[0] = GL_UploadImage(image);
        const uint8_t *palette = GL_WallPalette();
        if (image.rgb)
            AverageColorRGB(flat->color, image.pixels.data(), image.width, image.height,
                            image.pixelSize);
        else if (palette)
            AverageColorIdx(flat->color, image.pixels.data(), image.width, image.height, palette,
                            0);
    }
    return lumpTexInfo[shown].texture[0];
}

uint32_t GL_PrepareAnimFlat(int32_t lump)
{
    return GL_PrepareFlat(lump, 1);
}

void GL_SetFlat(int32_t lump)
{
    GL_BindTexture(GL_PrepareFlat(lump, 0));
}

// The colour is computed while GL_PrepareFlat builds the picture, so prepare the flat first; lump
// must have a flat record.
void GL_GetFlatColor(int32_t lump, uint8_t *rgb)
{
    std::memcpy(rgb, R_GetFlat(lump)->color, 3);
}

// Translation is always followed. zeroMask matters only for the call that builds the picture; a
// texture that already has a name is returned as it is.
uint32_t GL_PrepareSky(int32_t number, int32_t zeroMask)
{
    TextureImage image;
    auto drawSky = [zeroMask](int32_t shown, TextureImage *out) {
        GL_BuildSkyTexture(shown, zeroMask, out);
    };
    CompositeTexture *texture = GL_WallToShow(GL_TranslatedTexture(number, 1), &image, drawSky);
    if (!texture)
        return 0;
    if (!texture->texture) {
        texture->texture = GL_UploadImage(image);
        if (texture->texture) {
            // These settings act on the bound texture, which is the one just uploaded, so they
            // must come directly after it and are skipped when there is no name.
            qrl.QR_TexParameter(QRL_WRAP_S, QRL_REPEAT);
            qrl.QR_TexParameter(QRL_WRAP_T, QRL_REPEAT);
        }
        texture->masked = (uint8_t)image.masked;
    }
    GL_SetCurrent(texture->width, texture->height, texture->masked, nullptr);
    return texture->texture;
}

void GL_GetSkyTopColor(int32_t number, uint8_t *rgb)
{
    // Black is the answer for an unknown texture. The cache is searched by the number as given,
    // without translation.
    std::memset(rgb, 0, 3);
    if (!R_GetTexture(number))
        return;
    for (const SkyColor &known : skyColors) {
        if (known.number == number) {
            std::memcpy(rgb, known.rgb, 3);
            return;
        }
    }
    SkyColor color = {number, {0, 0, 0}};
    TextureImage image;
    const uint8_t *palette = GL_WallPalette();
    if (palette && GL_BuildSkyTexture(number, 0, &image))
        LineAverageRGB(image.pixels.data(), image.width, image.height, 0, color.rgb, palette, 0);
    // The result is stored even if the palette or the picture was unavailable; black then stays
    // until GL_ClearTextureCaches.
    skyColors.push_back(color);
    std::memcpy(rgb, color.rgb, 3);
}

void GL_ClearTextureCaches(void)
{
    skyColors.clear();
    refusedFlats.clear();
    refusedPatches.clear();
}

uint32_t GL_GetTextureName(int32_t number)
{
    const CompositeTexture *texture = R_GetTexture(number);
    return texture ? texture->texture : 0;
}

void GL_DeleteTexture(int32_t number)
{
    if (CompositeTexture *texture = R_GetTexture(number))
        GL_DeleteTextureName(&texture->texture);
}

// ---------------------------------------------------------------------------
// Colours

int32_t AmplifyColor(uint8_t *rgb)
{
    int32_t max = std::max({rgb[0], rgb[1], rgb[2]});
    if (!max)
        return 0;
    for (int32_t i = 0; i < 3; i++)
        rgb[i] = (uint8_t)(rgb[i] * 255 / max);
    return max;
}

// Adds the palette colours of count indexes (those with alpha when alpha is
// given); the number counted.
static int32_t GL_SumIndexes(const uint8_t *indexes, const uint8_t *alpha, size_t count,
                             const uint8_t *palette, int64_t sum[3])
{
    int32_t counted = 0;
    for (size_t i = 0; i < count; i++) {
        if (alpha && !alpha[i])
            continue;
        for (int32_t c = 0; c < 3; c++)
            sum[c] += palette[indexes[i] * 3 + c];
        counted++;
    }
    return counted;
}

void AverageColorIdx(uint8_t *rgb, const uint8_t *buffer, int32_t width, int32_t height,
                     const uint8_t *palette, int32_t alphaCheck)
{
    size_t count = (size_t)width * height;
    int64_t sum[3] = {0, 0, 0};
    // The alpha plane starts right after count indexes. When alphaCheck leaves no texel to count,
    // the result is black.
    int32_t counted = GL_SumIndexes(buffer, alphaCheck ? buffer + count : nullptr, count, palette,
                                    sum);
    std::memset(rgb, 0, 3);
    if (!counted)
        return;
    for (int32_t c = 0; c < 3; c++)
        rgb[c] = (uint8_t)(sum[c] / counted);
    AmplifyColor(rgb);
}

void AverageColorRGB(uint8_t *rgb, const uint8_t *pixels, int32_t width, int32_t height,
                     int32_t pixelSize)
{
    size_t count = (size_t)width * height;
    // An empty picture leaves rgb unchanged, unlike the indexed version above, which clears it.
    if (!count)
        return;
    int64_t sum[3] = {0, 0, 0};
    for (size_t i = 0; i < count; i++) {
        for (int32_t c = 0; c < 3; c++)
            sum[c] += pixels[i * pixelSize + c];
    }
    for (int32_t c = 0; c < 3; c++)
        rgb[c] = (uint8_t)(sum[c] / (int64_t)count);
    AmplifyColor(rgb);
}

// Averages one row without amplifying the result. A row outside the picture or one with nothing to
// count returns 0 and leaves rgb unchanged.
int32_t LineAverageRGB(const uint8_t *buffer, int32_t width, int32_t height, int32_t row,
                       uint8_t *rgb, const uint8_t *palette, int32_t alphaCheck)
{
    if (row < 0 || row >= height)
        return 0;
    const uint8_t *indexes = buffer + (size_t)row * width;
    // The same row in the alpha plane lies width * height bytes further on: for row 2 of a 64 x 32
    // picture, indexes start at 128 and alpha at 2176.
    const uint8_t *alpha = alphaCheck ? buffer + (size_t)width * height + (size_t)row * width
                                      : nullptr;
    int64_t sum[3] = {0, 0, 0};
    int32_t counted = GL_SumIndexes(indexes, alpha, (size_t)width, palette, sum);
    if (!counted)
        return 0;
    for (int32_t c = 0; c < 3; c++)
        rgb[c] = (uint8_t)(sum[c] / counted);
    return 1;
}
