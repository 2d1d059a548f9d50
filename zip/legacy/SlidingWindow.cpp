#include "zip/legacy/SlidingWindow.h"

#include <algorithm>
#include <cstring>

#include "zip/legacy/BlockOutput.h"

namespace zip {

void TSlidingWindow::Copy(uint32_t distance, uint32_t length) {
  const uint32_t mask = Size - 1;
  uint32_t from = (Pos - distance) & mask;
  while (length > 0) {
    const uint32_t e = std::min(Size - std::max(from, Pos), length);
    uint8_t* to = Base + Pos;
    if (!Wrapped && from >= Pos) {
      std::memset(to, 0, e);
    } else if (from < Pos && Pos - from < e) {
      // The source runs into the bytes being written: the last gap bytes
      // repeat, so copy them gap bytes at a time from already written data.
      const uint32_t gap = Pos - from;
      if (gap == 1) {
        std::memset(to, Base[from], e);
      } else {
        for (uint32_t done = 0; done < e; done += gap)
          std::memcpy(to + done, Base + from + done, std::min(gap, e - done));
      }
    } else {
      std::memmove(to, Base + from, e);
    }
    Pos += e;
    from = (from + e) & mask;
    length -= e;
    if (Pos == Size) Wrap();
  }
}

void TSlidingWindow::Wrap() {
  PutBytes(Pipeline, Base, Pos);
  Pos = 0;
  Wrapped = true;
}

void TSlidingWindow::Finish() {
  PutBytes(Pipeline, Base, Pos);
  Pos = 0;
  Pipeline.FlushOutput();
}

}  // namespace zip
