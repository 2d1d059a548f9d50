/*
 * Tests SHA-1, HMAC-SHA1 and PBKDF2-HMAC-SHA1 against the standard vectors. Through the
 * CryptoPathTest fixture, each test runs once on the portable path and once with the SHA
 * extensions. The SHA-1 helper feeds each message in pieces of a fixed size, so the buffering
 * across the 64-byte block border is exercised.
 */
#include "zip/crypto/HmacSha1.h"
#include "zip/crypto/Sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zip/crypto/CryptoPaths.h"
#include "tests/zip/crypto/HexBytes.h"

namespace zip {
namespace {

using testing::Bytes;
using testing::Hex;

class Sha1Paths : public testing::CryptoPathTest {
  // Decides whether the Hardware run is skipped on this CPU.
  bool HardwareAvailable() const override { return UseShaNi(); }
};
TAVIX_BOTH_PATHS(Sha1Paths);

// Splits the data into pieces of the given length, with the last piece shorter; for the empty
// message Data is never called.
std::vector<uint8_t> Sha1(const std::vector<uint8_t>& data, size_t piece) {
  TSha1 h;
  h.Begin();
  for (size_t done = 0; done < data.size(); done += piece)
    h.Data(data.data() + done, std::min(piece, data.size() - done));
  std::vector<uint8_t> digest(TSha1::DigestSize);
  h.End(digest.data());
  return digest;
}

TEST_P(Sha1Paths, StandardVectorsInAnyPieces) {
  TSha1 probe;
  probe.Begin();
  // Confirms that the fixture's switch took effect: a hasher begun now uses the extension exactly
  // in the Hardware run.
  ASSERT_EQ(probe.ShaNi, GetParam() == testing::TPath::Hardware);
  struct {
    std::string Message;
    const char* Digest;
  } const cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // Pieces of 63 and 64 bytes end just before and exactly on the block border, and 1000000 passes
  // each message whole.
  for (const auto& c : cases)
    for (size_t piece : {1u, 63u, 64u, 1000u, 1000000u})
      EXPECT_EQ(Sha1(Bytes(c.Message), piece), Hex(c.Digest))
          << c.Message.substr(0, 20) << " in pieces of " << piece;
}

// These are the RFC 2202 cases; the two 80-byte keys are longer than the 64-byte block and so get
// hashed before use.
TEST_P(Sha1Paths, HmacRfc2202) {
  struct {
    std::vector<uint8_t> Key, Data;
    const char* Code;
  } const cases[] = {
      {std::vector<uint8_t>(20, 0x0b), Bytes("Hi There"),
       "b617318655057264e28bc0b6fb378c8ef146be00"},
      {Bytes("Jefe"), Bytes("what do ya want for nothing?"),
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd),
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<uint8_t>(50, 0xcd),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::vector<uint8_t>(20, 0x0c), Bytes("Test With Truncation"),
       "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::vector<uint8_t>(80, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::vector<uint8_t>(80, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : cases) {
    THmacSha1 mac;
    mac.Begin(c.Key.data(), c.Key.size());
    mac.Data(c.Data.data(), c.Data.size());
    std::vector<uint8_t> code(THmacSha1::CodeSize);
    mac.End(code.data());
    EXPECT_EQ(code, Hex(c.Code)) << c.Code;
  }
}

TEST_P(Sha1Paths, Pbkdf2Rfc6070) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL bytes in the last case; a plain literal would end at the
  // first NUL.
  struct {
    std::string Password, Salt;
    uint32_t Iterations;
    const char* Derived;
  } const cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {"pass\0word"s, "sa\0lt"s, 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  // The output length comes from the expected hex: 20, 25 or 16 bytes, and the 25-byte case needs
  // a second block of HMAC output.
  for (const auto& c : cases) {
    const std::vector<uint8_t> expected = Hex(c.Derived);
    std::vector<uint8_t> derived(expected.size());
    Pbkdf2HmacSha1(reinterpret_cast<const uint8_t*>(c.Password.data()), c.Password.size(),
                   reinterpret_cast<const uint8_t*>(c.Salt.data()), c.Salt.size(), c.Iterations,
                   derived.data(), derived.size());
    EXPECT_EQ(derived, expected) << c.Password << " " << c.Iterations;
  }
}

}  // namespace
}  // namespace zip
