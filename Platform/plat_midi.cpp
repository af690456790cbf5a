// MIDI stream output over FluidSynth: the queue of event blocks, the tempo
// and time division that turn ticks into output frames, and the synthesizer
// that the music output's mixer renders.
#include "Platform/plat_midi.h"

#include "qx_bytes.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

// Turns queued blocks of timed events into synthesizer calls at the right output frame and adds
// the resulting sound to the mixer's buffer. PlatMidi_Render drives the work: PlatMidi_PlayDue
// sends what is due, the synthesizer renders up to the next event, and the two repeat until the
// buffer is full. A delta in ticks becomes a count of frames that rendering runs down. The control
// functions and the renderer share one stream under midiLock, and PlatMidi_Open has to succeed
// before queueing, time division or play state have any effect.
const char *const midiSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    nullptr,
};

#define MIDI_CHANNELS 16

struct MidiStream {
    fluid_settings_t *settings;
    fluid_synth_t *synth;
    int32_t rate;
    MidiDoneFunc done;
    std::deque<MidiBlock *> queue;
    // A byte offset, moved on by MIDI_EVENT_SIZE for each event played.
    size_t eventPos;       // in the front block
    int32_t deltaLoaded;   // framesToNext includes the front event's delta
    // Kept as a fraction and allowed to drop below zero, so that rounding to whole frames is made
    // up at the next event and does not add up to drift.
    double framesToNext;
    uint32_t tempo;        // microseconds per quarter note
    uint32_t division;     // ticks per quarter note
    int32_t playing;
    uint64_t frameClock;   // frames rendered since the stream opened
    float gain;
    // Scratch buffers for one run of samples; they grow to the longest run and are then reused.
    std::vector<float> left, right;
};

// Recursive because the done function runs inside PlatMidi_Render with the lock held and may call
// the functions here again on the same thread.
static std::recursive_mutex midiLock;
static MidiStream *midi;
static MidiSinkFunc midiSink;

static const char *PlatMidi_FindSoundFont(void)
{
    struct stat info;
    // The table ends with a null entry, which stops the search.
    for (int i = 0; midiSoundFonts[i]; i++) {
        if (stat(midiSoundFonts[i], &info) == 0 && S_ISREG(info.st_mode))
            return midiSoundFonts[i];
    }
    return nullptr;
}

int32_t PlatMidi_DeviceCount(void)
{
    return PlatMidi_FindSoundFont() ? 1 : 0;
}

// FluidSynth's own notes are of no use to the engine; errors are kept.
static void PlatMidi_ErrorLog(int level, const char *message, void *data)
{
    std::fprintf(stderr, "FluidSynth: %s\n", message);
}

static void PlatMidi_Free(MidiStream *stream)
{
    // The synthesizer goes first because it was built on the settings. Either may be null after a
    // failed open.
    if (stream->synth)
        delete_fluid_synth(stream->synth);
    if (stream->settings)
        delete_fluid_settings(stream->settings);
    delete stream;
}

int32_t PlatMidi_Open(int32_t sampleRate, MidiDoneFunc done, char *error, size_t errorSize)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    // A second open keeps the running stream and ignores the new rate and done function.
    if (midi)
        return 1;
    const char *font = PlatMidi_FindSoundFont();
    if (!font) {
        std::snprintf(error, errorSize, "no General MIDI sound font (looked for %s)",
                      midiSoundFonts[0]);
        return 0;
    }
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    for (int level : {FLUID_PANIC, FLUID_ERR})
        fluid_set_log_function(level, PlatMidi_ErrorLog, nullptr);
    // The parentheses zero the plain members, so the stream starts stopped, with no delta loaded,
    // and PlatMidi_Free can test the pointers after a partial start.
    MidiStream *stream = new MidiStream();
    stream->rate = sampleRate > 0 ? sampleRate : 44100;
    stream->done = done;
    stream->tempo = MIDI_DEFAULT_TEMPO;
    stream->division = 96;
    stream->gain = 1;
    stream->settings = new_fluid_settings();
    if (stream->settings) {
        fluid_settings_setnum(stream->settings, "synth.sample-rate", stream->rate);
        fluid_settings_setint(stream->settings, "synth.reverb.active", 0);
        fluid_settings_setint(stream->settings, "synth.chorus.active", 0);
        stream->synth = new_fluid_synth(stream->settings);
    }
    if (!stream->synth || fluid_synth_sfload(stream->synth, font, 1) == FLUID_FAILED) {
        std::snprintf(error, errorSize, "the synthesizer cannot start with %s", font);
        PlatMidi_Free(stream);
        return 0;
    }
    // Published only once the synthesizer and its font are ready, so the other functions see
    // either no stream or a complete one.
    midi = stream;
    return 1;
}

