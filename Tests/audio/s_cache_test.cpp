// The sample cache: damaged WAV and raw sound lumps refused with a message,
// good ones read (an 18-byte fmt chunk too), and the rate and width
// conversions against expected frames.
#include "audio/s_fixture.h"

#include <gtest/gtest.h>

namespace {

// The low byte comes first, as RIFF stores numbers: 11025 (0x2B11) becomes 0x11, 0x2B. The braces
// build the string from two characters, so a zero byte stays part of it.
std::string U16(uint16_t v)
{
    return {(char)(v & 0xFF), (char)(v >> 8)};
}

std::string U32(uint32_t v)
{
    // The low half goes first to keep the whole value little-endian: U32(4) is 04 00 00 00.
    return U16((uint16_t)v) + U16((uint16_t)(v >> 16));
}

// The declared size is separate from the data so that a case can claim more bytes than follow. The
// id must have at least four characters, hence the space in "fmt ". No pad byte is added, so data
// of odd length would need one from the caller.
std::string Chunk(const char *id, const std::string &data, uint32_t declared)
{
    return std::string(id, 4) + U32(declared) + data;
}

std::string Chunk(const char *id, const std::string &data)
{
    return Chunk(id, data, (uint32_t)data.size());
}

std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits)
{
    // This is the 16-byte PCM layout. The byte rate is derived from rate and align, so a case with
    // align 0 also carries a byte rate of 0.
    return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

std::string Riff(const std::string &chunks)
{
    // The RIFF size counts the "WAVE" tag and the chunks, but not the eight bytes before them,
    // hence the 4.
    return "RIFF" + U32((uint32_t)chunks.size() + 4) + "WAVE" + chunks;
}

const std::string frames8 = "\x10\x20\x30\x40";
const std::string goodFmt = Fmt(1, 1, 11025, 1, 8);

struct DamagedLump {
    const char *what;
    std::string lump;
    const char *message;  // part of the refusal
};

class SampleCache : public SoundTest {};

TEST_F(SampleCache, DamagedWavAndRawLumpsAreRefusedWithAMessage)
{
    // Sizes decide several rows: align 1 is too small for 16 bits, which need 2; cutting the fmt
    // chunk to 12 bytes drops align and bits; and the raw lump that claims 5 frames holds 4.
    const DamagedLump cases[] = {
        {"block align 0", Riff(Chunk("fmt ", Fmt(1, 1, 11025, 0, 8)) + Chunk("data", frames8)),
         "Bad block align"},
        {"block align below the width",
         Riff(Chunk("fmt ", Fmt(1, 1, 11025, 1, 16)) + Chunk("data", frames8)), "Bad block align"},
        {"rate 0", Riff(Chunk("fmt ", Fmt(1, 1, 0, 1, 8)) + Chunk("data", frames8)),
         "Bad sample rate"},
        {"short fmt chunk", Riff(Chunk("fmt ", goodFmt.substr(0, 12)) + Chunk("data", frames8)),
         "Short fmt chunk"},
        {"fmt chunk past the end", Riff(Chunk("fmt ", goodFmt, 400)), "past the end"},
        {"data chunk past the end", Riff(Chunk("fmt ", goodFmt) + Chunk("data", frames8, 5000)),
         "past the end"},
        {"zero frames", Riff(Chunk("fmt ", goodFmt) + Chunk("data", "")), "No sample frames"},
        {"data before fmt", Riff(Chunk("data", frames8) + Chunk("fmt ", goodFmt)), "Malformed"},
        {"stereo", Riff(Chunk("fmt ", Fmt(1, 2, 11025, 2, 8)) + Chunk("data", frames8)),
         "Too many channels"},
        {"24 bits", Riff(Chunk("fmt ", Fmt(1, 1, 11025, 3, 24)) + Chunk("data", frames8)),
         "Not a 8/16 bit"},
        {"not PCM", Riff(Chunk("fmt ", Fmt(3, 1, 11025, 4, 32)) + Chunk("data", frames8)),
         "Unsupported format"},
        {"raw: short header", std::string("\x03\x00\x11", 3), "too short"},
        {"raw: rate 0", RawLump(0, 4, frames8), "sample rate 0"},
        {"raw: zero frames", RawLump(11025, 0, frames8), "no frames"},
        {"raw: frames past the end", RawLump(11025, 5, frames8), "ends before its frames"},
    };
    std::vector<WadLump> lumps;
    std::vector<SoundRow> rows;
    for (size_t i = 0; i < std::size(cases); i++) {
        lumps.push_back({"DSBAD" + std::to_string(i), cases[i].lump});
        // The lump stays null here because a pointer to a name in the growing vector would not
        // survive its reallocation. LoadSounds then gives the entry an empty name and lump -1.
        rows.push_back({cases[i].what, nullptr, 0, 0, 0});
    }
    LoadSounds(lumps, rows);
    for (size_t i = 0; i < std::size(cases); i++) {
        // Entry 0 of the table is no case, so case i sits at i + 1. Nine bytes hold an
        // eight-character lump name and its terminator.
        std::snprintf(infos[i + 1].lumpName, 9, "%s", lumps[i].name.c_str());
        infos[i + 1].lump = W_CheckNumForName(lumps[i].name.c_str());
    }
    StartEffects({"-dummy"});
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].what);
        // Drops earlier console text, so that a match below comes from this lump alone.
        TakeConsoleText();
        testing::internal::CaptureStdout();
        SoundSample *sample = Sfx_Cache((int32_t)i + 1);
        std::string text = testing::internal::GetCapturedStdout() + TakeConsoleText();
        EXPECT_EQ(sample, nullptr);
        EXPECT_NE(text.find(cases[i].message), std::string::npos) << text;
    }
    // Starts at -1 so that a count left unwritten cannot pass for the expected 0.
    int32_t count = -1;
    Sfx_GetCacheInfo(nullptr, &count);
    EXPECT_EQ(count, 0);
    // A lump that is not RIFF WAVE counts as a raw lump; a WAV file must be one.
    for (const std::string &image : {std::string("RIFX"), "RIFF" + U32(4) + "WAVX"}) {
        int32_t bits, rate, frames;
        // The first image is just four bytes long; the second has the right RIFF tag but the wrong
        // form type.
        EXPECT_EQ(WAV_MemoryLoad(image.data(), image.size(), &bits, &rate, &frames), nullptr);
        EXPECT_NE(TakeConsoleText().find("WAV_MemoryLoad: Not"), std::string::npos);
    }
}

