// Drawing the engine's pictures: light and flare lumps as grey falloffs,
// wall-glow and corner-shadow bands, the start-up background, and the UI's
// pointer, box, shade, hint and logo pictures in white with alpha.
#include "md_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define SUBSAMPLES 4  // per side, for the edges of shapes

static float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

static float SmoothStep(float v)
{
    v = Clamp01(v);
    return v * v * (3 - 2 * v);
}

static uint8_t ToByte(float v)
{
    return (uint8_t)(Clamp01(v) * 255 + 0.5f);
}

static void PutGrey(Picture &p, int x, int y, float v)
{
    p.pixels[(size_t)y * p.width + x] = ToByte(v);
}

static void PutRgba(Picture &p, int x, int y, float grey, float alpha)
{
    uint8_t *at = &p.pixels[((size_t)y * p.width + x) * 4];
    at[0] = at[1] = at[2] = ToByte(grey);
    at[3] = ToByte(alpha);
}

// The distance of the pixel centre from the picture's centre, 1 at the
// middle of an edge.
static float CentreDistance(const Picture &p, int x, int y)
{
    float dx = (x + 0.5f) / (p.width / 2.0f) - 1;
    float dy = (y + 0.5f) / (p.height / 2.0f) - 1;
    return std::sqrt(dx * dx + dy * dy);
}

// Every pixel of a grey picture from a function of the centre distance.
template <typename Falloff>
static void DrawRadial(Picture &p, Falloff falloff)
{
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            PutGrey(p, x, y, falloff(CentreDistance(p, x, y)));
}

// The part of the pixel inside a shape, by subsamples.
template <typename Inside>
static float Coverage(int x, int y, Inside inside)
{
    int in = 0;
    for (int j = 0; j < SUBSAMPLES; j++)
        for (int i = 0; i < SUBSAMPLES; i++)
            in += inside(x + (i + 0.5f) / SUBSAMPLES, y + (j + 0.5f) / SUBSAMPLES);
    return (float)in / (SUBSAMPLES * SUBSAMPLES);
}

// ---------------------------------------------------------------------------
// Lumps

static void DrawDynamicLight(Picture &p)
{
    DrawRadial(p, [](float d) { return SmoothStep(1 - d); });
}

static void DrawFlare(Picture &p)
{
    DrawRadial(p, [](float d) {
        return (std::exp(-d * d * 18) + 0.35f * std::exp(-d * 5)) * SmoothStep((1 - d) * 3);
    });
}

// Thin rays along the axes and, fainter, the diagonals.
static float Rays(float dx, float dy)
{
    float d = std::sqrt(dx * dx + dy * dy);
    float along = Clamp01(1 - d);
    float u = (dx + dy) * 0.7071f, v = (dx - dy) * 0.7071f;
    float axes = std::exp(-std::fabs(dy) * 40) + std::exp(-std::fabs(dx) * 40);
    float diagonals = std::exp(-std::fabs(v) * 50) + std::exp(-std::fabs(u) * 50);
    return along * along * (axes + 0.5f * diagonals);
}

static void DrawBrightFlare(Picture &p)
{
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            float dx = (x + 0.5f) / (p.width / 2.0f) - 1;
            float dy = (y + 0.5f) / (p.height / 2.0f) - 1;
            float d = CentreDistance(p, x, y);
            float core = std::exp(-d * d * 30) + 0.25f * std::exp(-d * 4);
            PutGrey(p, x, y, (core + 0.8f * Rays(dx, dy)) * SmoothStep((1 - d) * 4));
        }
    }
}

static void DrawBigFlare(Picture &p)
{
    DrawRadial(p, [](float d) {
        float ring = (d - 0.62f) / 0.08f;
        float glow = 0.55f * std::exp(-ring * ring) + 0.25f * std::exp(-d * d * 10);
        return glow * SmoothStep((1 - d) * 5);
    });
}

// ---------------------------------------------------------------------------
// Light bands: s runs along the span, t away from the lit or shadowed edge.

template <typename Band>
static void DrawBand(Picture &p, Band band)
{
    for (int y = 0; y < p.height; y++) {
        float t = (y + 0.5f) / p.height;
        for (int x = 0; x < p.width; x++)
            PutGrey(p, x, y, band((x + 0.5f) / p.width, t));
    }
}

static float EdgeFade(float t)
{
    return (1 - t) * (1 - t);
}

static void DrawWallGlow(Picture &p)
{
    DrawBand(p, [](float, float t) { return EdgeFade(t); });
}

// Closed at the start, opening towards the end.
static void DrawOpenCorner(Picture &p)
{
    DrawBand(p, [](float s, float t) { return EdgeFade(t) * (1 - SmoothStep(s)); });
}

