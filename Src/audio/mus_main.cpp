// The music front end: the drivers and their interfaces, the choice of the
// first music source with data, and the music commands.
#include "audio/mus_main.h"

#include "Platform/plat_cdaudio.h"
#include "audio/mus_cd.h"
#include "audio/mus_ext.h"
#include "audio/mus_midi.h"
#include "core/fs_dir.h"
#include "core/fs_vfile.h"
#include "core/m_args.h"
#include "core/m_path.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "defs/def_lookup.h"
#include "defs/def_main.h"
#include "render/r_data.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Finds the data for a piece of music and hands it to one of three sources through their function
// tables. Mus_Init starts the drivers, then the interfaces, and sets the pointer of a source that
// fails to null; later calls skip null sources. Mus_Start stops what is playing, walks the sources
// in the preferred order and plays from the first that has data. MUS and external data is copied
// into the source's own song buffer before its play function is called. The console commands can
// also name a lump, file or track directly, without that order.
#define MUS_MAX_FILE_SIZE (256 << 20)  // a music file larger than this is refused

int32_t musicVolume = 255;
int32_t musicSource = 1;

enum MusicSource { MUSS_MUS, MUSS_EXT, MUSS_CD, NUM_MUSIC_SOURCES };

static MusInterface *iMus;
static ExtInterface *iExt;
static CDInterface *iCD;

static const char *const sourceNames[NUM_MUSIC_SOURCES] = {"Mus", "Ext", "CD"};

// The head of a source's interface, or null when it is absent.
static MusicInterface *Mus_Head(int32_t source)
{
    switch (source) {
    case MUSS_MUS: return iMus ? &iMus->gen : nullptr;
    case MUSS_EXT: return iExt ? &iExt->gen : nullptr;
    default: return iCD ? &iCD->gen : nullptr;
    }
}

// Only the pointer is cleared. Shutting down what lies behind it is left to the driver.
static void Mus_Drop(int32_t source)
{
    switch (source) {
    case MUSS_MUS: iMus = nullptr; break;
    case MUSS_EXT: iExt = nullptr; break;
    default: iCD = nullptr; break;
    }
}

// Set as the last step of Mus_Init and cleared as the first of Mus_Shutdown. It stays 0 when music
// is turned off.
static int32_t musInitOk;
// An index into qxDefs.music. It is -1 when nothing plays and also when a console command plays a
// lump, file or track directly.
static int32_t currentSong = -1;  // the music definition playing

// The source orders of music-source 0, 1 and 2.
static const MusicSource sourceOrders[NUM_MUSIC_SOURCES][NUM_MUSIC_SOURCES] = {
    {MUSS_MUS, MUSS_EXT, MUSS_CD},
    {MUSS_EXT, MUSS_MUS, MUSS_CD},
    {MUSS_CD, MUSS_EXT, MUSS_MUS},
};

// A track of the disc is a file of the Music class: CD/track02 and so on.
static int32_t Mus_FindCDTrack(int32_t track, char *path, size_t size)
{
    char name[32], found[DIR_MAX_PATH];
    // Two digits at least: track 2 gives CD/track02, and track 12 gives CD/track12.
    std::snprintf(name, sizeof(name), "CD/track%02d", track);
    // A path exactly as long as the caller's buffer is refused as well, since strcpy also needs a
    // byte for the ending zero.
    if (!R_FindResource(RC_MUSIC, name, nullptr, found) || std::strlen(found) >= size)
        return 0;
    std::strcpy(path, found);
    return 1;
}

