// A shrinking (method 1) encoder for the tests: greedy LZW with code widths
// 9 to 13, widened only when a code needs it, and partial clearing on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zip::test {

struct TShrinkOptions {
  uint32_t ClearEvery = 0;     // partial clear after this many codes (0: never)
  bool ClearWhenFull = false;  // partial clear whenever the table fills
};

std::vector<uint8_t> EncodeShrink(const std::vector<uint8_t>& data, TShrinkOptions options = {});

// Packs codes given with their widths, for hand-made streams.
struct TCode {
  uint32_t Value;
  int Width;
};
std::vector<uint8_t> PackCodes(const std::vector<TCode>& codes);

}  // namespace zip::test
