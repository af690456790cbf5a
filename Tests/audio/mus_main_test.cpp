// The music front end: the source order, the music commands and the data
// that each source takes.
#include "Platform/plat_cdaudio.h"
#include "Platform/plat_midi.h"
#include "Platform/plat_music.h"
#include "audio/mus_main.h"
#include "console/con_exec.h"
#include "console/con_main.h"
#include "console/con_var.h"
#include "defs/def_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A song of one note held for a second.
std::string MusLump(uint8_t note)
{
    // Bytes 4 and 5 hold the score length, 7, and bytes 6 and 7 its offset, 16, both low byte
    // first; the resize pads the header to that offset.
    std::string song = {'M', 'U', 'S', 0x1A, 7, 0, 16, 0};
    song.resize(16, 0);
    // 0x90 plays the note on channel 0 with its top bit set, so a delay follows: 0x81 0x0C is 1 *
    // 128 + 12 = 140 ticks, one second. Then 0x00 releases the note and 0x60 ends the score. The
    // byte list keeps the zero byte, at which a string literal would be cut short.
    song += std::string{(char)0x90, (char)note, (char)0x81, 0x0C, 0x00, (char)note, 0x60};
    return song;
}

std::vector<uint32_t> messages;
std::vector<std::string> cdCommands;

void RecordMessage(uint32_t message, uint64_t frame)
{
    messages.push_back(message);
}

void RecordCommand(const char *command)
{
    cdCommands.push_back(command);
}

// The notes the synthesizer was told to play.
std::vector<int> NotesPlayed()
{
    std::vector<int> notes;
    for (uint32_t m : messages) {
        // The high four bits of the status byte tell a note-on whatever its channel; the note
        // number is in the second byte.
        if ((m & 0xF0) == 0x90)
            notes.push_back((m >> 8) & 0x7F);
    }
    return notes;
}

class MusicFrontEnd : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Con_Init();
        LoadWad(temp.path + "/songs.wad", {{"D_FIRST", MusLump(60)}, {"D_OTHER", MusLump(62)},
                                           {"D_TEXT", "not a song"}});
        AddSong("first", "D_FIRST", "");
        AddSong("other", "D_OTHER", "");
        // No lump D_NONE is loaded, so the CD name is all that this song can play from.
        AddSong("cdsong", "D_NONE", "cd:5");
        // The absolute path is there to be refused, while the lump is a good song to fall back on.
        AddSong("outside", "D_FIRST", "/etc/hostname");
        messages.clear();
        cdCommands.clear();
        PlatCD_SetCommandWatcher(RecordCommand);
    }
    void TearDown() override
    {
        Mus_Shutdown();
        PlatMidi_SetSink(nullptr);
        PlatCD_SetCommandWatcher(nullptr);
        // musicSource is a global that one test sets to 2, so it is put back for the next.
        musicSource = 1;
        Con_Shutdown();
        RuntimeTest::TearDown();
    }
    void AddSong(const char *id, const char *lump, const char *file)
    {
        int32_t i = QEF_AddMusic(&qxDefs, id);
        MusicDefinition &def = qxDefs.music[i];
        std::snprintf(def.lump, sizeof(def.lump), "%s", lump);
        std::snprintf(def.externalFile, sizeof(def.externalFile), "%s", file);
    }
    void StartMusic(const char *argument = nullptr)
    {
        // The command line has to be in place before Mus_Init, so that an option such as -nofmod
        // is known when the music starts up.
        if (argument)
            Arg_Startup(2, std::vector<const char *>{"quellmar", argument}.data());
        ASSERT_EQ(Mus_Init(), 1);
        PlatMusic_SetSource(nullptr);  // the test renders
        PlatMidi_SetSink(RecordMessage);
        TakeConsoleText();
    }
    void Render()
    {
        // Room for 512 stereo frames. That is about 12 ms, enough for a song's first note to reach
        // the sink but far short of its release after a second.
        std::vector<int16_t> out(2 * 512);
        PlatMidi_Render(out.data(), 512);
    }
    // Renders after the command, because notes reach RecordMessage only when the output is
    // rendered; the result is the command's own.
    int32_t Run(const char *command)
    {
        int32_t ok = Con_Execute(command, 0);
        Render();
        return ok;
    }
};

} // namespace

