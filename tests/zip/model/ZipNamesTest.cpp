// Stored names to ANSI paths, the directory/file split and DOS date-time clamping.
#include <gtest/gtest.h>

#include "rtl/CodePages.h"
#include "zip/model/ZipNames.h"
#include "zip/model/ZipObj.h"

using zip::DecodeEntryName;
using zip::oemFlexible;
using zip::oemNever;

namespace {

// Expected names go through the same code-point-to-ANSI conversion, so they fit whatever ANSI code
// page the test runs under.
std::string Ansi(char32_t cp) {
  return rtl::CodePointToAnsi(cp);
}

struct NameCase {
  const char* Label;
  std::string Raw;
  uint16_t Flags;
  uint16_t VersionMadeBy;
  zip::TOEMConvert Mode;
  std::string Expected;
};

}  // namespace

// OEM code page 437: 0x81 is u with diaeresis. The same byte alone is not
// valid UTF-8, so every case tells which way the name was decoded.
TEST(DecodeEntryName, ChoosesOemOrUtf8) {
  // The high byte of VersionMadeBy is the host: 0x0A14 is host 10 and gets OEM-decoded, while
  // 0x0B14 and 0x0F14 do not. An empty Expected means the name failed as UTF-8, so a truncated or
  // broken sequence gives "" and never part of a name. Slashes come back as backslashes.
  const NameCase cases[] = {
      {"OEM with flag 11 clear",
       "\x81"
       "ber/x.txt",
       0, 0x0014, oemFlexible, Ansi(0xFC) + "ber\\x.txt"},
      {"flag 11 set: UTF-8 only",
       "\x81"
       "ber",
       0x0800, 0x0014, oemFlexible, ""},
      {"oemNever: UTF-8 only",
       "\x81"
       "ber",
       0, 0x0014, oemNever, ""},
      {"host 10 still converts", "\x81", 0, 0x0A14, oemFlexible, Ansi(0xFC)},
      {"host 11 skips OEM", "\x81", 0, 0x0B14, oemFlexible, ""},
      {"host 15 skips OEM (mask test)", "\x81", 0, 0x0F14, oemFlexible, ""},
      {"UTF-8 two-byte", "caf\xC3\xA9", 0x0800, 0, oemFlexible, std::string("caf") + Ansi(0xE9)},
      {"UTF-8 three-byte", "\xE2\x82\xAC.txt", 0x0800, 0, oemFlexible, Ansi(0x20AC) + ".txt"},
      {"UTF-8 four-byte",
       "a\xF0\x9F\x98\x80"
       "b",
       0x0800, 0, oemFlexible, std::string("a") + Ansi(0x1F600) + "b"},
      {"four-byte CJK extension", "\xF0\xA0\x80\x80", 0x0800, 0, oemFlexible, Ansi(0x20000)},
      {"ASCII passes unchanged", "Plain/Name-1.txt", 0x0800, 0, oemNever, "Plain\\Name-1.txt"},
      {"truncated two-byte", "ab\xC3", 0x0800, 0, oemFlexible, ""},
      {"bad continuation", "\xE2\x28\xA1", 0x0800, 0, oemFlexible, ""},
      {"truncated four-byte", "x\xF0\x9F\x98", 0x0800, 0, oemFlexible, ""},
      {"four-byte lead before ASCII",
       "\xF0\x9F\x98"
       "a",
       0x0800, 0, oemFlexible, ""},
      {"empty", "", 0x0800, 0, oemFlexible, ""},
  };
  for (const NameCase& k : cases)
    EXPECT_EQ(DecodeEntryName(k.Raw, k.Flags, k.VersionMadeBy, k.Mode), k.Expected) << k.Label;
}

