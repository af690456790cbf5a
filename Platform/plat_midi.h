// MIDI stream output: blocks of timed MIDI events queued in order and played
// by a software synthesizer (FluidSynth with a General MIDI sound font from
// the host). Time advances only as the music output renders samples, so a
// stream plays in step with what is heard and tests can render by hand.
//
// A block holds 12-byte events, little-endian: delta time in ticks since the
// previous event, a stream id (0), and the event word: status and channel in
// bits 0..7, data bytes in bits 8..15 and 16..23, the kind in bits 24..31
// (MIDI_EVENT_SHORT, or MIDI_EVENT_TEMPO with microseconds per quarter note
// in bits 0..23). When a block has played, the done function is called with
// it on the rendering thread; it may queue and restart from there.
#ifndef PLAT_MIDI_H
#define PLAT_MIDI_H

#include <stddef.h>
#include <stdint.h>

#define MIDI_EVENT_SIZE 12
#define MIDI_EVENT_SHORT 0
#define MIDI_EVENT_TEMPO 1
#define MIDI_DEFAULT_TEMPO 500000  // microseconds per quarter note

struct MidiBlock {
    const uint8_t *data;
    size_t length;  // bytes of events recorded
    void *user;
};

typedef void (*MidiDoneFunc)(MidiBlock *block);

// Where the synthesizer's messages go instead of the synthesizer (tests):
// each short message with the output frame at which it is played.
typedef void (*MidiSinkFunc)(uint32_t message, uint64_t frame);

// The sound fonts looked for, in order; the first that exists is used.
extern const char *const midiSoundFonts[];

// The number of MIDI outputs: 1 when a sound font is there, else 0.
int32_t PlatMidi_DeviceCount(void);

// Opens the stream (stopped, nothing queued) at the output rate given, with
// the synthesizer and its sound font; 0 with the reason in error (of
// errorSize bytes) when it cannot start.
int32_t PlatMidi_Open(int32_t sampleRate, MidiDoneFunc done, char *error, size_t errorSize);
void PlatMidi_Close(void);
int32_t PlatMidi_IsOpen(void);

// Ticks per quarter note; 0 when the stream is not open or ticks is 0.
int32_t PlatMidi_SetTimeDivision(uint32_t ticks);

// Appends a block to the queue; its data stays the caller's until done.
int32_t PlatMidi_Queue(MidiBlock *block);

void PlatMidi_Restart(void);  // plays the queue
void PlatMidi_Pause(void);    // holds it where it is
// Stops and forgets the queue without calling done; the tempo starts anew.
void PlatMidi_Stop(void);

// Sends one short message now (status | data1 << 8 | data2 << 16).
void PlatMidi_ShortMessage(uint32_t message);
// Every note off and every controller reset, on every channel.
void PlatMidi_ResetOutput(void);

// The synthesizer's gain, 0..1.
void PlatMidi_SetGain(float gain);

// Adds frames of interleaved 16-bit stereo into out, playing the events due
// in them. Called by the music output's mixer.
void PlatMidi_Render(int16_t *out, int32_t frames);

void PlatMidi_SetSink(MidiSinkFunc sink);

#endif
