// Many stars against a long name that almost matches: the wildcard test must
// answer without trying every way of splitting the name among the stars.
#include <gtest/gtest.h>

#include <string>

#include "zip/model/ZipCntn.h"

namespace {

// The shape of a fuzzer finding (pattern "*c*d***b**b*d***b**b****b**d**R**b*d***b****b"
// against a 190-byte name), smaller: without remembering the rests already
// tried, the time grows exponentially with the stars.
TEST(WildcardBacktracking, ManyStarsAnswerPromptly) {
  const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  for (const auto& [name, matches] :
       {std::pair{std::string(80, 'a'), false}, std::pair{std::string(80, 'a') + "b", true}}) {
    EXPECT_EQ(zip::IsMatch(pattern, name), matches) << name.size();
  }
}

}  // namespace
