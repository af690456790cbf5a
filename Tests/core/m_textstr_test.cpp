// Text strings: growth, the append limit, formatting, trimming, line reading.
#include "core/m_textstr.h"

#include "core/z_zone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The tests run text strings through the Txt_ calls and compare text, length and capacity with
// worked values. Most share the fixture's str, which starts zeroed: null text, length 0, capacity
// 0. Text blocks live in the zone, so SetUp opens a 4 MB zone before a string can grow, and
// TearDown gives the block back before the zone closes. Steps inside a test build on each other,
// since str keeps its text and capacity from one call to the next.
class Text : public testing::Test {
protected:
    void SetUp() override { Z_Init(4 << 20); }
    void TearDown() override
    {
        // A test that has released str itself comes through here a second time, so releasing an
        // empty string has to be harmless.
        Txt_Release(&str);
        Z_Shutdown();
    }
    TextString str{};
};

}  // namespace

// The capacity is the smallest power of two above the length, which leaves room for the NUL: 7
// characters fit in 8 bytes, but 8 need 9 and so take 16.
TEST_F(Text, ReserveDoublesToAPowerOfTwo)
{
    const struct {
        int32_t length, capacity;
    } cases[] = {
        {0, 1}, {1, 2}, {2, 4}, {3, 4}, {4, 8}, {7, 8}, {8, 16},
        {16383, 16384}, {16384, 32768},
    };
    for (const auto &c : cases) {
        // A new string for every row, since capacity left from an earlier row would hide what this
        // length asks for.
        TextString fresh{};
        Txt_Reserve(&fresh, c.length, 0);
        EXPECT_EQ(fresh.capacity, c.capacity) << c.length;
        EXPECT_EQ(Z_GetTag(fresh.text), TAG_STATIC);
        EXPECT_STREQ(fresh.text, "");
        Txt_Release(&fresh);
    }
}

TEST_F(Text, AppendGrowsAtTheExactPoints)
{
    // Lengths are running totals. "bcd" makes 4 characters, 5 bytes with the NUL, so 2 grows to 8;
    // "efg" fills those 8 exactly; "h" needs 9 and moves to 16. An empty append changes nothing.
    const struct {
        const char *append;
        int32_t length, capacity;
    } steps[] = {
        {"a", 1, 2}, {"bcd", 4, 8}, {"efg", 7, 8}, {"h", 8, 16}, {"", 8, 16},
        {"ijklmno", 15, 16}, {"p", 16, 32},
    };
    for (const auto &s : steps) {
        Txt_Append(&str, s.append);
        EXPECT_EQ(str.length, s.length) << s.append;
        EXPECT_EQ(str.capacity, s.capacity) << s.append;
    }
    EXPECT_STREQ(Txt_Text(&str), "abcdefghijklmnop");
}

TEST_F(Text, ReserveKeepsTheTextWhenAsked)
{
    Txt_Set(&str, "hello");
    char *block = str.text;
    // The last argument says whether the text must survive. Here nothing moves, so pointers into
    // the block stay valid; a larger request may replace the block.
    Txt_Reserve(&str, 7, 1);
    EXPECT_EQ(str.text, block);  // 8 bytes hold it already
    Txt_Reserve(&str, 100, 1);
    EXPECT_EQ(str.capacity, 128);
    EXPECT_STREQ(str.text, "hello");
    // 200 characters exceed the 128 bytes held, and with 0 as the last argument the old text is
    // dropped.
    Txt_Reserve(&str, 200, 0);
    EXPECT_STREQ(str.text, "");
}

