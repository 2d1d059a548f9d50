/*
 * Builds the AES S-box and lookup tables at compile time, expands keys into a word schedule, and
 * encrypts blocks either through the tables or through AES-NI, the path being fixed in the
 * schedule by AesSetEncryptKey. Counter mode advances a caller-held counter by one per block, and
 * both paths build the same little-endian counter blocks. A schedule with Rounds 0 makes every
 * encryption call return without writing.
 */
#include "zip/crypto/Aes.h"

#include <array>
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

// Doubling in GF(2^8) reduced by the AES polynomial: 0x80 gives 0x00 ^ 0x1B = 0x1B.
constexpr uint8_t XTime(uint8_t x) {
  return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Shift-and-add product in GF(2^8): each set bit of b adds the matching doubling of a.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  for (; b; b >>= 1, a = XTime(a))
    if (b & 1) r ^= a;
  return r;
}

constexpr std::array<uint8_t, 256> MakeSBox() {
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) {
    // Multiplicative inverse as x^254 (0 for 0).
    uint8_t inv = 1, power = static_cast<uint8_t>(x);
    for (int e = 254; e > 0; e >>= 1, power = GfMul(power, power))
      if (e & 1) inv = GfMul(inv, power);
    // The affine step XORs 0x63 with the inverse and its four left rotations; for x = 1 that is
    // 0x63 ^ 0x1F = 0x7C, for x = 0 (inverse 0) it is 0x63.
    uint8_t b = inv, r = 0x63;
    for (int i = 0; i < 5; ++i, b = static_cast<uint8_t>((b << 1) | (b >> 7))) r ^= b;
    s[x] = r;
  }
  return s;
}

constexpr std::array<uint8_t, 256> SBox = MakeSBox();

constexpr uint32_t Ror8(uint32_t x) {
  return (x >> 8) | (x << 24);
}

// Round tables T0..T3: SubBytes, ShiftRows and MixColumns of one byte in each
// column position; final tables F0..F3: SubBytes alone in each byte position.
using TTables = std::array<std::array<uint32_t, 256>, 4>;

constexpr TTables MakeRoundTables() {
  TTables t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = SBox[x];
    // MixColumns column for a byte in row 0, big-endian 2s, s, s, 3s; each further table is this
    // word rotated right by 8 bits more, the column for rows 1 to 3.
    uint32_t w = uint32_t(GfMul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | GfMul(s, 3);
    for (int k = 0; k < 4; ++k, w = Ror8(w)) t[k][x] = w;
  }
  return t;
}

constexpr TTables MakeFinalTables() {
  TTables t{};
  for (int x = 0; x < 256; ++x)
    for (int k = 0; k < 4; ++k) t[k][x] = uint32_t(SBox[x]) << (24 - 8 * k);
  return t;
}

constexpr TTables T = MakeRoundTables();
constexpr TTables F = MakeFinalTables();

