// System fonts drawn with FreeType from the DejaVu faces: a fixed-width and
// a sans face at a pixel size, characters 0-255 taken as Windows-1252.
#ifndef PLAT_FREETYPE_H
#define PLAT_FREETYPE_H

#include <stddef.h>
#include <stdint.h>

#define PLAT_FACE_FOLDER "/usr/share/fonts/truetype/dejavu/"

enum PlatFaceKind { PLAT_FACE_FIXED, PLAT_FACE_SANS };

typedef struct PlatFace PlatFace;

// The face of the kind with an em height of pixels; null, with the reason
// in error, when its file is missing or FreeType refuses it. The face file
// is looked for in the folder (PLAT_FACE_FOLDER when null), then through
// fontconfig when the folder was not given.
PlatFace *Plat_OpenFace(int32_t kind, int32_t pixels, const char *folder, char *error,
                        size_t errorSize);
void Plat_CloseFace(PlatFace *face);

// The height of a text cell (ascent and descent) and the ascent, in pixels.
int32_t Plat_FaceCellHeight(const PlatFace *face);
int32_t Plat_FaceAscent(const PlatFace *face);

// The Unicode character of a Windows-1252 code.
uint32_t Plat_CodeToUnicode(uint8_t code);

// The advance width in pixels of the character of a code.
int32_t Plat_GlyphWidth(PlatFace *face, uint8_t code);

// Draws the character of a code with its pen at (0, ascent) of a cell of
// width x height pixels (one byte each, pitch bytes a row): set pixels
// become 255, nothing outside the cell is touched.
void Plat_DrawGlyph(PlatFace *face, uint8_t code, uint8_t *cell, int32_t pitch, int32_t width,
                    int32_t height);

#endif
