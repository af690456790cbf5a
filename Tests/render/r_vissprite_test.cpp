// The vissprite pool and its far-to-near sort: a table of depths with ties,
// an empty frame, and the spare entry past the last.
#include "render/r_vissprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Indexes into the pool of the sorted list, from its head.
std::vector<int32_t> SortedOrder()
{
    std::vector<int32_t> order;
    for (VisSprite *entry = visSortedHead.next; entry != &visSortedHead; entry = entry->next) {
        // The walk follows next, so the prev links are checked on the way.
        EXPECT_EQ(entry->next->prev, entry);
        order.push_back((int32_t)(entry - visSprites));
        // Stops the walk if broken links form a loop that misses the head.
        if (order.size() > MAX_VISSPRITES)
            break;
    }
    return order;
}

TEST(VisSprites, SortRunsFarToNearWithTheLaterOfEqualsFirst)
{
    // Order holds pool indexes, farthest first. For the ties, 9 is entry 3, the two 5s come as 2
    // then 0, the two 1s as 4 then 1, and 0 is last. An entry whose depth is not a number ends up
    // behind the others.
    const struct {
        const char *what;
        std::vector<float> depths;
        std::vector<int32_t> order;
    } cases[] = {
        {"none", {}, {}},
        {"one", {3}, {0}},
        {"near to far", {1, 2, 3, 4}, {3, 2, 1, 0}},
        {"far to near", {4, 3, 2, 1}, {0, 1, 2, 3}},
        {"ties", {5, 1, 5, 9, 1, 0}, {3, 2, 0, 4, 1, 5}},
        {"all equal", {2, 2, 2}, {2, 1, 0}},
        {"not a number", {1, NAN, 2}, {2, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        R_ClearVisSprites();
        for (float depth : c.depths)
            R_NewVisSprite()->depth = depth;
        R_SortVisSprites();
        EXPECT_EQ(SortedOrder(), c.order);
        // The list is circular: when it is empty, the head's prev points to the head itself.
        EXPECT_EQ(visSortedHead.prev == &visSortedHead, c.order.empty());
    }
}

TEST(VisSprites, EntriesPastTheLastShareTheSpareOne)
{
    R_ClearVisSprites();
    for (int32_t i = 0; i < MAX_VISSPRITES; i++) {
        VisSprite *entry = R_NewVisSprite();
        ASSERT_EQ(entry, &visSprites[i]);
        entry->depth = (float)i;
    }
    VisSprite *spare = R_NewVisSprite();
    EXPECT_EQ(spare, &visSprites[MAX_VISSPRITES]);
    // The largest depth of them all: if the spare entry were sorted, it would come first in place
    // of MAX_VISSPRITES - 1.
    spare->depth = 1e9f;
    spare->type = VSPR_MAP_OBJECT;
    VisSprite *again = R_NewVisSprite();
    EXPECT_EQ(again, spare);
    EXPECT_EQ(again->type, 0);  // handed out cleared
    EXPECT_EQ(numVisSprites, MAX_VISSPRITES);
    R_SortVisSprites();
    std::vector<int32_t> order = SortedOrder();
    ASSERT_EQ(order.size(), (size_t)MAX_VISSPRITES);
    EXPECT_EQ(order.front(), MAX_VISSPRITES - 1);
    EXPECT_EQ(order.back(), 0);
    R_ClearVisSprites();
    // Clearing also ends the overflow, and entries are handed out from the start again.
    EXPECT_EQ(R_NewVisSprite(), &visSprites[0]);
}

}  // namespace
