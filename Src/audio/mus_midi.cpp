// The MIDI music driver: the MUS-to-MIDI converter, the stream buffers, and
// the "Mus" interface of the music front end.
#include "audio/mus_midi.h"

#include "Platform/plat_midi.h"
#include "Platform/plat_music.h"
#include "audio/sys_mixer.h"
#include "core/m_args.h"
#include "qx_bytes.h"
#include "qx_exports.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

// Converts a MUS song into timed MIDI events packed into stream buffers and plays those on the
// MIDI stream. The caller asks for a song buffer, fills it and calls play; the first play converts
// the whole song, and later plays reuse the result. Playing queues the used slots in order, and
// for a looping song the buffer-done callback queues them all again after the last. That callback
// runs on the rendering thread, so the playing flag and the last buffer are atomic, and freeing a
// song clears both before it stops the stream and releases the slots.
#define MUS_HEADER_SIZE 8
#define MUS_CHANNELS 16
#define MUS_NO_BUFFER -1

// The values are the three kind bits of a MUS event byte, so their order must not change.
enum MusEventKind {
    MUS_RELEASE_NOTE,
    MUS_PLAY_NOTE,
    MUS_PITCH_WHEEL,
    MUS_SYSTEM_EVENT,
    MUS_CONTROLLER,
    MUS_UNKNOWN5,
    MUS_SCORE_END,
    MUS_UNKNOWN7,
};

// MUS controller numbers to MIDI controllers; 0 is the program change.
static const uint8_t musControllers[16] = {
    0, 0, 1, 7, 10, 11, 91, 93, 64, 67, 120, 123, 126, 127, 121, 0,
};

struct StreamSlot {
    // Its data pointer refers to the vector below and has to be set again whenever that vector
    // grows.
    MidiBlock header;
    std::vector<uint8_t> data;  // its size is the block's room
    int32_t inUse;
};

struct MusState {
    int32_t initialized;
    // Set when the slots hold the converted song; a new song buffer clears it.
    int32_t songPrepared;
    std::vector<uint8_t> song;
    int32_t synthVolume;  // found at start, put back at shutdown
    int32_t doubleVolume; // -mdvol
    StreamSlot slots[MUS_STREAM_SLOTS];
};

static MusState mus;
// Shared with the stream's rendering thread.
static std::atomic<int32_t> musPlaying;
static std::atomic<int32_t> musLastBuffer{MUS_NO_BUFFER};

//===========================================================================
// Converting
//===========================================================================

struct MusConverter {
    ByteReader score;
    int32_t doubleVolume;
    // The last volume given on each channel, used for notes that bring none of their own.
    uint8_t channelVolume[MUS_CHANNELS];
    // The delay read after one event, which belongs to the event that follows.
    uint32_t pendingDelta;
    MusEventSink sink;
    void *context;
};

static uint32_t MUS_MidiWord(uint32_t status, uint32_t data1, uint32_t data2)
{
    // The status is the low byte, the two data bytes come next and the event type is on top. Note
    // 60 at velocity 64 on channel 0 gives 0x403C90 below the type byte.
    return status | data1 << 8 | data2 << 16 | (uint32_t)MIDI_EVENT_SHORT << 24;
}

// A variable-length delay: 7 bits a byte, the most significant first.
static uint32_t MUS_ReadDelay(ByteReader *r)
{
    uint32_t delay = 0;
    uint8_t byte;
    // A set top bit announces another byte: 0x81 0x10 gives 1 * 128 + 16 = 144. The failed flag
    // ends the loop when the data runs out.
    do {
        byte = Bytes_U8(r);
        delay = delay << 7 | (byte & 0x7F);
    } while ((byte & 0x80) && !r->failed);
    return delay;
}

static int32_t MUS_Controller(uint8_t number, uint8_t &midi)
{
    if (number >= 16) {
        Con_Message("MUS_SongPlayer: Unknown MUS controller %d.\n", number);
        return 0;
    }
    midi = musControllers[number];
    return 1;
}

