#include "zip/legacy/Unreduce.h"

#include <algorithm>
#include <cstdint>

#include "zip/legacy/SlidingWindow.h"

namespace zip {

namespace {

constexpr uint32_t WindowSize = 16384;
constexpr uint32_t FollowerRow = 64;
constexpr uint8_t Escape = 144;

// Bits that select one of n followers (n from 1 to 63).
int IndexWidth(int n) {
  int k = 1;
  while ((1 << k) < n) ++k;
  return k;
}

}  // namespace

void Unreduce(TZipPipeline& p, int factor) {
  const uint32_t lengthMask = 0xFFu >> factor;
  const uint32_t distanceShift = 8 - factor;

  uint8_t* followers = p.WorkArea.get() + WindowSize;
  uint8_t followerCount[256];
  uint8_t indexWidth[256];
  for (int x = 255; x >= 0; --x) {
    followerCount[x] = static_cast<uint8_t>(p.ReadBits(6));
    indexWidth[x] = static_cast<uint8_t>(IndexWidth(followerCount[x]));
    for (int i = 0; i < followerCount[x]; ++i)
      followers[x * FollowerRow + i] = static_cast<uint8_t>(p.ReadBits(8));
  }

  TSlidingWindow window(p, p.WorkArea.get(), WindowSize);
  // Counting down in 64 bits: a copy never takes the output past the
  // declared size, so damaged data cannot make the entry grow.
  int64_t left = p.OutputSize;
  uint8_t last = 0;
  int state = 0;
  uint32_t v = 0;
  uint32_t len = 0;
  while (left > 0 && !p.InputOverrun()) {
    uint8_t b;
    const uint8_t n = followerCount[last];
    if (n == 0 || p.ReadBits(1) == 1) {
      b = static_cast<uint8_t>(p.ReadBits(8));
    } else {
      // Damaged data can name a slot beyond the loaded followers: it reads 0.
      const uint32_t i = p.ReadBits(indexWidth[last]);
      b = i < n ? followers[last * FollowerRow + i] : 0;
    }
    switch (state) {
      case 0:
        if (b != Escape) {
          window.Put(b);
          --left;
        } else {
          state = 1;
        }
        break;
      case 1:
        if (b == 0) {
          window.Put(Escape);
          --left;
          state = 0;
        } else {
          v = b;
          len = v & lengthMask;
          state = len == lengthMask ? 2 : 3;
        }
        break;
      case 2:
        len += b;
        state = 3;
        break;
      default: {
        const uint32_t distance = ((v >> distanceShift) << 8) + b + 1;
        const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(len + 3, left));
        window.Copy(distance, count);
        left -= count;
        state = 0;
        break;
      }
    }
    last = b;
  }
  window.Finish();
}

}  // namespace zip
