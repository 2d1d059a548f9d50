#include <gtest/gtest.h>

#include "rtl/CodePages.h"

namespace {

// ANSI text as it reads on each system: UTF-8 on POSIX, code page 1252 on
// the Windows machines the suites run on.
#ifdef _WIN32
#define ANSI(posix, windows) windows
#else
#define ANSI(posix, windows) posix
#endif

TEST(OemCodePage, ConvertsToAnsiAndBack) {
  struct Case {
    const char* oem;
    const char* ansi;
  } cases[] = {
      {"plain ASCII 123", "plain ASCII 123"},
      {"\x80", ANSI("\xC3\x87", "\xC7")},  // C cedilla
      {"caf\x82", ANSI("caf\xC3\xA9", "caf\xE9")},
      {"Stra\xE1"
       "e",
       ANSI("Stra\xC3\x9F"
            "e",
            "Stra\xDF"
            "e")},
      {"\xA4\x94\x81", ANSI("\xC3\xB1\xC3\xB6\xC3\xBC", "\xF1\xF6\xFC")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oem);
    EXPECT_EQ(rtl::OemToAnsi(c.oem), c.ansi);
    EXPECT_EQ(rtl::AnsiToOem(c.ansi), c.oem);
  }
}

#ifndef _WIN32
TEST(OemCodePage, EveryByteSurvivesTheRoundTripAndStrangersBecomeQuestionMarks) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(rtl::AnsiToOem(rtl::OemToAnsi(all)), all);
  EXPECT_EQ(rtl::OemToAnsi("\xB3\xDB\xFF"),
            "\xE2\x94\x82\xE2\x96\x88\xC2\xA0");  // box, block, NBSP
  // The euro sign has no place in code page 437; a stray byte is no text.
  EXPECT_EQ(rtl::AnsiToOem("\xE2\x82\xAC=\xFF"), "?=?");
}
#endif

TEST(DecodeUtf8, TakesOneToFourByteSequences) {
  struct Case {
    const char* text;
    std::u32string chars;
  } cases[] = {
      {"", U""},
      {"Az", U"Az"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"a\xC2\x80"
       "b\xEF\xBF\xBD",
       U"a\u0080b\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::u32string out = U"junk";
    ASSERT_TRUE(rtl::DecodeUtf8(c.text, out));
    EXPECT_EQ(out, c.chars);
  }
}

TEST(DecodeUtf8, RefusesMalformedText) {
  const char* cases[] = {
      "\xC0\x80",              // overlong NUL
      "\xE0\x80\xAF",          // overlong '/'
      "\xF0\x82\x82\xAC",      // overlong euro sign
      "\xED\xA0\x80",          // UTF-16 surrogate
      "\xF4\x90\x80\x80",      // past U+10FFFF
      "ok\xC3",                // truncated at the end
      "\xE2\x82",              // truncated three-byte sequence
      "\xF0\x9F\x98",          // truncated four-byte sequence
      "\x80",                  // continuation byte without a lead
      "\xC3\x28",              // lead byte followed by ASCII
      "\xF8\x88\x80\x80\x80",  // five-byte form
      "\xFF",
  };
  for (const char* text : cases) {
    std::u32string out;
    EXPECT_FALSE(rtl::DecodeUtf8(text, out)) << testing::PrintToString(std::string(text));
  }
}

TEST(CodePointToAnsi, EncodesWhatTheCodePageHasAndDefaultsTheRest) {
  EXPECT_EQ(rtl::CodePointToAnsi(U'A'), "A");
  EXPECT_EQ(rtl::CodePointToAnsi(0xE8), ANSI("\xC3\xA8", "\xE8"));
  EXPECT_EQ(rtl::CodePointToAnsi(0x1F600), ANSI("\xF0\x9F\x98\x80", "?"));
  EXPECT_EQ(rtl::CodePointToAnsi(0x4E2D), ANSI("\xE4\xB8\xAD", "?"));
  EXPECT_EQ(rtl::CodePointToAnsi(0xD800), "?");
  EXPECT_EQ(rtl::CodePointToAnsi(0x110000), "?");
}

TEST(AnsiCase, FoldsLettersBeyondAscii) {
  struct Case {
    const char* upper;
    const char* lower;
  } cases[] = {
      {"ABC XYZ 1-2", "abc xyz 1-2"},
      {ANSI("\xC3\x80\xC3\x89\xC3\x9E", "\xC0\xC9\xDE"),
       ANSI("\xC3\xA0\xC3\xA9\xC3\xBE", "\xE0\xE9\xFE")},
#ifndef _WIN32
      {"\xC5\xB8\xC4\x80\xC5\x81\xCE\xA9\xD0\x96\xD0\x81",
       "\xC3\xBF\xC4\x81\xC5\x82\xCF\x89\xD0\xB6\xD1\x91"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upper);
    EXPECT_EQ(rtl::AnsiLowerCase(c.upper), c.lower);
    EXPECT_EQ(rtl::AnsiUpperCase(c.lower), c.upper);
    EXPECT_TRUE(rtl::AnsiSameText(c.upper, c.lower));
  }
  EXPECT_FALSE(rtl::AnsiSameText("abc", "abd"));
#ifndef _WIN32
  // Multiplication sign, sharp s, CJK and broken bytes have no other case.
  const std::string unchanged = "\xC3\x97\xC3\x9F\xE4\xB8\xAD\xFF\xC3";
  EXPECT_EQ(rtl::AnsiLowerCase(unchanged), unchanged);
  EXPECT_EQ(rtl::AnsiUpperCase(unchanged), unchanged);
#endif
}

}  // namespace
