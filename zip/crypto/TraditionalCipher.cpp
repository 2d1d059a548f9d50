/*
 * Implements the traditional cipher's key update and key stream; DecryptBlock writes its three
 * keys back once per call, so successive calls continue one stream.
 */
#include "zip/crypto/TraditionalCipher.h"

#include <cstring>

#include "zip/crypto/SecureZero.h"
#include "zip/model/Crc32.h"

namespace zip {

namespace {

// On plain references, so that DecryptBlock can keep the keys in locals (the
// byte buffer may alias anything, members included).
inline void Advance(uint32_t& k0, uint32_t& k1, uint32_t& k2, uint8_t plain) {
  k0 = CrcStep(k0, plain);
  // k1 takes the low byte of the new k0, then a multiply-add modulo 2^32; k2 is fed k1's top byte.
  k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
  k2 = CrcStep(k2, static_cast<uint8_t>(k1 >> 24));
}

inline uint8_t StreamByte(uint32_t k2) {
  const uint32_t t = (k2 & 0xFFFF) | 2;
  // t is at most 0xFFFF, so t * (t ^ 1) fits in 32 bits; the stream byte is bits 8 to 15 of the
  // product.
  return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

}  // namespace

TZipKeys::~TZipKeys() {
  SecureZero(this, sizeof *this);
}

void TZipKeys::UpdateKeys(uint8_t plain) {
  Advance(Key0, Key1, Key2, plain);
}

uint8_t TZipKeys::DecryptByte() const {
  return StreamByte(Key2);
}

void TZipKeys::InitKeys(std::string_view password) {
  *this = TZipKeys();
  for (char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

uint8_t TZipKeys::CheckTraditionalHeader(std::string_view password,
                                         const uint8_t header[TraditionalHeaderLength]) {
  // InitKeys resets the keys first, so each password try starts afresh; the caller's header is not
  // modified.
  InitKeys(password);
  uint8_t copy[TraditionalHeaderLength];
  std::memcpy(copy, header, sizeof copy);
  DecryptBlock(copy, sizeof copy);
  return copy[TraditionalHeaderLength - 1];
}

void TZipKeys::DecryptBlock(uint8_t* buffer, size_t count) {
  uint32_t k0 = Key0, k1 = Key1, k2 = Key2;
  for (size_t i = 0; i < count; ++i) {
    // The stream byte comes from k2 before this byte; the keys then advance on the decrypted byte.
    const uint8_t plain = buffer[i] ^ StreamByte(k2);
    buffer[i] = plain;
    Advance(k0, k1, k2, plain);
  }
  Key0 = k0;
  Key1 = k1;
  Key2 = k2;
}

}  // namespace zip
