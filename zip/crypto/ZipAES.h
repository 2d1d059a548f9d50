// AES entries (AE-1 and AE-2): keys derived from the password with
// PBKDF2-HMAC-SHA1, data decrypted with AES in counter mode and authenticated
// with a 10-byte HMAC-SHA1 code over the ciphertext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zip/crypto/Aes.h"
#include "zip/crypto/HmacSha1.h"
#include "zip/model/ZipRecords.h"

namespace zip {

constexpr size_t AesMaxPasswordLength = 128;
constexpr size_t AesVerifierLength = 2;
constexpr size_t AesAuthCodeLength = 10;
constexpr uint32_t AesIterations = 1000;

// The lengths below are 0 for a strength outside AesStrengthSupported, which
// no entry can be decrypted with.
constexpr size_t AesKeyLength(uint8_t strength) {
  return AesStrengthSupported(strength) ? 8u * strength + 8 : 0;
}
constexpr size_t AesSaltLength(uint8_t strength) {
  return AesStrengthSupported(strength) ? 4u * strength + 4 : 0;
}
// Salt and verifier, in front of the encrypted data.
constexpr size_t AesHeaderLength(uint8_t strength) {
  return AesStrengthSupported(strength) ? AesSaltLength(strength) + AesVerifierLength : 0;
}
// Bytes of the compressed size that are not encrypted data.
constexpr size_t AesOverhead(uint8_t strength) {
  return AesStrengthSupported(strength) ? AesHeaderLength(strength) + AesAuthCodeLength : 0;
}

enum TAesResult : uint8_t { arSuccess, arPasswordTooLong, arBadStrength };

// Keyed state of one AES entry. It holds derived keys: wiped on destruction.
struct TAesContext {
  TAesContext() = default;
  TAesContext(const TAesContext&) = delete;
  TAesContext& operator=(const TAesContext&) = delete;
  ~TAesContext();
  void Clear();

  TAesKey Key{};
  THmacSha1 Mac;
  uint64_t Counter = 0;  // little-endian in the first 8 bytes of the counter block
  uint8_t KeyStream[AesBlockSize] = {};
  uint8_t KeyStreamPos = AesBlockSize;  // AesBlockSize: the block is used up
  uint8_t Strength = 0;
};

// Derives the keys (once per password attempt) and sets the context up for
// the entry's first data byte; on success verifier receives the 2-byte
// password verifier. On failure nothing is set.
TAesResult AesInit(TAesContext& context, uint8_t strength, std::string_view password,
                   const uint8_t* salt, uint8_t verifier[AesVerifierLength]);

// The password check of an AES entry. header holds the AesHeaderLength(strength)
// bytes in front of the data (salt, then the stored verifier; the caller
// completes a short read with zeros). True when the password matches; the
// context is then keyed for the data. False for a wrong password, a password
// longer than 128 bytes or an unsupported strength; the context is
// then left cleared.
bool CheckAesHeader(TAesContext& context, uint8_t strength, std::string_view password,
                    const uint8_t* header);

// Authenticates the ciphertext, then decrypts it in place. Blocks of any
// length decrypt as one stream.
void AesDecrypt(TAesContext& context, uint8_t* buffer, size_t count);

// Ends the authentication: the first 10 bytes of the HMAC-SHA1 code.
void AesFinish(TAesContext& context, uint8_t code[AesAuthCodeLength]);

// AesFinish compared with the code stored behind the data, in constant time.
bool AesCodeMatches(TAesContext& context, const uint8_t stored[AesAuthCodeLength]);

}  // namespace zip
