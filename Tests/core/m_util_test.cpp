// General helpers: text scanning, word and quote appending, the config
// writers, whole-file reading and writing, and the period timer.
#include "core/m_util.h"

#include "Platform/plat_packstream.h"
#include "core/z_zone.h"

#include "fixtures/test_files.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What the console tokenizer makes of a quoted argument: the text up to the
// closing quote, with the '\' of every escape removed.
std::string Unquote(const char *quoted)
{
    std::string text;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(*quoted, '"');
    const char *c = quoted + 1;
    for (; *c && *c != '"'; c++) {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // loop: "a\"b" gives a"b. Testing c[1] keeps a backslash at the very end from stepping
        // past the NUL.
        if (*c == '\\' && c[1])
            c++;
        text += *c;
    }
    EXPECT_STREQ(c, "\"") << quoted;  // closed exactly at the end
    return text;
}

// Runs a writer on a memory stream and returns what it wrote.
std::string Written(void (*writer)(FILE *, const char *), const char *text)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&data, &size);
    writer(stream, text);
    // The stream sets data and size only on a flush or close, so it is closed before they are
    // read. The buffer then belongs to the caller, who frees it.
    std::fclose(stream);
    std::string result(data, size);
    std::free(data);
    return result;
}

} // namespace

TEST(UtilText, SkipSpaceAndWordEnd)
{
    struct Case {
        const char *text;
        size_t wordStart, wordEnd;
    } cases[] = {
        {"word rest", 0, 4},
        {" \t\r\nword\tx", 4, 8},
        {"   ", 3, 3},
        {"", 0, 0},
        {"\vword", 0, 5},  // only space, tab, CR and LF are white space
    };
    for (const Case &c : cases) {
        // The word end is searched from the start just found. For " \t\r\nword\tx" that gives 4
        // and 8; for text of spaces alone both stop on the NUL.
        const char *start = Util_SkipSpace(c.text);
        EXPECT_EQ((size_t)(start - c.text), c.wordStart) << c.text;
        EXPECT_EQ((size_t)(Util_FindWordEnd(start) - c.text), c.wordEnd) << c.text;
    }
}

