// Opening an archive: the end record, the central directory (also from a
// side file), the rebuild by scanning, entry names and comments.
#include "zip/engine/ZipExtractor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rtl/CodePages.h"
#include "rtl/FileSystem.h"
#include "zip/engine/DataDescriptorScan.h"
#include "zip/engine/ExtractorSupport.h"

namespace zip {

using detail::DosToDateTime;
using detail::ReadFully;
using detail::SameTextAscii;

namespace {

// The archive is opened read-only, and other processes may still read it but not write to it while
// it is held.
constexpr uint16_t fmArchiveRead = rtl::fmOpenRead | rtl::fmShareDenyWrite;
// The local-header scan of an archive whose extension is .EXE starts at this byte offset instead
// of 0.
constexpr int32_t SfxScanStart = 14000;
// Number of scanned bytes between two message pumps.
constexpr int32_t ScanPumpInterval = 10240;

}  // namespace

// OwnSortedEntries holds the same entries without owning them, so it is dropped before Entries.
// SortedEntries points into one of the two lists and is cleared with them.
void TZipExtractor::FreeEntries() {
  UnknownDataEnds.clear();
  OwnSortedEntries.reset();
  SortedEntries = nullptr;
  Entries.reset();
}

rtl::TDateTime TZipExtractor::ArchiveFileDate() const {
  return DosToDateTime(static_cast<uint32_t>(rtl::FileGetDate(ArchiveStream->FileHandle())));
}

void TZipExtractor::OpenArchive() {
  if (!ArchiveStream)
    ArchiveStream = std::make_unique<TLFNFileStream>(FZipName, fmArchiveRead, FlushFilesOnClose,
                                                     StreamBufferSize);
  // The directory is read again when none is held or when the archive file's date differs from the
  // one recorded at the last read.
  if (!Entries || ArchiveFileDate() != DirectoryTimestamp)
    ReadCentralDirectory(ArchiveStream.get());
}

void TZipExtractor::CloseArchive() {
  if (!KeepZipOpen) ArchiveStream.reset();
}

void TZipExtractor::ResetArchive() {
  ArchiveStream.reset();
  FreeEntries();
  EndRecord.Clear();
  RebuildingDirectory = false;
  DirectoryTimestamp = 0;
  VolumeCount = 1;
  VolumeKind = vkSingle;
  FZipName.clear();
}

// EIncompleteZip ends the attempt quietly when no OnInCompleteZip handler is set; with a handler
// the open is tried again. Any other exception resets all archive state and is rethrown.
void TZipExtractor::ReadDirectory() {
  ArchiveRepaired = false;
  for (;;) {
    try {
      OpenArchive();
      break;
    } catch (const EIncompleteZip&) {
      ArchiveStream.reset();
      if (!OnInCompleteZip) break;
    } catch (...) {
      ResetArchive();
      throw;
    }
  }
  CloseArchive();
}

void TZipExtractor::ReadCentralDirectory(rtl::TStream* stream) {
  DirectoryTimestamp = ArchiveFileDate();
  if (EntryCount() > 0) FreeEntries();

  EndRecord.Clear();
  // Disk numbers must fit the volume counting (ZIP64 records hold 32 bits),
  // and the directory cannot start on a disk after the last one.
  auto locate = [this](rtl::TStream& s) {
    // Locate must succeed, the directory's start disk must not come after this disk, and the disk
    // number must stay below INT32_MAX so that the int32 volume counters can hold it.
    return EndRecord.Locate(s) && EndRecord.CentralStartDisk() <= EndRecord.ThisDisk() &&
           EndRecord.ThisDisk() < static_cast<uint32_t>(INT32_MAX);
  };
  bool found = locate(*stream);
  std::unique_ptr<rtl::TFileStream> sideFile;
  if (!found) {
    // A side file has the archive's name with the .zfc extension. Its central directory is read
    // from offset 0, and CurrentVolume stays 0 in that mode.
    std::string sideName = rtl::ChangeFileExt(FZipName, ".zfc");
    if (rtl::FileExists(sideName)) {
      sideFile = std::make_unique<rtl::TFileStream>(sideName, rtl::fmOpenRead);
      EndRecord.Clear();
      found = locate(*sideFile);
      if (found)
        stream = sideFile.get();
      else
        sideFile.reset();
    }
  }
  const bool sideMode = sideFile != nullptr;

  if (found) {
    CurrentVolume = sideMode ? 0 : static_cast<int32_t>(EndRecord.ThisDisk());
    // Needed before a volume is opened here: it decides the last part's name.
    VolumeCount = static_cast<int32_t>(EndRecord.ThisDisk()) + 1;
    // Disk 0 means a single file. Otherwise, a name starting with a drive root such as "A:" on a
    // removable drive is treated as disk spanning, and anything else as split parts; a kind
    // already set is kept.
    if (EndRecord.ThisDisk() == 0) {
      VolumeKind = vkSingle;
    } else if (VolumeKind == vkSingle) {
      std::string root = rtl::AnsiUpperCase(FZipName.substr(0, 3));
      VolumeKind =
          root.size() >= 2 && root[1] == ':' && IsRemovableDrive(root) ? vkDiskSpan : vkSplitParts;
    }
    if (EndRecord.TotalEntries() > 0) {
      // Volume numbers passed to OpenVolume are one above the 0-based disk numbers, hence +1 here
      // and +2 for the volume after CurrentVolume.
      if (!sideMode && VolumeKind != vkSingle &&
          EndRecord.CentralStartDisk() != static_cast<uint32_t>(CurrentVolume))
        stream = &OpenVolume(static_cast<int32_t>(EndRecord.CentralStartDisk()) + 1);
      stream->Seek(sideMode ? 0 : static_cast<int64_t>(EndRecord.CentralOffset()),
                   rtl::soBeginning);
    }
  } else {
    // The handler is called first; the switch then acts on IncompleteZipMode.
    if (OnInCompleteZip) OnInCompleteZip(this, IncompleteZipMode);
    switch (IncompleteZipMode) {
      case izAssumeNotAZip:
        throw ENotAZipFile(LoadZipStr(IDS_INVALIDZIP));
      case izAssumeMulti:
        throw EIncompleteZip(LoadZipStr(IDS_INCOMPLETEZIP));
      case izAssumeBad:
        // After a rebuild the synthetic end record counts the scanned entries, and ArchiveStream
        // is left where the scan stopped. The loop below therefore merges any central headers
        // found from that point onward.
        if (!RebuildDirectory()) {
          ResetArchive();
          throw EBadZipFile(LoadZipStr(IDS_INVALIDZIP));
        }
        stream = ArchiveStream.get();
        break;
    }
  }

  if (!Entries) {
    Entries = std::make_unique<TSortedZip>(dmError);
    SortedEntries = Entries.get();
  }
  // Set again because a rebuild resets ThisDisk to 0.
  VolumeCount = static_cast<int32_t>(EndRecord.ThisDisk()) + 1;

  // The central headers; a damaged one turns the read into a rebuild from the
  // local headers, after which the central headers found are merged into it.
  uint64_t i = 0;
  // Supports one retry. When a header fails to read right after one with an extra field, that
  // extra field is taken to have run into the next record. For example, with an extra field of 20
  // bytes the previous entry's CentralExtraLength becomes 0, the stream goes back 20 bytes and the
  // read is repeated.
  uint16_t pendingExtra = 0;
  TZipHeaderInfo* pending = nullptr;
  while (i < EndRecord.TotalEntries()) {
    if (DoProcessMessages) PumpMessages();
    auto h = std::make_unique<TZipHeaderInfo>();
    h->OEMConvert = OEMConvert;
    TContinueOnNextDisk next;
    if (!RebuildingDirectory && VolumeKind != vkSingle)
      next = [this](TZipHeaderInfo&, rtl::TStream*& s) { s = &OpenVolume(CurrentVolume + 2); };
    bool ok = h->ReadCentral(stream, next);
    if (!ok && pendingExtra > 0) {
      pending->CentralExtraLength = 0;
      stream->Seek(-static_cast<int64_t>(pendingExtra), rtl::soCurrent);
      pending = nullptr;
      ok = h->ReadCentral(stream, next);
    }
    pendingExtra = 0;

    // During a merge a bad header only ends the merge. A multi-volume archive cannot be rebuilt,
    // so it fails. A single file is rebuilt, and the loop restarts at i = 0 from where the scan
    // stopped.
    if (!ok) {
      if (RebuildingDirectory) break;
      if (VolumeKind != vkSingle || !RebuildDirectory()) {
        ResetArchive();
        throw EBadZipFile(LoadZipStr(IDS_INVALIDZIP));
      }
      stream = ArchiveStream.get();
      i = 0;
      continue;
    }

    const int64_t skip = static_cast<int64_t>(h->CentralExtraLength) + h->CommentLength;
    // During a merge, the central header replaces the scanned entry that Find matches, but the
    // local header offset from the scan is kept. The entry also leaves UnknownDataEnds, because
    // its sizes now come from the directory.
    if (RebuildingDirectory) {
      int32_t at = 0;
      if (Entries->Find(h.get(), at)) {
        TZipHeaderInfo* e = Entries->Entry(at);
        uint64_t offset = e->LocalHeaderOffset();
        e->Assign(*h);
        e->SetLocalHeaderOffset(offset);
        UnknownDataEnds.erase(offset);
      }
      stream->Seek(skip, rtl::soCurrent);
      ++i;
      continue;
    }

    TZipHeaderInfo* added = h.get();
    try {
      // The list was created with dmError, so a duplicate raises EListError, and that turns the
      // read into a rebuild.
      Entries->Add(h.get());
      h.release();
    } catch (const rtl::EListError&) {
      if (!RebuildDirectory()) {
        ResetArchive();
        throw EBadZipFile(LoadZipStr(IDS_INVALIDZIP));
      }
      stream = ArchiveStream.get();
      i = 0;
      continue;
    }
    // The comment follows the extra field. The stream is moved back afterwards so that the skip
    // below still lands on the next header.
    if (MultiVolume() && added->HasComment()) {
      // The comment lies on this volume; later it may not be at hand.
      stream->Seek(added->CentralExtraLength, rtl::soCurrent);
      std::string comment(added->CommentLength, '\0');
      comment.resize(static_cast<size_t>(
          ReadFully(*stream, reinterpret_cast<uint8_t*>(comment.data()), added->CommentLength)));
      added->SetComment(comment);
      stream->Seek(-static_cast<int64_t>(added->CentralExtraLength) - added->CommentLength,
                   rtl::soCurrent);
    }
    stream->Seek(skip, rtl::soCurrent);
    if (added->CentralExtraLength != 0) {
      pendingExtra = added->CentralExtraLength;
      pending = added;
    }
    ++i;
  }

  // On a multi-volume archive the end record's comment is read now, from the volume that holds it,
  // because that volume may not be open later.
  if (MultiVolume() && EndRecord.HasComment()) {
    if (sideMode) {
      EndRecord.SetComment(
          ReadCommentAt(*sideFile, EndRecord.CommentPosition, EndRecord.CommentLength));
    } else {
      if (static_cast<uint32_t>(CurrentVolume) != EndRecord.ThisDisk())
        OpenVolume(static_cast<int32_t>(EndRecord.ThisDisk()) + 1);
      EndRecord.SetComment(
          ReadCommentAt(*ArchiveStream, EndRecord.CommentPosition, EndRecord.CommentLength));
    }
  }
  CurrentVolume = sideMode ? 0 : static_cast<int32_t>(EndRecord.ThisDisk());
  ApplySortMode(SortMode);
}

bool TZipExtractor::RebuildDirectory() {
  // Refusing a second rebuild keeps a failure during the merge from starting another rebuild.
  // ArchiveRepaired stays true even when the rebuild fails.
  if (RebuildingDirectory) return false;
  RebuildingDirectory = true;
  ArchiveRepaired = true;
  FreeEntries();

  rtl::TStream& s = *ArchiveStream;
  int64_t pos = SameTextAscii(rtl::ExtractFileExt(FZipName), ".EXE") ? SfxScanStart : 0;
  if (!FindLocalHeader(s, pos)) return false;

  Entries = std::make_unique<TSortedZip>(dmError);
  SortedEntries = Entries.get();
  s.Seek(pos, rtl::soBeginning);
  for (;;) {
    auto h = std::make_unique<TZipHeaderInfo>();
    h->OEMConvert = OEMConvert;
    // The loop ends at the first local read that fails. The position at that point becomes
    // CentralOffset of the synthetic end record, and the merge reads central headers from there.
    if (!h->ReadLocal(s)) break;
    if (DoProcessMessages) PumpMessages();
    Entries->Add(h.get());  // a duplicate name raises and h still owns the entry
    TZipHeaderInfo& added = *h.release();
    SkipEntryData(s, added);
  }

  EndRecord.Clear();
  EndRecord.SetThisDisk(0);
  EndRecord.SetCentralOffset(static_cast<uint64_t>(s.Position()));
  EndRecord.SetTotalEntries(static_cast<uint64_t>(Entries->Count()));
  CurrentVolume = 0;
  VolumeCount = 1;
  return true;
}

// A match needs the four local-header signature bytes and a byte at offset 5 below 10; on success
// pos receives the match's file offset. The test i + Keep < len keeps p[5] inside the data: with
// len 65536, i goes up to 65530 and p[5] is index 65535.
bool TZipExtractor::FindLocalHeader(rtl::TStream& s, int64_t& pos) {
  // Scanned in blocks; the last five bytes of a block are kept so that a
  // signature cut by the block edge is still seen.
  constexpr int32_t ChunkSize = 65536;
  constexpr int32_t Keep = 5;
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[ChunkSize + Keep]);
  s.Seek(pos, rtl::soBeginning);
  int64_t chunkStart = pos;  // file position of chunk[0]
  int32_t held = 0;
  int64_t sincePump = 0;
  for (;;) {
    // Fresh bytes go behind the bytes carried over; the first pass has none carried.
    int32_t n = ReadFully(s, chunk.get() + held, ChunkSize);
    if (n <= 0) return false;
    int32_t len = held + n;
    for (int32_t i = 0; i + Keep < len; ++i) {
      const uint8_t* p = chunk.get() + i;
      if (p[0] == LocalFileHeaderSigBytes[0] && p[1] == LocalFileHeaderSigBytes[1] &&
          p[2] == LocalFileHeaderSigBytes[2] && p[3] == LocalFileHeaderSigBytes[3] && p[5] < 10) {
        pos = chunkStart + i;
        return true;
      }
    }
    sincePump += n;
    if (DoProcessMessages && sincePump >= ScanPumpInterval) {
      PumpMessages();
      sincePump = 0;
    }
    // The last five bytes move to the front, and chunkStart advances by len - 5, so chunkStart + i
    // stays a file offset.
    held = std::min(Keep, len);
    std::memmove(chunk.get(), chunk.get() + len - held, static_cast<size_t>(held));
    chunkStart += len - held;
  }
}