void PlatMidi_Close(void)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    if (!midi)
        return;
    PlatMidi_Free(midi);
    midi = nullptr;
}

int32_t PlatMidi_IsOpen(void)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    return midi != nullptr;
}

int32_t PlatMidi_SetTimeDivision(uint32_t ticks)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    if (!midi || !ticks)
        return 0;
    // Deltas already turned into frames keep the old division; the new one counts from the next
    // event loaded.
    midi->division = ticks;
    return 1;
}

int32_t PlatMidi_Queue(MidiBlock *block)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    if (!midi || !block)
        return 0;
    midi->queue.push_back(block);
    return 1;
}

void PlatMidi_Restart(void)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    if (midi)
        midi->playing = 1;
}

void PlatMidi_Pause(void)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    // framesToNext stays as it is, so a restart resumes with the same wait. Notes already sounding
    // are still rendered.
    if (midi)
        midi->playing = 0;
}

void PlatMidi_Stop(void)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    if (!midi)
        return;
    midi->playing = 0;
    midi->queue.clear();
    // The position and the loaded delta belong to the block that was at the front; left over, they
    // would make the next queue start in the middle of its first block. The time division is kept.
    midi->eventPos = 0;
    midi->deltaLoaded = 0;
    midi->framesToNext = 0;
    midi->tempo = MIDI_DEFAULT_TEMPO;
}

// The caller holds midiLock and has checked that the stream is open. For example, 0x00403C90 is a
// note on for channel 0, key 60, velocity 64. The sink gets the message as it came, before the
// data bytes are limited.
static void PlatMidi_Send(uint32_t message)
{
    if (midiSink) {
        midiSink(message, midi->frameClock);
        return;
    }
    // Data bytes above 127 are held to 127.
    int channel = message & 0x0F;
    int data1 = std::min<int>((message >> 8) & 0xFF, 127);
    int data2 = std::min<int>((message >> 16) & 0xFF, 127);
    fluid_synth_t *synth = midi->synth;
    switch (message & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90: fluid_synth_noteon(synth, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, data1); break;
    // The two 7-bit halves make a 14-bit value, low half first: 0 and 64 give 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7); break;
    default: break;
    }
}

void PlatMidi_ShortMessage(uint32_t message)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    if (midi)
        PlatMidi_Send(message);
}

void PlatMidi_ResetOutput(void)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    if (!midi)
        return;
    for (uint32_t channel = 0; channel < MIDI_CHANNELS; channel++) {
        PlatMidi_Send(0xB0 | channel | 123 << 8);  // all notes off
        PlatMidi_Send(0xB0 | channel | 64 << 8);   // sustain off
    }
}

void PlatMidi_SetGain(float gain)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    if (midi)
        midi->gain = std::clamp(gain, 0.0f, 1.0f);
}

void PlatMidi_SetSink(MidiSinkFunc sink)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    midiSink = sink;
}

static double PlatMidi_FramesPerTick(const MidiStream *stream)
{
    // With the default tempo of 500000, 96 ticks and 44100 Hz this is 0.5 / 96 * 44100 = 229.6875
    // frames.
    return (double)stream->tempo / 1e6 / stream->division * stream->rate;
}

// The front event of the front block; 0 when the block has no more.
static int32_t PlatMidi_FrontEvent(MidiStream *stream, uint32_t &delta, uint32_t &event)
{
    MidiBlock *block = stream->queue.front();
    // A tail shorter than a whole event is ignored: in a block of 30 bytes the events at 0 and 12
    // play, and at 24 the block counts as played.
    if (stream->eventPos + MIDI_EVENT_SIZE > block->length)
        return 0;
    ByteReader reader = Bytes_Reader(block->data + stream->eventPos, MIDI_EVENT_SIZE);
    delta = Bytes_U32(&reader);
    Bytes_U32(&reader);  // stream id
    event = Bytes_U32(&reader);
    return 1;
}

