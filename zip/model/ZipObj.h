// The record objects of an archive: one entry header (TZipHeaderInfo) and the
// end of central directory record with its ZIP64 companions (TEndCentral).
// Their reads never raise for bad archive data: they return false and put the
// stream back where it was. Errors of the stream itself propagate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rtl/Classes.h"
#include "zip/model/ZipNames.h"
#include "zip/model/ZipRecords.h"

namespace zip {

// Clamps each field of a DOS date-time into its range (hour 23, minute and
// second 59, year 1980-2099, month 1-12, day 1-31); the value is returned
// unchanged when nothing needed clamping.
uint32_t SanitizeDosDateTime(uint32_t dosDateTime);

class TZipHeaderInfo;

// Replaces the stream by the next disk's stream, positioned at its start, so
// that a central header cut by the end of a disk completes there.
using TContinueOnNextDisk = std::function<void(TZipHeaderInfo& header, rtl::TStream*& stream)>;

class TZipHeaderInfo : public rtl::TPersistent {
 public:
  TZipHeaderInfo() { Clear(); }
  TZipHeaderInfo(const TZipHeaderInfo&) = delete;
  TZipHeaderInfo& operator=(const TZipHeaderInfo&) = delete;
  const char* ClassName() const override { return "TZipHeaderInfo"; }

  uint16_t VersionMadeBy;  // high byte: host system
  uint16_t VersionNeeded;
  uint16_t GeneralFlags;
  uint32_t FileDateTime;  // DOS format, sanitised
  uint32_t Crc32;
  uint32_t CompressedSize32;    // Zip64Marker32: value in Zip64Values
  uint32_t UncompressedSize32;  // Zip64Marker32: value in Zip64Values
  uint16_t NameLength;
  uint16_t CentralExtraLength;
  uint16_t LocalExtraLength;
  uint16_t CommentLength;
  uint16_t DiskStart16;  // Zip64Marker16: value in Zip64Values
  uint16_t InternalAttributes;
  uint32_t ExternalAttributes;
  uint32_t LocalHeaderOffset32;  // Zip64Marker32: value in Zip64Values
  int64_t CentralHeaderOffset;   // where the central header was read; 0 from a local one
  std::unique_ptr<TZip64Values> Zip64Values;
  std::unique_ptr<TAesExtraBlock> AesBlock;
  uint8_t AesStrength;  // 0: no AES, 1-3: AES-128/192/256
  bool Matched;
  TOEMConvert OEMConvert;      // the engine's setting, copied in after construction
  uint16_t CompressionMethod;  // MethodAes replaced by the AES block's method on ReadCentral

  void Clear();
  // Reads the central header at the stream position. On success the stream
  // stands at the start of the central extra field (comment not read).
  bool ReadCentral(rtl::TStream*& stream, const TContinueOnNextDisk& continueOnNextDisk = nullptr);
  // Reads the local header at the stream position. On success the stream
  // stands at the start of the local extra field.
  bool ReadLocal(rtl::TStream& stream);
  // Walks length bytes of extra field at the stream position, taking the
  // ZIP64 values, a Unicode path and the AES block. Leaves the stream after
  // what it read.
  void WalkExtraField(rtl::TStream& stream, uint16_t length);
  void Assign(const rtl::TPersistent& source) override;

  uint64_t CompressedSize() const;
  uint64_t UncompressedSize() const;
  uint64_t LocalHeaderOffset() const;
  uint32_t DiskStart() const;
  void SetCompressedSize(uint64_t value);
  void SetUncompressedSize(uint64_t value);
  void SetLocalHeaderOffset(uint64_t value);

  bool IsEncrypted() const;
  // An encrypted entry that carries an AES block (every method-99 entry gets
  // one) is an AES entry. It can be deciphered only when AesStrength is 1 to
  // 3; at 0 (a strength byte of 0 or above 3, or a block too short to read)
  // it is refused as not decryptable. On a plain entry the block is ignored.
  bool IsAesEntry() const { return IsEncrypted() && AesBlock; }
  uint16_t EffectiveMethod() const;
  bool HasDataDescriptor() const { return (GeneralFlags & FlagDataDescriptor) != 0; }
  bool HasComment() const { return CommentLength > 0; }

  const std::string& FileName() const { return FFileName; }
  const std::string& DirName() const { return FDirName; }
  const std::string& Comment() const { return FComment; }
  void SetFileName(const std::string& value);
  void SetDirName(const std::string& value);
  void SetComment(const std::string& value);

 private:
  void SetPath(const std::string& path);
  TZip64Values& EnsureZip64Values();
  void SetWideValue(uint32_t& narrow, uint64_t TZip64Values::*wide, uint64_t value);
  TAesExtraBlock& EnsureAesBlock();

  std::string FFileName;
  std::string FDirName;
  std::string FComment;
};

class TEndCentral : public rtl::TPersistent {
 public:
  TEndCentral() { Clear(); }
  TEndCentral(const TEndCentral&) = delete;
  TEndCentral& operator=(const TEndCentral&) = delete;
  const char* ClassName() const override { return "TEndCentral"; }

  uint32_t Signature;
  uint16_t ThisDisk16;          // Zip64Marker16: value in Zip64End
  uint16_t CentralStartDisk16;  // Zip64Marker16: value in Zip64End
  uint16_t EntriesThisDisk;
  uint16_t EntryCount16;  // Zip64Marker16: value in Zip64End
  uint32_t CentralSize;
  uint32_t CentralOffset32;  // Zip64Marker32: value in Zip64End
  uint16_t CommentLength;
  int64_t CommentPosition;  // stream position of the first comment byte
  bool Modified;            // the comment was changed through the engine
  std::unique_ptr<TZip64EndOfCentral> Zip64End;
  std::unique_ptr<TZip64Locator> Zip64Locator;

  void Clear();
  // Finds the end record at the end of the stream and reads it, with the
  // ZIP64 end record when a locator stands right before it. An empty stream
  // is an archive without entries. The stream position afterwards is undefined.
  bool Locate(rtl::TStream& stream);

  uint32_t ThisDisk() const;
  uint32_t CentralStartDisk() const;
  uint64_t TotalEntries() const;
  uint64_t CentralOffset() const;
  void SetThisDisk(uint32_t value);
  void SetTotalEntries(uint64_t value);
  void SetCentralOffset(uint64_t value);

  bool HasComment() const { return CommentLength > 0; }
  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& value);

 private:
  TZip64EndOfCentral& EnsureZip64End();

  std::string FComment;
};

}  // namespace zip
