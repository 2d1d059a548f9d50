// Reading the directory of an archive, rebuilding it from the local headers
// when the end record or a central header is missing or damaged.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::TScratch& scratch = fuzz::Scratch();
  scratch.WriteArchive(data, size);
  zip::TZipExtractor engine;
  fuzz::Quiet(engine);
  engine.IncompleteZipMode = zip::izAssumeBad;
  engine.SetZipName(fuzz::EnginePath(scratch.Archive()));
  try {
    engine.ReadDirectory();
    for (int32_t i = 0; i < engine.EntryCount(); ++i) {
      (void)engine.EntryName(i);
      (void)engine.EntryComment(i);
    }
    (void)engine.ArchiveComment();
  } catch (const rtl::Exception&) {
  }
  return 0;
}
