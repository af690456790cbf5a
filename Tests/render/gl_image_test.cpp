// Image files: TGA, PCX and PNG written by an independent writer read back
// pixel for pixel, refused formats, the colour key, damaged files of every
// kind, the TGA writers against hand-made bytes, conversions, and the
// replacement images of the resource classes.
#include "core/fs_vmap.h"
#include "core/m_args.h"
#include "core/w_wad.h"
#include "render/gl_image.h"
#include "render/r_data.h"

#include "fixtures/image_builder.h"
#include "fixtures/test_files.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// What a picture reads as: RGB through a palette; grey and alpha as two
// planes; anything else as it is.
Bytes ExpectedPixels(const TestPicture &pic)
{
    // The product is taken in size_t, and only the two-plane branch uses it. The other branches go
    // by the length of pic.pixels.
    size_t count = (size_t)pic.width * pic.height;
    Bytes out;
    if (!pic.palette.empty()) {
        // Each one-byte index picks three palette bytes starting at index * 3, so the palette must
        // be long enough for the highest index used. With the palette from Indexed, index 2 gives
        // 2, 253, 14.
        for (uint8_t index : pic.pixels)
            out.insert(out.end(), &pic.palette[index * 3], &pic.palette[index * 3] + 3);
    } else if (pic.channels == 2) {
        // Grey and alpha pairs are taken apart in two passes: g0 a0 g1 a1 becomes g0 g1 a0 a1. The
        // grey plane must come first, since the result is compared byte by byte.
        for (size_t i = 0; i < count; i++)
            out.push_back(pic.pixels[i * 2]);
        for (size_t i = 0; i < count; i++)
            out.push_back(pic.pixels[i * 2 + 1]);
    } else {
        // A one-channel picture without a palette ends here too, as do three and four channels, so
        // the palette test has to come before the channel test.
        out = pic.pixels;
    }
    return out;
}

// An indexed picture with a palette of 256 distinct colours.
TestPicture Indexed(int width, int height, int seed = 0)
{
    TestPicture pic = Pic_Make(width, height, 1, seed);
    // Red is the index itself, which alone keeps all 256 entries distinct. Blue wraps at 256:
    // index 40 gives 40, 215, 24, because 280 - 256 is 24. Neither size nor seed changes the
    // palette, so expected colours may come from the palette of a different Indexed picture.
    for (int i = 0; i < 256; i++)
        pic.palette.insert(pic.palette.end(), {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 7)});
    return pic;
}

// A PCX of the given size around hand-written run data.
Bytes PcxWithRuns(int width, int height, int bytesPerLine, const Bytes &runs)
{
    PcxOptions options;
    options.bytesPerLine = bytesPerLine;
    // This file is built only for its header and palette; its own pixel data is dropped below. The
    // size and bytes per line in the header therefore need not agree with the runs, which is how
    // the tests describe broken rows.
    Bytes file = Pcx_Build(Indexed(width, height), options);
    // A PCX header is 128 bytes, and the last 769 bytes are the palette marker followed by 256 * 3
    // colour bytes. The runs go between the two with no check on their length or content.
    Bytes out(file.begin(), file.begin() + 128);
    out.reserve(128 + runs.size() + 769);
    out.insert(out.end(), runs.begin(), runs.end());
    out.insert(out.end(), file.end() - 769, file.end());
    return out;
}

// Fixture shared by the file tests. Write puts a file under base, Load reads one back with the
// engine, and Pixels copies out the result for comparison. Names are appended to base with no
// separator added. An image that loaded is owned by the test, which releases it with
// GL_DestroyImage.
class ImageTest : public FileLayerTest {
protected:
    void TearDown() override
    {
        // Arguments given to Arg_Startup by a test outlive its body, so they are released here
        // before the base fixture is taken down; otherwise a later test could run with them.
        Arg_FreeAll();
        FileLayerTest::TearDown();
    }

    std::string Write(const std::string &rest, const Bytes &bytes)
    {
        std::string path = base + rest;
        // Cutting at the last slash leaves the folder, and create_directories makes the whole
        // chain. A folder that already exists is no error, so several files can go into the same
        // one.
        std::filesystem::create_directories(path.substr(0, path.rfind('/')));
        Wad_WriteBytes(path, bytes);
        return path;
    }

    // Loads the file and returns what the engine printed meanwhile.
    std::string Load(const std::string &path, Image &image)
    {
        // GoogleTest allows one stdout capture at a time, so Load must not be called between
        // another CaptureStdout and its GetCapturedStdout. The load's success is not returned;
        // callers look at image.pixels.
        testing::internal::CaptureStdout();
        LoadImage(&image, path.c_str(), 0);
        return testing::internal::GetCapturedStdout();
    }

