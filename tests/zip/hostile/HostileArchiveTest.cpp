// Hostile archives through the engine: each ends with a stated outcome
// (exception, events, files on disk) and nothing is ever written outside the
// destination. zipextract's line for each is tested with the tool.
#include <gtest/gtest.h>

#include "HostileArchives.h"
#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace enginetest;

// What one extraction did: the class of the exception that ended it (empty
// when none did), the events raised, and every path under the scratch root
// apart from the archive (the destination is a/dest).
struct TOutcome {
  std::string Exception;
  std::vector<std::string> Events;
  std::vector<std::string> Paths;
};

std::ostream& operator<<(std::ostream& os, const TOutcome& o) {
  os << "exception '" << o.Exception << "', events {";
  for (const auto& e : o.Events) os << ' ' << e;
  os << " }, paths {";
  for (const auto& p : o.Paths) os << ' ' << p;
  return os << " }";
}

const char* const SkipReasonNames[] = {"BadPassword",     "NoOverwrite",      "FileOpenError",
                                       "CreateError",     "ExcludeList",      "ArchiveBitNotSet",
                                       "NoFileToFreshen", "SkippedInStartZip"};

class HostileTest : public TScratchTest {
 protected:
  fs::path Archive() const { return Dir / "hostile.zip"; }
  fs::path Dest() const { return Dir / "a" / "dest"; }

  TOutcome Extract(const std::string& bytes, zip::TIncompleteZipMode mode = zip::izAssumeMulti) {
    WriteFile(Archive(), bytes);
    TOutcome o;
    zip::TZipExtractor engine;
    engine.DoProcessMessages = false;
    engine.DoAll = true;
    engine.RecreateDirs = true;
    engine.OverwriteMode = zip::Always;
    engine.IncompleteZipMode = mode;
    engine.Password = "secret";
    engine.SetZipName(EnginePath(Archive()));
    engine.SetDestDir(EnginePath(Dest()));
    engine.OnSkippingFile = [&](zip::TObject*, zip::TSkipReason reason, const std::string&,
                                int32_t index, bool&) {
      o.Events.push_back(std::string("skip:") + SkipReasonNames[reason] + ":" +
                         std::to_string(index));
    };
    engine.OnBadCRC = [&](zip::TObject*, int32_t, int32_t, int32_t index) {
      o.Events.push_back("badcrc:" + std::to_string(index));
    };
    engine.OnHandleMessage = [&](zip::TObject*, int32_t id, const std::string&, const std::string&,
                                 uint32_t, int32_t& result) {
      o.Events.push_back("message:" + std::to_string(id));
      result = zip::idCancel;
    };
    try {
      engine.ReadDirectory();
      engine.Extract();
    } catch (const rtl::Exception& e) {
      o.Exception = e.ClassName();
    }
    for (const std::string& p : PathsOf(Dir))
      if (p != Archive().filename().generic_string()) o.Paths.push_back(p);
    return o;
  }
};

// Every path below the scratch root, inside the destination or on the way to it.
std::vector<std::string> Landed(const std::vector<std::string>& insideDest) {
  std::vector<std::string> paths{"a", "a/dest"};
  for (const std::string& p : insideDest) paths.push_back("a/dest/" + p);
  std::sort(paths.begin(), paths.end());
  return paths;
}

struct TNameCase {
  const char* Label;
  std::string Name;
  std::vector<std::string> Landed;  // below a/dest
  std::vector<std::string> Events = {};
  uint16_t Flags = 0;
};

class EscapingNames : public HostileTest, public testing::WithParamInterface<TNameCase> {};

