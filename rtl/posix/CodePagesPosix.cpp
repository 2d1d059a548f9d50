// Code pages on POSIX: ANSI text is UTF-8, OEM text is code page 437.
//
// AnsiLowerCase / AnsiUpperCase fold ASCII, Latin-1, Latin Extended-A, basic
// Greek and basic Cyrillic letters by code point; every other character, and
// bytes that are not valid UTF-8, pass through unchanged.
#include <cstdint>

#include "rtl/CodePages.h"

namespace rtl {

namespace {

// Unicode code points of OEM bytes 0x80-0xFF (code page 437).
constexpr char16_t kOem437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at s[i] and its code point; 0 when the
// bytes there are not one.
size_t NextCodePoint(const std::string& s, size_t i, char32_t& cp) {
  size_t len = 1;
  std::u32string one;
  for (; len <= 4 && i + len <= s.size(); ++len)
    if (DecodeUtf8(s.substr(i, len), one)) {
      cp = one[0];
      return len;
    }
  return 0;
}

// Code points as (upper, lower) pairs: one entry per range of letters whose
// lower case lies at a fixed distance, or alternates upper/lower.
struct CaseRange {
  char32_t First, Last;
  int32_t Delta;     // lower - upper for a shifted range; 1 for alternating pairs
  bool Alternating;  // upper at even offsets from First, lower right after
};
constexpr CaseRange kCaseRanges[] = {
    {0x0041, 0x005A, 32, false}, {0x00C0, 0x00D6, 32, false}, {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012F, 1, true},   {0x0132, 0x0137, 1, true},   {0x0139, 0x0148, 1, true},
    {0x014A, 0x0177, 1, true},   {0x0179, 0x017E, 1, true},   {0x0391, 0x03A1, 32, false},
    {0x03A3, 0x03AB, 32, false}, {0x0410, 0x042F, 32, false}, {0x0400, 0x040F, 80, false},
};

char32_t ToLower(char32_t cp) {
  if (cp == 0x0178) return 0x00FF;  // Y with diaeresis: its lower case is in Latin-1
  for (const CaseRange& r : kCaseRanges) {
    if (r.Alternating) {
      if (cp >= r.First && cp < r.Last && (cp - r.First) % 2 == 0) return cp + 1;
    } else if (cp >= r.First && cp <= r.Last) {
      return cp + static_cast<char32_t>(r.Delta);
    }
  }
  return cp;
}

char32_t ToUpper(char32_t cp) {
  if (cp == 0x00FF) return 0x0178;
  for (const CaseRange& r : kCaseRanges) {
    if (r.Alternating) {
      if (cp > r.First && cp <= r.Last && (cp - r.First) % 2 == 1) return cp - 1;
    } else if (cp >= r.First + static_cast<char32_t>(r.Delta) &&
               cp <= r.Last + static_cast<char32_t>(r.Delta)) {
      return cp - static_cast<char32_t>(r.Delta);
    }
  }
  return cp;
}

std::string MapCase(const std::string& s, char32_t (*map)(char32_t)) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t len = NextCodePoint(s, i, cp);
    if (len == 0) {
      out += s[i++];
      continue;
    }
    AppendUtf8(out, map(cp));
    i += len;
  }
  return out;
}

}  // namespace

std::string OemToAnsi(const std::string& oem) {
  std::string out;
  out.reserve(oem.size());
  for (unsigned char c : oem) AppendUtf8(out, c < 0x80 ? c : kOem437[c - 0x80]);
  return out;
}

std::string AnsiToOem(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (size_t i = 0; i < ansi.size();) {
    char32_t cp;
    size_t len = NextCodePoint(ansi, i, cp);
    i += len ? len : 1;
    char oem = '?';
    if (len && cp < 0x80) {
      oem = static_cast<char>(cp);
    } else if (len) {
      for (int k = 0; k < 128; ++k)
        if (kOem437[k] == cp) oem = static_cast<char>(0x80 + k);
    }
    out += oem;
  }
  return out;
}

std::string CodePointToAnsi(char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return "?";
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

std::string AnsiLowerCase(const std::string& s) {
  return MapCase(s, ToLower);
}
std::string AnsiUpperCase(const std::string& s) {
  return MapCase(s, ToUpper);
}

}  // namespace rtl
