/*
 * Feeds a compressed vector to a decoder block by block and collects each flushed block into
 * Output with its running CRC and a flush count. It refuses any output past the declared size.
 */
#include "MemoryPipeline.h"

#include <algorithm>
#include <cstring>

#include "zip/model/Crc32.h"

namespace zip::test {

void TMemoryPipeline::Start(const std::vector<uint8_t>& compressed, int64_t outputSize,
                            uint16_t flags) {
  ResetEntry();
  Input = compressed;
  InputRead = 0;
  CompressedLeft = static_cast<int64_t>(compressed.size());
  OutputSize = outputSize;
  EntryFlags = flags;
  Output.clear();
  Flushes = 0;
}

bool TMemoryPipeline::RefillInput() {
  // Hands out at most BlockSize bytes per call. Once the vector is used up, it returns false with
  // InputCount 0.
  const size_t k = std::min<size_t>(BlockSize, Input.size() - InputRead);
  std::memcpy(InputBuffer.get(), Input.data() + InputRead, k);
  InputRead += k;
  InputPos = InputBuffer.get();
  InputCount = static_cast<uint16_t>(k);
  return k > 0;
}

void TMemoryPipeline::FlushOutput() {
  if (OutputCount == 0) return;
  const uint8_t* block = OutputBuffer.get();
  // The size test runs before appending, so Output never exceeds OutputSize and the CRC covers
  // only accepted bytes.
  if (static_cast<int64_t>(Output.size()) + OutputCount > OutputSize) throw EOutputTooLarge();
  Output.insert(Output.end(), block, block + OutputCount);
  RunningCrc = Crc32Update(RunningCrc, block, OutputCount);
  EntryBytesDone += OutputCount;
  ++Flushes;
  OutputCount = 0;
  OutputPos = OutputBuffer.get();
}

}  // namespace zip::test
