// The font renderer: the font array and the current font, .qfn files read
// and written, system fonts drawn from the DejaVu faces, measuring and text
// drawn as one textured quad per character.
#include "render/gl_font.h"

#include "Platform/plat_files.h"
#include "Platform/plat_freetype.h"
#include "core/fs_dir.h"
#include "core/fs_vfile.h"
#include "core/m_path.h"
#include "core/qx_state.h"
#include "qx_bytes.h"
#include "render/gl_tex.h"
#include "render/r_qrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

// Keeps a list of fonts, each a glyph table with a texture, and measures and draws text with the
// current one. FR_PrepareFont tries a .qfn file and then a built-in face; both ways yield a
// FontImage, from which FR_AddFont makes the record and FR_MakeTexture the texture. Callers hold
// ids, which stay fixed while a font lives, but currentFont is an index and has to follow every
// removal from the list. FR_Init comes first, since it empties the list and sets the folder that
// files are read from.
#define QFN_HEADER_SIZE 7
// An entry is x and y in two bytes each, then width and height in one byte each. The header is a
// version byte and three two-byte values: texture width, texture height and glyph count.
#define QFN_GLYPH_SIZE 6
// The largest file of any use: every glyph entry and the largest bitmap.
#define QFN_MAX_FILE_SIZE \
    (QFN_HEADER_SIZE + 0xFFFF * QFN_GLYPH_SIZE + 1 + FONT_MAX_SIDE * FONT_MAX_SIDE / 8)

static int32_t frInited;
static char fontFolder[UTIL_MAX_PATH];
static std::vector<Font> fonts;
// An index into fonts, not an id; -1 means that no font is current, which the measuring and
// drawing functions test.
static int32_t currentFont = -1;
static std::string faceFolder;  // empty: the usual places

// The built-in fonts: a face at an em height of points at 96 pixels per
// inch; the stock fonts are stored at 9 and 10 points.
static const struct BuiltInFont {
    const char *name;
    int32_t face;
    int32_t points;
} builtInFonts[] = {
    {"Fixed", PLAT_FACE_FIXED, 9},  {"Fixed12", PLAT_FACE_FIXED, 12},
    {"System", PLAT_FACE_SANS, 10}, {"System12", PLAT_FACE_SANS, 12},
    {"Large", PLAT_FACE_SANS, 18},  {"Small7", PLAT_FACE_SANS, 7},
    {"Small8", PLAT_FACE_SANS, 8},  {"Small10", PLAT_FACE_SANS, 10},
};

#define SCREEN_PIXELS_PER_INCH 96

// ---------------------------------------------------------------------------
// The font array

int32_t FR_Init(void)
{
    // A second call changes nothing, so fonts already loaded survive it.
    if (frInited)
        return -1;
    frInited = 1;
    fonts.clear();
    currentFont = -1;
    int32_t at = Arg_FindWithParams("-fontdir", 1);
    std::string folder = at ? Argv(at + 1) : std::string(qxBaseDir) + "Data/Fonts/";
    // A folder that does not fit is reported but does not fail the start: the folder becomes empty
    // and the result is still 0.
    if (!Util_TranslatePath(folder.c_str(), fontFolder) || !Dir_CleanPath(fontFolder)) {
        Con_Message("FR_Init: The font folder %s is too long.\n", folder.c_str());
        fontFolder[0] = 0;
        return 0;
    }
    Util_MakePath(fontFolder);
    return 0;
}

void FR_Shutdown(void)
{
    // Each pass removes the front entry, which ends the loop, and goes through FR_DestroyFont so
    // that the texture is deleted too.
    while (!fonts.empty())
        FR_DestroyFont(fonts.front().id);
    frInited = 0;
}

const char *FR_FontFolder(void)
{
    return fontFolder;
}

const Font *FR_Font(int32_t index)
{
    // The pointer leads into the vector, so it holds only until a font is added or destroyed.
    return index >= 0 && index < (int32_t)fonts.size() ? &fonts[index] : nullptr;
}

