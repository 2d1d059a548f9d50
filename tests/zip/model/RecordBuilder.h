// Byte fixtures for the record tests: little-endian writers and builders of
// the ZIP records with the fields a test wants to set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"

namespace ziptest {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v, low byte first; Put32 and Put64 split their value into halves and
// write the low half first, so Put32 of 0x06054B50 yields 50 4B 05 06.
inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Put64(Bytes& b, uint64_t v) {
  Put32(b, static_cast<uint32_t>(v));
  Put32(b, static_cast<uint32_t>(v >> 32));
}
inline void Append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}
// Copies the characters only, with no length and no terminator; callers write the length field
// themselves.
inline void Append(Bytes& b, const std::string& text) {
  b.insert(b.end(), text.begin(), text.end());
}

// One extra-field block: id, data size, data.
inline Bytes ExtraBlock(uint16_t id, const Bytes& data) {
  Bytes b;
  Put16(b, id);
  // The size field keeps only the low 16 bits of the data length.
  Put16(b, static_cast<uint32_t>(data.size()));
  Append(b, data);
  return b;
}

// Values are written in the order given, each as 8 bytes, with the optional 32-bit disk number
// after them; which header fields they stand for is left to the reader under test.
inline Bytes Zip64Block(const std::vector<uint64_t>& values64, bool withDisk = false,
                        uint32_t disk = 0) {
  Bytes data;
  for (uint64_t v : values64) Put64(data, v);
  if (withDisk) Put32(data, disk);
  return ExtraBlock(0x0001, data);
}

inline Bytes UnicodePathBlock(const std::string& utf8Path) {
  Bytes data{1, 0xDE, 0xAD, 0xBE, 0xEF};  // version, name CRC (never checked)
  Append(data, utf8Path);
  return ExtraBlock(0x7075, data);
}

// Seven data bytes: the vendor version, a fixed two-byte vendor id, the strength byte and the
// method the entry really uses.
inline Bytes AesBlockBytes(uint8_t strength, uint16_t actualMethod, uint16_t vendorVersion = 2) {
  Bytes data;
  Put16(data, vendorVersion);
  Put16(data, 0x4541);
  data.push_back(strength);
  Put16(data, actualMethod);
  return ExtraBlock(0x9901, data);
}

// The defaults describe a method-8 entry; Build writes the 46-byte fixed part, then the name,
// extra and comment, taking each length from its field so lengths and contents always agree.
struct CentralHeader {
  uint16_t VersionMadeBy = 20;  // host 0
  uint16_t VersionNeeded = 20;
  uint16_t Flags = 0;
  uint16_t Method = 8;
  uint32_t DosDateTime = 0x5A8B6C21;  // a valid date-time
  uint32_t Crc = 0x12345678;
  uint32_t CompressedSize = 100;
  uint32_t UncompressedSize = 200;
  uint16_t DiskStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0x20;
  uint32_t LocalHeaderOffset = 0;
  std::string Name = "dir/file.txt";
  Bytes Extra;
  std::string Comment;

  Bytes Build() const {
    Bytes b;
    Put32(b, 0x02014B50);
    Put16(b, VersionMadeBy);
    Put16(b, VersionNeeded);
    Put16(b, Flags);
    Put16(b, Method);
    Put32(b, DosDateTime);
    Put32(b, Crc);
    Put32(b, CompressedSize);
    Put32(b, UncompressedSize);
    Put16(b, static_cast<uint32_t>(Name.size()));
    Put16(b, static_cast<uint32_t>(Extra.size()));
    Put16(b, static_cast<uint32_t>(Comment.size()));
    Put16(b, DiskStart);
    Put16(b, InternalAttributes);
    Put32(b, ExternalAttributes);
    Put32(b, LocalHeaderOffset);
    Append(b, Name);
    Append(b, Extra);
    Append(b, Comment);
    return b;
  }
};

// The central layout without version made by, comment length, disk, attributes and offset: a
// 30-byte fixed part, at the offsets ReadLocalEntries reads.
struct LocalHeader {
  uint16_t VersionNeeded = 20;
  uint16_t Flags = 0;
  uint16_t Method = 8;
  uint32_t DosDateTime = 0x5A8B6C21;
  uint32_t Crc = 0x12345678;
  uint32_t CompressedSize = 100;
  uint32_t UncompressedSize = 200;
  std::string Name = "dir/file.txt";
  Bytes Extra;

  Bytes Build() const {
    Bytes b;
    Put32(b, 0x04034B50);
    Put16(b, VersionNeeded);
    Put16(b, Flags);
    Put16(b, Method);
    Put32(b, DosDateTime);
    Put32(b, Crc);
    Put32(b, CompressedSize);
    Put32(b, UncompressedSize);
    Put16(b, static_cast<uint32_t>(Name.size()));
    Put16(b, static_cast<uint32_t>(Extra.size()));
    Append(b, Name);
    Append(b, Extra);
    return b;
  }
};

// 22 bytes before the comment; the default three entries are what tests see when a search finds
// this record unchanged.
struct EndRecord {
  uint16_t ThisDisk = 0;
  uint16_t CentralStartDisk = 0;
  uint16_t EntriesThisDisk = 3;
  uint16_t EntryCount = 3;
  uint32_t CentralSize = 150;
  uint32_t CentralOffset = 1000;
  std::string Comment;

  Bytes Build() const {
    Bytes b;
    Put32(b, 0x06054B50);
    Put16(b, ThisDisk);
    Put16(b, CentralStartDisk);
    Put16(b, EntriesThisDisk);
    Put16(b, EntryCount);
    Put32(b, CentralSize);
    Put32(b, CentralOffset);
    Put16(b, static_cast<uint32_t>(Comment.size()));
    Append(b, Comment);
    return b;
  }
};

// 20 bytes: the signature, the disk holding the ZIP64 end record, that record's offset and the
// total disk count.
inline Bytes Zip64Locator(uint64_t zip64EndOffset, uint32_t disk = 0, uint32_t totalDisks = 1) {
  Bytes b;
  Put32(b, 0x07064B50);
  Put32(b, disk);
  Put64(b, zip64EndOffset);
  Put32(b, totalDisks);
  return b;
}

struct Zip64EndRecord {
  uint32_t ThisDisk = 0;
  uint32_t CentralStartDisk = 0;
  uint64_t EntriesThisDisk = 70000;
  uint64_t TotalEntries = 70000;
  uint64_t CentralSize = 5000000;
  uint64_t CentralOffset = 0x123456789ULL;
  Bytes Extensible;

  Bytes Build() const {
    Bytes b;
    Put32(b, 0x06064B50);
    // The size counts the bytes after this field: 44 fixed ones plus the extensible data, so a
    // record without extensible data is 56 bytes long.
    Put64(b, 44 + Extensible.size());
    Put16(b, 45);
    Put16(b, 45);
    Put32(b, ThisDisk);
    Put32(b, CentralStartDisk);
    Put64(b, EntriesThisDisk);
    Put64(b, TotalEntries);
    Put64(b, CentralSize);
    Put64(b, CentralOffset);
    Append(b, Extensible);
    return b;
  }
};

inline std::unique_ptr<rtl::TMemoryStream> StreamOf(const Bytes& bytes) {
  auto s = std::make_unique<rtl::TMemoryStream>();
  // Copies the bytes, so the stream stays valid after the vector goes away.
  s->Bytes() = bytes;
  return s;
}

}  // namespace ziptest
