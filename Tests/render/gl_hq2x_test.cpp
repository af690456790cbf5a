// hq2x: the colour table, the similar/different test, the three plain edge
// cases, small images whose doubled centre is worked out by hand from the
// pattern table, and the checked-in table against its generator.
#include "render/gl_hq2x.h"

#include "fixtures/test_files.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream &operator<<(std::ostream &out, const Rgba &p)
{
    return out << "(" << +p.r << "," << +p.g << "," << +p.b << "," << +p.a << ")";
}

uint32_t Word(Rgba p)
{
    return p.r | p.g << 8 | p.b << 16 | (uint32_t)p.a << 24;
}

// The doubled image of width x height pixels given row by row.
std::vector<Rgba> Doubled(const std::vector<Rgba> &image, int32_t width, int32_t height)
{
    std::vector<Rgba> out(image.size() * 4);
    GL_SmartFilter2x(reinterpret_cast<const uint8_t *>(image.data()),
                     reinterpret_cast<uint8_t *>(out.data()), width, height, width * 8);
    return out;
}

// The 2 x 2 block of source pixel (x, y): top left, top right, bottom left,
// bottom right.
std::vector<Rgba> Block(const std::vector<Rgba> &doubled, int32_t width, int32_t x, int32_t y)
{
    auto at = [&](int32_t px, int32_t py) { return doubled[py * width * 2 + px]; };
    return {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
            at(2 * x + 1, 2 * y + 1)};
}

class Hq2x : public testing::Test {
protected:
    static void SetUpTestSuite() { GL_Hq2xTable(); }
};

const Rgba black = {0, 0, 0, 255}, white = {255, 255, 255, 255};

TEST_F(Hq2x, TheColourTableHoldsYuvOfEach565Colour)
{
    const struct {
        Rgba colour;
        uint32_t yuv;
    } cases[] = {
        {{0, 0, 0, 255}, 0x008080},
        {{255, 255, 255, 255}, 0xBB8081},   // r 248, g 252, b 248
        {{255, 0, 0, 255}, 0x3EBE61},       // U 128 + 62, V 128 - 31
        {{0, 0, 255, 255}, 0x3E4261},
        {{0, 255, 0, 255}, 0x3F80BF},
        {{7, 3, 7, 0}, 0x008080},           // below one step of 5-6-5
    };
    for (const auto &c : cases)
        EXPECT_EQ(GL_Hq2xYUV(Word(c.colour)), c.yuv) << c.colour;
}

TEST_F(Hq2x, NeighboursDifferByAlphaOrByYuvBeyondTheLimits)
{
    const struct {
        Rgba a, b;
        int differ;
    } cases[] = {
        {white, white, 0},
        {{255, 0, 0, 255}, {255, 0, 0, 0}, 1},   // one transparent: sharp
        {{255, 0, 0, 0}, {0, 255, 0, 0}, 1},     // both transparent: by colour
        {{255, 0, 0, 0}, {255, 0, 0, 10}, 1},    // faint is not transparent
        {{255, 0, 0, 10}, {255, 0, 0, 255}, 0},  // both seen, same colour
        {{100, 100, 100, 255}, {108, 100, 100, 255}, 0},
        {{100, 100, 100, 255}, {100, 100, 165, 255}, 1},  // U and V
        {{0, 0, 0, 255}, {64, 64, 64, 255}, 0},           // Y by 0x30: the limit
        {{0, 0, 0, 255}, {72, 72, 72, 255}, 1},
        {{0, 0, 0, 255}, {48, 60, 48, 255}, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GL_Hq2xDiffer(Word(c.a), Word(c.b)), c.differ) << c.a << " " << c.b;
        EXPECT_EQ(GL_Hq2xDiffer(Word(c.b), Word(c.a)), c.differ) << c.b << " " << c.a;
    }
}

TEST_F(Hq2x, ASingleColourAndASinglePixelDoubleUnchanged)
{
    const Rgba colour = {30, 60, 90, 255};
    for (auto size : {std::pair{1, 1}, std::pair{3, 2}, std::pair{5, 1}}) {
        std::vector<Rgba> image(size.first * size.second, colour);
        for (const Rgba &p : Doubled(image, size.first, size.second))
            EXPECT_EQ(p, colour) << size.first << "x" << size.second;
    }
}

TEST_F(Hq2x, HandWorkedCentres)
{
    const Rgba a = black, b = white;
    const struct {
        const char *name;
        std::vector<Rgba> image;  // 3 x 3
        std::vector<Rgba> centre;
    } cases[] = {
        // Pattern 255, w4 and w2 alike: (14 w5 + w4 + w2) / 16 in each corner.
        {"isolated pixel", {a, a, a, a, b, a, a, a, a},
         std::vector<Rgba>(4, Rgba{223, 223, 223, 255})},
        // Pattern 11 (w1, w2, w4 differ), w4 and w2 alike: the top left is
        // (2 w5 + w4 + w2) / 4, the rest blend only with w5's own colour.
        {"diagonal edge", {a, a, b, a, b, b, b, b, b},
         {Rgba{127, 127, 127, 255}, b, b, b}},
        // Pattern 90 (the four sides differ), sides alike: (6 w5 + 2 sides) / 8.
        {"checkerboard", {b, a, b, a, b, a, b, a, b},
         std::vector<Rgba>(4, Rgba{191, 191, 191, 255})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Block(Doubled(c.image, 3, 3), 3, 1, 1), c.centre) << c.name;
}

TEST_F(Hq2x, ATransparentEdgeStaysSharp)
{
    // An opaque red pixel beside a transparent one of the same colour: the
    // left pixel (pattern 148) keeps its alpha in all four corners, where
    // alike neighbours would give (2 w5 + w2 + w6) / 4 = alpha 191 at the top
    // right; the right pixel (pattern 41) stays wholly transparent.
    const Rgba opaque = {255, 0, 0, 255}, clear = {255, 0, 0, 0};
    std::vector<Rgba> doubled = Doubled({opaque, clear}, 2, 1);
    EXPECT_EQ(Block(doubled, 2, 0, 0), std::vector<Rgba>(4, opaque));
    EXPECT_EQ(Block(doubled, 2, 1, 0), std::vector<Rgba>(4, clear));
}

TEST(Hq2xTable, TheCheckedInTableIsTheGeneratorsOutput)
{
    TempDir temp;
    std::string out = temp.File("table.cpp");
    std::string command = "python3 " QX_SOURCE_DIR "/Scripts/gen-hq2x-table.py " QX_SOURCE_DIR
                          "/Src/render/gl_hq2x_table.tsv " + out;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadWholeFile(out), ReadWholeFile(QX_SOURCE_DIR "/Src/render/gl_hq2x_table.cpp"));
}

}  // namespace
