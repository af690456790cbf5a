// The font renderer: bitmap fonts of 256 glyph rectangles in one texture
// each, read from .qfn files in the font folder or drawn from the system
// faces, measured and drawn as textured quads in the current colour.
#ifndef GL_FONT_H
#define GL_FONT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#define FONT_GLYPHS 256
#define FONT_NAME_SIZE 256
#define FONT_BITMAP_WIDTH 256  // the bitmap a system font is drawn into
#define FONT_MAX_SIDE 4096     // texels of a .qfn texture side

struct FontGlyph {
    int32_t x, y, w, h;  // texels
};

struct Font {
    int32_t id;  // the largest id in use + 1 at creation
    char name[FONT_NAME_SIZE];
    uint32_t texture;  // 0 = none
    int32_t texWidth, texHeight;
    FontGlyph glyphs[FONT_GLYPHS];
};

// A font as a .qfn file holds it: the glyphs and one byte per texel
// (nonzero = opaque) of a texWidth x texHeight texture.
struct FontImage {
    int32_t version;
    int32_t texWidth, texHeight;
    FontGlyph glyphs[FONT_GLYPHS];
    int32_t format;  // 0 = 1-bit bitmap
    std::vector<uint8_t> texels;
};

int32_t FR_Init(void);
void FR_Shutdown(void);
int32_t FR_PrepareFont(const char *name);
int32_t FR_NewFont(void);
void FR_DestroyFont(int32_t id);
int32_t FR_SetFont(int32_t id);
int32_t FR_GetFontIdx(int32_t id);
int32_t FR_GetCurrent(void);
int32_t FR_CharWidth(int32_t ch);
int32_t FR_TextWidth(const char *text);
int32_t FR_TextHeight(const char *text);
int32_t FR_TextOut(const char *text, int32_t x, int32_t y);

// The folder .qfn files are read from, ending in '/'.
const char *FR_FontFolder(void);
// The font at an index, null outside the array; the number of fonts.
const Font *FR_Font(int32_t index);
int32_t FR_FontCount(void);

// Reads a .qfn file's bytes; 0 with the reason in error when the file is
// cut short, a side is 0 or above FONT_MAX_SIDE or a glyph lies outside
// the texture. Entries past the 256th land on glyph 255. A format other
// than 0 is read without texels.
int32_t FR_ReadFontFile(const uint8_t *data, size_t size, FontImage *font, char *error,
                        size_t errorSize);
// The .qfn file of a font image (format 0); empty when a glyph does not fit
// the file's fields.
std::vector<uint8_t> FR_WriteFontFile(const FontImage &font);

// The system font of a built-in name drawn into a font image; 0 with the
// reason in error when the name is not built in or its face is missing.
int32_t FR_DrawSystemFont(const char *name, FontImage *font, char *error, size_t errorSize);

// The folder of the system faces, null for the usual places; for tests.
void FR_SetFaceFolder(const char *folder);

#endif
