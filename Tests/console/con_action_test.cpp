// Game actions: switching by "+name", "-name" and the bare name, the 8
// characters compared, clearing, the listing, and the time before the game
// installs its table.
#include "console/con_action.h"

#include "console/con_print.h"
#include "console/con_var.h"
#include "fixtures/console_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ConAction : public testing::Test {
protected:
    void SetUp() override
    {
        Con_SetInitialized();
        Con_SetLineLength(CON_MAX_LINE_LENGTH);
        Con_ClearBuffer();
        // An 8-character name has no NUL: the reserved word follows it.
        std::memcpy(table[1].name, "strafelt", ACTION_NAME_LENGTH);
        table[1].reserved = 0x21212121;  // "!!!!"
        ASSERT_EQ(Con_SetActionTable(table), table);
    }
    void TearDown() override
    {
        Con_SetActionTable(nullptr);
        Con_Shutdown();
    }

    // The row after the terminating one is never reached.
    ActionCommand table[5] = {{"attack", 0, 0}, {"", 0, 0}, {"use", 0, 0}, {"", 0, 0},
                              {"hidden", 0, 0}};
};

TEST_F(ConAction, WordsSwitchActions)
{
    struct Case {
        const char *word;
        int32_t prefixed;
        int32_t result;
        int32_t attack, strafe, use;  // the states afterwards
    } cases[] = {
        {"+attack", 1, 1, 1, 0, 0},
        {"+attack", 1, 1, 1, 0, 0},
        {"-attack", 1, 1, 0, 0, 0},
        {"attack", 0, 1, 1, 0, 0},
        {"attack", 0, 1, 0, 0, 0},
        {"Attack", 0, 0, 0, 0, 0},  // case-sensitive
        {"+ATTACK", 1, 0, 0, 0, 0},
        {"+attac", 1, 0, 0, 0, 0},
        {"+attacks", 1, 0, 0, 0, 0},
        {"+strafelt", 1, 1, 0, 1, 0},
        {"-strafeltXYZ", 1, 1, 0, 0, 0},  // only 8 characters count
        {"strafeltX", 0, 1, 0, 1, 0},
        {"*use", 1, 1, 0, 1, 0},          // any first character but '+' means off
        {"use", 0, 1, 0, 1, 1},
        {"+hidden", 1, 0, 0, 1, 1},
        {"+", 1, 0, 0, 1, 1},
        {"", 1, 0, 0, 1, 1},
        {"", 0, 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Con_ActionCommand(c.word, c.prefixed), c.result) << c.word;
        EXPECT_EQ(table[0].on, c.attack) << c.word;
        EXPECT_EQ(table[1].on, c.strafe) << c.word;
        EXPECT_EQ(table[2].on, c.use) << c.word;
    }
    EXPECT_EQ(table[4].on, 0);
}

TEST_F(ConAction, ClearSwitchesEveryActionOff)
{
    table[0].on = table[1].on = table[2].on = 1;
    table[4].on = 1;
    Con_ClearActions();
    EXPECT_EQ(table[0].on + table[1].on + table[2].on, 0);
    EXPECT_EQ(table[4].on, 1);  // beyond the end of the table
}

TEST_F(ConAction, ListingShowsEveryName)
{
    EXPECT_EQ(CCmdListActions(1, nullptr), 1);
    EXPECT_EQ(TakeConsoleText(),
              "Action commands registered by the game DLL:\n  attack\n  strafelt\n  use\n");
}

TEST_F(ConAction, NoWordIsAnActionWithoutATable)
{
    Con_SetActionTable(nullptr);
    EXPECT_EQ(Con_ActionCommand("+attack", 1), 0);
    EXPECT_EQ(Con_ActionCommand("attack", 0), 0);
    Con_ClearActions();
    EXPECT_EQ(CCmdListActions(1, nullptr), 1);
    EXPECT_EQ(TakeConsoleText(), "Action commands registered by the game DLL:\n");
    EXPECT_EQ(table[0].on, 0);
}

}  // namespace
