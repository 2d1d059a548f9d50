// Entry header reads (central and local), extra-field walk, setters and Assign.
#include <gtest/gtest.h>

#include "tests/zip/RecordBuilder.h"
#include "rtl/CodePages.h"
#include "zip/model/ZipObj.h"

using namespace ziptest;
using zip::TZipHeaderInfo;

namespace {

// Bytes in front of every record, so that "put back" means a non-zero position.
const Bytes kLead(7, 0xEE);

// Returns kLead followed by the record, so the record starts at offset 7.
Bytes WithLead(const Bytes& record) {
  Bytes b = kLead;
  Append(b, record);
  return b;
}

// Reads one central header that follows kLead; the stream is kept for checks.
struct CentralRead {
  // Owns the stream so that tests can check where the read left it.
  std::unique_ptr<rtl::TMemoryStream> Stream;
  TZipHeaderInfo Header;
  bool Ok = false;

  explicit CentralRead(const CentralHeader& h) : CentralRead(h.Build()) {}
  // Starts the read at offset 7, past the lead. ReadCentral takes a pointer that it may replace,
  // so it gets a local copy and Stream keeps the original.
  explicit CentralRead(const Bytes& record) : Stream(StreamOf(WithLead(record))) {
    Stream->SetPosition(static_cast<int64_t>(kLead.size()));
    rtl::TStream* s = Stream.get();
    Ok = Header.ReadCentral(s);
  }
};

}  // namespace

// Fields not set here keep CentralHeader's defaults.
TEST(ReadCentral, FillsTheFieldsAndStopsAtTheExtraField) {
  CentralHeader c;
  c.VersionMadeBy = 0x0314;
  c.Flags = 0x0008;
  c.Method = 0;
  c.DiskStart = 2;
  c.InternalAttributes = 1;
  c.ExternalAttributes = 0x81A40020;
  c.LocalHeaderOffset = 4242;
  c.Name = "Docs/Sub/read.me";
  // A block with 3 data bytes makes a 7-byte extra field: 4 bytes of block header and 3 of data.
  c.Extra = ExtraBlock(0xCAFE, {1, 2, 3});
  c.Comment = "comment";
  CentralRead r(c);
  const TZipHeaderInfo& h = r.Header;

  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(h.VersionMadeBy, 0x0314);
  EXPECT_EQ(h.GeneralFlags, 0x0008);
  // Flags 0x0008 alone is enough for HasDataDescriptor to report true.
  EXPECT_TRUE(h.HasDataDescriptor());
  EXPECT_EQ(h.CompressionMethod, 0);
  EXPECT_EQ(h.FileDateTime, 0x5A8B6C21u);
  EXPECT_EQ(h.Crc32, 0x12345678u);
  EXPECT_EQ(h.CompressedSize(), 100u);
  EXPECT_EQ(h.UncompressedSize(), 200u);
  EXPECT_EQ(h.DiskStart(), 2u);
  EXPECT_EQ(h.ExternalAttributes, 0x81A40020u);
  EXPECT_EQ(h.LocalHeaderOffset(), 4242u);
  // The forward slashes of the stored name come back as backslashes, split into directory and file
  // name.
  EXPECT_EQ(h.DirName(), "Docs\\Sub\\");
  EXPECT_EQ(h.FileName(), "read.me");
  EXPECT_EQ(h.NameLength, 16);
  EXPECT_EQ(h.CentralExtraLength, 7);
  EXPECT_EQ(h.LocalExtraLength, 0);
  EXPECT_EQ(h.CommentLength, 7);
  // The comment's length is taken but its text is not read, so Comment() stays empty.
  EXPECT_TRUE(h.Comment().empty());
  // CentralHeaderOffset is the stream position where the record began, which is 7, after the lead.
  EXPECT_EQ(h.CentralHeaderOffset, 7);
  // The read stops right after the name: 7 lead bytes, 46 fixed bytes and 16 name bytes. The extra
  // field and the comment stay in the stream.
  EXPECT_EQ(r.Stream->Position(), 7 + 46 + 16);
  EXPECT_FALSE(h.Zip64Values);
}

TEST(ReadCentral, FolderEntryHasEmptyFileName) {
  CentralHeader c;
  c.Name = "Docs/Sub/";
  CentralRead r(c);
  ASSERT_TRUE(r.Ok);
  // A stored name that ends in a slash is a folder, so all of it is the directory and the file
  // name is empty.
  EXPECT_EQ(r.Header.DirName(), "Docs\\Sub\\");
  EXPECT_EQ(r.Header.FileName(), "");
}

