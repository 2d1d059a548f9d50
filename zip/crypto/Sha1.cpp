/*
 * Computes SHA-1 by buffering input into 64-byte blocks for a compression function, either
 * portable code that rotates the five working words through argument order or SHA-NI instructions
 * working four rounds at a time; Begin fixes the path per hash. Data compresses straight from the
 * caller's buffer whenever whole blocks are available, and End pads the tail with the bit length.
 * After End the object must be begun again before hashing more.
 */
#include "zip/crypto/Sha1.h"

#include <cstring>

#include "zip/crypto/BigEndian.h"
#include "zip/crypto/HardwareCrypto.h"
#include "zip/crypto/SecureZero.h"
#include "zip/model/CpuFeatures.h"

#ifdef TAVIX_X86_64_INTRINSICS
#include <immintrin.h>
#endif

namespace zip {

namespace {

inline uint32_t Rol(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

// Round functions and constants of the four stages of 20 rounds.
template <int Stage>
inline uint32_t RoundF(uint32_t b, uint32_t c, uint32_t d) {
  // Stage 0 picks c or d by each bit of b, stage 2 takes the majority, stages 1 and 3 XOR all
  // three.
  if constexpr (Stage == 0) return d ^ (b & (c ^ d));
  if constexpr (Stage == 2) return (b & c) | (d & (b | c));
  return b ^ c ^ d;
}

constexpr uint32_t RoundK[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

// One round without moving the five words: the caller rotates the roles by
// passing them in a different order, five rounds to a full turn.
template <int Stage>
inline void Round(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t w) {
  // The result lands in e, which the next call passes as its a; b's rotation by 30 is done in
  // place.
  e += Rol(a, 5) + RoundF<Stage>(b, c, d) + RoundK[Stage] + w;
  b = Rol(b, 30);
}

// Schedule word i (16 and above) in a 16-word ring.
inline uint32_t NextW(uint32_t w[16], int i) {
  // Slot i & 15 still holds word i - 16 when read, so one ring yields words i - 3, i - 8, i - 14
  // and i - 16; at i = 16 that is slots 13, 8, 2 and 0.
  return w[i & 15] = Rol(w[(i - 3) & 15] ^ w[(i - 8) & 15] ^ w[(i - 14) & 15] ^ w[i & 15], 1);
}

template <int Stage>
inline void Stage20(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e,
                    uint32_t w[16]) {
  for (int i = 20 * Stage; i < 20 * Stage + 20; i += 5) {
    // Only the first 16 rounds of stage 0 read block words directly; every later round extends the
    // schedule.
    auto word = [&](int k) { return k < 16 ? w[k] : NextW(w, k); };
    Round<Stage>(a, b, c, d, e, word(i));
    Round<Stage>(e, a, b, c, d, word(i + 1));
    Round<Stage>(d, e, a, b, c, word(i + 2));
    Round<Stage>(c, d, e, a, b, word(i + 3));
    Round<Stage>(b, c, d, e, a, word(i + 4));
  }
}

void CompressPortable(uint32_t state[5], const uint8_t* block, size_t count) {
  for (; count > 0; --count, block += TSha1::BlockSize) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    Stage20<0>(a, b, c, d, e, w);
    Stage20<1>(a, b, c, d, e, w);
    Stage20<2>(a, b, c, d, e, w);
    Stage20<3>(a, b, c, d, e, w);
    // Feed-forward: the block's result is added to the chaining value.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
}

#ifdef TAVIX_X86_64_INTRINSICS

#define TAVIX_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Five groups of four rounds that share one round function F. Group g's
// schedule words come from the four previous groups (w holds them modulo 4).
template <int F>
TAVIX_SHA_TARGET inline void ShaNiGroups(int first, __m128i w[4], __m128i& abcd, __m128i& e0,
                                         __m128i& e1) {
  // Before being overwritten, w[g & 3] holds group g - 4's words and the next three slots those of
  // groups g - 3, g - 2 and g - 1.
  for (int g = first; g < first + 5; ++g) {
    __m128i& cur = w[g & 3];
    if (g >= 4)
      cur = _mm_sha1msg2_epu32(
          _mm_xor_si128(_mm_sha1msg1_epu32(cur, w[(g + 1) & 3]), w[(g + 2) & 3]), w[(g + 3) & 3]);
    // Group 0 adds the schedule to the original E; later groups get E from A of the state before
    // the previous group, kept in e1, through sha1nexte.
    const __m128i e = g == 0 ? _mm_add_epi32(e0, cur) : _mm_sha1nexte_epu32(e1, cur);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
  }
}

TAVIX_SHA_TARGET void CompressShaNi(uint32_t state[5], const uint8_t* block, size_t count) {
  // Reversing all 16 bytes makes each word big-endian and puts the block's first word in the
  // highest lane.
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
  // Word order is reversed so that A sits in the highest lane, matching E in e0's highest lane.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; count > 0; --count, block += TSha1::BlockSize) {
    const __m128i abcdSaved = abcd;
    const __m128i e0Saved = e0;
    __m128i w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)),
                              byteSwap);
    __m128i e1 = _mm_setzero_si128();
    ShaNiGroups<0>(0, w, abcd, e0, e1);
    ShaNiGroups<1>(5, w, abcd, e0, e1);
    ShaNiGroups<2>(10, w, abcd, e0, e1);
    ShaNiGroups<3>(15, w, abcd, e0, e1);
    // Adds the saved E to the E derived from the final state, the feed-forward of the fifth word.
    e0 = _mm_sha1nexte_epu32(e1, e0Saved);
    abcd = _mm_add_epi32(abcd, abcdSaved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#endif

}  // namespace

void TSha1::Compress(uint32_t state[5], const uint8_t* blocks, size_t count, bool shaNi) {
#ifdef TAVIX_X86_64_INTRINSICS
  if (shaNi) return CompressShaNi(state, blocks, count);
#else
  (void)shaNi;
#endif
  CompressPortable(state, blocks, count);
}

void TSha1::StoreDigest(const uint32_t state[5], uint8_t digest[DigestSize]) {
  for (int i = 0; i < 5; ++i) StoreBe32(digest + 4 * i, state[i]);
}

void TSha1::Begin() {
  State[0] = 0x67452301;
  State[1] = 0xEFCDAB89;
  State[2] = 0x98BADCFE;
  State[3] = 0x10325476;
  State[4] = 0xC3D2E1F0;
  ShaNi = UseShaNi();
  Length = 0;
  PendingCount = 0;
}

void TSha1::Data(const uint8_t* data, size_t len) {
  Length += len;
  if (PendingCount > 0) {
    // A partial block is topped up first: with 50 pending and 100 given, 14 complete it, then 64
    // go through as one whole block and 22 stay pending.
    const size_t take = len < BlockSize - PendingCount ? len : BlockSize - PendingCount;
    std::memcpy(Pending + PendingCount, data, take);
    PendingCount += take;
    data += take;
    len -= take;
    if (PendingCount < BlockSize) return;
    Compress(State, Pending, 1, ShaNi);
    PendingCount = 0;
  }
  const size_t whole = len / BlockSize;
  if (whole > 0) Compress(State, data, whole, ShaNi);
  data += whole * BlockSize;
  len -= whole * BlockSize;
  std::memcpy(Pending, data, len);
  PendingCount = len;
}

void TSha1::End(uint8_t digest[DigestSize]) {
  const uint64_t bits = Length * 8;
  uint8_t tail[2 * BlockSize] = {};
  std::memcpy(tail, Pending, PendingCount);
  tail[PendingCount] = 0x80;
  // Padding needs the 0x80 byte and 8 length bytes: up to 55 pending bytes fit in one block, 56 or
  // more need two.
  const size_t tailLength = PendingCount + 9 <= BlockSize ? BlockSize : 2 * BlockSize;
  for (int i = 0; i < 8; ++i) tail[tailLength - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  Compress(State, tail, tailLength / BlockSize, ShaNi);
  StoreDigest(State, digest);
  SecureZero(tail, sizeof tail);
  SecureZero(Pending, sizeof Pending);
}

}  // namespace zip
