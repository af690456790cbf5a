// The node pile: allocation, the free-node search, growth, the full pile and
// the rings.
#include "core/m_nodepile.h"

#include "core/z_zone.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Its address is what counts: a node is free while its data is null, so any other pointer marks it
// as in use.
int marker;  // data of nodes in use

class Pile : public testing::Test {
protected:
    // A zone of 4 MB for each test, because the piles take their nodes from it.
    void SetUp() override { Z_Init(4 << 20); }
    void TearDown() override { Z_Shutdown(); }
    // A pile of count nodes, all but node 0 in use.
    void AllocateFull(int32_t count)
    {
        // The data is written directly and not through NP_New, so searchPos stays at 1 and the
        // next request has to look through the whole pile before it grows.
        NP_Allocate(&pile, count);
        for (int32_t i = 1; i < count; i++)
            pile.nodes[i].data = &marker;
    }
    NodePile pile{};
};

}  // namespace

TEST_F(Pile, AllocateBounds)
{
    const struct {
        // Sizes are forced into 2 to 65535. The lower bound leaves one usable node beside node 0,
        // and the upper one keeps each index within 16 bits.
        int32_t asked, count;
    } cases[] = {{-5, 2}, {0, 2}, {1, 2}, {2, 2}, {5, 5}, {65535, 65535}, {70000, 65535}};
    for (const auto &c : cases) {
        NP_Allocate(&pile, c.asked);
        EXPECT_EQ(pile.count, c.count) << c.asked;
        EXPECT_EQ(pile.searchPos, 1);
        EXPECT_EQ(Z_GetTag(pile.nodes), TAG_MAP);
        EXPECT_EQ(pile.nodes[c.count - 1].data, nullptr);
        // Freed in each round, so that the large piles do not add up in the zone.
        Z_Free(pile.nodes);
    }
}

TEST_F(Pile, NewNodeLinksToItself)
{
    NP_Allocate(&pile, 4);
    uint16_t node = NP_New(&pile, &marker);
    EXPECT_EQ(node, 1);
    EXPECT_EQ(pile.nodes[node].data, &marker);
    EXPECT_EQ(pile.nodes[node].prev, node);
    EXPECT_EQ(pile.nodes[node].next, node);
}

TEST_F(Pile, SearchContinuesWhereItStoppedAndSkipsNodeZero)
{
    NP_Allocate(&pile, 4);
    EXPECT_EQ(NP_New(&pile, &marker), 1);
    EXPECT_EQ(NP_New(&pile, &marker), 2);
    pile.nodes[1].data = nullptr;
    EXPECT_EQ(NP_New(&pile, &marker), 3);  // not 1: the search goes on from 3
    EXPECT_EQ(pile.searchPos, 4);
    EXPECT_EQ(NP_New(&pile, &marker), 1);  // 4 wraps past node 0 to 1
    EXPECT_EQ(pile.count, 4);
    pile.nodes[3].data = nullptr;
    EXPECT_EQ(NP_New(&pile, &marker), 3);  // passes 2, still in use
    EXPECT_EQ(pile.count, 4);
    EXPECT_EQ(pile.nodes[0].data, nullptr);
}

TEST_F(Pile, GrowthRule)
{
    // The count doubles up to 1024 and grows by 1024 above that, with a cap at 65535: 1024 becomes
    // 2048, 2048 becomes 3072, and 64512 would become 65536 but is cut to 65535.
    const struct {
        int32_t count, grown;
    } cases[] = {
        {2, 4}, {3, 6}, {512, 1024}, {1023, 2046}, {1024, 2048}, {2048, 3072},
        {64510, 65534}, {64511, 65535}, {64512, 65535}, {65534, 65535},
    };
    for (const auto &c : cases) {
        AllocateFull(c.count);
        // A mark in an old node, to show that growing keeps the contents.
        pile.nodes[1].partner = 77;
        EXPECT_EQ(NP_New(&pile, &pile), c.count) << c.count;
        EXPECT_EQ(pile.count, c.grown) << c.count;
        EXPECT_EQ(pile.searchPos, c.count + 1);
        EXPECT_EQ(pile.nodes[c.count].data, &pile);
        EXPECT_EQ(pile.nodes[1].data, &marker);
        EXPECT_EQ(pile.nodes[1].partner, 77);
        // Growing from 65534 adds a single node, which the request takes at once, so there is no
        // free node at the end to check.
        if (c.grown - 1 > c.count) {
            EXPECT_EQ(pile.nodes[c.grown - 1].data, nullptr);
        }
        Z_Free(pile.nodes);
    }
}

// From 2 nodes to the limit by requests alone: every node is handed out once,
// never node 0, and the request after the last is fatal.
TEST_F(Pile, FillsToTheLimitThenFails)
{
    NP_Allocate(&pile, 2);
    std::set<uint16_t> seen;
    for (int32_t i = 1; i < NP_MAX_NODES; i++)
        seen.insert(NP_New(&pile, &marker));
    EXPECT_EQ(pile.count, NP_MAX_NODES);
    EXPECT_EQ(seen.size(), (size_t)NP_MAX_NODES - 1);
    EXPECT_EQ(seen.count(0), 0u);
    EXPECT_EXIT(NP_New(&pile, &marker), testing::ExitedWithCode(1),
                "NP_New: Out of linknodes! Contact the developer\\.");
}

TEST_F(Pile, FullPileAtTheLimitIsFatal)
{
    AllocateFull(NP_MAX_NODES);
    EXPECT_EXIT(NP_New(&pile, &marker), testing::ExitedWithCode(1),
                "NP_New: Out of linknodes!");
    // The fatal request ran in a child process, so this pile is unchanged. One freed node at the
    // very end is enough for the next request.
    pile.nodes[NP_MAX_NODES - 1].data = nullptr;
    EXPECT_EQ(NP_New(&pile, &marker), NP_MAX_NODES - 1);
}

TEST_F(Pile, Rings)
{
    NP_Allocate(&pile, 8);
    uint16_t root = NP_New(&pile, &marker);
    uint16_t a = NP_New(&pile, &marker);
    uint16_t b = NP_New(&pile, &marker);
    // Each node goes in directly behind the root, so b, linked later, comes before a.
    NP_LinkAfter(&pile, a, root);
    NP_LinkAfter(&pile, b, root);
    // The pointer holds as long as no request makes the pile grow.
    LinkNode *n = pile.nodes;
    // root -> b -> a -> root
    EXPECT_EQ(n[root].next, b);
    EXPECT_EQ(n[b].next, a);
    EXPECT_EQ(n[a].next, root);
    EXPECT_EQ(n[root].prev, a);
    EXPECT_EQ(n[a].prev, b);
    EXPECT_EQ(n[b].prev, root);

    NP_Detach(&pile, b);
    EXPECT_EQ(n[root].next, a);
    EXPECT_EQ(n[a].prev, root);
    EXPECT_EQ(n[b].next, b);
    EXPECT_EQ(n[b].prev, b);
    // Detaching leaves the data alone, so the node stays in use and NP_New will not hand it out.
    EXPECT_EQ(n[b].data, &marker);

    NP_Detach(&pile, a);
    EXPECT_EQ(n[root].next, root);
    EXPECT_EQ(n[root].prev, root);
}
