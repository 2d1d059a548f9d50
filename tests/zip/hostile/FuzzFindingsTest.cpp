// Inputs found by the fuzz targets, kept as they were found (minimised), with
// the outcome each must have now.
#include <gtest/gtest.h>

#include <string>

#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace enginetest;

// A ZIP64 end record naming disk 0x7FFFFFFF: counting the volumes from it
// overflowed. Such a record is unusable, as a damaged one is.
const std::string DiskNumberOverflow(
    "\x50\x4b\x03\x04\x2d\x00\x00\x00\x00\x00\xe9\x45\x8f\x5d\x63\x1b"
    "\x22\xd9\x4a\xff\xff\xff\xff\xff\xff\xff\xff\x01\x28\x00\xcc\x00"
    "\x2d\x01\x00\x10\x00\x08\x00\x00\x00\xff\xff\xff\x1f\x00\x00\x2f"
    "\x00\x00\x00\x00\x00\x00\x00\x3b\x00\x00\x00\x00\x00\x00\x00\x50"
    "\x4b\x06\x07\x00\x00\x00\x00\x6a\x00\x00\x00\x00\x00\x00\x00\x01"
    "\x00\x00\x00\x50\x4b\x05\x06\xff\xff\xff\xff\xff\x50\x4b\x30\x30"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\x7f\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\x00\xff\x00\x01\x00\x2f\x00\x00\x00\x20\xff\xff\xfe\x00"
    "\x00",
    161);

// A reduced entry with a ZIP64 size of several terabytes and a few bytes of
// data: the decoder ran on zero bits towards the declared size.
const std::string HugeReducedEntry(
    "\x50\x4b\x03\x04\x2d\x00\x00\x00\x04\x00\xe9\x45\x8f\x5d\x63\x1b"
    "\x22\xd9\xff\xff\xff\xff\xff\xff\xff\xff\x01\x00\x14\x00\x2d\x01"
    "\x00\x43\x3a\x5c\xf4\x10\x00\x08\x00\x00\x00\x00\x00\x00\x00\x08"
    "\x00\x6c\x82\x96\x9e\xdc\xa3\xb4\x5c\xd4\x7e\x49\xa7\x12\xe2\xe5"
    "\xe1\x65\x2c\x00\x00\x00\x00\x00\x00\x00\xf6\xac\x58\x32\x64\x4a"
    "\x45\xf7\x23\xb1\x21\x22\x63\x21\x81\xe6\xcb\x1d\xfa\x6e\x8b\xe1"
    "\xfc\x06\x0c\xc7\x4c\xb0\x7b\xe8\x67\xa4\xdc\xc0\x1e\xc5\x70\xc7"
    "\x6d\xec\x00\x00\x00\x00\x00\x00\x00\x50\x4b\x01\x02\x3f\x03\x0a"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\x00\x00\x00\x00\x00\x00\x3b\x00\x00\x00\x00\x00\x00\x00\x50"
    "\x4b\x06\x07\x00\x00\x00\x00\x6a\x00\x00\x00\x00\x00\x00\x00\x01"
    "\x00\x00\x00\x50\x4b\x01\x06\x00\x00\x00\x00\x2e\x2e\x2f\x00\x2f"
    "\x00\x00\x00\x3b\x00\x00\x00\x00\x00",
    233);

class FuzzFindings : public TScratchTest {
 protected:
  struct TResult {
    std::string Exception;
    int32_t Extracted = -1;
    int BadCrc = 0;
    int32_t Entries = -1;
  };

  TResult Run(const std::string& bytes, bool extract) {
    const fs::path archive = Dir / "found.zip";
    WriteFile(archive, bytes);
    TResult r;
    zip::TZipExtractor engine;
    engine.DoProcessMessages = false;
    engine.DoAll = true;
    engine.OverwriteMode = zip::Always;
    engine.IncompleteZipMode = zip::izAssumeBad;
    engine.SetZipName(EnginePath(archive));
    engine.SetDestDir(EnginePath(Dir / "dest"));
    engine.OnBadCRC = [&](zip::TObject*, int32_t, int32_t, int32_t) { ++r.BadCrc; };
    engine.OnHandleMessage = [](zip::TObject*, int32_t, const std::string&, const std::string&,
                                uint32_t, int32_t& result) { result = zip::idCancel; };
    try {
      engine.ReadDirectory();
      r.Entries = engine.EntryCount();
      if (extract) r.Extracted = engine.Extract();
    } catch (const rtl::Exception& e) {
      r.Exception = e.ClassName();
    }
    return r;
  }
};

TEST_F(FuzzFindings, AnEndRecordWithAnUnusableDiskNumberIsRebuiltFrom) {
  const TResult r = Run(DiskNumberOverflow, false);
  EXPECT_EQ(r.Exception, "") << r.Exception;
  EXPECT_EQ(r.Entries, 0);  // the scan finds no complete entry in it
}

TEST_F(FuzzFindings, AHugeEntryOfDamagedLegacyDataEndsWithItsData) {
  const TResult r = Run(HugeReducedEntry, true);
  EXPECT_EQ(r.Exception, "") << r.Exception;
  EXPECT_EQ(r.Extracted, 0);
  EXPECT_EQ(r.BadCrc, 1);
  for (const auto& [name, data] : TreeOf(Dir / "dest")) ADD_FAILURE() << name << " was kept";
}

// Local headers met by the rebuild whose entries compare equal (one place in
// the archive): the list refused the second after it had been let go.
const std::string RepeatedLocalEntry(
    "\x50\x75\x62\x2f\x01\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff\xd9"
    "\xb1\x00\x00\x00\xff\xff\x5f\x30\x00\x03\x16\xac\x50\x4b\x03\x04"
    "\x00\x00\x2d\x00\x00\x00\xe9\x45\x8f\x5d\x00\x00\x00\x00\xff\xff"
    "\xff\xff\xff\xff\xff\xff\x09\x00\x14\x00\x64\x6f\x63\x73\x2f\x73"
    "\x75\x62\x2f\x01\x00\x10\x00\x00\xff\xff\x7e\xfd\x20\x21\x5a\xa9"
    "\xff\xff\xff\xff\xff\xff\xff",
    87);

TEST_F(FuzzFindings, AnEntryTheRebuildCannotAddLeaksNothing) {
  const TResult r = Run(RepeatedLocalEntry, false);
  EXPECT_EQ(r.Exception, "EListError");  // the leak shows under the sanitizers
}

}  // namespace
