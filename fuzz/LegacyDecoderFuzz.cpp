// One legacy decoder over a memory pipeline, chosen at build time:
//   TAVIX_FUZZ_UNSHRINK, TAVIX_FUZZ_UNREDUCE or TAVIX_FUZZ_EXPLODE.
// The input starts with the declared uncompressed size (3 bytes) and one
// byte of parameters (explode's flags, unreduce's factor).
#include "fuzz/FuzzSupport.h"
#include "tests/zip/legacy/MemoryPipeline.h"
#include "zip/legacy/Explode.h"
#include "zip/legacy/Unreduce.h"
#include "zip/legacy/Unshrink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TInput in{data, size};
  const int64_t outputSize = in.Le16() | static_cast<int64_t>(in.Byte()) << 16;
  const uint8_t parameters = in.Byte();
  static zip::test::TMemoryPipeline pipeline;
  pipeline.Start(in.Rest(), outputSize, static_cast<uint16_t>(parameters & 0x06));
  try {
#if defined(TAVIX_FUZZ_UNSHRINK)
    zip::Unshrink(pipeline);
#elif defined(TAVIX_FUZZ_UNREDUCE)
    zip::Unreduce(pipeline, 1 + parameters % 4);
#elif defined(TAVIX_FUZZ_EXPLODE)
    zip::Explode(pipeline);
#else
#error "no decoder chosen"
#endif
  } catch (const zip::test::EOutputTooLarge&) {
    // The engine's size test: ends the entry, not a finding.
  }
  return 0;
}