static void DrawClosedCorner(Picture &p)
{
    DrawBand(p, [](float, float t) { return EdgeFade(t); });
}

// ---------------------------------------------------------------------------
// Background

// A value in 0..1 for a lattice point, repeating every `period` points.
static float LatticeValue(int x, int y, int period)
{
    uint32_t h = (uint32_t)((x % period) * 73856093) ^ (uint32_t)((y % period) * 19349663);
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (h & 0xFFFF) / 65535.0f;
}

// Smooth value noise over cells of `cell` pixels; tiles with the picture.
static float ValueNoise(float x, float y, int cell, int side)
{
    int period = side / cell;
    float fx = x / cell, fy = y / cell;
    int ix = (int)fx, iy = (int)fy;
    float u = SmoothStep(fx - ix), v = SmoothStep(fy - iy);
    float a = LatticeValue(ix, iy, period), b = LatticeValue(ix + 1, iy, period);
    float c = LatticeValue(ix, iy + 1, period), d = LatticeValue(ix + 1, iy + 1, period);
    return (a + (b - a) * u) * (1 - v) + (c + (d - c) * u) * v;
}

static void DrawBackground(Picture &p)
{
    static const struct {
        int cell;
        float weight;
    } octaves[] = {{64, 0.5f}, {32, 0.25f}, {16, 0.15f}, {8, 0.1f}};
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            float noise = 0;
            for (const auto &octave : octaves)
                noise += octave.weight * ValueNoise((float)x, (float)y, octave.cell, p.width);
            float d = CentreDistance(p, x, y);
            PutGrey(p, x, y, (0.35f + 0.4f * noise) * (1 - 0.3f * d * d));
        }
    }
}

// ---------------------------------------------------------------------------
// UI pictures

struct Point {
    float x, y;
};

static int InsidePolygon(const Point *points, int count, float x, float y)
{
    int inside = 0;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const Point &a = points[i], &b = points[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

static float SegmentDistance(Point a, Point b, float x, float y)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float t = Clamp01(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy));
    float ex = a.x + t * dx - x, ey = a.y + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

static float EdgeDistance(const Point *points, int count, float x, float y)
{
    float nearest = 1e9f;
    for (int i = 0, j = count - 1; i < count; j = i++)
        nearest = std::min(nearest, SegmentDistance(points[j], points[i], x, y));
    return nearest;
}

// An arrow in white with a black outline.
static void DrawMouse(Picture &p)
{
    static const Point arrow[] = {{1, 1}, {1, 24}, {6, 19}, {10, 28}, {13, 27}, {9, 18}, {16, 18}};
    const int count = sizeof(arrow) / sizeof(arrow[0]);
    const float scale = p.width / 17.0f, outline = 1.6f;
    Point points[count];
    for (int i = 0; i < count; i++)
        points[i] = {arrow[i].x * scale, arrow[i].y * scale};
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            float in = Coverage(x, y, [&](float sx, float sy) {
                return InsidePolygon(points, count, sx, sy);
            });
            float rim = Coverage(x, y, [&](float sx, float sy) {
                return InsidePolygon(points, count, sx, sy) &&
                       EdgeDistance(points, count, sx, sy) < outline;
            });
            PutRgba(p, x, y, in > 0 ? 1 - rim / in : 1, in);
        }
    }
}

// The signed distance of a pixel position from the edge of the picture as a
// rounded rectangle: negative inside.
static float RoundedBoxDistance(const Picture &p, float x, float y, float radius)
{
    float qx = std::fabs(x - p.width / 2.0f) - (p.width / 2.0f - radius);
    float qy = std::fabs(y - p.height / 2.0f) - (p.height / 2.0f - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Light from the top left: 1 there, 0.6 at the bottom right.
static float Bevel(const Picture &p, int x, int y)
{
    float nx = (x + 0.5f) / p.width, ny = (y + 0.5f) / p.height;
    return 0.6f + 0.4f * Clamp01(1.5f - nx - ny);
}

// A ring along the edges; filled, the inside is opaque white.
static void DrawBox(Picture &p, bool filled)
{
    const float radius = p.width / 6.0f;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            float depth = -RoundedBoxDistance(p, x + 0.5f, y + 0.5f, radius);
            float edge = Clamp01(depth + 0.5f);
            float ring = Clamp01(1 - (depth - 1) / 3) + 0.35f * std::exp(-depth / 8);
            float grey = Bevel(p, x, y);
            if (filled)
                PutRgba(p, x, y, grey + (1 - grey) * (1 - Clamp01(ring)), edge);
            else
                PutRgba(p, x, y, grey, edge * Clamp01(ring));
        }
    }
}