// Steps over the entry's data and data descriptor. A streamed entry whose
// local header holds no sizes takes them from its descriptor; when none is
// found the entry is marked. Where the descriptor is missing the scan goes on
// at the next local header.
void TZipExtractor::SkipEntryData(rtl::TStream& s, TZipHeaderInfo& h) {
  // ReadLocal leaves the stream in front of the local extra field.
  const int64_t dataStart = s.Position() + h.LocalExtraLength;
  const int64_t dataEnd = dataStart + static_cast<int64_t>(h.CompressedSize());
  int64_t resumeFrom = dataEnd;
  if (!h.HasDataDescriptor()) {
    s.Seek(dataEnd, rtl::soBeginning);
    return;
  }
  // Known sizes place the descriptor at dataEnd. If no descriptor form agrees with the compressed
  // size, the code falls through to searching for the next local header from dataEnd.
  if (h.CompressedSize() != 0) {
    const bool wide = h.Zip64Values != nullptr;
    if (const auto length = DataDescriptorLengthAt(s, dataEnd, h.CompressedSize(), wide)) {
      s.Seek(dataEnd + *length, rtl::soBeginning);
      return;
    }
  } else if (const auto d = FindDataDescriptor(s, dataStart, h)) {
    h.Crc32 = d->Crc32;
    h.SetCompressedSize(d->CompressedSize);
    h.SetUncompressedSize(d->UncompressedSize);
    s.Seek(dataStart + static_cast<int64_t>(d->CompressedSize) + d->Length, rtl::soBeginning);
    return;
  } else {
    // With a size of 0, resumeFrom equals dataStart, so the header search below starts right at
    // the data.
    UnknownDataEnds.insert(h.LocalHeaderOffset());
  }
  // When no further header exists, seeking to the end makes the next ReadLocal fail and ends the
  // scan.
  s.Seek(FindLocalHeader(s, resumeFrom) ? resumeFrom : s.Size(), rtl::soBeginning);
}