// Appends and prepends are taken while the length is at most the limit, so
// the text passes the limit once, by the last one taken.
TEST_F(Text, AppendLimitAndItsOneOvershoot)
{
    const struct {
        int32_t length;
        bool accepted;
    } cases[] = {
        {TXT_APPEND_LIMIT - 1, true}, {TXT_APPEND_LIMIT, true}, {TXT_APPEND_LIMIT + 1, false},
    };
    for (const auto &c : cases) {
        for (bool prepend : {false, true}) {
            // Txt_Set is not held to the limit, which is how the row one past it can be set up.
            Txt_Set(&str, std::string(c.length, 'x').c_str());
            prepend ? Txt_Prepend(&str, "0123456789") : Txt_Append(&str, "0123456789");
            int32_t expected = c.length + (c.accepted ? 10 : 0);
            EXPECT_EQ(str.length, expected) << c.length << (prepend ? " prepend" : " append");
            // The stored length and the real text must agree, also after a refused append.
            EXPECT_EQ((int32_t)std::strlen(str.text), expected);
        }
    }
    Txt_Set(&str, std::string(TXT_APPEND_LIMIT, 'x').c_str());
    Txt_Append(&str, "0123456789");
    // The text is now 10 past the limit, so the plain and the formatted append are both dropped
    // whole.
    Txt_Append(&str, "y");
    Txt_AppendFormat(&str, "%d", 1);
    EXPECT_EQ(str.length, TXT_APPEND_LIMIT + 10);
    // Parts have no limit.
    Txt_AppendPart(&str, "abc", 1, 2);
    EXPECT_EQ(str.length, TXT_APPEND_LIMIT + 12);
    // The tail is the last two digits, "89", followed by the part taken from offset 1, "bc".
    EXPECT_STREQ(str.text + TXT_APPEND_LIMIT + 8, "89bc");
}

TEST_F(Text, PrependAppendPartAndFormat)
{
    Txt_Append(&str, "world");
    Txt_Prepend(&str, "hello, ");
    EXPECT_STREQ(Txt_Text(&str), "hello, world");
    // The numbers are start and count: 4 characters from offset 3 give "3456". A count of 0 adds
    // nothing.
    Txt_AppendPart(&str, "0123456789", 3, 4);
    Txt_AppendPart(&str, "zzz", 0, 0);
    EXPECT_STREQ(Txt_Text(&str), "hello, world3456");
    Txt_Clear(&str);
    Txt_AppendFormat(&str, "%s=%d;", "a", 42);
    EXPECT_STREQ(Txt_Text(&str), "a=42;");
    EXPECT_EQ(str.length, 5);

    Txt_Clear(&str);
    // One formatted append is cut at TXT_FORMAT_MAX characters, whatever room the string has.
    Txt_AppendFormat(&str, "%s", std::string(3000, 'q').c_str());
    EXPECT_EQ(str.length, TXT_FORMAT_MAX);
}

// The string's own text as the source: a prepend moves it, and a growing
// append frees the block it lies in.
TEST_F(Text, OwnTextAsTheSource)
{
    Txt_Set(&str, "abcd");
    // The source is "cd" inside the string. The result needs 7 bytes and 8 are there, so the text
    // shifts within its block and the source shifts with it.
    Txt_Prepend(&str, str.text + 2);
    EXPECT_STREQ(Txt_Text(&str), "cdabcd");
    EXPECT_EQ(str.capacity, 8);
    Txt_Set(&str, "abcd");
    // Doubling "abcd" needs 9 bytes, one more than the block holds, so the source must outlive the
    // move to a larger block.
    Txt_Append(&str, str.text);
    EXPECT_STREQ(Txt_Text(&str), "abcdabcd");
    Txt_Prepend(&str, str.text + 4);
    EXPECT_STREQ(Txt_Text(&str), "abcdabcdabcd");
    Txt_AppendPart(&str, str.text, 2, 3);
    EXPECT_STREQ(Txt_Text(&str), "abcdabcdabcdcda");
    // The source is the tail of the text it replaces: offset 12 of 15 characters, "cda".
    Txt_Set(&str, str.text + 12);
    EXPECT_STREQ(Txt_Text(&str), "cda");
    EXPECT_EQ(str.length, 3);
}