// Plays every event due now; a block that has played is handed back. 0 when
// the queue went round without time passing (a looping song of no length):
// it waits for the next frames.
static int32_t PlatMidi_PlayDue(MidiStream *stream)
{
    std::vector<MidiBlock *> handedBack;
    while (stream->playing && !stream->queue.empty()) {
        uint32_t delta, event;
        if (!PlatMidi_FrontEvent(stream, delta, event)) {
            MidiBlock *block = stream->queue.front();
            // The same block is at the front again after being handed back in this call, so the
            // queue has looped without a wait. Going on would never leave this loop.
            if (std::find(handedBack.begin(), handedBack.end(), block) != handedBack.end())
                return 0;
            // The block leaves the queue and the position is reset before done is called, so done
            // can queue the same block again or stop the stream without upsetting this state. The
            // stream has to stay open during that call, since the loop goes on using it.
            stream->queue.pop_front();
            stream->eventPos = 0;
            stream->deltaLoaded = 0;
            handedBack.push_back(block);
            if (stream->done)
                stream->done(block);  // may stop, queue and restart
            continue;
        }
        // The delta is added once per event, even when several renders pass before it is due.
        // Adding to what is left carries the fraction of the previous event over.
        if (!stream->deltaLoaded) {
            stream->framesToNext += delta * PlatMidi_FramesPerTick(stream);
            stream->deltaLoaded = 1;
        }
        // Less than one whole frame away counts as due, as events fall on frame boundaries.
        if (stream->framesToNext >= 1)
            return 1;
        // A tempo of zero is skipped, as it would take all time out of the deltas that follow. A
        // new tempo applies from the next event's delta on.
        if (event >> 24 == MIDI_EVENT_TEMPO && (event & 0xFFFFFF))
            stream->tempo = event & 0xFFFFFF;
        else if (event >> 24 == MIDI_EVENT_SHORT)
            PlatMidi_Send(event & 0xFFFFFF);
        stream->eventPos += MIDI_EVENT_SIZE;
        stream->deltaLoaded = 0;
    }
    return 1;
}

static void PlatMidi_Synthesize(MidiStream *stream, int16_t *out, int32_t frames)
{
    if ((int32_t)stream->left.size() < frames) {
        stream->left.resize(frames);
        stream->right.resize(frames);
    }
    fluid_synth_write_float(stream->synth, frames, stream->left.data(), 0, 1,
                            stream->right.data(), 0, 1);
    for (int32_t i = 0; i < frames; i++) {
        for (int side = 0; side < 2; side++) {
            float sample = (side ? stream->right : stream->left)[i] * 32767.0f * stream->gain;
            // The sum is made in 32 bits and then limited, so loud passages clip instead of
            // wrapping: 30000 + 5000 becomes 32767.
            int32_t mixed = out[2 * i + side] + (int32_t)std::lrint(sample);
            out[2 * i + side] = (int16_t)std::clamp(mixed, -32768, 32767);
        }
    }
}

void PlatMidi_Render(int16_t *out, int32_t frames)
{
    std::lock_guard<std::recursive_mutex> hold(midiLock);
    int32_t rendered = 0;
    while (midi && rendered < frames) {
        int32_t moving = PlatMidi_PlayDue(midi);
        int32_t run = frames - rendered;
        // The run stops at the next event only while time is moving towards one. When paused, out
        // of blocks or looping without length, the rest of the buffer is rendered in one go, so
        // that sounding notes can fade.
        if (moving && midi->playing && !midi->queue.empty() && midi->deltaLoaded)
            run = std::min<int32_t>(run, (int32_t)std::ceil(midi->framesToNext));
        run = std::max(run, 1);
        PlatMidi_Synthesize(midi, out + 2 * rendered, run);
        rendered += run;
        midi->frameClock += run;
        // A wait of 229.6875 frames is rendered as 230 and leaves -0.3125, which shortens the next
        // wait.
        if (midi->playing && midi->deltaLoaded)
            midi->framesToNext -= run;
    }
}
