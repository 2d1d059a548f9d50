// Wiping of secret material (keys, key streams, derived bytes) through a
// volatile pointer, so that the compiler cannot drop the stores as dead.
#pragma once

#include <cstddef>

namespace zip {

inline void SecureZero(void* p, size_t n) {
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  while (n--) *v++ = 0;
}

}  // namespace zip