int32_t Mus_Init(void)
{
    // Music that is turned off counts as success, but musInitOk stays 0, so Mus_Start returns 0
    // and playmusic reports that the module is not available.
    if (isDedicated || musInitOk || Arg_Present("-nomusic"))
        return 1;
    PlatCD_SetTrackFinder(Mus_FindCDTrack);
    iMus = nullptr;
    // This driver init only reads an option. The MIDI stream itself is opened by the interface's
    // own init in the loop below.
    if (musdWin.init())
        iMus = &musdWinMus;
    else
        Con_Message("Mus_Init: Failed to initialize Win driver.\n");
    // With -nofmod the driver's init is not even called, because the && stops before it.
    int32_t useExt = !Arg_Present("-nofmod") && musdFMod.init();
    iExt = useExt ? &musdFModExt : nullptr;
    // CD tracks come from the external driver when it is up, and otherwise from the command-string
    // interface.
    iCD = useExt ? &musdFModCD : &musdWinCD;
    for (int32_t source = 0; source < NUM_MUSIC_SOURCES; source++) {
        MusicInterface *head = Mus_Head(source);
        // The interfaces start after their drivers because they depend on them: QU_FModCDInit, for
        // one, returns the driver's ready flag. A failure drops that source alone.
        if (head && !head->init()) {
            Con_Message("Mus_Init: Failed to initialize %s interface.\n", sourceNames[source]);
            Mus_Drop(source);
        }
    }
    if (verbose > 0) {
        Con_Message("Mus_Init: Interfaces:");
        for (int32_t source = 0; source < NUM_MUSIC_SOURCES; source++) {
            // The get functions copy their text without knowing the room, so a caller has to
            // supply MUS_ID_SIZE bytes.
            char id[MUS_ID_SIZE];
            if (MusicInterface *head = Mus_Head(source))
                Con_Message(" %s", head->get(MUSIP_ID, id) ? id : "?");
        }
        Con_Message("\n");
    }
    currentSong = -1;
    musInitOk = 1;
    return 1;
}

void Mus_Shutdown(void)
{
    if (!musInitOk)
        return;
    musInitOk = 0;
    // Each driver checks its own flag, so one that never came up returns at once. The drivers go
    // down before the interface pointers are dropped.
    musdFMod.shutdown();
    musdWin.shutdown();
    for (int32_t source = 0; source < NUM_MUSIC_SOURCES; source++)
        Mus_Drop(source);
    QU_WinCDShutdown();
}

void Mus_Update(void)
{
    // No check of musInitOk is needed: before init and after shutdown the three pointers are null
    // and the loop does nothing.
    for (int32_t source = 0; source < NUM_MUSIC_SOURCES; source++) {
        if (MusicInterface *head = Mus_Head(source))
            head->update();
    }
}

void Mus_SetVolume(float volume)
{
    for (int32_t source = 0; source < NUM_MUSIC_SOURCES; source++) {
        // The interfaces multiply the value by 255, so the volume is expected in 0..1, unlike
        // musicVolume with its 0..255.
        if (MusicInterface *head = Mus_Head(source))
            head->set(MUSIP_VOLUME, volume);
    }
}

int32_t Mus_Stop(void)
{
    if (!musInitOk)
        return 0;
    // Forgetting the number lets the same definition start again after a stop.
    currentSong = -1;
    for (int32_t source = 0; source < NUM_MUSIC_SOURCES; source++) {
        if (MusicInterface *head = Mus_Head(source))
            head->stop();
    }
    return 1;
}

int32_t Mus_IsMUSLump(int32_t lump)
{
    // A failed name search gives a negative lump and ends here. A lump under 4 bytes cannot hold
    // the mark that is read next.
    if (lump < 0 || W_LumpLength(lump) < 4)
        return 0;
    char id[4];
    W_ReadLumpSection(lump, id, 0, 4);
    return !std::memcmp(id, "MUS\x1A", 4);
}

// The whole lump into a song buffer; 0 when it has none.
static int32_t Mus_LumpToBuffer(int32_t lump, void *(*songBuffer)(int32_t size))
{
    int32_t size = W_LumpLength(lump);
    void *buffer = songBuffer(size);
    if (!buffer)
        return 0;
    W_ReadLump(lump, buffer);
    return 1;
}