TEST_F(Text, TextLengthAndRelease)
{
    // A string with no block still reads as "", so callers need no null check on the result of
    // Txt_Text.
    EXPECT_STREQ(Txt_Text(&str), "");
    EXPECT_EQ(Txt_Length(&str), 0);
    Txt_Reserve(&str, 10, 0);
    std::strcpy(str.text, "abc");  // written directly: length stays 0
    EXPECT_EQ(str.length, 0);
    // Txt_Length counts the characters actually in the buffer, while the length field knows only
    // what the Txt_ calls stored.
    EXPECT_EQ(Txt_Length(&str), 3);
    Txt_Release(&str);
    EXPECT_EQ(str.text, nullptr);
    EXPECT_EQ(str.capacity, 0);
    EXPECT_STREQ(Txt_Text(&str), "");

    TextString *made = Txt_Create();
    EXPECT_EQ(made->text, nullptr);
    EXPECT_EQ(made->capacity, 0);
    Txt_Append(made, "x");
    Txt_Destroy(made);
    Txt_Destroy(nullptr);
}

TEST_F(Text, Trim)
{
    const struct {
        const char *text, *left, *right, *both;
    } cases[] = {
        {"  abc  ", "abc  ", "  abc", "abc"},
        {"\t\r\n\v\f", "", "", ""},
        {"", "", "", ""},
        {"a b", "a b", "a b", "a b"},
        {" \xa0x\xa0 ", "\xa0x\xa0 ", " \xa0x\xa0", "\xa0x\xa0"},
    };
    for (const auto &c : cases) {
        // The functions stand in the same order as the expected texts below. Vertical tab and form
        // feed are trimmed too, but the byte 0xA0 is kept; it is negative where char is signed.
        void (*trims[])(TextString *) = {Txt_TrimLeft, Txt_TrimRight, Txt_Trim};
        const char *expected[] = {c.left, c.right, c.both};
        for (int i = 0; i < 3; i++) {
            Txt_Set(&str, c.text);
            trims[i](&str);
            EXPECT_STREQ(Txt_Text(&str), expected[i]) << i << " '" << c.text << "'";
            EXPECT_EQ(str.length, (int32_t)std::strlen(expected[i]));
        }
    }
    // Trimming a string that has no block must not allocate one.
    TextString empty{};
    Txt_Trim(&empty);
    EXPECT_EQ(empty.text, nullptr);
}

TEST_F(Text, ReadLine)
{
    const char *text = "  abc  \nxyz";
    const char *pos = Txt_ReadLine(&str, text);
    EXPECT_STREQ(Txt_Text(&str), "abc");
    // The line comes back trimmed, but the position counts the raw text: 7 characters and the line
    // feed make 8.
    EXPECT_EQ(pos, text + 8);
    pos = Txt_ReadLine(&str, pos);
    EXPECT_STREQ(Txt_Text(&str), "xyz");
    // Without a line feed the position stops on the NUL and stays there on further calls, so a
    // reading loop has to test for the NUL itself.
    EXPECT_EQ(pos, text + 11);
    pos = Txt_ReadLine(&str, pos);
    EXPECT_STREQ(Txt_Text(&str), "");
    EXPECT_EQ(pos, text + 11);

    const char *crlf = "a\r\n\nb";
    // The CR goes with the trimming. The empty line after it is still returned as a line of its
    // own.
    pos = Txt_ReadLine(&str, crlf);
    EXPECT_STREQ(Txt_Text(&str), "a");
    pos = Txt_ReadLine(&str, pos);
    EXPECT_STREQ(Txt_Text(&str), "");
    EXPECT_EQ(pos, crlf + 4);
}

TEST_F(Text, ReadLineStopsGrowingPastTheLimit)
{
    std::string text = std::string(20000, 'x') + "\nnext";
    const char *pos = Txt_ReadLine(&str, text.c_str());
    // A character is taken while the length is at most the limit, so the text ends one past it.
    // The rest of the line is skipped, and the next read starts at "next".
    EXPECT_EQ(str.length, TXT_APPEND_LIMIT + 1);
    EXPECT_STREQ(pos, "next");
}
