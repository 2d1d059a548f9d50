// On-disk layout of the ZIP records the engine reads. All integers are
// little-endian and unsigned; each fixed part is read as one raw block and
// decoded here field by field, so no struct padding or host byte order leaks in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zip {

constexpr uint32_t CentralFileHeaderSig = 0x02014B50;
constexpr uint32_t LocalFileHeaderSig = 0x04034B50;
constexpr uint32_t EndCentralDirSig = 0x06054B50;
constexpr uint32_t Zip64EndCentralDirSig = 0x06064B50;
constexpr uint32_t Zip64EndCentralLocSig = 0x07064B50;

// The local-header signature byte by byte, for the recovery scan.
constexpr uint8_t LocalFileHeaderSigBytes[4] = {0x50, 0x4B, 0x03, 0x04};
// First byte of the end-record signature, the cheap test of the end search.
constexpr uint8_t EndCentralDirSigFirstByte = 0x50;

// Markers of a value that lives in a ZIP64 companion record.
constexpr uint16_t Zip64Marker16 = 0xFFFF;
constexpr uint32_t Zip64Marker32 = 0xFFFFFFFF;

// Extra-field block ids the reader understands.
constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint16_t UnicodePathExtraId = 0x7075;
constexpr uint16_t AesExtraId = 0x9901;

// General purpose flag bits.
constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagImplode8kDictionary = 0x0002;
constexpr uint16_t FlagImplode3Trees = 0x0004;
constexpr uint16_t FlagDataDescriptor = 0x0008;
constexpr uint16_t FlagUtf8Name = 0x0800;

// Compression method that marks an AES entry; the real one is in the AES block.
constexpr uint16_t MethodAes = 99;

inline uint16_t GetLE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(GetLE16(p)) | static_cast<uint32_t>(GetLE16(p + 2)) << 16;
}
inline uint64_t GetLE64(const uint8_t* p) {
  return static_cast<uint64_t>(GetLE32(p)) | static_cast<uint64_t>(GetLE32(p + 4)) << 32;
}

// Local file header: fixed part, then name, then extra field, then data.
struct TLocalFileHeader {
  static constexpr int32_t Size = 30;
  uint32_t Signature;
  uint16_t VersionNeeded;
  uint16_t GeneralFlags;
  uint16_t CompressionMethod;
  uint32_t FileDateTime;
  uint32_t Crc32;
  uint32_t CompressedSize;
  uint32_t UncompressedSize;
  uint16_t NameLength;
  uint16_t ExtraLength;

  static TLocalFileHeader Decode(const uint8_t* p) {
    return {GetLE32(p),      GetLE16(p + 4),  GetLE16(p + 6),  GetLE16(p + 8),  GetLE32(p + 10),
            GetLE32(p + 14), GetLE32(p + 18), GetLE32(p + 22), GetLE16(p + 26), GetLE16(p + 28)};
  }
};

// Central directory header: fixed part, then name, extra field and comment.
struct TCentralFileHeader {
  static constexpr int32_t Size = 46;
  uint32_t Signature;
  uint16_t VersionMadeBy;  // high byte: host system
  uint16_t VersionNeeded;
  uint16_t GeneralFlags;
  uint16_t CompressionMethod;
  uint32_t FileDateTime;
  uint32_t Crc32;
  uint32_t CompressedSize;    // Zip64Marker32: in the ZIP64 block
  uint32_t UncompressedSize;  // Zip64Marker32: in the ZIP64 block
  uint16_t NameLength;
  uint16_t ExtraLength;
  uint16_t CommentLength;
  uint16_t DiskStart;  // Zip64Marker16: in the ZIP64 block
  uint16_t InternalAttributes;
  uint32_t ExternalAttributes;
  uint32_t LocalHeaderOffset;  // Zip64Marker32: in the ZIP64 block

