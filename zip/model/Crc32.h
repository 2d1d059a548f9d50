// CRC-32 of ZIP archives (reflected polynomial 0xEDB88320). One table and one
// table step serve both the CRC of extracted data and the keys of the
// traditional cipher; Crc32Update is the fast block form with the same result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zip {

extern const uint32_t CrcTable[256];

inline uint32_t CrcStep(uint32_t crc, uint8_t b) { return CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8); }

// Runs the CRC register over a block (no pre- or post-inversion: the caller
// starts from 0xFFFFFFFF and complements at the end).
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t len);

}  // namespace zip