    Bytes Pixels(const Image &image)
    {
        // The size is worked out from the image's own fields, so pixels must be non-null and the
        // image not yet destroyed. The bytes are copied and stay usable after GL_DestroyImage.
        size_t bytes = (size_t)image.width * image.height * image.pixelSize;
        return Bytes(image.pixels, image.pixels + bytes);
    }
};

// One row of the read test. A pixelSize of 0 selects the refusal branch, the only one that reads
// said; accepted rows can therefore leave said null. Expected pixels are compared only for
// accepted rows.
struct ReadCase {
    const char *name;
    Bytes file;
    int pixelSize;    // 0: refused
    int fileBits;
    Bytes expected;   // top to bottom
    const char *said; // printed on refusal
};

} // namespace

TEST_F(ImageTest, ReadsFilesOfOtherWritersAndRefusesWhatItDoesNotKnow)
{
    TestPicture rgb = Pic_Make(5, 3, 3), rgba = Pic_Make(4, 3, 4, 1);
    TestPicture grey = Pic_Make(6, 2, 1, 2), greyAlpha = Pic_Make(3, 4, 2, 3);
    TestPicture indexed = Indexed(5, 3, 4), big = Pic_Make(9, 9, 4, 5);
    TgaOptions topLeft, rle, withId;
    topLeft.topLeft = true;
    rle.runLength = true;
    withId.id = "made elsewhere";
    PngOptions deep, interlaced;
    deep.bitDepth = 16;
    interlaced.interlaced = true;
    Bytes tga16 = Tga_Build(rgb);
    // Byte 16 of a TGA header is the pixel depth. The pixel data stays 24-bit, which is enough
    // because the expected message is about the format and not about missing pixels.
    tga16[16] = 16;
    TestPicture fourBit = Indexed(4, 2);
    // A four-bit PNG can hold only indexes 0 to 15, so the higher bits are cleared before the
    // picture is packed.
    for (uint8_t &index : fourBit.pixels)
        index &= 15;
    PngOptions depth4;
    depth4.bitDepth = 4;
    const char *unknownTga = "loadTGA32_rgba8888: I don't know this format!";
    const char *depthMessage = "PNG_Load: Bit depth must be 8.";

    // Runs across a row end: the rest of a run is dropped at the row's end.
    Bytes acrossRows = PcxWithRuns(4, 2, 4, {1, 2, 0xC4, 3, 0xC2, 5, 6, 7});
    // The bytes 0xC4, 3 are a run of four, the count being the low six bits. Row one already holds
    // 1 and 2, so two 3s fit and the other two are lost. Row two starts at the next byte and reads
    // 5 5 6 7, not 3 3 5 5.
    Bytes acrossExpected;
    for (uint8_t index : {1, 2, 3, 3, 5, 5, 6, 7})
        acrossExpected.insert(acrossExpected.end(), &indexed.palette[index * 3],
                              &indexed.palette[index * 3] + 3);

    // The fileBits column is not simply pixelSize * 8. A PCX is expanded to three bytes per pixel
    // yet reports 8, while a paletted PNG is expanded the same way and reports 24.
    ReadCase cases[] = {
        {"rgb24.tga", Tga_Build(rgb), 3, 24, rgb.pixels, nullptr},
        {"rgba32.tga", Tga_Build(rgba), 4, 32, rgba.pixels, nullptr},
        {"id.tga", Tga_Build(rgb, withId), 3, 24, rgb.pixels, nullptr},
        {"topleft24.tga", Tga_Build(rgb, topLeft), 0, 0, {}, unknownTga},
        {"topleft32.tga", Tga_Build(rgba, topLeft), 0, 0, {}, unknownTga},
        {"rle24.tga", Tga_Build(rgb, rle), 0, 0, {}, unknownTga},
        {"rle32.tga", Tga_Build(rgba, rle), 0, 0, {}, unknownTga},
        {"sixteen.tga", tga16, 0, 0, {}, unknownTga},
        {"odd.pcx", Pcx_Build(indexed), 3, 8, ExpectedPixels(indexed), nullptr},
        {"across.pcx", acrossRows, 3, 8, acrossExpected, nullptr},
        {"palette.png", Png_Build(indexed), 3, 24, ExpectedPixels(indexed), nullptr},
        {"grey.png", Png_Build(grey), 1, 8, ExpectedPixels(grey), nullptr},
        {"greyalpha.png", Png_Build(greyAlpha), 2, 16, ExpectedPixels(greyAlpha), nullptr},
        {"rgb.png", Png_Build(rgb), 3, 24, rgb.pixels, nullptr},
        {"rgba.png", Png_Build(rgba), 4, 32, rgba.pixels, nullptr},
        {"interlaced.png", Png_Build(big, interlaced), 4, 32, big.pixels, nullptr},
        {"rgb16.png", Png_Build(rgb, deep), 0, 0, {}, depthMessage},
        {"rgba16.png", Png_Build(rgba, deep), 0, 0, {}, depthMessage},
        {"palette4.png", Png_Build(fourBit, depth4), 0, 0, {}, depthMessage},
        {"picture.gif", Tga_Build(rgb), 0, 0, {}, ""},
        {"noextension", Tga_Build(rgb), 0, 0, {}, ""},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string said = Load(Write(c.name, c.file), image);
        if (!c.pixelSize) {
            EXPECT_EQ(image.pixels, nullptr);
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            // Nothing was loaded, so there is nothing to destroy, and the checks below would read
            // through a null pointer.
            continue;
        }
        ASSERT_NE(image.pixels, nullptr) << said;
        EXPECT_STREQ(image.fileName, (base + c.name).c_str());
        EXPECT_EQ(image.pixelSize, c.pixelSize);
        EXPECT_EQ(image.fileBits, c.fileBits);
        // Only the product of the three fields is compared: the 5x3 RGB picture must give 45
        // bytes. The comparison of the pixels themselves follows.
        EXPECT_EQ(image.width * image.height * image.pixelSize, (int)c.expected.size());
        EXPECT_EQ(Pixels(image), c.expected);
        EXPECT_EQ(image.isMasked, c.pixelSize == 4);  // the test alphas are not all 255
        GL_DestroyImage(&image);
        // Destroying an image must also clear its pointer, so that a later null check does not
        // take freed memory for a loaded picture.
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST_F(ImageTest, ColourKeyedNamesMakeMagentaAndCyanTransparent)
{
    // magenta, cyan, red, nearly magenta
    TestPicture key = {4, 1, 3, {255, 0, 255, 0, 255, 255, 255, 0, 0, 255, 0, 254}, {}};
    // The first pixel is magenta at alpha 128 and must still be keyed, so the match goes by colour
    // and ignores the alpha already there.
    TestPicture keyAlpha = {2, 1, 4, {255, 0, 255, 128, 9, 8, 7, 255}, {}};
    TestPicture opaque = {2, 1, 4, {1, 2, 3, 255, 4, 5, 6, 255}, {}};
    TestPicture keyIndexed = Indexed(2, 1);
    keyIndexed.pixels = {0, 1};
    // Palette entry 0 becomes magenta while entry 1 stays 1, 254, 7. The two pixels use those
    // entries, so one is keyed after palette expansion and the other is kept.
    keyIndexed.palette[0] = 255, keyIndexed.palette[1] = 0, keyIndexed.palette[2] = 255;
    // Keyed pixels lose their colour as well as their alpha, giving four zeros. Red keeps its
    // colour and gains alpha 255, and so does 255, 0, 254: one step away from magenta is no match.
    const Bytes keyed = {0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 254, 255};
    // The mark counts only directly before the extension, in either letter case: wallck and
    // wall-ck2 stay at 24 bits. A keyed RGB file reports 32 bits, as its pixels have grown to four
    // bytes. A marked name does not by itself mean masked: the opaque picture has no key colour
    // and reports 0, and grey stays at one byte per pixel.
    struct Case {
        const char *name;
        Bytes file;
        int pixelSize, fileBits, masked;
        Bytes expected;
    } cases[] = {
        {"wall-ck.tga", Tga_Build(key), 4, 32, 1, keyed},
        {"WALL-CK.TGA", Tga_Build(key), 4, 32, 1, keyed},
        {"wall-ck.png", Png_Build(key), 4, 32, 1, keyed},
        {"wallck.tga", Tga_Build(key), 3, 24, 0, key.pixels},
        {"wall-ck2.tga", Tga_Build(key), 3, 24, 0, key.pixels},
        {"alpha-ck.tga", Tga_Build(keyAlpha), 4, 32, 1, {0, 0, 0, 0, 9, 8, 7, 255}},
        {"opaque.tga", Tga_Build(opaque), 4, 32, 0, opaque.pixels},
        {"opaque-ck.png", Png_Build(opaque), 4, 32, 0, opaque.pixels},
        {"skin-ck.pcx", Pcx_Build(keyIndexed), 4, 32, 1, {0, 0, 0, 0, 1, 254, 7, 255}},
        {"grey-ck.png", Png_Build(Pic_Make(2, 1, 1)), 1, 8, 0, Pic_Make(2, 1, 1).pixels},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        Load(Write(c.name, c.file), image);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.pixelSize, c.pixelSize);
        EXPECT_EQ(image.fileBits, c.fileBits);
        EXPECT_EQ(image.isMasked, c.masked);
        EXPECT_EQ(Pixels(image), c.expected);
        GL_DestroyImage(&image);
    }
}

TEST_F(ImageTest, KeyedNameIsTriedFirst)
{
    TestPicture plain = Pic_Make(2, 2, 3), other = Pic_Make(2, 2, 3, 9);
    Image image;
    // Returns the path that was really loaded, relative to base, or "(none)". The name is copied
    // into a string before GL_DestroyImage releases the image. The destroy call is also reached
    // when nothing was found.
    auto loaded = [&](const std::string &rest, int32_t useModelPath = 0) {
        testing::internal::CaptureStdout();
        uint8_t *pixels = GL_LoadImageCK(&image, (base + rest).c_str(), useModelPath);
        testing::internal::GetCapturedStdout();
        std::string name = pixels ? std::string(image.fileName).substr(base.size()) : "(none)";
        GL_DestroyImage(&image);
        return name;
    };
    // The order of the writes matters. The plain skin must load while it is alone, and the same
    // request must turn to the keyed file once that exists.
    Write("skins/skin.tga", Tga_Build(plain));
    EXPECT_EQ(loaded("skins/skin.tga"), "skins/skin.tga");
    Write("skins/skin-ck.tga", Tga_Build(other));
    EXPECT_EQ(loaded("skins/skin.tga"), "skins/skin-ck.tga");
    EXPECT_EQ(loaded("skins/skin.tga", 1), "(none)");  // no model path yet
    Write("skins.v2/skin", Tga_Build(plain));  // the '.' of a folder is no extension
    EXPECT_EQ(loaded("skins.v2/skin"), "(none)");
}

// Every cut of a good file, sizes that lie, runs past the end and broken
// checksums: refused with a message, never read out of bounds.
TEST_F(ImageTest, DamagedFilesAreRefusedWithAMessage)
{
    struct Good {
        const char *name;
        Bytes file;
        size_t keepable;  // cuts at or above this still load
    } goods[] = {
        {"cut24.tga", Tga_Build(Pic_Make(3, 2, 3)), 0},
        {"cut32.tga", Tga_Build(Pic_Make(2, 3, 4)), 0},
        {"cut.pcx", Pcx_Build(Indexed(5, 3)), 1},  // the palette marker alone may go
        {"cutrgb.png", Png_Build(Pic_Make(3, 2, 3)), 0},
        {"cutpal.png", Png_Build(Indexed(3, 2)), 0},
        {"cutga.png", Png_Build(Pic_Make(3, 2, 2)), 0},
    };
    for (const Good &good : goods) {
        // Here keepable counts bytes missing from the end. With 1, the lengths tried run from 0 to
        // size - 2; with 0, up to size - 1, so the whole file is not among them. Adding on the
        // left avoids an unsigned wrap that size - keepable could give.
        for (size_t length = 0; length + good.keepable < good.file.size(); length++) {
            SCOPED_TRACE(std::string(good.name) + " cut to " + std::to_string(length));
            Image image;
            std::string said =
                Load(Write(good.name, Bytes(good.file.begin(), good.file.begin() + length)), image);
            EXPECT_EQ(image.pixels, nullptr);
            EXPECT_FALSE(said.empty());
        }
    }

    // The file is taken by value, so each case patches its own copy and the good original stays
    // intact. The patch must lie inside the file, as the index is not checked.
    auto with = [](Bytes file, size_t at, std::vector<uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); i++)
            file[at + i] = bytes[i];
        return file;
    };
    // PNG numbers are stored high byte first: 8193 becomes 0, 0, 0x20, 0x01. The checksum of the
    // chunk at offset 8, the header chunk, is then renewed. Without that, the reader would stop at
    // the checksum and the false size would go untested.
    auto pngWith = [&](const Bytes &file, size_t at, uint32_t value) {
        Bytes out = with(file, at, {(uint8_t)(value >> 24), (uint8_t)(value >> 16),
                                    (uint8_t)(value >> 8), (uint8_t)value});
        Png_FixChunkCrc(out, 8);
        return out;
    };
    Bytes tga = Tga_Build(Pic_Make(4, 3, 3)), pcx = Pcx_Build(Indexed(4, 3));
    Bytes png = Png_Build(Pic_Make(4, 3, 3));
    Bytes badCrc = png;
    // The PNG signature takes 8 bytes, and the header chunk's length, type and data take 4 + 4 +
    // 13, so its checksum occupies bytes 29 to 32. Flipping one bit at 30 spoils the checksum and
    // leaves the header's values alone.
    badCrc[30] ^= 1;
    // TGA and PCX sizes are stored low byte first. In huge.tga 0x01, 0x20 is 8193 rows; in
    // wide.pcx 0x28, 0x23 is a last column of 9000, hence 9001 columns. The header of wide.tga
    // asks for 100 * 3 * 3 = 900 bytes where 36 were written. The colour map in map.tga claims
    // 65535 entries of three bytes, which puts the pixels far past the end of the file.
    struct Case {
        const char *name;
        Bytes file;
        const char *said;
    } cases[] = {
        {"wide.tga", with(tga, 12, {100, 0}), "loadTGA32_rgba8888: the pixels are cut short."},
        {"tall.tga", with(tga, 14, {0, 1}), "loadTGA32_rgba8888: the pixels are cut short."},
        {"zero.tga", with(tga, 12, {0, 0}), "has the size 0x3"},
        {"huge.tga", with(tga, 14, {0x01, 0x20}), "has the size 4x8193"},
        {"idpast.tga", with(tga, 0, {200}), "loadTGA32_rgba8888: the pixels are cut short."},
        {"map.tga", with(tga, 1, {1, 2, 0, 0, 0xFF, 0xFF, 24}), "the pixels are cut short."},
        {"wide.pcx", with(pcx, PCX_FIELD_XMAX, {0x28, 0x23}), "the size 9001x3 is too large"},
        {"tall.pcx", with(pcx, PCX_FIELD_YMAX, {50, 0}), "PCX_Load: corrupt image!"},
        {"lines.pcx", with(pcx, 66, {0xFF, 0xFF}), "PCX_Load: corrupt image!"},
        {"planes.pcx", with(pcx, 65, {3}), "PCX_Load: error loading"},
        {"runpast.pcx", PcxWithRuns(4, 1, 4, {0xC1, 7, 0xC1}), "PCX_Load: corrupt image!"},
        {"version.pcx", with(pcx, 1, {4}), "PCX_Load: error loading"},
        {"wide.png", pngWith(png, PNG_IHDR_WIDTH, 8193), "PNG-Error"},
        {"zero.png", pngWith(png, PNG_IHDR_HEIGHT, 0), "PNG-Error"},
        {"lies.png", pngWith(png, PNG_IHDR_HEIGHT, 40), "PNG-Error"},
        {"crc.png", badCrc, "PNG-Error"},
        {"notpng.png", tga, "PNG-Error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string said = Load(Write(c.name, c.file), image);
        EXPECT_EQ(image.pixels, nullptr);
        // The text is searched for, not compared whole, so a row may give just the part of the
        // message that matters, such as the size that was read.
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// A paletted PNG whose indexes run past a short palette.
TEST_F(ImageTest, PaletteIndexesPastThePaletteStayInside)
{
    TestPicture pic = Indexed(3, 1);
    pic.palette.resize(6);  // two colours
    // Index 200 would look 600 bytes into a palette of six. The other two indexes are valid and
    // show that good pixels beside it are still right.
    pic.pixels = {0, 1, 200};
    Image image;
    std::string said = Load(Write("short.png", Png_Build(pic)), image);
    // Either outcome is accepted: the file may be refused with a PNG message, or load with the
    // stray pixel black. What may not happen is a pixel filled from memory beyond the palette.
    if (image.pixels) {
        Bytes expected = {0, 255, 0, 1, 254, 7, 0, 0, 0};
        EXPECT_EQ(Pixels(image), expected);
        GL_DestroyImage(&image);
    } else {
        EXPECT_NE(said.find("PNG-"), std::string::npos) << said;
    }
}

// Damaged images from a PWAD, redirected to a path, are refused and the
// program goes on.
TEST_F(ImageTest, DamagedImagesFromAPwadAreRefused)
{
    Bytes pcx = Pcx_Build(Indexed(4, 3)), tga = Tga_Build(Pic_Make(4, 3, 3));
    // The string is built from a range, so zero bytes inside the image survive; building it from a
    // char pointer would stop at the first one.
    auto text = [](const Bytes &b) { return std::string(b.begin(), b.end()); };
    std::string wad = temp.File("images.wad");
    // Each QX_DIREC line pairs a lump name with the path it answers to. The PCX is cut to 300
    // bytes, too few for a 128-byte header and a 769-byte palette. The TGA keeps its 18-byte
    // header and 12 of its 36 pixel bytes.
    Wad_Write(wad, "PWAD",
              {{"QX_DIREC", "GOODPCX \\Data\\good.pcx\nBADPCX \\Data\\bad.pcx\n"
                            "BADTGA \\Data\\bad.tga\n"},
               {"GOODPCX", text(pcx)},
               {"BADPCX", text(Bytes(pcx.begin(), pcx.begin() + 300))},
               {"BADTGA", text(Bytes(tga.begin(), tga.begin() + 30))}});
    testing::internal::CaptureStdout();
    // The wad has to be added before F_ReadDirecLumps, which can only find the QX_DIREC lump in a
    // wad that is already loaded. No file is written at these paths, so the images below can come
    // only from the lumps.
    ASSERT_EQ(W_AddFile(wad.c_str(), 0), 1);
    F_ReadDirecLumps();
    testing::internal::GetCapturedStdout();

    Image image;
    Load(base + "Data/good.pcx", image);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(Pixels(image), ExpectedPixels(Indexed(4, 3)));
    GL_DestroyImage(&image);
    EXPECT_NE(Load(base + "Data/bad.pcx", image).find("PCX_Load: corrupt image!"),
              std::string::npos);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_NE(Load(base + "Data/bad.tga", image).find("cut short"), std::string::npos);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST_F(ImageTest, PcxIntoTheCallersBuffer)
{
    struct Case {
        int width, height;
        // The limit passed below is 320x200. The full size is accepted, and one column or one row
        // more is refused, so each side is tested by itself.
        int result;
    } cases[] = {{320, 200, 1}, {321, 200, 0}, {320, 201, 0}, {100, 50, 1}};
    std::vector<uint8_t> buffer(320 * 200 * 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TestPicture pic = Indexed(c.width, c.height);
        Bytes file = Pcx_Build(pic);
        testing::internal::CaptureStdout();
        int32_t ok = PCX_MemoryLoad(file.data(), (int32_t)file.size(), 320, 200, buffer.data());
        std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.result);
        if (!ok) {
            EXPECT_EQ(said, "PCX_Load: larger than expected.\n");
            continue;
        }
        // The rows are packed at the picture's width, not the buffer's: for 100x50 the second row
        // starts at byte 300, not at 960.
        Bytes expected = ExpectedPixels(pic);  // laid out with its own row length
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + (long)expected.size()), expected);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(PCX_MemoryLoad(nullptr, 0, 320, 200, buffer.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PCX_Load: not an 8-bit run-length PCX.\n");

    int32_t width = 0, height = 0;
    Write("size.pcx", Pcx_Build(Indexed(7, 5)));
    EXPECT_EQ(PCX_GetSize((base + "size.pcx").c_str(), &width, &height), 1);
    // Both sides are checked in one number: width 7 and height 5 give 705. This works as long as
    // the height stays below 100.
    EXPECT_EQ(width * 100 + height, 705);
    Write("size.tga", Tga_Build(Pic_Make(9, 4, 3)));
    EXPECT_EQ(PCX_GetSize((base + "size.tga").c_str(), &width, &height), 0);
    EXPECT_EQ(TGA_GetSize((base + "size.tga").c_str(), &width, &height), 1);
    EXPECT_EQ(width * 100 + height, 904);
    // Null may be passed for both sizes when only the yes or no answer is wanted.
    EXPECT_EQ(TGA_GetSize((base + "size.tga").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(TGA_GetSize((base + "none.tga").c_str(), &width, &height), 0);
}

// The screenshot writers' files, byte for byte: a 3x2 frame grabbed
// bottom-up as R, G, B.
TEST_F(ImageTest, ScreenshotFilesAreByteExact)
{
    const Bytes frame = {255, 128, 8, 0, 0, 0, 16, 32, 64,     // bottom row
                         7, 15, 255, 255, 255, 255, 1, 2, 3};  // top row
    // These are the first 16 bytes of the 18-byte TGA header, ending in width 3 and height 2. The
    // depth and descriptor bytes differ between the writers and are added with the pixels below.
    Bytes header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0};
    Bytes expected24 = header, expected16 = header;
    expected24.insert(expected24.end(), {24, 0, 8, 128, 255, 0, 0, 0, 64, 32, 16,
                                         255, 15, 7, 255, 255, 255, 3, 2, 1});
    // blue >> 3 | (green >> 3) << 5 | (red >> 3) << 10
    expected16.insert(expected16.end(), {16, 0, 0x01, 0x7E, 0x00, 0x00, 0x88, 0x08,
                                         0x3F, 0x00, 0xFF, 0x7F, 0x00, 0x00});
    struct Case {
        const char *name;
        int32_t (*save)(const char *, int32_t, int32_t, const uint8_t *);
        const Bytes &expected;
    } cases[] = {{"shot24.tga", saveTGA24_rgb888, expected24},
                 {"shot16.tga", saveTGA16_rgb888, expected16}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temp.File(c.name);
        ASSERT_EQ(c.save(path.c_str(), 3, 2, frame.data()), 1);
        EXPECT_EQ(ReadWholeFileBytes(path), c.expected);
    }
}

// Each writer's file read back by the test's own reader, and the 24-bit one
// by the engine's reader too.
TEST_F(ImageTest, WrittenFilesReadBack)
{
    const uint16_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};  // 2x2, top row first
    std::string path565 = temp.File("565.tga");
    ASSERT_EQ(saveTGA24_rgb565(path565.c_str(), 2, 2, rgb565), 1);
    TgaFileRead read;
    ASSERT_TRUE(Tga_Parse(ReadWholeFileBytes(path565), read));
    EXPECT_EQ(read.imageType, 2);
    EXPECT_EQ(read.bits, 24);
    EXPECT_EQ(read.descriptor, 0);
    // This writer takes the top row first and must turn the rows over: the file starts with the
    // blue and white pixels, the second row of the input. Full five and six bit values widen by
    // shifting alone, to 0xF8 and 0xFC and not to 0xFF.
    const Bytes bottomUp = {0xF8, 0, 0, 0xF8, 0xFC, 0xF8, 0, 0, 0xF8, 0, 0xFC, 0};  // B, G, R
    EXPECT_EQ(read.data, bottomUp);

    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 3x1
    std::string pathRgba = temp.File("rgba.tga");
    ASSERT_EQ(saveTGA24_rgba8888(pathRgba.c_str(), 3, 1, rgba.data()), 1);
    ASSERT_TRUE(Tga_Parse(ReadWholeFileBytes(pathRgba), read));
    EXPECT_EQ(read.data, (Bytes{3, 2, 1, 7, 6, 5, 11, 10, 9}));

    TestPicture pic = Pic_Make(5, 4, 3);
    // saveTGA24_rgb888 writes rows in the order given, so they are handed over last row first, 5 *
    // 3 = 15 bytes each. The engine's reader returns the top row first, which makes the result
    // equal to pic.pixels again.
    Bytes fileOrder;  // rows bottom first
    for (int y = pic.height - 1; y >= 0; y--)
        fileOrder.insert(fileOrder.end(), pic.pixels.begin() + y * 15, pic.pixels.begin() + y * 15 + 15);
    std::string path = base + "back.tga";
    ASSERT_EQ(saveTGA24_rgb888(path.c_str(), 5, 4, fileOrder.data()), 1);
    Image image;
    Load(path, image);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(Pixels(image), pic.pixels);
    GL_DestroyImage(&image);
}

TEST_F(ImageTest, WritersRefuseWithoutLeavingAFile)
{
    // Exactly 2 * 2 * 3 bytes, enough for the 2x2 cases. A width of 70000 does not fit the 16-bit
    // size field of a TGA and must be refused before the pixels are read.
    const uint8_t pixels[12] = {};
    std::string old = temp.File("old.tga");
    Wad_WriteText(old, "keep");
    struct Case {
        std::string path;
        int32_t width, height;
        const uint8_t *pixels;
    } cases[] = {
        {temp.File("missing/dir/x.tga"), 2, 2, pixels},
        {old, 0, 2, pixels},
        {old, 2, -1, pixels},
        {old, 70000, 1, pixels},
        {old, 2, 2, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(saveTGA24_rgb888(c.path.c_str(), c.width, c.height, c.pixels), 0) << c.path;
        EXPECT_EQ(saveTGA16_rgb888(c.path.c_str(), c.width, c.height, c.pixels), 0) << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(temp.File("missing")));
    // The bad arguments must be found before the file is opened for writing, as opening would
    // already have emptied the old contents.
    EXPECT_EQ(ReadWholeFile(old), "keep");
}

TEST(ImageConvert, LuminanceAndAlphaPlanes)
{
    // The grey value is the mean of the three colours, rounded down: 10, 20, 31 gives 61 / 3 = 20,
    // and 255, 255, 254 gives 254. GL_ConvertToAlpha puts out two planes, the second holding the
    // grey values; makeWhite fills the first with 255. In the two-byte case the old alpha plane
    // 100, 200 is replaced by the grey one.
    struct Case {
        int pixelSize;
        Bytes pixels;  // two pixels, in a block of 4 bytes each
        int makeWhite;
        Bytes luminance, alpha;
    } cases[] = {
        {3, {10, 20, 31, 255, 255, 254, 0, 0}, 0, {20, 254}, {20, 254, 20, 254}},
        {4, {10, 20, 31, 0, 3, 3, 4, 9}, 0, {20, 3}, {20, 3, 20, 3}},
        {3, {10, 20, 31, 255, 255, 254, 0, 0}, 1, {20, 254}, {255, 255, 20, 254}},
        {1, {7, 9, 0, 0, 0, 0, 0, 0}, 1, {7, 9}, {255, 255, 7, 9}},
        {2, {7, 9, 100, 200, 0, 0, 0, 0}, 0, {7, 9}, {7, 9, 7, 9}},
    };
    for (const Case &c : cases) {
        Bytes block = c.pixels;
        Image image = {};
        image.width = 2;
        image.height = 1;
        image.pixelSize = c.pixelSize;
        // The image borrows the vector's memory and so must not go to GL_DestroyImage. The
        // conversions work in place, and a one-byte image grows from 2 bytes to 4, so the block
        // needs room beyond the original pixels.
        image.pixels = block.data();
        GL_ConvertToLuminance(&image);
        EXPECT_EQ(image.pixelSize, 1);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 2), c.luminance);

        // The first conversion overwrote both the block and pixelSize, so both are restored. The
        // sizes are equal, so the vector reuses its storage and image.pixels still points to it.
        block = c.pixels;
        image.pixelSize = c.pixelSize;
        GL_ConvertToAlpha(&image, c.makeWhite);
        EXPECT_EQ(image.pixelSize, 2);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), c.alpha);
    }
}

