// A local header at the start of the input, with its extra field.
#include "fuzz/FuzzSupport.h"
#include "zip/model/ZipObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::TMemoryStream memory;
  fuzz::Fill(memory, data, size);
  zip::TZipHeaderInfo header;
  header.ReadLocal(memory);
  return 0;
}