TEST_F(SampleCache, GoodLumpsAreReadAndKept)
{
    // The two extra bytes are an extension size of 0, which makes the chunk 18 bytes long.
    std::string fmt18 = Fmt(1, 1, 22050, 2, 16) + U16(0);
    // The raw lump has four bytes beyond its declared frames, and the WAV has a LIST chunk that
    // must be skipped to reach the data.
    LoadSounds({{"DSRAW", RawLump(11025, 4, frames8 + "tail")},
                {"DSWAV", Riff(Chunk("fmt ", fmt18) + Chunk("LIST", "xx") +
                                Chunk("data", std::string("\x01\x00\xff\xff", 4)))}},
               {{"raw", "DSRAW", 0, 0, 0}, {"wav", "DSWAV", 0, 0, 0}});
    StartEffects({"-dummy"});
    const SoundSample *raw = Sfx_Cache(1);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->numSamples, 4);  // the frame count, not the lump's length
    EXPECT_EQ(raw->rate, 11025);
    EXPECT_EQ(std::string((const char *)raw->data, 4), frames8);
    const SoundSample *wav = Sfx_Cache(2);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->bytes, 2);
    EXPECT_EQ(wav->numSamples, 2);
    EXPECT_EQ(wav->rate, 22050);  // above the output rate: kept
    // A second request returns the same pointer, so the sample was kept and not loaded again.
    EXPECT_EQ(Sfx_Cache(1), raw);
    EXPECT_EQ(Sfx_GetSoundLength(2), 0);  // 2 frames at 22050 Hz
    // 4 frames at 11025 Hz last about 0.36 ms, which comes out as 0.
    EXPECT_EQ(Sfx_GetSoundLength(1), 0);
}

struct Conversion {
    int32_t bits, rate;
    std::vector<int32_t> frames;  // signed 16-bit or unsigned 8-bit values
};

TEST_F(SampleCache, EightBitSamplesConvertToTheOutputFormat)
{
    // Going to 16 bits, 0xFF becomes (255 - 128) * 256 = 32512. Going up in rate, new frames lie
    // evenly between neighbours: at 22050 Hz (128 + 255) / 2 gives 0xBF, at 44100 Hz the step is
    // 32512 / 4 = 8128. The last frame has no successor and is repeated.
    const Conversion cases[] = {
        {8, 11025, {0x80, 0xFF}},
        {16, 11025, {0, 32512}},
        {8, 22050, {0x80, 0xBF, 0xFF, 0xFF}},
        {16, 22050, {0, 16256, 32512, 32512}},
        {16, 44100, {0, 8128, 16256, 24384, 32512, 32512, 32512, 32512}},
    };
    uint8_t data[2] = {0x80, 0xFF};
    for (const Conversion &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.rate) + " Hz");
        // The output format is set directly in the globals, as no driver is started here.
        sfxBits = c.bits;
        sfxRate = c.rate;
        // Size and frame count are both 2, at one byte per frame; the 3 is the group checked
        // below.
        SoundSample source = {7, data, 2, 2, 1, 11025, 3};
        SampleCacheNode *node = Sfx_CacheInsert(&source);
        ASSERT_NE(node, nullptr);
        const SoundSample &out = node->sample;
        EXPECT_EQ(out.rate, c.rate);
        EXPECT_EQ(out.group, 3);
        ASSERT_EQ(out.numSamples, (int32_t)c.frames.size());
        ASSERT_EQ(out.size, out.numSamples * c.bits / 8);
        for (int32_t i = 0; i < out.numSamples; i++) {
            const uint8_t *at = (const uint8_t *)out.data + i * out.bytes;
            // 16-bit frames are joined low byte first, and the cast restores the sign.
            int32_t value = out.bytes == 1 ? at[0] : (int16_t)(at[0] | at[1] << 8);
            EXPECT_EQ(value, c.frames[(size_t)i]) << "frame " << i;
        }
        std::free(out.data);
        std::free(node);
        Sfx_ClearCache();
    }
    // The fixture does not reset these globals, so they are set for the tests that run afterwards.
    sfxBits = 8;
    sfxRate = 11025;
}

}  // namespace
