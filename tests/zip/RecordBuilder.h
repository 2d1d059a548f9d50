// Byte fixtures for the ZIP tests: little-endian writers and builders of
// the ZIP records with the fields a test wants to set. Every writer works on
// either byte container the tests hold archives in (std::vector<uint8_t> or
// std::string); the builders return the one asked for, Bytes by default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"

namespace ziptest {

using Bytes = std::vector<uint8_t>;

template <class B>
void Put16(B& b, uint32_t v) {
  using Byte = typename B::value_type;
  b.push_back(static_cast<Byte>(v & 0xFF));
  b.push_back(static_cast<Byte>((v >> 8) & 0xFF));
}
template <class B>
void Put32(B& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
template <class B>
void Put64(B& b, uint64_t v) {
  Put32(b, static_cast<uint32_t>(v));
  Put32(b, static_cast<uint32_t>(v >> 32));
}
template <class B, class More>
void Append(B& b, const More& more) {
  b.insert(b.end(), more.begin(), more.end());
}

// Overwrites a field of a built record in place.
template <class B>
void PatchLE16(B& b, size_t at, uint32_t v) {
  using Byte = typename B::value_type;
  b[at] = static_cast<Byte>(v & 0xFF);
  b[at + 1] = static_cast<Byte>((v >> 8) & 0xFF);
}
template <class B>
void PatchLE32(B& b, size_t at, uint32_t v) {
  PatchLE16(b, at, v & 0xFFFF);
  PatchLE16(b, at + 2, v >> 16);
}

// One extra-field block: id, data size, data.
template <class B = Bytes, class Data = Bytes>
B ExtraBlock(uint16_t id, const Data& data) {
  B b;
  Put16(b, id);
  Put16(b, static_cast<uint32_t>(data.size()));
  Append(b, data);
  return b;
}

template <class B = Bytes>
B Zip64Block(const std::vector<uint64_t>& values64, bool withDisk = false, uint32_t disk = 0) {
  B data;
  for (uint64_t v : values64) Put64(data, v);
  if (withDisk) Put32(data, disk);
  return ExtraBlock<B>(0x0001, data);
}

template <class B = Bytes>
B UnicodePathBlock(const std::string& utf8Path) {
  B data;
  data.push_back(1);        // version
  Put32(data, 0xEFBEADDE);  // name CRC, never checked
  Append(data, utf8Path);
  return ExtraBlock<B>(0x7075, data);
}

template <class B = Bytes>
B AesBlockBytes(uint8_t strength, uint16_t actualMethod, uint16_t vendorVersion = 2) {
  B data;
  Put16(data, vendorVersion);
  Put16(data, 0x4541);  // "AE"
  data.push_back(static_cast<typename B::value_type>(strength));
  Put16(data, actualMethod);
  return ExtraBlock<B>(0x9901, data);
}

// The fields the local and the central header share, in the order both
// write them: from the version needed to the length of the extra field.
template <class B, class Header>
void PutEntryFields(B& b, const Header& h) {
  Put16(b, h.VersionNeeded);
  Put16(b, h.Flags);
  Put16(b, h.Method);
  Put32(b, h.DosDateTime);
  Put32(b, h.Crc);
  Put32(b, h.CompressedSize);
  Put32(b, h.UncompressedSize);
  Put16(b, static_cast<uint32_t>(h.Name.size()));
  Put16(b, static_cast<uint32_t>(h.Extra.size()));
}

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
  Bytes Extra{};
  std::string Comment{};

  template <class B = Bytes>
  B Build() const {
    B b;
    Put32(b, 0x02014B50);
    Put16(b, VersionMadeBy);
    PutEntryFields(b, *this);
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

struct LocalHeader {
  uint16_t VersionNeeded = 20;
  uint16_t Flags = 0;
  uint16_t Method = 8;
  uint32_t DosDateTime = 0x5A8B6C21;
  uint32_t Crc = 0x12345678;
  uint32_t CompressedSize = 100;
  uint32_t UncompressedSize = 200;
  std::string Name = "dir/file.txt";
  Bytes Extra{};

  template <class B = Bytes>
  B Build() const {
    B b;
    Put32(b, 0x04034B50);
    PutEntryFields(b, *this);
    Append(b, Name);
    Append(b, Extra);
    return b;
  }
};

// The central header that goes with a local header written at offset.
inline CentralHeader CentralOf(const LocalHeader& local, uint32_t localHeaderOffset,
                               uint32_t externalAttributes = 0x20) {
  return {.VersionNeeded = local.VersionNeeded,
          .Flags = local.Flags,
          .Method = local.Method,
          .DosDateTime = local.DosDateTime,
          .Crc = local.Crc,
          .CompressedSize = local.CompressedSize,
          .UncompressedSize = local.UncompressedSize,
          .ExternalAttributes = externalAttributes,
          .LocalHeaderOffset = localHeaderOffset,
          .Name = local.Name,
          .Extra = local.Extra};
}

struct EndRecord {
  uint16_t ThisDisk = 0;
  uint16_t CentralStartDisk = 0;
  uint16_t EntriesThisDisk = 3;
  uint16_t EntryCount = 3;
  uint32_t CentralSize = 150;
  uint32_t CentralOffset = 1000;
  std::string Comment{};

  template <class B = Bytes>
  B Build() const {
    B b;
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

template <class B = Bytes>
B Zip64Locator(uint64_t zip64EndOffset, uint32_t disk = 0, uint32_t totalDisks = 1) {
  B b;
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
  Bytes Extensible{};

  template <class B = Bytes>
  B Build() const {
    B b;
    Put32(b, 0x06064B50);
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

// A data descriptor after streamed data: the signature where the writer put
// one, then the CRC and the sizes, of 8 bytes each in a ZIP64 entry.
template <class B = Bytes>
B DataDescriptor(uint32_t crc, uint64_t compressedSize, uint64_t uncompressedSize,
                 bool withSignature = true, bool zip64 = false) {
  B b;
  if (withSignature) Put32(b, 0x08074B50);
  Put32(b, crc);
  if (zip64) {
    Put64(b, compressedSize);
    Put64(b, uncompressedSize);
  } else {
    Put32(b, static_cast<uint32_t>(compressedSize));
    Put32(b, static_cast<uint32_t>(uncompressedSize));
  }
  return b;
}

inline std::unique_ptr<rtl::TMemoryStream> StreamOf(const Bytes& bytes) {
  auto s = std::make_unique<rtl::TMemoryStream>();
  s->Bytes() = bytes;
  return s;
}

}  // namespace ziptest