// A whole virtual file into a song buffer; 0 when it cannot be read.
static int32_t Mus_FileToBuffer(const char *path, void *(*songBuffer)(int32_t size))
{
    VirtualFile *file = F_Open(path, "rb");
    if (!file)
        return 0;
    int64_t size = F_Size(file);
    // The size is checked as 64 bits before it is narrowed. The limit of 256 << 20 is 268435456,
    // which fits an int32_t.
    void *buffer = size >= 0 && size <= MUS_MAX_FILE_SIZE ? songBuffer((int32_t)size) : nullptr;
    // The && keeps a null buffer from being read into, and a short read counts as a failure. The
    // file is closed either way.
    int32_t ok = buffer && F_Read(buffer, (size_t)size, file) == (size_t)size;
    F_Close(file);
    if (!ok)
        Con_Message("Mus_GetExt: %s cannot be read.\n", Util_DisplayPath(path));
    return ok;
}

int32_t Mus_GetMUS(const MusicDefinition *def)
{
    if (!iMus)
        return 0;
    int32_t lump = W_CheckNumForName(def->lump);
    // The tests run from left to right, so the song buffer is asked for last. That call throws
    // away the MUS song held so far, which must not happen for a lump of another kind.
    return lump >= 0 && Mus_IsMUSLump(lump) && Mus_LumpToBuffer(lump, iMus->songBuffer);
}

// A definition's file name is data: it may name only files below the base
// directory.
static int32_t Mus_ExternalPath(const MusicDefinition *def, char *path)
{
    // The name is checked as written, before it is translated. A non-null answer is the reason for
    // the refusal, and the search then goes on with the resource and the lump.
    if (const char *why = Util_PathLeavesScope(def->externalFile, PATH_SCOPE_USER_OR_BASE)) {
        Con_Message("Mus_GetExt: Song %s: %s refused: %s.\n", def->id, def->externalFile, why);
        return 0;
    }
    return Util_TranslatePath(def->externalFile, path);
}

int32_t Mus_GetExt(const MusicDefinition *def, char *path)
{
    if (!iExt)
        return 0;
    // On success path names the file that was loaded, or is empty when the data came from the
    // lump. The caller has to give room for a full path.
    path[0] = 0;
    if (def->externalFile[0] && Mus_ExternalPath(def, path)) {
        if (F_Exists(path) && Mus_FileToBuffer(path, iExt->songBuffer))
            return 1;
        Con_Message("Mus_GetExt: Song %s: %s not found.\n", def->id, def->externalFile);
    }
    if (R_FindResource(RC_MUSIC, def->lump, nullptr, path) &&
        Mus_FileToBuffer(path, iExt->songBuffer))
        return 1;
    path[0] = 0;
    int32_t lump = W_CheckNumForName(def->lump);
    // The reverse of the test in Mus_GetMUS: a MUS lump is left to the MUS source, so the two
    // never take the same lump.
    return lump >= 0 && !Mus_IsMUSLump(lump) && Mus_LumpToBuffer(lump, iExt->songBuffer);
}

int32_t Mus_GetCD(const MusicDefinition *def)
{
    if (!iCD)
        return 0;
    // A track number in the definition wins over one in the file name.
    if (def->cdTrack)
        return def->cdTrack;
    // A name such as cd:7, in upper or lower case, gives track 7. Without digits atoi gives 0,
    // which means no track.
    if (!strncasecmp(def->externalFile, "cd:", 3))
        return std::atoi(def->externalFile + 3);
    return 0;
}

