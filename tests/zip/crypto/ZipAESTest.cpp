/*
 * Tests WinZip AES decryption on archives made by 7z and on one archive from another maker, on
 * both the portable and the AES-NI path. Decrypt follows the engine: CheckAesHeader checks the
 * salt and verifier and leaves its keys in a TAesContext. The ciphertext then passes through
 * AesDecrypt in pieces, and AesCodeMatches compares the trailing code. Further tests cover
 * tampering, refused passwords, an entry without data and the lengths for each strength.
 */
#include "zip/crypto/ZipAES.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zip/crypto/ArchiveEntries.h"
#include "tests/zip/crypto/CryptoPaths.h"

namespace zip {
namespace {

using testing::ArchivePath;
using testing::ReadArchiveEntries;
using testing::ReadWholeFile;
using testing::TArchiveEntry;

const std::string SharedAesArchive = std::string(TAVIX_SHARED_TESTDATA) + "/aes_archive.zip";

class ZipAesPaths : public testing::CryptoPathTest {
  bool HardwareAvailable() const override { return UseAesNi(); }
};
TAVIX_BOTH_PATHS(ZipAesPaths);

// Finds the AES block in the central extra field; if the block is missing or short, it records a
// failure and returns a default field.
TAesExtraBlock AesFieldOf(const TArchiveEntry& e) {
  size_t size = 0;
  const uint8_t* data = e.FindExtra(AesExtraId, size);
  // FindExtra's size leaves out the 4-byte id and size prefix, so the block's data must hold the
  // full block size minus those 4 bytes.
  const bool whole = data && size >= TAesExtraBlock::Size - 4;
  EXPECT_TRUE(whole) << e.Name;
  if (!whole) return {};
  // Decode reads the block from its id onward, hence the step back by 4.
  const TAesExtraBlock field = TAesExtraBlock::Decode(data - 4);  // from the block's id
  EXPECT_TRUE(AesStrengthSupported(field.Strength)) << e.Name;
  return field;
}

struct TDecrypted {
  bool PasswordAccepted = false;
  bool Authentic = false;
  std::vector<uint8_t> Plain;  // inflated when the actual method is 8
};

// The engine's course through one AES entry: the header check, the data in
// pieces of `piece` bytes through AesDecrypt, then the code behind the data.
TDecrypted Decrypt(const TArchiveEntry& e, std::string_view password, size_t piece = 32768) {
  const TAesExtraBlock field = AesFieldOf(e);
  TDecrypted result;
  TAesContext context;
  result.PasswordAccepted = CheckAesHeader(context, field.Strength, password, e.Data.data());
  // A refused password returns before any data is touched, leaving Authentic false and Plain
  // empty.
  if (!result.PasswordAccepted) return result;
  const size_t header = AesHeaderLength(field.Strength);
  EXPECT_GE(e.Data.size(), AesOverhead(field.Strength));
  // The ciphertext lies between the salt-and-verifier header and the code at the end; for strength
  // 3 that means 18 bytes in front and AesAuthCodeLength bytes behind.
  std::vector<uint8_t> data(e.Data.begin() + header, e.Data.end() - AesAuthCodeLength);
  for (size_t done = 0; done < data.size(); done += piece)
    AesDecrypt(context, data.data() + done, std::min(piece, data.size() - done));
  // The code is compared only after every piece has passed through AesDecrypt, because it must
  // cover the whole ciphertext; a byte flipped anywhere fails it.
  result.Authentic = AesCodeMatches(context, &*(e.Data.end() - AesAuthCodeLength));
  // Inflating works on the decrypted bytes; for a stored entry those bytes are already the plain
  // data.
  result.Plain = field.ActualMethod == 8 ? testing::InflateRaw(data, e.UncompressedSize) : data;
  return result;
}

TEST_P(ZipAesPaths, DecryptsEntriesMadeBy7z) {
  const std::vector<uint8_t> expected = ReadWholeFile(ArchivePath("plain.bin"));
  ASSERT_GT(expected.size(), 100000u);
  for (uint8_t strength : {1, 2, 3}) {
    for (const char* kind : {"stored", "deflated"}) {
      // Strengths 1, 2 and 3 give aes128, aes192 and aes256 in the file name, as 64 + 64 ×
      // strength.
      const std::string name = "aes" + std::to_string(64 + 64 * strength) + "_" + kind + ".zip";
      SCOPED_TRACE(name);
      const auto entries = ReadArchiveEntries(ReadWholeFile(ArchivePath(name)));
      ASSERT_EQ(entries.size(), 1u);
      ASSERT_EQ(entries[0].Method, MethodAes);
      const TAesExtraBlock field = AesFieldOf(entries[0]);
      EXPECT_EQ(field.Strength, strength);
      EXPECT_EQ(field.ActualMethod, kind[0] == 's' ? 0 : 8);
      const TDecrypted d = Decrypt(entries[0], TAVIX_CRYPTO_PASSWORD);
      EXPECT_TRUE(d.PasswordAccepted);
      EXPECT_TRUE(d.Authentic);
      EXPECT_TRUE(d.Plain == expected);
    }
  }
}

// Salt, verifier and code only: the code is that of no data at all.
TEST_P(ZipAesPaths, EntryWithoutData) {
  const auto entries = ReadArchiveEntries(ReadWholeFile(ArchivePath("aes256_empty.zip")));
  ASSERT_EQ(entries.size(), 1u);
  // At strength 3 the entry holds only the 28 bytes of overhead, so the decrypt loop runs zero
  // times.
  ASSERT_EQ(entries[0].Data.size(), AesOverhead(3));
  const TDecrypted d = Decrypt(entries[0], TAVIX_CRYPTO_PASSWORD);
  EXPECT_TRUE(d.PasswordAccepted);
  EXPECT_TRUE(d.Authentic);
  EXPECT_TRUE(d.Plain.empty());
}

// Pieces of any length decrypt and authenticate as one stream.
TEST_P(ZipAesPaths, PiecesOfAnyLength) {
  const std::vector<uint8_t> expected = ReadWholeFile(ArchivePath("plain.bin"));
  const auto entries = ReadArchiveEntries(ReadWholeFile(ArchivePath("aes256_stored.zip")));
  ASSERT_EQ(entries.size(), 1u);
  // Piece lengths of 15 and 17 fall either side of the 16-byte AES block, and 4099 leaves an odd
  // tail.
  for (size_t piece : {1u, 15u, 17u, 4099u}) {
    const TDecrypted d = Decrypt(entries[0], TAVIX_CRYPTO_PASSWORD, piece);
    EXPECT_TRUE(d.Authentic) << piece;
    EXPECT_TRUE(d.Plain == expected) << piece;
  }
}

TEST_P(ZipAesPaths, SharedArchiveOfAnotherMaker) {
  const auto entries = ReadArchiveEntries(ReadWholeFile(SharedAesArchive));
  ASSERT_EQ(entries.size(), 4u);
  const uint8_t strengths[] = {1, 2, 3, 3};
  const std::string lorem = "Lorem ipsum dolor sit amet";
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].Name);
    EXPECT_EQ(AesFieldOf(entries[i]).Strength, strengths[i]);
    EXPECT_EQ(entries[i].Crc32, 0u);  // AE-2
    const TDecrypted d = Decrypt(entries[i], "helloworld");
    EXPECT_TRUE(d.PasswordAccepted);
    EXPECT_TRUE(d.Authentic);
    EXPECT_EQ(std::string(d.Plain.begin(), d.Plain.end()), lorem);
  }
  // The last entry is the stored 256-bit one, matching the fourth strength of 3.
  EXPECT_EQ(entries[3].Name, "secret_data_256_uncompressed");
  EXPECT_EQ(AesFieldOf(entries[3]).ActualMethod, 0);
}