TEST(UtilText, LinesAndComments)
{
    const char *text = "one\ntwo\n\nlast";
    const char *line = Util_NextLine(text);
    EXPECT_STREQ(line, "two\n\nlast");
    // From "two" the first step lands on the empty line and the second on "last": an empty line
    // counts as a line.
    line = Util_NextLine(Util_NextLine(line));
    EXPECT_STREQ(line, "last");
    // The last line has no line feed, so the next line is the terminating NUL, not a null pointer.
    EXPECT_EQ(*Util_NextLine(line), 0);

    // Leading white space is skipped before looking for '#', and this includes line feeds: "\n#"
    // counts as a comment although its first line is empty.
    struct Case {
        const char *line;
        int32_t comment;
    } cases[] = {{"# note", 1}, {" \t#x", 1}, {"a # b", 0}, {"", 0}, {"\n#", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(Util_IsCommentLine(c.line), c.comment) << c.line;
}

// A word is cut to the maximum first, then added with its separator only if both and the NUL fit;
// otherwise dest stays as it was. "longword" cut to 4 after "x " makes 6 characters, so 7 bytes
// are needed and a size of 6 refuses it. An empty word still adds its separator.
TEST(UtilText, AppendWord)
{
    struct Case {
        const char *dest;
        size_t destSize;
        const char *word;
        size_t maximum;
        char separator;
        const char *result;
    } cases[] = {
        {"a", 3, "b", 64, ',', "a"},  // a, ',' and b need 3 before the NUL
        {"a", 4, "b", 64, ',', "a,b"},
        {"", 2, "b", 64, ',', "b"},  // no separator before the first word
        {"a", 3, "b", 64, 0, "ab"},
        {"x", 16, "longword", 4, ' ', "x long"},
        {"x", 6, "longword", 4, ' ', "x"},
        {"x", 16, "", 4, ' ', "x "},
    };
    for (const Case &c : cases) {
        char dest[16];
        std::strcpy(dest, c.dest);
        Util_AppendWord(c.word, c.maximum, c.separator, dest, c.destSize);
        EXPECT_STREQ(dest, c.result) << c.dest << " + " << c.word << " in " << c.destSize;
    }
}

TEST(UtilText, AppendQuotedRoundTrip)
{
    // Quotes and backslashes at the start, at the end and next to each other, where a missed
    // escape would swallow the closing quote.
    const char *texts[] = {"", "plain", "say \"hi\"", "C:\\dir\\", "\\\"", "end\\", "\"\"\\\\"};
    for (const char *text : texts) {
        char dest[64] = "";
        ASSERT_EQ(Util_AppendQuoted(dest, sizeof(dest), text), 1) << text;
        EXPECT_EQ(Unquote(dest), text);
        // The stream writer must escape just as the buffer version does. It writes no quotes of
        // its own, so the first and last characters of dest are left out.
        EXPECT_EQ(Written(Util_WriteEscaped, text), std::string(dest + 1, std::strlen(dest) - 2));
    }
}

TEST(UtilText, AppendQuotedMustFit)
{
    // "a", then x\"y with its two escapes in quotes: 1 + 8 characters and the NUL.
    char dest[16] = "a";
    // At 9 bytes only the NUL is left without room, and still nothing is added, not even the
    // opening quote. One byte more takes it all.
    EXPECT_EQ(Util_AppendQuoted(dest, 9, "x\\\"y"), 0);
    EXPECT_STREQ(dest, "a");
    EXPECT_EQ(Util_AppendQuoted(dest, 10, "x\\\"y"), 1);
    EXPECT_STREQ(dest, "a\"x\\\\\\\"y\"");
}

TEST(UtilText, WriteCommentLines)
{
    // Empty lines are dropped, wherever they stand, and the last line gets a line feed even when
    // the text has none.
    EXPECT_EQ(Written(Util_WriteCommentLines, "one\n\ntwo"), "# one\n# two\n");
    EXPECT_EQ(Written(Util_WriteCommentLines, "\nonly\n"), "# only\n");
    EXPECT_EQ(Written(Util_WriteCommentLines, ""), "");
}

// Util_FormatV formats any length: no buffer of its own cuts the text.
static std::string Format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The string is built before va_end, since the argument list may not be used after it.
    std::string text = Util_FormatV(format, args);
    va_end(args);
    return text;
}

TEST(UtilText, FormatHasNoLengthLimit)
{
    // 10000 characters are far more than one Txt_AppendFormat keeps, which is cut at
    // TXT_FORMAT_MAX.
    const std::string longWord(10000, 'w');
    EXPECT_EQ(Format("%s-%d", longWord.c_str(), 7), longWord + "-7");
    EXPECT_EQ(Format("%s", ""), "");
    EXPECT_EQ(Format("%.3f|%5s", 1.5, "ab"), "1.500|   ab");
}

TEST(UtilPeriod, TicSteps)
{
    // A period is about 0.0286 s and each call adds 0.02. The sums run 0.02 (no), 0.04 (yes,
    // 0.0114 left), 0.0314 (yes, 0.0029 left), 0.0229 (no), 0.0429 (yes).
    PeriodTimer timer = {1.0 / 35, 0};
    const int32_t expected[] = {0, 1, 1, 0, 1};
    for (int32_t result : expected)
        EXPECT_EQ(Util_CheckPeriod(&timer, 0.02), result);
    // What is left is the whole time less three periods: the remainder is carried over, so no time
    // is lost.
    EXPECT_NEAR(timer.accumulated, 0.1 - 3.0 / 35, 1e-12);
}

TEST(UtilPeriod, OnePeriodAtMostPerCall)
{
    PeriodTimer timer = {0.5, 0};
    // 1.75 holds three periods of 0.5, but a call reports one and keeps 1.25. Calls with no added
    // time work off the rest, until 0.25 is too little.
    EXPECT_EQ(Util_CheckPeriod(&timer, 1.75), 1);
    EXPECT_EQ(Util_CheckPeriod(&timer, 0), 1);
    EXPECT_EQ(Util_CheckPeriod(&timer, 0), 1);
    EXPECT_EQ(Util_CheckPeriod(&timer, 0), 0);
    EXPECT_DOUBLE_EQ(timer.accumulated, 0.25);
}

namespace {

typedef std::vector<uint8_t> Bytes;

// Gives every test a temporary directory and a 1 MB zone. Output printed while the zone starts and
// stops is captured and dropped, apart from the test itself, so messages from the test still show.
class UtilFiles : public testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        Z_Init(1 << 20);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        Z_Shutdown();
        testing::internal::GetCapturedStdout();
    }
    std::string Path(const char *name) const { return temp.File(name); }
    void WritePlain(const char *name, const std::string &text) const
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when the helper returns.
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    void WritePacked(const char *name, const std::string &text) const
    {
        PackFile *pack = Pack_Open(Path(name).c_str(), "wp");
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(pack, nullptr);
        ASSERT_EQ(Pack_Write(text.data(), text.size(), pack), text.size());
        ASSERT_EQ(Pack_Close(pack), 1);
    }
    std::string Contents(const char *name) const { return ReadWholeFile(Path(name)); }
    size_t FilesInDir() const
    {
        // Counts the entries directly in the directory, which is how the write tests notice a
        // leftover temporary file.
        return (size_t)std::distance(std::filesystem::directory_iterator(temp.path),
                                     std::filesystem::directory_iterator());
    }
    TempDir temp;
};

