// The circular history of the LZ77-style legacy decoders (unreduce, explode),
// kept in WorkArea. Literals and copies go into the window; every time it
// fills it is appended to OutputBuffer whole and writing resumes at 0.
#pragma once

#include <cstdint>

#include "zip/model/ZipPipeline.h"

namespace zip {

class TSlidingWindow {
 public:
  // size is a power of two; base points to size bytes of WorkArea.
  TSlidingWindow(TZipPipeline& p, uint8_t* base, uint32_t size)
      : Pipeline(p), Base(base), Size(size) {}

  void Put(uint8_t b) {
    Base[Pos++] = b;
    if (Pos == Size) Wrap();
  }

  // Repeats length bytes from distance (1 to Size - 1) back. Before the window
  // first wraps, positions not yet written this entry read as zeros.
  void Copy(uint32_t distance, uint32_t length);

  // Hands the rest of the window on and flushes the output buffer.
  void Finish();

 private:
  void Wrap();

  TZipPipeline& Pipeline;
  uint8_t* const Base;
  const uint32_t Size;
  uint32_t Pos = 0;
  bool Wrapped = false;
};

}  // namespace zip
