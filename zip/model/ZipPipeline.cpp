/*
 * Allocates the run's three zero-filled buffers once, then resets the per-entry decoding state so
 * each entry starts with empty bit, input and output state.
 */
#include "zip/model/ZipPipeline.h"

namespace zip {

TZipPipeline::TZipPipeline()
    : InputBuffer(new uint8_t[InputBufferSize]()),
      OutputBuffer(new uint8_t[OutputBufferSize]()),
      WorkArea(new uint8_t[WorkAreaSize]()) {
  ResetEntry();
}

void TZipPipeline::ResetEntry() {
  BitCount = 0;
  BitBuffer = 0;
  EntryBytesDone = 0;
  InputCount = 0;
  OutputCount = 0;
  InputPos = InputBuffer.get();
  OutputPos = OutputBuffer.get();
  // Every bit set is the usual CRC-32 starting register.
  RunningCrc = 0xFFFFFFFF;
}

}  // namespace zip
