// Encrypted entries in a run: the password loop, decipherment and the AES
// authentication code.
#include <cstdlib>

#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/crypto/ZipAES.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace zip;
using namespace enginetest;

class PasswordTest : public TScratchTest {
 protected:
  void Open(TZipExtractor& z, const std::string& archive) {
    z.SetZipName(EnginePath(FixtureDir() / "archives" / (archive + ".zip")));
    z.SetDestDir(EnginePath(Dir / "out"));
    z.DoAll = true;
    z.RecreateDirs = true;
    z.OnSkippingFile = [this](TObject*, TSkipReason reason, const std::string&, int32_t, bool&) {
      Skips.push_back(reason);
    };
  }
  std::vector<TSkipReason> Skips;
};

TEST_F(PasswordTest, RightPasswordOpensEveryCipher) {
  for (const char* archive : {"traditional", "traditional-stored", "aes"}) {
    SCOPED_TRACE(archive);
    fs::remove_all(Dir / "out");
    TZipExtractor z;
    Open(z, archive);
    z.Password = "sekret";
    const int32_t extracted = z.Extract();
    EXPECT_EQ(extracted, z.EntryCount());
    EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / "unzip" / archive));
    EXPECT_TRUE(Skips.empty());
  }
}

TEST_F(PasswordTest, LoopAsksUntilAPasswordFitsAndKeepsItForLaterEntries) {
  for (const char* archive : {"traditional", "aes"}) {
    SCOPED_TRACE(archive);
    fs::remove_all(Dir / "out");
    TZipExtractor z;
    Open(z, archive);
    z.Password = "wrong";
    std::vector<std::string> offered;
    z.OnBadPassword = [&](TObject*, int32_t, std::string& newPassword) {
      offered.push_back(newPassword);
      newPassword = offered.size() == 1 ? "still wrong" : "sekret";
    };
    const int32_t extracted = z.Extract();
    EXPECT_EQ(extracted, z.EntryCount());
    EXPECT_EQ(offered, (std::vector<std::string>{"wrong", "still wrong"}));
    EXPECT_EQ(z.Password, "sekret");
    EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / "unzip" / archive));
  }
}

TEST_F(PasswordTest, UnchangedAnswerOrNoHandlerSkipsTheEntry) {
  for (bool withHandler : {false, true}) {
    SCOPED_TRACE(withHandler);
    Skips.clear();
    fs::remove_all(Dir / "out");
    TZipExtractor z;
    Open(z, "traditional");
    z.Password = "wrong";
    int asked = 0;
    if (withHandler) z.OnBadPassword = [&](TObject*, int32_t, std::string&) { ++asked; };
    const int32_t folders = 1;  // "sub/"
    EXPECT_EQ(z.Extract(), folders);
    EXPECT_EQ(Skips.size(), static_cast<size_t>(z.EntryCount() - folders));
    EXPECT_EQ(asked, withHandler ? z.EntryCount() - folders : 0);
    EXPECT_TRUE(TreeOf(Dir / "out").empty());
  }
}

TEST_F(PasswordTest, TamperedAesEntryFailsAuthenticationAndLeavesNoFile) {
  std::string bytes = ReadFile(FixtureDir() / "archives" / "aes.zip");
  const size_t name = bytes.find("numbers.txt");
  ASSERT_NE(name, std::string::npos);
  const size_t header = name - 30;
  const size_t data = name + static_cast<uint8_t>(bytes[header + 26]) +
                      static_cast<uint8_t>(bytes[header + 28]) +
                      256 * static_cast<uint8_t>(bytes[header + 29]);
  bytes[data + 16 + 2 + 100] ^= 0x01;  // behind the AES-256 salt and verifier
  WriteFile(Dir / "tampered.zip", bytes);
  TZipExtractor z;
  Open(z, "aes");
  z.SetZipName(EnginePath(Dir / "tampered.zip"));
  z.Password = "sekret";
  const int32_t extracted = z.Extract();
  EXPECT_EQ(extracted, z.EntryCount() - 1);
  EXPECT_EQ(Skips, std::vector<TSkipReason>{srBadPassword});
  EXPECT_FALSE(fs::exists(Dir / "out" / "numbers.txt"));
}

TEST_F(PasswordTest, DecryptHandlerSeesCompressedBlocksOnly) {
  // Stored entries are deciphered by the engine itself even with a handler.
  TZipExtractor z;
  Open(z, "traditional-stored");
  z.Password = "sekret";
  int calls = 0;
  z.OnDecrypt = [&](TObject*, uint8_t*, int32_t, const std::string&) { ++calls; };
  const int32_t extracted = z.Extract();
  EXPECT_EQ(extracted, z.EntryCount());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / "unzip" / "traditional-stored"));
}

