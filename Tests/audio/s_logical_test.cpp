// Logical sounds: S_IsPlaying gives the same answers over a run of tics
// with the dummy driver and with the built-in driver (on OpenAL Soft's
// silent output), and follows the lengths, repeats and stops of the sounds.
#include "audio/s_fixture.h"
#include "audio/s_logical.h"

#include <gtest/gtest.h>

namespace {

class LogicalSounds : public SoundTest {
protected:
    // Sound 1 lasts 100 ms, sound 2 300 ms (raw lumps at 11025 Hz).
    void SetUpSounds()
    {
        LoadSounds({{"DSSHORT", RawLump(11025, 1103, std::string(1103, '\x90'))},
                    {"DSLONG", RawLump(11025, 3308, std::string(3308, '\x70'))}},
                   {{"short", "DSSHORT", 0, 0, 0}, {"long", "DSLONG", 0, 0, 0}});
    }
    // The answers for both emitters and both sounds at every tic of a run
    // that starts sounds, a repeating one and a stop.
    std::string Run()
    {
        Mobj one = {}, two = {};
        S_LogicalSoundClear();
        std::string answers;
        for (int32_t tic = 0; tic < 30; tic++) {
            if (tic == 0) {
                S_StartSound(1, &one);
                S_StartSound(2, &two);
            }
            if (tic == 12)
                S_StartSound(1 | (int32_t)SFXID_REPEAT, &two);
            if (tic == 20)
                S_StopSound(1, &two);
            S_StartFrame();
            answers += std::to_string(S_IsPlaying(1, &one)) + std::to_string(S_IsPlaying(2, &two)) +
                       std::to_string(S_IsPlaying(0, &two)) + std::to_string(S_IsPlaying(1, nullptr)) +
                       ' ';
            Advance(1000 / 35);
        }
        S_LevelChange();
        return answers;
    }
};

TEST_F(LogicalSounds, IsPlayingAnswersAlikeWithTheDummyAndTheBuiltInDriver)
{
    SetUpSounds();
    StartEffects({"-dummy"});
    std::string dummy = Run();
    StopEffects();
    StartEffects({});
    std::string builtin = Run();
    EXPECT_EQ(builtin, dummy);
    // 100 ms is 4 tics of 28 ms, 300 ms 11; the repeat goes on until stopped.
    std::string expected;
    for (int32_t tic = 0; tic < 30; tic++) {
        int32_t shortOne = tic < 4, longTwo = tic < 11, repeat = tic >= 12 && tic < 20;
        expected += std::to_string(shortOne) + std::to_string(longTwo) +
                    std::to_string(longTwo || repeat) + "0 ";
    }
    EXPECT_EQ(dummy, expected);
}

TEST_F(LogicalSounds, NothingIsRecordedWithoutEffects)
{
    SetUpSounds();
    Mobj one = {};
    S_LogicalSoundClear();
    S_StartSound(1, &one);
    EXPECT_EQ(S_IsPlaying(1, &one), 0);
    EXPECT_EQ(S_IsPlaying(0, nullptr), 0);
}

}  // namespace
