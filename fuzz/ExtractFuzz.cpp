// A whole extraction of the input as an archive; nothing may be written
// outside the destination folder.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ExtractArchive(data, size, "fuzz");
  return 0;
}