  static TCentralFileHeader Decode(const uint8_t* p) {
    return {GetLE32(p),      GetLE16(p + 4),  GetLE16(p + 6),  GetLE16(p + 8),
            GetLE16(p + 10), GetLE32(p + 12), GetLE32(p + 16), GetLE32(p + 20),
            GetLE32(p + 24), GetLE16(p + 28), GetLE16(p + 30), GetLE16(p + 32),
            GetLE16(p + 34), GetLE16(p + 36), GetLE32(p + 38), GetLE32(p + 42)};
  }
};

// End of central directory record: fixed part, then the archive comment.
// The record begins no further than MaxSearch bytes from the end of the file.
struct TEndOfCentralRecord {
  static constexpr int32_t Size = 22;
  static constexpr int32_t MaxSearch = Size + 0xFFFF;
};

// ZIP64 end of central directory locator; sits right before the end record.
struct TZip64Locator {
  static constexpr int32_t Size = 20;
  uint32_t Signature = Zip64EndCentralLocSig;
  uint32_t Zip64EndDisk = 0;
  uint64_t Zip64EndOffset = 0;
  uint32_t TotalDisks = 1;

  static TZip64Locator Decode(const uint8_t* p) {
    return {GetLE32(p), GetLE32(p + 4), GetLE64(p + 8), GetLE32(p + 16)};
  }
};

// ZIP64 end of central directory record; only its first Size bytes are read,
// extensible data behind them never is.
struct TZip64EndOfCentral {
  static constexpr int32_t Size = 56;
  uint32_t Signature = Zip64EndCentralDirSig;
  uint64_t RecordSize = 44;
  uint16_t VersionMadeBy = 45;
  uint16_t VersionNeeded = 45;
  uint32_t ThisDisk = 0;
  uint32_t CentralStartDisk = 0;
  uint64_t EntriesThisDisk = 0;
  uint64_t TotalEntries = 0;
  uint64_t CentralSize = 0;
  uint64_t CentralOffset = 0;

  // Decodes the fields that lie wholly inside the first count bytes; the
  // others keep their values, so a short read leaves defaults behind.
  void DecodePartial(const uint8_t* p, int32_t count) {
    auto has = [count](int32_t offset, int32_t width) { return offset + width <= count; };
    if (has(0, 4)) Signature = GetLE32(p);
    if (has(4, 8)) RecordSize = GetLE64(p + 4);
    if (has(12, 2)) VersionMadeBy = GetLE16(p + 12);
    if (has(14, 2)) VersionNeeded = GetLE16(p + 14);
    if (has(16, 4)) ThisDisk = GetLE32(p + 16);
    if (has(20, 4)) CentralStartDisk = GetLE32(p + 20);
    if (has(24, 8)) EntriesThisDisk = GetLE64(p + 24);
    if (has(32, 8)) TotalEntries = GetLE64(p + 32);
    if (has(40, 8)) CentralSize = GetLE64(p + 40);
    if (has(48, 8)) CentralOffset = GetLE64(p + 48);
  }
};

// Values of a ZIP64 extended-information block, as the entry keeps them.
struct TZip64Values {
  uint16_t HeaderId = Zip64ExtraId;
  uint16_t DataSize = 0;
  uint64_t UncompressedSize = 0;
  uint64_t CompressedSize = 0;
  uint64_t LocalHeaderOffset = 0;
  uint32_t DiskStart = 0;
};

// AES strength codes a key can be derived for: 1, 2 and 3 (AES-128, -192
// and -256). No other value names a key size.
constexpr bool AesStrengthSupported(uint8_t strength) {
  return strength >= 1 && strength <= 3;
}

// The AES extra block, kept whole (header id and size included).
struct TAesExtraBlock {
  static constexpr int32_t Size = 11;
  uint16_t HeaderId = AesExtraId;
  uint16_t DataSize = 7;
  uint16_t VendorVersion = 1;
  uint16_t VendorId = 0x4541;  // "AE"
  uint8_t Strength = 0;
  uint16_t ActualMethod = 0;

  static TAesExtraBlock Decode(const uint8_t* p) {
    return {GetLE16(p), GetLE16(p + 2), GetLE16(p + 4), GetLE16(p + 6), p[8], GetLE16(p + 9)};
  }
};

}  // namespace zip