// Names that try to leave the destination are brought back inside it, or
// refused when no folder can be made of them.
TEST_P(EscapingNames, LandInsideTheDestination) {
  const TNameCase& c = GetParam();
  const TOutcome o = Extract(hostile::OneEntryNamed(c.Name, c.Flags));
  EXPECT_EQ(o.Paths, Landed(c.Landed)) << o;
  EXPECT_EQ(o.Events, c.Events) << o;
  EXPECT_EQ(o.Exception, "") << o;
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, EscapingNames,
    testing::Values(TNameCase{"DotDotSlash", "../evil.txt", {"evil.txt"}},
                    TNameCase{"DotDotBackslash", "..\\evil.txt", {"evil.txt"}},
                    TNameCase{"DeepDotDot", "a/../../../evil.txt", {"a", "a/evil.txt"}},
                    TNameCase{"FoldedDotDot", "... /evil.txt", {"evil.txt"}},
                    TNameCase{"Absolute", "/etc/evil.txt", {"etc", "etc/evil.txt"}},
                    TNameCase{"AbsoluteBackslash", "\\etc\\evil.txt", {"etc", "etc/evil.txt"}},
                    TNameCase{"DriveLetter", "C:\\evil.txt", {"evil.txt"}},
                    TNameCase{"DriveRelative", "C:evil.txt", {"evil.txt"}},
                    TNameCase{"Unc",
                              "\\\\server\\share\\evil.txt",
                              {"server", "server/share", "server/share/evil.txt"}},
                    TNameCase{"ColonInName", "dir/a:b.txt", {}, {"skip:CreateError:0"}}),
    [](const auto& info) { return std::string(info.param.Label); });

// Names that decode to nothing usable, and "." / ".." themselves: no file can
// be made of them, so nothing is written (a name that decodes to nothing is
// a folder entry without a folder).
INSTANTIATE_TEST_SUITE_P(
    HostileEmpty, EscapingNames,
    testing::Values(TNameCase{"InvalidUtf8", "\xFF\xFE", {}, {}, 0x0800},
                    TNameCase{"Dot", ".", {}, {"skip:CreateError:0"}},
                    TNameCase{"DotDot", "..", {}, {"skip:CreateError:0"}},
                    TNameCase{"DotDotSlash", "../", {}},
                    TNameCase{"DotDotFolderDeep", "../../x/", {"x"}},
                    TNameCase{"DirDotDot", "dir/..", {"dir"}, {"skip:CreateError:0"}},
                    TNameCase{"DotFolder", "./x.txt", {"x.txt"}}),
    [](const auto& info) { return std::string(info.param.Label); });

struct TArchiveCase {
  const char* Label;
  std::string (*Build)();
  zip::TIncompleteZipMode Mode;
  std::string Exception;  // class name, empty: the run ended normally
  std::vector<std::string> Events;
  std::vector<std::string> Landed;  // below a/dest
};

class HostileArchives : public HostileTest, public testing::WithParamInterface<TArchiveCase> {};

TEST_P(HostileArchives, EndAsStated) {
  const TArchiveCase& c = GetParam();
  const TOutcome o = Extract(c.Build(), c.Mode);
  EXPECT_EQ(o.Exception, c.Exception) << o;
  EXPECT_EQ(o.Events, c.Events) << o;
  EXPECT_EQ(o.Paths, Landed(c.Landed)) << o;
}