// A flipped ciphertext byte, anywhere, fails the code; an AE-2 entry has no
// CRC to catch it instead.
TEST_P(ZipAesPaths, TamperedDataFailAuthentication) {
  struct {
    std::string Path;
    const char* Password;
  } const cases[] = {{ArchivePath("aes128_deflated.zip"), TAVIX_CRYPTO_PASSWORD},
                     {ArchivePath("aes256_stored.zip"), TAVIX_CRYPTO_PASSWORD},
                     {SharedAesArchive, "helloworld"}};
  for (const auto& c : cases) {
    const auto entries = ReadArchiveEntries(ReadWholeFile(c.Path));
    ASSERT_FALSE(entries.empty());
    // Uses the last entry of each archive and flips, each in its own copy, the first, a middle and
    // the last byte of the ciphertext.
    TArchiveEntry e = entries.back();
    const size_t header = AesHeaderLength(AesFieldOf(e).Strength);
    const size_t dataLength = e.Data.size() - header - AesAuthCodeLength;
    for (size_t at : {header, header + dataLength / 2, header + dataLength - 1}) {
      TArchiveEntry tampered = e;
      tampered.Data[at] ^= 0x01;
      const TDecrypted d = Decrypt(tampered, c.Password);
      EXPECT_TRUE(d.PasswordAccepted);
      EXPECT_FALSE(d.Authentic) << c.Path << " byte " << at;
    }
    TArchiveEntry badCode = e;
    // Flipping a bit of the code itself, with the data left intact, must fail the comparison as
    // well.
    badCode.Data.back() ^= 0x80;
    EXPECT_FALSE(Decrypt(badCode, c.Password).Authentic) << c.Path;
  }
}

