// The sound-driver choice, the plug-in loader and the dummy driver, which
// plays nothing but keeps every buffer's bookkeeping real.
#include "audio/s_driver.h"

#include "audio/s_sfx.h"
#include "core/fs_dir.h"
#include "core/qx_state.h"
#include "core/sys_library.h"
#include "core/sys_timer.h"
#include "core/z_zone.h"

#include <cstddef>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// The dummy driver

static int32_t dummyInitialized;

static int32_t DS_Init(void)
{
    dummyInitialized = 1;
    return 1;
}

static void DS_Shutdown(void)
{
    dummyInitialized = 0;
}

// The block comes zeroed, so a new buffer has no sample and DS_Play ignores it until DS_Load. The
// frequency starts at the buffer's own rate, a factor of 1.
static SoundBuffer *DS_CreateBuffer(int32_t flags, int32_t bits, int32_t rate)
{
    SoundBuffer *buffer = (SoundBuffer *)Z_Calloc(sizeof(SoundBuffer), TAG_STATIC, nullptr);
    buffer->bytes = bits / 8;
    buffer->rate = rate;
    buffer->flags = flags;
    buffer->freq = rate;
    return buffer;
}

static void DS_DestroyBuffer(SoundBuffer *buffer)
{
    Z_Free(buffer);
}

// Keeps only the pointer, so the sample must stay in memory until DS_Reset lets go of it.
static void DS_Load(SoundBuffer *buffer, SoundSample *sample)
{
    buffer->sample = sample;
    buffer->written = (uint32_t)sample->size;
    buffer->flags &= ~SFXBF_RELOAD;
}

// The sample stays attached but is marked for reload, so the next DS_Play loads it again.
static void DS_Stop(SoundBuffer *buffer)
{
    buffer->flags &= ~SFXBF_PLAYING;
    buffer->flags |= SFXBF_RELOAD;
}

static void DS_Reset(SoundBuffer *buffer)
{
    DS_Stop(buffer);
    buffer->sample = nullptr;
    // Has to follow DS_Stop, which sets this very flag.
    buffer->flags &= ~SFXBF_RELOAD;
}

static void DS_Play(SoundBuffer *buffer)
{
    if (!buffer->sample)
        return;
    if (buffer->flags & SFXBF_RELOAD)
        DS_Load(buffer, buffer->sample);
    // A buffer already playing keeps its end time, so repeated calls do not prolong the sound.
    if (!(buffer->flags & SFXBF_PLAYING))
        buffer->endTime = Sys_RealMilliseconds() + Sfx_PlayMilliseconds(buffer);
    buffer->flags |= SFXBF_PLAYING;
}

static void DS_Refresh(SoundBuffer *buffer)
{
    if (buffer->sample && buffer->flags & SFXBF_PLAYING && !(buffer->flags & SFXBF_REPEAT) &&
        Sfx_TimeHasCome(buffer->endTime))
        DS_Stop(buffer);
}

static void DS_Event(int32_t) {}

static void DS_Set(SoundBuffer *buffer, int32_t property, float value)
{
    // The end time is fixed when play starts, so a new frequency changes the play time only from
    // the next start.
    if (property == SFXBP_FREQUENCY)
        buffer->freq = Sfx_FrequencyFor(buffer, value);
}

static void DS_Setv(SoundBuffer *, int32_t, float *) {}
static void DS_Listener(int32_t, float) {}
static void DS_Listenerv(int32_t, float *) {}

SoundDriver sfxdDummy = {
    DS_Init, DS_Shutdown, DS_CreateBuffer, DS_DestroyBuffer, DS_Load,  DS_Reset,
    DS_Play, DS_Stop,     DS_Refresh,      DS_Event,         DS_Set,   DS_Setv,
    DS_Listener, DS_Listenerv, nullptr,
};

// ---------------------------------------------------------------------------
// Plug-ins

struct DriverSlot {
    const char *name;
    size_t offset;
};

// Makes the symbol name from the member name, so a library must export each function under exactly
// that name.
#define SLOT(name) {#name, offsetof(SoundDriver, name)}
static const DriverSlot driverSlots[] = {
    SLOT(QS_Init),    SLOT(QS_Shutdown), SLOT(QS_CreateBuffer), SLOT(QS_DestroyBuffer),
    SLOT(QS_Load),    SLOT(QS_Reset),    SLOT(QS_Play),         SLOT(QS_Stop),
    SLOT(QS_Refresh), SLOT(QS_Event),    SLOT(QS_Set),          SLOT(QS_Setv),
    SLOT(QS_Listener), SLOT(QS_Listenerv), SLOT(QS_Getv),
};
#undef SLOT