// State words are columns, big-endian; output column i takes row r from column i + r, which is
// ShiftRows, and one T lookup per byte does SubBytes and MixColumns together.
void EncryptPortable(const TAesKey& key, const uint8_t in[16], uint8_t out[16]) {
  const uint32_t* rk = key.Words;
  uint32_t s0 = LoadBe32(in) ^ rk[0], s1 = LoadBe32(in + 4) ^ rk[1];
  uint32_t s2 = LoadBe32(in + 8) ^ rk[2], s3 = LoadBe32(in + 12) ^ rk[3];
  // Rounds - 1 full rounds follow the initial key; the last round below skips MixColumns, so the
  // schedule is read through word 4 * Rounds + 3.
  for (int r = 1; r < key.Rounds; ++r) {
    rk += 4;
    const uint32_t t0 =
        T[0][s0 >> 24] ^ T[1][(s1 >> 16) & 0xFF] ^ T[2][(s2 >> 8) & 0xFF] ^ T[3][s3 & 0xFF] ^ rk[0];
    const uint32_t t1 =
        T[0][s1 >> 24] ^ T[1][(s2 >> 16) & 0xFF] ^ T[2][(s3 >> 8) & 0xFF] ^ T[3][s0 & 0xFF] ^ rk[1];
    const uint32_t t2 =
        T[0][s2 >> 24] ^ T[1][(s3 >> 16) & 0xFF] ^ T[2][(s0 >> 8) & 0xFF] ^ T[3][s1 & 0xFF] ^ rk[2];
    const uint32_t t3 =
        T[0][s3 >> 24] ^ T[1][(s0 >> 16) & 0xFF] ^ T[2][(s1 >> 8) & 0xFF] ^ T[3][s2 & 0xFF] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  StoreBe32(out, F[0][s0 >> 24] ^ F[1][(s1 >> 16) & 0xFF] ^ F[2][(s2 >> 8) & 0xFF] ^
                     F[3][s3 & 0xFF] ^ rk[0]);
  StoreBe32(out + 4, F[0][s1 >> 24] ^ F[1][(s2 >> 16) & 0xFF] ^ F[2][(s3 >> 8) & 0xFF] ^
                         F[3][s0 & 0xFF] ^ rk[1]);
  StoreBe32(out + 8, F[0][s2 >> 24] ^ F[1][(s3 >> 16) & 0xFF] ^ F[2][(s0 >> 8) & 0xFF] ^
                         F[3][s1 & 0xFF] ^ rk[2]);
  StoreBe32(out + 12, F[0][s3 >> 24] ^ F[1][(s0 >> 16) & 0xFF] ^ F[2][(s1 >> 8) & 0xFF] ^
                          F[3][s2 & 0xFF] ^ rk[3]);
}

inline uint32_t SubWord(uint32_t w) {
  return uint32_t(SBox[w >> 24]) << 24 | uint32_t(SBox[(w >> 16) & 0xFF]) << 16 |
         uint32_t(SBox[(w >> 8) & 0xFF]) << 8 | SBox[w & 0xFF];
}

void CtrPortable(const TAesKey& key, uint64_t& counter, uint8_t* data, size_t blocks) {
  uint8_t block[AesBlockSize], stream[AesBlockSize];
  for (; blocks > 0; --blocks, data += AesBlockSize) {
    // Pre-increment: a fresh counter of 0 encrypts its first block under counter 1, and on return
    // the counter has grown by blocks.
    AesCounterBlock(++counter, block);
    EncryptPortable(key, block, stream);
    for (size_t i = 0; i < AesBlockSize; ++i) data[i] ^= stream[i];
  }
  SecureZero(stream, sizeof stream);
}

#ifdef TAVIX_X86_64_INTRINSICS

#define TAVIX_AES_TARGET __attribute__((target("aes,sse4.1")))

// The schedule's words as AES-NI round keys (each word big-endian in memory);
// all 15, so that the compiler sees every key initialised.
struct TNiRoundKeys {
  __m128i K[15];
};

TAVIX_AES_TARGET inline void LoadNiKeys(const TAesKey& key, TNiRoundKeys& nk) {
  // Reverses the bytes inside each 32-bit lane so that the big-endian schedule words sit in memory
  // byte order, the layout AES-NI uses for state and keys.
  const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  // All 15 groups of four words are loaded whatever the key size; for shorter keys the tail words
  // are the zeros left by AesSetEncryptKey.
  for (int r = 0; r < 15; ++r)
    nk.K[r] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(key.Words + 4 * r)),
                               swap);
}

TAVIX_AES_TARGET void EncryptNi(const TAesKey& key, const uint8_t in[16], uint8_t out[16]) {
  TNiRoundKeys nk;
  LoadNiKeys(key, nk);
  __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), nk.K[0]);
  for (int r = 1; r < key.Rounds; ++r) s = _mm_aesenc_si128(s, nk.K[r]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesenclast_si128(s, nk.K[key.Rounds]));
}