int32_t FR_FontCount(void)
{
    return (int32_t)fonts.size();
}

void FR_SetFaceFolder(const char *folder)
{
    faceFolder = folder ? folder : "";
}

int32_t FR_NewFont(void)
{
    // The new id is one above the highest in the list: 1 and 3 give 4. Ids therefore start at 1,
    // and the id of a destroyed font can come back if it was the highest.
    int32_t id = 0;
    for (const Font &font : fonts)
        id = std::max(id, font.id);
    fonts.push_back(Font{});
    fonts.back().id = id + 1;
    currentFont = (int32_t)fonts.size() - 1;
    return currentFont;
}

// The silent lookup; FR_GetFontIdx wraps it with a message for callers to whom an unknown id is an
// error.
static int32_t FR_FindIdx(int32_t id)
{
    for (size_t i = 0; i < fonts.size(); i++)
        if (fonts[i].id == id)
            return (int32_t)i;
    return -1;
}

int32_t FR_GetFontIdx(int32_t id)
{
    int32_t index = FR_FindIdx(id);
    if (index < 0)
        Con_Message("FR_GetFontIdx: Unknown ID %i.\n", id);
    return index;
}

void FR_DestroyFont(int32_t id)
{
    int32_t index = FR_FindIdx(id);
    if (index < 0)
        return;
    // A font read from a file of unknown format has no texture, so there may be nothing to delete.
    if (fonts[index].texture)
        qrl.QR_DeleteTextures(1, &fonts[index].texture);
    fonts.erase(fonts.begin() + index);
    // Entries behind the erased one move down by one: with index 3 current, destroying index 1
    // makes it 2. Without this, another font would silently become current.
    if (currentFont == index)
        currentFont = -1;
    else if (currentFont > index)
        currentFont--;
}

int32_t FR_SetFont(int32_t id)
{
    int32_t index = FR_GetFontIdx(id);
    if (verbose >= 2)
        Con_Message("FR_SetFont: Font id %i has index %i.\n", id, index);
    // An unknown id leaves the current font in place, and the -1 returned tells the caller.
    if (index >= 0)
        currentFont = index;
    return index;
}

int32_t FR_GetCurrent(void)
{
    // No font ever has id 0, so it can stand for none.
    return currentFont >= 0 ? fonts[currentFont].id : 0;
}

// ---------------------------------------------------------------------------
// .qfn files

static int32_t FR_ReadGlyphs(ByteReader *reader, int32_t count, FontImage *font, char *error,
                             size_t errorSize)
{
    for (int32_t i = 0; i < count; i++) {
        FontGlyph glyph;
        glyph.x = Bytes_U16(reader);
        glyph.y = Bytes_U16(reader);
        glyph.w = Bytes_U8(reader);
        glyph.h = Bytes_U8(reader);
        // One test after the four reads is enough to catch an entry that is cut short, and it
        // comes before any of its values are used.
        if (reader->failed)
            return Bytes_Fail(error, errorSize, "the glyph table ends at entry %i of %i", i,
                              count);
        // Touching the edge is allowed: x 248 with width 8 fits a texture 256 wide. Drawing relies
        // on this, as it does not check the cells again.
        if (glyph.x + glyph.w > font->texWidth || glyph.y + glyph.h > font->texHeight)
            return Bytes_Fail(error, errorSize,
                              "glyph %i (%i, %i, %i x %i) lies outside the %i x %i texture", i,
                              glyph.x, glyph.y, glyph.w, glyph.h, font->texWidth,
                              font->texHeight);
        // A file may list more glyphs than the table holds. The extra entries are still read, so
        // that the reader arrives at the format byte, and the index is held at the last slot.
        font->glyphs[std::min(i, FONT_GLYPHS - 1)] = glyph;
    }
    return 1;
}

