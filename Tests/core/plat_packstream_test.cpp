// Packed streams: round trips by blocks and bytes, refusal of other files,
// and clean failures on truncated, corrupt and unwritable streams.
#include "Platform/plat_packstream.h"

#include "fixtures/test_files.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The tests write packed files, read them back and damage them on the way. Data passes through
// Pack_Open, then byte or block calls, then Pack_Close, whose result says whether the whole stream
// was good. Writing and reading cut the data at different places, so equal bytes also show that
// the size of a call does not matter. Failed streams are followed through Pack_Error, Pack_Eof and
// the close, which have to agree.
typedef std::vector<uint8_t> Bytes;

class PackStream : public testing::Test {
protected:
    std::string Path(const char *name) const { return temp.File(name); }
    TempDir temp;
};

Bytes RandomBytes(size_t size)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. Noise hardly
    // packs, which keeps the packed file about as large as the data.
    std::mt19937 random(1234);
    Bytes bytes(size);
    for (uint8_t &b : bytes)
        b = (uint8_t)random();
    return bytes;
}

void WriteRaw(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// Writes the data with single bytes and blocks of changing sizes.
void WritePacked(const std::string &path, const Bytes &data)
{
    PackFile *pack = Pack_Open(path.c_str(), "wp");
    ASSERT_NE(pack, nullptr);
    const size_t blocks[] = {1, 3, 1000, 70000};
    size_t at = 0;
    // Even turns write one byte and odd turns a block; turn / 2 % 4 steps through the sizes, so
    // turn 7 is the first to write 70000. Empty data skips the loop and leaves a stream that was
    // only opened and closed.
    for (int turn = 0; at < data.size(); turn++) {
        if (turn % 2 == 0) {
            ASSERT_EQ(Pack_PutC(data[at++], pack), 1);
            continue;
        }
        // The last block is cut to what remains.
        size_t count = std::min(blocks[turn / 2 % 4], data.size() - at);
        ASSERT_EQ(Pack_Write(&data[at], count, pack), count);
        at += count;
    }
    EXPECT_EQ(Pack_Close(pack), 1);
}

// Reads a stream to its end with single bytes and blocks of changing sizes.
Bytes ReadPacked(PackFile *pack)
{
    const size_t blocks[] = {2, 777, 40000, 1};
    Bytes data;
    // The end shows only once a read has come up short, so the last turn may bring nothing. A
    // failed read sets it too, which ends the loop on damaged files.
    for (int turn = 0; !Pack_Eof(pack); turn++) {
        if (turn % 2 == 0) {
            int32_t c = Pack_GetC(pack);
            // -1 marks the end or an error and is not data.
            if (c >= 0)
                data.push_back((uint8_t)c);
            continue;
        }
        Bytes block(blocks[turn / 2 % 4]);
        size_t got = Pack_Read(block.data(), block.size(), pack);
        data.insert(data.end(), block.begin(), block.begin() + (ptrdiff_t)got);
    }
    return data;
}

} // namespace

TEST_F(PackStream, RoundTripsEverySize)
{
    // 1 MB of noise is far past the 16 KB file buffer and the 32 KB window.
    for (size_t size : {0, 1, 5, 1 << 20}) {
        Bytes data = RandomBytes(size);
        std::string path = Path("round.pk");
        WritePacked(path, data);

        PackFile *pack = Pack_Open(path.c_str(), "rp");
        ASSERT_NE(pack, nullptr) << size;
        EXPECT_EQ(ReadPacked(pack), data) << size;
        EXPECT_EQ(Pack_Error(pack), 0) << size;
        // At the end, further reads keep giving nothing and do not turn into an error.
        EXPECT_EQ(Pack_GetC(pack), -1);
        uint8_t byte;
        EXPECT_EQ(Pack_Read(&byte, 1, pack), 0u);
        EXPECT_EQ(Pack_Close(pack), 1);
    }
}

TEST_F(PackStream, EndIsReportedOnlyAfterAShortRead)
{
    Bytes data = {'a', 'b', 'c'};
    WritePacked(Path("abc.pk"), data);
    PackFile *pack = Pack_Open(Path("abc.pk").c_str(), "rp");
    ASSERT_NE(pack, nullptr);
    uint8_t block[3];
    // The read takes exactly what is there, so the stream has not yet met its end. Only the next
    // call finds nothing and sets the flag, still without an error.
    EXPECT_EQ(Pack_Read(block, 3, pack), 3u);
    EXPECT_EQ(Pack_Eof(pack), 0);
    EXPECT_EQ(Pack_GetC(pack), -1);
    EXPECT_EQ(Pack_Eof(pack), 1);
    EXPECT_EQ(Pack_Error(pack), 0);
    Pack_Close(pack);
}

