/*
 * Reads the atomic switch on every call and pairs it with the host CPU's features, requiring the
 * same extensions each intrinsic path is compiled for.
 */
#include "zip/crypto/HardwareCrypto.h"

#include <atomic>

#include "zip/model/CpuFeatures.h"

namespace zip {

namespace {
std::atomic<bool> HardwareAllowed{true};
}

void SetHardwareCryptoAllowed(bool allowed) {
  HardwareAllowed = allowed;
}

bool UseAesNi() {
  const TCpuFeatures& cpu = HostCpu();
  return HardwareAllowed && cpu.Aes && cpu.Sse41;
}

bool UseShaNi() {
  const TCpuFeatures& cpu = HostCpu();
  return HardwareAllowed && cpu.Sha && cpu.Ssse3 && cpu.Sse41;
}

}  // namespace zip