// --- ZIP64 values ---------------------------------------------------------

struct Zip64Case {
  const char* Label;
  // Each marker flag sets its field to all ones (0xFFFFFFFF, or 0xFFFF for the disk). Unmarked
  // fields get 200, 100, 300 and 1.
  bool UncompressedMarker, CompressedMarker, OffsetMarker, DiskMarker;
  Bytes Extra;
  uint64_t Uncompressed, Compressed, Offset;
  uint32_t Disk;
};

class Zip64Values : public testing::TestWithParam<Zip64Case> {};

TEST_P(Zip64Values, ResolveOnlyTheMarkedFields) {
  const Zip64Case& k = GetParam();
  CentralHeader c;
  // Only fields that hold the marker take a ZIP64 value, in the order uncompressed, compressed,
  // offset, disk, with each marked field taking the next value. With only the offset marked, the
  // block's first value, kBig3, becomes the offset.
  c.UncompressedSize = k.UncompressedMarker ? 0xFFFFFFFF : 200;
  c.CompressedSize = k.CompressedMarker ? 0xFFFFFFFF : 100;
  c.LocalHeaderOffset = k.OffsetMarker ? 0xFFFFFFFF : 300;
  c.DiskStart = k.DiskMarker ? 0xFFFF : 1;
  c.Extra = k.Extra;
  CentralRead r(c);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Header.UncompressedSize(), k.Uncompressed);
  EXPECT_EQ(r.Header.CompressedSize(), k.Compressed);
  EXPECT_EQ(r.Header.LocalHeaderOffset(), k.Offset);
  EXPECT_EQ(r.Header.DiskStart(), k.Disk);
}

// Each value is above 32 bits and differs from the others, so a result can only come from the
// ZIP64 block and shows which slot it came from.
const uint64_t kBig1 = 0x100000001ULL, kBig2 = 0x200000002ULL, kBig3 = 0x300000003ULL;

// Without markers the block is ignored entirely. The disk value comes from the block only when the
// disk field holds 0xFFFF. Markers with no block stay at 0xFFFFFFFF. A one-value block that two
// fields ask for gives the second field 0.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Zip64Values,
    testing::Values(Zip64Case{"NoMarkersIgnoreTheBlock", false, false, false, false,
                              Zip64Block({kBig1, kBig2, kBig3}, true, 9), 200, 100, 300, 1},
                    Zip64Case{"OffsetOnlyTakesTheFirstValue", false, false, true, false,
                              Zip64Block({kBig3}), 200, 100, kBig3, 1},
                    Zip64Case{"AllFourInOrder", true, true, true, true,
                              Zip64Block({kBig1, kBig2, kBig3}, true, 70000), kBig1, kBig2, kBig3,
                              70000},
                    Zip64Case{"DiskValueNeedsTheDiskMarker", false, false, false, true,
                              Zip64Block({}, true, 123456), 200, 100, 300, 123456},
                    Zip64Case{"MarkersWithoutBlockStayMarkers",
                              true,
                              true,
                              false,
                              false,
                              {},
                              0xFFFFFFFF,
                              0xFFFFFFFF,
                              300,
                              1},
                    // The block holds one value but two are asked for: the second is not
                    // made up from the bytes of the following block.
                    Zip64Case{"ShortBlockTakesWhatItHolds", true, true, false, false,
                              [] {
                                // The block after it has non-zero data, so a value read past the
                                // ZIP64 block could not come out as 0.
                                Bytes e = Zip64Block({kBig1});
                                Append(e, ExtraBlock(0xCAFE, {1, 2, 3, 4, 5, 6, 7, 8}));
                                return e;
                              }(),
                              kBig1, 0, 300, 1}),
    [](const testing::TestParamInfo<Zip64Case>& i) { return i.param.Label; });

