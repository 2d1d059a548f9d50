// Wildcard matching of entry paths.
#include <gtest/gtest.h>

#include "zip/model/ZipCntn.h"

namespace {

struct MatchCase {
  const char* Pattern;
  const char* Name;
  bool Matches;
};

class IsMatchCases : public testing::TestWithParam<MatchCase> {};

TEST_P(IsMatchCases, Match) {
  const MatchCase& k = GetParam();
  EXPECT_EQ(zip::IsMatch(k.Pattern, k.Name), k.Matches)
      << "pattern " << k.Pattern << " name " << k.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, IsMatchCases,
    testing::Values(
        // plain characters, ? and *, case folded, separators ordinary
        MatchCase{"*.txt", "docs\\notes.txt", true}, MatchCase{"*.TXT", "docs\\notes.txt", true},
        MatchCase{"DOCS\\*", "docs\\a\\b.c", true}, MatchCase{"a?c", "abc", true},
        MatchCase{"a?c", "ac", false}, MatchCase{"a*c", "ac", true}, MatchCase{"a*c", "abbc", true},
        MatchCase{"a*c", "abcd", false}, MatchCase{"abc", "abcd", false},
        MatchCase{"abcd", "abc", false}, MatchCase{"*", "", true}, MatchCase{"", "", true},
        MatchCase{"", "a", false}, MatchCase{"ab*", "ab", true}, MatchCase{"*b*d*", "abcd", true},
        MatchCase{"*b*d*", "abc", false}, MatchCase{"?", "", false},
        // character classes
        MatchCase{"<a-c>*", "b1", true}, MatchCase{"<a-c>*", "d1", false},
        MatchCase{"<!a-c>*", "d1", true}, MatchCase{"<!a-c>*", "b1", false},
        MatchCase{"<^a-c>x", "zx", true}, MatchCase{"<A-C>x", "bX", true},
        MatchCase{"<xyz>", "y", true}, MatchCase{"<c-a>", "b", false},
        // malformed classes never match
        MatchCase{"<a-", "a", false}, MatchCase{"<>x", "x", false}, MatchCase{"<!>x", "x", false},
        MatchCase{"<a->x", "ax", false}, MatchCase{"<ab", "a", false},
        // star sets
        MatchCase{"x*<0-9>", "x7", true}, MatchCase{"x*<0-9>", "x123", true},
        MatchCase{"x*<0-9>", "x", false}, MatchCase{"x*<0-9>", "x12a", false},
        MatchCase{"*<a-z>x", "a", false}, MatchCase{"*<a-z>x", "abx", true},
        MatchCase{"*<a-z>x", "x", true}, MatchCase{"*<a-z>x", "a1x", false},
        MatchCase{"*<!0-9>.txt", "abc.txt", true}, MatchCase{"*<!0-9>.txt", "ab1.txt", false},
        MatchCase{"x*<0-9", "x1", false}, MatchCase{"x*<>", "x1", false},
        // ? right after a star is not tested against the star's set
        MatchCase{"*<0-9>?", "12a", true},
        // the two open cases: trailing stars on a used-up name, and ?
        // characters after a star that use up name and pattern together
        MatchCase{"ab**", "ab", true}, MatchCase{"ab***", "ab", true}, MatchCase{"x*?", "xa", true},
        MatchCase{"x?*", "xa", true}, MatchCase{"x*?", "x", false},
        MatchCase{"x*??", "xa", false}));

}  // namespace
