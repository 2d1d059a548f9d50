// zipextract on sets split into parts: from the last part, from any part
// with --classic, and one error line for a part that is not there.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/zip/engine/EngineTestSupport.h"
#include "tools/zipextract/Cli.h"

namespace {

using namespace enginetest;
using zipextract::RunZipExtract;

// Fixture whose Run passes the arguments to RunZipExtract with fresh streams, keeps only the error
// output in Err for the checks that follow, and returns the exit code; the standard output is
// dropped.
class ZipExtractSplitTest : public TScratchTest {
 protected:
  int Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunZipExtract(args, out, err, false);
    Err = err.str();
    return code;
  }
  std::string Err;
};

TEST_F(ZipExtractSplitTest, ExtractsFromTheLastPartOrAnyClassicPart) {
  const struct {
    const char* Part;
    bool Classic;
  } cases[] = {{"split/set.zip", false}, {"classic/set.001", true}, {"classic/set.005", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Part);
    // Each case extracts into a folder named after its part's extension without the dot, so
    // "split/set.zip" goes to Dir/zip and "classic/set.005" to Dir/005, and no two runs share an
    // output tree.
    const fs::path dest = Dir / fs::path(c.Part).extension().string().substr(1);
    std::vector<std::string> args = {"extract", (FixtureDir() / c.Part).string(), "-d",
                                     dest.string()};
    if (c.Classic) args.push_back("--classic");
    EXPECT_EQ(Run(args), zipextract::exOk);
    EXPECT_EQ(Err, "");
    // Whichever part the run starts from, the result must equal the fixture tree of the deflated
    // archive.
    EXPECT_EQ(TreeOf(dest), TreeOf(FixtureDir() / "unzip" / "deflated"));
  }
}

TEST_F(ZipExtractSplitTest, MissingPartIsOneLineNamingIt) {
  const struct {
    const char* Set;
    const char* Given;
    const char* Missing;
    bool Classic;
  } cases[] = {{"split", "set.zip", "set.z02", false},
               {"classic", "set.001", "set.003", true},
               {"classic", "set.002", "set.001", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Missing);
    const fs::path set = Dir / c.Set;
    // The "classic" set serves two cases and the earlier one deleted a part, so the folder is
    // removed and copied afresh each time.
    fs::remove_all(set);
    fs::copy(FixtureDir() / c.Set, set);
    fs::remove(set / c.Missing);
    std::vector<std::string> args = {"extract", (set / c.Given).string(), "-d",
                                     (Dir / "out" / c.Missing).string()};
    if (c.Classic) args.push_back("--classic");
    EXPECT_EQ(Run(args), zipextract::exFatal);
    // A missing part must give exactly one error line.
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    EXPECT_NE(Err.find(c.Missing), std::string::npos) << Err;
  }
}

}  // namespace
