// Instruction-set extensions of the running CPU, read once through cpuid.
// The fast paths of CRC-32, AES and SHA-1 are chosen from these at run time;
// TAVIX_X86_64_INTRINSICS marks the builds that compile those paths at all.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVIX_X86_64_INTRINSICS 1
#include <cpuid.h>
#endif

namespace zip {

struct TCpuFeatures {
  bool Pclmul = false;  // carry-less multiply
  bool Ssse3 = false;
  bool Sse41 = false;
  bool Aes = false;  // AES-NI
  bool Sha = false;  // SHA extensions
};

inline const TCpuFeatures& HostCpu() {
  static const TCpuFeatures features = [] {
    TCpuFeatures f;
#ifdef TAVIX_X86_64_INTRINSICS
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
      f.Pclmul = c & bit_PCLMUL;
      f.Ssse3 = c & bit_SSSE3;
      f.Sse41 = c & bit_SSE4_1;
      f.Aes = c & bit_AES;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) f.Sha = b & bit_SHA;
#endif
    return f;
  }();
  return features;
}

}  // namespace zip