// --- AES entries built here: AE-1 (CRC stored) as well as AE-2 (CRC 0) --------

const std::string AesPassword = "chiave AES";

uint32_t CrcOf(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct TAesEntryCase {
  const char* Name;
  uint16_t VendorVersion;  // 1: AE-1, the CRC stored; 2: AE-2, CRC 0
  uint8_t Strength;
  uint16_t Method;  // the method of the data before encryption
  std::string Plain;
};

// Laid out as the format has it: salt, password verifier, the data
// encrypted in counter mode, the first 10 bytes of the HMAC-SHA1 of the
// ciphertext. Counter mode encrypts by the same XOR that decrypts, so
// AesDecrypt over the plain data encrypts it; a second context fed the
// ciphertext yields the code.
TTestEntry AesEntry(const TAesEntryCase& aes) {
  std::string salt(AesSaltLength(aes.Strength), '\0');
  for (size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<char>(0x5A + 13 * i);
  const auto* saltBytes = reinterpret_cast<const uint8_t*>(salt.data());
  std::string data = aes.Method == 8 ? RawDeflate(aes.Plain) : aes.Plain;
  auto* bytes = reinterpret_cast<uint8_t*>(data.data());
  uint8_t verifier[AesVerifierLength];
  TAesContext encryption, authentication;
  EXPECT_EQ(AesInit(encryption, aes.Strength, AesPassword, saltBytes, verifier), arSuccess);
  AesDecrypt(encryption, bytes, data.size());
  EXPECT_EQ(AesInit(authentication, aes.Strength, AesPassword, saltBytes, verifier), arSuccess);
  std::string copy = data;
  AesDecrypt(authentication, reinterpret_cast<uint8_t*>(copy.data()), copy.size());
  uint8_t code[AesAuthCodeLength];
  AesFinish(authentication, code);

  TTestEntry e(aes.Name,
               salt + std::string(verifier, verifier + AesVerifierLength) + data +
                   std::string(code, code + AesAuthCodeLength),
               MethodAes, 0x0001);
  e.Crc = aes.VendorVersion == 1 ? CrcOf(aes.Plain) : 0;
  e.USize = static_cast<uint32_t>(aes.Plain.size());
  e.Extra = ziptest::AesBlockBytes<std::string>(aes.Strength, aes.Method, aes.VendorVersion);
  return e;
}

std::string SampleText(size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line)
    text += "riga " + std::to_string(line * 7919 % 1000) + " del file cifrato\n";
  text.resize(size);
  return text;
}

class AesEntryTest : public PasswordTest {
 protected:
  void Open(TZipExtractor& z, const std::vector<TTestEntry>& entries) {
    OpenBytes(z, BuildZip(entries).Bytes);
  }
  void OpenBytes(TZipExtractor& z, const std::string& archive) {
    WriteFile(Dir / "built.zip", archive);
    PasswordTest::Open(z, "aes");
    z.SetZipName(EnginePath(Dir / "built.zip"));
    z.Password = AesPassword;
    z.OnBadCRC = [this](TObject*, int32_t, int32_t, int32_t) { ++BadCrcs; };
  }
  int BadCrcs = 0;
};

TEST_F(AesEntryTest, BothVendorVersionsExtractByteForByte) {
  const TAesEntryCase cases[] = {
      {"ae1-stored-128.txt", 1, 1, 0, SampleText(70000)},  // over several 32 KiB blocks
      {"ae1-deflated-192.txt", 1, 2, 8, SampleText(5000)},
      {"ae1-deflated-256.txt", 1, 3, 8, SampleText(100)},
      {"ae1-empty.txt", 1, 3, 0, ""},
      {"ae2-stored-192.txt", 2, 2, 0, SampleText(3000)},
      {"ae2-deflated-256.txt", 2, 3, 8, SampleText(70000)},
  };
  std::vector<TTestEntry> entries;
  for (const TAesEntryCase& s : cases) entries.push_back(AesEntry(s));
  TZipExtractor z;
  Open(z, entries);
  EXPECT_EQ(z.Extract(), static_cast<int32_t>(std::size(cases)));
  for (const TAesEntryCase& s : cases) EXPECT_EQ(ReadFile(Dir / "out" / s.Name), s.Plain) << s.Name;
  EXPECT_TRUE(Skips.empty());
  EXPECT_EQ(BadCrcs, 0);
}

// An entry passes only when its code matches and its stored CRC, unless 0,
// matches too; the vendor version itself is not looked at. A failure is a
// wrong password after decoding: asked once, then skipped, the file deleted.
TEST_F(AesEntryTest, AWrongCodeOrAWrongStoredCrcFailsTheEntry) {
  struct TDamage {
    const char* Label;
    uint16_t VendorVersion;
    bool WrongCrc;
    bool WrongCode;
  } const damages[] = {
      {"AE-1, wrong CRC, right code", 1, true, false},
      {"AE-1, right CRC, wrong code", 1, false, true},
      {"AE-2, wrong code", 2, false, true},
      {"AE-2 carrying a wrong CRC, right code", 2, true, false},
  };
  const std::string plain = SampleText(40000);
  for (const TDamage& d : damages) {
    SCOPED_TRACE(d.Label);
    Skips.clear();
    BadCrcs = 0;
    fs::remove_all(Dir / "out");
    TTestEntry damaged = AesEntry({"damaged.txt", d.VendorVersion, 3, 8, plain});
    if (d.WrongCrc) damaged.Crc = CrcOf(plain) ^ 0x00010000;
    if (d.WrongCode) damaged.Data.back() ^= 0x01;
    TZipExtractor z;
    Open(z, {damaged, AesEntry({"good.txt", 1, 1, 8, plain})});
    std::vector<std::string> asked;
    z.OnBadPassword = [&](TObject*, int32_t, std::string& newPassword) {
      asked.push_back(newPassword);
    };
    EXPECT_EQ(z.Extract(), 1);
    EXPECT_EQ(asked, std::vector<std::string>{AesPassword});
    EXPECT_EQ(Skips, std::vector<TSkipReason>{srBadPassword});
    EXPECT_EQ(BadCrcs, 0);
    EXPECT_FALSE(fs::exists(Dir / "out" / "damaged.txt"));
    EXPECT_EQ(ReadFile(Dir / "out" / "good.txt"), plain);
  }
}

// The AES block describes the encryption of an encrypted entry; on a plain
// entry it is a stray field that changes nothing.
TEST_F(AesEntryTest, AnAesBlockOnAPlainEntryIsIgnored) {
  const std::string plain = SampleText(3000);
  TTestEntry entry("plain.txt", plain, 8);
  entry.Extra = AesEntry({"", 2, 3, 8, ""}).Extra;
  TZipExtractor z;
  Open(z, {entry, AesEntry({"aes.txt", 1, 1, 0, plain})});
  EXPECT_EQ(z.Extract(), 2);
  EXPECT_EQ(ReadFile(Dir / "out" / "plain.txt"), plain);
  EXPECT_EQ(ReadFile(Dir / "out" / "aes.txt"), plain);
  EXPECT_EQ(BadCrcs, 0);
}

// A directory rebuilt from the local headers still knows each entry's key
// strength, so the right password opens the entries of a damaged archive.
TEST_F(AesEntryTest, EntriesOfARebuiltDirectoryAreDeciphered) {
  const TAesEntryCase cases[] = {
      {"ae1-stored-128.txt", 1, 1, 0, SampleText(4000)},
      {"ae2-deflated-256.txt", 2, 3, 8, SampleText(40000)},
  };
  std::vector<TTestEntry> entries;
  for (const TAesEntryCase& s : cases) entries.push_back(AesEntry(s));
  const TBuiltZip built = BuildZip(entries);
  TZipExtractor z;
  OpenBytes(z, built.Bytes.substr(0, built.CentralStart));
  z.IncompleteZipMode = izAssumeBad;
  EXPECT_EQ(z.Extract(), static_cast<int32_t>(std::size(cases)));
  for (const TAesEntryCase& s : cases) EXPECT_EQ(ReadFile(Dir / "out" / s.Name), s.Plain) << s.Name;
  EXPECT_TRUE(Skips.empty());
}

#ifndef _WIN32
// 7-Zip reads the AE-1 entries built here and, like the engine, refuses one
// whose stored CRC is wrong although its code is right.
TEST_F(AesEntryTest, SevenZipAgreesOnAe1Entries) {
  if (std::system("command -v 7z >/dev/null 2>&1") != 0) GTEST_SKIP() << "7z not installed";
  const std::string plain = SampleText(20000);
  TTestEntry wrongCrc = AesEntry({"wrong-crc.txt", 1, 3, 8, plain});
  wrongCrc.Crc = CrcOf(plain) ^ 1;
  const struct {
    const char* Archive;
    TTestEntry Entry;
    bool Accepted;
  } cases[] = {
      {"ae1-stored.zip", AesEntry({"stored.txt", 1, 1, 0, plain}), true},
      {"ae1-deflated.zip", AesEntry({"deflated.txt", 1, 3, 8, plain}), true},
      {"ae1-wrong-crc.zip", wrongCrc, false},
  };
  for (const auto& c : cases) {
    WriteFile(Dir / c.Archive, BuildZip({c.Entry}).Bytes);
    const std::string test = "7z t -bso0 -bse0 -bsp0 '-p" + AesPassword + "' '" +
                             (Dir / c.Archive).string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(test.c_str()) == 0, c.Accepted) << c.Archive;
  }
}
#endif

}  // namespace
