// CD audio over track files: the command strings, the track lengths, the
// engine's own looping by the clock, and the mixer's volume lines.
#include "Platform/plat_cdaudio.h"
#include "Platform/plat_clock.h"
#include "audio/mus_cd.h"
#include "audio/sys_mixer.h"
#include "core/m_args.h"
#include "core/sys_timer.h"
#include "fixtures/console_capture.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A silent 16-bit mono WAV file of the given length.
std::vector<uint8_t> SilentWav(int32_t rate, double seconds)
{
    // The product is cut down to whole frames: 11025 Hz for 2.0 s gives 22050 frames, or 44100
    // bytes at two bytes a frame.
    uint32_t frames = (uint32_t)(rate * seconds), bytes = frames * 2;
    std::vector<uint8_t> wav;
    // Writes the lowest size bytes of the value, low byte first, because RIFF fields are
    // little-endian whatever the host's byte order.
    auto put = [&wav](uint32_t value, int size) {
        for (int i = 0; i < size; i++)
            wav.push_back((uint8_t)(value >> (8 * i)));
    };
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the eight bytes up to its own end: 36 more header bytes plus the
    // samples, so 44136 for the two-second track.
    put(36 + bytes, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put(bytes, 4);
    wav.resize(wav.size() + bytes, 0);
    return wav;
}

// FindTrack and Watch are passed as plain function pointers with no context argument, so what they
// share with the fixture has to live at file scope.
std::string trackDir;
std::vector<std::string> commands;
uint32_t nowMs;
// Sleeping only moves nowMs forward, so a test can pass through seconds of playing without waiting
// for them.
const PlatClock testClock = {[] { return nowMs; }, [](uint32_t ms) { nowMs += ms; }};

// Answers 1 with the path when the track's file can be opened. Otherwise it returns 0 and leaves
// path untouched.
int32_t FindTrack(int32_t track, char *path, size_t size)
{
    std::string file = trackDir + "/track" + std::to_string(track) + ".wav";
    if (FILE *f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
        std::snprintf(path, size, "%s", file.c_str());
        return 1;
    }
    return 0;
}

void Watch(const char *command)
{
    commands.push_back(command);
}

class CDAudio : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        trackDir = temp.path;
        // Track 2 is the only file in the directory and lasts two seconds; the tests use tracks 3
        // and 7 as missing ones.
        Wad_WriteBytes(trackDir + "/track2.wav", SilentWav(11025, 2.0));
        PlatCD_SetTrackFinder(FindTrack);
        PlatCD_SetCommandWatcher(Watch);
        commands.clear();
        nowMs = 1000;
        Plat_SetClock(&testClock);
        Sys_ResetClocks();
        Sys_ClockSeconds();  // the clock counts from here
        // Drops what the setup printed, so that a test compares only its own console text.
        TakeConsoleText();
    }
    void TearDown() override
    {
        // The watcher goes first, so nothing that the shutdown sends is recorded.
        PlatCD_SetCommandWatcher(nullptr);
        QU_WinCDShutdown();
        Plat_SetClock(nullptr);
        Sys_ResetClocks();
        TakeConsoleText();
    }
    int32_t Count(const std::string &prefix)
    {
        int32_t n = 0;
        // Counts the commands that begin with the prefix; one shorter than the prefix compares
        // unequal and is not counted.
        for (const std::string &c : commands)
            n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    TempDir temp;
};

} // namespace

TEST_F(CDAudio, CommandStringsAnswerAsADeviceWould)
{
    struct Case {
        const char *command;
        int32_t ok;
        const char *answer;  // or the error
    };
    // The rows run in order against one device, so each depends on the state left by those before
    // it: the same status query fails before the open and succeeds after it. In the play row,
    // 131074 is 2 + (2 << 16), track 2 at second 2, which is the track's end.
    const Case cases[] = {
        {"status mycd length track 2", 0, "The specified device is not open."},
        {"open cdaudio alias mycd", 1, ""},
        {"set mycd time format tmsf", 1, ""},
        {"set mycd time format ms", 0, "Only the time format tmsf is known."},
        {"status mycd length track 2", 1, "00:02"},
        {"status mycd length track 3", 0, "There is no track 3 on the disc."},
        {"status other length track 2", 0, "The specified device is not open."},
        {"play mycd from 2 to 131074", 1, ""},
        {"play mycd from 2 to 3", 0, "Only one track at a time can be played."},
        {"pause mycd", 1, ""},
        {"play mycd", 1, ""},
        {"stop mycd", 1, ""},
        {"eject mycd", 0, "The specified command is not recognized."},
        {"close mycd", 1, ""},
        {"stop mycd", 0, "The specified device is not open."},
    };
    for (const Case &c : cases) {
        // The answer starts as "x", so a row that expects an empty answer also proves that the
        // command cleared the buffer.
        char answer[80] = "x", error[256] = "";
        EXPECT_EQ(PlatCD_Command(c.command, answer, sizeof(answer), error, sizeof(error)), c.ok)
            << c.command;
        EXPECT_STREQ(c.ok ? answer : error, c.answer) << c.command;
    }
}

