// Streams made by the test encoders are checked by independent decoders:
// Info-ZIP's unzip and 7-Zip test shrink and implode entries (neither is
// used for reduce). Runs where the tools are installed (the Linux build);
// elsewhere it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ImplodeEncoder.h"
#include "LzTokens.h"
#include "ShrinkEncoder.h"
#include "ZipFixtures.h"

namespace zip::test {
namespace {

struct TTool {
  const char* Program;
  const char* TestCommand;  // followed by the archive path
};
const TTool InfoZip{"unzip", "unzip -tqq"};
const TTool SevenZip{"7z", "7z t -bso0 -bse0 -bsp0"};

bool Installed(const TTool& tool) {
#ifdef _WIN32
  (void)tool;
  return false;
#else
  return std::system(("command -v " + std::string(tool.Program) + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

bool Accepts(const TTool& tool, const std::string& archive) {
  return std::system(
             (std::string(tool.TestCommand) + " '" + archive + "' >/dev/null 2>&1").c_str()) == 0;
}

TLocalEntry Entry(const std::string& name, uint16_t method, uint16_t flags,
                  const std::vector<uint8_t>& data, std::vector<uint8_t> compressed) {
  TLocalEntry e;
  e.Name = name;
  e.Method = method;
  e.Flags = flags;
  e.Crc = CrcOf(data);
  e.UncompressedSize = static_cast<uint32_t>(data.size());
  e.Data = std::move(compressed);
  return e;
}

struct TCase {
  std::string Name;
  TLocalEntry Entry;
  bool CheckedByInfoZip;
};

TCase Shrunk(const std::string& name, const std::vector<uint8_t>& data, TShrinkOptions options,
             bool checkedByInfoZip = true) {
  return {name, Entry(name, 1, 0, data, EncodeShrink(data, options)), checkedByInfoZip};
}

TCase Imploded(const std::string& name, const std::vector<uint8_t>& data,
               const TImplodeOptions& options) {
  return {name, Entry(name, 6, ImplodeFlags(options), data, EncodeImplode(data, options)), true};
}

std::vector<TCase> Cases() {
  const std::vector<uint8_t> text = SampleText(120000, 15);
  std::vector<TCase> cases = {
      Shrunk("shrink-plain", SampleText(40000, 11), {}),
      Shrunk("shrink-clear-when-full", SampleText(400000, 12), {0, true}),
      Shrunk("shrink-random-clears", RandomBytes(60000, 14), {500, true}),
      // Info-ZIP refuses a code once the table is full without a clear, and
      // its partial clear only looks at codes up to the last one assigned,
      // keeping leaves above it; these two streams need both.
      Shrunk("shrink-table-full", SampleText(200000, 16), {}, false),
      Shrunk("shrink-frequent-clears", SampleText(150000, 13), {37, false}, false),
  };
  for (int flags : {0, 2, 4, 6}) {
    cases.push_back(Imploded("implode-flags-" + std::to_string(flags), text,
                             {(flags & 2) != 0, (flags & 4) != 0, {}, {}, {}}));
  }
  cases.push_back(
      Imploded("implode-deep-codes", text,
               {true, true, DeepCodeLengths(256), DeepCodeLengths(64), DeepCodeLengths(64)}));
  return cases;
}

class ReferenceTools : public testing::Test {
 protected:
  void Check(const TTool& tool) {
    if (!Installed(tool)) GTEST_SKIP() << tool.Program << " not installed";
    // Each tool checks archives of its own: the tests may run side by side.
    const std::string prefix = std::string(tool.Program) + "-";
    for (const TCase& c : Cases()) {
      if (&tool == &InfoZip && !c.CheckedByInfoZip) continue;
      const std::string path = ScratchPath(prefix + c.Name + ".zip");
      WriteFileBytes(path, BuildZip({c.Entry}));
      EXPECT_TRUE(Accepts(tool, path)) << c.Name;
    }
    // The check is real: a stream that does not match its CRC is refused.
    TCase bad = Shrunk("shrink-bad-crc", SampleText(5000, 17), {});
    bad.Entry.Crc ^= 1;
    const std::string path = ScratchPath(prefix + bad.Name + ".zip");
    WriteFileBytes(path, BuildZip({bad.Entry}));
    EXPECT_FALSE(Accepts(tool, path));
  }
};

TEST_F(ReferenceTools, InfoZipAcceptsEncodedStreams) {
  Check(InfoZip);
}
TEST_F(ReferenceTools, SevenZipAcceptsEncodedStreams) {
  Check(SevenZip);
}

}  // namespace
}  // namespace zip::test
