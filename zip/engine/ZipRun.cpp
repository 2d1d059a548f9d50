// The extraction run: selecting entries, the overwrite decision, the
// password loop, decoding an entry and judging it.
#include "zip/engine/ZipExtractor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rtl/FileSystem.h"
#include "zip/engine/ExtractorSupport.h"
#include "zip/legacy/Explode.h"
#include "zip/legacy/Unreduce.h"
#include "zip/legacy/Unshrink.h"

namespace zip {

using detail::DosToDateTime;
using detail::ReadFully;
using detail::SameTextAscii;

namespace {

constexpr size_t OverwriteQuestionLimit = 300;

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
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

// A run's total of declared sizes; damaged or hostile sizes near 2^64 stop
// it at the largest value instead of overflowing.
int64_t AddSize(int64_t total, uint64_t size) {
  const uint64_t room = static_cast<uint64_t>(INT64_MAX - total);
  return size > room ? INT64_MAX : total + static_cast<int64_t>(size);
}

}  // namespace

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
  KnownFolder.clear();
  auto cleanUp = [&] {
    OutputFile.reset();
    Pipe.reset();
    KnownFolder.clear();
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
        RunTotalBytes = AddSize(RunTotalBytes, e.UncompressedSize());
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
  RunTotalBytes -= static_cast<int64_t>(
      std::min(WorkingEntry.UncompressedSize(), static_cast<uint64_t>(RunTotalBytes)));
}

void TZipExtractor::ExtractEntry(int32_t index) {
  RetryEntry = false;
  bool skip = false;
  WorkingEntry.Assign(*SortedEntries->Entry(index));
  if (!WorkingEntry.FileName().empty()) LocateEntry();
  const std::string folder = EntryFolder(WorkingEntry);

  if (WorkingEntry.FileName().empty()) {
    const std::string dir = rtl::ExcludeTrailingPathDelimiter(folder);
    if (RecreateDirs) EnsureFolder(dir);
    if (RetainAttributes) rtl::FileSetAttr(dir, WorkingEntry.ExternalAttributes);
    ++ExtractedCount;
    return;
  }

  std::string fname = folder + WorkingEntry.FileName();
  if (OnStartUnZip) OnStartUnZip(this, index, fname, skip);
  if (skip) return;
  const std::string fileDir = rtl::ExtractFileDir(fname);
  const bool folderAssumed = FolderKnown(fileDir);
  EnsureFolder(fileDir);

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
  bool created = CreateOutputFile(fname);
  if (!created && folderAssumed) {
    // The folder was taken as existing from an earlier entry and may have
    // gone since (removed by an event handler, say): make sure of it and try
    // once more, as if it had not been remembered.
    KnownFolder.clear();
    EnsureFolder(fileDir);
    created = CreateOutputFile(fname);
  }
  if (!created) {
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
      // Presetting the size lets the file system place a file that arrives
      // in several writes; one that fits the stream's buffer arrives in one
      // write when it is closed, and the preset would only cost calls.
      if (Pipe->OutputSize > static_cast<int64_t>(StreamBufferSize))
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

bool TZipExtractor::FolderKnown(const std::string& dir) const {
  return !dir.empty() && KnownFolder.starts_with(dir) &&
         (KnownFolder.size() == dir.size() || KnownFolder[dir.size()] == '\\');
}

// Makes the folder with its missing parents unless the run already knows it.
// Entries come folder by folder, so remembering the last one saves checking
// every level of the path again for each file.
void TZipExtractor::EnsureFolder(const std::string& dir) {
  if (dir.empty() || FolderKnown(dir)) return;
  if (rtl::ForceDirectories(dir)) KnownFolder = dir;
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
  if (WorkingEntry.IsAesEntry()) {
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
  if (WorkingEntry.IsAesEntry())
    return static_cast<int64_t>(AesHeaderLength(WorkingEntry.AesStrength));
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
  SkipArchiveTo(static_cast<int64_t>(WorkingEntry.LocalHeaderOffset()));
  ReadFully(*ArchiveStream, LocalHeader, sizeof LocalHeader);
  const TLocalFileHeader h = TLocalFileHeader::Decode(LocalHeader);
  SkipArchiveTo(static_cast<int64_t>(WorkingEntry.LocalHeaderOffset()) + TLocalFileHeader::Size +
                h.NameLength + h.ExtraLength);
}

// Moves the archive stream to position. A short step forward is read over
// inside the stream's buffer, which a seek would throw away: entries that
// follow one another then cost neither a seek nor reading the block again.
void TZipExtractor::SkipArchiveTo(int64_t position) {
  const int64_t gap = position - ArchiveStream->Position();
  if (gap > 0 && gap <= static_cast<int64_t>(StreamBufferSize)) {
    uint8_t scratch[512];
    for (int64_t left = gap; left > 0;) {
      const int32_t n = ArchiveStream->Read(
          scratch, static_cast<int32_t>(std::min<int64_t>(left, sizeof scratch)));
      if (n <= 0) break;
      left -= n;
    }
  }
  // Also past the end of the file, where reading stops short.
  if (ArchiveStream->Position() != position) ArchiveStream->Seek(position, rtl::soBeginning);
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
  SkipArchiveTo(dataStart);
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
  const bool authentic = !WorkingEntry.IsAesEntry() || AesCodeMatchesStored();
  const bool flushed = OutputFile->FlushBuffer();
  // Dated through the handle still open: nothing is written after this, and
  // the file need not be opened a second time.
  if (flushed && decoded)
    rtl::FileSetDate(OutputFile->FileHandle(),
                     static_cast<int32_t>(SanitizeDosDateTime(WorkingEntry.FileDateTime)));
  OutputFile.reset();
  if (!flushed) throw ECantWriteUCF(LoadZipStr(IDS_CANTWRITEUCF));
  if (decoded && RetainAttributes) rtl::FileSetAttr(name, WorkingEntry.ExternalAttributes);
  Pipe->RunningCrc = ~Pipe->RunningCrc;
  const bool crcOk = WorkingEntry.Crc32 == 0 || WorkingEntry.Crc32 == Pipe->RunningCrc;
  return decoded && Pipe->EntryBytesDone == Pipe->OutputSize && crcOk && authentic;
}

}  // namespace zip
