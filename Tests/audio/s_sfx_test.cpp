// Channels on the dummy driver: which channel each request takes by format,
// priority and per-sound limit in a full array; the dummy driver's play
// time, repeat and reload; and the driver choice by the command line.
#include "audio/s_driver.h"
#include "audio/s_fixture.h"

#include <gtest/gtest.h>

namespace {

class Channels : public SoundTest {
protected:
    // Sounds a (no limit), b (one channel), c (two channels), 8-bit 11025 Hz.
    void SetUpSounds()
    {
        std::string frames(11025, '\x90');
        LoadSounds({{"DSA", RawLump(11025, 11025, frames)},
                    {"DSB", RawLump(11025, 11025, frames)},
                    {"DSC", RawLump(11025, 11025, frames)}},
                   {{"a", "DSA", 0, 0, 0}, {"b", "DSB", 1, 0, 0}, {"c", "DSC", 2, 0, 0}});
    }
    // Each channel: '-' when not playing, else the sound's letter and the
    // volume in hundredths.
    std::string Layout()
    {
        std::string text;
        for (int32_t i = 0; i < Sfx_ChannelCount(); i++) {
            const SoundChannel *ch = Sfx_Channel(i);
            if (!text.empty())
                text += ' ';
            if (!ch->buffer || !(ch->buffer->flags & SFXBF_PLAYING))
                text += '-';
            else
                text += (char)('a' + ch->buffer->sample->id - 1) +
                        std::to_string((int)(ch->volume * 100 + 0.5f));
        }
        return text;
    }
};

struct Request {
    char sound;
    float volume;
    int32_t started;
    const char *layout;  // after the request
};

TEST_F(Channels, RequestsTakeChannelsByFormatPriorityAndLimit)
{
    SetUpSounds();
    StartEffects({"-dummy", "-sfxchan", "4"});
    const Request requests[] = {
        {'a', 0.6f, 1, "a60 - - -"},
        {'a', 0.6f, 1, "a60 a60 - -"},
        {'b', 0.9f, 1, "a60 a60 b90 -"},
        {'b', 0.8f, 0, "a60 a60 b90 -"},     // its one channel plays a stronger b
        {'b', 1.0f, 1, "a60 a60 b100 -"},    // the weaker b makes way, on its channel
        {'c', 0.3f, 1, "a60 a60 b100 c30"},
        {'c', 0.2f, 0, "a60 a60 b100 c30"},  // full, and every channel outranks it
        {'c', 0.65f, 1, "a60 a60 b100 c65"}, // the weakest channel is taken
        {'a', 0.7f, 1, "a60 a70 b100 c65"},  // of two equal ones, the later
        {'c', 0.9f, 1, "c90 a70 b100 c65"},  // second c: the weakest, a60, goes
        {'c', 0.95f, 1, "c90 a70 b100 c95"}, // third c: the weaker c makes way
    };
    for (const Request &r : requests) {
        SCOPED_TRACE(std::string(1, r.sound) + " at " + std::to_string(r.volume));
        SoundSample *sample = Sfx_Cache(r.sound - 'a' + 1);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(Sfx_StartSound(sample, r.volume, 1, nullptr, nullptr, 0), r.started);
        EXPECT_EQ(Layout(), r.layout);
    }
    EXPECT_EQ(Sfx_CountPlaying(3), 2);
    EXPECT_EQ(Sfx_StopSound(3, nullptr), 2);
    EXPECT_EQ(Layout(), "- a70 b100 -");
    EXPECT_EQ(Sfx_StopSound(0, nullptr), 2);
    EXPECT_EQ(Layout(), "- - - -");
}

TEST_F(Channels, ChannelCountComesFromTheCommandLine)
{
    const struct {
        const char *words;
        int32_t count;
    } cases[] = {{"0", 1}, {"100", 64}, {"0x10", 16}, {"010", 8}};
    SetUpSounds();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        StartEffects({"-dummy", "-sfxchan", c.words});
        EXPECT_EQ(Sfx_ChannelCount(), c.count);
        StopEffects();
    }
}

TEST_F(Channels, ADontStopSoundLosesItsEmitterInsteadOfStopping)
{
    SetUpSounds();
    StartEffects({"-dummy", "-sfxchan", "2"});
    Mobj emitter = {};
    float point[3] = {0, 0, 0};
    EXPECT_EQ(Sfx_StartSound(Sfx_Cache(1), 1, 1, &emitter, point, SF_DONT_STOP), 1);
    EXPECT_EQ(Sfx_StartSound(Sfx_Cache(2), 1, 1, &emitter, point, 0), 1);
    EXPECT_EQ(Sfx_StopSound(0, &emitter), 1);
    EXPECT_EQ(Layout(), "a100 -");
    const SoundChannel *kept = Sfx_Channel(0);
    EXPECT_EQ(kept->emitter, nullptr);
    EXPECT_EQ(kept->flags & (SFXCF_NO_ORIGIN | SFXCF_NO_UPDATE), SFXCF_NO_ORIGIN | SFXCF_NO_UPDATE);
}

TEST_F(Channels, TheDummyDriverKeepsRealPlayTimes)
{
    SoundDriver &d = sfxdDummy;
    ASSERT_EQ(d.QS_Init(), 1);
    std::vector<uint8_t> frames(11025, 0x80);
    SoundSample second = {1, frames.data(), 11025, 11025, 1, 11025, 0};
    SoundBuffer *buffer = d.QS_CreateBuffer(0, 8, 11025);
    d.QS_Play(buffer);
    EXPECT_EQ(buffer->flags & SFXBF_PLAYING, 0);  // nothing loaded
    d.QS_Load(buffer, &second);
    d.QS_Set(buffer, SFXBP_FREQUENCY, 2);
    EXPECT_EQ(buffer->freq, 22050);
    d.QS_Play(buffer);
    Advance(499);
    d.QS_Refresh(buffer);
    EXPECT_TRUE(buffer->flags & SFXBF_PLAYING);
    Advance(1);
    d.QS_Refresh(buffer);
    EXPECT_EQ(buffer->flags & (SFXBF_PLAYING | SFXBF_RELOAD), SFXBF_RELOAD);

    d.QS_Play(buffer);  // from the start again
    EXPECT_EQ(buffer->endTime, Sys_RealMilliseconds() + 500);
    buffer->flags |= SFXBF_REPEAT;
    Advance(5000);
    d.QS_Refresh(buffer);
    EXPECT_TRUE(buffer->flags & SFXBF_PLAYING);
    d.QS_Reset(buffer);
    EXPECT_EQ(buffer->sample, nullptr);
    int32_t flags = buffer->flags;
    d.QS_Play(buffer);
    EXPECT_EQ(buffer->flags, flags);
    d.QS_DestroyBuffer(buffer);
    d.QS_Shutdown();
}

TEST_F(Channels, AMissingDriverPlugInLeavesEffectsOff)
{
    const char *words[] = {"quellmar", "-a3d"};
    Arg_Startup(2, words);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Sfx_Init(), 0);
    testing::internal::GetCapturedStdout();
    Arg_FreeAll();
    EXPECT_EQ(sfxAvail, 0);
    std::string text = TakeConsoleText();
    EXPECT_NE(text.find("QS_Load: Loading of qsA3D.so failed"), std::string::npos) << text;
    EXPECT_NE(text.find("Sfx_Init: Driver init failed. Sfx is disabled."), std::string::npos);
}

}  // namespace
