// HMAC-SHA1 (RFC 2104) and PBKDF2 with HMAC-SHA1 (RFC 2898): authentication
// and key derivation of AES entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zip/crypto/Sha1.h"

namespace zip {

class THmacSha1 {
 public:
  static constexpr size_t CodeSize = TSha1::DigestSize;

  THmacSha1() = default;
  THmacSha1(const THmacSha1&) = default;
  THmacSha1& operator=(const THmacSha1&) = default;
  ~THmacSha1();

  // Keys the code (a key longer than one block is hashed first) and begins
  // the inner hash.
  void Begin(const uint8_t* key, size_t keyLength);
  void Data(const uint8_t* data, size_t len) { Inner.Data(data, len); }
  void End(uint8_t code[CodeSize]);

  // States after the keyed inner and outer blocks, for PBKDF2's loop.
  const TSha1& InnerKeyed() const { return InnerStart; }
  const TSha1& OuterKeyed() const { return OuterStart; }

 private:
  TSha1 InnerStart{}, OuterStart{}, Inner{};
};

// Derives `length` bytes from password and salt with `iterations` rounds.
void Pbkdf2HmacSha1(const uint8_t* password, size_t passwordLength, const uint8_t* salt,
                    size_t saltLength, uint32_t iterations, uint8_t* out, size_t length);

}  // namespace zip
