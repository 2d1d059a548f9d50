// The AES block cipher (FIPS-197), encryption direction only: AES entries are
// decrypted in counter mode. Table-driven, with an AES-NI path chosen when the
// key is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zip {

struct TAesKey {
  uint32_t Words[60];  // expanded key, FIPS-197 word order
  int Rounds = 0;      // 10, 12 or 14; 0 while no key has been accepted
  bool AesNi = false;
};

constexpr size_t AesBlockSize = 16;

// Accepts a key length of 16, 24 or 32 bytes, also given as 128, 192 or 256
// bits; any other length is refused (false) and leaves the schedule unusable.
bool AesSetEncryptKey(TAesKey& schedule, const uint8_t* key, size_t length);

// Encrypts one block; does nothing with a refused schedule.
void AesEncryptBlock(const TAesKey& schedule, const uint8_t in[AesBlockSize],
                     uint8_t out[AesBlockSize]);

// Counter mode over whole blocks, in place: before each block the counter is
// incremented; the counter block is its 8 bytes little-endian followed by 8
// zero bytes, and its encryption is XORed into the data.
void AesCtrXorBlocks(const TAesKey& schedule, uint64_t& counter, uint8_t* data, size_t blocks);

void AesCounterBlock(uint64_t counter, uint8_t block[AesBlockSize]);

}  // namespace zip