static SoundDriver pluginDriver;
static void *pluginLibrary;
// The plug-in's own shutdown function, kept here because QS_UnloadDriver takes its place in the
// table.
static void (*pluginShutdown)(void);

static void QS_UnloadDriver(void)
{
    // The plug-in's code must still be loaded when its shutdown runs, so the library is freed
    // afterwards.
    if (pluginShutdown)
        pluginShutdown();
    pluginShutdown = nullptr;
    Sys_FreeLibrary(pluginLibrary);
    pluginLibrary = nullptr;
}

// Fills the table from the library; 0 naming the first function it lacks
// (QS_Getv may be missing: the engine never calls it).
static int32_t QS_FillTable(const char *fileName)
{
    std::memset(&pluginDriver, 0, sizeof(pluginDriver));
    for (const DriverSlot &slot : driverSlots) {
        char why[SYS_LIBRARY_ERROR_SIZE];
        void *address = Sys_LibrarySymbol(pluginLibrary, slot.name, why);
        if (!address && std::strcmp(slot.name, "QS_Getv")) {
            Con_Message("QS_Load: %s lacks %s.\n", fileName, slot.name);
            return 0;
        }
        // Copies the address as bytes, since an offset gives no typed member to assign to. A
        // missing QS_Getv is stored as null.
        std::memcpy(reinterpret_cast<char *>(&pluginDriver) + slot.offset, &address, sizeof(address));
    }
    // Reached only with a complete table. After a failed fill pluginShutdown stays null, so a
    // later unload calls nothing in the freed library.
    pluginShutdown = pluginDriver.QS_Shutdown;
    pluginDriver.QS_Shutdown = QS_UnloadDriver;
    return 1;
}

SoundDriver *QS_LoadDriver(const char *name)
{
    // There is one table and one library handle, so the earlier plug-in has to go before they are
    // reused.
    QS_UnloadDriver();
    std::string fileName = std::string("qs") + name + ".so";
    char why[SYS_LIBRARY_ERROR_SIZE] = "no absolute program directory";
    if (Dir_IsAbsolutePath(exeDir.path))
        pluginLibrary = Sys_LoadLibrary(exeDir.path, fileName.c_str(), why);
    if (!pluginLibrary) {
        Con_Message("QS_Load: Loading of %s failed (%s).\n", fileName.c_str(), why);
        return nullptr;
    }
    if (!QS_FillTable(fileName.c_str())) {
        Sys_FreeLibrary(pluginLibrary);
        pluginLibrary = nullptr;
        return nullptr;
    }
    return &pluginDriver;
}

// ---------------------------------------------------------------------------
// Choice

static const char *const pluginNames[] = {nullptr, "A3D", "openal", "Compat", "sdlmixer"};

int32_t Sfx_Driver(int32_t type)
{
    switch (type) {
    case SFXD_INTERNAL:
        sfxDriver = &sfxdBuiltin;
        break;
    case SFXD_DUMMY:
        sfxDriver = &sfxdDummy;
        break;
    case SFXD_A3D:
    case SFXD_OPENAL:
    case SFXD_COMPAT:
    case SFXD_SDLMIXER:
        // The type is itself the index, so pluginNames must keep the order of the SFXD numbers.
        sfxDriver = QS_LoadDriver(pluginNames[type]);
        if (!sfxDriver)
            return 0;
        break;
    default:
        Con_Error("Sfx_Driver: Unknown driver type %i.\n", type);
    }
    return sfxDriver->QS_Init();
}

// ---------------------------------------------------------------------------
// Shared by the built-in drivers

uint32_t Sfx_PlayMilliseconds(const SoundBuffer *buffer)
{
    if (!buffer->sample || buffer->freq <= 0)
        return 0;
    // 22050 frames at 11025 Hz give 2000 ms. The product is taken in 64 bits because 32 would
    // overflow above about 2.1 million frames.
    return (uint32_t)((int64_t)buffer->sample->numSamples * 1000 / buffer->freq);
}

int32_t Sfx_TimeHasCome(uint32_t time)
{
    // With time 16 and a clock 16 ms short of wrapping, the difference is -32: not yet. This holds
    // for spans below 2^31 ms, about 24 days.
    return (int32_t)(Sys_RealMilliseconds() - time) >= 0;  // wraps harmlessly
}

int32_t Sfx_FrequencyFor(const SoundBuffer *buffer, float factor)
{
    double hz = (double)buffer->rate * factor;
    // Rate 11025 with factor 1.5 gives 16537. The lower bound of 1 keeps the divisor in
    // Sfx_PlayMilliseconds positive.
    return hz < 1 ? 1 : hz > 1000000 ? 1000000 : (int32_t)hz;
}
