// Encrypted entries in a run: the password loop, decipherment and the AES
// authentication code.
#include "tests/zip/engine/EngineTestSupport.h"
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

}  // namespace