TEST(WalkExtraField, WalksOnAfterALongerZip64BlockAndOverUnknownOrEmptyBlocks) {
  CentralHeader c;
  // Only the compressed size holds the marker, so it takes kBig1. The walk then steps over the
  // block's two other values, using the block's own length, to reach the blocks after it.
  c.CompressedSize = 0xFFFFFFFF;
  c.Method = 99;
  c.Flags = 0x0001;
  c.Extra = Zip64Block({kBig1, kBig2, kBig3});  // two values more than asked for
  Append(c.Extra, ExtraBlock(0xCAFE, {}));      // unknown and empty: 4 bytes
  // An unknown block with 32 data bytes is also skipped by its length.
  Append(c.Extra, ExtraBlock(0x000A, Bytes(32, 0x11)));
  Append(c.Extra, AesBlockBytes(3, 8));
  // The AES strength and the new name come from the last two blocks, so they show that every
  // earlier block length was followed.
  Append(c.Extra, UnicodePathBlock("new/\xC3\xA9.txt"));
  CentralRead r(c);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Header.CompressedSize(), kBig1);
  EXPECT_EQ(r.Header.AesStrength, 3);
  EXPECT_EQ(r.Header.DirName(), "new\\");
  EXPECT_EQ(r.Header.FileName(), rtl::CodePointToAnsi(0xE9) + ".txt");
  // Even after walking the extra field, the stream is left right after the name.
  EXPECT_EQ(r.Stream->Position(), 7 + 46 + static_cast<int64_t>(c.Name.size()));
}

// --- Unicode path and AES blocks -----------------------------------------------

TEST(UnicodePathBlock, ReplacesTheHeaderNameWithoutCheckingItsCrc) {
  CentralHeader c;
  c.Name = "old/name.txt";
  c.Extra = UnicodePathBlock("Dati/\xF0\x9F\x98\x80.txt");
  CentralRead r(c);
  ASSERT_TRUE(r.Ok);
  // The block's UTF-8 path replaces "old/name.txt" and is split and converted to backslashes like
  // a stored name.
  EXPECT_EQ(r.Header.DirName(), "Dati\\");
  EXPECT_EQ(r.Header.FileName(), rtl::CodePointToAnsi(0x1F600) + ".txt");
}

TEST(UnicodePathBlock, UnusableBlocksLeaveTheHeaderName) {
  // A path block is skipped and the stored name stays when its UTF-8 is malformed, its data has
  // fewer than 5 bytes, its path is empty or it has no data at all.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"malformed UTF-8", UnicodePathBlock("bad\xC3")},
      {"data size below 5", ExtraBlock(0x7075, {1, 2, 3})},
      {"empty path", UnicodePathBlock("")},
      {"empty block", ExtraBlock(0x7075, {})},
  };
  for (const auto& [label, extra] : cases) {
    CentralHeader c;
    c.Name = "keep/me.txt";
    c.Extra = extra;
    CentralRead r(c);
    ASSERT_TRUE(r.Ok) << label;
    EXPECT_EQ(r.Header.DirName() + r.Header.FileName(), "keep\\me.txt") << label;
  }
}

// Every method-99 entry is an AES entry; strength 0 marks the ones that
// cannot be deciphered.
TEST(AesBlock, Method99TakesTheActualMethodAndStrength) {
  struct Case {
    const char* Label;
    Bytes Extra;
    uint16_t Method;
    uint8_t Strength;
  };
  // For method 99 the block's actual method replaces 99. Strengths 1 to 3 are kept, and any other
  // byte gives 0. A block with fewer than 7 data bytes is ignored, and so is a missing block: both
  // leave method 0 and strength 0. Yet in every case AesBlock exists and the entry still counts as
  // an encrypted AES entry.
  const Case cases[] = {
      {"AES-256 deflated", AesBlockBytes(3, 8), 8, 3},
      {"AES-192 deflated", AesBlockBytes(2, 8), 8, 2},
      {"AES-128 stored", AesBlockBytes(1, 0), 0, 1},
      {"no block: defaults", {}, 0, 0},
      {"strength byte 0", AesBlockBytes(0, 8), 8, 0},
      {"strength outside the table", AesBlockBytes(7, 8), 8, 0},
      {"strength 4", AesBlockBytes(4, 8), 8, 0},
      {"strength 255", AesBlockBytes(255, 8), 8, 0},
      {"block shorter than 7 bytes is ignored", ExtraBlock(0x9901, {2, 0, 0x41, 0x45, 3}), 0, 0},
  };
  for (const Case& k : cases) {
    CentralHeader c;
    c.Method = 99;
    c.Flags = 0x0001;
    c.Extra = k.Extra;
    CentralRead r(c);
    ASSERT_TRUE(r.Ok) << k.Label;
    EXPECT_EQ(r.Header.CompressionMethod, k.Method) << k.Label;
    EXPECT_EQ(r.Header.EffectiveMethod(), k.Method) << k.Label;
    EXPECT_EQ(r.Header.AesStrength, k.Strength) << k.Label;
    EXPECT_TRUE(r.Header.IsEncrypted()) << k.Label;
    ASSERT_TRUE(r.Header.AesBlock) << k.Label;
    EXPECT_TRUE(r.Header.IsAesEntry()) << k.Label;
  }
}

