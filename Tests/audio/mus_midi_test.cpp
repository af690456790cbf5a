// MUS songs into MIDI stream events, the stream buffers, looping, and the
// synthesizer line.
#include "Platform/plat_midi.h"
#include "Platform/plat_music.h"
#include "audio/mus_midi.h"
#include "audio/sys_mixer.h"
#include "console/con_print.h"
#include "core/m_args.h"
#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A MUS song: the header with the score right after it.
std::vector<uint8_t> MusSong(const std::vector<uint8_t> &score)
{
    // Bytes 4 and 5 take the low 16 bits of the score length and bytes 6 and 7 the score's offset,
    // 16, each low byte first.
    std::vector<uint8_t> song = {'M', 'U', 'S', 0x1A, (uint8_t)score.size(),
                                 (uint8_t)(score.size() >> 8), 16, 0};
    song.resize(16, 0);
    song.insert(song.end(), score.begin(), score.end());
    return song;
}

uint32_t Short(uint32_t status, uint32_t data1, uint32_t data2 = 0)
{
    // Packs a short MIDI message with the status in the low byte: Short(0x90, 60, 64) is 0x403C90.
    return status | data1 << 8 | data2 << 16;
}

// The top byte marks a tempo event and the low 24 bits give microseconds per quarter note. At one
// second a quarter and 140 ticks a quarter, a tick lasts 1/140 s. Every converted song begins with
// this event.
const MusMidiEvent tempoEvent = {0, 1u << 24 | 1000000};

int32_t Collect(const MusMidiEvent &event, void *context)
{
    static_cast<std::vector<MusMidiEvent> *>(context)->push_back(event);
    return 1;
}

std::vector<MusMidiEvent> Convert(const std::vector<uint8_t> &song, int32_t doubleVolume,
                                  int32_t *ok = nullptr)
{
    std::vector<MusMidiEvent> events;
    int32_t result = MUS_ConvertSong(song.data(), song.size(), doubleVolume, Collect, &events);
    if (ok)
        *ok = result;
    return events;
}

void ExpectEvents(const std::vector<MusMidiEvent> &got, const std::vector<MusMidiEvent> &want)
{
    // A difference in size ends this helper before the loop could index past the shorter list; the
    // calling test itself goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].delta, want[i].delta) << "event " << i;
        EXPECT_EQ(got[i].event, want[i].event) << "event " << i << std::hex << " " << got[i].event;
    }
}

class MusConvert : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        TakeConsoleText();
    }
    void TearDown() override { TakeConsoleText(); }
};

} // namespace

TEST_F(MusConvert, EveryEventKindBecomesItsMidiEvent)
{
    // In an event byte the low four bits are the channel, the next three the kind, and the top bit
    // says that a delay follows the event. Delays carry seven bits a byte, with the top bit set
    // when more follow: 0x81, 0 is 1 * 128 + 0 = 128 ticks. A note byte with its top bit set is
    // followed by a volume, which the channel remembers.
    const std::vector<uint8_t> score = {
        0x10, 60,                      // ch 0 play note, no volume: 64
        0x90, 0x80 | 62, 100, 0x81, 0, // ch 0 play note at volume 100, then 128 ticks
        0x0F, 60,                      // ch 15 (drums) release: MIDI ch 9
        0x29, 128,                     // ch 9 pitch wheel centred: MIDI ch 15
        0x41, 0, 5,                    // ch 1 program change
        0x41, 3, 90,                   // ch 1 volume controller
        0xB2, 11, 10,                  // ch 2 all notes off, then 10 ticks
        0x10, 61,                      // ch 0 play note: the channel's last volume
        0x60,                          // score end
        0x10, 70,                      // never read
    };
    int32_t ok;
    std::vector<MusMidiEvent> events = Convert(MusSong(score), 0, &ok);
    EXPECT_EQ(ok, 1);
    // A delay becomes the delta of the event after it, so the 128 ticks stand at the drum release.
    // The pitch wheel's 128 is scaled by 64 to MIDI's centre, 8192, which splits into the
    // seven-bit halves 0 and 64.
    ExpectEvents(events, {
                             tempoEvent,
                             {0, Short(0x90, 60, 64)},
                             {0, Short(0x90, 62, 100)},
                             {128, Short(0x89, 60)},
                             {0, Short(0xEF, 0, 64)},
                             {0, Short(0xC1, 5)},
                             {0, Short(0xB1, 7, 90)},
                             {0, Short(0xB2, 123)},
                             {10, Short(0x90, 61, 100)},
                         });
    EXPECT_EQ(TakeConsoleText(), "");
}

