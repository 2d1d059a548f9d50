/*
 * Picks the legacy decoder for a method number and turns the pipeline's oversize exception into a
 * false return, so callers can tell a cut-off decode from a complete one.
 */
#include "LegacyDecode.h"

#include <stdexcept>

#include "zip/legacy/Explode.h"
#include "zip/legacy/Unreduce.h"
#include "zip/legacy/Unshrink.h"

namespace zip::test {

bool Decode(TMemoryPipeline& p, uint16_t method, const std::vector<uint8_t>& compressed,
            int64_t outputSize, uint16_t flags) {
  p.Start(compressed, outputSize, flags);
  try {
    // Methods 2 to 5 pass factors 1 to 4 as method - 1. An unknown method throws invalid_argument,
    // which this catch does not stop.
    if (method == lmShrink)
      Unshrink(p);
    else if (method >= lmReduce1 && method <= lmReduce4)
      Unreduce(p, method - 1);
    else if (method == lmImplode)
      Explode(p);
    else
      throw std::invalid_argument("not a legacy method");
  } catch (const EOutputTooLarge&) {
    return false;
  }
  return true;
}

}  // namespace zip::test
