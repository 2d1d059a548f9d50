// The end record searched for from the end of the input, with the ZIP64
// locator and end record it points to.
#include "fuzz/FuzzSupport.h"
#include "zip/model/ZipObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::TMemoryStream memory;
  fuzz::Fill(memory, data, size);
  zip::TEndCentral end;
  if (end.Locate(memory)) {
    // The values the engine derives from a located record.
    (void)end.TotalEntries();
    (void)end.CentralOffset();
    (void)end.ThisDisk();
  }
  return 0;
}