// An AES block on an entry of another method: ignored on a plain entry; on
// a traditionally encrypted one it makes an AES entry without a strength,
// which is refused rather than deciphered with the wrong cipher.
TEST(AesBlock, OnAnEntryOfAnotherMethod) {
  // With method 8 the block neither changes the method nor gives a strength. IsAesEntry follows
  // the encryption flag, bit 0.
  for (const uint16_t flags : {0x0000, 0x0001}) {
    CentralHeader c;
    c.Method = 8;
    c.Flags = flags;
    c.Extra = AesBlockBytes(3, 8);
    CentralRead r(c);
    ASSERT_TRUE(r.Ok) << flags;
    EXPECT_EQ(r.Header.EffectiveMethod(), 8) << flags;
    EXPECT_EQ(r.Header.AesStrength, 0) << flags;
    EXPECT_EQ(r.Header.IsAesEntry(), flags != 0) << flags;
  }
}

// A local read takes the strength, which a rebuilt directory needs to
// decipher the entry, but leaves method 99 to EffectiveMethod.
TEST(AesBlock, KeptWholeAndOnlyItsStrengthTakenByALocalRead) {
  LocalHeader l;
  l.Method = 99;
  l.Flags = 0x0001;
  // The third argument shows up below as VendorVersion 2.
  l.Extra = AesBlockBytes(2, 8, 2);
  auto s = StreamOf(l.Build());
  TZipHeaderInfo h;
  ASSERT_TRUE(h.ReadLocal(*s));
  // The local read keeps the stored 99, and EffectiveMethod answers 8 from the block's
  // ActualMethod.
  EXPECT_EQ(h.CompressionMethod, 99);
  EXPECT_EQ(h.EffectiveMethod(), 8);
  EXPECT_EQ(h.AesStrength, 2);
  EXPECT_TRUE(h.IsAesEntry());
  ASSERT_TRUE(h.AesBlock);
  EXPECT_EQ(h.AesBlock->HeaderId, 0x9901);
  EXPECT_EQ(h.AesBlock->DataSize, 7);
  EXPECT_EQ(h.AesBlock->VendorVersion, 2);
  EXPECT_EQ(h.AesBlock->VendorId, 0x4541);
  EXPECT_EQ(h.AesBlock->Strength, 2);
  EXPECT_EQ(h.AesBlock->ActualMethod, 8);
}

// --- Extra fields that end inside a block -----------------------------------

// The record's comment stands right after the extra field; it is filled with
// bytes that would give a value away if the walk read past the field.
TEST(WalkExtraField, NeverReadsPastTheEndOfTheField) {
  struct Case {
    const char* Label;
    Bytes Extra;  // the field, whose last block claims more than the field holds
  };
  // Both sizes are marked, so the uncompressed size would take the first value and the compressed
  // size the second, of which only 4 of 8 bytes remain after the cut.
  Bytes zip64Cut = Zip64Block({kBig1, kBig2});
  zip64Cut.resize(4 + 12);  // compressed size half inside the field
  // Nine bytes keep the 4-byte block header and 5 data bytes, fewer than the 7 an AES block needs.
  Bytes aesCut = AesBlockBytes(3, 8);
  aesCut.resize(9);
  Bytes unicodeCut = UnicodePathBlock("other/name.txt");
  unicodeCut.resize(12);
  // The last case holds only 3 bytes, too few even for a 4-byte block header.
  const Case cases[] = {
      {"ZIP64 value cut", zip64Cut},
      {"AES block cut", aesCut},
      {"Unicode path cut", unicodeCut},
      {"block header cut", {0x01, 0x00, 0x10}},
  };
  for (const Case& k : cases) {
    CentralHeader c;
    c.UncompressedSize = 0xFFFFFFFF;
    c.CompressedSize = 0xFFFFFFFF;
    c.Method = 99;
    c.Name = "keep.txt";
    c.Extra = k.Extra;
    c.Comment = std::string(40, '\x07');  // would read as method 0x0707, sizes 0x0707...
    CentralRead r(c);
    ASSERT_TRUE(r.Ok) << k.Label;
    const TZipHeaderInfo& h = r.Header;
    EXPECT_EQ(h.FileName(), "keep.txt") << k.Label;
    // A value read past the field would show the comment bytes as 0x0707 in its low 16 bits.
    EXPECT_NE(h.CompressedSize() & 0xFFFF, 0x0707u) << k.Label;
    // Method 99 gives every case an AesBlock, and ActualMethod 0 shows it kept its defaults.
    EXPECT_EQ(h.AesBlock->ActualMethod, 0) << k.Label;  // the defaults, nothing read
    // 7 + 46 + 8 counts the lead, the fixed part and the 8-byte name "keep.txt".
    EXPECT_EQ(r.Stream->Position(), 7 + 46 + 8) << k.Label;
  }
}