int32_t FR_ReadFontFile(const uint8_t *data, size_t size, FontImage *font, char *error,
                        size_t errorSize)
{
    *font = FontImage{};
    ByteReader reader = Bytes_Reader(data, size);
    font->version = Bytes_U8(&reader);
    font->texWidth = Bytes_U16(&reader);
    font->texHeight = Bytes_U16(&reader);
    int32_t count = Bytes_U16(&reader);
    if (reader.failed)
        return Bytes_Fail(error, errorSize, "the header is cut short (%zu bytes)", size);
    // Checked before the sides are multiplied, which bounds the texel array allocated below.
    if (font->texWidth < 1 || font->texHeight < 1 || font->texWidth > FONT_MAX_SIDE ||
        font->texHeight > FONT_MAX_SIDE)
        return Bytes_Fail(error, errorSize, "bad texture size %i x %i", font->texWidth,
                          font->texHeight);
    if (!FR_ReadGlyphs(&reader, count, font, error, errorSize))
        return 0;
    font->format = Bytes_U8(&reader);
    if (reader.failed)
        return Bytes_Fail(error, errorSize, "the format byte is missing");
    // Only format 0 carries a bitmap that is understood here; any other succeeds with the glyph
    // sizes and no texels.
    if (font->format != 0)
        return 1;
    const size_t texels = (size_t)font->texWidth * font->texHeight;
    // Rounded up to whole bytes, as rows are not padded on their own: 12 texels take 2 bytes.
    const uint8_t *bits = Bytes_Take(&reader, (texels + 7) / 8);
    if (!bits)
        return Bytes_Fail(error, errorSize, "the bitmap is cut short (%zu of %zu bytes)",
                          Bytes_Left(&reader), (texels + 7) / 8);
    font->texels.resize(texels);
    // The leftmost texel is the highest bit: texel 10 is bit 5 of byte 1.
    for (size_t i = 0; i < texels; i++)
        font->texels[i] = (bits[i >> 3] >> (7 - (i & 7))) & 1;
    return 1;
}

std::vector<uint8_t> FR_WriteFontFile(const FontImage &font)
{
    // Values too large for their file fields would be cut by the casts below; an empty result
    // reports this to the caller.
    for (const FontGlyph &glyph : font.glyphs)
        if (glyph.x > 0xFFFF || glyph.y > 0xFFFF || glyph.w > 0xFF || glyph.h > 0xFF)
            return {};
    const size_t texels = (size_t)font.texWidth * font.texHeight;
    // The vector starts out as zeros, so only the set texels need writing into the bitmap.
    std::vector<uint8_t> file(QFN_HEADER_SIZE + FONT_GLYPHS * QFN_GLYPH_SIZE + 1 +
                              (texels + 7) / 8);
    ByteWriter writer = Bytes_Writer(file.data(), file.size());
    Bytes_PutU8(&writer, 0);
    Bytes_PutU16(&writer, (uint16_t)font.texWidth);
    Bytes_PutU16(&writer, (uint16_t)font.texHeight);
    Bytes_PutU16(&writer, FONT_GLYPHS);
    for (const FontGlyph &glyph : font.glyphs) {
        Bytes_PutU16(&writer, (uint16_t)glyph.x);
        Bytes_PutU16(&writer, (uint16_t)glyph.y);
        Bytes_PutU8(&writer, (uint8_t)glyph.w);
        Bytes_PutU8(&writer, (uint8_t)glyph.h);
    }
    Bytes_PutU8(&writer, 0);
    // The format byte was the last thing written, so the writer now stands at the start of the
    // bitmap.
    uint8_t *bits = file.data() + writer.pos;
    for (size_t i = 0; i < texels && i < font.texels.size(); i++)
        if (font.texels[i])
            bits[i >> 3] |= (uint8_t)(0x80 >> (i & 7));
    return file;
}

// ---------------------------------------------------------------------------
// System fonts