static void DrawBoxCorner(Picture &p)
{
    DrawBox(p, false);
}

static void DrawBoxFill(Picture &p)
{
    DrawBox(p, true);
}

// Strongest at the top left, gone at the bottom right.
static void DrawBoxShade(Picture &p)
{
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            float s = ((x + 0.5f) / p.width + (y + 0.5f) / p.height) / 2;
            PutRgba(p, x, y, 1, (1 - s) * (1 - s));
        }
    }
}

// A right-pointing marker with a soft glow, on the left of the picture.
static void DrawHint(Picture &p)
{
    const float h = (float)p.height;
    const Point marker[] = {{h * 0.2f, h * 0.2f}, {h * 0.2f, h * 0.8f}, {h * 0.75f, h * 0.5f}};
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            float in = Coverage(x, y, [&](float sx, float sy) {
                return InsidePolygon(marker, 3, sx, sy);
            });
            float glow = 0.5f * std::exp(-EdgeDistance(marker, 3, x + 0.5f, y + 0.5f) / (h * 0.12f));
            PutRgba(p, x, y, 1, std::max(in, glow));
        }
    }
}

// Letters of five columns and seven rows, '#' lit.
static const struct Glyph {
    char letter;
    const char *rows[7];
} logoGlyphs[] = {
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
};

static const Glyph *FindGlyph(char letter)
{
    for (const Glyph &glyph : logoGlyphs)
        if (glyph.letter == letter)
            return &glyph;
    return nullptr;
}

// Whether a point lies on a lit cell of the word, cells of `cell` pixels
// from (left, top), letters six cells apart.
static int InsideWord(const char *word, float left, float top, float cell, float x, float y)
{
    int column = (int)std::floor((x - left) / cell), row = (int)std::floor((y - top) / cell);
    if (column < 0 || row < 0 || row >= 7)
        return 0;
    int letter = column / 6, within = column % 6;
    if (letter >= (int)std::strlen(word) || within >= 5)
        return 0;
    const Glyph *glyph = FindGlyph(word[letter]);
    return glyph && glyph->rows[row][within] == '#';
}

// A ring with a tail for an emblem, and the engine's name beside it.
static void DrawLogo(Picture &p)
{
    const float h = (float)p.height, cx = h / 2, cy = h / 2;
    const float outer = h * 0.4f, inner = h * 0.29f, cell = h / 16;
    const Point tail[] = {{cx + h * 0.16f, cy + h * 0.22f}, {cx + h * 0.26f, cy + h * 0.12f},
                          {cx + h * 0.44f, cy + h * 0.42f}, {cx + h * 0.34f, cy + h * 0.48f}};
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            float in = Coverage(x, y, [&](float sx, float sy) {
                float d = std::hypot(sx - cx, sy - cy);
                return (d < outer && d > inner) || InsidePolygon(tail, 4, sx, sy) ||
                       InsideWord("QUELLMAR", h, (h - 7 * cell) / 2, cell, sx, sy);
            });
            PutRgba(p, x, y, 1, in);
        }
    }
}

// ---------------------------------------------------------------------------

const PictureInfo mdPictures[] = {
    {"DLIGHT", PF_LUMP, 64, 64, 1, DrawDynamicLight},
    {"FLARE", PF_LUMP, 64, 64, 1, DrawFlare},
    {"BRFLARE", PF_LUMP, 64, 64, 1, DrawBrightFlare},
    {"BIGFLARE", PF_LUMP, 128, 128, 1, DrawBigFlare},
    {"WallGlow", PF_PNG, 64, 64, 1, DrawWallGlow},
    {"RadioCO", PF_PNG, 64, 64, 1, DrawOpenCorner},
    {"RadioCC", PF_PNG, 64, 64, 1, DrawClosedCorner},
    {"Background", PF_PNG, 256, 256, 1, DrawBackground},
    {"Mouse", PF_PNG, 32, 64, 4, DrawMouse},
    {"BoxCorner", PF_PNG, 64, 64, 4, DrawBoxCorner},
    {"BoxFill", PF_PNG, 64, 64, 4, DrawBoxFill},
    {"BoxShade", PF_PNG, 64, 64, 4, DrawBoxShade},
    {"Hint", PF_PNG, 64, 32, 4, DrawHint},
    {"Logo", PF_PNG, 512, 128, 4, DrawLogo},
};
const int mdPictureCount = sizeof(mdPictures) / sizeof(mdPictures[0]);

Picture MD_Draw(const PictureInfo &info)
{
    Picture picture;
    picture.width = info.width;
    picture.height = info.height;
    picture.channels = info.channels;
    picture.pixels.assign((size_t)info.width * info.height * info.channels, 0);
    info.draw(picture);
    return picture;
}