TEST(WalkExtraField, AFieldCutByTheEndOfTheStreamTakesNothingFromMissingBytes) {
  CentralHeader c;
  c.CompressedSize = 0xFFFFFFFF;
  c.Extra = Zip64Block({kBig1});
  Bytes record = c.Build();
  record.resize(record.size() - 4);  // the stream ends inside the value
  CentralRead r(record);
  ASSERT_TRUE(r.Ok);
  // The fixed part and the name are complete, so the read succeeds, but the half value is not
  // taken and the size keeps the marker.
  EXPECT_EQ(r.Header.CompressedSize(), 0xFFFFFFFFu);
}

// --- ReadLocal --------------------------------------------------------------

TEST(ReadLocal, FillsTheFieldsAndTakesItsOwnPositionAsOffset) {
  LocalHeader l;
  l.Flags = 0x0808;
  l.Method = 6;
  // Both sizes are marked, and the block lists kBig2 first, so kBig2 becomes the uncompressed size
  // and kBig1 the compressed size.
  l.CompressedSize = 0xFFFFFFFF;
  l.UncompressedSize = 0xFFFFFFFF;
  l.Name = "a/b.bin";
  l.Extra = Zip64Block({kBig2, kBig1});
  auto s = StreamOf(WithLead(l.Build()));
  s->SetPosition(7);
  TZipHeaderInfo h;
  h.CentralExtraLength = 33;  // left alone by a local read
  // A local read takes LocalHeaderOffset from the stream position 7, sets VersionMadeBy,
  // CentralHeaderOffset and ExternalAttributes to 0 although a new header starts at 45 and 0x20,
  // and leaves CentralExtraLength alone.
  ASSERT_TRUE(h.ReadLocal(*s));
  EXPECT_EQ(h.VersionMadeBy, 0);
  EXPECT_EQ(h.GeneralFlags, 0x0808);
  EXPECT_EQ(h.CompressionMethod, 6);
  EXPECT_EQ(h.UncompressedSize(), kBig2);
  EXPECT_EQ(h.CompressedSize(), kBig1);
  EXPECT_EQ(h.LocalHeaderOffset(), 7u);
  EXPECT_EQ(h.CentralHeaderOffset, 0);
  EXPECT_EQ(h.ExternalAttributes, 0u);
  // 20 bytes are a 4-byte block header and two 8-byte values.
  EXPECT_EQ(h.LocalExtraLength, 20);
  EXPECT_EQ(h.CentralExtraLength, 33);
  EXPECT_EQ(h.DirName(), "a\\");
  EXPECT_EQ(h.FileName(), "b.bin");
  // 30 fixed bytes plus the 7-byte name "a/b.bin", so here too the read stops before the extra
  // field.
  EXPECT_EQ(s->Position(), 7 + 30 + 7);
}

// --- Bad input ----------------------------------------------------------------