// ByNone uses Entries directly. Any other mode builds a second list that does not own its entries
// and is sorted by mode.
void TZipExtractor::ApplySortMode(TZipSortMode mode) {
  OwnSortedEntries.reset();
  SortedEntries = Entries.get();
  if (mode != ByNone && Entries) {
    OwnSortedEntries = std::make_unique<TSortedZip>(dmAccept);
    OwnSortedEntries->OwnsObjects = false;
    OwnSortedEntries->SortMode = mode;
    for (int32_t i = 0; i < Entries->Count(); ++i) OwnSortedEntries->Add(Entries->Entry(i));
    SortedEntries = OwnSortedEntries.get();
  }
  SortMode = mode;
}

int32_t TZipExtractor::EntryCount() const {
  return Entries ? Entries->Count() : 0;
}

void TZipExtractor::CheckIndex(int32_t index) const {
  if (index < 0 || index >= EntryCount())
    throw rtl::EListError(rtl::Format(LoadZipStr(IDS_INDEXOUTOFRANGE).c_str(), index));
}

const TZipHeaderInfo& TZipExtractor::Entry(int32_t index) const {
  CheckIndex(index);
  return *SortedEntries->Entry(index);
}

std::string TZipExtractor::EntryName(int32_t index) const {
  return Entry(index).FileName();
}