// Eight counter blocks in flight hide the latency of the AES unit.
TAVIX_AES_TARGET void CtrNi(const TAesKey& key, uint64_t& counter, uint8_t* data, size_t blocks) {
  constexpr size_t Lanes = 8;
  TNiRoundKeys nk;
  LoadNiKeys(key, nk);
  const int rounds = key.Rounds;
  while (blocks > 0) {
    // n counts the lanes that carry data; all eight lanes are still encrypted and the surplus
    // discarded, so 10 blocks use counters +1 to +8, then +9 and +10.
    const size_t n = blocks < Lanes ? blocks : Lanes;
    __m128i s[Lanes];
    for (size_t i = 0; i < Lanes; ++i)
      s[i] = _mm_xor_si128(_mm_set_epi64x(0, static_cast<long long>(counter + 1 + i)), nk.K[0]);
    for (int r = 1; r < rounds; ++r)
      for (size_t i = 0; i < Lanes; ++i) s[i] = _mm_aesenc_si128(s[i], nk.K[r]);
    for (size_t i = 0; i < n; ++i) {
      __m128i* p = reinterpret_cast<__m128i*>(data + AesBlockSize * i);
      const __m128i stream = _mm_aesenclast_si128(s[i], nk.K[rounds]);
      _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), stream));
    }
    counter += n;
    data += AesBlockSize * n;
    blocks -= n;
  }
}

#endif

}  // namespace

// Counter 1 gives 01 followed by fifteen zero bytes; counter 0x0102 gives 02 01 then fourteen
// zeros.
void AesCounterBlock(uint64_t counter, uint8_t block[AesBlockSize]) {
  for (size_t i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(counter >> (8 * i));
  std::memset(block + 8, 0, 8);
}

bool AesSetEncryptKey(TAesKey& schedule, const uint8_t* key, size_t length) {
  // Bit lengths become byte lengths first, so 128 and 16 both mean a 16-byte key.
  if (length == 128 || length == 192 || length == 256) length /= 8;
  schedule = TAesKey();  // also the words past a shorter schedule, loaded by AES-NI
  if (length != 16 && length != 24 && length != 32) return false;
  const size_t nk = length / 4;
  // Key words 4, 6 or 8 give 10, 12 or 14 rounds and 44, 52 or 60 schedule words, the last filling
  // Words exactly.
  const int rounds = static_cast<int>(nk) + 6;
  const size_t total = 4 * (rounds + 1);
  for (size_t i = 0; i < nk; ++i) schedule.Words[i] = LoadBe32(key + 4 * i);
  uint8_t rcon = 1;
  for (size_t i = nk; i < total; ++i) {
    uint32_t t = schedule.Words[i - 1];
    // Every nk-th word is rotated, substituted and given the round constant, which doubles in
    // GF(2^8) each time; 256-bit keys also substitute the word halfway through each group.
    if (i % nk == 0) {
      t = SubWord((t << 8) | (t >> 24)) ^ (uint32_t(rcon) << 24);
      rcon = XTime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      t = SubWord(t);
    }
    schedule.Words[i] = schedule.Words[i - nk] ^ t;
  }
  schedule.Rounds = rounds;
  schedule.AesNi = UseAesNi();
  return true;
}

void AesEncryptBlock(const TAesKey& schedule, const uint8_t in[AesBlockSize],
                     uint8_t out[AesBlockSize]) {
  // Rounds 0 marks a refused or cleared key, and the output is left untouched.
  if (schedule.Rounds == 0) return;
#ifdef TAVIX_X86_64_INTRINSICS
  if (schedule.AesNi) return EncryptNi(schedule, in, out);
#endif
  EncryptPortable(schedule, in, out);
}

void AesCtrXorBlocks(const TAesKey& schedule, uint64_t& counter, uint8_t* data, size_t blocks) {
  if (schedule.Rounds == 0) return;
#ifdef TAVIX_X86_64_INTRINSICS
  if (schedule.AesNi) return CtrNi(schedule, counter, data, blocks);
#endif
  CtrPortable(schedule, counter, data, blocks);
}

}  // namespace zip
