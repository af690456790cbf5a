// The software mixer: two lines whose volume controls hold a raw value
// between their minimum and maximum, as a hardware mixer's do, applied as
// the gain of the CD track player and of the MIDI synthesizer.
#include "audio/sys_mixer.h"

#include "Platform/plat_cdaudio.h"
#include "Platform/plat_midi.h"
#include "core/m_args.h"
#include "core/qx_main.h"

#include <algorithm>

// Sys_InitMixer makes the lines in a static table available, after which Sys_MixerControl turns
// volumes of 0 to 255 into raw values and hands the gain to the line's player. The raw values live
// in the table and outlast Sys_ShutdownMixer, so a reopened mixer reports the volumes set before.
#define MIXER_PRODUCT "Quellmar software mixer"

struct MixerLineInfo {
    const char *header;   // printed before the line's set-up
    const char *name, *shortName;
    uint32_t lineId;
    int32_t minimum, maximum;  // of the volume control
    // Receives the raw value as a share of the range, 0 to 1.
    void (*apply)(float gain);
    int32_t available;
    // Starts at the maximum, so a line reads 255 until it is first set.
    int32_t raw;  // the control's value
};

static void Mixer_ApplyCD(float gain) { PlatCD_SetGain(gain); }
static void Mixer_ApplySynth(float gain) { PlatMidi_SetGain(gain); }

static MixerLineInfo mixerLines[NUM_MIXER_LINES] = {
    {"Init CD audio line:\n", "CD Audio", "CD", 0x10001, 0, 65535, Mixer_ApplyCD, 0, 65535},
    {"Init synthesizer line:\n", "SW Synth", "Synth", 0x10002, 0, 65535, Mixer_ApplySynth, 0, 65535},
};
static int32_t mixerOpen;

static void Mixer_SetUpLine(MixerLineInfo &line, int32_t index)
{
    if (verbose > 0) {
        Con_Printf("%s", line.header);
        Con_Printf("  Destination line idx: %i\n", index);
        Con_Printf("  Line ID: 0x%x\n", line.lineId);
        Con_Printf("  Channels: %i\n", 2);
        Con_Printf("  Controls: %i\n", 1);
        Con_Printf("  Name: %s (%s)\n", line.name, line.shortName);
        Con_Printf("  Volume control ID: 0x%x\n", line.lineId + 0x100);
        Con_Printf("  Name: %s Volume (%s Vol)\n", line.name, line.shortName);
        Con_Printf("  Min/Max: %i/%i\n", line.minimum, line.maximum);
    }
    line.available = 1;
}

int32_t Sys_InitMixer(void)
{
    // The 1 returned here does not mean that the mixer is open; after an option has kept it shut,
    // Sys_MixerControl returns -1.
    if (mixerOpen || Arg_Present("-nomixer") || Arg_Present("-nomusic") || isDedicated)
        return 1;
    if (verbose > 0)
        Con_Printf("Sys_InitMixer: Number of mixer devices: %i\n", 1);
    Con_Printf("Sys_InitMixer: %s\n", MIXER_PRODUCT);
    if (verbose > 0)
        Con_Printf("  Audio line destinations: %i\n", (int)NUM_MIXER_LINES);
    for (int32_t i = 0; i < NUM_MIXER_LINES; i++)
        Mixer_SetUpLine(mixerLines[i], i);
    mixerOpen = 1;
    return 1;
}

void Sys_ShutdownMixer(void)
{
    if (!mixerOpen)
        return;
    for (MixerLineInfo &line : mixerLines)
        line.available = 0;
    mixerOpen = 0;
}

int32_t Sys_MixerControl(int32_t line, int32_t action, int32_t control, int32_t value)
{
    if (!mixerOpen || line < 0 || line >= NUM_MIXER_LINES || control != MIX_CONTROL_VOLUME ||
        !mixerLines[line].available)
        return -1;
    MixerLineInfo &info = mixerLines[line];
    int32_t range = info.maximum - info.minimum;
    // The range of 65535 is 257 times 255, so a volume that was set reads back exactly: 32896 *
    // 255 / 65535 = 128.
    if (action == MIX_GET)
        return (info.raw - info.minimum) * 255 / range;
    if (action != MIX_SET)
        return -1;
    value = std::clamp(value, 0, 255);
    // A value of 128 gives 128 * 65535 / 255 = 32896, applied as a gain of about 0.502. The clamp
    // above keeps the raw value between minimum and maximum.
    info.raw = value * range / 255 + info.minimum;
    info.apply((float)(info.raw - info.minimum) / (float)range);
    return 0;
}

int32_t Sys_MixerGet(int32_t line, int32_t action, int32_t control)
{
    // The 0 is a filler that MIX_GET ignores; with MIX_SET it would silence the line.
    return Sys_MixerControl(line, action, control, 0);
}