// Where OEM and ANSI differ (box-drawing letters have no ANSI equivalent on a
// Western Windows), a name that does not survive the round trip is read as
// UTF-8 instead. With ANSI = UTF-8 every OEM character survives.
TEST(DecodeEntryName, FallsBackToUtf8WhenTheOemRoundTripLosesCharacters) {
  const std::string utf8 = "\xC3\xA9t\xC3\xA9";  // box-drawing letters in OEM
  std::string viaOem;
  // Where the OEM round trip of these bytes is lossless, the UTF-8 fallback never happens, so the
  // test is skipped.
  if (zip::ConvertOemName(utf8, viaOem)) GTEST_SKIP() << "OEM round trip is lossless here";
  EXPECT_EQ(DecodeEntryName(utf8, 0, 0, oemFlexible), Ansi(0xE9) + "t" + Ansi(0xE9));
  EXPECT_EQ(DecodeEntryName("\xB3\xC4", 0, 0, oemFlexible), "");  // nor valid UTF-8
}

TEST(ConvertOemName, IgnoresAsciiCaseInTheRoundTrip) {
  std::string ansi;
  // The round trip compares without regard to ASCII case, so an upper-case ASCII name converts and
  // returns true.
  ASSERT_TRUE(zip::ConvertOemName("README.TXT", ansi));
  EXPECT_EQ(ansi, "README.TXT");
}

TEST(SplitEntryPath, DirectoryAndFileParts) {
  struct Case {
    std::string Path, Dir, File;
  };
  // The directory part keeps its trailing backslash, and a drive prefix without one gets one, so
  // "c:x" splits into "c:\\" and "x".
  const Case cases[] = {
      {"docs\\read.me", "docs\\", "read.me"},
      {"docs\\", "docs\\", ""},
      {"c:x", "c:\\", "x"},
      {"c:\\x", "c:\\", "x"},
      {"\\x", "\\", "x"},
      {"name", "", "name"},
      {"a\\b\\c", "a\\b\\", "c"},
      {"", "", ""},
  };
  for (const Case& k : cases) {
    // Both outputs start as "stale" to show that every call overwrites them, also with "".
    std::string dir = "stale", file = "stale";
    zip::SplitEntryPath(k.Path, dir, file);
    EXPECT_EQ(dir, k.Dir) << k.Path;
    EXPECT_EQ(file, k.File) << k.Path;
  }
}

TEST(SanitizeDosDateTime, ClampsOutOfRangeFields) {
  // Same packing as Dos in ZipCntnTest, plus minutes from bit 5 and seconds in 2-second units in
  // bits 0 to 4, so s2 = 30 means 60 seconds.
  auto dos = [](uint32_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi, uint32_t s2) {
    return (y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s2;
  };
  struct Case {
    const char* Label;
    uint32_t In, Out;
  };
  // Each field is clamped on its own: the 2-second count 30 to 29, the hour to 23, the minute to
  // 59, the month into 1 to 12, day 0 to 1, and year 2107 to 2099. A day is not checked against
  // its month.
  const Case cases[] = {
      {"zero is 1 January 1980", 0, 0x00210000},
      {"valid value unchanged", dos(2024, 2, 29, 23, 59, 29), dos(2024, 2, 29, 23, 59, 29)},
      {"30 * 2 seconds become 58", dos(2000, 1, 1, 0, 0, 30), dos(2000, 1, 1, 0, 0, 29)},
      {"hour 31", dos(2000, 1, 1, 31, 5, 1), dos(2000, 1, 1, 23, 5, 1)},
      {"minute 63", dos(2000, 1, 1, 1, 63, 1), dos(2000, 1, 1, 1, 59, 1)},
      {"month 13", dos(2000, 13, 1, 1, 1, 1), dos(2000, 12, 1, 1, 1, 1)},
      {"month 0 and day 0", dos(2000, 0, 0, 1, 1, 1), dos(2000, 1, 1, 1, 1, 1)},
      {"year 2107", dos(2107, 6, 6, 6, 6, 6), dos(2099, 6, 6, 6, 6, 6)},
      {"31 February is not checked", dos(2001, 2, 31, 1, 1, 1), dos(2001, 2, 31, 1, 1, 1)},
  };
  for (const Case& k : cases) EXPECT_EQ(zip::SanitizeDosDateTime(k.In), k.Out) << k.Label;
}
