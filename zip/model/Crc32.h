// CRC-32 of ZIP archives (reflected polynomial 0xEDB88320). One table and one
// table step serve both the CRC of extracted data and the keys of the
// traditional cipher; Crc32Update is the fast block form with the same result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zip {

extern const std::array<uint32_t, 256> CrcTable;

inline uint32_t CrcStep(uint32_t crc, uint8_t b) {
  return CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

// Runs the CRC register over a block (no pre- or post-inversion: the caller
// starts from 0xFFFFFFFF and complements at the end). Uses carry-less
// multiplication when the CPU has it, else Crc32UpdateSlicing.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t len);

// The two implementations behind Crc32Update, callable on their own so that
// both can be checked against CrcStep on any machine that has them.
uint32_t Crc32UpdateSlicing(uint32_t crc, const uint8_t* data, size_t len);
bool Crc32ClmulAvailable();
// Only to be called when Crc32ClmulAvailable() is true.
uint32_t Crc32UpdateClmul(uint32_t crc, const uint8_t* data, size_t len);

}  // namespace zip
