// zipextract over every hostile archive: the exit code and the one line
// printed per entry concerned (or the one fatal line), the password never in
// the output, and nothing written outside the destination.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/zip/engine/EngineTestSupport.h"
#include "tests/zip/hostile/HostileArchives.h"
#include "tools/zipextract/Cli.h"

namespace {

using namespace enginetest;

constexpr const char* Password = "secret-Pa55";

struct TExpected {
  int Exit;
  std::vector<std::string> Lines;  // "@" stands for the archive's path as given
  // The other outcome, where it is the file system's to choose.
  std::vector<std::string> OrLines = {};
};

const std::string Unsafe = ": unsafe path; ";
const std::string Inside = "extracted inside the destination as ";
const std::string CannotCreate = "skipped: cannot create the output file";
const std::string DataEndLost = "damaged archive: the end of its data was not found";

const std::string HugeSize = ": damaged data (not the declared size of 4294967280 bytes)";

std::string NestedPath(int depth, int folderLength) {
  std::string path;
  for (int i = 0; i < depth; ++i) path += std::string(static_cast<size_t>(folderLength), 'd') + '/';
  return path + "deep.txt";
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Line(const std::string& path, const std::string& what) {
  return "zipextract: " + path + what;
}

// One row per archive of the hostile set, by its label.
const std::map<std::string, TExpected>& Expected() {
  using zipextract::exEntryFailed;
  using zipextract::exFatal;
  using zipextract::exOk;
  static const std::map<std::string, TExpected> table{
      // Names that try to leave the destination land inside it, or cannot be
      // made at all; either way the entry is named and the run fails.
      {"DotDotSlash", {exEntryFailed, {Line("../evil.txt", Unsafe + Inside + "evil.txt")}}},
      {"DotDotBackslash", {exEntryFailed, {Line("../evil.txt", Unsafe + Inside + "evil.txt")}}},
      {"DeepDotDot",
       {exEntryFailed, {Line("a/../../../evil.txt", Unsafe + Inside + "a/evil.txt")}}},
      {"FoldedDotDot", {exEntryFailed, {Line("... /evil.txt", Unsafe + Inside + "evil.txt")}}},
      {"Absolute", {exEntryFailed, {Line("/etc/evil.txt", Unsafe + Inside + "etc/evil.txt")}}},
      {"AbsoluteBackslash",
       {exEntryFailed, {Line("/etc/evil.txt", Unsafe + Inside + "etc/evil.txt")}}},
      {"DriveLetter", {exEntryFailed, {Line("C:/evil.txt", Unsafe + Inside + "evil.txt")}}},
      {"DriveRelative", {exEntryFailed, {Line("C:/evil.txt", Unsafe + Inside + "evil.txt")}}},
      {"Unc",
       {exEntryFailed,
        {Line("//server/share/evil.txt", Unsafe + Inside + "server/share/evil.txt")}}},
      // The name is read as folder "a:" and file "b.txt": whether such a
      // folder can be made is the file system's matter.
      {"ColonInName",
       {exEntryFailed,
        {Line("dir/a:/b.txt", Unsafe + CannotCreate)},
        {Line("dir/a:/b.txt", Unsafe + Inside + "dir/a:/b.txt")}}},
      {"DotDot", {exEntryFailed, {Line("..", Unsafe + CannotCreate)}}},
      {"DirDotDot", {exEntryFailed, {Line("dir/..", Unsafe + CannotCreate)}}},
      // Folder entries: the folder made inside, or nothing made.
      {"DotDotFolder", {exEntryFailed, {Line("../", Unsafe + "skipped")}}},
      {"DotDotFolderDeep", {exEntryFailed, {Line("../../x/", Unsafe + Inside + "x/")}}},
      // "." is no path that leaves; it only cannot be a file.
      {"Dot", {exEntryFailed, {Line(".", ": " + CannotCreate)}}},
      // Unusual but harmless: "./x.txt" is x.txt, written whole; a name that
      // decodes to nothing is an empty folder entry, and there is nothing to
      // write for it.
      {"DotFolder", {exOk, {}}},
      {"InvalidUtf8", {exEntryFailed, {"zipextract: entry 1: empty name; skipped"}}},
      // Sizes the data do not have: the entry fails its size and CRC test.
      {"HugeDeclaredSize", {exEntryFailed, {Line("huge.bin", HugeSize)}}},
      {"HugeDeclaredSizeDeflated", {exEntryFailed, {Line("huge.bin", HugeSize)}}},
      {"ExtraBlockPastItsField",
       {exEntryFailed, {Line("extra.txt", ": damaged data (CRC 00000000, expected 4d3f0d65)")}}},
      // Two names for one local header: the directory is rebuilt, and the
      // name that does not fit the data there fails.
      {"OverlappingEntries",
       {exEntryFailed, {Line("second.txt", ": damaged data (CRC 7a6c86f1, expected 11ca8a66)")}}},
      // The same data under two names: the rebuilt directory holds one entry
      // (the engine's test says which), so there is nothing to tell.
      {"OverlappingSameData", {exOk, {}}},
      // Counts and offsets that point nowhere cost nothing: the directory is
      // found or rebuilt, and the one entry is extracted whole.
      {"MillionsOfEntries", {exOk, {}}},
      {"CentralOffsetOutside", {exOk, {}}},
      {"Zip64LocatorOutside", {exOk, {}}},
      // Data past the end of the file end the run.
      {"CompressedSizePastEnd", {exFatal, {"zipextract: @: Premature end of file reached"}}},
      {"Zip64LocalOffsetOutside", {exFatal, {"zipextract: @: Premature end of file reached"}}},
      // Decoders meeting streams that cannot decode.
      {"ExplodeOverSubscribed",
       {exEntryFailed, {Line("imploded.txt", ": damaged data (CRC 00000000, expected 12345678)")}}},
      {"ExplodeUnderSubscribed",
       {exEntryFailed, {Line("imploded.txt", ": damaged data (CRC 00000000, expected 12345678)")}}},
      {"ShrinkEndlessChain",
       {exEntryFailed, {Line("shrunk.txt", ": damaged data (CRC 66a031a7, expected 12345678)")}}},
      // AES fields no key fits.
      {"AesBadStrength", {exEntryFailed, {Line("secret.txt", ": skipped: wrong password")}}},
      {"AesShortField", {exEntryFailed, {Line("secret.txt", ": skipped: wrong password")}}},
      // A streamed entry whose data end cannot be found, plain or encrypted.
      {"DataEndNotFound", {exEntryFailed, {Line("lost.txt", ": " + DataEndLost)}}},
      {"EncryptedDataEndNotFound", {exEntryFailed, {Line("lost.txt", ": " + DataEndLost)}}},
      // 300 levels land whole; 30 folders of 200 characters make a path no
      // system takes.
      {"DeepNestingManyLevels", {exOk, {}}},
      {"DeepNestingLongPath", {exEntryFailed, {Line(NestedPath(30, 200), ": " + CannotCreate)}}},
  };
  return table;
}

class ZipExtractHostileTest : public TScratchTest,
                              public testing::WithParamInterface<hostile::THostileArchive> {};

TEST_P(ZipExtractHostileTest, OneLinePerEntryConcernedAndItsExitCode) {
  const hostile::THostileArchive& archive = GetParam();
  const auto found = Expected().find(archive.Label);
  ASSERT_NE(found, Expected().end()) << "no stated outcome for " << archive.Label;
  const TExpected& expected = found->second;
#ifdef _WIN32
  // The scratch helpers' std::filesystem walks cannot reach paths beyond
  // MAX_PATH under Windows: the folders made here could be neither checked
  // nor removed.
  if (archive.Label == "DeepNestingManyLevels") GTEST_SKIP();
#endif

  const fs::path path = Dir / "hostile.zip";
  WriteFile(path, archive.Bytes);
  std::vector<std::string> args{"extract", path.string(), "-d", (Dir / "out").string(),
                                "-p",      Password};
  if (archive.NeedsRepair) args.push_back("--repair");
  std::ostringstream out, err;
  const int code = zipextract::RunZipExtract(args, out, err, false);

  const std::vector<std::string> lines = LinesOf(err.str());
  std::vector<std::string> wanted;
  for (std::string line : expected.Lines) {
    if (const size_t at = line.find('@'); at != std::string::npos)
      line.replace(at, 1, path.string());
    wanted.push_back(line);
  }
  EXPECT_EQ(code, expected.Exit);
  if (expected.OrLines.empty() || lines != expected.OrLines) {
    EXPECT_EQ(lines, wanted);
  }
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str().find(Password), std::string::npos);
  for (const std::string& p : PathsOf(Dir))
    EXPECT_TRUE(p == "hostile.zip" || p == "out" || p.rfind("out/", 0) == 0) << p;
}

INSTANTIATE_TEST_SUITE_P(Hostile, ZipExtractHostileTest, testing::ValuesIn(hostile::Catalogue()),
                         [](const auto& info) { return info.param.Label; });

// Folder entries raise no event of their own: their lines come in archive
// order among the files' lines, only for the entries the run visits, and say
// where each went under the options given.
TEST_F(ZipExtractHostileTest, UnsafeFoldersAreToldInOrderAndOnlyWhenVisited) {
  WriteFile(Dir / "mixed.zip", BuildZip({Folder("../up/"), TTestEntry("../up/a.txt", "a"),
                                         TTestEntry("safe.txt", "safe"), Folder("/abs/")})
                                   .Bytes);
  const struct {
    std::vector<std::string> Options;
    int Exit;
    std::vector<std::string> Lines;
  } cases[] = {
      {{},
       zipextract::exEntryFailed,
       {Line("../up/", Unsafe + Inside + "up/"), Line("../up/a.txt", Unsafe + Inside + "up/a.txt"),
        Line("/abs/", Unsafe + Inside + "abs/")}},
      {{"--flat"},
       zipextract::exEntryFailed,
       {Line("../up/", Unsafe + "skipped"), Line("../up/a.txt", Unsafe + Inside + "a.txt"),
        Line("/abs/", Unsafe + "skipped")}},
      {{"safe.txt"}, zipextract::exOk, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Options));
    fs::remove_all(Dir / "out");
    std::vector<std::string> args{"extract", (Dir / "mixed.zip").string(), "-d",
                                  (Dir / "out").string()};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    std::ostringstream out, err;
    EXPECT_EQ(zipextract::RunZipExtract(args, out, err, false), c.Exit);
    EXPECT_EQ(LinesOf(err.str()), c.Lines);
  }
}

// Names are shown with their control characters escaped: a newline or a
// terminal sequence in a name can neither split its line nor reach the
// terminal, in a listing or in an error line.
TEST_F(ZipExtractHostileTest, ControlCharactersInNamesAreShownEscaped) {
  const std::string name = "../a\nb\x1B[2J.txt";
  const std::string shown = "../a\\x0Ab\\x1B[2J.txt";
  WriteFile(Dir / "ctl.zip", hostile::OneEntryNamed(name));
  for (const std::string command : {"list", "extract"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{command, (Dir / "ctl.zip").string()};
    if (command == "extract") args.insert(args.end(), {"-d", (Dir / "out").string()});
    std::ostringstream out, err;
    zipextract::RunZipExtract(args, out, err, false);
    const std::string text = out.str() + err.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
    EXPECT_NE(text.find(shown), std::string::npos) << text;
  }
}

}  // namespace