const TArchiveCase ArchiveCases[] = {
    // Stored or inflated data stop where the entry's data do: the size and
    // CRC test fails the entry and its file is removed.
    {"HugeDeclaredSize", hostile::HugeDeclaredSize, zip::izAssumeMulti, "", {"badcrc:0"}, {}},
    {"HugeDeclaredSizeDeflated",
     hostile::HugeDeclaredSizeDeflated,
     zip::izAssumeMulti,
     "",
     {"badcrc:0"},
     {}},
    // The second central header points at the first entry's local header.
    // The directory is rebuilt from the local headers; the entry whose CRC
    // does not match the data at its offset fails, so no file holds another
    // entry's data.
    {"OverlappingEntries",
     hostile::OverlappingEntries,
     zip::izAssumeMulti,
     "",
     {"badcrc:0"},
     {"second.txt"}},
    // The same data under two names, in one local header: two central
    // headers at one offset send the engine to rebuild the directory from
    // the local headers, which hold one entry, under the first name. The
    // second name is lost without an event.
    {"OverlappingSameData",
     hostile::OverlappingSameData,
     zip::izAssumeMulti,
     "",
     {},
     {"first.txt"}},
    // A count no directory of this size can hold costs no memory: the read
    // stops at the first record that is not a central header.
    {"MillionsOfEntries", hostile::MillionsOfEntries, zip::izAssumeMulti, "", {}, {"only.txt"}},
    {"MillionsOfEntriesRebuilt",
     hostile::MillionsOfEntries,
     zip::izAssumeBad,
     "",
     {},
     {"only.txt"}},
    // Offsets past the end: the directory is found from the local headers.
    {"CentralOffsetOutside", hostile::CentralOffsetOutside, zip::izAssumeMulti, "", {}, {"a.txt"}},
    {"CentralOffsetOutsideRebuilt",
     hostile::CentralOffsetOutside,
     zip::izAssumeBad,
     "",
     {},
     {"a.txt"}},
    {"Zip64LocatorOutside", hostile::Zip64LocatorOutside, zip::izAssumeMulti, "", {}, {"a.txt"}},
    // The ZIP64 sizes the header asks for are not in the cut block: the entry
    // fails its size test.
    {"ExtraBlockPastItsField",
     hostile::ExtraBlockPastItsField,
     zip::izAssumeMulti,
     "",
     {"badcrc:0"},
     {}},
    // Trees that do not form a complete code, and a code chain that loops:
    // decoding ends at once and the entry fails its check.
    {"ExplodeOverSubscribed",
     hostile::ExplodeOverSubscribed,
     zip::izAssumeMulti,
     "",
     {"badcrc:0"},
     {}},
    {"ExplodeUnderSubscribed",
     hostile::ExplodeUnderSubscribed,
     zip::izAssumeMulti,
     "",
     {"badcrc:0"},
     {}},
    {"ShrinkEndlessChain", hostile::ShrinkEndlessChain, zip::izAssumeMulti, "", {"badcrc:0"}, {}},
    // AES fields that cannot be deciphered are skipped as a wrong password is.
    {"AesBadStrength", hostile::AesBadStrength, zip::izAssumeMulti, "", {"skip:BadPassword:0"}, {}},
    {"AesShortField", hostile::AesShortField, zip::izAssumeMulti, "", {"skip:BadPassword:0"}, {}},
    // No directory, and a streamed entry without its descriptor: the repair
    // lists it, but nothing is extracted of it; the entries around it are.
    {"DataEndNotFound",
     [] { return hostile::DataEndNotFound(); },
     zip::izAssumeBad,
     "",
     {"badcrc:1"},
     {"first.txt", "third.txt"}},
    {"EncryptedDataEndNotFound",
     [] { return hostile::DataEndNotFound(0x0001); },
     zip::izAssumeBad,
     "",
     {"skip:BadPassword:1"},
     {"first.txt", "third.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Hostile, HostileArchives, testing::ValuesIn(ArchiveCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Entry data that run past the end of the file end the run with
// EFatalUnzipError. Like every run ended by a fatal error, the entry's partial
// output stays where it was written (inside the destination) and the failure
// is what the caller is told.
const TArchiveCase TruncatedCases[] = {
    {"CompressedSizePastEnd",
     hostile::CompressedSizePastEnd,
     zip::izAssumeMulti,
     "EFatalUnzipError",
     {},
     {"ok.txt", "cut.txt"}},
    {"Zip64LocalOffsetOutside",
     hostile::Zip64LocalOffsetOutside,
     zip::izAssumeMulti,
     "EFatalUnzipError",
     {},
     {"far.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Truncated, HostileArchives, testing::ValuesIn(TruncatedCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Folders nested beyond what some file systems allow (many levels; a path
// longer than any system takes): the entry lands or is refused with its
// event; whichever, nothing leaves the destination and the run goes on.
// POSIX only: the scratch helpers' std::filesystem walks cannot reach paths
// beyond MAX_PATH under Windows, and would list the wrong folder.
#ifndef _WIN32
TEST_F(HostileTest, DeepNestingStaysInsideTheDestination) {
  for (const auto& [depth, folderLength] : {std::pair{300, 1}, std::pair{30, 200}}) {
    SCOPED_TRACE(depth);
    fs::remove_all(Dir / "a");
    const TOutcome o = Extract(hostile::DeepNesting(depth, folderLength));
    EXPECT_EQ(o.Exception, "") << o;
    for (const std::string& p : o.Paths) EXPECT_TRUE(p == "a" || p.rfind("a/dest", 0) == 0) << p;
    const bool landed = o.Paths.back().ends_with("deep.txt");
    EXPECT_EQ(o.Events,
              landed ? std::vector<std::string>{} : std::vector<std::string>{"skip:CreateError:0"});
  }
}
#endif

}  // namespace
