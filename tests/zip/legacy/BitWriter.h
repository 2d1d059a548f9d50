// Packs values into a byte stream least significant bit first, the order in
// which the legacy decoders read.
#pragma once

#include <cstdint>
#include <vector>

namespace zip::test {

class TBitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (Used == 0) Bytes.push_back(0);
      Bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << Used);
      Used = (Used + 1) & 7;
    }
  }
  // Sends the low bits of code most significant first (the order of the
  // imploding method's tree codes).
  void PutMsbFirst(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Put((code >> i) & 1, 1);
  }
  std::vector<uint8_t> Bytes;

 private:
  int Used = 0;  // bits used in the last byte
};

}  // namespace zip::test
