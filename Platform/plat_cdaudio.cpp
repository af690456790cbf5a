// CD audio over track files: the track player and the interpreter of the
// media-control command strings.
#include "Platform/plat_cdaudio.h"

#include "Platform/plat_music.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#define CD_PATH_SIZE 256

static CDTrackFinder trackFinder;
static CDCommandWatcher commandWatcher;
// Set by the open command, cleared by PlatCD_Shutdown. Only the command strings look at it; direct
// track play works without an open device.
static std::string deviceAlias;  // empty: no device open
// Repeated opens and track loads share this one open, so the single PlatMusic_Close in
// PlatCD_Shutdown balances them.
static int32_t outputOpen;       // PlatCD holds one open of the music output
// Changes together with trackNumber: a song and its number, or null and 0. Commands and direct
// calls share this one slot.
static PlatSong *trackSong;
static int32_t trackNumber;
// Kept apart from the song, so a gain set while no track is held still reaches the next one
// loaded. It outlives PlatCD_Shutdown.
static float cdGain = 1;

void PlatCD_SetTrackFinder(CDTrackFinder finder)
{
    trackFinder = finder;
}

void PlatCD_SetCommandWatcher(CDCommandWatcher watcher)
{
    commandWatcher = watcher;
}

// Returns 0 so that a caller can report and fail in one return statement.
static int32_t PlatCD_Fail(char *error, size_t errorSize, const char *text)
{
    std::snprintf(error, errorSize, "%s", text);
    return 0;
}

static int32_t PlatCD_OpenOutput(char *error, size_t errorSize)
{
    if (!outputOpen && !PlatMusic_Open(error, errorSize))
        return 0;
    outputOpen = 1;
    return 1;
}

static void PlatCD_FreeTrack(void)
{
    PlatMusic_Free(trackSong);
    trackSong = nullptr;
    trackNumber = 0;
}

// The song of a track, loaded when it is not the one held already.
static PlatSong *PlatCD_LoadTrack(int32_t track, char *error, size_t errorSize)
{
    // A match on the number alone skips the finder, so a newly set finder has no effect on the
    // track already held.
    if (trackSong && trackNumber == track)
        return trackSong;
    char path[CD_PATH_SIZE];
    // The range test comes first, so the finder is asked only for tracks 1 to 99, and path is read
    // only after it reported success.
    if (track < 1 || track > 99 || !trackFinder || !trackFinder(track, path, sizeof(path))) {
        std::snprintf(error, errorSize, "There is no track %d on the disc.", track);
        return nullptr;
    }
    if (!PlatCD_OpenOutput(error, errorSize))
        return nullptr;
    PlatSong *song = PlatMusic_LoadFile(path, error, errorSize);
    if (!song)
        return nullptr;
    // The old song goes only once the new one has loaded; a failed load leaves the earlier track
    // held.
    PlatCD_FreeTrack();
    trackSong = song;
    trackNumber = track;
    PlatMusic_SetGain(song, cdGain);
    return song;
}

int32_t PlatCD_PlayTrack(int32_t track, int32_t looped, char *error, size_t errorSize)
{
    PlatSong *song = PlatCD_LoadTrack(track, error, errorSize);
    return song && PlatMusic_Play(song, looped, error, errorSize);
}

void PlatCD_Pause(int32_t paused)
{
    PlatMusic_Pause(trackSong, paused);
}

void PlatCD_Stop(void)
{
    PlatMusic_Halt(trackSong);
}

int32_t PlatCD_IsPlaying(void)
{
    return PlatMusic_IsPlaying(trackSong);
}

void PlatCD_SetGain(float gain)
{
    cdGain = gain;
    PlatMusic_SetGain(trackSong, gain);
}

float PlatCD_Gain(void)
{
    return cdGain;
}

void PlatCD_Shutdown(void)
{
    // The song is freed before the output it plays through is closed.
    PlatCD_FreeTrack();
    deviceAlias.clear();
    if (outputOpen)
        PlatMusic_Close();
    outputOpen = 0;
}

//===========================================================================
// Command strings
//===========================================================================

struct CDCommand {
    // Word 0 is the verb; for every verb but open, word 1 is the device alias.
    std::vector<std::string> words;
    char *answer;
    size_t answerSize;
    char *error;
    size_t errorSize;
};

// An index past the last word is simply no match, so callers need no length check first.
static int32_t PlatCD_WordIs(const CDCommand &c, size_t index, const char *word)
{
    return index < c.words.size() && !strcasecmp(c.words[index].c_str(), word);
}

// A whole number word, 0 and not ok when it is none.
static int32_t PlatCD_Number(const CDCommand &c, size_t index, int32_t &ok)
{
    ok = 0;
    if (index >= c.words.size())
        return 0;
    char *end;
    long value = std::strtol(c.words[index].c_str(), &end, 10);
    // The whole word must be digits in range: "12x" stops at the x and "-1" is negative, so both
    // are refused.
    ok = *end == 0 && value >= 0 && value <= INT32_MAX;
    return ok ? (int32_t)value : 0;
}

// The alias is compared without case: after "open cdaudio alias cd", "stop CD" is accepted.
static int32_t PlatCD_NeedDevice(const CDCommand &c)
{
    if (deviceAlias.empty() || c.words.size() < 2 || strcasecmp(c.words[1].c_str(), deviceAlias.c_str()))
        return PlatCD_Fail(c.error, c.errorSize, "The specified device is not open.");
    return 1;
}

