// An extra field of a declared length (the first two bytes) that may run past
// the bytes there are.
#include "fuzz/FuzzSupport.h"
#include "zip/model/ZipObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TInput in{data, size};
  const uint16_t length = in.Le16();
  const uint8_t sizesAreMarkers = in.Byte();
  rtl::TMemoryStream memory;
  fuzz::Fill(memory, in.Data, in.Size);
  zip::TZipHeaderInfo header;
  if (sizesAreMarkers & 1) {
    // Every ZIP64 value wanted, so the walk reads all of them.
    header.CompressedSize32 = zip::Zip64Marker32;
    header.UncompressedSize32 = zip::Zip64Marker32;
    header.LocalHeaderOffset32 = zip::Zip64Marker32;
    header.DiskStart16 = zip::Zip64Marker16;
  }
  header.WalkExtraField(memory, length);
  (void)header.CompressedSize();
  (void)header.UncompressedSize();
  (void)header.LocalHeaderOffset();
  (void)header.DiskStart();
  return 0;
}
