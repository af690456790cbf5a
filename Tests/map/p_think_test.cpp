// The thinker list and the mobj IDs: handing out, wrapping and running out
// of IDs, the order of calls and removals within a run, removing twice.
#include "map/p_think.h"

#include "core/qx_game.h"
#include "core/z_zone.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The game's two map-object thinkers.
void GameMobjThinker(void *) {}
void GameMobjThinker2(void *) {}

// Only the one ID is answered, with the address of the second map-object thinker; every other
// request gets 0. NoGameValue below answers 0 for that one too, like a game that has no second
// thinker.
intptr_t GameValue(int32_t id)
{
    return id == GAME_VALUE_MOBJ_THINKER2 ? (intptr_t)GameMobjThinker2 : 0;
}

intptr_t NoGameValue(int32_t)
{
    return 0;
}

class Thinkers : public testing::Test {
protected:
    // The zone has to exist before any test adds a thinker, because Add and NewTestThinker
    // allocate from it.
    void SetUp() override
    {
        Z_Init(1 << 20);
        gameLinks.mobjThinker = GameMobjThinker;
        gameLinks.getGameValue = GameValue;
        P_InitThinkers();
    }
    void TearDown() override
    {
        // The links are globals, so they are emptied here; otherwise a later test would still
        // recognise these functions as map-object thinkers.
        gameLinks = {};
        Z_Shutdown();
    }
    // A zone thinker running the function, added to the list.
    Thinker *Add(ThinkerFunc function)
    {
        // The function goes in before P_AddThinker, which decides by it whether the thinker gets a
        // mobj ID.
        auto *thinker = (Thinker *)Z_Calloc(sizeof(Thinker), TAG_MAP, nullptr);
        thinker->function = function;
        P_AddThinker(thinker);
        return thinker;
    }
};

//===========================================================================
// Mobj IDs
//===========================================================================

TEST_F(Thinkers, FirstIdIsOneAndIdsFollowInOrder)
{
    EXPECT_EQ(P_NewMobjID(), 1);
    EXPECT_EQ(P_NewMobjID(), 2);
    EXPECT_TRUE(P_IsUsedMobjID(2));
    EXPECT_FALSE(P_IsUsedMobjID(3));
    // The last ID handed out was 2, so 3 would be next; marked by hand, it is passed over and 4
    // comes out.
    P_SetMobjID(3, 1);  // taken by someone else: skipped
    EXPECT_EQ(P_NewMobjID(), 4);

    // Starting over frees all IDs and also resets the counter, so the next one is 1 and not 5.
    P_InitThinkers();
    EXPECT_FALSE(P_IsUsedMobjID(4));
    EXPECT_EQ(P_NewMobjID(), 1);
}

TEST_F(Thinkers, IdsWrapAroundAndAFullMapGivesZero)
{
    // ID 0 is never handed out, so a full map holds MAX_MOBJ_IDS - 1 objects. The ASSERT stops the
    // long loop at the first wrong number.
    for (int32_t id = 1; id < MAX_MOBJ_IDS; id++)
        ASSERT_EQ(P_NewMobjID(), id);
    EXPECT_EQ(P_NewMobjID(), 0);  // all taken: the search ends
    EXPECT_EQ(P_NewMobjID(), 0);

    // Freed as 7 then 3, they come back as 3 then 7: the search climbs from the wrapped counter
    // and does not care which was released first.
    P_SetMobjID(7, 0);
    P_SetMobjID(3, 0);
    EXPECT_EQ(P_NewMobjID(), 3);  // past 65535 the counter wraps to the lowest free
    EXPECT_EQ(P_NewMobjID(), 7);
    EXPECT_EQ(P_NewMobjID(), 0);
}

TEST_F(Thinkers, IdZeroStaysTaken)
{
    // Even an explicit release leaves ID 0 in use. Thinkers that are no map objects carry 0, so it
    // must not name an object.
    P_SetMobjID(0, 0);
    EXPECT_TRUE(P_IsUsedMobjID(0));
    P_ClearMobjIDs();
    EXPECT_TRUE(P_IsUsedMobjID(0));
    EXPECT_NE(P_NewMobjID(), 0);
}

//===========================================================================
// The thinker run
//===========================================================================

enum Action { NONE, REMOVE_SELF, REMOVE_TARGET, ADD_NEW };

// A thinker that logs its name when it runs and acts once, on its first run.
struct TestThinker {
    // Has to stay the first member: TestThink and ListNames cast the list's Thinker pointers
    // straight to TestThinker.
    Thinker thinker;
    char name;
    Action action;
    TestThinker *target;
    // Borrowed from the test, whose string must outlive every run that still reaches this thinker.
    std::string *log;
};

void TestThink(Thinker *thinker);

TestThinker *NewTestThinker(char name, std::string *log)
{
    auto *t = (TestThinker *)Z_Calloc(sizeof(TestThinker), TAG_MAP, nullptr);
    t->thinker.function = TestThink;
    t->name = name;
    t->log = log;
    P_AddThinker(&t->thinker);
    return t;
}

void TestThink(Thinker *thinker)
{
    auto *t = (TestThinker *)thinker;
    *t->log += t->name;
    Action action = t->action;
    // Cleared before acting, so the second run only logs, and nothing is written to the thinker
    // once it has been removed.
    t->action = NONE;
    if (action == REMOVE_SELF)
        P_RemoveThinker(&t->thinker);
    if (action == REMOVE_TARGET)
        P_RemoveThinker(&t->target->thinker);
    if (action == ADD_NEW)
        NewTestThinker('N', t->log);
}

