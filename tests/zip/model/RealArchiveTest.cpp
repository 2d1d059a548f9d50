// Directories of archives written by other programs, read the way the engine
// reads them: end record, then central header after central header, then
// the local header each one points to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "rtl/CodePages.h"
#include "zip/model/ZipObj.h"

namespace {

std::unique_ptr<rtl::TMemoryStream> LoadArchive(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  auto s = std::make_unique<rtl::TMemoryStream>();
  s->Bytes().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return s;
}

struct Expected {
  std::string Path;  // DirName + FileName
  uint16_t Method;
  uint64_t Compressed, Uncompressed, Offset;
  uint8_t AesStrength;
};

// Reads the whole central directory and checks it, and each local header, against expected.
void CheckDirectory(rtl::TMemoryStream& archive, zip::TOEMConvert oemConvert,
                    const std::vector<Expected>& expected) {
  zip::TEndCentral end;
  ASSERT_TRUE(end.Locate(archive));
  ASSERT_EQ(end.TotalEntries(), expected.size());
  archive.SetPosition(static_cast<int64_t>(end.CentralOffset()));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.Path);
    zip::TZipHeaderInfo h;
    h.OEMConvert = oemConvert;
    rtl::TStream* stream = &archive;
    ASSERT_TRUE(h.ReadCentral(stream));
    EXPECT_EQ(h.DirName() + h.FileName(), e.Path);
    EXPECT_EQ(h.EffectiveMethod(), e.Method);
    EXPECT_EQ(h.CompressedSize(), e.Compressed);
    EXPECT_EQ(h.UncompressedSize(), e.Uncompressed);
    EXPECT_EQ(h.LocalHeaderOffset(), e.Offset);
    EXPECT_EQ(h.AesStrength, e.AesStrength);
    archive.Seek(h.CentralExtraLength + h.CommentLength, rtl::soCurrent);

    const int64_t next = archive.Position();
    zip::TZipHeaderInfo local;
    local.OEMConvert = oemConvert;
    archive.SetPosition(static_cast<int64_t>(e.Offset));
    ASSERT_TRUE(local.ReadLocal(archive));
    EXPECT_EQ(local.DirName() + local.FileName(), e.Path);
    EXPECT_EQ(local.LocalHeaderOffset(), e.Offset);
    archive.SetPosition(next);
  }
  EXPECT_EQ(archive.Position(), end.CommentPosition - 22 - (end.Zip64Locator ? 76 : 0));
}

}  // namespace

TEST(RealArchives, Zip64EndRecordAndBlocks) {
  auto archive =
      LoadArchive(std::filesystem::path(__FILE__).parent_path() / "data" / "zip64-forced.zip");
  // Info-ZIP on Unix stores UTF-8 names without flag 11; only oemNever reads them as such.
  CheckDirectory(*archive, zip::oemNever,
                 {{"sub\\", 0, 0, 0, 0, 0},
                  {"sub\\a.txt", 0, 6, 6, 54, 0},
                  {"b " + rtl::CodePointToAnsi(0xE9) + ".txt", 8, 11, 18, 119, 0}});
}

TEST(RealArchives, AesEntries) {
  // All four are stored: 26 bytes of data plus salt, verifier and authentication code.
  auto archive = LoadArchive(std::filesystem::path(TAVIX_SHARED_TESTDATA) / "aes_archive.zip");
  CheckDirectory(*archive, zip::oemFlexible,
                 {{"secret_data_128", 0, 46, 26, 0, 1},
                  {"secret_data_192", 0, 50, 26, 102, 2},
                  {"secret_data_256", 0, 54, 26, 208, 3},
                  {"secret_data_256_uncompressed", 0, 54, 26, 318, 3}});
}