// The caller's position is restored even when the read throws. A short read shortens the text
// instead of failing.
std::string TZipExtractor::ReadCommentAt(rtl::TStream& s, int64_t position, uint16_t length) {
  int64_t back = s.Position();
  std::string text(length, '\0');
  try {
    s.Seek(position, rtl::soBeginning);
    text.resize(static_cast<size_t>(ReadFully(s, reinterpret_cast<uint8_t*>(text.data()), length)));
  } catch (...) {
    s.Seek(back, rtl::soBeginning);
    throw;
  }
  s.Seek(back, rtl::soBeginning);
  return text;
}

// A comment read once is kept on the entry. Otherwise it is read from the archive, which may first
// reopen it and read the directory again.
std::string TZipExtractor::EntryComment(int32_t index) {
  CheckIndex(index);
  if (!SortedEntries->Entry(index)->HasComment()) return {};
  if (!SortedEntries->Entry(index)->Comment().empty())
    return SortedEntries->Entry(index)->Comment();
  OpenArchive();
  CheckIndex(index);  // the directory may have been read again
  TZipHeaderInfo& e = *SortedEntries->Entry(index);
  uint8_t fixed[TCentralFileHeader::Size] = {};
  int64_t back = ArchiveStream->Position();
  ArchiveStream->Seek(e.CentralHeaderOffset, rtl::soBeginning);
  // Only the name length is taken from the fixed part of the record.
  ReadFully(*ArchiveStream, fixed, TCentralFileHeader::Size);
  ArchiveStream->Seek(back, rtl::soBeginning);
  TCentralFileHeader c = TCentralFileHeader::Decode(fixed);
  // The entry's own extra-field length, not the record's: reading the
  // directory cut it to 0 when the record's ran past its end.
  e.SetComment(ReadCommentAt(
      *ArchiveStream,
      e.CentralHeaderOffset + TCentralFileHeader::Size + c.NameLength + e.CentralExtraLength,
      e.CommentLength));
  // Only single-file archives are closed again here; a multi-volume stream stays as it is.
  if (VolumeKind == vkSingle) CloseArchive();
  return e.Comment();
}

// Read lazily in the same way as EntryComment, and kept on the end record after the first read.
std::string TZipExtractor::ArchiveComment() {
  if (!EndRecord.HasComment()) return {};
  if (!EndRecord.Comment().empty()) return EndRecord.Comment();
  OpenArchive();
  EndRecord.SetComment(
      ReadCommentAt(*ArchiveStream, EndRecord.CommentPosition, EndRecord.CommentLength));
  if (VolumeKind == vkSingle) CloseArchive();
  return EndRecord.Comment();
}

}  // namespace zip