static const BuiltInFont *FR_BuiltIn(const char *name)
{
    for (const BuiltInFont &font : builtInFonts)
        if (!strcasecmp(font.name, name))
            return &font;
    return nullptr;
}

// Rows of glyphs left to right with a pixel between them; the bitmap's height.
static int32_t FR_PlaceGlyphs(PlatFace *face, FontGlyph *glyphs)
{
    // Each cell starts one pixel right of and below the running position, which leaves an empty
    // line between neighbours. Glyphs 8 wide land at x 1, 10, 19 and so on, and a glyph that would
    // reach the bitmap's width starts a new row.
    int32_t x = 0, y = 0, rowHeight = 0, bottom = 0;
    const int32_t h = Plat_FaceCellHeight(face);
    for (int32_t code = 0; code < FONT_GLYPHS; code++) {
        const int32_t w = Plat_GlyphWidth(face, (uint8_t)code);
        if (x + w + 1 >= FONT_BITMAP_WIDTH) {
            y += rowHeight + 1;
            x = rowHeight = 0;
        }
        glyphs[code] = FontGlyph{x + 1, y + 1, w, h};
        x += w + 1;
        rowHeight = std::max(rowHeight, h);
        bottom = std::max(bottom, y + 1 + h);
    }
    return bottom;
}

int32_t FR_DrawSystemFont(const char *name, FontImage *font, char *error, size_t errorSize)
{
    *font = FontImage{};
    const BuiltInFont *builtIn = FR_BuiltIn(name);
    if (!builtIn)
        return Bytes_Fail(error, errorSize, "no system font is named %s", name);
    // A point is 1/72 inch, and the division drops the fraction: 9 points give 12 pixels, 10
    // points give 13.
    const int32_t pixels = builtIn->points * SCREEN_PIXELS_PER_INCH / 72;
    char reason[256] = "";
    PlatFace *face = Plat_OpenFace(builtIn->face, pixels,
                                   faceFolder.empty() ? nullptr : faceFolder.c_str(), reason,
                                   sizeof(reason));
    if (!face)
        return Bytes_Fail(error, errorSize, "%s", reason);
    const int32_t height = FR_PlaceGlyphs(face, font->glyphs);
    font->texWidth = CeilPow2(FONT_BITMAP_WIDTH);
    // At least one row, so that the texture never has a height of zero.
    font->texHeight = CeilPow2(std::max(height, 1));
    font->texels.assign((size_t)font->texWidth * font->texHeight, 0);
    // Code 0 has a cell but is not drawn, since it ends a string and never reaches the screen.
    for (int32_t code = 1; code < FONT_GLYPHS; code++) {
        const FontGlyph &glyph = font->glyphs[code];
        uint8_t *cell = font->texels.data() + (size_t)glyph.y * font->texWidth + glyph.x;
        // The width is cut at the texture's right edge, because a glyph wider than a whole row
        // would otherwise run into the next one.
        Plat_DrawGlyph(face, (uint8_t)code, cell, font->texWidth,
                       std::min(glyph.w, font->texWidth - glyph.x), glyph.h);
    }
    Plat_CloseFace(face);
    return 1;
}

// "font%i.qfn" of the font's id in the current directory.
static void FR_DumpFont(const FontImage &image, int32_t id)
{
    char folder[UTIL_MAX_PATH];
    if (!Plat_CurrentDirectory(folder, sizeof(folder)))
        folder[0] = 0;
    std::string path = std::string(folder) + "/font" + std::to_string(id) + ".qfn";
    std::vector<uint8_t> file = FR_WriteFontFile(image);
    if (file.empty() || !Util_WriteFile(path.c_str(), file.data(), file.size()))
        Con_Message("FR_PrepareFont: %s could not be written.\n", path.c_str());
}

// ---------------------------------------------------------------------------
// Preparing