TEST(ZipAes, WrongAndUnusablePasswordsFailTheCheck) {
  const auto entries = ReadArchiveEntries(ReadWholeFile(SharedAesArchive));
  ASSERT_EQ(entries.size(), 4u);
  // The refused passwords are the empty one, one letter in the wrong case, one with a trailing
  // space, and one of 129 characters, one past AesInit's limit.
  const std::string refused[] = {"", "helloworlD", "helloworld ", std::string(129, 'h')};
  for (const auto& e : entries)
    for (const std::string& password : refused)
      EXPECT_FALSE(Decrypt(e, password).PasswordAccepted) << e.Name << " " << password.size();

  // A failed check leaves no keys behind from an earlier, accepted password.
  TAesContext context;
  ASSERT_TRUE(CheckAesHeader(context, 3, "helloworld", entries[3].Data.data()));
  EXPECT_FALSE(CheckAesHeader(context, 3, "wrong", entries[3].Data.data()));
  // Rounds of 0 shows that the failed check cleared the key schedule the accepted password had set
  // up.
  EXPECT_EQ(context.Key.Rounds, 0);
}

TEST(ZipAes, InitLimitsAndSizes) {
  const uint8_t salt[16] = {};
  uint8_t verifier[2] = {0xEE, 0xEE};
  TAesContext context;
  EXPECT_EQ(AesInit(context, 3, std::string(128, 'p'), salt, verifier), arSuccess);
  // 128 characters is the longest password that AesInit accepts.
  EXPECT_EQ(AesInit(context, 3, std::string(129, 'p'), salt, verifier), arPasswordTooLong);
  for (uint8_t strength : {0, 4, 255}) {
    verifier[0] = verifier[1] = 0xEE;
    EXPECT_EQ(AesInit(context, strength, "p", salt, verifier), arBadStrength);
    EXPECT_EQ(verifier[0], 0xEE);  // nothing set
    // Unsupported strengths give no lengths to index with.
    EXPECT_EQ(AesSaltLength(strength), 0u);
    EXPECT_EQ(AesHeaderLength(strength), 0u);
    EXPECT_FALSE(CheckAesHeader(context, strength, "p", salt));
  }
  struct {
    uint8_t Strength;
    size_t Key, Salt, Header, Overhead;
  } const sizes[] = {{1, 16, 8, 10, 20}, {2, 24, 12, 14, 24}, {3, 32, 16, 18, 28}};
  // The salt is half the key length, the header adds the 2-byte verifier, and the overhead adds a
  // 10-byte code: 16 + 2 + 10 = 28 for strength 3.
  for (const auto& s : sizes) {
    EXPECT_EQ(AesKeyLength(s.Strength), s.Key);
    EXPECT_EQ(AesSaltLength(s.Strength), s.Salt);
    EXPECT_EQ(AesHeaderLength(s.Strength), s.Header);
    EXPECT_EQ(AesOverhead(s.Strength), s.Overhead);
  }
}

}  // namespace
}  // namespace zip
