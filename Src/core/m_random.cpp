// The engine's table-driven pseudo-random numbers: a fixed 256-byte table
// read through two indices. Main thread only.
#include "core/m_random.h"

// Yields a repeatable byte stream: each call XORs two entries of this table, one picked by a fast
// index and one by a slow index that steps on after 256 calls. The two indices are the whole
// state, so an extra call anywhere shifts what later callers get.
static const uint8_t randomTable[256] = {
    201, 1,   243, 19,  18,  42,  183, 203, 101, 123, 154, 137, 34,  118, 10,  216,
    135, 246, 0,   107, 133, 229, 35,  113, 177, 211, 110, 17,  139, 84,  251, 235,
    182, 166, 161, 230, 143, 91,  24,  81,  22,  94,  7,   51,  232, 104, 122, 248,
    175, 138, 127, 171, 222, 213, 44,  16,  9,   33,  88,  102, 170, 150, 136, 114,
    62,  3,   142, 237, 6,   252, 249, 56,  74,  30,  13,  21,  180, 199, 32,  132,
    187, 234, 78,  210, 46,  131, 197, 8,   206, 244, 73,  4,   236, 178, 195, 70,
    121, 97,  167, 217, 103, 40,  247, 186, 105, 39,  95,  163, 99,  149, 253, 29,
    119, 83,  254, 26,  202, 65,  130, 155, 60,  64,  184, 106, 221, 93,  164, 196,
    112, 108, 179, 141, 54,  109, 11,  126, 75,  165, 191, 227, 87,  225, 156, 15,
    98,  162, 116, 79,  169, 140, 190, 205, 168, 194, 41,  250, 27,  20,  14,  241,
    50,  214, 72,  192, 220, 233, 67,  148, 96,  185, 176, 181, 215, 207, 172, 85,
    89,  90,  209, 128, 124, 2,   55,  173, 66,  152, 47,  129, 59,  43,  159, 240,
    239, 12,  189, 212, 144, 28,  200, 77,  219, 198, 134, 228, 45,  92,  125, 151,
    5,   53,  255, 52,  68,  245, 160, 158, 61,  86,  58,  82,  117, 37,  242, 145,
    69,  188, 115, 76,  63,  100, 49,  111, 153, 80,  38,  57,  174, 224, 71,  231,
    23,  25,  48,  218, 120, 147, 208, 36,  226, 223, 193, 238, 157, 204, 146, 31,
};

// Index 1 runs through the table; each time it comes round, index 2 steps on.
static int32_t randomIndex1, randomIndex2;

void Util_ResetRandom(void)
{
    randomIndex1 = 0;
    randomIndex2 = 0;
}

uint8_t Util_RandomByte(void)
{
    // Index 1 is raised before the read, so a round reads entries 1 to 255 and then, with 256
    // masked to 0, entry 0.
    if (randomIndex1 >= 256) {
        randomIndex1 = 0;
        // Adding as unsigned lets the index wrap without signed overflow.
        randomIndex2 = (int32_t)((uint32_t)randomIndex2 + 1);
    }
    randomIndex1++;
    return randomTable[randomIndex1 & 255] ^ randomTable[randomIndex2 & 255];
}

float Util_RandomFloat(void)
{
    // Two statements fix which byte is the low one; inside one expression the order of the calls
    // would be unspecified. Bytes 1 and 2 give 513 / 65535, about 0.0078; two 255s give exactly 1.
    int32_t first = Util_RandomByte();
    int32_t second = Util_RandomByte();
    return (second * 256 + first) / 65535.0f;
}