static int32_t PlatCD_CmdOpen(CDCommand &c)
{
    if (c.words.size() != 4 || !PlatCD_WordIs(c, 1, "cdaudio") || !PlatCD_WordIs(c, 2, "alias"))
        return PlatCD_Fail(c.error, c.errorSize, "The command needs the form: open cdaudio alias NAME.");
    if (!PlatCD_OpenOutput(c.error, c.errorSize))
        return 0;
    // Reached only with the output open, so a failed open keeps the former alias. A second open
    // replaces the name.
    deviceAlias = c.words[3];
    return 1;
}

static int32_t PlatCD_CmdSet(CDCommand &c)
{
    if (!PlatCD_NeedDevice(c))
        return 0;
    // Nothing is stored, as PlatCD_CmdPlay reads its positions as tmsf anyway.
    if (c.words.size() == 5 && PlatCD_WordIs(c, 2, "time") && PlatCD_WordIs(c, 3, "format") &&
        PlatCD_WordIs(c, 4, "tmsf"))
        return 1;
    return PlatCD_Fail(c.error, c.errorSize, "Only the time format tmsf is known.");
}

static int32_t PlatCD_CmdStatus(CDCommand &c)
{
    if (!PlatCD_NeedDevice(c))
        return 0;
    int32_t ok;
    int32_t track = PlatCD_Number(c, 4, ok);
    if (c.words.size() != 5 || !PlatCD_WordIs(c, 2, "length") || !PlatCD_WordIs(c, 3, "track") || !ok)
        return PlatCD_Fail(c.error, c.errorSize, "The command needs the form: status NAME length track N.");
    // The length comes from the loaded song, so this track becomes the one held and a following
    // play reuses it.
    PlatSong *song = PlatCD_LoadTrack(track, c.error, c.errorSize);
    if (!song)
        return 0;
    long seconds = std::lround(PlatMusic_Length(song));
    // Rounded to whole seconds first: 245.6 becomes 246 and is answered as "04:06".
    std::snprintf(c.answer, c.answerSize, "%02ld:%02ld", seconds / 60, seconds % 60);
    return 1;
}

static int32_t PlatCD_CmdPlay(CDCommand &c)
{
    if (!PlatCD_NeedDevice(c))
        return 0;
    if (c.words.size() == 2) {  // resume
        PlatCD_Pause(0);
        return 1;
    }
    int32_t fromOk, toOk;
    int32_t from = PlatCD_Number(c, 3, fromOk);
    int32_t to = PlatCD_Number(c, 5, toOk);
    if (c.words.size() != 6 || !PlatCD_WordIs(c, 2, "from") || !PlatCD_WordIs(c, 4, "to") ||
        !fromOk || !toOk)
        return PlatCD_Fail(c.error, c.errorSize, "The command needs the form: play NAME from N to POSITION.");
    // The track is the lowest byte: 770 is 3 * 256 + 2, track 2 at minute 3, and so matches a
    // start of 2. The higher bytes of both positions are ignored; the track plays once from its
    // start.
    if ((to & 0xFF) != (from & 0xFF))
        return PlatCD_Fail(c.error, c.errorSize, "Only one track at a time can be played.");
    return PlatCD_PlayTrack(from & 0xFF, 0, c.error, c.errorSize);
}

static int32_t PlatCD_CmdPause(CDCommand &c)
{
    if (!PlatCD_NeedDevice(c))
        return 0;
    PlatCD_Pause(1);
    return 1;
}

static int32_t PlatCD_CmdStop(CDCommand &c)
{
    if (!PlatCD_NeedDevice(c))
        return 0;
    PlatCD_Stop();
    return 1;
}

static int32_t PlatCD_CmdClose(CDCommand &c)
{
    if (!PlatCD_NeedDevice(c))
        return 0;
    // Closing also frees the track and closes the output; the next open or track load opens it
    // again.
    PlatCD_Shutdown();
    return 1;
}

struct CDVerb {
    const char *name;
    int32_t (*run)(CDCommand &c);
};

static const CDVerb cdVerbs[] = {
    {"open", PlatCD_CmdOpen},   {"set", PlatCD_CmdSet},   {"status", PlatCD_CmdStatus},
    {"play", PlatCD_CmdPlay},   {"pause", PlatCD_CmdPause}, {"stop", PlatCD_CmdStop},
    {"close", PlatCD_CmdClose},
};

int32_t PlatCD_Command(const char *command, char *answer, size_t answerSize, char *error,
                       size_t errorSize)
{
    // Stands in when the caller wants no answer, so the handlers can write one without a null
    // test; snprintf cuts it to the terminator.
    static char noAnswer[1];
    CDCommand c{{}, answer ? answer : noAnswer, answer ? answerSize : sizeof(noAnswer), error, errorSize};
    // Cleared up front, so a command that fails or has no answer leaves an empty string. A
    // caller's buffer must hold at least one byte.
    c.answer[0] = 0;
    if (commandWatcher)
        commandWatcher(command ? command : "");
    // Splits at runs of white space, so an alias is a single word. A null or blank command yields
    // no words, matches no verb and ends as not recognized.
    std::istringstream words(command ? command : "");
    for (std::string word; words >> word;)
        c.words.push_back(word);
    for (const CDVerb &verb : cdVerbs) {
        if (PlatCD_WordIs(c, 0, verb.name))
            return verb.run(c);
    }
    return PlatCD_Fail(error, errorSize, "The specified command is not recognized.");
}
