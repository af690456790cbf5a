// The renderer as the game sees it: map geometry lookups, the data path, the
// rendering library's functions, wall textures and flats, image files, the
// screen updates. Still to come: the drawing calls.
#ifndef QX_RENDER_H
#define QX_RENDER_H

#include "qx_map.h"
#include "qx_texture.h"

// ---- Exported functions ------------------------------------------------
// Ordinal and name of each export, X when built. Still to come: the P
// rows. qx_exports.h gathers every family's list into the ordinal table.
#define QX_RENDER_EXPORTS(X, P) \
    X(89, R_LevelSetup) \
    X(90, R_PrecacheLevel) \
    X(91, R_DrawPlayerView) \
    X(92, R_SetViewWindow) \
    X(93, R_SetViewBorderPatches) \
    X(94, R_DescribeSpriteFrame) \
    X(95, R_FlatNumForName) \
    X(96, R_CheckTextureNumForName) \
    X(97, R_TextureNumForName) \
    X(98, R_GetTexture) \
    X(99, R_SetFlatTranslation) \
    X(100, R_SetTextureTranslation) \
    X(101, R_AngleBetweenPoints) \
    X(102, R_SubsectorAtPoint) \
    X(103, R_ClearRuntimeData) \
    X(104, GL_UseFog) \
    X(105, R_SkyLayerParams) \
    X(106, QX_GetQRLProcAddress) \
    X(107, GL_DoUpdate) \
    X(108, GL_ChangeVideoMode) \
    X(109, GL_GrabScreen) \
    X(112, GL_TextureFilter) \
    X(113, GL_SetColor) \
    X(114, GL_SetColorRGBA) \
    X(115, GL_SetNoTexture) \
    X(116, GL_SetSprite) \
    X(117, GL_SetFlat) \
    X(118, GL_SetTexture) \
    X(119, GL_SetRawImage) \
    X(120, GL_DrawPatch) \
    X(121, GL_DrawPatchPlain) \
    X(122, GL_DrawPatchLitAlpha) \
    X(123, GL_DrawPatchAlpha33) \
    X(124, GL_DrawPatchAlpha66) \
    X(125, GL_DrawShadowedPatch) \
    X(126, GL_DrawRawScreen) \
    X(127, GL_DrawLine) \
    X(128, GL_DrawRect) \
    X(129, GL_DrawRectTiled) \
    X(130, GL_DrawCutRectTiled) \
    X(131, GL_DrawPSprite) \
    X(132, GL_SetFilter) \
    X(196, GL_SetPatch) \
    X(197, PCX_GetSize) \
    X(198, PCX_AllocLoad) \
    X(199, PCX_MemoryLoad) \
    X(200, PNG_Load) \
    X(201, saveTGA24_rgb565) \
    X(202, saveTGA24_rgb888) \
    X(203, saveTGA24_rgba8888) \
    X(204, saveTGA16_rgb888) \
    X(205, TGA_GetSize) \
    X(206, GL_Update) \
    X(232, R_Reserved) \
    X(234, R_SetGameDataPath) \
    X(235, GL_DrawRawScreenScaled) \
    X(237, R_DescribePatch) \
    X(238, GL_SetColorAndAlpha) \
    P(240, R_PrecacheStateModels) \
    X(241, R_CreateAnimGroup) \
    X(242, R_AddToAnimGroup) \
    X(244, GL_LoadGraphics) \
    /* end of list */

// The flags of R_LevelSetup; a call with a flag marked "only" does that step alone.
#define RSF_POLYGONS 0x1          // build the subsector polygons
#define RSF_SEG_POLYGONS 0x2      // with RSF_POLYGONS: from the seg start vertices, not clipped
#define RSF_SKYFIX 0x4            // raise the sky over tall objects and between sky sectors
#define RSF_REVERB 0x8            // compute the sector reverbs
#define RSF_NO_SERVER_POOLS 0x10  // leave the server's delta pools as they are
#define RSF_SERVER_POOLS 0x20     // only: reset the server's delta pools
#define RSF_TYPE_GENERATORS 0x40  // only: spawn the particle generators of object types
#define RSF_MAP_LINKS 0x80        // only: the polyobject blockmap and the line-link piles
#define RSF_FINISH 0x100          // only: the steps after the setup
#define RSF_CONSOLE 0x200         // only: the startup screen, with con-show-during-setup

