// Runs the legacy decoder of an entry's method over a memory pipeline, as
// the engine dispatches it.
#pragma once

#include <cstdint>
#include <vector>

#include "MemoryPipeline.h"

namespace zip::test {

enum TLegacyMethod : uint16_t {
  lmShrink = 1,
  lmReduce1 = 2,
  lmReduce2 = 3,
  lmReduce3 = 4,
  lmReduce4 = 5,
  lmImplode = 6
};

// Decodes into p.Output; an output beyond outputSize ends decoding the way
// the engine's size test does, and is reported by the return value false.
bool Decode(TMemoryPipeline& p, uint16_t method, const std::vector<uint8_t>& compressed,
            int64_t outputSize, uint16_t flags = 0);

}  // namespace zip::test