TEST_F(PackStream, OtherFilesAreRefused)
{
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"plain", "plain text, no header"},
        {"empty", ""},
        {"short", "QXP"},
        {"magic-only", "QXPK"},
        {"version", std::string("QXPK\x02", 5) + "data"},
    };
    // Opening already checks the header: the four letters alone are not enough, and a 2 as the
    // fifth byte is refused. A missing file gives the same null.
    for (const Case &c : cases) {
        WriteRaw(Path(c.name), Bytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(Pack_Open(Path(c.name).c_str(), "rp"), nullptr) << c.name;
    }
    EXPECT_EQ(Pack_Open(Path("missing").c_str(), "rp"), nullptr);
    EXPECT_EQ(Pack_Open(Path("missing-dir/x").c_str(), "wp"), nullptr);
    for (const char *mode : {"r", "rb", "w", "rpx", ""})
        EXPECT_EQ(Pack_Open(Path("plain").c_str(), mode), nullptr) << mode;
}

TEST_F(PackStream, TruncatedStreamFailsCleanly)
{
    Bytes data = RandomBytes(100000);
    WritePacked(Path("whole.pk"), data);
    Bytes packed = ReadWholeFileBytes(Path("whole.pk"));
    // 5 bytes are the header alone, which still opens; 6 add a single byte of packed data. The
    // last cut loses just the final byte, and that has to fail as well.
    for (size_t cut : {(size_t)5, (size_t)6, packed.size() / 2, packed.size() - 1}) {
        WriteRaw(Path("cut.pk"), Bytes(packed.begin(), packed.begin() + (ptrdiff_t)cut));
        PackFile *pack = Pack_Open(Path("cut.pk").c_str(), "rp");
        ASSERT_NE(pack, nullptr) << cut;
        // The buffer is 10 longer than the data, so the read cannot be satisfied before it meets
        // the damaged end.
        Bytes got(data.size() + 10);
        size_t count = Pack_Read(got.data(), got.size(), pack);
        ASSERT_LE(count, data.size()) << cut;
        // What was unpacked before the failure is still handed out, and it has to be a true
        // beginning of the data.
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + (ptrdiff_t)count, data.begin())) << cut;
        EXPECT_EQ(Pack_Error(pack), 1) << cut;
        EXPECT_EQ(Pack_Eof(pack), 1) << cut;
        EXPECT_EQ(Pack_GetC(pack), -1) << cut;
        EXPECT_EQ(Pack_Close(pack), 0) << cut;
    }
}

TEST_F(PackStream, CorruptStreamFails)
{
    Bytes data = RandomBytes(50000);
    WritePacked(Path("whole.pk"), data);
    Bytes packed = ReadWholeFileBytes(Path("whole.pk"));

    Bytes flipped = packed;
    flipped[flipped.size() / 2] ^= 0x55;
    // All the data here is intact, but one byte follows the end of the stream, and this counts as
    // damage too.
    Bytes trailing = packed;
    trailing.push_back('x');
    for (const Bytes *bad : {&flipped, &trailing}) {
        WriteRaw(Path("bad.pk"), *bad);
        PackFile *pack = Pack_Open(Path("bad.pk").c_str(), "rp");
        ASSERT_NE(pack, nullptr);
        // Only the header is checked when opening, so the stream has to be read to its end before
        // the damage shows. What it returned does not matter.
        ReadPacked(pack);
        EXPECT_EQ(Pack_Error(pack), 1);
        EXPECT_EQ(Pack_Close(pack), 0);
    }
}

TEST_F(PackStream, WriteFailureIsReportedAtClose)
{
    // On Linux this device accepts an open but fails every write as if the disk were full.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    PackFile *pack = Pack_Open("/dev/full", "wp");
    ASSERT_NE(pack, nullptr);
    Bytes data = RandomBytes(100000);
    // The result is not checked, since buffered data may fail only later. The close has to report
    // it in either case.
    Pack_Write(data.data(), data.size(), pack);
    EXPECT_EQ(Pack_Close(pack), 0);
}
