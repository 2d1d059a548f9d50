/*
 * Checks the AES block cipher, its key schedule and its counter mode. The encryption tests run
 * once per path given by the test parameter: the known-answer vectors and a keystream built by
 * hand from single-block encryptions of counter blocks. The schedule's AesNi flag shows which path
 * the schedule took. A separate, unparameterized test covers which key lengths are accepted and
 * the round counts they give.
 */
#include "zip/crypto/Aes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/zip/crypto/CryptoPaths.h"
#include "tests/zip/crypto/HexBytes.h"

namespace zip {
namespace {

using testing::Hex;

class AesPaths : public testing::CryptoPathTest {
  // The shared fixture asks this whether the AES-NI path is usable on this machine.
  bool HardwareAvailable() const override { return UseAesNi(); }
};
TAVIX_BOTH_PATHS(AesPaths);

TEST_P(AesPaths, Fips197Vectors) {
  struct {
    const char* Key;
    const char* Plain;
    const char* Cipher;
  } const cases[] = {
      // Appendix B, then the three examples of Appendix C.
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> key = Hex(c.Key), in = Hex(c.Plain);
    TAesKey schedule;
    ASSERT_TRUE(AesSetEncryptKey(schedule, key.data(), key.size()));
    // The schedule must take the AES-NI path exactly when the Hardware parameter is under test.
    EXPECT_EQ(schedule.AesNi, GetParam() == testing::TPath::Hardware);
    std::vector<uint8_t> out(AesBlockSize);
    AesEncryptBlock(schedule, in.data(), out.data());
    EXPECT_EQ(out, Hex(c.Cipher)) << c.Key;
  }
}

TEST(Aes, KeyLengthsInBytesOrBitsOthersRefused) {
  const std::vector<uint8_t> key(32, 0x5A);
  struct {
    size_t Length;
    int Rounds;
  } const cases[] = {{16, 10}, {24, 12}, {32, 14}, {128, 10}, {192, 12}, {256, 14},
                     {0, 0},   {15, 0},  {20, 0},  {31, 0},   {64, 0},   {512, 0}};
  for (const auto& c : cases) {
    TAesKey schedule;
    EXPECT_EQ(AesSetEncryptKey(schedule, key.data(), c.Length), c.Rounds != 0) << c.Length;
    EXPECT_EQ(schedule.Rounds, c.Rounds) << c.Length;
  }
  // A refused schedule leaves the block untouched.
  TAesKey refused;
  // The result is ignored here, since length 20 was already shown to be refused.
  AesSetEncryptKey(refused, key.data(), 20);
  uint8_t block[AesBlockSize] = {1, 2, 3};
  const std::vector<uint8_t> before(block, block + AesBlockSize);
  AesEncryptBlock(refused, block, block);
  EXPECT_EQ(std::vector<uint8_t>(block, block + AesBlockSize), before);
}

// Counter mode against the block cipher applied by hand: the first block is
// the encryption of counter 1, the 257th of bytes 1 and 1, and the counter
// carries over the whole 8 bytes.
TEST_P(AesPaths, CounterModeMatchesTheBlockCipher) {
  std::mt19937 random(7);
  for (size_t keyLength : {16u, 24u, 32u}) {
    std::vector<uint8_t> key(keyLength);
    for (auto& b : key) b = static_cast<uint8_t>(random());
    TAesKey schedule;
    ASSERT_TRUE(AesSetEncryptKey(schedule, key.data(), keyLength));
    // With start 250 the block counters run from 251 to 550 and cross 256, carrying into the
    // second byte; with 2^64 - 4 they wrap past the 64-bit maximum.
    for (uint64_t start : {uint64_t{0}, uint64_t{250}, ~uint64_t{0} - 3}) {
      const size_t blocks = 300;
      std::vector<uint8_t> data(blocks * AesBlockSize);
      for (auto& b : data) b = static_cast<uint8_t>(random());
      std::vector<uint8_t> expected = data;
      for (size_t i = 0; i < blocks; ++i) {
        uint8_t counter[AesBlockSize], stream[AesBlockSize];
        // Block i is keyed by counter start + 1 + i: the counter passed in holds the last value
        // used, so counting from 0 begins at 1.
        AesCounterBlock(start + 1 + i, counter);
        AesEncryptBlock(schedule, counter, stream);
        for (size_t j = 0; j < AesBlockSize; ++j) expected[i * AesBlockSize + j] ^= stream[j];
      }
      uint64_t counter = start;
      // Uneven runs of blocks, so that the AES-NI lanes see partial groups.
      for (size_t done = 0, run = 1; done < blocks; done += run, run = run % 11 + 3)
        AesCtrXorBlocks(schedule, counter, data.data() + done * AesBlockSize,
                        std::min(run, blocks - done));
      // The counter must advance by exactly one per block, wrapping modulo 2^64.
      EXPECT_EQ(counter, start + blocks);
      EXPECT_EQ(data, expected) << keyLength << " from " << start;
    }
  }
  uint8_t block[AesBlockSize];
  // 257 is 0x0101, stored least significant byte first in the block's first 8 bytes, with the
  // other bytes zero.
  AesCounterBlock(257, block);
  EXPECT_EQ(std::vector<uint8_t>(block, block + AesBlockSize),
            Hex("01010000000000000000000000000000"));
}

}  // namespace
}  // namespace zip