// The parameters of R_SkyLayerParams. For a layer (0, 1, or -1 for both):
#define SKYP_INACTIVE 0
#define SKYP_ACTIVE 1
#define SKYP_MASK 2         // SKYP_YES: masked (index 0 transparent); other values: not
#define SKYP_TEXTURE 5      // the wall texture number
#define SKYP_OFFSET 6       // texels
#define SKYP_COLOR_LIMIT 10 // the cap takes the top row's colour when it is brighter
#define SKYP_YES 3.0f
// For layer -1 alone, each rebuilding the sphere:
#define SKYP_HEIGHT 7       // 1 = the pole
#define SKYP_DETAIL 8       // quadrant subdivisions
#define SKYP_ROWS 9
#define SKYP_HORIZON 26     // the horizon's offset, 1 = the pole

// A sprite frame or a patch as the game reads it.
typedef struct SpriteFrameInfo {
    int32_t spriteLump;  // the frame's first sprite lump record; a patch: its lump
    int32_t lump;
    int32_t flip;
    int32_t offsetX, offsetY;
    int32_t width, height;
    int32_t numFrames;   // of the sprite
} SpriteFrameInfo;
QX_OFFSET(SpriteFrameInfo, offsetX, 12);
QX_OFFSET(SpriteFrameInfo, numFrames, 28);
QX_SIZE(SpriteFrameInfo, 32);

// The frame (full-bright bit 0x8000 ignored) of the sprite: its first direction's sprite lump,
// flip, lump number, offsets and size, and the sprite's frame count; all 0 for a sprite or a
// frame that does not exist.
QX_API void R_DescribeSpriteFrame(int32_t sprite, int32_t frame, SpriteFrameInfo *info);
// The patch header of the lump, the lump number in the first two fields; all 0 for a lump
// outside the directory or one too short for a header.
QX_API void R_DescribePatch(int32_t lump, SpriteFrameInfo *info);

// Sets the renderer up for the map the game has just published, by the flags: the game calls it
// with RSF_MAP_LINKS before it spawns anything, then for the full setup, then with RSF_FINISH.
QX_API void R_LevelSetup(const char *mapName, int32_t flags);
// The BinAngle from the first point to the second; the view origin moves to the first point.
QX_API BinAngle R_AngleBetweenPoints(FixedPoint x1, FixedPoint y1, FixedPoint x2, FixedPoint y2);
// The subsector that holds the point; subsector 0 in a map without nodes.
QX_API Subsector *R_SubsectorAtPoint(FixedPoint x, FixedPoint y);
// The rendering library's function of that name, or null; lets the game call QR_ functions.
QX_API void *QX_GetQRLProcAddress(const char *name);
// Points the data path at the game's own folder; the engine's graphics stay put.
QX_API void R_SetGameDataPath(const char *path);

// Sets a parameter (SKYP_) of sky layer 0 or 1, or of both with -1; another layer is ignored,
// an unknown parameter a fatal error. Nothing on a dedicated server.
QX_API void R_SkyLayerParams(int32_t layer, int32_t parameter, float value);

// Draws one frame of the player's view; a player without a map object is refused with a
// message.
QX_API void R_DrawPlayerView(struct Player *player);
// The 3D view's window in the 320 x 200 screen space, used from the next frame on.
QX_API void R_SetViewWindow(int32_t x, int32_t y, int32_t width, int32_t height);
// Deletes the textures made at run time.
QX_API void R_ClearRuntimeData(void);

