// A decoding pipeline over memory for the decoder tests: the compressed data
// come from a vector, the output goes to a vector with its CRC-32, and an
// output beyond the declared size stops decoding as the engine's size test
// does.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "zip/model/ZipPipeline.h"

namespace zip::test {

struct EOutputTooLarge : std::runtime_error {
  EOutputTooLarge() : std::runtime_error("output larger than the declared size") {}
};

class TMemoryPipeline : public TZipPipeline {
 public:
  // Prepares one entry as the engine does before calling a decoder.
  void Start(const std::vector<uint8_t>& compressed, int64_t outputSize, uint16_t flags = 0);

  bool RefillInput() override;
  void FlushOutput() override;

  uint32_t Crc() const { return ~RunningCrc; }

  std::vector<uint8_t> Output;
  int Flushes = 0;  // non-empty blocks handed on

 private:
  std::vector<uint8_t> Input;
  size_t InputRead = 0;
};

}  // namespace zip::test