// The texture of a font image: opaque white where a texel is set.
static uint32_t FR_MakeTexture(const FontImage &image)
{
    // Starts as transparent black, so unset texels need no work; the white ones take on the
    // current drawing colour.
    std::vector<uint8_t> rgba(image.texels.size() * 4);
    for (size_t i = 0; i < image.texels.size(); i++)
        if (image.texels[i])
            std::memset(&rgba[i * 4], 0xFF, 4);
    uint32_t texture = qrl.QR_NewTexture();
    if (!qrl.QR_TexImage(QRL_RGBA, image.texWidth, image.texHeight, 0, rgba.data()))
        Con_Message("FR_PrepareFont: The %i x %i texture was refused.\n", image.texWidth,
                    image.texHeight);
    qrl.QR_TexParameter(QRL_MIN_FILTER, QRL_NEAREST);
    qrl.QR_TexParameter(QRL_MAG_FILTER, QRL_NEAREST);
    return texture;
}

// A new current font record of the image, named.
static Font &FR_AddFont(const char *name, const FontImage &image)
{
    // FR_NewFont also makes the record current. The reference points into the vector, so callers
    // must be done with it before another font is added.
    Font &font = fonts[FR_NewFont()];
    std::snprintf(font.name, sizeof(font.name), "%s", name);
    font.texWidth = image.texWidth;
    font.texHeight = image.texHeight;
    std::memcpy(font.glyphs, image.glyphs, sizeof(font.glyphs));
    return font;
}

// The font file of the name when it opens and reads; 0 when it does not.
static int32_t FR_PrepareFromFile(const char *name)
{
    std::string path = std::string(fontFolder) + name + ".qfn";
    VirtualFile *file = F_Open(path.c_str(), "rb");
    if (!file)
        return 0;
    int64_t size = F_Size(file);
    // Refused before the buffer is allocated, so a huge file costs no memory.
    if (size > QFN_MAX_FILE_SIZE) {
        F_Close(file);
        Con_Message("FR_PrepareFont: %s is refused: it is %lld bytes long.\n",
                    Util_DisplayPath(path.c_str()), (long long)size);
        return 0;
    }
    std::vector<uint8_t> bytes(size > 0 ? (size_t)size : 0);
    size_t got = F_Read(bytes.data(), bytes.size(), file);
    F_Close(file);
    if (verbose >= 2)
        Con_Message("FR_PrepareFont: %s\n", Util_DisplayPath(path.c_str()));
    FontImage image;
    char error[256];
    // Parses the bytes that were really read, not the size reported, so a short read is refused as
    // a file cut short.
    if (!FR_ReadFontFile(bytes.data(), got, &image, error, sizeof(error))) {
        Con_Message("FR_PrepareFont: %s is refused: %s.\n", Util_DisplayPath(path.c_str()),
                    error);
        return 0;
    }
    if (verbose >= 2)
        Con_Message("FR_PrepareFont: Version %i.\n", image.version);
    Font &font = FR_AddFont(name, image);
    if (verbose >= 1)
        Con_Message("FR_PrepareFont: New font %i: %s.\n", currentFont, name);
    if (verbose >= 2)
        Con_Message("FR_PrepareFont: Dimensions %i x %i, with %i chars.\n", image.texWidth,
                    image.texHeight, FONT_GLYPHS);
    // The font stays in the list with its widths but without a texture. The 1 returned also keeps
    // FR_PrepareFont from trying a system font of the same name.
    if (image.format != 0) {
        Con_Message("FR_PrepareFont: Font %s is in unknown format %i.\n", path.c_str(),
                    image.format);
        return 1;
    }
    if (verbose >= 2)
        Con_Message("FR_PrepareFont: Creating GL texture.\n");
    font.texture = FR_MakeTexture(image);
    if (verbose >= 2)
        Con_Message("FR_PrepareFont: Loaded %s.\n", Util_DisplayPath(path.c_str()));
    return 1;
}

