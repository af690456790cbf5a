// System fonts on FreeType: the DejaVu face files found in Debian's folder or
// through fontconfig, hinted monochrome glyphs drawn into byte cells.
#include "Platform/plat_freetype.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>

// Pairs a FreeType library with the one face opened in it, so each PlatFace stands alone and is
// released as a whole. Opening finds a file, starts the library and sets the pixel size; metrics
// then come from the sized face. Width and drawing both load the glyph into the face's single
// slot, so each load replaces the one before.
struct PlatFace {
    FT_Library library;
    FT_Face face;
};

// Indexed by PlatFaceKind, so the rows must keep the order of that enum.
static const struct {
    const char *file;
    const char *family;
} faceFiles[] = {
    {"DejaVuSansMono.ttf", "DejaVu Sans Mono"},
    {"DejaVuSans.ttf", "DejaVu Sans"},
};

// Windows-1252 codes 0x80-0x9F; the five unassigned ones stay as they are.
static const uint16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t Plat_CodeToUnicode(uint8_t code)
{
    // Code 0x80 becomes 0x20AC, while 0xE9 stays 0xE9 because Windows-1252 agrees with Unicode
    // outside 0x80-0x9F.
    return code >= 0x80 && code < 0xA0 ? cp1252High[code - 0x80] : code;
}

// The file of the family through fontconfig, only when it is that family.
static std::string Plat_AskFontconfig(const char *family)
{
    std::string found;
    if (!FcInit())
        return found;
    FcPattern *pattern = FcNameParse((const FcChar8 *)family);
    if (!pattern)
        return found;
    // Both substitutions must run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *file = nullptr, *matchFamily = nullptr;
    // Fontconfig answers with the nearest font even when the family is not installed, so the name
    // is compared. The strings belong to match and are copied before it is destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matchFamily) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        std::strcmp((const char *)matchFamily, family) == 0)
        found = (const char *)file;
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

static std::string Plat_FindFaceFile(int32_t kind, const char *folder)
{
    // Joined without a separator, so a given folder must end in a slash.
    std::string path = std::string(folder ? folder : PLAT_FACE_FOLDER) + faceFiles[kind].file;
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
        return path;
    }
    return folder ? std::string() : Plat_AskFontconfig(faceFiles[kind].family);
}

PlatFace *Plat_OpenFace(int32_t kind, int32_t pixels, const char *folder, char *error,
                        size_t errorSize)
{
    // Keeps kind within faceFiles before it is used as an index.
    if (kind != PLAT_FACE_FIXED && kind != PLAT_FACE_SANS) {
        std::snprintf(error, errorSize, "no face of kind %i", kind);
        return nullptr;
    }
    std::string path = Plat_FindFaceFile(kind, folder);
    if (path.empty()) {
        std::snprintf(error, errorSize, "the face %s is not in %s nor known to fontconfig "
                      "(install fonts-dejavu-core)", faceFiles[kind].file,
                      folder ? folder : PLAT_FACE_FOLDER);
        return nullptr;
    }
    // The zeroed face pointer lets Plat_CloseFace tell that no face was opened when FT_New_Face
    // fails.
    PlatFace *face = new PlatFace{};
    if (FT_Init_FreeType(&face->library) != 0) {
        std::snprintf(error, errorSize, "FreeType does not start");
        delete face;
        return nullptr;
    }
    if (FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0 ||
        FT_Set_Pixel_Sizes(face->face, 0, (FT_UInt)(pixels > 0 ? pixels : 1)) != 0) {
        std::snprintf(error, errorSize, "FreeType cannot read %s", path.c_str());
        Plat_CloseFace(face);
        return nullptr;
    }
    return face;
}

void Plat_CloseFace(PlatFace *face)
{
    if (!face)
        return;
    // The face goes before the library that owns it.
    if (face->face)
        FT_Done_Face(face->face);
    FT_Done_FreeType(face->library);
    delete face;
}

int32_t Plat_FaceAscent(const PlatFace *face)
{
    // FreeType metrics count 64ths of a pixel: 960 >> 6 is 15.
    return (int32_t)(face->face->size->metrics.ascender >> 6);
}

int32_t Plat_FaceCellHeight(const PlatFace *face)
{
    // The descender is negative below the baseline, so subtracting adds it: 15 - (-4) gives 19.
    return Plat_FaceAscent(face) - (int32_t)(face->face->size->metrics.descender >> 6);
}

// Loads and renders the glyph of a code in one bit per pixel; 0 on failure.
static int Plat_LoadGlyph(PlatFace *face, uint8_t code)
{
    // A character the face lacks gives index 0, the face's missing-glyph shape, and not a failure.
    FT_UInt index = FT_Get_Char_Index(face->face, Plat_CodeToUnicode(code));
    return FT_Load_Glyph(face->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0;
}

int32_t Plat_GlyphWidth(PlatFace *face, uint8_t code)
{
    if (!Plat_LoadGlyph(face, code))
        return 0;
    // Adding half a pixel rounds to the nearest: 600 gives 9, 608 gives 10.
    return (int32_t)((face->face->glyph->advance.x + 32) >> 6);
}

void Plat_DrawGlyph(PlatFace *face, uint8_t code, uint8_t *cell, int32_t pitch, int32_t width,
                    int32_t height)
{
    if (!Plat_LoadGlyph(face, code))
        return;
    const FT_GlyphSlot slot = face->face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return;
    // bitmap_top counts up from the baseline: with ascent 15 and bitmap_top 11 the glyph starts at
    // row 4.
    const int32_t left = slot->bitmap_left, top = Plat_FaceAscent(face) - slot->bitmap_top;
    const int32_t rowBytes = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (int32_t row = 0; row < (int32_t)bitmap.rows; row++) {
        const int32_t y = top + row;
        if (y < 0 || y >= height)
            continue;
        // A negative pitch means the bottom row is stored first, so with 10 rows, row 0 is read
        // from stored row 9.
        const int32_t stored = bitmap.pitch < 0 ? (int32_t)bitmap.rows - 1 - row : row;
        const uint8_t *bits = bitmap.buffer + (size_t)stored * rowBytes;
        for (int32_t column = 0; column < (int32_t)bitmap.width; column++) {
            const int32_t x = left + column;
            // The leftmost pixel is the highest bit: column 10 is byte 1, mask 0x20. Clear bits
            // leave the cell's byte unchanged.
            if (x >= 0 && x < width && (bits[column >> 3] & (0x80 >> (column & 7))))
                cell[(size_t)y * pitch + x] = 255;
        }
    }
}