// The MIDI event word of one MUS event, or 0 (with a message) when the
// event is unknown.
static int32_t MUS_ConvertEvent(MusConverter &c, int32_t kind, uint32_t channel, uint32_t &word)
{
    ByteReader *r = &c.score;
    uint8_t midi;
    switch (kind) {
    case MUS_RELEASE_NOTE:
        word = MUS_MidiWord(0x80 | channel, Bytes_U8(r), 0);
        return 1;
    case MUS_PLAY_NOTE: {
        uint8_t note = Bytes_U8(r);
        // The top bit says that a volume byte follows. 0xBC 0x50 is note 60 at volume 80, and a
        // later 0x3C alone plays the same note at 80 again.
        if (note & 0x80)
            c.channelVolume[channel] = Bytes_U8(r);
        uint32_t velocity = c.channelVolume[channel];
        // Doubling stops at 127, the largest MIDI velocity: 40 becomes 80, but 80 would be 160 and
        // becomes 127.
        if (c.doubleVolume)
            velocity = std::min<uint32_t>(velocity * 2, 127);
        word = MUS_MidiWord(0x90 | channel, note & 0x7F, velocity);
        return 1;
    }
    case MUS_PITCH_WHEEL: {
        uint32_t bend = Bytes_U8(r);
        // The 14-bit MIDI value is bend * 64, split into its low and high 7 bits. A bend of 128
        // gives 0 and 64, the centre; 129 gives 64 and 64.
        word = MUS_MidiWord(0xE0 | channel, (bend * 64) & 0x7F, bend / 2);
        return 1;
    }
    case MUS_SYSTEM_EVENT:
        // These events carry a controller number but no value, so the second data byte is 0.
        if (!MUS_Controller(Bytes_U8(r), midi))
            return 0;
        word = MUS_MidiWord(0xB0 | channel, midi, 0);
        return 1;
    case MUS_CONTROLLER: {
        uint8_t number = Bytes_U8(r), value = Bytes_U8(r);
        // Controller 0 selects the instrument, which MIDI sends as a message of its own with a
        // single data byte.
        if (number == 0) {
            word = MUS_MidiWord(0xC0 | channel, value, 0);
            return 1;
        }
        if (!MUS_Controller(number, midi))
            return 0;
        word = MUS_MidiWord(0xB0 | channel, midi, value);
        return 1;
    }
    default:
        // Kinds 5 and 7 end here, and the 0 makes MUS_ConvertSong give up the whole song. The
        // score end is handled there before this function is called.
        Con_Message("MUS_SongPlayer: Unknown MUS event %d.\n", kind);
        return 0;
    }
}

// MUS percussion is channel 15, MIDI percussion channel 9: the two swap.
static uint32_t MUS_MidiChannel(uint32_t channel)
{
    return channel == 15 ? 9 : channel == 9 ? 15 : channel;
}

