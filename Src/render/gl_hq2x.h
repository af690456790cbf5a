// hq2x magnification: doubles an RGBA image in both directions, choosing each
// output pixel from the pattern of similar and different neighbours.
#ifndef GL_HQ2X_H
#define GL_HQ2X_H

#include <cstdint>

// How an output pixel is made from the neighbours w1..w9 (w5 the centre).
enum Hq2xKind : uint8_t {
    HQ_COPY,  // w5
    HQ_31,    // (3a + b) / 4
    HQ_211,   // (2a + b + c) / 4
    HQ_521,   // (5a + 2b + c) / 8
    HQ_611,   // (6a + b + c) / 8
    HQ_233,   // (2a + 3b + 3c) / 8
    HQ_1411,  // (14a + b + c) / 16
    HQ_KIND_COUNT
};

struct Hq2xRule {
    uint8_t kind, a, b, c;  // neighbour numbers 1-9
};

// One output pixel: when testA is nonzero, ifDiffer applies when wTestA and
// wTestB differ and otherwise applies when they are similar; else otherwise
// always applies.
struct Hq2xCell {
    uint8_t testA, testB;
    Hq2xRule ifDiffer, otherwise;
};

// The published pattern table (generated): [pattern][top left, top right,
// bottom left, bottom right].
extern const Hq2xCell hq2xPatterns[256][4];

// Fills the colour table: Y << 16 | U << 8 | V of every 5-6-5 colour.
void GL_Hq2xTable(void);

// The colour table's entry of an RGBA pixel word (red in the low byte).
uint32_t GL_Hq2xYUV(uint32_t pixel);

// Whether two pixel words count as different (the pattern bits' test).
int GL_Hq2xDiffer(uint32_t first, uint32_t second);

// source: width x height RGBA; target: 2 width x 2 height RGBA whose rows
// are pitch bytes apart (at least width x 8).
void GL_SmartFilter2x(const uint8_t *source, uint8_t *target, int32_t width, int32_t height,
                      int32_t pitch);

#endif
