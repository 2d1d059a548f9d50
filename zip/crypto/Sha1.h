// SHA-1 (FIPS 180-4). Serves HMAC-SHA1, which authenticates AES entries and
// derives their keys.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zip {

class TSha1 {
 public:
  static constexpr size_t DigestSize = 20;
  static constexpr size_t BlockSize = 64;

  void Begin();
  void Data(const uint8_t* data, size_t len);
  void End(uint8_t digest[DigestSize]);

  // The compression function over whole 64-byte blocks, for callers that
  // build their own padded blocks (PBKDF2's inner loop).
  static void Compress(uint32_t state[5], const uint8_t* blocks, size_t count, bool shaNi);
  // The digest of a final state (big-endian words).
  static void StoreDigest(const uint32_t state[5], uint8_t digest[DigestSize]);

  uint32_t State[5];
  bool ShaNi = false;  // chosen by Begin

 private:
  uint64_t Length = 0;  // bytes hashed so far
  uint8_t Pending[BlockSize];
  size_t PendingCount = 0;
};

}  // namespace zip