int32_t MUS_ConvertSong(const uint8_t *song, size_t size, int32_t doubleVolume,
                        MusEventSink sink, void *context)
{
    ByteReader header = Bytes_Reader(song, size);
    // The 16-bit offset of the score lies at byte 6 of the header.
    Bytes_Skip(&header, 6);
    uint16_t start = Bytes_U16(&header);
    if (header.failed || start > size) {
        Con_Message("MUS_SongPlayer: The song is too short for its header.\n");
        return 0;
    }
    MusConverter c{Bytes_Reader(song, size), doubleVolume, {}, 0, sink, context};
    Bytes_Seek(&c.score, start);
    // A note that comes before any volume on its channel plays at 64.
    std::fill(std::begin(c.channelVolume), std::end(c.channelVolume), 64);
    // The tempo goes first, with no delay, so it is in force before the first note.
    if (!sink({0, (uint32_t)MIDI_EVENT_TEMPO << 24 | MUS_TEMPO}, context))
        return 1;
    for (;;) {
        uint8_t eventByte = Bytes_U8(&c.score);
        // Byte 0x95 is kind 1 on channel 5, and its top bit says that a delay follows the event.
        int32_t kind = eventByte >> 4 & 7;
        uint32_t word = 0;
        // The failure is tested before the kind is used, because a byte from a failed read means
        // nothing.
        if (c.score.failed)
            break;
        if (kind == MUS_SCORE_END)
            return 1;
        if (!MUS_ConvertEvent(c, kind, MUS_MidiChannel(eventByte & 0x0F), word))
            return 0;
        // The event is built with the delay read after the previous one, before the next line
        // replaces it. An event byte without the top bit leaves 0, so the next event sounds at the
        // same time.
        MusMidiEvent event{c.pendingDelta, word};
        c.pendingDelta = eventByte & 0x80 ? MUS_ReadDelay(&c.score) : 0;
        // This also catches data bytes missing inside the event, so a half-read event never
        // reaches the sink.
        if (c.score.failed)
            break;
        if (!sink(event, context))
            return 1;  // no room: the rest of the song is dropped
    }
    Con_Message("MUS_SongPlayer: The song ends before its score does.\n");
    return 0;
}

//===========================================================================
// Stream buffers
//===========================================================================

struct SlotFiller {
    int32_t current;  // the slot being filled, or MUS_NO_BUFFER
};

static int32_t MUS_TakeFreeSlot(void)
{
    // The lowest free slot is taken. After MUS_FreeSlots they are handed out from 0 up, so slot
    // order is also the order of the song.
    for (int32_t i = 0; i < MUS_STREAM_SLOTS; i++) {
        StreamSlot &slot = mus.slots[i];
        if (slot.inUse)
            continue;
        slot.inUse = 1;
        slot.data.assign(MUS_SLOT_GROWTH, 0);
        // The index travels in the user field, and QU_WinMusBufferDone compares it with
        // musLastBuffer.
        slot.header = {slot.data.data(), 0, (void *)(intptr_t)i};
        return i;
    }
    return MUS_NO_BUFFER;
}

// Room for one more event in the slot, growing it while it may grow.
static int32_t MUS_MakeRoom(StreamSlot &slot)
{
    // The length never exceeds the vector's size, so this unsigned subtraction cannot wrap.
    if (slot.data.size() - slot.header.length >= MIDI_EVENT_SIZE)
        return 1;
    if (slot.data.size() + MUS_SLOT_GROWTH > MUS_SLOT_MAX)
        return 0;
    slot.data.resize(slot.data.size() + MUS_SLOT_GROWTH);
    // Growing may move the bytes to new memory, and the old pointer would then be dead.
    slot.header.data = slot.data.data();
    return 1;
}

static int32_t MUS_AppendToSlots(const MusMidiEvent &event, void *context)
{
    SlotFiller *filler = (SlotFiller *)context;
    // The filler must hold a valid slot on entry. A fresh slot is not checked for room, which
    // relies on MUS_SLOT_GROWTH holding at least one event.
    if (!MUS_MakeRoom(mus.slots[filler->current])) {
        filler->current = MUS_TakeFreeSlot();
        // With no slot left the 0 ends the conversion, and the events stored so far still play.
        if (filler->current == MUS_NO_BUFFER)
            return 0;
    }
    StreamSlot &slot = mus.slots[filler->current];
    // An event is three 32-bit values written one after another: delay, stream id and event word.
    ByteWriter w = Bytes_Writer(slot.data.data() + slot.header.length, MIDI_EVENT_SIZE);
    Bytes_PutU32(&w, event.delta);
    Bytes_PutU32(&w, 0);  // stream id
    Bytes_PutU32(&w, event.event);
    slot.header.length += MIDI_EVENT_SIZE;
    return 1;
}

