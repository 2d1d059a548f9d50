/*
 * Unit tests for left padding of number text and for the byte encoding of the app's Italian
 * message texts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/FormAvvio.h"
#include "app/Texts.h"

// Only leading spaces are dropped, not tabs; the text is then padded on the left to width and
// never cut, e.g. "  7" with width 3 gives "007" and "1000" stays as it is.
TEST(PadLeft, DropsLeadingSpacesPadsAndNeverCuts) {
  struct Case {
    const char* s;
    int width;
    char ch;
    const char* out;
  } cases[] = {{"1", 3, '0', "001"},    {"1000", 3, '0', "1000"}, {"  7", 3, '0', "007"},
               {"\t7", 3, '0', "0\t7"}, {"", 2, '*', "**"},       {"abc", 0, '0', "abc"},
               {"   ", 1, 'x', "x"}};
  for (const Case& c : cases) EXPECT_EQ(app::PadLeft(c.s, c.width, c.ch), c.out) << c.s;
}

// The accented letters reach the A functions as code page 1252 bytes.
TEST(ItalianTexts, AccentsAreCodePage1252Bytes) {
  // The byte right after "utente " must be 0xE8 and be followed by a space; across both texts
  // every other byte must be below 0x80.
  const char* refused = app::texts::kRefusedUser;
  const char* at = std::strstr(refused, "utente ");
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(at[7]), 0xE8);
  EXPECT_EQ(at[8], ' ');
  const char* partial = std::strstr(app::texts::kUninstallPartial, "completa ");
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(partial[9]), 0xE8);
  for (const char* t : {app::texts::kRefusedUser, app::texts::kUninstallPartial})
    for (const char* p = t; *p; ++p)
      EXPECT_TRUE(static_cast<unsigned char>(*p) < 0x80 || static_cast<unsigned char>(*p) == 0xE8);
}
