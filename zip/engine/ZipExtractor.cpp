#include "zip/engine/ZipExtractor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "rtl/CodePages.h"
#include "rtl/FileSystem.h"
#include "zip/engine/DataDescriptorScan.h"
#include "zip/engine/EngineUi.h"
#include "zip/legacy/Explode.h"
#include "zip/legacy/Unreduce.h"
#include "zip/legacy/Unshrink.h"
#include "zip/model/Crc32.h"
#include "zip/model/ZipRecords.h"

namespace zip {

namespace {

constexpr uint16_t fmArchiveRead = rtl::fmOpenRead | rtl::fmShareDenyWrite;
constexpr uint16_t fmVolumeRead = rtl::fmOpenRead | rtl::fmShareDenyNone;
constexpr int32_t SfxScanStart = 14000;
constexpr int32_t ScanPumpInterval = 10240;
constexpr size_t OverwriteQuestionLimit = 300;
constexpr size_t VolumePromptLimit = 255;

bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The name cut before the first '.' of its file-name part.
std::string BaseNameOf(const std::string& name) {
  size_t start = name.find_last_of("\\:");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = name.find('.', start);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A component that must never take part in a destination path: empty, "."
// and "..", also in the spellings Windows folds onto them (trailing dots and
// spaces are dropped by its path rules, so ".. " and "..." end up as "..").
bool IsDotComponent(const std::string& part) {
  return part.find_first_not_of(". ") == std::string::npos;
}

std::string WithoutDotComponents(const std::string& dir) {
  std::string out;
  size_t start = 0;
  bool rooted = !dir.empty() && dir[0] == '\\';
  while (start <= dir.size()) {
    size_t end = dir.find('\\', start);
    if (end == std::string::npos) end = dir.size();
    std::string part = dir.substr(start, end - start);
    if (!IsDotComponent(part)) out += part + '\\';
    start = end + 1;
  }
  return rooted ? '\\' + out : out;
}

int32_t ReadFully(rtl::TStream& s, uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    int32_t n = s.Read(buffer + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

rtl::TDateTime DosToDateTime(uint32_t dos) {
  try {
    return rtl::FileDateToDateTime(static_cast<int32_t>(dos));
  } catch (const rtl::EConvertError&) {
    return 0;
  }
}

}  // namespace

// The pipeline of one run: the run's buffers, with the engine doing the block
// input and output.
class TZipExtractor::TRunPipeline final : public TZipPipeline {
 public:
  explicit TRunPipeline(TZipExtractor& owner) : Owner(owner) {}
  bool RefillInput() override { return Owner.RefillInput(); }
  void FlushOutput() override { Owner.FlushOutput(); }

 private:
  TZipExtractor& Owner;
};

// ---------------------------------------------------------------------------
// Component life cycle and properties

TZipExtractor::TZipExtractor() {
  WorkingEntry.OEMConvert = OEMConvert;
}

TZipExtractor::~TZipExtractor() {
  KeepZipOpen = false;
  ResetArchive();
}

void TZipExtractor::Loaded() {
  FThisVersion = 451;
  FThisBuild = 1;
  FThisReleaseLevel = "Release";
  WorkingEntry.OEMConvert = OEMConvert;
}

void TZipExtractor::Assign(const rtl::TPersistent& source) {
  auto* src = dynamic_cast<const TZipExtractor*>(&source);
  if (!src) {
    rtl::TPersistent::Assign(source);
    return;
  }
  FZipName = src->FZipName;
  FDestDir = src->FDestDir;
  FRootDir = src->FRootDir;
  SortMode = src->SortMode;
  RecreateDirs = src->RecreateDirs;
  OverwriteMode = src->OverwriteMode;
  FFilesList.Assign(src->FFilesList);
  FRelativePathList.Assign(src->FRelativePathList);
  DoAll = src->DoAll;
  IncompleteZipMode = src->IncompleteZipMode;
  KeepZipOpen = src->KeepZipOpen;
  DoProcessMessages = src->DoProcessMessages;
  RetainAttributes = src->RetainAttributes;
  ReplaceReadOnly = src->ReplaceReadOnly;
  OnStartUnZipInfo = src->OnStartUnZipInfo;
  OnFilePercentDone = src->OnFilePercentDone;
  OnTotalPercentDone = src->OnTotalPercentDone;
  OnStartUnZip = src->OnStartUnZip;
  OnEndUnZip = src->OnEndUnZip;
  OnPromptForOverwrite = src->OnPromptForOverwrite;
  OnSkippingFile = src->OnSkippingFile;
  OnBadPassword = src->OnBadPassword;
  OnBadCRC = src->OnBadCRC;
  OnInCompleteZip = src->OnInCompleteZip;
  OnGetNextDisk = src->OnGetNextDisk;
  OnUnZipComplete = src->OnUnZipComplete;
  OnGetNextBuffer = src->OnGetNextBuffer;
  OnFileNameForSplitPart = src->OnFileNameForSplitPart;
}

void TZipExtractor::SetDestDir(const std::string& value) {
  std::string dir = value;
  if (value == "?") {
    std::string start = rtl::DirectoryExists(FDestDir) ? FDestDir : rtl::GetCurrentDir();
    if (!SelectFolderDialog(start, dir)) throw EUserCanceled(LoadZipStr(IDS_CANCELDESTDIR));
  }
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  FDestDir = dir;
}

void TZipExtractor::SetRootDir(const std::string& value) {
  FRootDir = value.empty() || value.back() == '\\' ? value : value + '\\';
  FRelativePathList.Clear();
  FRelativePathList.Add(FRootDir);
}

void TZipExtractor::SetZipName(const std::string& value) {
  if (SameTextAscii(value, FZipName)) return;
  std::string name = value;
  if (!value.empty() && value.back() == '?') {
    std::string folder = rtl::ExtractFilePath(value);
    std::string start = !folder.empty() && rtl::DirectoryExists(folder)
                            ? rtl::IncludeTrailingPathDelimiter(folder)
                            : std::string("C:\\");
    if (!OpenArchiveDialog(LoadZipStr(IDS_OPENZIP), LoadZipStr(IDS_ZIPFILESFILTER), start, name))
      throw EUserCanceled(LoadZipStr(IDS_CANCELZIPNAME));
  }
  FZipName = name;
  ArchiveBaseName = BaseNameOf(name);
  FreeEntries();
  DirectoryTimestamp = 0;
  EndRecord.Clear();
  ArchiveStream.reset();
  RebuildingDirectory = false;
}

int32_t TZipExtractor::ShowEngineMessage(int32_t messageId, const std::string& text,
                                         const std::string& caption, uint32_t flags) {
  if (OnHandleMessage) {
    int32_t result = 0;
    OnHandleMessage(this, messageId, text, caption, flags, result);
    return result;
  }
  return SystemMessageBox(text, caption, flags);
}

void TZipExtractor::PumpMessages() {
  DrainMessageQueue();
}

// ---------------------------------------------------------------------------
// Opening an archive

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
  bool found = EndRecord.Locate(*stream) && EndRecord.CentralStartDisk() <= EndRecord.ThisDisk();
  std::unique_ptr<rtl::TFileStream> sideFile;
  if (!found) {
    std::string sideName = rtl::ChangeFileExt(FZipName, ".zfc");
    if (rtl::FileExists(sideName)) {
      sideFile = std::make_unique<rtl::TFileStream>(sideName, rtl::fmOpenRead);
      EndRecord.Clear();
      found = EndRecord.Locate(*sideFile);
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
    if (EndRecord.ThisDisk() == 0) {
      VolumeKind = vkSingle;
    } else if (VolumeKind == vkSingle) {
      std::string root = rtl::AnsiUpperCase(FZipName.substr(0, 3));
      VolumeKind =
          root.size() >= 2 && root[1] == ':' && IsRemovableDrive(root) ? vkDiskSpan : vkSplitParts;
    }
    if (EndRecord.TotalEntries() > 0) {
      if (!sideMode && VolumeKind != vkSingle &&
          EndRecord.CentralStartDisk() != static_cast<uint32_t>(CurrentVolume))
        stream = &OpenVolume(static_cast<int32_t>(EndRecord.CentralStartDisk()) + 1);
      stream->Seek(sideMode ? 0 : static_cast<int64_t>(EndRecord.CentralOffset()),
                   rtl::soBeginning);
    }
  } else {
    if (OnInCompleteZip) OnInCompleteZip(this, IncompleteZipMode);
    switch (IncompleteZipMode) {
      case izAssumeNotAZip:
        throw ENotAZipFile(LoadZipStr(IDS_INVALIDZIP));
      case izAssumeMulti:
        throw EIncompleteZip(LoadZipStr(IDS_INCOMPLETEZIP));
      case izAssumeBad:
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
  VolumeCount = static_cast<int32_t>(EndRecord.ThisDisk()) + 1;

  // The central headers; a damaged one turns the read into a rebuild from the
  // local headers, after which the central headers found are merged into it.
  uint64_t i = 0;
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
    if (!h->ReadLocal(s)) break;
    if (DoProcessMessages) PumpMessages();
    TZipHeaderInfo& added = *h;
    Entries->Add(h.release());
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
  const int64_t dataStart = s.Position() + h.LocalExtraLength;
  const int64_t dataEnd = dataStart + static_cast<int64_t>(h.CompressedSize());
  int64_t resumeFrom = dataEnd;
  if (!h.HasDataDescriptor()) {
    s.Seek(dataEnd, rtl::soBeginning);
    return;
  }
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
    UnknownDataEnds.insert(h.LocalHeaderOffset());
  }
  s.Seek(FindLocalHeader(s, resumeFrom) ? resumeFrom : s.Size(), rtl::soBeginning);
}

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
  ReadFully(*ArchiveStream, fixed, TCentralFileHeader::Size);
  ArchiveStream->Seek(back, rtl::soBeginning);
  TCentralFileHeader c = TCentralFileHeader::Decode(fixed);
  e.SetComment(
      ReadCommentAt(*ArchiveStream,
                    e.CentralHeaderOffset + TCentralFileHeader::Size + c.NameLength + c.ExtraLength,
                    e.CommentLength));
  if (VolumeKind == vkSingle) CloseArchive();
  return e.Comment();
}

std::string TZipExtractor::ArchiveComment() {
  if (!EndRecord.HasComment()) return {};
  if (!EndRecord.Comment().empty()) return EndRecord.Comment();
  OpenArchive();
  EndRecord.SetComment(
      ReadCommentAt(*ArchiveStream, EndRecord.CommentPosition, EndRecord.CommentLength));
  if (VolumeKind == vkSingle) CloseArchive();
  return EndRecord.Comment();
}

// ---------------------------------------------------------------------------
// Volumes

rtl::TStream& TZipExtractor::OpenVolume(int32_t n) {
  ArchiveStream.reset();
  std::string name = FZipName;
  if (VolumeKind == vkSplitParts) {
    TSplitPartType type = n == VolumeCount ? spLast : n == 1 ? spFirst : spMiddle;
    name = ArchiveBaseName;
    PartFileName(name, n, type);
  } else {
    for (;;) {
      RequestVolume(n, name);
      if (!VerifyVolumeLabels || name.empty() || VolumeLabelMatches(n)) {
        if (name.empty()) throw EUserCanceled("User canceled loading new disk.");
        if (rtl::FileExists(name)) break;
      }
    }
  }
  ArchiveStream = std::make_unique<TLFNFileStream>(name, fmVolumeRead, false, StreamBufferSize);
  CurrentVolume = n - 1;
  DirectoryTimestamp = ArchiveFileDate();
  FZipName = name;
  return *ArchiveStream;
}

void TZipExtractor::RequestVolume(int32_t n, std::string& name) {
  if (OnGetNextDisk) {
    OnGetNextDisk(this, n, name);
    return;
  }
  if (VolumeKind != vkDiskSpan) return;
  std::string text = LoadZipStr(IDS_INSERTDISK) + rtl::IntToStr(n) + LoadZipStr(IDS_OFMULTISET);
  text = text.substr(0, VolumePromptLimit);
  if (ShowEngineMessage(IDS_INSERTDISK, text, "", mbOKCancel) == idCancel) name.clear();
}

void TZipExtractor::PartFileName(std::string& name, int32_t n, TSplitPartType splitType) {
  if (OnFileNameForSplitPart) {
    OnFileNameForSplitPart(this, name, n, splitType);
  } else if (BlockMode == bmClassic) {
    name += rtl::Format(".%3.3d", n);
  } else if (splitType == spLast) {
    name += ".zip";
  } else {
    name += rtl::Format(".z%2.2d", n);
  }
}

bool TZipExtractor::VolumeLabelMatches(int32_t n) {
  if (VolumeKind != vkDiskSpan) return true;
  std::string root = rtl::AnsiUpperCase(FZipName.substr(0, 3));
  return RightStr(VolumeLabel(root), 3) == rtl::Format("%3.3d", n);
}

void TZipExtractor::ReadAcrossVolumes(uint8_t* buffer, int32_t count) {
  const std::string premature = LoadZipStr(IDS_PREMATUREEND);
  int32_t got = ReadFully(*ArchiveStream, buffer, count);
  if (got == count) return;
  if (!MultiVolume()) throw EFatalUnzipError(premature);
  while (got < count) {
    if (CurrentVolume + 1 >= VolumeCount) throw EFatalUnzipError(premature);
    OpenVolume(CurrentVolume + 2);
    got += ReadFully(*ArchiveStream, buffer + got, count - got);
  }
}

// ---------------------------------------------------------------------------
// Extraction run

int32_t TZipExtractor::Extract() {
  ReadDirectory();
  OpenArchive();
  int32_t result;
  try {
    result = ExtractionRun();
  } catch (...) {
    CloseArchive();
    throw;
  }
  CloseArchive();
  return result;
}

int32_t TZipExtractor::ExtractionRun() {
  const bool savedKeepZipOpen = KeepZipOpen;
  KeepZipOpen = true;
  const bool restoreSort = MultiVolume() && SortMode != ByNone;
  const TZipSortMode savedSortMode = SortMode;
  ExtractedCount = 0;
  auto cleanUp = [&] {
    OutputFile.reset();
    Pipe.reset();
    FFilesList.Clear();
    if (restoreSort) ApplySortMode(savedSortMode);
    if (OnUnZipComplete) OnUnZipComplete(this, ExtractedCount);
    KeepZipOpen = savedKeepZipOpen;
  };
  try {
    Pipe = std::make_unique<TRunPipeline>(*this);
    if (!FDestDir.empty() && !rtl::DirectoryExists(FDestDir)) rtl::ForceDirectories(FDestDir);
    if (restoreSort) ApplySortMode(ByNone);
    RunTotalBytes = 0;
    RunBytesDone = 0;
    FilesToDo = EntryCount();
    SelectEntries();
    bool stopNow = false;
    if (OnStartUnZipInfo) OnStartUnZipInfo(this, FilesToDo, RunTotalBytes, stopNow);
    if (FilesToDo > 0 && !stopNow) {
      for (int32_t i = 0; i < EntryCount(); ++i) {
        if (!DoAll && !SortedEntries->Entry(i)->Matched) continue;
        do {
          ExtractEntry(i);
        } while (RetryEntry);
      }
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  return ExtractedCount;
}

void TZipExtractor::SelectEntries() {
  for (int32_t i = 0; i < EntryCount(); ++i) {
    if (DoProcessMessages) PumpMessages();
    TZipHeaderInfo& e = *SortedEntries->Entry(i);
    e.Matched = DoAll;
    if (!e.FileName().empty() || RecreateDirs) {
      if (!DoAll) {
        const std::string path = LowerAscii(e.DirName() + e.FileName());
        for (int32_t p = 0; p < FFilesList.Count() && !e.Matched; ++p)
          e.Matched = IsMatch(LowerAscii(FFilesList[p]), path);
      }
      if (e.Matched)
        RunTotalBytes += static_cast<int64_t>(e.UncompressedSize());
      else
        --FilesToDo;
    } else {
      e.Matched = false;
      --FilesToDo;
    }
  }
}

void TZipExtractor::RaiseSkipping(TSkipReason reason, const std::string& fname, int32_t index) {
  if (OnSkippingFile) OnSkippingFile(this, reason, fname, index, SkipRetry);
}

void TZipExtractor::SkipEntry() {
  RunTotalBytes -= static_cast<int64_t>(WorkingEntry.UncompressedSize());
}

void TZipExtractor::ExtractEntry(int32_t index) {
  RetryEntry = false;
  bool skip = false;
  WorkingEntry.Assign(*SortedEntries->Entry(index));
  if (!WorkingEntry.FileName().empty()) LocateEntry();
  const std::string folder = EntryFolder(WorkingEntry);

  if (WorkingEntry.FileName().empty()) {
    const std::string dir = rtl::ExcludeTrailingPathDelimiter(folder);
    if (RecreateDirs && !rtl::DirectoryExists(dir)) rtl::ForceDirectories(dir);
    if (RetainAttributes) rtl::FileSetAttr(dir, WorkingEntry.ExternalAttributes);
    ++ExtractedCount;
    return;
  }

  std::string fname = folder + WorkingEntry.FileName();
  if (OnStartUnZip) OnStartUnZip(this, index, fname, skip);
  if (skip) return;
  const std::string fileDir = rtl::ExtractFileDir(fname);
  if (!fileDir.empty() && !rtl::DirectoryExists(fileDir)) rtl::ForceDirectories(fileDir);

  if (WorkingEntry.IsEncrypted() && !RunPasswordLoop(index)) {
    RaiseSkipping(srBadPassword, WorkingEntry.DirName() + WorkingEntry.FileName(), index);
    SkipEntry();
    return;
  }
  Pipe->CompressedLeft = static_cast<int64_t>(WorkingEntry.CompressedSize());
  Pipe->OutputSize = static_cast<int64_t>(WorkingEntry.UncompressedSize());

  if (OverwriteMode != Always && rtl::FileExists(fname) && !DecideOverwrite(index, fname)) {
    RaiseSkipping(srNoOverwrite, fname, index);
    SkipEntry();
    return;
  }
  if (!CreateOutputFile(fname)) {
    RaiseSkipping(srCreateError, fname, index);
    SkipEntry();
    return;
  }

  if (CompleteEntry(DecodeEntry(), fname)) {
    if (OnEndUnZip) OnEndUnZip(this, index, fname);
    ++ExtractedCount;
    return;
  }
  if (WorkingEntry.IsEncrypted()) {
    std::string newPassword = Password;
    if (OnBadPassword) OnBadPassword(this, index, newPassword);
    if (newPassword != Password) {
      Password = newPassword;
      RetryEntry = true;
    } else {
      RaiseSkipping(srBadPassword, WorkingEntry.DirName() + WorkingEntry.FileName(), index);
    }
  } else if (OnBadCRC) {
    OnBadCRC(this, static_cast<int32_t>(Pipe->RunningCrc), static_cast<int32_t>(WorkingEntry.Crc32),
             index);
  }
  rtl::DeleteFile(fname);
}

// The entry's output folder, always inside the destination: ".." and the
// like are dropped, and a rooted or drive-qualified folder is re-rooted under
// DestDir. An empty DestDir stands for the current folder, not the root.
std::string TZipExtractor::EntryFolder(const TZipHeaderInfo& entry) const {
  const std::string dest = FDestDir.empty() ? std::string() : FDestDir + '\\';
  if (!RecreateDirs || entry.DirName().empty()) return dest;
  std::string d = WithoutDotComponents(entry.DirName());
  StripRelativePath(d);
  if (d.size() >= 2 && d[0] != '\\' && d[1] == ':') d.erase(0, 2);
  d.erase(0, std::min(d.size(), d.find_first_not_of('\\')));
  return dest + d;
}

void TZipExtractor::StripRelativePath(std::string& dir) const {
  for (int32_t i = 0; i < FRelativePathList.Count(); ++i) {
    const std::string& prefix = FRelativePathList[i];
    if (dir.size() >= prefix.size() && SameTextAscii(dir.substr(0, prefix.size()), prefix)) {
      dir.erase(0, prefix.size());
      return;
    }
  }
}

bool TZipExtractor::DecideOverwrite(int32_t index, std::string& fname) {
  switch (OverwriteMode) {
    case Prompt: {
      if (OnPromptForOverwrite) {
        bool overwrite = false;
        OnPromptForOverwrite(this, overwrite, index, fname);
        return overwrite;
      }
      std::string text = LoadZipStr(IDS_REPLACEFILE) + EntryName(index) + "?";
      text = text.substr(0, OverwriteQuestionLimit);
      return ShowEngineMessage(IDS_FILEEXISTALERT, text, LoadZipStr(IDS_FILEEXISTALERT), mbYesNo) ==
             idYes;
    }
    case Never:
      return false;
    case ifNewer:
    case ifOlder: {
      const rtl::TDateTime entryTime = DosToDateTime(WorkingEntry.FileDateTime);
      const rtl::TDateTime fileTime = DosToDateTime(static_cast<uint32_t>(rtl::FileAge(fname)));
      return OverwriteMode == ifNewer ? entryTime > fileTime : entryTime < fileTime;
    }
    case Always:
      break;
  }
  return true;
}

bool TZipExtractor::CreateOutputFile(const std::string& fname) {
  for (int attempt = 0;; ++attempt) {
    try {
      OutputFile = std::make_unique<TLFNFileStream>(fname, rtl::fmCreate, FlushFilesOnClose,
                                                    StreamBufferSize);
      OutputFile->SetSize(Pipe->OutputSize);  // a new file: the position stays at 0
      return true;
    } catch (const rtl::EFCreateError&) {
      OutputFile.reset();
      if (!ReplaceReadOnly || attempt > 0) return false;
      const int32_t attr = rtl::FileGetAttr(fname);
      if (attr != -1 && (attr & rtl::faReadOnly))
        rtl::FileSetAttr(fname, static_cast<uint32_t>(attr) & ~rtl::faReadOnly);
    } catch (const rtl::Exception&) {
      OutputFile.reset();
      return false;
    }
  }
}

bool TZipExtractor::RunPasswordLoop(int32_t index) {
  for (;;) {
    if (CheckEncryptionHeader()) return true;
    if (!OnBadPassword) return false;
    std::string newPassword = Password;
    OnBadPassword(this, index, newPassword);
    if (newPassword == Password) return false;
    Password = newPassword;
  }
}

// Checks Password against the encryption header in front of the entry's data
// (the stream stands on it) and, when it fits, leaves the cipher keyed for
// the first data byte and the compressed size without the header. On a
// mismatch the stream and the size are as before.
bool TZipExtractor::CheckEncryptionHeader() {
  const uint64_t size = WorkingEntry.CompressedSize();
  if (WorkingEntry.AesBlock) {
    const uint8_t strength = WorkingEntry.AesStrength;
    // An AES entry of a strength no cipher has is never decryptable.
    if (!AesStrengthSupported(strength) || size < AesOverhead(strength)) return false;
    uint8_t header[AesHeaderLength(3)] = {};
    const int64_t at = ArchiveStream->Position();
    ReadFully(*ArchiveStream, header, static_cast<int32_t>(AesHeaderLength(strength)));
    ArchiveStream->Seek(at, rtl::soBeginning);
    if (!CheckAesHeader(Aes, strength, Password, header)) return false;
    WorkingEntry.SetCompressedSize(size - AesOverhead(strength));
    return true;
  }
  if (size < TraditionalHeaderLength) return false;
  uint8_t header[TraditionalHeaderLength] = {};
  const int32_t got = ReadFully(*ArchiveStream, header, TraditionalHeaderLength);
  const uint8_t expected = TraditionalCheckByte(WorkingEntry.GeneralFlags, WorkingEntry.Crc32,
                                                WorkingEntry.FileDateTime);
  if (Keys.CheckTraditionalHeader(Password, header) != expected) {
    ArchiveStream->Seek(-got, rtl::soCurrent);
    return false;
  }
  WorkingEntry.SetCompressedSize(size - TraditionalHeaderLength);
  return true;
}

int64_t TZipExtractor::EncryptionHeaderLength() const {
  if (!WorkingEntry.IsEncrypted()) return 0;
  if (WorkingEntry.AesBlock) return static_cast<int64_t>(AesHeaderLength(WorkingEntry.AesStrength));
  return TraditionalHeaderLength;
}

// The 10-byte authentication code stored right behind an AES entry's data.
bool TZipExtractor::AesCodeMatchesStored() {
  uint8_t stored[AesAuthCodeLength] = {};
  ArchiveStream->Seek(EntryDataEnd, rtl::soBeginning);
  if (ReadFully(*ArchiveStream, stored, AesAuthCodeLength) != AesAuthCodeLength) return false;
  return AesCodeMatches(Aes, stored);
}

void TZipExtractor::LocateEntry() {
  if (MultiVolume() && WorkingEntry.DiskStart() != static_cast<uint32_t>(CurrentVolume))
    OpenVolume(static_cast<int32_t>(WorkingEntry.DiskStart()) + 1);
  std::memset(LocalHeader, 0, sizeof LocalHeader);
  ArchiveStream->Seek(static_cast<int64_t>(WorkingEntry.LocalHeaderOffset()), rtl::soBeginning);
  ReadFully(*ArchiveStream, LocalHeader, sizeof LocalHeader);
  const TLocalFileHeader h = TLocalFileHeader::Decode(LocalHeader);
  ArchiveStream->Seek(static_cast<int64_t>(WorkingEntry.LocalHeaderOffset()) +
                          TLocalFileHeader::Size + h.NameLength + h.ExtraLength,
                      rtl::soBeginning);
}

// Prepares the pipeline for the entry and runs its decoder; true when the
// decoder ran to its end (an unknown method counts as run: it produced
// nothing, which the verdict catches).
bool TZipExtractor::DecodeEntry() {
  Pipe->ResetEntry();
  // Without its real sizes a rebuilt streamed entry would pass as empty.
  if (UnknownDataEnds.count(WorkingEntry.LocalHeaderOffset()) != 0) return false;
  Pipe->EntryFlags = WorkingEntry.GeneralFlags;
  const TLocalFileHeader h = TLocalFileHeader::Decode(LocalHeader);
  const int64_t dataStart = static_cast<int64_t>(WorkingEntry.LocalHeaderOffset()) +
                            TLocalFileHeader::Size + h.NameLength + h.ExtraLength +
                            EncryptionHeaderLength();
  EntryDataEnd = dataStart + static_cast<int64_t>(WorkingEntry.CompressedSize());
  ArchiveStream->Seek(dataStart, rtl::soBeginning);
  try {
    switch (WorkingEntry.EffectiveMethod()) {
      case 0:
        CopyStored();
        break;
      case 1:
        Unshrink(*Pipe);
        break;
      case 2:
      case 3:
      case 4:
      case 5:
        Unreduce(*Pipe, WorkingEntry.EffectiveMethod() - 1);
        break;
      case 6:
        Explode(*Pipe);
        break;
      case 8:
        InflateEntry();
        break;
      default:
        ShowEngineMessage(IDS_UNKNOWNMETHOD, LoadZipStr(IDS_UNKNOWNMETHOD),
                          LoadZipStr(IDS_ZIPERROR), mbOK);
        break;
    }
  } catch (const EBiggerThanUncompressed&) {
    return false;
  } catch (const EZCompressionError&) {
    // Deciphered with a wrong key (a traditional header passes by chance one
    // time in 256) or tampered with: the verdict fails the entry like any
    // other wrong password, instead of ending the run.
    if (!WorkingEntry.IsEncrypted()) {
      OutputFile.reset();
      throw;
    }
    return false;
  } catch (...) {
    OutputFile.reset();
    throw;
  }
  return true;
}

// Closes the output, dates it and judges the entry. A decoder that stopped
// early or produced fewer bytes than the stored size never passes, even when
// the stored CRC is 0.
bool TZipExtractor::CompleteEntry(bool decoded, const std::string& name) {
  const bool authentic = !WorkingEntry.AesBlock || AesCodeMatchesStored();
  const bool flushed = OutputFile->FlushBuffer();
  OutputFile.reset();
  if (!flushed) throw ECantWriteUCF(LoadZipStr(IDS_CANTWRITEUCF));
  if (decoded) {
    rtl::FileSetDate(name, static_cast<int32_t>(SanitizeDosDateTime(WorkingEntry.FileDateTime)));
    if (RetainAttributes) rtl::FileSetAttr(name, WorkingEntry.ExternalAttributes);
  }
  Pipe->RunningCrc = ~Pipe->RunningCrc;
  const bool crcOk = WorkingEntry.Crc32 == 0 || WorkingEntry.Crc32 == Pipe->RunningCrc;
  return decoded && Pipe->EntryBytesDone == Pipe->OutputSize && crcOk && authentic;
}

// ---------------------------------------------------------------------------
// Pipeline

bool TZipExtractor::RefillInput() {
  if (DoProcessMessages) PumpMessages();
  const uint64_t left = WorkingEntry.CompressedSize();
  const int32_t k = static_cast<int32_t>(std::min<uint64_t>(TZipPipeline::BlockSize, left));
  WorkingEntry.SetCompressedSize(left - static_cast<uint64_t>(k));
  ReadAcrossVolumes(Pipe->InputBuffer.get(), k);
  if (WorkingEntry.IsEncrypted()) {
    if (OnDecrypt)
      OnDecrypt(this, Pipe->InputBuffer.get(), k, Password);
    else
      DecryptBlock(Pipe->InputBuffer.get(), k);
  }
  Pipe->InputCount = static_cast<uint16_t>(k);
  if (k == 0) return false;
  Pipe->InputPos = Pipe->InputBuffer.get();
  return true;
}

void TZipExtractor::FlushOutput() {
  const int32_t n = Pipe->OutputCount;
  Pipe->OutputPos = Pipe->OutputBuffer.get();
  if (n == 0) return;
  if (WorkingEntry.EffectiveMethod() == 0 && WorkingEntry.IsEncrypted() && !Password.empty())
    DecryptBlock(Pipe->OutputBuffer.get(), n);
  if (Pipe->EntryBytesDone + n > Pipe->OutputSize)
    throw EBiggerThanUncompressed(LoadZipStr(IDS_FILETOOBIG));
  if (OutputFile->Write(Pipe->OutputBuffer.get(), n) < n)
    throw ECantWriteUCF(LoadZipStr(IDS_CANTWRITEUCF));
  Pipe->RunningCrc =
      Crc32Update(Pipe->RunningCrc, Pipe->OutputBuffer.get(), static_cast<size_t>(n));
  Pipe->EntryBytesDone += n;
  if (OnFilePercentDone)
    OnFilePercentDone(this, static_cast<int32_t>(Percent(Pipe->EntryBytesDone, Pipe->OutputSize)));
  if (OnTotalPercentDone) {
    RunBytesDone += n;
    OnTotalPercentDone(this, static_cast<int32_t>(Percent(RunBytesDone, RunTotalBytes)));
  }
  Pipe->OutputCount = 0;
}

void TZipExtractor::DecryptBlock(uint8_t* buffer, int32_t count) {
  if (WorkingEntry.AesBlock)
    AesDecrypt(Aes, buffer, static_cast<size_t>(count));
  else
    Keys.DecryptBlock(buffer, static_cast<size_t>(count));
}

void TZipExtractor::CopyStored() {
  uint64_t left = WorkingEntry.CompressedSize();
  while (left > 0) {
    if (DoProcessMessages) PumpMessages();
    const int32_t k = static_cast<int32_t>(std::min<uint64_t>(TZipPipeline::BlockSize, left));
    left -= static_cast<uint64_t>(k);
    WorkingEntry.SetCompressedSize(left);
    ReadAcrossVolumes(Pipe->OutputBuffer.get(), k);
    Pipe->OutputCount = static_cast<uint16_t>(k);
    FlushOutput();
  }
}

// Raw inflate through zlib. Once the entry's compressed bytes are used up
// zlib gets no more input; when it then cannot go on, the data ended early:
// the entry stops there and the verdict fails it.
void TZipExtractor::InflateEntry() {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  uint8_t* const in = Pipe->InputBuffer.get();
  uint8_t* const out = Pipe->OutputBuffer.get();
  auto takeInput = [&] {
    uint8_t first;
    Pipe->InputCount = 0;
    zs.next_in = in;
    zs.avail_in = Pipe->NextByte(first) == 8 ? Pipe->InputCount + 1u : 0u;
    return zs.avail_in > 0;
  };
  zs.next_out = out;
  zs.avail_out = TZipPipeline::BlockSize;
  bool inputLeft = takeInput();
  if (inflateInit2(&zs, -MAX_WBITS) < 0) throw EZCompressionError("error");
  struct TInflateEnd {
    z_stream& Stream;
    bool Done = false;
    ~TInflateEnd() {
      if (!Done) inflateEnd(&Stream);
    }
  } guard{zs};
  int r;
  do {
    if (zs.avail_in == 0) inputLeft = takeInput();
    r = inflate(&zs, Z_NO_FLUSH);
    const bool starved = r == Z_BUF_ERROR && !inputLeft;
    if (r < 0 && !starved) throw EZCompressionError("error");
    if (zs.avail_out == 0 || r == Z_STREAM_END || starved) {
      Pipe->OutputCount = static_cast<uint16_t>(TZipPipeline::BlockSize - zs.avail_out);
      FlushOutput();
      zs.next_out = out;
      zs.avail_out = TZipPipeline::BlockSize;
    }
    if (starved) break;
  } while (r != Z_STREAM_END);
  guard.Done = true;
  if (inflateEnd(&zs) < 0) throw EZCompressionError("error");
}

}  // namespace zip