// The names in list order; '-' marks a thinker waiting for removal.
std::string ListNames()
{
    std::string names;
    // The list is a ring closed by thinkerCap, which is no thinker itself. All entries but the
    // removed ones are read as TestThinker, so this only works on lists built by NewTestThinker.
    for (Thinker *t = thinkerCap.next; t != &thinkerCap; t = t->next)
        names += t->function == THINKER_REMOVED ? '-' : ((TestThinker *)t)->name;
    return names;
}

// Removal only marks a thinker; the run unlinks it on reaching it. If B removes C, the same pass
// gets to C and drops it uncalled, leaving "AB". If C removes A, the pass is already beyond A, so
// the list reads "-BC" until the second pass drops it. A new thinker goes to the end and still
// runs in the pass that added it.
TEST_F(Thinkers, RunOrderWithinAPass)
{
    const struct {
        const char *what;
        int actor;  // 0..2 for A..C
        Action action;
        int target;
        const char *run1, *list1, *run2, *list2;
    } cases[] = {
        {"a later thinker removed", 1, REMOVE_TARGET, 2, "AB", "AB", "AB", "AB"},
        {"an earlier thinker removed", 2, REMOVE_TARGET, 0, "ABC", "-BC", "BC", "BC"},
        {"a thinker removes itself", 1, REMOVE_SELF, 0, "ABC", "A-C", "AC", "AC"},
        {"a thinker added in the middle", 1, ADD_NEW, 0, "ABCN", "ABCN", "ABCN", "ABCN"},
        {"a thinker added by the last", 2, ADD_NEW, 0, "ABCN", "ABCN", "ABCN", "ABCN"},
    };
    for (const auto &c : cases) {
        // The list must be emptied between cases, because the thinkers of the previous case point
        // to a log that no longer exists.
        P_InitThinkers();
        std::string log;
        TestThinker *t[3] = {NewTestThinker('A', &log), NewTestThinker('B', &log),
                             NewTestThinker('C', &log)};
        t[c.actor]->action = c.action;
        // Only REMOVE_TARGET reads the target; the other cases just carry a valid index.
        t[c.actor]->target = t[c.target];
        P_RunThinkers();
        EXPECT_EQ(log, c.run1) << c.what;
        EXPECT_EQ(ListNames(), c.list1) << c.what;
        log.clear();
        P_RunThinkers();
        EXPECT_EQ(log, c.run2) << c.what;
        EXPECT_EQ(ListNames(), c.list2) << c.what;
    }
}

TEST_F(Thinkers, InertThinkersStayAndAreNotCalled)
{
    std::string log;
    NewTestThinker('A', &log);
    TestThinker *inert = NewTestThinker('I', &log);
    // A null function differs from THINKER_REMOVED: the run skips the thinker but leaves it
    // linked, here still second after A.
    inert->thinker.function = nullptr;
    P_RunThinkers();
    EXPECT_EQ(log, "A");
    EXPECT_EQ(thinkerCap.next->next, &inert->thinker);
}

TEST_F(Thinkers, InitEmptiesTheList)
{
    std::string log;
    NewTestThinker('A', &log);
    P_InitThinkers();
    EXPECT_EQ(thinkerCap.next, &thinkerCap);
    EXPECT_EQ(thinkerCap.prev, &thinkerCap);
    P_RunThinkers();
    EXPECT_EQ(log, "");
}

TEST_F(Thinkers, AnOtherThinkerGetsIdZero)
{
    std::string log;
    TestThinker *t = NewTestThinker('A', &log);
    EXPECT_EQ(t->thinker.id, 0);
    // Removing a thinker with ID 0 must not release that ID, and the thinker has used up none of
    // the others, so the first object still gets 1.
    P_RemoveThinker(&t->thinker);
    EXPECT_TRUE(P_IsUsedMobjID(0));
    EXPECT_EQ(P_NewMobjID(), 1);
}

TEST_F(Thinkers, MapObjectsGetIdsFromOne)
{
    Thinker *first = Add((ThinkerFunc)GameMobjThinker);
    Thinker *other = Add(TestThink);
    Thinker *second = Add((ThinkerFunc)GameMobjThinker2);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(other->id, 0);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(P_NewMobjID(), 3);

    // A game without a second thinker, or without any: null functions stay inert.
    gameLinks.getGameValue = NoGameValue;
    EXPECT_EQ(Add((ThinkerFunc)GameMobjThinker2)->id, 0);
    // With the game's thinker null as well, a plain comparison would take the null function for a
    // map object; it must still get ID 0.
    gameLinks.mobjThinker = nullptr;
    EXPECT_EQ(Add(nullptr)->id, 0);
    EXPECT_FALSE(P_IsMobjThinker((ThinkerFunc)GameMobjThinker));
}

TEST_F(Thinkers, RemovingTwiceFreesTheIdOnce)
{
    Thinker *mobj = Add((ThinkerFunc)GameMobjThinker);
    uint16_t id = mobj->id;
    P_RemoveThinker(mobj);
    EXPECT_FALSE(P_IsUsedMobjID(id));

    // Simulates the ID being reused between the two removals. A second removal that released it
    // again would let two objects share one ID.
    P_SetMobjID(id, 1);  // the ID now names another object
    P_RemoveThinker(mobj);
    EXPECT_TRUE(P_IsUsedMobjID(id));
    EXPECT_EQ(mobj->id, id);
    EXPECT_EQ(mobj->function, THINKER_REMOVED);
    // The marked thinker stays linked until this run, which leaves the ring empty.
    P_RunThinkers();
    EXPECT_EQ(thinkerCap.next, &thinkerCap);
}

}  // namespace
