/*
 * Checks traditional PKWARE decryption on archives written by zip. Each case runs the one-byte
 * header check, then block decryption with the keys carried across calls, then optional inflating.
 * A CRC over the result must match the entry, and the result must match plain.bin. Further checks
 * cover key initialisation, byte-wise against block decryption, and how the flags choose the check
 * byte.
 */
#include "zip/crypto/TraditionalCipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zip/crypto/ArchiveEntries.h"
#include "zip/model/Crc32.h"

namespace zip {
namespace {

using testing::ArchivePath;
using testing::ReadArchiveEntries;
using testing::ReadWholeFile;

constexpr std::string_view Password = TAVIX_CRYPTO_PASSWORD;

// Decrypts the entry's data after its header as the engine does: in place,
// in 32 KiB blocks, the keys carrying over.
std::vector<uint8_t> DecryptData(TZipKeys& keys, const std::vector<uint8_t>& data) {
  // DecryptData needs keys that CheckTraditionalHeader has already run over the header, so
  // decryption starts just past it.
  std::vector<uint8_t> plain(data.begin() + TraditionalHeaderLength, data.end());
  for (size_t done = 0; done < plain.size(); done += 32768)
    keys.DecryptBlock(plain.data() + done, std::min<size_t>(32768, plain.size() - done));
  return plain;
}

uint32_t Crc32Of(const std::vector<uint8_t>& data) {
  return ~Crc32Update(0xFFFFFFFF, data.data(), data.size());
}

TEST(TraditionalCipher, DecryptsEntriesMadeByZip) {
  const std::vector<uint8_t> expected = ReadWholeFile(ArchivePath("plain.bin"));
  ASSERT_GT(expected.size(), 100000u);
  struct {
    const char* Archive;
    uint16_t Method;
    bool DataDescriptor;
  } const cases[] = {
      {"trad_stored.zip", 0, true},
      {"trad_deflated.zip", 8, true},
      {"trad_streamed.zip", 0, true},
      {"trad_crc_check.zip", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Archive);
    const auto entries = ReadArchiveEntries(ReadWholeFile(ArchivePath(c.Archive)));
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    // Bit 0 marks the entry as encrypted and bit 3 marks a data descriptor, which every case
    // expects except trad_crc_check.zip.
    ASSERT_EQ(e.Flags & 1, 1);
    ASSERT_EQ(e.Method, c.Method);
    ASSERT_EQ((e.Flags & 8) != 0, c.DataDescriptor);

    TZipKeys keys;
    // The entry data begins with the encryption header, and the byte returned must equal the one
    // derived from the flags, CRC and time.
    EXPECT_EQ(keys.CheckTraditionalHeader(Password, e.Data.data()),
              TraditionalCheckByte(e.Flags, e.Crc32, e.DosDateTime));
    std::vector<uint8_t> plain = DecryptData(keys, e.Data);
    if (c.Method == 8) plain = testing::InflateRaw(plain, e.UncompressedSize);
    EXPECT_EQ(Crc32Of(plain), e.Crc32);
    EXPECT_TRUE(plain == expected);
  }
}

// A wrong password passes the one-byte check by chance at most; the data
// then still come out wrong.
TEST(TraditionalCipher, WrongPasswordsAreCaught) {
  const auto entries = ReadArchiveEntries(ReadWholeFile(ArchivePath("trad_stored.zip")));
  ASSERT_EQ(entries.size(), 1u);
  const auto& e = entries[0];
  // The variant with a trailing space differs from the right password by a single byte.
  const std::string wrong[] = {"", "tavix segreto 1.33", std::string(Password) + " ", "x"};
  for (const std::string& password : wrong) {
    TZipKeys keys;
    const bool headerPasses = keys.CheckTraditionalHeader(password, e.Data.data()) ==
                              TraditionalCheckByte(e.Flags, e.Crc32, e.DosDateTime);
    // A wrong password can pass the one-byte check about once in 256 tries, so the test fails only
    // if both that check and the CRC pass.
    EXPECT_FALSE(headerPasses && Crc32Of(DecryptData(keys, e.Data)) == e.Crc32) << password;
  }
}

TEST(TraditionalCipher, KeysAndCheckByte) {
  TZipKeys keys;
  keys.InitKeys("password");
  // A second InitKeys does not build on the first: the empty password leaves the three initial
  // constants.
  keys.InitKeys("");  // starts afresh: the initial values
  EXPECT_EQ(keys.Key0, 0x12345678u);
  EXPECT_EQ(keys.Key1, 0x23456789u);
  EXPECT_EQ(keys.Key2, 0x34567890u);

  // Byte-wise decryption and block decryption agree, across block borders.
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  TZipKeys byByte, byBlock;
  byByte.InitKeys("abc");
  byBlock.InitKeys("abc");
  std::vector<uint8_t> expected = data;
  for (auto& b : expected) {
    b ^= byByte.DecryptByte();
    byByte.UpdateKeys(b);
  }
  // 333 is not a block border, so the keys must carry from the first call into the second.
  byBlock.DecryptBlock(data.data(), 333);
  byBlock.DecryptBlock(data.data() + 333, data.size() - 333);
  EXPECT_EQ(data, expected);

  struct {
    uint16_t Flags;
    uint8_t Expected;
  } const cases[] = {{0x0001, 0xAB}, {0x0009, 0x5C}, {0x0008, 0x5C}, {0x0801, 0xAB}};
  // With bit 3 clear the check byte is the CRC's top byte, 0xAB. With bit 3 set it is the high
  // byte of the time's low word, 0x5C from 0x5C7D. Bit 11 changes nothing.
  for (const auto& c : cases)
    EXPECT_EQ(TraditionalCheckByte(c.Flags, 0xAB123456, 0x12345C7D), c.Expected) << c.Flags;
}

}  // namespace
}  // namespace zip
