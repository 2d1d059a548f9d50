// Throughput of the per-block work of encrypted and plain entries: CRC-32,
// AES counter mode, HMAC-SHA1, the traditional cipher, and the cost of one
// key derivation. Each runs on the engine's 32 KiB block; "Portable" rows
// switch the CPU extensions off.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zip/crypto/HardwareCrypto.h"
#include "zip/crypto/TraditionalCipher.h"
#include "zip/crypto/ZipAES.h"
#include "zip/model/Crc32.h"

namespace zip {
namespace {

// One engine block; every row hashes or ciphers exactly this much per iteration.
constexpr size_t Block = 32768;

// Fixed seed: every run and every benchmark sees the same bytes; n = 32 or 16 makes keys and
// salts.
std::vector<uint8_t> RandomBlock(size_t n = Block) {
  std::vector<uint8_t> data(n);
  std::mt19937 random(42);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  return data;
}

// Reports bytes per second from iterations times perIteration, e.g. 1000 iterations of 32768 bytes
// count as 32,768,000 bytes.
void SetBytes(benchmark::State& state, size_t perIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}

// Hardware allowed while the object lives; portable otherwise.
struct TPathScope {
  explicit TPathScope(bool hardware) { SetHardwareCryptoAllowed(hardware); }
  // Restores the hardware path on exit so a portable row does not carry over into the next
  // benchmark.
  ~TPathScope() { SetHardwareCryptoAllowed(true); }
};

void BM_Crc32Update(benchmark::State& state) {
  const auto data = RandomBlock();
  uint32_t crc = 0xFFFFFFFF;
  // Each result feeds the next call, so iterations cannot be folded together.
  for (auto _ : state) benchmark::DoNotOptimize(crc = Crc32Update(crc, data.data(), data.size()));
  SetBytes(state, data.size());
}
BENCHMARK(BM_Crc32Update);

void BM_Crc32Slicing(benchmark::State& state) {
  const auto data = RandomBlock();
  uint32_t crc = 0xFFFFFFFF;
  for (auto _ : state)
    benchmark::DoNotOptimize(crc = Crc32UpdateSlicing(crc, data.data(), data.size()));
  SetBytes(state, data.size());
}
BENCHMARK(BM_Crc32Slicing);

void BM_Crc32ByteStep(benchmark::State& state) {
  const auto data = RandomBlock();
  uint32_t crc = 0xFFFFFFFF;
  for (auto _ : state) {
    // One byte per step, the baseline the two block versions are measured against.
    for (uint8_t b : data) crc = CrcStep(crc, b);
    benchmark::DoNotOptimize(crc);
  }
  SetBytes(state, data.size());
}
BENCHMARK(BM_Crc32ByteStep);

// AES-CTR alone, by key length (arg 0: bytes) and path (arg 1: 1 = hardware).
void BM_AesCtr(benchmark::State& state) {
  TPathScope path(state.range(1) != 0);
  auto data = RandomBlock();
  const auto key = RandomBlock(32);
  TAesKey schedule;
  AesSetEncryptKey(schedule, key.data(), static_cast<size_t>(state.range(0)));
  // Checked after the key schedule is built, since its AesNi flag tells whether the hardware path
  // was taken; portable rows always run.
  if (state.range(1) && !schedule.AesNi) return state.SkipWithError("no AES-NI");
  uint64_t counter = 0;
  for (auto _ : state) {
    // 2048 blocks per iteration with the standard 16-byte AES block; data is overwritten in place,
    // which ClobberMemory keeps from being optimized out.
    AesCtrXorBlocks(schedule, counter, data.data(), data.size() / AesBlockSize);
    benchmark::ClobberMemory();
  }
  SetBytes(state, data.size());
}
BENCHMARK(BM_AesCtr)->ArgsProduct({{16, 24, 32}, {0, 1}})->ArgNames({"key", "hw"});

void BM_HmacSha1(benchmark::State& state) {
  TPathScope path(state.range(0) != 0);
  const auto data = RandomBlock();
  const auto key = RandomBlock(32);
  THmacSha1 mac;
  mac.Begin(key.data(), key.size());
  if (state.range(0) && !UseShaNi()) return state.SkipWithError("no SHA extensions");
  // The MAC keeps absorbing across iterations; End runs once, after timing.
  for (auto _ : state) mac.Data(data.data(), data.size());
  uint8_t code[THmacSha1::CodeSize];
  mac.End(code);
  SetBytes(state, data.size());
}
BENCHMARK(BM_HmacSha1)->Arg(0)->Arg(1)->ArgName("hw");

// What an AES entry costs per block: authentication plus decryption.
void BM_AesDecryptEntry(benchmark::State& state) {
  TPathScope path(state.range(1) != 0);
  auto data = RandomBlock();
  const auto salt = RandomBlock(16);
  TAesContext context;
  uint8_t verifier[AesVerifierLength];
  // Strength 1 or 3 selects a 128- or 256-bit key; the derivation happens here, outside the timed
  // loop.
  AesInit(context, static_cast<uint8_t>(state.range(0)), "benchmark", salt.data(), verifier);
  if (state.range(1) && !context.Key.AesNi) return state.SkipWithError("no AES-NI");
  for (auto _ : state) {
    AesDecrypt(context, data.data(), data.size());
    benchmark::ClobberMemory();
  }
  SetBytes(state, data.size());
}
BENCHMARK(BM_AesDecryptEntry)->ArgsProduct({{1, 3}, {0, 1}})->ArgNames({"strength", "hw"});

// One password attempt: 1000 PBKDF2 iterations for an AES-256 entry.
void BM_AesKeyDerivation(benchmark::State& state) {
  TPathScope path(state.range(0) != 0);
  const auto salt = RandomBlock(16);
  TAesContext context;
  uint8_t verifier[AesVerifierLength];
  for (auto _ : state)
    benchmark::DoNotOptimize(AesInit(context, 3, "benchmark", salt.data(), verifier));
}
BENCHMARK(BM_AesKeyDerivation)->Arg(0)->Arg(1)->ArgName("hw")->Unit(benchmark::kMicrosecond);

void BM_TraditionalDecrypt(benchmark::State& state) {
  auto data = RandomBlock();
  TZipKeys keys;
  // Keys are set once; the key state evolves across iterations, since each block continues the
  // stream.
  keys.InitKeys("benchmark");
  for (auto _ : state) {
    keys.DecryptBlock(data.data(), data.size());
    benchmark::ClobberMemory();
  }
  SetBytes(state, data.size());
}
BENCHMARK(BM_TraditionalDecrypt);

}  // namespace
}  // namespace zip
