// hq2x magnification: each source pixel's eight neighbours are classed as
// similar or different in YUV space, and the 8-bit pattern picks from the
// generated table how each of its four output pixels is blended.
#include "render/gl_hq2x.h"

#include <cstdlib>

// The limits are exclusive: a Y difference of 48 still counts as similar, 49 as different.
#define HQ2X_Y_LIMIT 0x30
#define HQ2X_U_LIMIT 7
#define HQ2X_V_LIMIT 6

// Indexed by 5 bits of red, 6 of green and 5 of blue, red lowest; each entry packs Y, U and V as
// 0xYYUUVV. GL_Hq2xTable must fill it before any filtering, or all colours would compare as
// similar.
static uint32_t hq2xYUV[65536];

// The weights of each kind, for the neighbours a, b, c; the sum is a power
// of two.
static const uint8_t hq2xWeights[HQ_KIND_COUNT][3] = {
    {1, 0, 0}, {3, 1, 0}, {2, 1, 1}, {5, 2, 1}, {6, 1, 1}, {2, 3, 3}, {14, 1, 1},
};

// The neighbours w1..w9 in row-major order, in the pattern bits' order.
static const uint8_t hq2xPatternNeighbours[8] = {1, 2, 3, 4, 6, 7, 8, 9};

void GL_Hq2xTable(void)
{
    for (int32_t i = 0; i < 65536; i++) {
        int32_t r = (i & 0x1F) << 3;
        int32_t g = ((i >> 5) & 0x3F) << 2;
        int32_t b = ((i >> 11) & 0x1F) << 3;
        int32_t y = (r + g + b) >> 2;
        // The offset of 128 keeps U and V positive: U runs from 66 to 190 and V from 66 to 191, so
        // each fits its byte in the packed entry.
        int32_t u = 128 + ((r - b) >> 2);
        int32_t v = 128 + ((2 * g - r - b) >> 3);
        hq2xYUV[i] = (uint32_t)(y << 16 | u << 8 | v);
    }
}

uint32_t GL_Hq2xYUV(uint32_t pixel)
{
    uint32_t r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    // Alpha is left out. Red 64, green 128 and blue 255 give 8 + (32 << 5) + (31 << 11) = 64520.
    return hq2xYUV[(r >> 3) | (g >> 2) << 5 | (b >> 3) << 11];
}

int GL_Hq2xDiffer(uint32_t first, uint32_t second)
{
    if (first == second)
        return 0;
    // A fully transparent pixel differs from any other that is not, whatever their colours. Past
    // this test only colour counts.
    if (((first >> 24) == 0) != ((second >> 24) == 0))
        return 1;
    uint32_t a = GL_Hq2xYUV(first), b = GL_Hq2xYUV(second);
    return std::abs((int32_t)(a >> 16) - (int32_t)(b >> 16)) > HQ2X_Y_LIMIT ||
           std::abs((int32_t)((a >> 8) & 0xFF) - (int32_t)((b >> 8) & 0xFF)) > HQ2X_U_LIMIT ||
           std::abs((int32_t)(a & 0xFF) - (int32_t)(b & 0xFF)) > HQ2X_V_LIMIT;
}

static uint32_t GL_Hq2xRead(const uint8_t *pixel)
{
    // Built byte by byte, so red is the low byte on any machine, as GL_Hq2xYUV expects;
    // GL_Hq2xWrite reverses it.
    return (uint32_t)pixel[0] | (uint32_t)pixel[1] << 8 | (uint32_t)pixel[2] << 16 |
           (uint32_t)pixel[3] << 24;
}

static void GL_Hq2xWrite(uint8_t *pixel, uint32_t word)
{
    for (int i = 0; i < 4; i++)
        pixel[i] = (uint8_t)(word >> (8 * i));
}

static uint32_t GL_Hq2xBlend(const Hq2xRule &rule, const uint32_t w[10])
{
    const uint8_t *weights = hq2xWeights[rule.kind];
    uint32_t total = weights[0] + weights[1] + weights[2];
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Each channel, alpha included, is averaged separately and rounded down. With weights 3,
        // 1, 0, values 100 and 200 give 500 / 4 = 125.
        uint32_t sum = weights[0] * ((w[rule.a] >> shift) & 0xFF) +
                       weights[1] * ((w[rule.b] >> shift) & 0xFF) +
                       weights[2] * ((w[rule.c] >> shift) & 0xFF);
        result |= (sum / total) << shift;
    }
    return result;
}

static uint32_t GL_Hq2xCellPixel(const Hq2xCell &cell, const uint32_t w[10])
{
    // Neighbours count from 1, so a testA of 0 marks a cell without a test, which goes straight to
    // the otherwise rule.
    if (cell.testA && GL_Hq2xDiffer(w[cell.testA], w[cell.testB]))
        return GL_Hq2xBlend(cell.ifDiffer, w);
    return GL_Hq2xBlend(cell.otherwise, w);
}

// w[1..9]: the 3 x 3 block around (x, y), the image's edge repeated outside.
static void GL_Hq2xNeighbours(const uint8_t *source, int32_t width, int32_t height, int32_t x,
                           int32_t y, uint32_t w[10])
{
    // At x = 0 the columns are 0, 0, 1; an image one pixel wide uses 0, 0, 0.
    int32_t rows[3] = {y > 0 ? y - 1 : y, y, y + 1 < height ? y + 1 : y};
    int32_t columns[3] = {x > 0 ? x - 1 : x, x, x + 1 < width ? x + 1 : x};
    for (int i = 0; i < 9; i++)
        w[i + 1] = GL_Hq2xRead(source + ((size_t)rows[i / 3] * width + columns[i % 3]) * 4);
}

void GL_SmartFilter2x(const uint8_t *source, uint8_t *target, int32_t width, int32_t height,
                      int32_t pitch)
{
    uint32_t w[10];
    for (int32_t y = 0; y < height; y++) {
        // The pitch is the byte length of one target row and must hold 8 bytes per source pixel.
        // Source rows are packed, 4 bytes a pixel, and are reread for later rows, so the target
        // must not overlap them.
        uint8_t *top = target + (size_t)y * 2 * pitch;
        uint8_t *bottom = top + pitch;
        for (int32_t x = 0; x < width; x++) {
            GL_Hq2xNeighbours(source, width, height, x, y, w);
            int pattern = 0;
            for (int bit = 0; bit < 8; bit++) {
                // Bit n stands for the nth listed neighbour. If only w2 and w6 differ from the
                // centre, bits 1 and 4 give pattern 18.
                if (GL_Hq2xDiffer(w[hq2xPatternNeighbours[bit]], w[5]))
                    pattern |= 1 << bit;
            }
            const Hq2xCell *cells = hq2xPatterns[pattern];
            // Cells run top left, top right, bottom left, bottom right.
            GL_Hq2xWrite(top + x * 8, GL_Hq2xCellPixel(cells[0], w));
            GL_Hq2xWrite(top + x * 8 + 4, GL_Hq2xCellPixel(cells[1], w));
            GL_Hq2xWrite(bottom + x * 8, GL_Hq2xCellPixel(cells[2], w));
            GL_Hq2xWrite(bottom + x * 8 + 4, GL_Hq2xCellPixel(cells[3], w));
        }
    }
}
