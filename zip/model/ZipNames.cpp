#include "zip/model/ZipNames.h"

#include <algorithm>

#include "rtl/CodePages.h"
#include "zip/model/ZipRecords.h"

namespace zip {

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameAsciiText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool IsContinuation(uint8_t b) {
  return b >= 0x80 && b <= 0xBF;
}

// Hosts whose names are never taken for OEM text have bits 0, 1 and 3 of the
// host byte set (11 and 15, for instance); a mask test, not an equality.
constexpr uint16_t NonOemHostMask = 0x0B00;

}  // namespace

bool ConvertOemName(const std::string& raw, std::string& ansi) {
  std::string converted = rtl::OemToAnsi(raw);
  if (!SameAsciiText(rtl::AnsiToOem(converted), raw)) return false;
  ansi = std::move(converted);
  return true;
}

bool Utf8NameToAnsi(const std::string& raw, std::string& ansi) {
  std::string out;
  const size_t n = raw.size();
  for (size_t i = 0; i < n;) {
    const uint8_t lead = static_cast<uint8_t>(raw[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Lead bytes F0-F7 open four-byte sequences; any other lead with bit 5 set
    // opens a three-byte one and the rest a two-byte one.
    size_t length;
    char32_t cp;
    if (lead >= 0xF0 && lead <= 0xF7) {
      length = 4;
      cp = lead & 0x07;
    } else if (lead & 0x20) {
      length = 3;
      cp = lead & 0x0F;
    } else {
      length = 2;
      cp = lead & 0x1F;
    }
    if (n - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const uint8_t b = static_cast<uint8_t>(raw[i + k]);
      if (!IsContinuation(b)) return false;
      cp = cp << 6 | (b & 0x3F);
    }
    out += rtl::CodePointToAnsi(cp);
    i += length;
  }
  ansi = std::move(out);
  return true;
}

std::string DecodeEntryName(const std::string& raw, uint16_t generalFlags, uint16_t versionMadeBy,
                            TOEMConvert oemConvert) {
  std::string name;
  const bool mayBeOem = (generalFlags & FlagUtf8Name) == 0 && oemConvert == oemFlexible &&
                        (versionMadeBy & NonOemHostMask) != NonOemHostMask;
  if (!(mayBeOem && ConvertOemName(raw, name)) && !Utf8NameToAnsi(raw, name)) name.clear();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

void SplitEntryPath(const std::string& path, std::string& dirName, std::string& fileName) {
  const size_t i = path.find_last_of("\\:");
  if (i == std::string::npos) {
    dirName.clear();
    fileName = path;
    return;
  }
  fileName = path.substr(i + 1);
  // A root such as \ or c:\ keeps its one separator.
  dirName = path.substr(0, i + 1);
  if (dirName.back() != '\\') dirName += '\\';
}

}  // namespace zip
