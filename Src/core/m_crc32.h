// CRC-32 of the file identifiers: the reflected table CRC with polynomial
// 0xEDB88320, started from 0 and without the final inversion.
#ifndef M_CRC32_H
#define M_CRC32_H

#include <stddef.h>
#include <stdint.h>

// "abc" gives 0xCA6598D0; no bytes give 0.
uint32_t Util_CRC32(const void *data, size_t length);

#endif
