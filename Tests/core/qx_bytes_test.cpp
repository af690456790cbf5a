// The bounded byte reader and writer: little-endian values, the sticky
// failure, names, sub-readers, seeking, and the one form of error message.
#include "qx_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The bytes make signed and unsigned reads differ: 0x80 at offset 1 is 128 or -128, and the last
// four are 0xFFFFFFFE or -2. The tests below depend on these offsets, the writer's test included.
const uint8_t sample[] = {0x01, 0x80, 0xFF, 0x7F, 0xFE, 0xFF, 0xFF, 0xFF};

} // namespace

TEST(Bytes, ValuesAreLittleEndianAndSigned)
{
    struct Case {
        const char *what;
        size_t at;
        // The lambdas capture nothing, so they convert to this plain function pointer. Widening to
        // int64_t lets one table hold both 0xFFFFFFFE and -2 without the two being confused.
        int64_t (*read)(ByteReader *r);
        int64_t expected;
    };
    const Case cases[] = {
        {"u8", 1, [](ByteReader *r) { return (int64_t)Bytes_U8(r); }, 0x80},
        {"s8", 1, [](ByteReader *r) { return (int64_t)Bytes_S8(r); }, -128},
        {"u16", 2, [](ByteReader *r) { return (int64_t)Bytes_U16(r); }, 0x7FFF},
        {"s16", 0, [](ByteReader *r) { return (int64_t)Bytes_S16(r); }, (int16_t)0x8001},
        {"u32", 4, [](ByteReader *r) { return (int64_t)Bytes_U32(r); }, 0xFFFFFFFE},
        {"s32", 4, [](ByteReader *r) { return (int64_t)Bytes_S32(r); }, -2},
        {"s32 across", 0, [](ByteReader *r) { return (int64_t)Bytes_S32(r); }, 0x7FFF8001},
    };
    for (const Case &c : cases) {
        // A new reader for each case, because the position moves on and a failure would stick.
        ByteReader r = Bytes_Reader(sample, sizeof(sample));
        ASSERT_TRUE(Bytes_Skip(&r, c.at)) << c.what;
        EXPECT_EQ(c.read(&r), c.expected) << c.what;
        EXPECT_FALSE(r.failed) << c.what;
    }
}

TEST(Bytes, ReadPastTheEndGivesZerosAndStaysFailed)
{
    ByteReader r = Bytes_Reader(sample, 3);
    EXPECT_EQ(Bytes_U16(&r), 0x8001);
    EXPECT_EQ(Bytes_U32(&r), 0u);  // one byte left: nothing is taken
    EXPECT_TRUE(r.failed);
    // A failed read leaves the position where it was, at 2 of 3.
    EXPECT_EQ(r.pos, 2u);
    EXPECT_EQ(Bytes_U8(&r), 0u);  // would fit, but the failure is sticky
    // Once failed, even a request for no bytes gives null, and seeking back to the start does not
    // clear the failure.
    EXPECT_EQ(Bytes_Take(&r, 0), nullptr);
    EXPECT_FALSE(Bytes_Seek(&r, 0));

    // The nines show that a failed copy zeroes the whole destination, not only the two bytes it
    // lacked.
    uint8_t out[4] = {9, 9, 9, 9};
    ByteReader short_ = Bytes_Reader(sample, 2);
    EXPECT_FALSE(Bytes_Copy(&short_, out, sizeof(out)));
    EXPECT_EQ(std::string(out, out + 4), std::string(4, '\0'));
}

TEST(Bytes, NullDataIsAnEmptySpan)
{
    // The stated size of 100 must be ignored when the pointer is null, or the first read would go
    // through it.
    ByteReader r = Bytes_Reader(nullptr, 100);
    EXPECT_EQ(Bytes_Left(&r), 0u);
    EXPECT_EQ(Bytes_U8(&r), 0u);
    EXPECT_TRUE(r.failed);
}

