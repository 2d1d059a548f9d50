// An imploding (method 6) encoder for the tests: tokens coded with
// length-limited prefix codes sent as the method's tree descriptions.
#pragma once

#include <cstdint>
#include <vector>

#include "LzTokens.h"

namespace zip::test {

struct TImplodeOptions {
  bool BigDictionary = false;  // flag bit 1: 8 KiB, 7 low distance bits
  bool LiteralTree = false;    // flag bit 2: literals coded, matches from 3
  // Code lengths to use instead of ones made from the symbol counts (empty:
  // made); a literal tree has 256, the others 64.
  std::vector<uint8_t> LiteralLengths, LengthLengths, DistanceLengths;
};

uint16_t ImplodeFlags(const TImplodeOptions& options);

// Codes a token stream; copies must fit the variant's length range (from 2,
// or 3 with the literal tree, up to 63 + 255 more) and dictionary.
std::vector<uint8_t> EncodeImplodeTokens(const std::vector<TToken>& tokens,
                                         const TImplodeOptions& options);

// The whole encoder: matches, then EncodeImplodeTokens.
std::vector<uint8_t> EncodeImplode(const std::vector<uint8_t>& data,
                                   const TImplodeOptions& options);

// A complete set of code lengths for 64 or 256 symbols that reaches 16 bits,
// so that decoding needs second-level tables.
std::vector<uint8_t> DeepCodeLengths(int symbols);

// A tree description of the given lengths (runs of up to 16 equal lengths).
std::vector<uint8_t> DescribeTree(const std::vector<uint8_t>& lengths);

}  // namespace zip::test