TEST_F(CDAudio, ALoopingTrackStartsAgainWhenItsLengthHasPassed)
{
    ASSERT_EQ(musdWinCD.gen.init(), 1);
    EXPECT_EQ(musdWinCD.play(2, 1), 2);
    EXPECT_EQ(Count("play mycd from 2 to "), 1);
    // The end position is in TMSF form, with the track in the low byte, then minutes, then
    // seconds: track 2, 0 min, 2 s. The shift binds tighter than the OR.
    EXPECT_EQ(commands.back(), "play mycd from 2 to " + std::to_string(2 | 2 << 16));
    nowMs += 1900;
    musdWinCD.gen.update();
    EXPECT_EQ(Count("play mycd from"), 1);
    nowMs += 200;  // 2.1 s since the start
    musdWinCD.gen.update();
    EXPECT_EQ(Count("play mycd from"), 2);
}

TEST_F(CDAudio, PausingDelaysTheNextRestart)
{
    ASSERT_EQ(musdWinCD.gen.init(), 1);
    musdWinCD.play(2, 1);
    nowMs += 1000;
    musdWinCD.gen.pause(1);
    // Were the pause counted, 21.9 s would have passed at the first update below and the track
    // would restart there. Only 1.0 + 0.9 s of playing count, and the next 0.2 s take it past the
    // two-second length.
    nowMs += 20000;
    musdWinCD.gen.pause(0);
    nowMs += 900;  // 1.9 s of playing
    musdWinCD.gen.update();
    EXPECT_EQ(Count("play mycd from"), 1);
    nowMs += 200;
    musdWinCD.gen.update();
    EXPECT_EQ(Count("play mycd from"), 2);
}

TEST_F(CDAudio, AMissingTrackIsReportedAndDoesNotPlay)
{
    ASSERT_EQ(musdWinCD.gen.init(), 1);
    TakeConsoleText();
    EXPECT_EQ(musdWinCD.play(7, 1), 0);
    EXPECT_EQ(TakeConsoleText(), "QU_WinCD: There is no track 7 on the disc.\n");
    EXPECT_EQ(Count("play mycd from"), 0);
}

TEST_F(CDAudio, StopWithNoTrackSendsNothing)
{
    ASSERT_EQ(musdWinCD.gen.init(), 1);
    // Forgets the commands sent by init, so that an empty list speaks for stop alone.
    commands.clear();
    musdWinCD.gen.stop();
    EXPECT_TRUE(commands.empty());
    musdWinCD.play(2, 0);
    musdWinCD.gen.stop();
    EXPECT_EQ(commands.back(), "stop mycd");
}

TEST(Mixer, VolumesAreHeldToTheLineScale)
{
    Con_SetInitialized();
    ASSERT_EQ(Sys_InitMixer(), 1);
    struct Case {
        int32_t set, got;
        float gain;
    };
    // Values outside 0..255 are held to the nearer end, 300 to 255 and -5 to 0, and the CD gain
    // follows the held value.
    const Case cases[] = {{255, 255, 1.0f}, {0, 0, 0.0f}, {300, 255, 1.0f}, {-5, 0, 0.0f}};
    for (const Case &c : cases) {
        EXPECT_EQ(Sys_MixerControl(MIX_LINE_CD, MIX_SET, MIX_CONTROL_VOLUME, c.set), 0);
        EXPECT_EQ(Sys_MixerGet(MIX_LINE_CD, MIX_GET, MIX_CONTROL_VOLUME), c.got) << c.set;
        EXPECT_FLOAT_EQ(PlatCD_Gain(), c.gain) << c.set;
    }
    // A line or a control that the mixer does not know is answered with -1, as is a request after
    // the shutdown.
    EXPECT_EQ(Sys_MixerControl(2, MIX_GET, MIX_CONTROL_VOLUME, 0), -1);
    EXPECT_EQ(Sys_MixerControl(MIX_LINE_CD, MIX_GET, 1, 0), -1);
    Sys_ShutdownMixer();
    EXPECT_EQ(Sys_MixerGet(MIX_LINE_CD, MIX_GET, MIX_CONTROL_VOLUME), -1);
    // The last row of the table left the CD gain at 0, and the gain outlives the mixer, so it is
    // put back to full for later tests.
    PlatCD_SetGain(1);
    TakeConsoleText();
}

TEST(Mixer, WithNoMixerEveryVolumeIsUnavailable)
{
    Con_SetInitialized();
    const char *argv[] = {"quellmar", "-nomixer"};
    Arg_Startup(2, argv);
    // Init still reports success under -nomixer; the option shows only in the -1 that each later
    // request returns.
    EXPECT_EQ(Sys_InitMixer(), 1);
    EXPECT_EQ(Sys_MixerGet(MIX_LINE_SYNTH, MIX_GET, MIX_CONTROL_VOLUME), -1);
    EXPECT_EQ(Sys_MixerControl(MIX_LINE_SYNTH, MIX_SET, MIX_CONTROL_VOLUME, 10), -1);
    Arg_FreeAll();
    TakeConsoleText();
}