TEST_F(MusConvert, ControllersFollowThePublishedTable)
{
    const uint8_t midi[16] = {0, 0, 1, 7, 10, 11, 91, 93, 64, 67, 120, 123, 126, 127, 121, 0};
    // Controller 0 is left out because it is the program change, which becomes a different kind of
    // MIDI message.
    for (uint8_t k = 1; k < 16; k++) {
        std::vector<MusMidiEvent> events = Convert(MusSong({0x43, k, 33, 0x60}), 0);
        ASSERT_EQ(events.size(), 2u) << "controller " << (int)k;
        EXPECT_EQ(events[1].event, Short(0xB3, midi[k], 33)) << "controller " << (int)k;
    }
}

TEST_F(MusConvert, DoubledVolumesStopAt127)
{
    // With doubling on, 100 becomes 200 and is held to 127, while 50 becomes 100.
    std::vector<MusMidiEvent> events =
        Convert(MusSong({0x10, 0x80 | 60, 100, 0x10, 0x80 | 61, 50, 0x60}), 1);
    ExpectEvents(events, {tempoEvent, {0, Short(0x90, 60, 127)}, {0, Short(0x90, 61, 100)}});
}

TEST_F(MusConvert, DamagedSongsStopWithAMessage)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> song;
        const char *message;
    };
    const char *shortHeader = "MUS_SongPlayer: The song is too short for its header.\n";
    const char *cut = "MUS_SongPlayer: The song ends before its score does.\n";
    std::vector<uint8_t> pastEnd = MusSong({0x60});
    // Moves the score's offset to 200 in a song of only 17 bytes.
    pastEnd[6] = 200;
    // The "cut" rows each run out at a different read: the note, its volume, the second byte of a
    // delay whose first byte promised more, and the next event.
    const Case cases[] = {
        {"header cut", {'M', 'U', 'S', 0x1A, 0}, shortHeader},
        {"score past the end", pastEnd, shortHeader},
        {"event 5", MusSong({0x50, 1, 0x60}), "MUS_SongPlayer: Unknown MUS event 5.\n"},
        {"event 7", MusSong({0x70, 0x60}), "MUS_SongPlayer: Unknown MUS event 7.\n"},
        {"controller 16", MusSong({0x40, 16, 1, 0x60}), "MUS_SongPlayer: Unknown MUS controller 16.\n"},
        {"system event 200", MusSong({0x30, 200, 0x60}),
         "MUS_SongPlayer: Unknown MUS controller 200.\n"},
        {"note cut", MusSong({0x10}), cut},
        {"volume cut", MusSong({0x10, 0x80 | 60}), cut},
        {"delay cut", MusSong({0x80, 60, 0x81}), cut},
        {"no score end", MusSong({0x00, 60}), cut},
    };
    for (const Case &c : cases) {
        int32_t ok = 1;
        Convert(c.song, 0, &ok);
        EXPECT_EQ(ok, 0) << c.what;
        EXPECT_EQ(TakeConsoleText(), c.message) << c.what;
    }
}

//===========================================================================
// The interface, rendered by hand
//===========================================================================

