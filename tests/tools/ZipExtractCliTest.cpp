// zipextract driven in-process: listings, extraction like Info-ZIP unzip,
// exit codes and error lines.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/zip/engine/EngineTestSupport.h"
#include "tools/zipextract/Cli.h"

namespace {

using namespace enginetest;
using zipextract::RunZipExtract;

// Exit code and the full text written to the output and error streams by one run.
struct TRun {
  int Code;
  std::string Out;
  std::string Err;
};

// Runs the tool in-process with string streams in place of the console, so exit code and both
// outputs can be compared exactly.
TRun RunCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunZipExtract(args, out, err, false);
  return {code, out.str(), err.str()};
}

std::string Archive(const std::string& name) {
  return (FixtureDir() / "archives" / (name + ".zip")).string();
}

class ZipExtractCliTest : public TScratchTest {};

// Each line holds the size right-aligned in 12 columns, the date to the minute, the method padded
// so every path starts in the same column, and the path; a directory ends in "/" and shows size 0.
TEST_F(ZipExtractCliTest, ListShowsSizeDateMethodAndPathPerEntry) {
  TRun r = RunCli({"list", Archive("deflated")});
  EXPECT_EQ(r.Code, zipextract::exOk);
  EXPECT_EQ(r.Err, "");
  std::istringstream lines(r.Out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  EXPECT_EQ(all.size(), 10u);
  EXPECT_NE(std::find(all.begin(), all.end(),
                      "      168894  2021-03-04 05:06  Deflated   docs/numbers.txt"),
            all.end())
      << r.Out;
  EXPECT_NE(
      std::find(all.begin(), all.end(), "           0  2021-03-04 05:06  Stored     empty dir/"),
      all.end())
      << r.Out;
}

TEST_F(ZipExtractCliTest, ExtractsEveryFixtureLikeUnzip) {
  for (const char* name : {"stored", "deflated", "zip64", "comment", "stream", "traditional",
                           "traditional-stored", "aes"}) {
    SCOPED_TRACE(name);
    const fs::path dest = Dir / name;
    // The same password is passed for every archive; the result must match the reference tree
    // stored under unzip/<name>.
    TRun r = RunCli({"extract", Archive(name), "-d", dest.string(), "-p", "sekret"});
    EXPECT_EQ(r.Code, zipextract::exOk);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(TreeOf(dest), TreeOf(FixtureDir() / "unzip" / name));
    EXPECT_EQ(PathsOf(dest), PathsOf(FixtureDir() / "unzip" / name));
  }
}

TEST_F(ZipExtractCliTest, FlatRootAndPatternsShapeTheOutput) {
  // --flat drops the folder part of each matching entry, so only file names land in the
  // destination.
  TRun flat =
      RunCli({"extract", Archive("deflated"), "-d", (Dir / "flat").string(), "--flat", "docs/*"});
  EXPECT_EQ(flat.Code, zipextract::exOk) << flat.Err;
  EXPECT_EQ(PathsOf(Dir / "flat"),
            (std::vector<std::string>{"numbers.txt", "seventy.bin", "with space.txt"}));
  // --root docs strips that prefix and keeps only entries below it, and "*.bin" also matches files
  // in subfolders beneath the root.
  TRun root = RunCli(
      {"extract", Archive("deflated"), "-d", (Dir / "root").string(), "--root", "docs", "*.bin"});
  EXPECT_EQ(root.Code, zipextract::exOk) << root.Err;
  EXPECT_EQ(PathsOf(Dir / "root"),
            (std::vector<std::string>{"data", "data/random.bin", "sub", "sub/seventy.bin"}));
}

TEST_F(ZipExtractCliTest, FailuresGiveOneLineEachAndTheirExitCode) {
  TTestEntry bad("bad.txt", "contents", 8);
  // The stored CRC differs from the real one of the contents, so extracting bad.txt fails while
  // good.txt still can.
  bad.Crc = 0x12345678;
  TBuiltZip crc = BuildZip({bad, TTestEntry("good.txt", "fine", 8)});
  WriteFile(Dir / "crc.zip", crc.Bytes);
  // Cutting at CentralStart leaves the local entries but no central directory or end record.
  WriteFile(Dir / "noend.zip", crc.Bytes.substr(0, crc.CentralStart));
  WriteFile(Dir / "text.zip", "not an archive at all");
  // A pre-existing good.txt lets "--overwrite never" produce a skip.
  WriteFile(Dir / "exists" / "good.txt", "old");
  const std::string d = (Dir / "o").string();
  // A failing entry, a skip, a wrong password or no matching entry gives exEntryFailed; an archive
  // that cannot be read gives exFatal, with different wording for extract and list; --repair on
  // the truncated archive reaches the entries and hits the same CRC failure; bad options give
  // exUsage.
  const struct {
    std::vector<std::string> Args;
    int Code;
    std::string Err;  // whole stderr, or its first line for usage errors
  } cases[] = {
      {{"extract", (Dir / "crc.zip").string(), "-d", d},
       zipextract::exEntryFailed,
       "zipextract: bad.txt: damaged data (CRC b4fa1177, expected 12345678)\n"},
      {{"extract", (Dir / "text.zip").string(), "-d", d},
       zipextract::exFatal,
       "zipextract: " + (Dir / "text.zip").string() + ": Incomplete Zip File\n"},
      {{"list", (Dir / "text.zip").string()},
       zipextract::exFatal,
       "zipextract: " + (Dir / "text.zip").string() + ": Not a valid zip file!\n"},
      {{"extract", (Dir / "noend.zip").string(), "-d", d, "--repair", "--overwrite", "always"},
       zipextract::exEntryFailed,
       "zipextract: bad.txt: damaged data (CRC b4fa1177, expected 12345678)\n"},
      {{"extract", (Dir / "crc.zip").string(), "-d", (Dir / "exists").string(), "--overwrite",
        "never", "good*"},
       zipextract::exEntryFailed,
       "zipextract: good.txt: skipped: file exists\n"},
      {{"extract", (Dir / "crc.zip").string(), "-d", d, "nothing*"},
       zipextract::exEntryFailed,
       "zipextract: " + (Dir / "crc.zip").string() + ": no entry matches the patterns\n"},
      {{"extract", Archive("traditional"), "-d", d, "-p", "wrong", "numbers.txt"},
       zipextract::exEntryFailed,
       "zipextract: numbers.txt: skipped: wrong password\n"},
      {{"extract", Archive("deflated"), "-d", d, "--overwrite", "sometimes"},
       zipextract::exUsage,
       "zipextract: unknown overwrite mode 'sometimes'"},
      {{"extract", Archive("deflated")}, zipextract::exUsage, "zipextract: extract needs -d DEST"},
      {{"unpack", Archive("deflated")},
       zipextract::exUsage,
       "zipextract: unknown command or missing archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
    TRun r = RunCli(c.Args);
    EXPECT_EQ(r.Code, c.Code);
    // Usage errors are followed by more text, so only their first line is compared.
    if (c.Code == zipextract::exUsage)
      EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), c.Err);
    else
      EXPECT_EQ(r.Err, c.Err);
  }
}

TEST_F(ZipExtractCliTest, MissingArchiveIsOneFatalLine) {
  TRun r = RunCli({"extract", (Dir / "absent.zip").string(), "-d", (Dir / "o").string()});
  EXPECT_EQ(r.Code, zipextract::exFatal);
  // Exactly one newline: the failure is reported once, with the archive's name.
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_NE(r.Err.find("absent.zip"), std::string::npos);
}

TEST_F(ZipExtractCliTest, PasswordNeverAppearsInAnyOutput) {
  TRun r =
      RunCli({"extract", Archive("traditional"), "-d", (Dir / "o").string(), "-p", "wrong-Pa55"});
  EXPECT_EQ(r.Code, zipextract::exEntryFailed);
  // Even on a wrong-password failure the password is echoed in neither stream.
  EXPECT_EQ((r.Out + r.Err).find("wrong-Pa55"), std::string::npos);
}

}  // namespace