// Loads the floor and ceiling flats of every sector and the textures of every side; nothing in
// dedicated mode or demo playback.
QX_API void R_PrecacheLevel(void);
// The flat of the name; a miss is a fatal error.
QX_API int32_t R_FlatNumForName(const char *name);
// 0 for a name beginning with '-', else the first match over 8 characters ignoring case; -1 when
// none.
QX_API int32_t R_CheckTextureNumForName(const char *name);
// R_CheckTextureNumForName; a miss is a fatal error.
QX_API int32_t R_TextureNumForName(const char *name);
// The composite texture, or null out of range.
QX_API CompositeTexture *R_GetTexture(int32_t number);
// Where the flat of the lump (the texture) is drawn, the one given by shown appears instead;
// the one that appeared before.
QX_API int32_t R_SetFlatTranslation(int32_t lump, int32_t shown);
QX_API int32_t R_SetTextureTranslation(int32_t texture, int32_t shown);
// Does nothing.
QX_API void R_Reserved(int32_t a, int32_t b, int32_t c);
// A new animation group of kind 5 (textures) or 50 (flats); its id.
QX_API int32_t R_CreateAnimGroup(int32_t kind, int32_t flags);
// Appends a frame to the group; an unknown id or a negative number is ignored.
QX_API void R_AddToAnimGroup(int32_t id, int32_t number, int32_t tics, int32_t randomTics);
// Turns the fog on or off.
QX_API void GL_UseFog(int32_t on);
// Shows the frame when an update of the screen is pending; brings the gamma ramp up to date.
QX_API void GL_DoUpdate(void);
// Marks the border or screen parts (UPD_ bits) for update; with UPD_NOW updates at once.
QX_API void GL_Update(int32_t flags);
// 1 when the mode was changed or was already so, 0 when it cannot be.
QX_API int32_t GL_ChangeVideoMode(int32_t width, int32_t height, int32_t bits);
// The frame as width x height x 3 RGB bytes, bottom row first, from malloc (the caller frees
// them); null when it cannot be read.
QX_API uint8_t *GL_GrabScreen(void);
// Kind 0 sets the mipmap mode, 1 the raw-screen filter, as the mipmap and smoothscr commands.
QX_API void GL_TextureFilter(int32_t kind, int32_t value);
// Binds no texture.
QX_API void GL_SetNoTexture(void);
// Prepares the normal (hud 0) or HUD (hud 1) texture of the sprite lump record and binds it; an
// index without a record binds no texture.
QX_API void GL_SetSprite(int32_t index, int32_t hud);
// Binds the raw screen of the lump, prepared on first use: part 0 makes only its left 256
// columns, 1 and 2 also its right 64, and 2 binds those. The bound texture; 0 for a part other
// than 0-2, a lump outside the directory or one that makes no texture.
QX_API uint32_t GL_SetRawImage(int32_t lump, int32_t part);
// Binds the patch of the lump (its left part when it was split), prepared on first use; the
// texture, 0 for a lump outside the directory or one that is no patch.
QX_API uint32_t GL_SetPatch(int32_t lump);
// Prepares the flat of the lump (without its animation) and binds it; a lump with no flat binds
// no texture.
QX_API void GL_SetFlat(int32_t lump);
// Prepares the texture shown for the number (through its animation) and binds it; number 0
// binds no texture.
QX_API void GL_SetTexture(int32_t texture);
// 1 when the file's header is an 8-bit RLE version-5 PCX; the sizes are then set.
QX_API int32_t PCX_GetSize(const char *fileName, int32_t *width, int32_t *height);
// The PCX as RGB: with no buffer a new block of width x height x 4 (free it with Util_Free) and
// the sizes set; with one, width and height are its size in, the image's out. Null on failure.
QX_API uint8_t *PCX_AllocLoad(const char *fileName, int32_t *width, int32_t *height,
                              uint8_t *buffer);
// A PCX held in memory decoded as RGB into the caller's buffer of width x height; 1 or 0.
QX_API int32_t PCX_MemoryLoad(const uint8_t *data, int32_t size, int32_t width, int32_t height,
                              uint8_t *buffer);
// A new block of width x height x 4 bytes (free it with Util_Free), or null.
QX_API uint8_t *PNG_Load(const char *fileName, int32_t *width, int32_t *height,
                         int32_t *pixelSize);
// The TGA writers: 1 when the whole file was written; 0 and no file otherwise.
QX_API int32_t saveTGA24_rgb565(const char *fileName, int32_t width, int32_t height,
                                const uint16_t *pixels);
QX_API int32_t saveTGA24_rgb888(const char *fileName, int32_t width, int32_t height,
                                const uint8_t *pixels);
QX_API int32_t saveTGA24_rgba8888(const char *fileName, int32_t width, int32_t height,
                                  const uint8_t *pixels);