std::string HeapRead(const std::string &path)
{
    uint8_t *data = nullptr;
    int32_t size = Util_ReadFileHeap(path.c_str(), &data);
    // Even an empty file gives a block, so a null pointer cannot stand for "empty". The caller
    // owns it and returns it with Util_Free.
    EXPECT_NE(data, nullptr);
    std::string text((const char *)data, (size_t)size);
    Util_Free(data);
    return text;
}

} // namespace

TEST_F(UtilFiles, PlainFilesAreReadWhole)
{
    std::string big(5000, 'q');
    // Some of these only resemble a packed file: "QX" is too short, and the header followed by
    // byte 2 is not accepted by Pack_Open. They have to come back unchanged as plain bytes.
    const std::string texts[] = {"", "plain text\n", std::string("QXPK\x02", 5), "QX", big};
    for (const std::string &text : texts) {
        WritePlain("plain", text);
        EXPECT_EQ(Pack_Open(Path("plain").c_str(), "rp"), nullptr);
        EXPECT_EQ(HeapRead(Path("plain")), text);
    }
}

TEST_F(UtilFiles, PackedFilesAreUnpacked)
{
    // The numbered lines add up to 28890 bytes, so the unpacked text is well beyond a small read
    // buffer.
    std::string big;
    for (int i = 0; i < 3000; i++)
        big += "line " + std::to_string(i) + "\n";
    for (const std::string &text : {std::string(), std::string("x"), big}) {
        WritePacked("packed", text);
        EXPECT_EQ(HeapRead(Path("packed")), text);
    }
}

TEST_F(UtilFiles, ZoneReadGivesAStaticBlock)
{
    for (bool packed : {false, true}) {
        packed ? WritePacked("file", "zone bytes") : WritePlain("file", "zone bytes");
        uint8_t *data = nullptr;
        // The result is the unpacked size, 10, whichever way the file is stored. The block belongs
        // to the zone and goes back with Z_Free, not Util_Free.
        ASSERT_EQ(Util_ReadFileZone(Path("file").c_str(), &data), 10);
        EXPECT_EQ(std::string((const char *)data, 10), "zone bytes");
        EXPECT_EQ(Z_GetTag(data), TAG_STATIC);
        Z_Free(data);
    }
    Z_CheckHeap();
}

