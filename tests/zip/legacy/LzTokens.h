// LZ77 token streams shared by the reduce and implode test encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zip::test {

struct TToken {
  uint32_t Length = 0;  // 0 for a literal
  uint32_t Distance = 0;
  uint8_t Literal = 0;
};

inline TToken Lit(uint8_t b) {
  return {0, 0, b};
}
inline TToken Copy(uint32_t length, uint32_t distance) {
  return {length, distance, 0};
}

// Greedy matches of at least 3 bytes (hash chains), up to maxLength bytes
// and maxDistance back; everything else as literals.
std::vector<TToken> FindMatches(const std::vector<uint8_t>& data, uint32_t maxDistance,
                                uint32_t maxLength);

// What a token stream stands for; copies reaching before the start read
// zeros, as in the decoders' windows before they first wrap.
std::vector<uint8_t> ExpandTokens(const std::vector<TToken>& tokens);

// Sample inputs: text-like data with repeats, runs and the escape byte 144,
// and plain pseudo-random bytes.
std::vector<uint8_t> SampleText(size_t size, uint32_t seed);
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);

}  // namespace zip::test
