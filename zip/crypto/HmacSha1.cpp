/*
 * Keys HMAC-SHA1 by absorbing the padded key into saved inner and outer SHA-1 states, so each
 * message hashes only its own bytes; PBKDF2 reuses those saved states through TPbkdf2Round so that
 * each iteration costs exactly two compressions.
 */
#include "zip/crypto/HmacSha1.h"

#include <algorithm>
#include <cstring>

#include "zip/crypto/SecureZero.h"

namespace zip {

THmacSha1::~THmacSha1() {
  SecureZero(this, sizeof *this);
}

void THmacSha1::Begin(const uint8_t* key, size_t keyLength) {
  uint8_t block[TSha1::BlockSize] = {};
  // Keys longer than 64 bytes are replaced by their 20-byte digest; shorter ones are used as they
  // are, zero-padded to the block.
  if (keyLength > TSha1::BlockSize) {
    TSha1 h;
    h.Begin();
    h.Data(key, keyLength);
    h.End(block);
  } else {
    std::memcpy(block, key, keyLength);
  }
  uint8_t pad[TSha1::BlockSize];
  for (size_t i = 0; i < TSha1::BlockSize; ++i) pad[i] = block[i] ^ 0x36;
  InnerStart.Begin();
  InnerStart.Data(pad, sizeof pad);
  for (size_t i = 0; i < TSha1::BlockSize; ++i) pad[i] = block[i] ^ 0x5C;
  OuterStart.Begin();
  OuterStart.Data(pad, sizeof pad);
  // Inner runs on a copy so the keyed start stays available; End finalises Inner, so another
  // message needs Begin again.
  Inner = InnerStart;
  SecureZero(block, sizeof block);
  SecureZero(pad, sizeof pad);
}

void THmacSha1::End(uint8_t code[CodeSize]) {
  uint8_t innerDigest[TSha1::DigestSize];
  Inner.End(innerDigest);
  // Copied so that OuterStart stays keyed.
  TSha1 outer = OuterStart;
  outer.Data(innerDigest, sizeof innerDigest);
  outer.End(code);
  SecureZero(innerDigest, sizeof innerDigest);
}

namespace {

// One HMAC of a 20-byte message from the keyed states: a single padded block
// for each of the inner and outer hash, built once and reused every round.
class TPbkdf2Round {
 public:
  explicit TPbkdf2Round(const THmacSha1& mac) : Inner(mac.InnerKeyed()), Outer(mac.OuterKeyed()) {
    std::memset(Block, 0, sizeof Block);
    Block[TSha1::DigestSize] = 0x80;
    // Message length in bits: one key block plus the 20-byte message.
    constexpr uint32_t bits = (TSha1::BlockSize + TSha1::DigestSize) * 8;
    // Bits = (64 + 20) * 8 = 672 = 0x02A0, the big-endian end of the padding; bytes 21 to 61 stay
    // zero.
    Block[62] = static_cast<uint8_t>(bits >> 8);
    Block[63] = static_cast<uint8_t>(bits);
  }
  ~TPbkdf2Round() { SecureZero(Block, sizeof Block); }

  // u := HMAC(u)
  void Apply(uint8_t u[TSha1::DigestSize]) {
    uint32_t state[5];
    std::memcpy(Block, u, TSha1::DigestSize);
    std::memcpy(state, Inner.State, sizeof state);
    // The inner digest overwrites the message in Block; the outer hash also has a 20-byte message
    // after one key block, so the same padding serves it.
    TSha1::Compress(state, Block, 1, Inner.ShaNi);
    TSha1::StoreDigest(state, Block);
    std::memcpy(state, Outer.State, sizeof state);
    TSha1::Compress(state, Block, 1, Outer.ShaNi);
    TSha1::StoreDigest(state, u);
    SecureZero(state, sizeof state);
  }

 private:
  const TSha1& Inner;
  const TSha1& Outer;
  uint8_t Block[TSha1::BlockSize];
};

}  // namespace

void Pbkdf2HmacSha1(const uint8_t* password, size_t passwordLength, const uint8_t* salt,
                    size_t saltLength, uint32_t iterations, uint8_t* out, size_t length) {
  THmacSha1 mac;
  mac.Begin(password, passwordLength);
  TPbkdf2Round round(mac);
  // Output block i is the XOR of U1 to Uc, with U1 = HMAC(salt followed by i big-endian); 66 bytes
  // take blocks 1 to 4, the last giving 6 bytes.
  for (uint32_t blockIndex = 1; length > 0; ++blockIndex) {
    const uint8_t index[4] = {
        static_cast<uint8_t>(blockIndex >> 24), static_cast<uint8_t>(blockIndex >> 16),
        static_cast<uint8_t>(blockIndex >> 8), static_cast<uint8_t>(blockIndex)};
    THmacSha1 first = mac;
    first.Data(salt, saltLength);
    first.Data(index, sizeof index);
    uint8_t u[TSha1::DigestSize], t[TSha1::DigestSize];
    first.End(u);
    std::memcpy(t, u, sizeof t);
    // Iterations of 0 or 1 both leave T = U1.
    for (uint32_t i = 1; i < iterations; ++i) {
      round.Apply(u);
      for (size_t j = 0; j < sizeof t; ++j) t[j] ^= u[j];
    }
    const size_t take = std::min(length, sizeof t);
    std::memcpy(out, t, take);
    out += take;
    length -= take;
    SecureZero(u, sizeof u);
    SecureZero(t, sizeof t);
  }
}

}  // namespace zip