int32_t Mus_Start(const MusicDefinition *def, int32_t looped)
{
    // The pointer difference is the index, so def must point into qxDefs.music: its third entry
    // gives 2.
    int32_t number = def ? (int32_t)(def - qxDefs.music) : -1;
    // Asking for the definition already playing leaves it undisturbed and returns 0.
    if (!musInitOk || !def || number == currentSong)
        return 0;
    Mus_Stop();
    // This has to follow Mus_Stop, which sets the number back to -1.
    currentSong = number;
    // A setting outside the table falls back to 1: a value of 7 tries external music, then MUS,
    // then CD.
    int32_t order = musicSource >= 0 && musicSource < NUM_MUSIC_SOURCES ? musicSource : 1;
    // The first source with data settles the result. If its play function fails, that answer is
    // returned and no further source is tried.
    for (MusicSource source : sourceOrders[order]) {
        char path[DIR_MAX_PATH];
        int32_t track;
        switch (source) {
        case MUSS_MUS:
            if (Mus_GetMUS(def))
                return iMus->play(looped);
            break;
        case MUSS_EXT:
            if (Mus_GetExt(def, path))
                return iExt->playBuffer(looped);
            break;
        default:
            if ((track = Mus_GetCD(def)) != 0)
                return iCD->play(track, looped);
            break;
        }
    }
    return 0;
}

//===========================================================================
// Commands
//===========================================================================

static int32_t Mus_PlayLump(const char *name)
{
    // The lump is looked up before the music stops, so a mistyped name leaves the current song
    // playing.
    int32_t lump = W_CheckNumForName(name);
    if (lump < 0)
        return 0;
    Mus_Stop();
    if (Mus_IsMUSLump(lump)) {
        if (iMus && Mus_LumpToBuffer(lump, iMus->songBuffer))
            return iMus->play(1);
    } else if (iExt && Mus_LumpToBuffer(lump, iExt->songBuffer)) {
        return iExt->playBuffer(1);
    }
    // Reached when the fitting source is absent or gives no buffer; the command still counts as
    // handled.
    return 1;
}

static int32_t Mus_PlayFile(const char *name)
{
    char path[UTIL_MAX_PATH];
    Mus_Stop();
    if (!Util_TranslatePath(name, path))
        return 0;
    // The file goes to the driver by path and does not pass through the song buffer. Without an
    // Ext source the command counts as handled.
    return iExt ? iExt->playFile(path, 1) : 1;
}

int32_t CCmdPlayMusic(int32_t argc, char **argv)
{
    if (!musInitOk) {
        Con_Printf("The Mus module is not available.\n");
        return 0;
    }
    if (argc == 2) {
        int32_t number = Def_GetMusicNum(argv[1]);
        if (number < 0) {
            Con_Printf("Music '%s' not defined.\n", argv[1]);
            return 0;
        }
        // The result is ignored, so asking for the song already playing is still a success for the
        // command.
        Mus_Start(&qxDefs.music[number], 1);
        return 1;
    }
    if (argc == 3) {
        if (!strcasecmp(argv[1], "lump"))
            return Mus_PlayLump(argv[2]);
        if (!strcasecmp(argv[1], "file"))
            return Mus_PlayFile(argv[2]);
        if (!strcasecmp(argv[1], "cd")) {
            Mus_Stop();
            return iCD ? iCD->play(std::atoi(argv[2]), 1) : 1;
        }
        return 1;
    }
    Con_Printf("Usage:\n  %s (music-def)\n", argv[0]);
    Con_Printf("  %s lump (lumpname)\n", argv[0]);
    Con_Printf("  %s file (filename)\n", argv[0]);
    Con_Printf("  %s cd (track)\n", argv[0]);
    return 1;
}

int32_t CCmdPlayExt(int32_t argc, char **argv)
{
    if (argc != 2) {
        Con_Printf("Usage: %s (filename)\n", argv[0]);
        return 1;
    }
    // This works without a check of musInitOk: before init Mus_Stop returns at once and iExt is
    // null.
    return Mus_PlayFile(argv[1]);
}

int32_t CCmdStopMusic(int32_t argc, char **argv)
{
    Mus_Stop();
    return 1;
}
