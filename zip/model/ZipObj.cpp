#include "zip/model/ZipObj.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zip {

namespace {

// Reads until count bytes arrived or the stream has no more; returns the count read.
int32_t ReadBlock(rtl::TStream& stream, uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    const int32_t got = stream.Read(buffer + done, count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

// True when the count bytes read so far are the start of a central header,
// so that its remainder may stand on the next disk. A cut inside the
// signature itself counts too: the header is then split like any other.
bool StartsCentralHeader(const uint8_t* raw, int32_t count) {
  static constexpr uint8_t sig[4] = {0x50, 0x4B, 0x01, 0x02};
  return std::memcmp(raw, sig, static_cast<size_t>(std::min(count, 4))) == 0;
}

// The strength table: 1, 2 and 3 map to themselves, any other byte to 0,
// which leaves an AES entry undecipherable (see IsAesEntry) rather than
// handing key derivation a key size no cipher has.
uint8_t AesStrengthOf(uint8_t strengthByte) {
  return AesStrengthSupported(strengthByte) ? strengthByte : 0;
}

}  // namespace

uint32_t SanitizeDosDateTime(uint32_t dosDateTime) {
  const uint16_t time = static_cast<uint16_t>(dosDateTime);
  const uint16_t date = static_cast<uint16_t>(dosDateTime >> 16);
  uint32_t hour = time >> 11, minute = (time >> 5) & 0x3F, second = (time & 0x1F) * 2;
  uint32_t year = 1980 + (date >> 9), month = (date >> 5) & 0x0F, day = date & 0x1F;
  bool clamped = false;
  auto clamp = [&clamped](uint32_t& v, uint32_t lo, uint32_t hi) {
    const uint32_t c = std::clamp(v, lo, hi);
    clamped |= c != v;
    v = c;
  };
  clamp(hour, 0, 23);
  clamp(minute, 0, 59);
  clamp(second, 0, 59);
  clamp(year, 1980, 2099);
  clamp(month, 1, 12);
  clamp(day, 1, 31);
  if (!clamped) return dosDateTime;
  return ((year - 1980) << 25 | month << 21 | day << 16) | (hour << 11 | minute << 5 | second / 2);
}

// --- TZipHeaderInfo ---------------------------------------------------------

void TZipHeaderInfo::Clear() {
  VersionMadeBy = 45;
  VersionNeeded = 20;
  GeneralFlags = 0;
  CompressionMethod = 8;
  FileDateTime = 0;
  Crc32 = 0xFFFFFFFF;
  CompressedSize32 = 0;
  UncompressedSize32 = 0;
  NameLength = 0;
  CentralExtraLength = 0;
  LocalExtraLength = 0;
  CommentLength = 0;
  DiskStart16 = 0;
  InternalAttributes = 1;
  ExternalAttributes = 0x20;  // archive attribute
  LocalHeaderOffset32 = 0;
  CentralHeaderOffset = 0;
  FFileName.clear();
  FDirName.clear();
  FComment.clear();
  Zip64Values.reset();
  AesBlock.reset();
  AesStrength = 0;
  Matched = false;
  OEMConvert = oemNever;
}

bool TZipHeaderInfo::ReadCentral(rtl::TStream*& stream,
                                 const TContinueOnNextDisk& continueOnNextDisk) {
  rtl::TStream* const startStream = stream;
  const int64_t start = stream->Position();
  // Puts the stream back; after a disk change that is the new disk's start.
  auto fail = [&]() {
    stream->Seek(stream == startStream ? start : 0, rtl::soBeginning);
    return false;
  };

  uint8_t raw[TCentralFileHeader::Size];
  int32_t got = ReadBlock(*stream, raw, TCentralFileHeader::Size);
  if (got < TCentralFileHeader::Size && continueOnNextDisk && StartsCentralHeader(raw, got)) {
    continueOnNextDisk(*this, stream);
    got += ReadBlock(*stream, raw + got, TCentralFileHeader::Size - got);
  }
  if (got < TCentralFileHeader::Size) return fail();
  const TCentralFileHeader h = TCentralFileHeader::Decode(raw);
  if (h.Signature != CentralFileHeaderSig) return fail();

  std::string rawName(h.NameLength, '\0');
  if (h.NameLength > 0 &&
      ReadBlock(*stream, reinterpret_cast<uint8_t*>(rawName.data()), h.NameLength) < h.NameLength)
    return fail();

  VersionMadeBy = h.VersionMadeBy;
  VersionNeeded = h.VersionNeeded;
  GeneralFlags = h.GeneralFlags;
  CompressionMethod = h.CompressionMethod;
  FileDateTime = SanitizeDosDateTime(h.FileDateTime);
  Crc32 = h.Crc32;
  CompressedSize32 = h.CompressedSize;
  UncompressedSize32 = h.UncompressedSize;
  NameLength = h.NameLength;
  CentralExtraLength = h.ExtraLength;
  CommentLength = h.CommentLength;
  DiskStart16 = h.DiskStart;
  InternalAttributes = h.InternalAttributes;
  ExternalAttributes = h.ExternalAttributes;
  LocalHeaderOffset32 = h.LocalHeaderOffset;
  // The name is decoded with this record's flags and host, not the previous ones.
  SetPath(DecodeEntryName(rawName, GeneralFlags, VersionMadeBy, OEMConvert));
  FComment.clear();
  Matched = false;
  CentralHeaderOffset = start;

  if (CentralExtraLength > 0) {
    const int64_t extraStart = stream->Position();
    WalkExtraField(*stream, CentralExtraLength);
    stream->Seek(extraStart, rtl::soBeginning);
  }
  if (CompressionMethod == MethodAes) {
    const TAesExtraBlock& aes = EnsureAesBlock();
    AesStrength = AesStrengthOf(aes.Strength);
    CompressionMethod = aes.ActualMethod;
  }
  return true;
}

bool TZipHeaderInfo::ReadLocal(rtl::TStream& stream) {
  const int64_t start = stream.Position();
  auto fail = [&]() {
    stream.Seek(start, rtl::soBeginning);
    return false;
  };

  uint8_t raw[TLocalFileHeader::Size];
  if (ReadBlock(stream, raw, TLocalFileHeader::Size) < TLocalFileHeader::Size) return fail();
  const TLocalFileHeader h = TLocalFileHeader::Decode(raw);
  if (h.Signature != LocalFileHeaderSig) return fail();

  std::string rawName(h.NameLength, '\0');
  if (h.NameLength > 0 &&
      ReadBlock(stream, reinterpret_cast<uint8_t*>(rawName.data()), h.NameLength) < h.NameLength)
    return fail();

  VersionMadeBy = 0;
  VersionNeeded = h.VersionNeeded;
  GeneralFlags = h.GeneralFlags;
  CompressionMethod = h.CompressionMethod;
  FileDateTime = SanitizeDosDateTime(h.FileDateTime);
  Crc32 = h.Crc32;
  CompressedSize32 = h.CompressedSize;
  UncompressedSize32 = h.UncompressedSize;
  NameLength = h.NameLength;
  LocalExtraLength = h.ExtraLength;
  CommentLength = 0;
  DiskStart16 = 0;
  InternalAttributes = 0;
  ExternalAttributes = 0;
  LocalHeaderOffset32 = 0;
  CentralHeaderOffset = 0;
  SetPath(DecodeEntryName(rawName, GeneralFlags, VersionMadeBy, OEMConvert));
  FComment.clear();
  Matched = false;
  SetLocalHeaderOffset(static_cast<uint64_t>(start));

  if (LocalExtraLength > 0) {
    const int64_t extraStart = stream.Position();
    WalkExtraField(stream, LocalExtraLength);
    stream.Seek(extraStart, rtl::soBeginning);
  }
  // A directory rebuilt from local headers must still know the key strength
  // to decipher the entry. The method stays 99; EffectiveMethod resolves it.
  if (CompressionMethod == MethodAes) AesStrength = AesStrengthOf(EnsureAesBlock().Strength);
  return true;
}

void TZipHeaderInfo::WalkExtraField(rtl::TStream& stream, uint16_t length) {
  // The field ends where the stream does when the stream is shorter: bytes it
  // cannot supply are never taken for values.
  std::vector<uint8_t> field(length);
  const size_t size = static_cast<size_t>(ReadBlock(stream, field.data(), length));
  const uint8_t* const f = field.data();

  for (size_t i = 0; i + 4 <= size;) {
    const uint16_t id = GetLE16(f + i);
    const uint16_t dataSize = GetLE16(f + i + 2);
    const uint8_t* const data = f + i + 4;
    // Only the part of the block inside the field is ever read.
    const size_t available = std::min<size_t>(dataSize, size - i - 4);
    const bool whole = available == dataSize;

    switch (id) {
      case Zip64ExtraId: {
        // Values come in a fixed order, each only when its header field holds
        // the marker; one the block is too short for is not taken.
        size_t at = 0;
        auto take = [&](bool wanted, size_t width, auto store) {
          if (!wanted) return;
          if (at + width <= available) {
            store(width == 8 ? GetLE64(data + at) : GetLE32(data + at));
          }
          at += width;
        };
        take(UncompressedSize32 == Zip64Marker32, 8,
             [this](uint64_t v) { EnsureZip64Values().UncompressedSize = v; });
        take(CompressedSize32 == Zip64Marker32, 8,
             [this](uint64_t v) { EnsureZip64Values().CompressedSize = v; });
        take(LocalHeaderOffset32 == Zip64Marker32, 8,
             [this](uint64_t v) { EnsureZip64Values().LocalHeaderOffset = v; });
        take(DiskStart16 == Zip64Marker16, 4,
             [this](uint64_t v) { EnsureZip64Values().DiskStart = static_cast<uint32_t>(v); });
        break;
      }
      case UnicodePathExtraId: {
        // Version byte and name CRC are skipped, not checked. A path that is
        // empty, cut short or not valid UTF-8 leaves the header's own name in
        // place: an emptied name would turn a file entry into a folder entry.
        std::string path;
        if (whole && dataSize > 5 &&
            Utf8NameToAnsi(std::string(reinterpret_cast<const char*>(data + 5), dataSize - 5),
                           path)) {
          std::replace(path.begin(), path.end(), '/', '\\');
          SetPath(path);
        }
        break;
      }
      case AesExtraId:
        if (dataSize >= TAesExtraBlock::Size - 4 && whole)
          EnsureAesBlock() = TAesExtraBlock::Decode(f + i);
        break;
      default:
        break;
    }
    i += 4 + dataSize;
  }
}

void TZipHeaderInfo::Assign(const rtl::TPersistent& source) {
  const auto* src = dynamic_cast<const TZipHeaderInfo*>(&source);
  if (src == nullptr) {
    rtl::TPersistent::Assign(source);
    return;
  }
  if (src == this) return;
  VersionMadeBy = src->VersionMadeBy;
  VersionNeeded = src->VersionNeeded;
  GeneralFlags = src->GeneralFlags;
  CompressionMethod = src->CompressionMethod;
  FileDateTime = src->FileDateTime;
  Crc32 = src->Crc32;
  CompressedSize32 = src->CompressedSize32;
  UncompressedSize32 = src->UncompressedSize32;
  NameLength = src->NameLength;
  CentralExtraLength = src->CentralExtraLength;
  LocalExtraLength = src->LocalExtraLength;
  CommentLength = src->CommentLength;
  DiskStart16 = src->DiskStart16;
  InternalAttributes = src->InternalAttributes;
  ExternalAttributes = src->ExternalAttributes;
  LocalHeaderOffset32 = src->LocalHeaderOffset32;
  CentralHeaderOffset = src->CentralHeaderOffset;
  SetFileName(src->FFileName);
  SetDirName(src->FDirName);
  AesStrength = src->AesStrength;
  // The companion records and the comment follow the source exactly: a
  // working header that receives entry after entry must never answer with
  // values left over from an earlier one.
  AesBlock = src->AesBlock ? std::make_unique<TAesExtraBlock>(*src->AesBlock) : nullptr;
  Zip64Values = src->Zip64Values ? std::make_unique<TZip64Values>(*src->Zip64Values) : nullptr;
  FComment = src->FComment;
  Matched = src->Matched;
}

uint64_t TZipHeaderInfo::CompressedSize() const {
  return CompressedSize32 == Zip64Marker32 && Zip64Values ? Zip64Values->CompressedSize
                                                          : CompressedSize32;
}

uint64_t TZipHeaderInfo::UncompressedSize() const {
  return UncompressedSize32 == Zip64Marker32 && Zip64Values ? Zip64Values->UncompressedSize
                                                            : UncompressedSize32;
}

uint64_t TZipHeaderInfo::LocalHeaderOffset() const {
  return LocalHeaderOffset32 == Zip64Marker32 && Zip64Values ? Zip64Values->LocalHeaderOffset
                                                             : LocalHeaderOffset32;
}

uint32_t TZipHeaderInfo::DiskStart() const {
  return DiskStart16 == Zip64Marker16 && Zip64Values ? Zip64Values->DiskStart : DiskStart16;
}

// A value that does not fit 32 bits moves to the ZIP64 companion and leaves
// the marker in the 32-bit field.
void TZipHeaderInfo::SetWideValue(uint32_t& narrow, uint64_t TZip64Values::*wide, uint64_t value) {
  if (value >= Zip64Marker32) {
    EnsureZip64Values().*wide = value;
    narrow = Zip64Marker32;
  } else {
    narrow = static_cast<uint32_t>(value);
  }
}

void TZipHeaderInfo::SetCompressedSize(uint64_t value) {
  SetWideValue(CompressedSize32, &TZip64Values::CompressedSize, value);
}

void TZipHeaderInfo::SetUncompressedSize(uint64_t value) {
  SetWideValue(UncompressedSize32, &TZip64Values::UncompressedSize, value);
}

void TZipHeaderInfo::SetLocalHeaderOffset(uint64_t value) {
  SetWideValue(LocalHeaderOffset32, &TZip64Values::LocalHeaderOffset, value);
}

bool TZipHeaderInfo::IsEncrypted() const {
  return (GeneralFlags & FlagEncrypted) != 0 || CompressionMethod == MethodAes;
}

uint16_t TZipHeaderInfo::EffectiveMethod() const {
  return CompressionMethod == MethodAes && AesBlock ? AesBlock->ActualMethod : CompressionMethod;
}

void TZipHeaderInfo::SetFileName(const std::string& value) {
  if (value == FFileName) return;
  FFileName = value;
  NameLength = static_cast<uint16_t>(FDirName.size() + FFileName.size());
}

void TZipHeaderInfo::SetDirName(const std::string& value) {
  std::string dir = value;
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  if (dir == FDirName) return;
  FDirName = std::move(dir);
  NameLength = static_cast<uint16_t>(FDirName.size() + FFileName.size());
}

void TZipHeaderInfo::SetComment(const std::string& value) {
  FComment = value;
  CommentLength = static_cast<uint16_t>(value.size());
}

void TZipHeaderInfo::SetPath(const std::string& path) {
  std::string dir, file;
  SplitEntryPath(path, dir, file);
  SetFileName(file);
  SetDirName(dir);
}

TZip64Values& TZipHeaderInfo::EnsureZip64Values() {
  if (!Zip64Values) Zip64Values = std::make_unique<TZip64Values>();
  return *Zip64Values;
}

TAesExtraBlock& TZipHeaderInfo::EnsureAesBlock() {
  if (!AesBlock) AesBlock = std::make_unique<TAesExtraBlock>();
  return *AesBlock;
}

// --- TEndCentral --------------------------------------------------------------

void TEndCentral::Clear() {
  Signature = EndCentralDirSig;
  ThisDisk16 = 0;
  CentralStartDisk16 = 0;
  EntriesThisDisk = 0;
  EntryCount16 = 0;
  CentralSize = 0;
  CentralOffset32 = 0;
  CommentLength = 0;
  FComment.clear();
  CommentPosition = 0;
  Modified = false;
  Zip64End.reset();
  Zip64Locator.reset();
}

bool TEndCentral::Locate(rtl::TStream& stream) {
  const int64_t size = stream.Size();
  if (size < TEndOfCentralRecord::Size) return size == 0;

  const int32_t window =
      static_cast<int32_t>(std::min<int64_t>(TEndOfCentralRecord::MaxSearch, size));
  std::vector<uint8_t> w(static_cast<size_t>(window));
  stream.Seek(size - window, rtl::soBeginning);
  if (ReadBlock(stream, w.data(), window) < window) return false;

  // The candidate nearest the end wins; the comment length is not checked
  // against the bytes behind it.
  int32_t i = window - TEndOfCentralRecord::Size;
  while (i >= 0 && !(w[i] == EndCentralDirSigFirstByte && GetLE32(&w[i]) == EndCentralDirSig)) --i;
  if (i < 0) return false;

  const uint8_t* const r = &w[i];
  ThisDisk16 = GetLE16(r + 4);
  CentralStartDisk16 = GetLE16(r + 6);
  EntriesThisDisk = GetLE16(r + 8);
  EntryCount16 = GetLE16(r + 10);
  CentralSize = GetLE32(r + 12);
  CentralOffset32 = GetLE32(r + 16);
  CommentLength = GetLE16(r + 20);
  CommentPosition = size - window + i + TEndOfCentralRecord::Size;

  if (i >= TZip64Locator::Size && GetLE32(r - TZip64Locator::Size) == Zip64EndCentralLocSig) {
    Zip64Locator = std::make_unique<TZip64Locator>(TZip64Locator::Decode(r - TZip64Locator::Size));
    Zip64End = std::make_unique<TZip64EndOfCentral>();
    // An offset beyond the stream reads nothing: the record keeps its defaults.
    if (Zip64Locator->Zip64EndOffset <= static_cast<uint64_t>(size)) {
      uint8_t raw[TZip64EndOfCentral::Size];
      stream.Seek(static_cast<int64_t>(Zip64Locator->Zip64EndOffset), rtl::soBeginning);
      Zip64End->DecodePartial(raw, ReadBlock(stream, raw, TZip64EndOfCentral::Size));
    }
  }
  return true;
}

uint32_t TEndCentral::ThisDisk() const {
  return ThisDisk16 == Zip64Marker16 && Zip64End ? Zip64End->ThisDisk : ThisDisk16;
}

uint32_t TEndCentral::CentralStartDisk() const {
  return CentralStartDisk16 == Zip64Marker16 && Zip64End ? Zip64End->CentralStartDisk
                                                         : CentralStartDisk16;
}

uint64_t TEndCentral::TotalEntries() const {
  return EntryCount16 == Zip64Marker16 && Zip64End ? Zip64End->TotalEntries : EntryCount16;
}

uint64_t TEndCentral::CentralOffset() const {
  return CentralOffset32 == Zip64Marker32 && Zip64End ? Zip64End->CentralOffset : CentralOffset32;
}

void TEndCentral::SetThisDisk(uint32_t value) {
  if (value > 0xFFFE) {
    EnsureZip64End().ThisDisk = value;
    ThisDisk16 = Zip64Marker16;
  } else {
    ThisDisk16 = static_cast<uint16_t>(value);
  }
}

void TEndCentral::SetTotalEntries(uint64_t value) {
  if (value > 0xFFFE) {
    EnsureZip64End().TotalEntries = value;
    EntryCount16 = Zip64Marker16;
  } else {
    EntryCount16 = static_cast<uint16_t>(value);
    if (Zip64End) Zip64End->TotalEntries = value;
  }
}

void TEndCentral::SetCentralOffset(uint64_t value) {
  if (value >= Zip64Marker32) {
    EnsureZip64End().CentralOffset = value;
    CentralOffset32 = Zip64Marker32;
  } else {
    CentralOffset32 = static_cast<uint32_t>(value);
  }
}

void TEndCentral::SetComment(const std::string& value) {
  FComment = value;
  CommentLength = static_cast<uint16_t>(value.size());
}

TZip64EndOfCentral& TEndCentral::EnsureZip64End() {
  if (!Zip64End) Zip64End = std::make_unique<TZip64EndOfCentral>();
  return *Zip64End;
}

}  // namespace zip
