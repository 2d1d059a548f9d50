// Shrunk and imploded entries under the traditional cipher, extracted by the
// engine: the input blocks are deciphered before the legacy decoder reads
// them, and the password loop treats them as any other encrypted entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ImplodeEncoder.h"
#include "LzTokens.h"
#include "ShrinkEncoder.h"
#include "ZipFixtures.h"
#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/crypto/TraditionalCipher.h"
#include "zip/engine/ZipExtractor.h"

namespace zip::test {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t FlagEncryptedEntry = 0x0001;
const std::string RightPassword = "Tavix legacy";

// What zip -P writes: 12 header bytes whose last one is the CRC's high byte
// (no data descriptor here), then the data; each byte is XORed with the key
// stream and the keys advance by the plain byte.
std::vector<uint8_t> EncryptTraditional(const std::vector<uint8_t>& data, uint32_t crc) {
  std::vector<uint8_t> out = {0x3C, 0x91, 0x07, 0xE2, 0x55, 0x18, 0xAA, 0x6F, 0x00, 0xD4, 0x7B};
  out.push_back(static_cast<uint8_t>(crc >> 24));
  out.insert(out.end(), data.begin(), data.end());
  TZipKeys keys;
  keys.InitKeys(RightPassword);
  for (uint8_t& b : out) {
    const uint8_t plain = b;
    b ^= keys.DecryptByte();
    keys.UpdateKeys(plain);
  }
  return out;
}

struct TLegacyCase {
  std::string Name;
  uint16_t Method;
  uint16_t MethodFlags;
  std::vector<uint8_t> Plain;
  std::vector<uint8_t> Compressed;
};

TLegacyCase Shrunk(const std::string& name, std::vector<uint8_t> plain, TShrinkOptions options) {
  std::vector<uint8_t> packed = EncodeShrink(plain, options);
  return {name, 1, 0, std::move(plain), std::move(packed)};
}

TLegacyCase Imploded(const std::string& name, std::vector<uint8_t> plain,
                     const TImplodeOptions& options) {
  std::vector<uint8_t> packed = EncodeImplode(plain, options);
  return {name, 6, ImplodeFlags(options), std::move(plain), std::move(packed)};
}

// Random data shrink badly, so those entries span several 32 KiB input
// blocks and the key state must carry from block to block. The shrink
// streams clear whenever the table fills, as Info-ZIP expects.
std::vector<TLegacyCase> Cases() {
  return {
      Shrunk("shrunk-several-blocks.bin", RandomBytes(70000, 21), {0, true}),
      Shrunk("shrunk-with-clears.bin", RandomBytes(60000, 22), {500, true}),
      Imploded("imploded-4k-2trees.txt", SampleText(50000, 23), {false, false, {}, {}, {}}),
      Imploded("imploded-8k-3trees.txt", SampleText(50000, 24), {true, true, {}, {}, {}}),
  };
}

TLocalEntry EncryptedEntry(const TLegacyCase& c) {
  TLocalEntry e;
  e.Name = c.Name;
  e.Method = c.Method;
  e.Flags = static_cast<uint16_t>(FlagEncryptedEntry | c.MethodFlags);
  e.Crc = CrcOf(c.Plain);
  e.UncompressedSize = static_cast<uint32_t>(c.Plain.size());
  e.Data = EncryptTraditional(c.Compressed, e.Crc);
  return e;
}

class EncryptedLegacy : public enginetest::TScratchTest {
 protected:
  void SetUp() override {
    TScratchTest::SetUp();
    std::vector<TLocalEntry> entries;
    for (const TLegacyCase& c : Cases()) entries.push_back(EncryptedEntry(c));
    Archive = Dir / "encrypted-legacy.zip";
    WriteFileBytes(Archive.string(), BuildZip(entries));
  }

  void Prepare(TZipExtractor& z, const std::string& password) {
    z.SetZipName(enginetest::EnginePath(Archive));
    z.SetDestDir(enginetest::EnginePath(Dir / "out"));
    z.DoAll = true;
    z.Password = password;
    z.OnSkippingFile = [this](TObject*, TSkipReason reason, const std::string& name, int32_t,
                              bool&) { Skipped.emplace_back(reason, name); };
    z.OnBadCRC = [this](TObject*, int32_t, int32_t, int32_t) { ++BadCrcs; };
  }

  void ExpectEveryEntryExtracted() {
    for (const TLegacyCase& c : Cases()) {
      const fs::path out = Dir / "out" / c.Name;
      ASSERT_TRUE(fs::exists(out)) << c.Name;
      EXPECT_TRUE(ReadFileBytes(out.string()) == c.Plain) << c.Name;
    }
  }

  fs::path Archive;
  std::vector<std::pair<TSkipReason, std::string>> Skipped;
  int BadCrcs = 0;
};

TEST_F(EncryptedLegacy, RightPasswordExtractsByteForByte) {
  TZipExtractor z;
  Prepare(z, RightPassword);
  EXPECT_EQ(z.Extract(), static_cast<int32_t>(Cases().size()));
  ExpectEveryEntryExtracted();
  EXPECT_TRUE(Skipped.empty());
  EXPECT_EQ(BadCrcs, 0);
}

TEST_F(EncryptedLegacy, WrongPasswordGoesThroughTheLoop) {
  TZipExtractor z;
  Prepare(z, "wrong");
  std::vector<std::pair<int32_t, std::string>> asked;
  z.OnBadPassword = [&](TObject*, int32_t index, std::string& newPassword) {
    asked.emplace_back(index, newPassword);
    newPassword = asked.size() == 1 ? "still wrong" : RightPassword;
  };
  EXPECT_EQ(z.Extract(), static_cast<int32_t>(Cases().size()));
  ExpectEveryEntryExtracted();
  // Asked twice on the first entry only: the password that fitted is kept.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].second, "wrong");
  EXPECT_EQ(asked[1].second, "still wrong");
  EXPECT_EQ(asked[0].first, asked[1].first);
  EXPECT_EQ(z.Password, RightPassword);
  EXPECT_TRUE(Skipped.empty());
}

TEST_F(EncryptedLegacy, WrongPasswordWithoutAnAnswerSkipsEveryEntry) {
  TZipExtractor z;
  Prepare(z, "wrong");
  EXPECT_EQ(z.Extract(), 0);
  ASSERT_EQ(Skipped.size(), Cases().size());
  for (const auto& [reason, name] : Skipped) EXPECT_EQ(reason, srBadPassword) << name;
  EXPECT_EQ(BadCrcs, 0);
  EXPECT_TRUE(enginetest::PathsOf(Dir / "out").empty());
}

#ifndef _WIN32
// Info-ZIP's unzip deciphers and decodes the same archive: the test's cipher
// and encoders are not merely consistent with our own decoders.
TEST_F(EncryptedLegacy, InfoZipAcceptsTheArchive) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip not installed";
  const std::string test = "unzip -tqq -P '" + RightPassword + "' '" + Archive.string() + "'";
  EXPECT_EQ(std::system((test + " >/dev/null 2>&1").c_str()), 0);
  const std::string wrong = "unzip -tqq -P wrong '" + Archive.string() + "' >/dev/null 2>&1";
  EXPECT_NE(std::system(wrong.c_str()), 0);
}
#endif

}  // namespace
}  // namespace zip::test