TEST(RecordReaders, ReturnFalseAndPutTheStreamBackOnDamagedRecords) {
  CentralHeader c;
  LocalHeader l;
  const Bytes central = c.Build(), local = l.Build();
  auto cut = [](Bytes b, size_t n) {
    b.resize(n);
    return b;
  };
  auto withByte = [](Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  struct Case {
    const char* Label;
    bool Central;
    Bytes Record;
  };
  // The cases cover an empty stream, cuts inside the signature, the fixed part (45 of 46 and 29 of
  // 30 bytes) and the name, a changed signature byte, the other kind of record, and all zeros.
  const Case cases[] = {
      {"central: nothing", true, {}},
      {"central: part of the signature", true, cut(central, 3)},
      {"central: fixed part cut", true, cut(central, 45)},
      {"central: name cut", true, cut(central, 46 + 5)},
      {"central: wrong signature", true, withByte(central, 3, 0x03)},
      {"central: a local header", true, local},
      {"central: zero bytes", true, Bytes(64, 0)},
      {"local: nothing", false, {}},
      {"local: fixed part cut", false, cut(local, 29)},
      {"local: name cut", false, cut(local, 30 + 11)},
      {"local: a central header", false, central},
      {"local: wrong signature", false, withByte(local, 0, 0x51)},
  };
  for (const Case& k : cases) {
    auto s = StreamOf(WithLead(k.Record));
    s->SetPosition(7);
    TZipHeaderInfo h;
    h.SetFileName("untouched");
    rtl::TStream* stream = s.get();
    const bool ok = k.Central ? h.ReadCentral(stream) : h.ReadLocal(*s);
    EXPECT_FALSE(ok) << k.Label;
    // A failed read must leave the stream at 7 and the header's name as it was set before the
    // read.
    EXPECT_EQ(s->Position(), 7) << k.Label;
    EXPECT_EQ(h.FileName(), "untouched") << k.Label;
  }
}

// --- A central header split over two disks ----------------------------------

TEST(ReadCentral, HeaderCutByTheEndOfADiskCompletesOnTheNext) {
  CentralHeader c;
  c.Name = "split/entry.txt";
  const Bytes record = c.Build();
  // Cuts at 0, inside the signature and inside the fixed part. Each time the first stream runs
  // out, the callback runs once and switches the stream, and the read goes on from the start of
  // the second stream.
  for (size_t cutAt : {0u, 2u, 4u, 20u, 45u}) {
    auto first = StreamOf(Bytes(record.begin(), record.begin() + cutAt));
    auto second = StreamOf(Bytes(record.begin() + cutAt, record.end()));
    rtl::TStream* stream = first.get();
    int calls = 0;
    TZipHeaderInfo h;
    // The callback gets the header being read and the stream pointer by reference. Assigning the
    // pointer moves the read to the next disk, and the caller's variable sees the change.
    ASSERT_TRUE(h.ReadCentral(stream, [&](TZipHeaderInfo& header, rtl::TStream*& s) {
      EXPECT_EQ(&header, &h);
      s = second.get();
      ++calls;
    })) << cutAt;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stream, second.get());
    EXPECT_EQ(h.DirName() + h.FileName(), "split\\entry.txt") << cutAt;
  }
}

TEST(ReadCentral, HeaderStillShortOnTheNextDiskPutsThatDiskBackToItsStart) {
  const Bytes record = CentralHeader().Build();
  auto first = StreamOf(Bytes(record.begin(), record.begin() + 20));
  auto second = StreamOf(Bytes(record.begin() + 20, record.begin() + 30));
  rtl::TStream* stream = first.get();
  TZipHeaderInfo h;
  // The second disk holds only 10 more bytes, 30 in all and still short of 46, so the read fails.
  // The pointer stays on the second disk, rewound to 0.
  EXPECT_FALSE(h.ReadCentral(stream, [&](TZipHeaderInfo&, rtl::TStream*& s) { s = second.get(); }));
  EXPECT_EQ(stream, second.get());
  EXPECT_EQ(second->Position(), 0);
}

TEST(ReadCentral, NoDiskChangeForOtherBytesOrWithoutTheCallback) {
  CentralHeader c;
  Bytes notAHeader = c.Build();
  // Changing a signature byte means these bytes are not a central header, so the read fails
  // without calling the callback.
  notAHeader[2] = 0x05;
  notAHeader.resize(30);
  auto s = StreamOf(notAHeader);
  rtl::TStream* stream = s.get();
  TZipHeaderInfo h;
  EXPECT_FALSE(h.ReadCentral(stream, [](TZipHeaderInfo&, rtl::TStream*&) { FAIL(); }));

  Bytes cutHeader = c.Build();
  cutHeader.resize(30);
  auto t = StreamOf(cutHeader);
  stream = t.get();
  // A real but cut header with no callback fails and rewinds to 0.
  EXPECT_FALSE(h.ReadCentral(stream));
  EXPECT_EQ(t->Position(), 0);
}

// --- Names through the reads -------------------------------------------------

TEST(ReadCentral, NameMadeEmptyKeepsTheStoredLengthOnAFreshHeader) {
  CentralHeader c;
  c.Flags = zip::FlagUtf8Name;
  // The trailing lead byte makes the UTF-8 name invalid, so the decoded name is empty while
  // NameLength keeps the 4 stored bytes.
  c.Name = "bad\xC3";
  CentralRead r(c);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Header.FileName(), "");
  EXPECT_EQ(r.Header.DirName(), "");
  EXPECT_EQ(r.Header.NameLength, 4);
}