TEST(Bytes, NamesEndInNulWhetherPaddedOrNot)
{
    struct Case {
        const char *bytes;
        const char *expected;
    };
    const Case cases[] = {
        {"STARTAN3", "STARTAN3"},  // the full width, no NUL in the data
        {"SKY1\0\0\0\0", "SKY1"},
        {"AB\0CDEFG", "AB"},       // bytes after the first NUL are dropped
    };
    for (const Case &c : cases) {
        // The width is given as 8 because strlen would stop at the NULs inside the data.
        ByteReader r = Bytes_Reader(c.bytes, 8);
        char name[9];
        // Filled with 'x' so that the loop below proves the tail is really cleared: for "AB",
        // bytes 2 to 8 must all be zero.
        std::memset(name, 'x', sizeof(name));
        ASSERT_TRUE(Bytes_Name(&r, name, 8)) << c.expected;
        EXPECT_STREQ(name, c.expected);
        for (size_t i = std::strlen(name); i < sizeof(name); i++)
            EXPECT_EQ(name[i], 0) << c.expected << " byte " << i;
    }
    // Five bytes cannot fill a field of eight. The read fails, yet the name is still a valid empty
    // string.
    ByteReader r = Bytes_Reader("SHORT", 5);
    char name[9];
    EXPECT_FALSE(Bytes_Name(&r, name, 8));
    EXPECT_STREQ(name, "");
}

TEST(Bytes, SubReaderIsBoundedAndMovesItsParent)
{
    ByteReader r = Bytes_Reader(sample, sizeof(sample));
    ByteReader sub = Bytes_Sub(&r, 2);
    // The parent moves past the span as soon as the sub-reader is made, before anything is read
    // from it.
    EXPECT_EQ(r.pos, 2u);
    EXPECT_EQ(Bytes_U16(&sub), 0x8001);
    EXPECT_EQ(Bytes_U8(&sub), 0u);
    EXPECT_TRUE(sub.failed);
    // Running off the end of the sub-reader is its own failure; the parent can go on.
    EXPECT_FALSE(r.failed);

    // Six bytes are left, so asking for seven fails both readers.
    ByteReader tooLong = Bytes_Sub(&r, 7);
    EXPECT_TRUE(tooLong.failed);
    EXPECT_TRUE(r.failed);
}

TEST(Bytes, SeekStaysInsideTheSpan)
{
    ByteReader r = Bytes_Reader(sample, sizeof(sample));
    ASSERT_TRUE(Bytes_Seek(&r, sizeof(sample)));  // the end itself is inside
    EXPECT_EQ(Bytes_Left(&r), 0u);
    ASSERT_TRUE(Bytes_Seek(&r, 2));
    EXPECT_EQ(Bytes_U16(&r), 0x7FFF);
    EXPECT_FALSE(Bytes_Seek(&r, sizeof(sample) + 1));
    EXPECT_TRUE(r.failed);
}

TEST(Bytes, WriterRefusesWhatDoesNotFit)
{
    uint8_t out[7] = {};
    ByteWriter w = Bytes_Writer(out, sizeof(out));
    EXPECT_TRUE(Bytes_PutU8(&w, 0x01));
    EXPECT_TRUE(Bytes_PutU16(&w, 0x7FFF));
    EXPECT_TRUE(Bytes_PutU32(&w, 0xFFFFFFFE));
    // The writer's 1 + 2 + 4 bytes must equal sample[0] followed by sample[2] to sample[7].
    EXPECT_EQ(std::memcmp(out, sample, 1), 0);
    EXPECT_EQ(std::memcmp(out + 1, sample + 2, 6), 0);
    EXPECT_FALSE(Bytes_PutU8(&w, 0));
    EXPECT_TRUE(w.failed);
    EXPECT_EQ(w.pos, sizeof(out));

    ByteWriter none = Bytes_Writer(nullptr, 4);
    EXPECT_FALSE(Bytes_PutU8(&none, 1));
}

TEST(Bytes, FailWritesTheMessageAndGivesZero)
{
    char error[16] = "untouched";
    // The full text has 19 characters; the buffer keeps 15 and the NUL.
    EXPECT_EQ(Bytes_Fail(error, sizeof(error), "lump %d is %s", 7, "cut short"), 0);
    EXPECT_STREQ(error, "lump 7 is cut s");  // cut to the buffer, still ended
    EXPECT_EQ(Bytes_Fail(nullptr, 0, "no buffer %d", 1), 0);
}
