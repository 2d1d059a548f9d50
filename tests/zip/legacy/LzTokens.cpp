/*
 * Makes and checks LZ77 token streams for the test encoders. FindMatches turns bytes into greedy
 * literal and copy tokens. ExpandTokens turns tokens back into bytes, so tests can compare a
 * decoder's output with what the tokens mean. SampleText and RandomBytes make inputs that depend
 * only on their seed.
 */
#include "LzTokens.h"

#include <algorithm>
#include <random>
#include <string>

namespace zip::test {

std::vector<TToken> FindMatches(const std::vector<uint8_t>& data, uint32_t maxDistance,
                                uint32_t maxLength) {
  constexpr uint32_t HashBits = 15;
  constexpr int MaxChain = 48;
  constexpr size_t None = SIZE_MAX;
  // head[h] is the newest position with hash h, and previous[i] is the next older position with
  // the same hash, so each chain runs from newest to oldest and ends at None.
  std::vector<size_t> head(1u << HashBits, None), previous(data.size(), None);
  // Reads the three bytes at i. Callers make sure i + 2 is inside data.
  auto hash = [&](size_t i) {
    return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & ((1u << HashBits) - 1);
  };
  auto insert = [&](size_t i) {
    // Positions whose three bytes would run past the end are never inserted, so hash never reads
    // beyond data.
    if (i + 2 >= data.size()) return;
    const uint32_t h = hash(i);
    previous[i] = head[h];
    head[h] = i;
  };

  std::vector<TToken> tokens;
  size_t i = 0;
  while (i < data.size()) {
    uint32_t bestLength = 0, bestDistance = 0;
    if (i + 2 < data.size()) {
      // A match may overlap the current position (candidate + n passing i, as with a run at
      // distance 1). The limit keeps both sides inside data and at most maxLength.
      const size_t limit = std::min<size_t>(maxLength, data.size() - i);
      size_t candidate = head[hash(i)];
      // Chains go from newer to older positions, so once one candidate is too far back, all later
      // ones are too. Hash collisions are harmless because n counts real equal bytes.
      for (int chain = 0; chain < MaxChain && candidate != None && i - candidate <= maxDistance;
           ++chain, candidate = previous[candidate]) {
        uint32_t n = 0;
        while (n < limit && data[candidate + n] == data[i + n]) ++n;
        // The strict comparison keeps the nearest candidate among equally long matches.
        if (n > bestLength) {
          bestLength = n;
          bestDistance = static_cast<uint32_t>(i - candidate);
        }
      }
    }
    // Every byte covered by a copy is inserted, so later searches can start inside it.
    if (bestLength >= 3) {
      tokens.push_back(Copy(bestLength, bestDistance));
      for (uint32_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      tokens.push_back(Lit(data[i]));
      insert(i);
      ++i;
    }
  }
  return tokens;
}

std::vector<uint8_t> ExpandTokens(const std::vector<TToken>& tokens) {
  std::vector<uint8_t> out;
  for (const TToken& t : tokens) {
    if (t.Length == 0) {
      out.push_back(t.Literal);
      continue;
    }
    // Expands byte by byte so an overlapping copy repeats bytes it has just written: 'x' then
    // Copy(4, 1) gives five 'x'. Reaching before the start yields 0.
    for (uint32_t k = 0; k < t.Length; ++k)
      out.push_back(out.size() >= t.Distance ? out[out.size() - t.Distance] : 0);
  }
  return out;
}

std::vector<uint8_t> SampleText(size_t size, uint32_t seed) {
  static const char* const words[] = {"installa",
                                      "cartella",
                                      "archivio",
                                      "Tavix",
                                      "programma",
                                      "utente",
                                      "file",
                                      "percorso",
                                      "registro",
                                      "collegamento",
                                      "disinstalla",
                                      "il",
                                      "la",
                                      "di",
                                      "e",
                                      "\r\n",
                                      "    ",
                                      "0123456789",
                                      "<tag attr=\"valore\">",
                                      "</tag>"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    // Out of 100: picks 0 to 2 give a run of 3 to 302 equal bytes, picks 3 to 5 give eight bytes
    // with 144 fourth, and the rest give a word and a space.
    const uint32_t pick = rng() % 100;
    if (pick < 3) {  // a run
      out.insert(out.end(), 3 + rng() % 300, static_cast<uint8_t>(rng()));
    } else if (pick < 6) {  // a few arbitrary bytes, the escape byte among them
      for (int k = 0; k < 8; ++k) out.push_back(k == 3 ? 144 : static_cast<uint8_t>(rng()));
    } else {
      const std::string w = words[rng() % std::size(words)];
      out.insert(out.end(), w.begin(), w.end());
      out.push_back(' ');
    }
  }
  // The last piece can overshoot, so the result is cut to exactly size.
  out.resize(size);
  return out;
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

}  // namespace zip::test