namespace {

struct SentMessage {
    uint32_t message;
    uint64_t frame;
};

std::vector<SentMessage> sent;

void RecordMessage(uint32_t message, uint64_t frame)
{
    sent.push_back({message, frame});
}

std::vector<SentMessage> NotesOn()
{
    std::vector<SentMessage> notes;
    for (const SentMessage &m : sent) {
        if ((m.message & 0xF0) == 0x90)
            notes.push_back(m);
    }
    return notes;
}

// One tick is 1/140 s: 315 frames of the output.
const uint64_t framesPerTick = MUSIC_OUTPUT_RATE / MUS_TICKS_PER_QUARTER;

class MusInterfaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        Sys_InitMixer();
        // The shared device is started before the MUS interface that plays through it; a failure
        // of either ends the setup.
        ASSERT_EQ(musdWin.init(), 1);
        ASSERT_EQ(musdWinMus.gen.init(), 1);
        PlatMusic_SetSource(nullptr);  // the test renders
        sent.clear();
        PlatMidi_SetSink(RecordMessage);
        start = Render(1);
        TakeConsoleText();
    }
    void TearDown() override
    {
        // The sink is removed first, so that messages sent by the shutdown are not recorded.
        PlatMidi_SetSink(nullptr);
        musdWin.shutdown();
        Sys_ShutdownMixer();
        TakeConsoleText();
    }
    // Renders frames (a silent buffer); the frame count reached.
    uint64_t Render(uint64_t frames)
    {
        std::vector<int16_t> out(2048 * 2);
        while (frames) {
            // Works in runs of at most 2048 frames, the size of the buffer: 5000 frames go as
            // 2048, 2048 and 904.
            int32_t run = (int32_t)std::min<uint64_t>(frames, 2048);
            std::fill(out.begin(), out.end(), 0);
            PlatMidi_Render(out.data(), run);
            frames -= run;
            // This count has to agree with the frame numbers given to the sink, because the tests
            // measure note times against it.
            rendered += run;
        }
        return rendered;
    }
    void Play(const std::vector<uint8_t> &song, int32_t looped)
    {
        // The interface provides the song's memory, so the test fills it and frees nothing.
        void *buffer = musdWinMus.songBuffer((int32_t)song.size());
        std::memcpy(buffer, song.data(), song.size());
        // Cleared before play, so that messages sent while the song starts are kept.
        sent.clear();
        ASSERT_EQ(musdWinMus.play(looped), 1);
        at = rendered;
    }
    uint64_t rendered = 0, start = 0, at = 0;
};

// Two notes 140 ticks (one second) apart, then a rest of 70 ticks.
const std::vector<uint8_t> twoNotes = {0x90, 60, 0x81, 0x0C, 0x90, 62, 70, 0x60};

} // namespace

TEST_F(MusInterfaceTest, NotesPlayAtTheirTicks)
{
    Play(MusSong(twoNotes), 0);
    Render(3 * MUSIC_OUTPUT_RATE);
    std::vector<SentMessage> notes = NotesOn();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].frame, at);
    // The delay 0x81, 0x0C is 140 ticks, and 140 * 315 is 44100 frames, one second; a frame either
    // way is allowed for rounding.
    EXPECT_NEAR((double)(notes[1].frame - at), 140.0 * framesPerTick, 1.0);
}

TEST_F(MusInterfaceTest, ALoopingSongStartsAgainAfterItsLastBuffer)
{
    Play(MusSong(twoNotes), 1);
    Render(5 * MUSIC_OUTPUT_RATE);
    std::vector<SentMessage> notes = NotesOn();
    ASSERT_GE(notes.size(), 4u);
    // The second pass begins with the last event: the delay before the
    // score's end belongs to no event.
    EXPECT_NEAR((double)(notes[2].frame - at), 140.0 * framesPerTick, 1.0);
    EXPECT_EQ(notes[2].message, notes[0].message);
    // The restart reset the output: every pitch wheel centred before it.
    size_t centred = 0;
    // The mask drops the channel, leaving a pitch wheel message with the data bytes 0 and 64, the
    // centre. Only frames after the start count, which keeps out the messages of the first start;
    // a reset sends one for each of the 16 channels.
    for (const SentMessage &m : sent)
        centred += m.frame > at && (m.message & 0xFFFFF0) == 0x4000E0;
    EXPECT_GE(centred, 16u);
}

