// The fixture of the runtime-table tests: the engine's database emptied,
// a game whose action table holds two actions, a file layer with a WAD of
// the lumps the definitions name, and adders that fill a record's fields.
#ifndef DEF_RUNTIME_H
#define DEF_RUNTIME_H

#include "core/m_args.h"
#include "core/qx_game.h"
#include "core/qx_main.h"
#include "core/w_wad.h"
#include "defs/def_lex.h"
#include "defs/def_lookup.h"
#include "defs/def_main.h"
#include "fixtures/console_capture.h"
#include "fixtures/wad_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

inline void RuntimeLook(void) {}
inline void RuntimeScream(void) {}

inline const ActionLink runtimeActions[] = {
    {"A_Look", RuntimeLook},
    {"A_Scream", RuntimeScream},
    {"A_Look", RuntimeScream},  // a later row of the same name is never found
    {nullptr, nullptr},
};

inline intptr_t RuntimeGameValue(int32_t id)
{
    return id == GAME_VALUE_ACTION_LINKS ? reinterpret_cast<intptr_t>(runtimeActions) : 0;
}

// The record an adder has just made: the array is read after the adder ran
// (it may move the array).
template <typename Record>
Record &Added(Record *const &array, int32_t index)
{
    return array[index];
}

class RuntimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        sandbox.Begin(temp.path);
        savedLinks = gameLinks;
        gameLinks.getGameValue = RuntimeGameValue;
        Def_Init();
        TakeConsoleText();
    }
    void TearDown() override
    {
        Def_Destroy();
        qefFlagDatabase = nullptr;
        gameLinks = savedLinks;
        sandbox.End();
        Arg_FreeAll();
        TakeConsoleText();
    }

    // Loads a PWAD of the lumps; W_AddFile's result (1 when loaded).
    int32_t LoadWad(const std::string &path, const std::vector<WadLump> &lumps)
    {
        Wad_Write(path, "PWAD", lumps);
        int32_t loaded = Wad_AddQuietly(path);
        TakeConsoleText();
        return loaded;
    }
    // Loads a PWAD of the lumps, each holding its own name.
    void LoadLumps(const std::vector<std::string> &names)
    {
        std::vector<WadLump> lumps;
        for (const std::string &name : names)
            lumps.push_back({name, name});
        EXPECT_EQ(LoadWad(temp.File("lumps" + std::to_string(wads++) + ".wad"), lumps), 1);
    }

    // Builds the tables; what they printed goes to log.
    void Build()
    {
        testing::internal::CaptureStdout();
        Def_BuildRuntimeTables();
        testing::internal::GetCapturedStdout();
        log = TakeConsoleText();
    }

public:
    StateDefinition &AddState(const char *id, const char *next = "", int32_t tics = 0)
    {
        StateDefinition &state = Added(qxDefs.states, QEF_AddState(&qxDefs, id));
        std::strcpy(state.nextState, next);
        state.tics = tics;
        return state;
    }
    ThingDefinition &AddThing(const char *id, const char *spawn = "")
    {
        ThingDefinition &thing = Added(qxDefs.things, QEF_AddThing(&qxDefs, id));
        std::strcpy(thing.spawnState, spawn);
        return thing;
    }
    SoundDefinition &AddSound(const char *id, const char *lump = "")
    {
        SoundDefinition &sound = Added(qxDefs.sounds, QEF_AddSound(&qxDefs, id));
        std::strcpy(sound.lump, lump);
        return sound;
    }
protected:
    // The least the build needs: a null state and a thing.
    void Minimal()
    {
        AddState("S_NULL");
        AddThing("T");
    }
    // The number of a runtime state.
    static int32_t Number(const State *state) { return (int32_t)(state - stateTable.items); }

    TempDir temp;
    FileLayerSandbox sandbox;
    GameLinks savedLinks;
    std::string log;
    int wads = 0;
};

#endif