static int32_t FR_PrepareSystemFont(const char *name)
{
    // A name that is not built in fails without a message; the one further down is for faces that
    // could not be drawn.
    if (!FR_BuiltIn(name))
        return 0;
    if (verbose >= 1)
        Con_Message("FR_PrepareFont: GDI font for \"%s\".\n", name);
    FontImage image;
    char error[256];
    if (!FR_DrawSystemFont(name, &image, error, sizeof(error))) {
        Con_Message("FR_PrepareFont: No system font for %s: %s.\n", name, error);
        return 0;
    }
    Font &font = FR_AddFont(name, image);
    if (Arg_Present("-dumpfont"))
        FR_DumpFont(image, font.id);
    font.texture = FR_MakeTexture(image);
    return 1;
}

int32_t FR_PrepareFont(const char *name)
{
    if (!name)
        return 0;
    // With -gdifonts the file is not even tried; otherwise a missing or refused file falls through
    // to the built-in face.
    if (!Arg_Present("-gdifonts") && FR_PrepareFromFile(name))
        return 1;
    return FR_PrepareSystemFont(name);
}

// ---------------------------------------------------------------------------
// Measuring and drawing

static const FontGlyph *FR_Glyph(uint8_t ch)
{
    return currentFont >= 0 ? &fonts[currentFont].glyphs[ch] : nullptr;
}

int32_t FR_CharWidth(int32_t ch)
{
    // The cast brings negative char values into the table's range: -28 becomes 228.
    const FontGlyph *glyph = FR_Glyph((uint8_t)ch);
    return glyph ? glyph->w : 0;
}

int32_t FR_TextWidth(const char *text)
{
    int32_t width = 0;
    // Null and empty text both measure 0, and so does any text while no font is current.
    for (const char *c = text; c && *c; c++)
        width += FR_CharWidth((uint8_t)*c);
    return width;
}

int32_t FR_TextHeight(const char *text)
{
    int32_t height = 0;
    // The tallest glyph decides; line breaks are not treated specially, so the result is the
    // height of one line.
    for (const char *c = text; c && *c && currentFont >= 0; c++)
        height = std::max(height, FR_Glyph((uint8_t)*c)->h);
    return height;
}

int32_t FR_TextOut(const char *text, int32_t x, int32_t y)
{
    if (!text || currentFont < 0)
        return 0;
    const Font &font = fonts[currentFont];
    // Held to at least 1, because the glyph positions are divided by these.
    const float tw = (float)std::max(font.texWidth, 1), th = (float)std::max(font.texHeight, 1);
    // Bound before QR_Begin, since the texture cannot be changed while a primitive is open.
    GL_BindTexture(font.texture);
    int32_t width = 0;
    qrl.QR_Begin(QRL_QUADS);
    for (const char *c = text; *c; c++) {
        const FontGlyph &g = font.glyphs[(uint8_t)*c];
        const float left = (float)(x + width), top = (float)y;
        // Texel positions become fractions of the texture: x 64 and width 8 in a texture 256 wide
        // run from 0.25 to 0.28125.
        const float s0 = g.x / tw, t0 = g.y / th, s1 = (g.x + g.w) / tw, t1 = (g.y + g.h) / th;
        qrl.QR_TexCoord2f(s0, t0);
        qrl.QR_Vertex2f(left, top);
        qrl.QR_TexCoord2f(s1, t0);
        qrl.QR_Vertex2f(left + g.w, top);
        qrl.QR_TexCoord2f(s1, t1);
        qrl.QR_Vertex2f(left + g.w, top + g.h);
        qrl.QR_TexCoord2f(s0, t1);
        qrl.QR_Vertex2f(left, top + g.h);
        // The pen moves by the glyph's width alone, the same sum as FR_TextWidth: from x 10,
        // widths 6 and 8 draw at 10 and 16 and return 14.
        width += g.w;
    }
    qrl.QR_End();
    return width;
}
