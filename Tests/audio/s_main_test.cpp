// The front end's decisions: links followed at most ten times with their
// pitch and volume, the distance limit and the no-distance bit, and the
// exclusion group.
#include "audio/s_fixture.h"

#include "core/qx_game.h"

#include <gtest/gtest.h>

namespace {

class FrontEnd : public SoundTest {
protected:
    // Sounds 1 to count all share one lump of 2205 frames, 200 ms at 11025 Hz; a test then edits
    // the entries it wants to differ.
    void SetUpSounds(int32_t count)
    {
        std::vector<SoundRow> rows;
        for (int32_t i = 0; i < count; i++)
            rows.push_back({"s", "DSA", 0, 0, 0});
        LoadSounds({{"DSA", RawLump(11025, 2205, std::string(2205, '\x90'))}}, rows);
    }
    void TearDown() override
    {
        // The listener is a local of the test body and gone by now, so the pointer is cleared
        // before the effects shut down.
        players[0].mobj = nullptr;
        SoundTest::TearDown();
    }
};

TEST_F(FrontEnd, LinksAreFollowedAtMostTenTimes)
{
    SetUpSounds(13);
    for (int32_t i = 1; i < 13; i++)
        infos[(size_t)i].link = &infos[(size_t)i + 1];  // 1 -> 2 -> ... -> 13
    // A link pitch of 64 halves the pitch (64 / 128). The other entries keep pitch 0 and volume
    // -1, which change nothing.
    infos[3].linkPitch = 64;
    infos[4].linkVolume = 64;
    float pitch = 1, volume = 1;
    // Ten links from sound 1 end at 11, although the chain goes on to 13.
    EXPECT_EQ(S_GetSoundInfo(1, &pitch, &volume), &infos[11]);
    EXPECT_FLOAT_EQ(pitch, 0.5f);
    EXPECT_FLOAT_EQ(volume, 1 + 64 / 127.0f);
    EXPECT_EQ(S_GetSoundInfo(0, nullptr, nullptr), nullptr);
    // Thirteen sounds fill entries 1 to 13, so 14 is the first number past the table.
    EXPECT_EQ(S_GetSoundInfo(14, nullptr, nullptr), nullptr);
}

TEST_F(FrontEnd, FarSoundsPlayOnlyWithoutTheDistanceTest)
{
    SetUpSounds(2);
    infos[2].flags = SF_NO_ATTENUATION;
    StartEffects({"-dummy"});
    // A zeroed listener stands at the origin, so x is the distance: 2025 still plays, 2026 does
    // not.
    Mobj listener = {};
    players[0].mobj = &listener;
    const struct {
        int32_t id;
        float x;
        int32_t plays;
    } cases[] = {
        {1, 2025, 1}, {1, 2026, 0}, {1 | (int32_t)SFXID_NO_DISTANCE, 5000, 1}, {2, 5000, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.x));
        float point[3] = {c.x, 0, 0};
        EXPECT_EQ(S_LocalSoundFrom(c.id, point), c.plays);
        // Stops everything so that the next case starts with free channels.
        Sfx_StopSound(0, nullptr);
    }
}

TEST_F(FrontEnd, AnExclusionGroupStopsItsOtherSounds)
{
    SetUpSounds(3);
    // Sound 3 stays in group 0, so it must survive on the same emitter.
    infos[1].group = infos[2].group = 5;
    StartEffects({"-dummy"});
    Mobj one = {}, two = {};
    EXPECT_EQ(S_LocalSound(1, &one), 1);
    EXPECT_EQ(S_LocalSound(3, &one), 1);
    EXPECT_EQ(S_LocalSound(2, &two), 1);  // another emitter: the group plays on
    EXPECT_EQ(Sfx_CountPlaying(1), 1);
    EXPECT_EQ(S_LocalSound(2, &one), 1);  // the same emitter: its sound 1 goes
    EXPECT_EQ(Sfx_CountPlaying(1), 0);
    // One from each emitter.
    EXPECT_EQ(Sfx_CountPlaying(2), 2);
    EXPECT_EQ(Sfx_CountPlaying(3), 1);
}

}  // namespace
