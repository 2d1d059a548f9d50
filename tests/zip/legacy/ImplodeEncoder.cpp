/*
 * Builds imploded streams for the tests from LZ tokens. EncodeImplodeTokens counts literal, length
 * and distance symbols and turns each set of counts into prefix code lengths, unless the options
 * give lengths. It writes each tree as a run-length description, then the token bits least
 * significant bit first through TBitWriter, with tree codes sent from their top bit. EncodeImplode
 * takes its tokens from FindMatches, using the dictionary size and longest copy of the chosen
 * variant.
 */
#include "ImplodeEncoder.h"

#include <algorithm>
#include <queue>
#include <stdexcept>

#include "BitWriter.h"

namespace zip::test {

namespace {

constexpr int MaxBits = 16;

// Prefix-code lengths (1 to 16 bits, every symbol coded) from symbol counts:
// Huffman's construction, with the counts flattened until the code fits.
std::vector<uint8_t> CodeLengths(std::vector<uint64_t> counts) {
  const size_t n = counts.size();
  // Adding one to every count gives unused symbols a code too, so the tree covers every symbol.
  for (uint64_t& c : counts) ++c;
  for (;;) {
    struct TNode {
      uint64_t Weight;
      int Left, Right;
    };
    std::vector<TNode> nodes;
    using TItem = std::pair<uint64_t, int>;
    // A min-heap of (weight, node) where ties go to the smaller index, so equal counts always give
    // the same lengths. Leaves are nodes 0 to n - 1, the symbol numbers, and each merge appends an
    // inner node.
    std::priority_queue<TItem, std::vector<TItem>, std::greater<>> queue;
    for (size_t s = 0; s < n; ++s) {
      nodes.push_back({counts[s], -1, -1});
      queue.push({counts[s], static_cast<int>(s)});
    }
    while (queue.size() > 1) {
      const auto [wa, a] = queue.top();
      queue.pop();
      const auto [wb, b] = queue.top();
      queue.pop();
      nodes.push_back({wa + wb, a, b});
      queue.push({wa + wb, static_cast<int>(nodes.size() - 1)});
    }
    std::vector<uint8_t> lengths(n);
    std::vector<std::pair<int, int>> stack{{queue.top().second, 0}};
    int deepest = 0;
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      if (nodes[node].Left < 0) {
        lengths[node] = static_cast<uint8_t>(depth);
        deepest = std::max(deepest, depth);
      } else {
        stack.push_back({nodes[node].Left, depth + 1});
        stack.push_back({nodes[node].Right, depth + 1});
      }
    }
    if (deepest <= MaxBits) return lengths;
    // Too deep: halving every count and adding one narrows the gaps between weights, and the tree
    // is rebuilt until the deepest code fits 16 bits.
    for (uint64_t& c : counts) c = c / 2 + 1;
  }
}

// The stream codes: complements of the canonical codes, sent from the top bit.
std::vector<uint32_t> StreamCodes(const std::vector<uint8_t>& lengths) {
  int count[MaxBits + 1] = {};
  for (uint8_t l : lengths) ++count[l];
  uint32_t next[MaxBits + 2] = {};
  uint32_t code = 0;
  for (int len = 1; len <= MaxBits; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  // Canonical codes in symbol order within each length, each complemented within its own length.
  // For lengths {1, 2, 2}: next[1] = 0 and next[2] = 2, so the canonical codes 0, 10, 11 are sent
  // as 1, 01, 00.
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    codes[s] = ~next[lengths[s]]++ & ((1u << lengths[s]) - 1);
  return codes;
}

struct TTree {
  std::vector<uint8_t> Lengths;
  std::vector<uint32_t> Codes;
  void Put(TBitWriter& out, uint32_t symbol) const {
    out.PutMsbFirst(Codes[symbol], Lengths[symbol]);
  }
};

TTree MakeTree(const std::vector<uint64_t>& counts, const std::vector<uint8_t>& given) {
  TTree t;
  t.Lengths = given.empty() ? CodeLengths(counts) : given;
  t.Codes = StreamCodes(t.Lengths);
  return t;
}

}  // namespace

uint16_t ImplodeFlags(const TImplodeOptions& options) {
  return static_cast<uint16_t>((options.BigDictionary ? 2 : 0) | (options.LiteralTree ? 4 : 0));
}

std::vector<uint8_t> DeepCodeLengths(int symbols) {
  // One code of each length up to k, then the last 2^-k of the code space
  // split between codes of 15 and 16 bits: 1..10 + 10 x 15 + 44 x 16 bits for
  // 64 symbols, 1..8 + 8 x 15 + 240 x 16 bits for 256.
  const int k = symbols == 64 ? 10 : 8;
  const int remaining = symbols - k;
  // The last 2^-k of the space is 2^(16 - k) slots of 16 bits, and a 15-bit code takes two slots.
  // This count of 15-bit codes leaves exactly one slot per 16-bit code: for 64 symbols, 10 x 2 +
  // 44 = 64.
  const int of15 = (1 << (16 - k)) - remaining;
  std::vector<uint8_t> lengths;
  for (int len = 1; len <= k; ++len) lengths.push_back(static_cast<uint8_t>(len));
  lengths.insert(lengths.end(), of15, 15);
  lengths.insert(lengths.end(), remaining - of15, 16);
  return lengths;
}

// One byte per run of up to 16 equal lengths, (count - 1) << 4 | (length - 1), so lengths must be
// 1 to 16. A leading byte holds the run count minus one, so 64 codes of 6 bits become 3, F5, F5,
// F5, F5.
std::vector<uint8_t> DescribeTree(const std::vector<uint8_t>& lengths) {
  std::vector<uint8_t> runs;
  for (size_t s = 0; s < lengths.size();) {
    size_t k = 1;
    while (k < 16 && s + k < lengths.size() && lengths[s + k] == lengths[s]) ++k;
    runs.push_back(static_cast<uint8_t>(((k - 1) << 4) | (lengths[s] - 1)));
    s += k;
  }
  runs.insert(runs.begin(), static_cast<uint8_t>(runs.size() - 1));
  return runs;
}

std::vector<uint8_t> EncodeImplodeTokens(const std::vector<TToken>& tokens,
                                         const TImplodeOptions& options) {
  // Low distance bits go out raw and the rest through the distance tree: (8192 - 1) >> 7 and (4096
  // - 1) >> 6 both give 63, the last of 64 distance symbols.
  const uint32_t lowBits = options.BigDictionary ? 7 : 6;
  const uint32_t minLength = options.LiteralTree ? 3 : 2;
  const uint32_t maxDistance = options.BigDictionary ? 8192 : 4096;

  std::vector<uint64_t> literalCounts(256), lengthCounts(64), distanceCounts(64);
  for (const TToken& t : tokens) {
    if (t.Length == 0) {
      ++literalCounts[t.Literal];
      continue;
    }
    // Lengths run from the minimum to the minimum plus 63 plus an extra byte of 255; a copy
    // outside this range or the dictionary throws before anything is written.
    if (t.Length < minLength || t.Length > minLength + 63 + 255 || t.Distance < 1 ||
        t.Distance > maxDistance)
      throw std::invalid_argument("copy cannot be expressed");
    ++lengthCounts[std::min<uint32_t>(t.Length - minLength, 63)];
    ++distanceCounts[(t.Distance - 1) >> lowBits];
  }
  const TTree literals = MakeTree(literalCounts, options.LiteralLengths);
  const TTree lengths = MakeTree(lengthCounts, options.LengthLengths);
  const TTree distances = MakeTree(distanceCounts, options.DistanceLengths);

  std::vector<uint8_t> out;
  auto describe = [&](const TTree& t) {
    const std::vector<uint8_t> d = DescribeTree(t.Lengths);
    out.insert(out.end(), d.begin(), d.end());
  };
  // Trees go in the order the decoder reads them. All counts are taken first, because every tree
  // precedes the tokens.
  if (options.LiteralTree) describe(literals);
  describe(lengths);
  describe(distances);

  TBitWriter bits;
  for (const TToken& t : tokens) {
    if (t.Length == 0) {
      bits.Put(1, 1);
      if (options.LiteralTree)
        literals.Put(bits, t.Literal);
      else
        bits.Put(t.Literal, 8);
      continue;
    }
    // A copy is a 0 bit, the low distance bits, the distance symbol, then the length symbol.
    // Symbol 63 adds a byte with the remainder, so length 320 at minimum 2 is symbol 63 with byte
    // 255.
    bits.Put(0, 1);
    bits.Put((t.Distance - 1) & ((1u << lowBits) - 1), static_cast<int>(lowBits));
    distances.Put(bits, (t.Distance - 1) >> lowBits);
    const uint32_t symbol = std::min<uint32_t>(t.Length - minLength, 63);
    lengths.Put(bits, symbol);
    if (symbol == 63) bits.Put(t.Length - minLength - 63, 8);
  }
  out.insert(out.end(), bits.Bytes.begin(), bits.Bytes.end());
  return out;
}

std::vector<uint8_t> EncodeImplode(const std::vector<uint8_t>& data,
                                   const TImplodeOptions& options) {
  const uint32_t minLength = options.LiteralTree ? 3 : 2;
  // The longest match asked of FindMatches is the longest copy the variant can express: 320 or 321
  // bytes.
  return EncodeImplodeTokens(
      FindMatches(data, options.BigDictionary ? 8192 : 4096, minLength + 63 + 255), options);
}

}  // namespace zip::test
