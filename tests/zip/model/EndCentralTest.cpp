// The end-record search and the ZIP64 end record behind a locator.
#include <gtest/gtest.h>

#include "tests/zip/RecordBuilder.h"
#include "zip/model/ZipObj.h"

using namespace ziptest;
using zip::TEndCentral;

namespace {

bool LocateIn(const Bytes& bytes, TEndCentral& end) {
  // Copies the bytes into a fresh memory stream, so each search runs on its own stream.
  auto s = StreamOf(bytes);
  return end.Locate(*s);
}

}  // namespace

TEST(Locate, ShortStreams) {
  struct Case {
    size_t Size;
    bool Found;
  };
  // An empty stream counts as found, while 1 and 21 bytes are too short for the 22-byte fixed end
  // record; the filler 0x50 is the first byte the signature writes, so starts appear that never
  // complete.
  for (const Case& k : {Case{0, true}, Case{1, false}, Case{21, false}}) {
    TEndCentral end;
    end.CentralSize = 77;  // an empty stream leaves the values alone
    EXPECT_EQ(LocateIn(Bytes(k.Size, 0x50), end), k.Found) << k.Size;
    EXPECT_EQ(end.CentralSize, 77u);
  }
}

TEST(Locate, EmptyArchiveOf22Bytes) {
  EndRecord e;
  e.EntriesThisDisk = e.EntryCount = 0;
  e.CentralSize = 0;
  e.CentralOffset = 0;
  TEndCentral end;
  ASSERT_TRUE(LocateIn(e.Build(), end));
  // With no comment the record is exactly 22 bytes, so the comment position is the end of the
  // stream.
  EXPECT_EQ(end.CommentPosition, 22);
  EXPECT_EQ(end.TotalEntries(), 0u);
  EXPECT_FALSE(end.Zip64Locator);
  EXPECT_FALSE(end.Zip64End);
}

TEST(Locate, NoSignatureMeansNotFound) {
  TEndCentral end;
  EXPECT_FALSE(LocateIn(Bytes(5000, 0x50), end));
}

TEST(Locate, FindsTheRecordBehindALongestComment) {
  EndRecord e;
  e.ThisDisk = 3;
  e.CentralStartDisk = 2;
  e.EntriesThisDisk = 5;
  e.EntryCount = 9;
  e.CentralSize = 456;
  e.CentralOffset = 123456;
  // The longest comment a 16-bit length allows puts the record 22 + 65535 bytes before the end,
  // the furthest the search must reach; before 0 places it at offset 0, and before 1000 places it
  // behind filler.
  e.Comment = std::string(65535, 'c');
  for (size_t before : {0u, 1000u}) {
    Bytes archive(before, 0x50);
    Append(archive, e.Build());
    TEndCentral end;
    ASSERT_TRUE(LocateIn(archive, end)) << before;
    EXPECT_EQ(end.ThisDisk(), 3u);
    EXPECT_EQ(end.CentralStartDisk(), 2u);
    EXPECT_EQ(end.EntriesThisDisk, 5);
    EXPECT_EQ(end.TotalEntries(), 9u);
    EXPECT_EQ(end.CentralSize, 456u);
    EXPECT_EQ(end.CentralOffset(), 123456u);
    EXPECT_EQ(end.CommentLength, 65535);
    EXPECT_EQ(end.CommentPosition, static_cast<int64_t>(before + 22));
    EXPECT_EQ(end.Signature, zip::EndCentralDirSig);
  }
}

TEST(Locate, TakesTheCandidateNearestTheEnd) {
  EndRecord fake;
  fake.EntryCount = 1234;
  EndRecord real;
  // A complete fake record 30 bytes before the end is taken; a signature in
  // the last 21 bytes cannot start a record and is passed over.
  const Bytes fakeBytes = fake.Build();
  // The fake's 22 bytes plus the 8 digits end the comment, so the fake starts 30 bytes from the
  // end and its EntryCount 1234 is what gets read.
  real.Comment = "see " + std::string(fakeBytes.begin(), fakeBytes.end()) + "12345678";
  TEndCentral end;
  ASSERT_TRUE(LocateIn(real.Build(), end));
  EXPECT_EQ(end.TotalEntries(), 1234u);

  // The four signature bytes start 10 bytes before the end of this 15-byte comment, too close to
  // hold a 22-byte record, so the real record at offset 0 with its default 3 entries is found.
  real.Comment = "tail PK\x05\x06 tail";
  ASSERT_TRUE(LocateIn(real.Build(), end));
  EXPECT_EQ(end.TotalEntries(), 3u);
  EXPECT_EQ(end.CommentPosition, 22);
}

namespace {

// A ZIP64 archive tail: [padding][ZIP64 end record][locator][end record].
Bytes Zip64Tail(const Zip64EndRecord& z, size_t padding, uint64_t locatorOffset) {
  Bytes archive(padding, 0);
  Append(archive, z.Build());
  // The locator takes locatorOffset as the ZIP64 record's position, so passing the padding size
  // points it at the record; the disk, count, size and offset fields below hold all-ones markers
  // that send a reader to the ZIP64 record.
  Append(archive, Zip64Locator(locatorOffset, 0, 1));
  EndRecord e;
  e.ThisDisk = e.CentralStartDisk = 0xFFFF;
  e.EntriesThisDisk = e.EntryCount = 0xFFFF;
  e.CentralSize = 0xFFFFFFFF;
  e.CentralOffset = 0xFFFFFFFF;
  Append(archive, e.Build());
  return archive;
}

}  // namespace

