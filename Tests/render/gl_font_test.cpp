// The font renderer: fonts drawn from the system faces and their layout,
// .qfn files read, written and refused, the font array and the current
// font, measuring and the quads of a text; a line in each built-in font
// drawn by the renderer plug-in against its reference image.
#include "fixtures/qrl_frame.h"
#include "fixtures/test_files.h"
#include "gl_session.h"
#include "render/gl_font.h"

#include <unistd.h>

#include <filesystem>
#include <iterator>

// QX_SOURCE_DIR has to be a string literal, since the path is made by joining adjacent literals.
#define GOLDEN_DIR QX_SOURCE_DIR "/Tests/render/golden"

namespace {

// The order matters to the golden image: it sets the order of the lines from top to bottom and,
// through the index, their colours.
const char *const builtInNames[] = {"Fixed",    "Fixed12", "System", "System12",
                                    "Large",    "Small7",  "Small8", "Small10"};

// A .qfn file's bytes: a header, the glyph entries, the format and the bitmap.
struct QfnBuilder {
    std::vector<uint8_t> bytes;
    void U8(int v) { bytes.push_back((uint8_t)v); }
    // Low byte first: 300 becomes 0x2C, 0x01. Bits above the sixteenth are lost in U8's cast.
    void U16(int v)
    {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    // Seven bytes: a zero byte and three 16-bit numbers. The count is written as given and not
    // compared with the Glyph calls that follow, so a test must keep the two in step itself.
    QfnBuilder &Header(int width, int height, int count)
    {
        U8(0);
        U16(width);
        U16(height);
        U16(count);
        return *this;
    }
    // Six bytes an entry, with sizes of one byte, so a width or height above 255 would be cut. The
    // damaged-file cases work out their cut points from this size.
    QfnBuilder &Glyph(int x, int y, int w, int h)
    {
        U16(x);
        U16(y);
        U8(w);
        U8(h);
        return *this;
    }
    // The format byte and a bitmap of bytes, all bits of each set to fill.
    QfnBuilder &Bitmap(int format, size_t size, uint8_t fill = 0xAA)
    {
        // The size is in bytes and is not checked against the header. Format 0 holds one bit per
        // texel, so an 8 x 8 texture takes 8 bytes and a 64 x 32 one 256.
        U8(format);
        bytes.insert(bytes.end(), size, fill);
        return *this;
    }
};

// An 8 x 8 font with every glyph a 2 x 3 rectangle at (1, 2).
std::vector<uint8_t> SmallQfn(void)
{
    QfnBuilder file;
    // The whole file comes to 7 + 256 * 6 + 1 + 8 = 1552 bytes.
    file.Header(8, 8, 256);
    for (int i = 0; i < 256; i++)
        file.Glyph(1, 2, 2, 3);
    return file.Bitmap(0, 8).bytes;
}

// Runs the font renderer over the recording library. SetUp starts it without options; a test that
// needs options calls Start again, which drops the fonts made so far.
class FontRenderer : public GraphicsSession {
protected:
    void SetUp() override
    {
        GraphicsSession::SetUp();
        Start({});
    }
    void TearDown() override
    {
        // The fonts go while the fake library is still up, because shutting down deletes their
        // textures through it. The face folder is put back as well, or the folder set by the
        // missing-face test would stay in force for later tests.
        FR_Shutdown();
        FR_SetFaceFolder(nullptr);
        GraphicsSession::TearDown();
    }
    void Start(std::vector<const char *> args)
    {
        // FR_Init answers -1 when the renderer is already up, so a restart has to shut it down
        // first.
        FR_Shutdown();
        CommandLine(args);
        // A failed ASSERT here leaves Start alone; the calling test carries on.
        ASSERT_EQ(FR_Init(), 0);
    }
    // The folder name already ends in a slash, and FR_Init makes the folder, so call this after
    // Start.
    void WriteFont(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        Wad_WriteBytes(std::string(FR_FontFolder()) + name + ".qfn", bytes);
    }
    // The opaque texels of a font's texture as uploaded to the fake.
    std::vector<uint8_t> UploadedTexels(const Font &font)
    {
        // at() throws for an unknown texture name, which fails the test instead of adding an empty
        // texture to the map.
        const FakeQRLTexture &texture = fakeQrl.textures.at(font.texture);
        EXPECT_EQ(texture.format, QRL_RGBA);
        EXPECT_EQ(texture.width, font.texWidth);
        EXPECT_EQ(texture.height, font.texHeight);
        std::vector<uint8_t> texels;
        // Steps over four-byte RGBA texels and keeps the alpha as 0 or 1. The result has one entry
        // per texel in row order, so it can be summed, indexed by y * width + x, or compared with
        // FontImage's texels.
        for (size_t i = 0; i + 3 < texture.pixels.size(); i += 4)
            texels.push_back(texture.pixels[i + 3] ? 1 : 0);
        return texels;
    }
    // Goes from id to index at each call, because the two part ways once a font is destroyed.
    // There must be a current font, as the pointer is not checked.
    const Font &Current(void) { return *FR_Font(FR_GetFontIdx(FR_GetCurrent())); }
    // The console's new text with its lines joined again.
    std::string Messages(void)
    {
        // With the line breaks gone, a search finds a message even where the console wrapped it.
        std::string text = TakeConsoleText();
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        return text;
    }
};

} // namespace

TEST_F(FontRenderer, EveryBuiltInFontIsLaidOutInRowsOfTheBitmap)
{
    for (const char *name : builtInNames) {
        ASSERT_EQ(FR_PrepareFont(name), 1) << name;
        const Font &font = Current();
        EXPECT_STREQ(font.name, name);
        EXPECT_EQ(font.texWidth, 256) << name;
        // A power of two shares no bit with the number below it: 128 & 127 is 0.
        EXPECT_EQ(font.texHeight & (font.texHeight - 1), 0) << name;
        // Replays the packing with a pen: x and y are the corner of the next cell, and rowHeight
        // is the tallest glyph in the row so far.
        int x = 0, y = 0, rowHeight = 0;
        for (int code = 0; code < 256; code++) {
            const FontGlyph &g = font.glyphs[code];
            // The glyph starts one texel after the pen and must leave the last column free. At x =
            // 249 a glyph 5 wide fills columns 250 to 254 and stays; at x = 250 the sum is 256 and
            // it moves to the next row.
            if (x + g.w + 1 >= 256) {
                y += rowHeight + 1;
                x = rowHeight = 0;
            }
            // These two stop the test at the first mismatch, since the pen would be wrong for the
            // glyphs after it too.
            ASSERT_EQ(g.x, x + 1) << name << " " << code;
            ASSERT_EQ(g.y, y + 1) << name << " " << code;
            EXPECT_EQ(g.h, font.glyphs[0].h) << name << " " << code;
            EXPECT_LE(g.y + g.h, font.texHeight) << name << " " << code;
            x += g.w + 1;
            rowHeight = std::max(rowHeight, g.h);
        }
        EXPECT_GT(font.texture, 0u);
        const FakeQRLTexture &texture = fakeQrl.textures.at(font.texture);
        EXPECT_EQ(texture.mipmaps, std::vector<int32_t>{0});
        // Nearest filtering keeps the hard edges of glyphs whose texels are either opaque or
        // clear.
        EXPECT_EQ(texture.parameters.at(QRL_MIN_FILTER), QRL_NEAREST);
        EXPECT_EQ(texture.parameters.at(QRL_MAG_FILTER), QRL_NEAREST);
    }
}

TEST_F(FontRenderer, SizesFollowThePointsAndTheFixedFacesWidthsAreEqual)
{
    std::map<std::string, FontGlyph> glyphA;
    for (const char *name : builtInNames) {
        ASSERT_EQ(FR_PrepareFont(name), 1);
        // Copied, because the next FR_PrepareFont makes another font current.
        glyphA[name] = Current().glyphs['A'];
    }
    EXPECT_LT(glyphA["Small7"].h, glyphA["Small8"].h);
    EXPECT_LT(glyphA["Small8"].h, glyphA["Small10"].h);
    EXPECT_LT(glyphA["System12"].h, glyphA["Large"].h);
    EXPECT_LT(glyphA["Fixed"].h, glyphA["Fixed12"].h);
    ASSERT_EQ(FR_PrepareFont("Fixed12"), 1);
    // Codes 32 to 126 are the printable ASCII characters; 'M' serves as the common width.
    for (int code = 32; code < 127; code++)
        EXPECT_EQ(FR_CharWidth(code), FR_CharWidth('M')) << code;
    ASSERT_EQ(FR_PrepareFont("System"), 1);
    // The opposite check: a proportional face must give a narrow letter less room than a wide one.
    EXPECT_LT(FR_CharWidth('i'), FR_CharWidth('M'));
}

TEST_F(FontRenderer, CodeZeroStaysEmptyAndHighCodesAreWindowsCharacters)
{
    ASSERT_EQ(FR_PrepareFont("System12"), 1);
    const Font &font = Current();
    std::vector<uint8_t> texels = UploadedTexels(font);
    // Counts the opaque texels inside one glyph's rectangle, so 0 means that nothing was drawn
    // there.
    auto opaque = [&](int code) {
        const FontGlyph &g = font.glyphs[code];
        int count = 0;
        for (int y = g.y; y < g.y + g.h; y++)
            for (int x = g.x; x < g.x + g.w; x++)
                count += texels[(size_t)y * font.texWidth + x];
        return count;
    };
    EXPECT_EQ(opaque(0), 0);
    EXPECT_GT(opaque('A'), 0);
    EXPECT_EQ(opaque(' '), 0);
    EXPECT_GT(opaque(0xE9), opaque('e'));  // the accent of e-acute
    EXPECT_GT(opaque(0x80), 0);            // the euro sign
    // Nothing is drawn between the glyphs' rectangles.
    size_t inside = 0, total = 0;
    // An opaque texel outside the rectangles would make total larger than inside. Overlapping
    // rectangles would count texels twice, so the check leans on the layout without overlaps that
    // the first test establishes.
    for (int code = 0; code < 256; code++)
        inside += opaque(code);
    for (uint8_t t : texels)
        total += t;
    EXPECT_EQ(inside, total);
}

TEST_F(FontRenderer, ADumpedSystemFontReadsBackAsTheSameGlyphsAndTexels)
{
    Start({"-dumpfont"});
    std::filesystem::path saved = std::filesystem::current_path();
    // The dump lands in the current folder, so the test moves into its temporary one for the call.
    std::filesystem::current_path(temp.path);
    int32_t made = FR_PrepareFont("Large");
    std::filesystem::current_path(saved);
    // Checked after the folder is restored: an ASSERT that failed earlier would return with the
    // process still in the temporary folder.
    ASSERT_EQ(made, 1);
    const Font &font = Current();
    // The dump is named after the font's id, not its name.
    std::string path = temp.File("font" + std::to_string(font.id) + ".qfn");
    std::vector<uint8_t> bytes = ReadWholeFileBytes(path);
    FontImage read;
    char error[256] = "";
    ASSERT_EQ(FR_ReadFontFile(bytes.data(), bytes.size(), &read, error, sizeof(error)), 1)
        << error;
    EXPECT_EQ(read.texWidth, font.texWidth);
    EXPECT_EQ(read.texHeight, font.texHeight);
    for (int code = 0; code < 256; code++) {
        EXPECT_EQ(read.glyphs[code].x, font.glyphs[code].x) << code;
        EXPECT_EQ(read.glyphs[code].y, font.glyphs[code].y) << code;
        EXPECT_EQ(read.glyphs[code].w, font.glyphs[code].w) << code;
        EXPECT_EQ(read.glyphs[code].h, font.glyphs[code].h) << code;
    }
    std::vector<uint8_t> drawn = UploadedTexels(font);
    // Comparing the vectors also compares their lengths, so the file must hold neither more nor
    // fewer texels than the texture.
    EXPECT_EQ(read.texels, drawn);
    // The dumped file prepared as a font file uploads the same texture.
    WriteFont("Dumped", bytes);
    ASSERT_EQ(FR_PrepareFont("Dumped"), 1);
    EXPECT_EQ(UploadedTexels(Current()), drawn);
}

TEST_F(FontRenderer, AFontFileIsReadAndGdiFontsIgnoresIt)
{
    WriteFont("Fixed", SmallQfn());
    // Fixed.qfn is found under another case, while the font keeps the name in the spelling it was
    // asked for.
    ASSERT_EQ(FR_PrepareFont("fixed"), 1);
    const Font &font = Current();
    EXPECT_STREQ(font.name, "fixed");
    EXPECT_EQ(font.texWidth, 8);
    EXPECT_EQ(font.glyphs['Q'].x, 1);
    EXPECT_EQ(font.glyphs['Q'].h, 3);
    std::vector<uint8_t> texels = UploadedTexels(font);
    // 0xAA is 10101010 in binary and the highest bit is the leftmost texel, so the row begins
    // opaque, clear.
    EXPECT_EQ(texels[0], 1);  // 0xAA: every other texel
    EXPECT_EQ(texels[1], 0);
    // The file is still in the folder, so a width of 256 instead of 8 shows that the system face
    // was used.
    Start({"-gdifonts"});
    ASSERT_EQ(FR_PrepareFont("Fixed"), 1);
    EXPECT_EQ(Current().texWidth, 256);
}

TEST_F(FontRenderer, EntriesPastTheLastGlyphLandOnGlyph255)
{
    QfnBuilder file;
    // The texture is 512 wide so that x positions up to 299 stay inside it and the file is not
    // refused for its glyphs.
    file.Header(512, 8, 300);
    for (int i = 0; i < 300; i++)
        file.Glyph(i, 0, 1, 1 + i % 7);
    WriteFont("Many", file.Bitmap(0, 512).bytes);
    ASSERT_EQ(FR_PrepareFont("Many"), 1);
    const Font &font = Current();
    EXPECT_EQ(font.glyphs[254].x, 254);
    // Entries 255 to 299 go to the same slot one after another and the last one stays. Entry 299
    // has x = 299 and height 1 + 299 % 7 = 6.
    EXPECT_EQ(font.glyphs[255].x, 299);
    EXPECT_EQ(font.glyphs[255].h, 1 + 299 % 7);
}

TEST_F(FontRenderer, DamagedFontFilesAreRefusedAndChangeNothing)
{
    // Takes the bytes by value, so the good file stays whole for the next case.
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    std::vector<uint8_t> good = SmallQfn();
    // The cut points follow the layout. 7 + 100 * 6 + 3 ends halfway through entry 100, counted
    // from 0, and 7 + 256 * 6 ends just before the format byte. The 8192 x 8192 case has a 16-byte
    // bitmap, yet must fail on its size, so the size is judged first. The glyph cases reach one
    // texel too far: 4 + 5 and 7 + 2 are both 9 in a texture of 8.
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message;
    } cases[] = {
        {"empty", {}, "header is cut short"},
        {"short header", cut(good, 5), "header is cut short"},
        {"short glyph table", cut(good, 7 + 100 * 6 + 3), "glyph table ends at entry 100"},
        {"no format", cut(good, 7 + 256 * 6), "format byte is missing"},
        {"short bitmap", cut(good, good.size() - 1), "bitmap is cut short"},
        {"zero width", QfnBuilder().Header(0, 8, 0).Bitmap(0, 0).bytes, "bad texture size"},
        {"huge texture", QfnBuilder().Header(8192, 8192, 0).Bitmap(0, 16).bytes,
         "bad texture size"},
        {"glyph past the right", QfnBuilder().Header(8, 8, 1).Glyph(4, 0, 5, 1).Bitmap(0, 8).bytes,
         "glyph 0 (4, 0, 5 x 1) lies outside"},
        {"glyph past the bottom",
         QfnBuilder().Header(8, 8, 2).Glyph(0, 0, 1, 1).Glyph(0, 7, 1, 2).Bitmap(0, 8).bytes,
         "glyph 1 (0, 7, 1 x 2) lies outside"},
    };
    // A good font is made first so that the count and the current id have values a refused file
    // could disturb.
    ASSERT_EQ(FR_PrepareFont("System"), 1);
    const int32_t current = FR_GetCurrent();
    for (const auto &c : cases) {
        WriteFont("Broken", c.bytes);
        // Drops the text of the case before, so a message found below belongs to this one.
        TakeConsoleText();
        EXPECT_EQ(FR_PrepareFont("Broken"), 0) << c.what;
        std::string text = Messages();
        EXPECT_NE(text.find("Broken.qfn is refused"), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(FR_FontCount(), 1) << c.what;
        EXPECT_EQ(FR_GetCurrent(), current) << c.what;
    }
    // A damaged file of a built-in name falls back to the system font.
    WriteFont("Small7", cut(good, 20));
    EXPECT_EQ(FR_PrepareFont("Small7"), 1);
    EXPECT_EQ(Current().texWidth, 256);
}

TEST_F(FontRenderer, AnUnknownFormatMakesAFontWithoutATexture)
{
    WriteFont("Odd", QfnBuilder().Header(8, 8, 1).Glyph(0, 0, 3, 4).Bitmap(2, 0).bytes);
    TakeConsoleText();
    // The font still counts as made: its glyph sizes can be used for measuring, and only the
    // texture is missing.
    ASSERT_EQ(FR_PrepareFont("Odd"), 1);
    EXPECT_NE(Messages().find("is in unknown format 2"), std::string::npos);
    EXPECT_EQ(Current().texture, 0u);
    EXPECT_EQ(FR_CharWidth(0), 3);
}

TEST_F(FontRenderer, FontsKeepTheirIdsAndTheCurrentFontThroughDestruction)
{
    // SetUp has already started the renderer.
    EXPECT_EQ(FR_Init(), -1);
    // Id 0 means that no font is current; the first font made gets id 1.
    EXPECT_EQ(FR_GetCurrent(), 0);
    ASSERT_EQ(FR_PrepareFont("Small7"), 1);
    ASSERT_EQ(FR_PrepareFont("Small8"), 1);
    ASSERT_EQ(FR_PrepareFont("Small10"), 1);
    EXPECT_EQ(FR_GetCurrent(), 3);
    // Neither a file nor a built-in font: nothing changes.
    EXPECT_EQ(FR_PrepareFont("Nothing"), 0);
    EXPECT_EQ(FR_PrepareFont(nullptr), 0);
    EXPECT_EQ(FR_GetCurrent(), 3);
    EXPECT_EQ(FR_SetFont(2), 1);
    // Read beforehand, since the font is gone after the call.
    uint32_t texture = FR_Font(0)->texture;
    FR_DestroyFont(1);
    EXPECT_EQ(fakeQrl.textures.count(texture), 0u);
    // The current font is kept by id. Small8 moves from index 1 to index 0 when Small7 goes, but
    // its id stays 2.
    EXPECT_EQ(FR_GetCurrent(), 2);
    EXPECT_STREQ(Current().name, "Small8");
    EXPECT_EQ(FR_GetFontIdx(2), 0);
    FR_DestroyFont(99);  // unknown: nothing
    EXPECT_EQ(FR_FontCount(), 2);
    ASSERT_EQ(FR_PrepareFont("Fixed"), 1);
    // Ids 2 and 3 are in use, so the new font gets 4, and the freed id 1 is not handed out again.
    EXPECT_EQ(FR_GetCurrent(), 4);  // the largest id in use + 1
    TakeConsoleText();
    EXPECT_EQ(FR_SetFont(7), -1);
    EXPECT_NE(Messages().find("FR_GetFontIdx: Unknown ID 7."), std::string::npos);
    EXPECT_EQ(FR_GetCurrent(), 4);
    FR_DestroyFont(4);
    // Destroying the current font does not select another, although ids 2 and 3 still exist.
    // Drawing and measuring then give 0.
    EXPECT_EQ(FR_GetCurrent(), 0);
    EXPECT_EQ(FR_TextOut("no font", 0, 0), 0);
    EXPECT_EQ(FR_TextWidth("no font"), 0);
    FR_Shutdown();
    EXPECT_EQ(FR_FontCount(), 0);
    EXPECT_TRUE(fakeQrl.textures.empty());
}

TEST_F(FontRenderer, TextIsMeasuredAndDrawnOneQuadPerByte)
{
    QfnBuilder file;
    // Sizes and places vary with the code so that a mix-up shows. 'a', code 97, is 3 x 3 at (8,
    // 8); code 233 is 4 x 4 at (8, 24).
    file.Header(64, 32, 256);
    for (int i = 0; i < 256; i++)
        file.Glyph(i % 8 * 8, i / 64 * 8, i % 5 + 1, i % 3 + 2);
    WriteFont("Grid", file.Bitmap(0, 256).bytes);
    ASSERT_EQ(FR_PrepareFont("Grid"), 1);
    // The second byte is negative where char is signed; it has to be looked up as 233.
    const char text[] = "a\xE9";
    const FontGlyph a = Current().glyphs['a'], e = Current().glyphs[0xE9];
    // The widths add up, 3 + 4 = 7, while the height is that of the tallest glyph, 4.
    EXPECT_EQ(FR_TextWidth(text), a.w + e.w);
    EXPECT_EQ(FR_TextHeight(text), std::max(a.h, e.h));
    EXPECT_EQ(FR_TextHeight(nullptr), 0);
    EXPECT_EQ(FR_TextOut(nullptr, 0, 0), 0);
    // Marks the end of the log, so the calls collected below come from this FR_TextOut.
    size_t first = fakeQrl.log.size();
    EXPECT_EQ(FR_TextOut(text, 10, 20), a.w + e.w);
    std::vector<std::string> coords, vertices;
    for (size_t i = first; i < fakeQrl.log.size(); i++) {
        const std::string &line = fakeQrl.log[i];
        if (line.rfind("QR_TexCoord2f", 0) == 0)
            coords.push_back(line);
        if (line.rfind("QR_Vertex2f", 0) == 0)
            vertices.push_back(line);
    }
    // Two quads of four corners. The test stops here on a mismatch, as entries 4 and 6 are read
    // next.
    ASSERT_EQ(vertices.size(), 8u);
    auto fmt = [](const char *call, double a, double b) {
        char buffer[96];
        std::snprintf(buffer, sizeof(buffer), "%s %g %g", call, a, b);
        return std::string(buffer);
    };
    // The second quad, glyph 233, starts where the first ended.
    EXPECT_EQ(vertices[4], fmt("QR_Vertex2f", 10 + a.w, 20));
    EXPECT_EQ(vertices[6], fmt("QR_Vertex2f", 10 + a.w + e.w, 20 + e.h));
    // Texel positions are divided by the texture's size: (8, 24) becomes (0.125, 0.75), and the
    // far corner (12, 28) becomes (0.1875, 0.875).
    EXPECT_EQ(coords[4], fmt("QR_TexCoord2f", e.x / 64.0, e.y / 32.0));
    EXPECT_EQ(coords[6], fmt("QR_TexCoord2f", (e.x + e.w) / 64.0, (e.y + e.h) / 32.0));
    EXPECT_EQ(boundTexture, Current().texture);
}

TEST_F(FontRenderer, TheFolderComesFromTheOptionAndIsMade)
{
    EXPECT_EQ(std::string(FR_FontFolder()), temp.path + "/Data/Fonts/");
    EXPECT_TRUE(std::filesystem::is_directory(FR_FontFolder()));
    // The leading brace stands for the base folder, backslashes become slashes, and a closing
    // slash is added.
    Start({"-fontdir", "}My\\Fonts"});
    EXPECT_EQ(std::string(FR_FontFolder()), temp.path + "/My/Fonts/");
    EXPECT_TRUE(std::filesystem::is_directory(temp.path + "/My/Fonts"));
}

TEST_F(FontRenderer, AMissingFaceIsReportedClearly)
{
    // The folder does not exist, so no face can be opened from it. TearDown undoes the setting.
    FR_SetFaceFolder((temp.path + "/nofaces/").c_str());
    TakeConsoleText();
    EXPECT_EQ(FR_PrepareFont("Fixed"), 0);
    std::string text = Messages();
    EXPECT_NE(text.find("FR_PrepareFont: No system font for Fixed: the face DejaVuSansMono.ttf"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("fonts-dejavu-core"), std::string::npos) << text;
    EXPECT_EQ(FR_FontCount(), 0);
}

// --- The line of text in every built-in font, drawn by the plug-in ---------

namespace {

// Both sides must be multiples of the frame's size, because the test copies whole tiles into the
// image.
#define FONT_IMAGE_WIDTH 256
#define FONT_IMAGE_HEIGHT 160

// Draws through the real plug-in. The -gdifonts option and an empty font folder keep font files
// out of the picture, so it depends on the system faces alone.
class FontGolden : public QrlFrameTest {
protected:
    void SetUp() override
    {
        QrlFrameTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be looked for here before the renderer is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        const char *args[] = {"quellmar", "-gdifonts", "-fontdir", fontDir.path.c_str()};
        Arg_Startup(4, args);
        FR_Init();
    }
    void TearDown() override
    {
        FR_Shutdown();
        Arg_FreeAll();
    }
    TempDir fontDir;
};

// Each font's line, top to bottom, in the current projection.
void DrawFontLines(const std::vector<int32_t> &ids)
{
    int32_t y = 1;
    qrl.QR_Enable(QRL_TEXTURING);
    qrl.QR_Enable(QRL_BLENDING);
    // Blending by alpha lets the background show through the clear texels of a glyph's quad.
    qrl.QR_Func(QRL_BLENDING, QRL_SRC_ALPHA, QRL_ONE_MINUS_SRC_ALPHA);
    for (size_t i = 0; i < ids.size(); i++) {
        FR_SetFont(ids[i]);
        static const uint8_t colours[][3] = {{255, 255, 255}, {255, 220, 96}, {128, 255, 128}};
        qrl.QR_Color4ub(colours[i % 3][0], colours[i % 3][1], colours[i % 3][2], 255);
        // The spaces after the two escapes are needed: a hex escape takes in the hex digits that
        // follow it, such as the c of the next word.
        FR_TextOut("Quellmar: \xC5 caf\xE9 {1.9}", 1, y);
        // Moves down by the height of the font just used; a system font's glyphs share one height,
        // so 'Q' stands for the whole line.
        y += FR_TextHeight("Q");
    }
    qrl.QR_Disable(QRL_BLENDING);
    qrl.QR_Disable(QRL_TEXTURING);
}

} // namespace

TEST_F(FontGolden, ALineInEachBuiltInFont)
{
    std::vector<int32_t> ids;
    for (const char *name : builtInNames) {
        ASSERT_EQ(FR_PrepareFont(name), 1) << name;
        ids.push_back(FR_GetCurrent());
    }
    // The frame is drawn a window's size at a time and put together.
    GoldenImage image;
    image.width = FONT_IMAGE_WIDTH;
    image.height = FONT_IMAGE_HEIGHT;
    image.rgb.assign(FONT_IMAGE_WIDTH * FONT_IMAGE_HEIGHT * 3, 0);
    for (int top = 0; top < FONT_IMAGE_HEIGHT; top += QRL_FRAME_HEIGHT)
        for (int left = 0; left < FONT_IMAGE_WIDTH; left += QRL_FRAME_WIDTH) {
            qrl.QR_Color4ub(24, 32, 64, 255);
            qrl.QR_Clear(QRL_COLOR_BUFFER_BIT);
            qrl.QR_MatrixMode(QRL_PROJECTION);
            qrl.QR_LoadIdentity();
            // The projection shows one tile's part of the image, so the text is drawn with the
            // same coordinates for each tile and what lies outside is clipped.
            qrl.QR_Ortho((float)left, (float)top, (float)(left + QRL_FRAME_WIDTH),
                         (float)(top + QRL_FRAME_HEIGHT), -1, 1);
            qrl.QR_MatrixMode(QRL_MODELVIEW);
            DrawFontLines(ids);
            GoldenImage tile = QrlFrame_Image();
            // Copies row by row, because a tile's rows are closer together than the image's. The
            // target offset counts texels in rows of 256, times three bytes.
            for (int y = 0; y < QRL_FRAME_HEIGHT; y++)
                std::memcpy(&image.rgb[((size_t)(top + y) * FONT_IMAGE_WIDTH + left) * 3],
                            &tile.rgb[(size_t)y * QRL_FRAME_WIDTH * 3], QRL_FRAME_WIDTH * 3);
        }
    Golden_Expect(GOLDEN_DIR, "fonts", image);
}
