// Many stars against a long name that almost matches: the wildcard test must
// answer without trying every way of splitting the name among the stars.
#include <gtest/gtest.h>

#include <string>

#include "zip/model/ZipCntn.h"

namespace {

// Disabled: IsMatch backtracks over every split, so the time grows
// exponentially with the stars. Found by the wildcard fuzz target with a
// 236-byte input (pattern "*c*d***b**b*d***b**b****b**d**R**b*d***b****b"
// against a name of 190 bytes); this is the same shape, smaller. Enable once
// the match remembers the (pattern, name) positions already tried.
TEST(WildcardBacktracking, DISABLED_ManyStarsAnswerPromptly) {
  const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  for (const auto& [name, matches] :
       {std::pair{std::string(80, 'a'), false}, std::pair{std::string(80, 'a') + "b", true}}) {
    EXPECT_EQ(zip::IsMatch(pattern, name), matches) << name.size();
  }
}

}  // namespace
