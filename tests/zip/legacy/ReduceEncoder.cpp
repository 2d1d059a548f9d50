/*
 * Encodes reduce streams in two passes. EscapeTokens writes literals and copies as bytes, with 144
 * starting a copy. ChooseFollowers counts which byte follows which in that sequence.
 * CodeWithFollowers sends the follower sets, then each byte either as an index into its
 * predecessor's set or as eight plain bits. EncodeReduce runs FindMatches and chains these steps.
 */
#include "ReduceEncoder.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>

#include "BitWriter.h"

namespace zip::test {

namespace {

constexpr uint8_t Escape = 144;

// Bits for an index into n followers, never less than 1: n = 1 gives 1, n = 3 gives 2, n = 32
// gives 5.
int IndexWidth(size_t n) {
  int k = 1;
  while ((size_t{1} << k) < n) ++k;
  return k;
}

}  // namespace

std::vector<uint8_t> EscapeTokens(const std::vector<TToken>& tokens, int factor) {
  // The low 8 - factor bits of V hold length - 3, and the high bits hold (distance - 1) >> 8.
  // Factor 4 gives mask 0x0F.
  const uint32_t lengthMask = 0xFFu >> factor;
  std::vector<uint8_t> out;
  for (const TToken& t : tokens) {
    if (t.Length == 0) {
      out.push_back(t.Literal);
      if (t.Literal == Escape) out.push_back(0);
      continue;
    }
    const uint32_t len = t.Length - 3;
    const uint32_t high = (t.Distance - 1) >> 8;
    // len and high both 0 would make V = 0, and 144 then 0 reads as a literal 144. Copy(3, 1) is
    // therefore refused.
    if (t.Length < 3 || len > lengthMask + 255 || t.Distance < 1 || t.Distance > (256u << factor) ||
        (len == 0 && high == 0))
      throw std::invalid_argument("copy cannot be expressed");
    const uint32_t v = (high << (8 - factor)) | std::min(len, lengthMask);
    out.push_back(Escape);
    out.push_back(static_cast<uint8_t>(v));
    // A length field with all bits set means an extra byte follows. At factor 1, length 140 gives
    // len 137, V low bits 127, and an extra byte of 10.
    if (len >= lengthMask) out.push_back(static_cast<uint8_t>(len - lengthMask));
    out.push_back(static_cast<uint8_t>(t.Distance - 1));
  }
  return out;
}

TFollowerSets ChooseFollowers(const std::vector<uint8_t>& escaped, int maxFollowers) {
  std::vector<std::array<uint32_t, 256>> counts(256);
  for (auto& row : counts) row.fill(0);
  // The first byte counts as following byte 0, matching the start value in CodeWithFollowers.
  uint8_t last = 0;
  for (uint8_t b : escaped) {
    ++counts[last][b];
    last = b;
  }
  TFollowerSets sets;
  for (int x = 0; x < 256; ++x) {
    std::vector<int> order(256);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return counts[x][a] > counts[x][b]; });
    // Only successors seen more than once are kept. The stable sort puts lower byte values first
    // among equal counts.
    for (int k = 0; k < maxFollowers && counts[x][order[k]] > 1; ++k)
      sets.Followers[x].push_back(static_cast<uint8_t>(order[k]));
  }
  return sets;
}

std::vector<uint8_t> CodeWithFollowers(const std::vector<uint8_t>& escaped,
                                       const TFollowerSets& sets) {
  TBitWriter out;
  // Sets go from byte 255 down to 0, each as a 6-bit count followed by its members in 8 bits.
  for (int x = 255; x >= 0; --x) {
    out.Put(static_cast<uint32_t>(sets.Followers[x].size()), 6);
    for (uint8_t f : sets.Followers[x]) out.Put(f, 8);
  }
  uint8_t last = 0;
  for (uint8_t b : escaped) {
    const std::vector<uint8_t>& set = sets.Followers[last];
    // With an empty set the byte goes as 8 bits with no flag. Otherwise flag 0 is followed by the
    // index, and flag 1 by the plain byte.
    if (set.empty()) {
      out.Put(b, 8);
    } else {
      const auto at = std::find(set.begin(), set.end(), b);
      if (at == set.end()) {
        out.Put(1, 1);
        out.Put(b, 8);
      } else {
        out.Put(0, 1);
        out.Put(static_cast<uint32_t>(at - set.begin()), IndexWidth(set.size()));
      }
    }
    last = b;
  }
  return out.Bytes;
}

std::vector<uint8_t> EncodeReduce(const std::vector<uint8_t>& data, int factor, int maxFollowers) {
  const uint32_t maxLength = (0xFFu >> factor) + 258;
  std::vector<TToken> tokens;
  size_t at = 0;
  for (const TToken& t : FindMatches(data, 256u << factor, maxLength)) {
    // Such a copy would escape as V = 0, so its three bytes are sent as literals. at tracks the
    // data position of each token.
    if (t.Length == 3 && t.Distance <= 256) {  // would read as a literal 144
      for (int k = 0; k < 3; ++k) tokens.push_back(Lit(data[at + k]));
    } else {
      tokens.push_back(t);
    }
    at += t.Length == 0 ? 1 : t.Length;
  }
  const std::vector<uint8_t> escaped = EscapeTokens(tokens, factor);
  return CodeWithFollowers(escaped, ChooseFollowers(escaped, maxFollowers));
}

}  // namespace zip::test