TEST(ReadCentral, DecodesTheNameWithTheRecordsOwnFlagsAndHost) {
  // OEM conversion would turn these UTF-8 bytes into two box-drawing letters;
  // the UTF-8 flag or an NTFS-like host byte of the record must prevent it.
  struct Case {
    uint16_t Flags, VersionMadeBy;
  };
  // One case sets the UTF-8 flag with VersionMadeBy 20, which is host 0. The other has no flag and
  // host byte 0x0B. In both, the bytes decode as UTF-8 although the header asks for oemFlexible.
  for (const Case& k : {Case{zip::FlagUtf8Name, 20}, Case{0, 0x0B14}}) {
    CentralHeader c;
    c.Flags = k.Flags;
    c.VersionMadeBy = k.VersionMadeBy;
    c.Name = "caf\xC3\xA9";
    TZipHeaderInfo h;
    h.OEMConvert = zip::oemFlexible;
    auto s = StreamOf(c.Build());
    rtl::TStream* stream = s.get();
    ASSERT_TRUE(h.ReadCentral(stream));
    EXPECT_EQ(h.FileName(), std::string("caf") + rtl::CodePointToAnsi(0xE9)) << k.Flags;
  }
}

// --- Setters and Assign ----------------------------------------------------------

TEST(TZipHeaderInfo, DefaultsAfterConstruction) {
  TZipHeaderInfo h;
  EXPECT_EQ(h.VersionMadeBy, 45);
  EXPECT_EQ(h.VersionNeeded, 20);
  EXPECT_EQ(h.CompressionMethod, 8);
  EXPECT_EQ(h.Crc32, 0xFFFFFFFFu);
  EXPECT_EQ(h.InternalAttributes, 1);
  EXPECT_EQ(h.ExternalAttributes, 0x20u);
  EXPECT_EQ(h.OEMConvert, zip::oemNever);
  EXPECT_FALSE(h.Zip64Values);
  EXPECT_FALSE(h.AesBlock);
}

TEST(TZipHeaderInfo, LargeValuesMoveToZip64Values) {
  TZipHeaderInfo h;
  // 0xFFFFFFFE still fits in the 32-bit field. 0xFFFFFFFF is the marker itself, so
  // CompressedSize32 becomes the marker and CompressedSize still reports the full value.
  h.SetCompressedSize(0xFFFFFFFEULL);
  EXPECT_EQ(h.CompressedSize32, 0xFFFFFFFEu);
  EXPECT_FALSE(h.Zip64Values);
  h.SetCompressedSize(0xFFFFFFFFULL);
  EXPECT_EQ(h.CompressedSize32, 0xFFFFFFFFu);
  EXPECT_EQ(h.CompressedSize(), 0xFFFFFFFFULL);
  h.SetLocalHeaderOffset(kBig3);
  EXPECT_EQ(h.LocalHeaderOffset32, 0xFFFFFFFFu);
  EXPECT_EQ(h.LocalHeaderOffset(), kBig3);
  // Going back to a small offset makes the 32-bit value count again.
  h.SetLocalHeaderOffset(12);
  EXPECT_EQ(h.LocalHeaderOffset(), 12u);
}

TEST(TZipHeaderInfo, NameSettersKeepNameLength) {
  TZipHeaderInfo h;
  // SetDirName adds the missing trailing backslash, and NameLength is the directory plus the file
  // name: 5, then 5 + 7 = 12.
  h.SetDirName("docs");
  EXPECT_EQ(h.DirName(), "docs\\");
  EXPECT_EQ(h.NameLength, 5);
  h.SetFileName("read.me");
  EXPECT_EQ(h.NameLength, 12);
  // Setting a name equal to the current one does not recompute NameLength, so the hand-set 99
  // survives.
  h.NameLength = 99;
  h.SetFileName("read.me");  // unchanged: the length is left alone
  h.SetDirName("docs\\");
  EXPECT_EQ(h.NameLength, 99);
  h.SetComment("note");
  EXPECT_TRUE(h.HasComment());
  EXPECT_EQ(h.CommentLength, 4);
}