TEST_F(UtilFiles, UnreadableFilesAreFatal)
{
    std::string big(20000, 'z');
    WritePacked("whole", big + "tail");
    std::string packed = Contents("whole");
    // Half the file keeps its header, so it still opens as packed and the failure comes only while
    // unpacking.
    WritePlain("cut", packed.substr(0, packed.size() / 2));
    // No threads run here, so the child may simply fork and share this directory.
    GTEST_FLAG_SET(death_test_style, "fast");
    uint8_t *data;
    // The call runs in a child process, since the error ends the program. The pattern is matched
    // against what the child wrote to stderr.
    EXPECT_EXIT(Util_ReadFileHeap(Path("missing").c_str(), &data), testing::ExitedWithCode(1),
                "Couldn't read file .*missing");
    EXPECT_EXIT(Util_ReadFileZone(Path("cut").c_str(), &data), testing::ExitedWithCode(1),
                "Couldn't read file .*cut");
    // A directory exists at this path, but its contents cannot be read as a file.
    EXPECT_EXIT(Util_ReadFileHeap(temp.path.c_str(), &data), testing::ExitedWithCode(1),
                "Couldn't read file");
}

// Files read whole have a size limit, for what they unpack to as well:
// refused with the fatal error before the memory is taken.
TEST_F(UtilFiles, FilesBeyondTheSizeLimitAreFatal)
{
    WritePlain("sparse", "");
    // Extending the file leaves a hole in place of data, so it has a size one past the limit
    // without that much being written. truncate needs the file to exist, hence the empty write
    // before it.
    ASSERT_EQ(truncate(Path("sparse").c_str(), (off_t)UTIL_MAX_FILE_SIZE + 1), 0);
    PackFile *pack = Pack_Open(Path("bomb").c_str(), "wp");
    ASSERT_NE(pack, nullptr);
    std::string zeros(1 << 20, 0);
    // The <= writes one megabyte more than the whole megabytes in the limit, so the unpacked size
    // is beyond it for any value. Zeros pack very small, so the size on disk would not give this
    // away.
    for (int i = 0; i <= UTIL_MAX_FILE_SIZE >> 20; i++)
        ASSERT_EQ(Pack_Write(zeros.data(), zeros.size(), pack), zeros.size());
    ASSERT_EQ(Pack_Close(pack), 1);
    GTEST_FLAG_SET(death_test_style, "fast");
    uint8_t *data;
    EXPECT_EXIT(Util_ReadFileHeap(Path("sparse").c_str(), &data), testing::ExitedWithCode(1),
                "Couldn't read file .*sparse");
    EXPECT_EXIT(Util_ReadFileZone(Path("bomb").c_str(), &data), testing::ExitedWithCode(1),
                "Couldn't read file .*bomb");
}

TEST_F(UtilFiles, WriteFileCreatesAndReplaces)
{
    EXPECT_EQ(Util_WriteFile(Path("out").c_str(), "first version", 13), 1);
    EXPECT_EQ(Contents("out"), "first version");
    // The new text is shorter than the old, so bytes left over from "first version" would show.
    EXPECT_EQ(Util_WriteFile(Path("out").c_str(), "second", 6), 1);
    EXPECT_EQ(Contents("out"), "second");
    EXPECT_EQ(Util_WriteFile(Path("out").c_str(), "", 0), 1);
    EXPECT_EQ(Contents("out"), "");
    EXPECT_EQ(FilesInDir(), 1u);
    // A missing directory is not created; the failure is returned, not fatal as it is when
    // reading.
    EXPECT_EQ(Util_WriteFile(Path("no-dir/out").c_str(), "x", 1), 0);
}

// Util_WriteFile in a child process that may write no file past 4 KB;
// returns its result, or -1 when the child did not end normally.
int32_t WriteFileWithSizeLimit(const std::string &path, const std::string &data)
{
    pid_t child = fork();
    if (child == 0) {
        // By default this signal kills the process at the limit. Ignored, it lets the write fail
        // with an error that Util_WriteFile can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered, and only in the child, so the test process can go on
        // writing files of any size.
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips exit handlers and the flushing of stdio buffers copied from the parent,
        // which would print pending test output twice.
        _exit(Util_WriteFile(path.c_str(), data.data(), data.size()));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(UtilFiles, FailedWriteKeepsTheOldFile)
{
    WritePlain("config", "old contents");
    // 64 KB run into the 4 KB limit partway. Had the target been written in place, its old
    // contents would be gone by then.
    EXPECT_EQ(WriteFileWithSizeLimit(Path("config"), std::string(64 * 1024, 'n')), 0);
    EXPECT_EQ(Contents("config"), "old contents");
    EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left behind
}