TEST_F(MusicFrontEnd, AMusLumpIsNotGivenToTheExternalSource)
{
    StartMusic();
    EXPECT_EQ(musicSource, 1);  // external first
    EXPECT_EQ(Run("playmusic first"), 1);
    EXPECT_EQ(NotesPlayed(), std::vector<int>{60});
}

TEST_F(MusicFrontEnd, StartingTheSongPlayingDoesNotRestartIt)
{
    StartMusic();
    Run("playmusic first");
    // Forgets the first start, so that any message left would come from a restart.
    messages.clear();
    Run("playmusic first");
    EXPECT_TRUE(messages.empty());
    Run("playmusic other");
    EXPECT_EQ(NotesPlayed(), std::vector<int>{62});
}

TEST_F(MusicFrontEnd, PlayingALumpAlwaysStopsTheMusicFirst)
{
    StartMusic();
    Run("playmusic lump D_FIRST");
    messages.clear();
    Run("playmusic lump D_FIRST");
    EXPECT_EQ(NotesPlayed(), std::vector<int>{60});  // stopped and started again
    // The usable lump started just before does not hide the failure: a missing lump still returns
    // 0.
    EXPECT_EQ(Run("playmusic lump D_MISSING"), 0);
}

TEST_F(MusicFrontEnd, ACdNameGivesTheTrackWhenTheCdSourceIsReached)
{
    StartMusic("-nofmod");
    musicSource = 2;
    Run("playmusic cdsong");
    // The length query is the last command sent, so no play command followed the failed lookup.
    EXPECT_EQ(cdCommands.back(), "status mycd length track 5");
    EXPECT_EQ(TakeConsoleText(), "QU_WinCD: There is no track 5 on the disc.\n");
}

TEST_F(MusicFrontEnd, ADefinitionMayNotNameAFileOutsideTheBaseDirectory)
{
    StartMusic();
    Run("playmusic outside");
    std::string printed = TakeConsoleText();
    // Line breaks are taken out so that the comparison does not depend on where the console breaks
    // the long message.
    printed.erase(std::remove(printed.begin(), printed.end(), '\n'), printed.end());
    EXPECT_EQ(printed, "Mus_GetExt: Song outside: /etc/hostname refused: may not name an absolute path.");
    EXPECT_EQ(NotesPlayed(), std::vector<int>{60});  // the MUS lump still plays
}

TEST_F(MusicFrontEnd, CommandsReportWhatTheyCannotDo)
{
    struct Case {
        const char *command;
        int32_t ok;
        const char *printed;
    };
    // A bare command prints its usage and still counts as done, while an undefined song fails and
    // draws the extra error line. The text is taken after each row, so no row sees another's
    // output.
    const Case cases[] = {
        {"playmusic nosuch", 0, "Music 'nosuch' not defined.\nError: 'playmusic' failed.\n"},
        {"playmusic", 1,
         "Usage:\n  playmusic (music-def)\n  playmusic lump (lumpname)\n"
         "  playmusic file (filename)\n  playmusic cd (track)\n"},
        {"playmusic what ever", 1, ""},
        {"playext", 1, "Usage: playext (filename)\n"},
        {"stopmusic", 1, ""},
    };
    StartMusic();
    for (const Case &c : cases) {
        EXPECT_EQ(Run(c.command), c.ok) << c.command;
        EXPECT_EQ(TakeConsoleText(), c.printed) << c.command;
    }
}

TEST_F(MusicFrontEnd, WithoutMusicTheCommandsSaySo)
{
    // StartMusic is left out on purpose, so the commands run without Mus_Init; TearDown still
    // calls Mus_Shutdown in that state.
    EXPECT_EQ(Run("playmusic first"), 0);
    EXPECT_EQ(TakeConsoleText(), "The Mus module is not available.\nError: 'playmusic' failed.\n");
}