static void MUS_FreeSlots(void)
{
    for (StreamSlot &slot : mus.slots) {
        slot.inUse = 0;
        // Assigning an empty vector gives the memory back, which clear() need not do. The stream
        // must no longer be using the slot at this point.
        slot.data = std::vector<uint8_t>();
        slot.header = {};
    }
}

// Reset: the stream stopped, every pitch wheel centred, the output reset.
static void MUS_Reset(void)
{
    PlatMidi_Stop();
    // Data bytes 0 and 0x40 make the centre value, the same as a MUS bend of 128.
    for (uint32_t channel = 0; channel < MUS_CHANNELS; channel++)
        PlatMidi_ShortMessage(MUS_MidiWord(0xE0 | channel, 0, 0x40));
    PlatMidi_ResetOutput();
}

// The current song stopped and forgotten, with its buffers.
static void MUS_FreeSong(void)
{
    // The order matters: with both values cleared the callback does not queue the song again, and
    // the stream is stopped before the slots it reads are released.
    musPlaying = 0;
    musLastBuffer = MUS_NO_BUFFER;
    MUS_Reset();
    MUS_FreeSlots();
    mus.song = std::vector<uint8_t>();
    mus.songPrepared = 0;
}

static int32_t MUS_PrepareSong(void)
{
    MUS_FreeSlots();
    SlotFiller filler{MUS_TakeFreeSlot()};
    if (!MUS_ConvertSong(mus.song.data(), mus.song.size(), mus.doubleVolume,
                         MUS_AppendToSlots, &filler)) {
        // A song that fails halfway leaves partly filled slots, which must not be queued.
        // songPrepared stays 0, so the next play converts again.
        MUS_FreeSlots();
        return 0;
    }
    mus.songPrepared = 1;
    return 1;
}

//===========================================================================
// The interface
//===========================================================================

// Reset, every buffer in use queued in slot order, the last one marked when
// the song loops, and the stream restarted.
static void MUS_QueueSong(int32_t looped)
{
    // The stream is stopped first, so the same headers can be queued again from the start.
    MUS_Reset();
    int32_t last = MUS_NO_BUFFER;
    for (int32_t i = 0; i < MUS_STREAM_SLOTS; i++) {
        if (mus.slots[i].inUse) {
            PlatMidi_Queue(&mus.slots[i].header);
            last = i;
        }
    }
    // Set before the stream restarts, so the callback already knows which buffer ends the song.
    // Without looping no slot index matches.
    musLastBuffer = looped ? last : MUS_NO_BUFFER;
    PlatMidi_Restart();
}

// The stream's rendering thread: a looping song starts again when its last
// buffer has played.
static void QU_WinMusBufferDone(MidiBlock *block)
{
    // Blocks other than the last are ignored, and a cleared musPlaying keeps a paused or stopped
    // song from starting over.
    if (musPlaying && (intptr_t)block->user == musLastBuffer)
        MUS_QueueSong(1);
}

static int32_t QU_WinMusOpenStream(void)
{
    char error[256];
    // The output opens first, then the stream, then the time division is set. Each failure closes
    // what was opened before it, the newest first.
    if (!PlatMusic_Open(error, sizeof(error))) {
        Con_Message("QU_WinMusOpenStream: midiStreamOpen error %s.\n", error);
        return 0;
    }
    if (!PlatMidi_Open(MUSIC_OUTPUT_RATE, QU_WinMusBufferDone, error, sizeof(error))) {
        Con_Message("QU_WinMusOpenStream: midiStreamOpen error %s.\n", error);
        PlatMusic_Close();
        return 0;
    }
    if (!PlatMidi_SetTimeDivision(MUS_TICKS_PER_QUARTER)) {
        Con_Message("QU_WinMusOpenStream: time format! %i\n", MUS_TICKS_PER_QUARTER);
        PlatMidi_Close();
        PlatMusic_Close();
        return 0;
    }
    // The source is connected last, once the stream is ready to render.
    PlatMusic_SetSource(PlatMidi_Render);
    return 1;
}