TEST(TZipHeaderInfo, AssignCopiesAnEntryButNotTheConversionSetting) {
  CentralHeader c;
  c.Method = 99;
  c.Flags = 1;
  c.CompressedSize = 0xFFFFFFFF;
  c.Extra = Zip64Block({kBig2});
  Append(c.Extra, AesBlockBytes(1, 8));
  c.Comment = "x";
  CentralRead r(c);
  ASSERT_TRUE(r.Ok);
  // The read leaves the comment text empty, so it is set by hand.
  r.Header.SetComment("x");
  r.Header.Matched = true;

  TZipHeaderInfo work;
  work.OEMConvert = zip::oemFlexible;
  // Assign copies sizes, ZIP64 values, AES data, names, offsets, the comment and Matched, but the
  // target keeps its own OEMConvert.
  work.Assign(r.Header);
  EXPECT_EQ(work.CompressedSize(), kBig2);
  EXPECT_EQ(work.EffectiveMethod(), 8);
  EXPECT_EQ(work.AesStrength, 1);
  EXPECT_EQ(work.DirName(), "dir\\");
  EXPECT_EQ(work.FileName(), "file.txt");
  EXPECT_EQ(work.CentralHeaderOffset, 7);
  EXPECT_EQ(work.Comment(), "x");
  EXPECT_TRUE(work.Matched);
  EXPECT_EQ(work.OEMConvert, zip::oemFlexible);
  ASSERT_TRUE(work.AesBlock);
  // The AES block is a separate copy, not shared with the source.
  EXPECT_NE(work.AesBlock.get(), r.Header.AesBlock.get());

  // The next entry has a size marker but no ZIP64 block: no value of the
  // previous entry may show through.
  TZipHeaderInfo next;
  // next holds the marker without Zip64Values, so the target must drop the ZIP64 value from the
  // first Assign and report the marker.
  next.CompressedSize32 = 0xFFFFFFFF;
  work.Assign(next);
  EXPECT_EQ(work.CompressedSize(), 0xFFFFFFFFu);
  EXPECT_FALSE(work.AesBlock);
  EXPECT_EQ(work.Comment(), "");
}

TEST(TZipHeaderInfo, AssignRefusesOtherClasses) {
  TZipHeaderInfo h;
  zip::TEndCentral end;
  // Assign from a TEndCentral raises EConvertError instead of copying anything.
  EXPECT_THROW(h.Assign(end), rtl::EConvertError);
}

// Every cut and many single-byte changes of records full of extra blocks:
// a read either succeeds and stops at the extra field, or fails and puts the
// stream back. Run under the sanitizers this also shows no read past a buffer.
TEST(RecordReaders, SurviveEveryCutAndByteChange) {
  // The extra field holds a ZIP64 block with a disk value, an AES block, a Unicode path block and
  // an empty unknown block. Every size, offset and disk field holds its marker, so each value
  // would be read.
  Bytes extra = Zip64Block({kBig1, kBig2, kBig3}, true, 5);
  Append(extra, AesBlockBytes(3, 8));
  Append(extra, UnicodePathBlock("u/\xC3\xA9"));
  Append(extra, ExtraBlock(0xCAFE, {}));
  CentralHeader c;
  c.UncompressedSize = c.CompressedSize = c.LocalHeaderOffset = 0xFFFFFFFF;
  c.DiskStart = 0xFFFF;
  c.Method = 99;
  c.Extra = extra;
  c.Comment = "zz";
  LocalHeader l;
  l.UncompressedSize = l.CompressedSize = 0xFFFFFFFF;
  l.Extra = extra;

  for (const bool central : {true, false}) {
    const Bytes record = central ? c.Build() : l.Build();
    // The fixed part is 46 or 30 bytes, and the name length is a little-endian 16-bit field at
    // offset 28 or 26.
    const size_t fixed = central ? 46 : 30, nameAt = central ? 28 : 26;
    std::vector<Bytes> variants;
    // Every prefix of the record, from 0 bytes to one byte short of the whole.
    for (size_t n = 0; n < record.size(); ++n)
      variants.emplace_back(record.begin(), record.begin() + n);
    // Each byte in turn is set to 0x00, 0x7F, 0x80 and 0xFF.
    for (size_t i = 0; i < record.size(); ++i)
      for (uint8_t v : {0x00, 0x7F, 0x80, 0xFF}) {
        variants.push_back(record);
        variants.back()[i] = v;
      }
    for (const Bytes& variant : variants) {
      auto s = StreamOf(WithLead(variant));
      s->SetPosition(7);
      TZipHeaderInfo h;
      h.OEMConvert = zip::oemFlexible;
      rtl::TStream* stream = s.get();
      const bool ok = central ? h.ReadCentral(stream) : h.ReadLocal(*s);
      // On success the stream stands after the name, at 7 + fixed part + the name length the
      // variant itself states. On failure it is back at 7.
      const int64_t expected =
          ok ? 7 + static_cast<int64_t>(fixed) + (variant[nameAt] | variant[nameAt + 1] << 8) : 7;
      ASSERT_EQ(s->Position(), expected)
          << (central ? "central" : "local") << " size " << variant.size();
    }
  }
}