TEST(Locate, ReadsTheZip64EndRecordButNotItsExtensibleData) {
  Zip64EndRecord z;
  z.ThisDisk = 70001;
  z.CentralStartDisk = 70000;
  // 40 bytes of extensible data make the size field 44 + 40 = 84; disk numbers above 0xFFFF can
  // only come from the ZIP64 record.
  z.Extensible = Bytes(40, 0xAB);
  TEndCentral end;
  ASSERT_TRUE(LocateIn(Zip64Tail(z, 100, 100), end));
  ASSERT_TRUE(end.Zip64Locator);
  EXPECT_EQ(end.Zip64Locator->Zip64EndOffset, 100u);
  EXPECT_EQ(end.Zip64Locator->TotalDisks, 1u);
  ASSERT_TRUE(end.Zip64End);
  EXPECT_EQ(end.Zip64End->RecordSize, 84u);
  EXPECT_EQ(end.ThisDisk(), 70001u);
  EXPECT_EQ(end.CentralStartDisk(), 70000u);
  EXPECT_EQ(end.TotalEntries(), 70000u);
  EXPECT_EQ(end.Zip64End->CentralSize, 5000000u);
  EXPECT_EQ(end.CentralOffset(), 0x123456789ULL);
}

TEST(Locate, AZip64EndRecordThatCannotBeReadKeepsItsDefaults) {
  Zip64EndRecord z;
  // 100 bytes of padding, the 56-byte ZIP64 record without extensible data, the 20-byte locator
  // and the 22-byte end record add up to 198 bytes.
  const size_t size = 100 + 56 + 20 + 22;
  struct Case {
    const char* Label;
    uint64_t LocatorOffset;
  };
  const Case cases[] = {
      {"offset beyond the stream", 1u << 20},
      {"offset far beyond any stream", ~0ULL},
      {"record cut by the end of the stream", size - 10},
  };
  for (const Case& k : cases) {
    TEndCentral end;
    const Bytes archive = Zip64Tail(z, 100, k.LocatorOffset);
    ASSERT_EQ(archive.size(), size);
    ASSERT_TRUE(LocateIn(archive, end)) << k.Label;
    ASSERT_TRUE(end.Zip64End) << k.Label;
    // The ZIP64 record exists but keeps its defaults, and the accessors read it instead of the end
    // record's all-ones fields, so counts and offsets come out zero.
    EXPECT_EQ(end.Zip64End->RecordSize, 44u) << k.Label;
    EXPECT_EQ(end.Zip64End->VersionMadeBy, 45) << k.Label;
    EXPECT_EQ(end.TotalEntries(), 0u) << k.Label;
    EXPECT_EQ(end.CentralOffset(), 0u) << k.Label;
  }
}

TEST(TEndCentral, SettersMoveLargeValuesToTheZip64Record) {
  TEndCentral end;
  end.SetTotalEntries(0xFFFE);
  EXPECT_EQ(end.EntryCount16, 0xFFFE);
  EXPECT_FALSE(end.Zip64End);
  // 0xFFFE fits in 16 bits, but 0xFFFF equals the marker, so it creates the ZIP64 record and the
  // 16-bit field keeps the marker.
  end.SetTotalEntries(0xFFFF);
  EXPECT_EQ(end.EntryCount16, 0xFFFF);
  EXPECT_EQ(end.TotalEntries(), 0xFFFFu);
  end.SetTotalEntries(5);  // also kept in the ZIP64 record once that exists
  EXPECT_EQ(end.EntryCount16, 5);
  EXPECT_EQ(end.Zip64End->TotalEntries, 5u);

  end.SetThisDisk(0x10000);
  EXPECT_EQ(end.ThisDisk16, 0xFFFF);
  EXPECT_EQ(end.ThisDisk(), 0x10000u);
  end.SetCentralOffset(0xFFFFFFFFULL);
  EXPECT_EQ(end.CentralOffset32, 0xFFFFFFFFu);
  EXPECT_EQ(end.CentralOffset(), 0xFFFFFFFFULL);
  end.SetCentralOffset(10);
  EXPECT_EQ(end.CentralOffset(), 10u);

  end.SetComment("abc");
  EXPECT_TRUE(end.HasComment());
  end.Clear();
  EXPECT_FALSE(end.Zip64End);
  EXPECT_EQ(end.CommentLength, 0);
  EXPECT_EQ(end.Comment(), "");
}

// Cuts and byte changes of a ZIP64 tail never crash the search; whatever is
// found, its comment position lies inside the stream.
TEST(Locate, SurvivesEveryCutAndByteChangeOfAZip64Tail) {
  Zip64EndRecord z;
  EndRecord e;
  e.Comment = "c";
  Bytes tail(10, 0);
  Append(tail, z.Build());
  Append(tail, Zip64Locator(10));
  Append(tail, e.Build());
  std::vector<Bytes> variants;
  // Every suffix of the 109-byte tail, down to one byte, then the tail with each byte set in turn
  // to 0x00, 0x50 and 0xFF: 109 + 327 variants.
  for (size_t n = 0; n < tail.size(); ++n) variants.emplace_back(tail.begin() + n, tail.end());
  for (size_t i = 0; i < tail.size(); ++i)
    for (uint8_t v : {0x00, 0x50, 0xFF}) {
      variants.push_back(tail);
      variants.back()[i] = v;
    }
  for (const Bytes& variant : variants) {
    TEndCentral end;
    if (LocateIn(variant, end) && !variant.empty()) {
      // 22 is the smallest comment position, since a comment follows at least the 22-byte fixed
      // record.
      EXPECT_GE(end.CommentPosition, 22);
      EXPECT_LE(end.CommentPosition, static_cast<int64_t>(variant.size()));
    }
  }
}
