// Appends decoded bytes to the pipeline's OutputBuffer in as few pieces as
// the buffer allows: each piece fills the buffer up to a whole block, which
// is then flushed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zip/model/ZipPipeline.h"

namespace zip {

inline void PutBytes(TZipPipeline& p, const uint8_t* src, uint32_t n) {
  while (n > 0) {
    const uint32_t k = std::min<uint32_t>(n, TZipPipeline::BlockSize - p.OutputCount);
    std::memcpy(p.OutputPos, src, k);
    p.OutputPos += k;
    p.OutputCount = static_cast<uint16_t>(p.OutputCount + k);
    src += k;
    n -= k;
    if (p.OutputCount == TZipPipeline::BlockSize) p.FlushOutput();
  }
}

}  // namespace zip