QX_API int32_t saveTGA16_rgb888(const char *fileName, int32_t width, int32_t height,
                                const uint8_t *pixels);
// The image of the name in the Graphics class uploaded as a texture without mipmaps, converted
// by kind (0 as stored, 1 grey, 2 grey with grey alpha, 3 white with grey alpha); the texture
// name, or 0 when it is not found or cannot be read.
QX_API uint32_t GL_LoadGraphics(const char *name, int32_t kind);
// 1 when the 18-byte TGA header was read; the sizes are then set.
QX_API int32_t TGA_GetSize(const char *fileName, int32_t *width, int32_t *height);

// The nine graphics of the view border (background flat, top, right, bottom and left edge, top
// left, top right, bottom right and bottom left corner), 8 characters each; a null name is
// reported and stays unset ("-"), and an unset background is not drawn. The top edge's height
// becomes the border width.
QX_API void R_SetViewBorderPatches(const char *const *names);

// The 2D drawing on the virtual 320 x 200 screen (y grows downwards).
// The colour of the palette index through the texture gamma, with the alpha held to 0..1;
// index -1 is transparent black; any other index outside 0-255 is refused with a message.
QX_API void GL_SetColorAndAlpha(int32_t index, float alpha);
// GL_SetColorAndAlpha(index, 1).
QX_API void GL_SetColor(int32_t index);
QX_API void GL_SetColorRGBA(float r, float g, float b, float a);
// One quad in the colour with the bound texture mapped once; texturing stays as it is.
QX_API void GL_DrawRect(float x, float y, float width, float height, float r, float g, float b,
                        float a);
// One quad with the bound texture repeated every tile (its wrapping set to repeat); nothing
// for a tile size of 0 or less.
QX_API void GL_DrawRectTiled(int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t tileWidth, int32_t tileHeight);
// The rectangle with the bound texture repeated every texture size from the offset at (x, y),
// except the cut rectangle (held inside it); nothing for a texture size of 0 or less.
QX_API void GL_DrawCutRectTiled(int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t texWidth, int32_t texHeight, int32_t texOffsetX,
                                int32_t texOffsetY, int32_t cutX, int32_t cutY, int32_t cutWidth,
                                int32_t cutHeight);
// A line in the colour.
QX_API void GL_DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b,
                        float a);
// The patch of the lump at (x, y), grown by its offsets while they are switched on, in the
// current colour; a wide patch is drawn as its two parts side by side.
QX_API void GL_DrawPatchPlain(int32_t x, int32_t y, int32_t lump);
// GL_DrawPatchPlain after a colour: opaque white; (intensity, intensity, intensity, alpha);
// white at alpha 0.333 or 0.666; a black shadow at alpha 0.4 two units right and down, then
// opaque white. All but the lit one draw nothing for a negative lump.
QX_API void GL_DrawPatch(int32_t x, int32_t y, int32_t lump);
QX_API void GL_DrawPatchLitAlpha(int32_t x, int32_t y, float intensity, float alpha,
                                 int32_t lump);
QX_API void GL_DrawPatchAlpha33(int32_t x, int32_t y, int32_t lump);
QX_API void GL_DrawPatchAlpha66(int32_t x, int32_t y, int32_t lump);
QX_API void GL_DrawShadowedPatch(int32_t x, int32_t y, int32_t lump);
// The raw screen of the lump over the whole screen, moved by (x, y) and scaled; nothing for a
// lump outside the directory. GL_DrawRawScreen draws it in white at scale 1.
QX_API void GL_DrawRawScreenScaled(int32_t lump, float x, float y, float scaleX, float scaleY);
QX_API void GL_DrawRawScreen(int32_t lump, float x, float y);
// The HUD texture of the sprite lump record at (x, y), scaled, mirrored when flip is nonzero;
// an index without a record is refused with a message.
QX_API void GL_DrawPSprite(float x, float y, float scale, int32_t flip, int32_t lump);
// The fullscreen filter drawn over every frame after the game's drawer: packed RGBA with red in
// the low byte and alpha in the high byte; 0 for none.
QX_API void GL_SetFilter(int32_t rgba);

#endif