static int32_t QU_WinMusInit(void)
{
    if (mus.initialized)
        return 1;
    Con_Message("QU_WinMusInit: %i MIDI-Out devices present.\n", PlatMidi_DeviceCount());
    if (!QU_WinMusOpenStream())
        return 0;
    Con_Message("QU_WinMusInit: MIDI initialized.\n");
    mus.synthVolume = Sys_MixerGet(MIX_LINE_SYNTH, MIX_GET, MIX_CONTROL_VOLUME);
    musPlaying = 0;
    mus.songPrepared = 0;
    MUS_FreeSlots();
    mus.initialized = 1;
    return 1;
}

static void QU_WinMusShutdown(void)
{
    if (!mus.initialized)
        return;
    mus.initialized = 0;
    MUS_FreeSong();
    // A negative value is not a volume that can be put back, so the mixer is left alone.
    if (mus.synthVolume >= 0)
        Sys_MixerControl(MIX_LINE_SYNTH, MIX_SET, MIX_CONTROL_VOLUME, mus.synthVolume);
    // The source is disconnected before the stream closes, so the output does not go on calling
    // PlatMidi_Render for a closed stream.
    PlatMusic_SetSource(nullptr);
    PlatMidi_Close();
    PlatMusic_Close();
}

static void QU_WinMusUpdate(void)
{
}

static void QU_WinMusSet(int32_t property, float value)
{
    if (!mus.initialized || property != MUSIP_VOLUME)
        return;
    int32_t volume = std::clamp((int32_t)(value * 255 + 0.5f), 0, 255);
    Sys_MixerControl(MIX_LINE_SYNTH, MIX_SET, MIX_CONTROL_VOLUME, volume);
}

static int32_t QU_WinMusGet(int32_t property, void *value)
{
    if (!mus.initialized || property != MUSIP_ID || !value)
        return 0;
    std::strcpy((char *)value, "Win/Mus");
    return 1;
}

static void QU_WinMusPause(int32_t pause)
{
    // Changed before the stream is touched: a buffer that finishes during the pause then does not
    // restart the song.
    musPlaying = !pause;
    if (pause)
        PlatMidi_Pause();
    else
        PlatMidi_Restart();
}

static void QU_WinMusStop(void)
{
    if (!mus.initialized || !musPlaying)
        return;
    musPlaying = 0;
    musLastBuffer = MUS_NO_BUFFER;
    MUS_Reset();
}

static void *QU_WinMusSongBuffer(int32_t size)
{
    // The current song ends even when the size is refused. The pointer returned below holds until
    // the next call or the shutdown.
    MUS_FreeSong();
    if (size < 0)
        return nullptr;
    mus.song.assign((size_t)size, 0);
    return mus.song.data();
}

static int32_t QU_WinMusPlay(int32_t looped)
{
    if (!mus.initialized)
        return 0;
    // Conversion happens once for each filled buffer; playing again goes straight to the queue.
    if (!mus.songPrepared && !MUS_PrepareSong())
        return 0;
    // Set before queueing, since the callback may run as soon as the stream restarts.
    musPlaying = 1;
    MUS_QueueSong(looped);
    return 1;
}

static int32_t QU_WinInit(void)
{
    // Read at driver start, before a song is converted; the doubling becomes part of the converted
    // events.
    mus.doubleVolume = Arg_Present("-mdvol");
    return 1;
}

// The two halves are uneven: init only reads the option, while shutdown undoes what QU_WinMusInit
// opened and returns at once if that never succeeded.
MusicDriver musdWin = {QU_WinInit, QU_WinMusShutdown};

MusInterface musdWinMus = {
    {QU_WinMusInit, QU_WinMusUpdate, QU_WinMusSet, QU_WinMusGet, QU_WinMusPause, QU_WinMusStop},
    QU_WinMusSongBuffer,
    QU_WinMusPlay,
};