TEST_F(MusInterfaceTest, ASongPlayedOnceIsNotQueuedAgain)
{
    Play(MusSong(twoNotes), 0);
    // Six seconds are far more than the song's 1.5, so a second pass would show as extra notes.
    Render(6 * MUSIC_OUTPUT_RATE);
    EXPECT_EQ(NotesOn().size(), 2u);
}

TEST_F(MusInterfaceTest, StoppingEndsTheSong)
{
    Play(MusSong(twoNotes), 1);
    // Half a second falls between the two notes, so a song still running would play its second
    // note in the time rendered below.
    Render(MUSIC_OUTPUT_RATE / 2);
    musdWinMus.gen.stop();
    sent.clear();
    Render(3 * MUSIC_OUTPUT_RATE);
    EXPECT_TRUE(NotesOn().empty());
}

TEST_F(MusInterfaceTest, ALongSongIsCutAfterEightFullBuffers)
{
    std::vector<uint8_t> score;
    // No event here has a delay, so all the notes are due at once and rendering two frames is
    // enough to send them.
    for (int i = 0; i < 50000; i++) {
        score.push_back(0x10);
        score.push_back(60);
    }
    score.push_back(0x60);
    // The score is 100001 bytes long, and the header's 16-bit length keeps only 34465 of that. The
    // 40959 notes expected below take 81918 bytes, so the conversion does not stop at the header's
    // length.
    std::vector<uint8_t> song = MusSong(score);
    Play(song, 0);
    Render(2);
    // A buffer grows by 4096 bytes up to 61440 (the next step would pass
    // 65535): 5120 events each, the tempo event among them.
    EXPECT_EQ(NotesOn().size(), 8u * 5120 - 1);
}

TEST_F(MusInterfaceTest, ADamagedSongDoesNotPlay)
{
    std::vector<uint8_t> song = MusSong({0x50, 0x60});
    void *buffer = musdWinMus.songBuffer((int32_t)song.size());
    std::memcpy(buffer, song.data(), song.size());
    // Called directly because the fixture's Play insists on success; a refused song returns 0 even
    // when looping is asked for.
    EXPECT_EQ(musdWinMus.play(1), 0);
    EXPECT_EQ(TakeConsoleText(), "MUS_SongPlayer: Unknown MUS event 5.\n");
}

TEST_F(MusInterfaceTest, SynthesizerLineAtZeroIsSilent)
{
    PlatMidi_SetSink(nullptr);  // the synthesizer itself
    // Sets the volume, starts two notes at full velocity and returns the highest absolute sample
    // over both channels.
    auto loudness = [this](float volume) {
        musdWinMus.gen.set(MUSIP_VOLUME, volume);
        Play(MusSong({0x10, 0x80 | 60, 127, 0x10, 0x80 | 64, 127, 0x60}), 1);
        std::vector<int16_t> out(4096 * 2, 0);
        PlatMidi_Render(out.data(), 4096);
        int32_t peak = 0;
        for (int16_t sample : out)
            peak = std::max(peak, (int32_t)std::abs(sample));
        return peak;
    };
    // The limit of 100 is low for 16-bit samples: it only tells sound from silence.
    EXPECT_GT(loudness(1), 100);
    // The interface's volume of 0 to 1 shows up on the mixer's synthesizer line as 0 to 255.
    EXPECT_EQ(Sys_MixerGet(MIX_LINE_SYNTH, MIX_GET, MIX_CONTROL_VOLUME), 255);
    EXPECT_EQ(loudness(0), 0);
    EXPECT_EQ(Sys_MixerGet(MIX_LINE_SYNTH, MIX_GET, MIX_CONTROL_VOLUME), 0);
}

TEST_F(MusInterfaceTest, IdentifiesItself)
{
    // Starts empty, so the comparison fails if get reports success without writing a name.
    char id[MUS_ID_SIZE] = "";
    EXPECT_EQ(musdWinMus.gen.get(MUSIP_ID, id), 1);
    EXPECT_STREQ(id, "Win/Mus");
}
