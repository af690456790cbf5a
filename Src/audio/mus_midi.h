// The MIDI music driver: MUS songs converted once into MIDI stream events in
// up to eight stream buffers, queued on the MIDI stream output and queued
// again when a looping song has played. Its volume is the synthesizer line.
#ifndef MUS_MIDI_H
#define MUS_MIDI_H

#include "audio/mus_main.h"

#include <stddef.h>
#include <stdint.h>

#define MUS_TICKS_PER_QUARTER 140
#define MUS_TEMPO 1000000  // microseconds per quarter note: one MUS tick is 1/140 s
#define MUS_STREAM_SLOTS 8
#define MUS_SLOT_GROWTH 4096
#define MUS_SLOT_MAX 65535

extern MusicDriver musdWin;
extern MusInterface musdWinMus;

// One MIDI stream event: ticks since the previous one and the event word.
struct MusMidiEvent {
    uint32_t delta;
    uint32_t event;
};

// Appends one converted event; 0 stops the conversion (no room left).
typedef int32_t (*MusEventSink)(const MusMidiEvent &event, void *context);

// Converts a MUS song into MIDI stream events, the tempo event first. 0 when
// the song is damaged (a message says how); the events up to there have
// been given to the sink.
int32_t MUS_ConvertSong(const uint8_t *song, size_t size, int32_t doubleVolume,
                        MusEventSink sink, void *context);

#endif
