// The table-driven random numbers: the fixed sequence, its restart, floats.
#include "core/m_random.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Random, FixedSequence)
{
    Util_ResetRandom();
    struct Case {
        int call;  // 1-based
        int expected;
    };
    const Case cases[] = {
        {1, 1 ^ 201},     // table[1] ^ table[0]
        {2, 243 ^ 201},   // table[2] ^ table[0]
        {255, 31 ^ 201},  // table[255] ^ table[0]
        {256, 0},         // table[0] ^ table[0]
        {257, 0},         // table[1] ^ table[1]: the second index has moved on
        {258, 243 ^ 1},   // table[2] ^ table[1]
        {512, 201 ^ 1},   // table[0] ^ table[1]
        {513, 1 ^ 243},   // table[1] ^ table[2]
    };
    int call = 0;
    for (const Case &c : cases) {
        int value = -1;
        while (call < c.call) {
            value = Util_RandomByte();
            call++;
        }
        EXPECT_EQ(value, c.expected) << "call " << c.call;
    }
}

TEST(Random, ResetRestartsTheSequence)
{
    Util_ResetRandom();
    std::vector<int> first;
    for (int i = 0; i < 600; i++)
        first.push_back(Util_RandomByte());
    Util_ResetRandom();
    for (int i = 0; i < 600; i++)
        ASSERT_EQ(Util_RandomByte(), first[i]) << "call " << i + 1;
}

TEST(Random, FloatsTakeTwoBytes)
{
    Util_ResetRandom();
    // First byte 200, second 58: (58 x 256 + 200) / 65535.
    EXPECT_FLOAT_EQ(Util_RandomFloat(), (58 * 256 + 200) / 65535.0f);
    for (int i = 0; i < 1000; i++) {
        float f = Util_RandomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}
