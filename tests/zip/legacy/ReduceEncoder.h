// A reducing (methods 2 to 5) encoder for the tests, in its two stages:
// tokens become the escaped byte sequence (144 introduces a copy), then each
// byte is coded through the follower set of the byte before it.
#pragma once

#include <cstdint>
#include <vector>

#include "LzTokens.h"

namespace zip::test {

// Followers[x]: the follower set of byte x (at most 63 bytes).
struct TFollowerSets {
  std::vector<uint8_t> Followers[256];
};

// The escaped bytes of a token stream for factor 1 to 4. A copy must be 3 to
// (0xFF >> factor) + 258 bytes long, reach at most 256 << factor bytes back,
// and not be 3 bytes within 256 bytes (that would read as a literal 144).
std::vector<uint8_t> EscapeTokens(const std::vector<TToken>& tokens, int factor);

// Follower sets of the most frequent successors (up to maxFollowers each).
TFollowerSets ChooseFollowers(const std::vector<uint8_t>& escaped, int maxFollowers);

// The compressed stream: the follower sets, then every escaped byte.
std::vector<uint8_t> CodeWithFollowers(const std::vector<uint8_t>& escaped,
                                       const TFollowerSets& sets);

// The whole encoder: matches, escapes, follower sets.
std::vector<uint8_t> EncodeReduce(const std::vector<uint8_t>& data, int factor,
                                  int maxFollowers = 32);

}  // namespace zip::test
