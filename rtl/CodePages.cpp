/*
 * Decodes strict UTF-8 into code points and compares ANSI text through the system's lowercase
 * mapping.
 */
#include "rtl/CodePages.h"

namespace rtl {

bool DecodeUtf8(const std::string& utf8, std::u32string& out) {
  out.clear();
  size_t i = 0, n = utf8.size();
  while (i < n) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    int extra;
    char32_t cp, min;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      return false;  // a continuation byte, or a lead byte of 5 or 6 bytes
    }
    // Fewer than extra bytes follow the lead byte: a lone C3 at the end has n - i = 1, so decoding
    // fails.
    if (n - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // For C3 A9, cp starts at 0x03 and becomes 0x03 << 6 | 0x29 = 0xE9, which is above min 0x80.
      cp = cp << 6 | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past Unicode are malformed.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

bool AnsiSameText(const std::string& a, const std::string& b) {
  // Letters beyond ASCII fold as well, as AnsiLowerCase maps them.
  return AnsiLowerCase(a) == AnsiLowerCase(b);
}

}  // namespace rtl
