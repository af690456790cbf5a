// CRC-32 over a byte span, one table lookup per byte.
#include "core/m_crc32.h"

#include <array>

// Works out a 256-entry remainder table at compile time and folds each input byte into a running
// value through it, so no start-up call is needed.
#define CRC32_POLYNOMIAL 0xEDB88320u

static constexpr std::array<uint32_t, 256> Util_MakeCRCTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ CRC32_POLYNOMIAL : crc >> 1;
        table[i] = crc;
    }
    return table;
}

static constexpr std::array<uint32_t, 256> crcTable = Util_MakeCRCTable();

uint32_t Util_CRC32(const void *data, size_t length)
{
    const uint8_t *bytes = (const uint8_t *)data;
    uint32_t crc = 0;
    for (size_t i = 0; i < length; i++)
        crc = (crc >> 8) ^ crcTable[(bytes[i] ^ crc) & 0xFF];
    return crc;
}
