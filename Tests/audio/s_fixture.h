// The fixture of the sound tests: a file layer with a WAD of sound lumps, a
// small runtime sound table, a clock that moves only when told (its sleep
// waits a real millisecond, so the refresh thread idles), and the effects
// layer started on a chosen driver.
#ifndef S_FIXTURE_H
#define S_FIXTURE_H

#include "Platform/plat_clock.h"
#include "audio/s_cache.h"
#include "audio/s_main.h"
#include "audio/s_sfx.h"
#include "core/m_args.h"
#include "core/sys_timer.h"
#include "core/w_wad.h"
#include "defs/def_tables.h"
#include "fixtures/console_capture.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

inline std::atomic<uint32_t> soundNow{100000};
inline const PlatClock soundClock = {
    [] { return soundNow.load(); },
    [](uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }};

// A raw sound lump: format 3, rate, frame count, the frames.
inline std::string RawLump(uint16_t rate, uint32_t frames, const std::string &data)
{
    std::string lump = {3, 0, (char)(rate & 0xFF), (char)(rate >> 8)};
    for (int i = 0; i < 4; i++)
        lump += (char)(frames >> (8 * i));
    return lump + data;
}

// One sound of the runtime table: its lump and channel limit.
struct SoundRow {
    const char *id;
    const char *lump;  // null: no lump
    int32_t channels;
    int32_t group;
    uint32_t flags;
};

class SoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        sandbox.Begin(temp.path);
        soundNow = 100000;
        Plat_SetClock(&soundClock);
        Sys_ResetClocks();
        savedTable = soundInfoTable;
        soundInfoTable = {};
    }
    void TearDown() override
    {
        StopEffects();
        soundInfoTable = savedTable;
        Plat_SetClock(nullptr);
        Sys_ResetClocks();
        sandbox.End();
        Con_ClearBuffer();
    }
    // The WAD of the lumps, loaded; then the sound table, entry 0 first.
    void LoadSounds(const std::vector<WadLump> &lumps, const std::vector<SoundRow> &rows)
    {
        if (!lumps.empty()) {
            std::string path = temp.File("sounds.wad");
            Wad_Write(path, "PWAD", lumps);
            testing::internal::CaptureStdout();
            W_AddFile(path.c_str(), 0);
            testing::internal::GetCapturedStdout();
        }
        infos.assign(rows.size() + 1, SoundInfo{});
        for (size_t i = 0; i < rows.size(); i++) {
            SoundInfo &info = infos[i + 1];
            std::snprintf(info.id, sizeof(info.id), "%s", rows[i].id);
            std::snprintf(info.lumpName, sizeof(info.lumpName), "%s", rows[i].lump ? rows[i].lump : "");
            info.lump = rows[i].lump ? W_CheckNumForName(rows[i].lump) : -1;
            info.linkVolume = -1;
            info.channels = rows[i].channels;
            info.group = rows[i].group;
            info.flags = rows[i].flags;
        }
        soundInfoTable.items = infos.data();
        soundInfoTable.count = (int32_t)infos.size();
    }
    // Starts the effects layer with the command-line words ("-dummy" ...).
    void StartEffects(std::vector<const char *> words)
    {
        words.insert(words.begin(), "quellmar");
        Arg_Startup((int32_t)words.size(), words.data());
        testing::internal::CaptureStdout();
        started = Sfx_Init();
        testing::internal::GetCapturedStdout();
        Arg_FreeAll();
        ASSERT_TRUE(started && sfxAvail);
    }
    void StopEffects()
    {
        testing::internal::CaptureStdout();
        Sfx_Shutdown();
        testing::internal::GetCapturedStdout();
        TakeConsoleText();
    }
    void Advance(uint32_t ms) { soundNow += ms; }

    TempDir temp;
    FileLayerSandbox sandbox;
    DefTable<SoundInfo> savedTable;
    std::vector<SoundInfo> infos;
    int32_t started = 0;
};

#endif
