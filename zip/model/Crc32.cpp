#include "zip/model/Crc32.h"

#include <array>

#include "zip/model/CpuFeatures.h"
#include "zip/model/ZipRecords.h"

#ifdef TAVIX_X86_64_INTRINSICS
#include <immintrin.h>
#endif

namespace zip {

namespace {

// Slicing tables: Slices[k][b] is the register after byte b followed by k
// zero bytes, so sixteen bytes advance with sixteen independent look-ups.
constexpr int SliceCount = 16;
using TSliceTables = std::array<std::array<uint32_t, 256>, SliceCount>;

constexpr TSliceTables MakeSlices() {
  TSliceTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][b] = c;
  }
  for (int k = 1; k < SliceCount; ++k)
    for (uint32_t b = 0; b < 256; ++b) t[k][b] = t[0][t[k - 1][b] & 0xFF] ^ (t[k - 1][b] >> 8);
  return t;
}

constexpr TSliceTables Slices = MakeSlices();

uint32_t CrcBytes(uint32_t crc, const uint8_t* p, size_t len) {
  while (len--) crc = CrcStep(crc, *p++);
  return crc;
}

}  // namespace

// Constant-initialised from the constexpr slices: usable before any dynamic
// initialiser runs.
constinit const std::array<uint32_t, 256> CrcTable = Slices[0];

uint32_t Crc32UpdateSlicing(uint32_t crc, const uint8_t* data, size_t len) {
  while (len >= SliceCount) {
    uint32_t next = 0;
    for (int w = 0; w < SliceCount / 4; ++w) {
      const uint32_t word = GetLE32(data + 4 * w) ^ (w == 0 ? crc : 0);
      for (int j = 0; j < 4; ++j)
        next ^= Slices[SliceCount - 1 - 4 * w - j][(word >> (8 * j)) & 0xFF];
    }
    crc = next;
    data += SliceCount;
    len -= SliceCount;
  }
  return CrcBytes(crc, data, len);
}

#ifdef TAVIX_X86_64_INTRINSICS

bool Crc32ClmulAvailable() {
  return HostCpu().Pclmul && HostCpu().Sse41;
}

#define TAVIX_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

namespace {

TAVIX_CLMUL_TARGET inline __m128i Load128(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x folded forward over the distance that k encodes, then next added.
TAVIX_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

}  // namespace

// Folding with carry-less multiplication: four 128-bit lanes are folded
// forward by 512 bits per step, then into one lane. The lane left at the end
// has the same CRC (from a zero register) as everything folded into it, so the
// table finishes it together with the tail.
TAVIX_CLMUL_TARGET uint32_t Crc32UpdateClmul(uint32_t crc, const uint8_t* data, size_t len) {
  if (len < 64) return Crc32UpdateSlicing(crc, data, len);
  // x^(512+32) and x^(512-32) mod P (bit-reflected), then the same for 128.
  const __m128i by4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i by1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);

  __m128i x0 = _mm_xor_si128(Load128(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load128(data + 16);
  __m128i x2 = Load128(data + 32);
  __m128i x3 = Load128(data + 48);
  data += 64;
  len -= 64;
  while (len >= 64) {
    x0 = Fold(x0, by4, Load128(data));
    x1 = Fold(x1, by4, Load128(data + 16));
    x2 = Fold(x2, by4, Load128(data + 32));
    x3 = Fold(x3, by4, Load128(data + 48));
    data += 64;
    len -= 64;
  }
  x0 = Fold(x0, by1, x1);
  x0 = Fold(x0, by1, x2);
  x0 = Fold(x0, by1, x3);
  while (len >= 16) {
    x0 = Fold(x0, by1, Load128(data));
    data += 16;
    len -= 16;
  }
  alignas(16) uint8_t lane[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), x0);
  return Crc32UpdateSlicing(Crc32UpdateSlicing(0, lane, sizeof lane), data, len);
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t len) {
  static const bool clmul = Crc32ClmulAvailable();
  return clmul ? Crc32UpdateClmul(crc, data, len) : Crc32UpdateSlicing(crc, data, len);
}

#else

bool Crc32ClmulAvailable() {
  return false;
}

uint32_t Crc32UpdateClmul(uint32_t crc, const uint8_t* data, size_t len) {
  return Crc32UpdateSlicing(crc, data, len);
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t len) {
  return Crc32UpdateSlicing(crc, data, len);
}

#endif

}  // namespace zip
