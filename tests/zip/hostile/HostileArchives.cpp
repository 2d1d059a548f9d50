/*
 * Builds the hostile archives that the engine tests extract, as byte strings. Each one starts from
 * a well-formed archive made by BuildZip, or from hand-made local headers, and then patches fields
 * at fixed ZIP offsets or splices records in or out. A few private helpers add extra fields, pack
 * codes and write streamed headers for the public builders. Offsets inside a central header or end
 * record count from that record's start, so a builder either adds them to a position in the whole
 * archive or patches a copied slice. Catalogue runs every builder and pairs each result with its
 * label.
 */
#include "HostileArchives.h"

#include "tests/zip/engine/EngineTestSupport.h"

namespace hostile {

using enginetest::BuildZip;
using enginetest::TBuiltZip;
using enginetest::TTestEntry;
using ziptest::PatchLE16;
using ziptest::PatchLE32;

namespace {

// Offsets inside a central header.
constexpr size_t CentralCompressedSize = 20;
constexpr size_t CentralUncompressedSize = 24;
constexpr size_t CentralExtraLength = 30;
constexpr size_t CentralLocalOffset = 42;
// Offsets inside the end record.
constexpr size_t EndCentralSize = 12;
constexpr size_t EndCentralOffset = 16;

// Rebuilds an archive of one entry with an extra field in its central header;
// the end record follows the enlarged directory.
std::string WithCentralExtra(const TTestEntry& entry, const std::string& extra,
                             const std::string& prefixBeforeEnd = "") {
  // The extra is appended after the whole directory slice, so it lands in the header's extra field
  // only while the archive holds a single entry whose header ends at its name. The end record's
  // directory offset stays right because the directory does not move; only its size is patched.
  TBuiltZip z = BuildZip({entry});
  std::string central = z.Bytes.substr(z.CentralStart, z.EndStart - z.CentralStart);
  PatchLE16(central, CentralExtraLength, static_cast<uint32_t>(extra.size()));
  central += extra;
  std::string out = z.Bytes.substr(0, z.CentralStart) + central + prefixBeforeEnd;
  std::string end = z.Bytes.substr(z.EndStart);
  PatchLE32(end, EndCentralSize, static_cast<uint32_t>(central.size()));
  return out + end;
}

// Codes of the given width packed least significant bit first.
std::string PackCodes(const std::vector<uint32_t>& codes, int width) {
  // Worked example at width 9 with codes 65 and 300: 65 fills 9 bits, so byte 65 is emitted and 1
  // bit stays pending. 300 is then shifted left by 1 to give 600 over 10 bits, so byte 88 is
  // emitted and 2 bits (value 2) wait for the next code or the final flush.
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (uint32_t c : codes) {
    buffer |= c << bits;
    bits += width;
    while (bits >= 8) {
      out += static_cast<char>(buffer & 0xFF);
      buffer >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out += static_cast<char>(buffer & 0xFF);
  return out;
}

// An imploded entry (4 KiB window, two trees) whose length tree is 64 codes
// of one length; the distance tree and data never matter.
std::string ImplodedWithLengthTree(uint8_t codeLengthMinusOne) {
  // Worked numbers for the two trees: 64 codes of 1 bit would use 64 × 1/2 = 32 times the code
  // space, while 64 codes of 16 bits use only 64/65536 of it, so neither forms a complete code.
  std::string tree;
  tree += static_cast<char>(3);  // four run bytes follow
  for (int i = 0; i < 4; ++i) tree += static_cast<char>(0xF0 | codeLengthMinusOne);  // 16 each
  const std::string data = tree + tree + std::string(64, '\x55');
  TTestEntry e("imploded.txt", data, 6);
  // The declared size and CRC are fixed values, so whatever the decoder produces cannot pass the
  // check.
  e.USize = 1000;
  e.Crc = 0x12345678;
  return BuildZip({e}).Bytes;
}

// A streamed local header (sizes and CRC left to a descriptor) and the data.
std::string StreamedEntry(const std::string& name, const std::string& data, uint16_t flags) {
  // Setting 0x0008 (the data-descriptor bit) leaves the zero CRC and sizes to a descriptor, which
  // the caller appends or leaves out. Method 0 means the data is stored.
  return ziptest::LocalHeader{.Flags = static_cast<uint16_t>(flags | 0x0008),
                              .Method = 0,
                              .DosDateTime = 0x52645000,
                              .Crc = 0,
                              .CompressedSize = 0,
                              .UncompressedSize = 0,
                              .Name = name}
             .Build<std::string>() +
         data;
}

std::string SignedDescriptor(const std::string& data) {
  // This is zlib's CRC-32 started from 0. Both sizes equal the data length because StreamedEntry
  // stores the data uncompressed.
  const auto crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return ziptest::DataDescriptor<std::string>(crc, data.size(), data.size());
}

std::string AesEntry(const std::string& fieldData) {
  // Method 99 with ID 0x9901 is the AES extra field. The field bytes come from the caller, so each
  // builder decides how that field is damaged.
  TTestEntry e("secret.txt", std::string(40, '\x33'), 99, 1);
  return WithCentralExtra(e, ziptest::ExtraBlock<std::string>(0x9901, fieldData));
}

}  // namespace

std::string OneEntryNamed(const std::string& name, uint16_t flags) {
  // Flags pass into the entry unchanged; for example, 0x0800 marks the name as UTF-8.
  return BuildZip({TTestEntry(name, "x", 0, flags)}).Bytes;
}

std::string HugeDeclaredSize() {
  TTestEntry e("huge.bin", "small");
  // 0xFFFFFFF0 stays below the ZIP64 marker 0xFFFFFFFF, so it is taken as a real 32-bit size
  // against 5 bytes of data.
  e.USize = 0xFFFFFFF0u;
  return BuildZip({e}).Bytes;
}

std::string HugeDeclaredSizeDeflated() {
  TTestEntry e("huge.bin", "small", 8);
  e.USize = 0xFFFFFFF0u;
  return BuildZip({e}).Bytes;
}

std::string OverlappingEntries() {
  TBuiltZip z = BuildZip({TTestEntry("first.txt", "one"), TTestEntry("second.txt", "two")});
  // Offset 0 is the first entry's local header, so both central headers point there.
  PatchLE32(z.Bytes, z.CentralOffsets[1] + CentralLocalOffset, 0);
  return z.Bytes;
}

std::string OverlappingSameData() {
  TBuiltZip z = BuildZip({TTestEntry("first.txt", "same"), TTestEntry("second.txt", "same")});
  // Only the first local header stays; both central headers point at it.
  const size_t firstLocalEnd = z.Bytes.find("PK\x03\x04", 4);
  // Searching from 4 skips the first header's own signature, so firstLocalEnd is where the second
  // local header began. Everything from there up to the directory is dropped.
  std::string central = z.Bytes.substr(z.CentralStart, z.EndStart - z.CentralStart);
  // CentralOffsets are positions in the whole archive; subtracting CentralStart places the second
  // header inside the copied slice.
  PatchLE32(central, z.CentralOffsets[1] - z.CentralStart + CentralLocalOffset, 0);
  std::string end = z.Bytes.substr(z.EndStart);
  // The directory now starts where the dropped local header used to begin.
  PatchLE32(end, EndCentralOffset, static_cast<uint32_t>(firstLocalEnd));
  return z.Bytes.substr(0, firstLocalEnd) + central + end;
}

std::string MillionsOfEntries() {
  TBuiltZip z = BuildZip({TTestEntry("only.txt", "only")});
  const uint64_t centralSize = z.EndStart - z.CentralStart;
  // The ZIP64 record is inserted at EndStart, so a locator naming EndStart points at it. The
  // directory size and offset stay valid because nothing before EndStart moves.
  const std::string tail = ziptest::Zip64EndRecord{.EntriesThisDisk = 10'000'000,
                                                   .TotalEntries = 10'000'000,
                                                   .CentralSize = centralSize,
                                                   .CentralOffset = z.CentralStart}
                               .Build<std::string>() +
                           ziptest::Zip64Locator<std::string>(z.EndStart);
  std::string end = z.Bytes.substr(z.EndStart);
  // Entry counts of 0xFFFF in the end record send the reader to the ZIP64 counts of ten million.
  PatchLE16(end, 8, 0xFFFF);
  PatchLE16(end, 10, 0xFFFF);
  return z.Bytes.substr(0, z.EndStart) + tail + end;
}

std::string CentralOffsetOutside() {
  TBuiltZip z = BuildZip({TTestEntry("a.txt", "aaa")});
  // 0x80000000 lies far past the end of this small file.
  PatchLE32(z.Bytes, z.EndStart + EndCentralOffset, 0x80000000u);
  return z.Bytes;
}

std::string Zip64LocatorOutside() {
  TBuiltZip z = BuildZip({TTestEntry("a.txt", "aaa")});
  const std::string locator = ziptest::Zip64Locator<std::string>(0x10000000000ull);
  std::string end = z.Bytes.substr(z.EndStart);
  // An end-record directory offset of 0xFFFFFFFF defers to the ZIP64 record, whose locator names
  // 2^40, which lies past the end of the file.
  PatchLE32(end, EndCentralOffset, 0xFFFFFFFFu);
  return z.Bytes.substr(0, z.EndStart) + locator + end;
}

std::string Zip64LocalOffsetOutside() {
  TTestEntry e("far.txt", "far");
  std::string bytes = WithCentralExtra(e, ziptest::Zip64Block<std::string>({0x10000000000ull}));
  const size_t central = bytes.find("PK\x01\x02");
  // Only the local offset is marked 0xFFFFFFFF, so the one ZIP64 value, 2^40, is read as the local
  // header's position.
  PatchLE32(bytes, central + CentralLocalOffset, 0xFFFFFFFFu);
  return bytes;
}

std::string ExtraBlockPastItsField() {
  TTestEntry e("extra.txt", "extra");
  std::string extra = ziptest::Zip64Block<std::string>({0x10000000000ull});
  PatchLE16(extra, 2, 1000);  // the field holds 8 bytes after this header
  std::string bytes = WithCentralExtra(e, extra);
  // Every size wanted from the ZIP64 block, which does not hold them.
  const size_t central = bytes.find("PK\x01\x02");
  PatchLE32(bytes, central + CentralCompressedSize, 0xFFFFFFFFu);
  PatchLE32(bytes, central + CentralUncompressedSize, 0xFFFFFFFFu);
  return bytes;
}

std::string DeepNesting(int depth, int folderLength) {
  std::string name;
  // Worked example: depth 2 with folderLength 3 gives "ddd/ddd/deep.txt". Depth 30 with
  // folderLength 200 gives a 6038-character name, and depth 300 with folderLength 1 gives a
  // 608-character name.
  for (int i = 0; i < depth; ++i) name += std::string(static_cast<size_t>(folderLength), 'd') + '/';
  return OneEntryNamed(name + "deep.txt");
}

std::string CompressedSizePastEnd() {
  TBuiltZip z = BuildZip({TTestEntry("ok.txt", "fine"), TTestEntry("cut.txt", "cut")});
  // A compressed size of 1,000,000 bytes is claimed for the 3 bytes of "cut", so that entry's data
  // run past the end of the file.
  PatchLE32(z.Bytes, z.CentralOffsets[1] + CentralCompressedSize, 1'000'000);
  return z.Bytes;
}

std::string ExplodeOverSubscribed() {
  return ImplodedWithLengthTree(0);  // 64 codes of 1 bit
}

std::string ExplodeUnderSubscribed() {
  return ImplodedWithLengthTree(15);  // 64 codes of 16 bits
}

std::string ShrinkEndlessChain() {
  // 'A', then a code never defined, twice: its chain leads back to itself.
  TTestEntry e("shrunk.txt", PackCodes({'A', 300, 300, 300}, 9), 1);
  // The declared size and CRC are fixed values, so the looping decode can never yield a matching
  // entry.
  e.USize = 1000;
  e.Crc = 0x12345678;
  return BuildZip({e}).Bytes;
}

std::string AesBadStrength() {
  return AesEntry(
      std::string("\x02\x00"
                  "AE"
                  "\x04\x00\x00",
                  7));
}

std::string AesShortField() {
  return AesEntry(
      std::string("\x02\x00"
                  "AE"
                  "\x03",
                  5));
}

std::string DataEndNotFound(uint16_t flags) {
  // No central directory or end record is written. Only lost.txt gets the caller's flags and has
  // no descriptor of its own. It holds the same 3000 bytes as third.txt, and the single descriptor
  // after third.txt carries that CRC and size.
  const std::string text(3000, 't');
  return StreamedEntry("first.txt", "first", 0) + SignedDescriptor("first") +
         StreamedEntry("lost.txt", text, flags) + StreamedEntry("third.txt", text, 0) +
         SignedDescriptor(text);
}

std::vector<THostileArchive> Catalogue() {
  std::vector<THostileArchive> all;
  // Each of these names goes into a one-entry archive with no flags.
  for (const auto& [label, name] : std::initializer_list<std::pair<const char*, const char*>>{
           {"DotDotSlash", "../evil.txt"},
           {"DotDotBackslash", "..\\evil.txt"},
           {"DeepDotDot", "a/../../../evil.txt"},
           {"FoldedDotDot", "... /evil.txt"},
           {"Absolute", "/etc/evil.txt"},
           {"AbsoluteBackslash", "\\etc\\evil.txt"},
           {"DriveLetter", "C:\\evil.txt"},
           {"DriveRelative", "C:evil.txt"},
           {"Unc", "\\\\server\\share\\evil.txt"},
           {"ColonInName", "dir/a:b.txt"},
           {"Dot", "."},
           {"DotDot", ".."},
           {"DotDotFolder", "../"},
           {"DotDotFolderDeep", "../../x/"},
           {"DirDotDot", "dir/.."},
           {"DotFolder", "./x.txt"}})
    all.push_back({label, OneEntryNamed(name)});
  all.push_back({"InvalidUtf8", OneEntryNamed("\xFF\xFE", 0x0800)});
  all.push_back({"HugeDeclaredSize", HugeDeclaredSize()});
  all.push_back({"HugeDeclaredSizeDeflated", HugeDeclaredSizeDeflated()});
  all.push_back({"OverlappingEntries", OverlappingEntries()});
  all.push_back({"OverlappingSameData", OverlappingSameData()});
  all.push_back({"MillionsOfEntries", MillionsOfEntries()});
  all.push_back({"CentralOffsetOutside", CentralOffsetOutside()});
  all.push_back({"Zip64LocatorOutside", Zip64LocatorOutside()});
  all.push_back({"Zip64LocalOffsetOutside", Zip64LocalOffsetOutside()});
  all.push_back({"ExtraBlockPastItsField", ExtraBlockPastItsField()});
  all.push_back({"DeepNestingManyLevels", DeepNesting(300, 1)});
  all.push_back({"DeepNestingLongPath", DeepNesting(30, 200)});
  all.push_back({"CompressedSizePastEnd", CompressedSizePastEnd()});
  all.push_back({"ExplodeOverSubscribed", ExplodeOverSubscribed()});
  all.push_back({"ExplodeUnderSubscribed", ExplodeUnderSubscribed()});
  all.push_back({"ShrinkEndlessChain", ShrinkEndlessChain()});
  all.push_back({"AesBadStrength", AesBadStrength()});
  all.push_back({"AesShortField", AesShortField()});
  // Only these two entries pass a third value, true.
  all.push_back({"DataEndNotFound", DataEndNotFound(), true});
  all.push_back({"EncryptedDataEndNotFound", DataEndNotFound(0x0001), true});
  return all;
}

}  // namespace hostile