TEST_F(ImageTest, ReplacementImagesComeFromTheirResourceClass)
{
    // Starts the engine's arguments afresh: the program name goes in front as argument 0, the old
    // arguments are released, and the data paths are set up after the new ones are in place.
    auto start = [](std::vector<const char *> args) {
        args.insert(args.begin(), "quellmar");
        Arg_FreeAll();
        Arg_Startup((int32_t)args.size(), args.data());
        testing::internal::CaptureStdout();
        R_InitDataPaths();
        testing::internal::GetCapturedStdout();
    };
    start({});
    TestPicture key = {1, 1, 3, {255, 0, 255}, {}};
    Write("Data/Textures/WALL.tga", Tga_Build(Pic_Make(2, 2, 3)));
    Write("Data/Textures/WALL-ck.tga", Tga_Build(key));
    Write("Data/Flats/FLOOR.png", Png_Build(Pic_Make(2, 2, 3, 1)));
    Write("Data/Flats/FLOOR-ck.png", Png_Build(key));
    Write("Data/Textures/Flat-ROOF.pcx", Pcx_Build(Indexed(2, 2)));
    Write("Data/Graphics/logo.png", Png_Build(Pic_Make(2, 2, 4)));

    Image image;
    // WALL and FLOOR both have a keyed twin, but only the texture loader picks it; the flat loader
    // takes the plain file. ROOF is found under Textures by its Flat- prefix. In the sixth row the
    // prefix "lo" and the name "go" join to logo. The last row asks for WALL as a flat, and it
    // exists only as a texture.
    struct Case {
        std::function<uint8_t *()> load;
        const char *found;  // under the base directory, or null
    } cases[] = {
        {[&] { return GL_LoadHighResTexture(&image, "WALL"); }, "Data/Textures/WALL-ck.tga"},
        {[&] { return GL_LoadHighResFlat(&image, "FLOOR"); }, "Data/Flats/FLOOR.png"},
        {[&] { return GL_LoadHighResFlat(&image, "ROOF"); }, "Data/Textures/Flat-ROOF.pcx"},
        {[&] { return GL_LoadHighResFlat(&image, "NONE"); }, nullptr},
        {[&] { return GL_LoadHighRes(&image, "logo", "", 0, RC_GRAPHICS); }, "Data/Graphics/logo.png"},
        {[&] { return GL_LoadHighRes(&image, "go", "lo", 1, RC_GRAPHICS); }, "Data/Graphics/logo.png"},
        {[&] { return GL_LoadHighRes(&image, "WALL", "", 0, RC_FLAT); }, nullptr},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        uint8_t *pixels = c.load();
        testing::internal::GetCapturedStdout();
        if (!c.found) {
            EXPECT_EQ(pixels, nullptr);
            continue;
        }
        ASSERT_NE(pixels, nullptr) << c.found;
        EXPECT_EQ(std::string(image.fileName), base + c.found);
        GL_DestroyImage(&image);
    }
    // The files are still in place, so the missing flat is due to the argument alone. The same
    // FLOOR loaded in the table above.
    start({"-nohightex"});
    EXPECT_EQ(GL_LoadHighResFlat(&image, "FLOOR"), nullptr);
    EXPECT_NE(GL_LoadHighResTexture(&image, "WALL"), nullptr);  // the texture's caller checks
    GL_DestroyImage(&image);
}
