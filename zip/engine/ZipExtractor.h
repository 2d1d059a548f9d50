// TZipExtractor: the component that reads a ZIP archive's directory and
// writes its entries to files, reporting progress and per-entry problems
// through events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "rtl/Classes.h"
#include "rtl/DateTime.h"
#include "zip/engine/ZipConst.h"
#include "zip/engine/ZipExceptions.h"
#include "zip/crypto/TraditionalCipher.h"
#include "zip/crypto/ZipAES.h"
#include "zip/model/ZipCntn.h"
#include "zip/model/ZipLib.h"
#include "zip/model/ZipObj.h"
#include "zip/model/ZipPipeline.h"

namespace zip {

enum TUZOverwriteMode : uint8_t { Prompt, Always, Never, ifNewer, ifOlder };
enum TIncompleteZipMode : uint8_t { izAssumeMulti, izAssumeBad, izAssumeNotAZip };
enum TSkipReason : uint8_t {
  srBadPassword,
  srNoOverwrite,
  srFileOpenError,
  srCreateError,
  srExcludeList,
  srArchiveBitNotSet,
  srNoFileToFreshen,
  srSkippedInStartZip
};
enum TBlockMode : uint8_t { bmStandard, bmClassic };
enum TSplitPartType : uint8_t { spFirst, spMiddle, spLast };
enum TVolumeKind : uint8_t { vkSingle, vkDiskSpan, vkSplitParts };

// Button sets and answers of the engine's message routine (message-box values).
enum : uint32_t { mbOK = 0, mbOKCancel = 1, mbYesNo = 4 };
enum : int32_t { idOK = 1, idCancel = 2, idYes = 6, idNo = 7 };

class TZipExtractor;
using TObject = TZipExtractor;

using TStartUnzipInfo =
    std::function<void(TObject* Sender, int32_t NumFiles, int64_t TotalBytes, bool& StopNow)>;
using TFilePercentDone = std::function<void(TObject* Sender, int32_t Percent)>;
using TTotalPercentDone = std::function<void(TObject* Sender, int32_t Percent)>;
using TStartUnZipEvent =
    std::function<void(TObject* Sender, int32_t FileIndex, std::string& FName, bool& Skip)>;
using TEndUnZipEvent =
    std::function<void(TObject* Sender, int32_t FileIndex, const std::string& FName)>;
using TPromptForOverwrite =
    std::function<void(TObject* Sender, bool& OverWriteIt, int32_t FileIndex, std::string& FName)>;
using TSkippingFile = std::function<void(TObject* Sender, TSkipReason Reason,
                                         const std::string& FName, int32_t FileIndex, bool& Retry)>;
using TBadPassword =
    std::function<void(TObject* Sender, int32_t FileIndex, std::string& NewPassword)>;
using TBadCRC =
    std::function<void(TObject* Sender, int32_t CalcCRC, int32_t StoredCRC, int32_t FileIndex)>;
using TIncompleteZip = std::function<void(TObject* Sender, TIncompleteZipMode& IncompleteMode)>;
using TGetNextDisk = std::function<void(TObject* Sender, int32_t NextDisk, std::string& FName)>;
using TUnZipComplete = std::function<void(TObject* sender, int32_t FileCount)>;
using TGetNextBuffer = std::function<void(TObject* Sender, char*& Buffer, const std::string& FName,
                                          int32_t AmountUsed, int32_t BufferNum, bool& Quit)>;
using TDecryptEvent = std::function<void(TObject* Sender, uint8_t* buffer, int32_t length,
                                         const std::string& Password)>;
using TFileNameForSplitPartEvent = std::function<void(TObject* Sender, std::string& FName,
                                                      int32_t PartNum, TSplitPartType SplitType)>;
using THandleMessageEvent =
    std::function<void(TObject* Sender, int32_t MessageID, const std::string& Msg1,
                       const std::string& Msg2, uint32_t flags, int32_t& Return)>;

class TZipExtractor : public rtl::TPersistent {
 public:
  TZipExtractor();
  ~TZipExtractor() override;
  TZipExtractor(const TZipExtractor&) = delete;
  TZipExtractor& operator=(const TZipExtractor&) = delete;

  const char* ClassName() const override { return "TZipExtractor"; }
  void Assign(const rtl::TPersistent& source) override;
  // After the component's properties were read from a stored form.
  void Loaded();

  // Published properties, in declared order.
  int32_t ThisVersion() const { return FThisVersion; }
  void SetThisVersion(int32_t) { FThisVersion = 451; }
  int32_t ThisBuild() const { return FThisBuild; }
  void SetThisBuild(int32_t) { FThisBuild = 1; }
  const std::string& ThisReleaseLevel() const { return FThisReleaseLevel; }
  void SetThisReleaseLevel(const std::string&) { FThisReleaseLevel = "Release"; }
  const std::string& ZipName() const { return FZipName; }
  void SetZipName(const std::string& value);
  const std::string& DestDir() const { return FDestDir; }
  void SetDestDir(const std::string& value);
  const std::string& RootDir() const { return FRootDir; }
  void SetRootDir(const std::string& value);
  rtl::TStrings& RelativePathList() { return FRelativePathList; }
  TZipSortMode SortMode = ByNone;
  bool RecreateDirs = false;
  TUZOverwriteMode OverwriteMode = Prompt;
  rtl::TStrings& FilesList() { return FFilesList; }
  void SetFilesList(const rtl::TStrings& value) { FFilesList.Assign(value); }
  bool DoAll = false;
  TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
  bool KeepZipOpen = false;
  bool DoProcessMessages = true;
  bool RetainAttributes = true;
  bool ReplaceReadOnly = false;
  bool FlushFilesOnClose = false;
  TBlockMode BlockMode = bmStandard;
  TOEMConvert OEMConvert = oemFlexible;

  // Events.
  TStartUnzipInfo OnStartUnZipInfo;
  TFilePercentDone OnFilePercentDone;
  TTotalPercentDone OnTotalPercentDone;
  TStartUnZipEvent OnStartUnZip;
  TEndUnZipEvent OnEndUnZip;
  TPromptForOverwrite OnPromptForOverwrite;
  TSkippingFile OnSkippingFile;
  TBadPassword OnBadPassword;
  TBadCRC OnBadCRC;
  TIncompleteZip OnInCompleteZip;
  TGetNextDisk OnGetNextDisk;
  TUnZipComplete OnUnZipComplete;
  TGetNextBuffer OnGetNextBuffer;
  TDecryptEvent OnDecrypt;
  TFileNameForSplitPartEvent OnFileNameForSplitPart;
  THandleMessageEvent OnHandleMessage;

  // Non-published settings and state.
  std::string Password;
  bool VerifyVolumeLabels = true;
  uint32_t StreamBufferSize = 8192;
  TVolumeKind VolumeKind = vkSingle;
  int32_t VolumeCount = 1;
  int32_t CurrentVolume = 0;
  bool ArchiveRepaired = false;

  // Directory.
  void ReadDirectory();
  int32_t EntryCount() const;
  std::string EntryName(int32_t index) const;
  std::string EntryComment(int32_t index);
  std::string ArchiveComment();
  // The entry at index of the sorted view (EListError when out of range).
  const TZipHeaderInfo& Entry(int32_t index) const;
  // The folder an entry is extracted into under the current settings (empty
  // or ending in a backslash); lets a front end say where a re-rooted entry
  // went.
  std::string EntryFolder(const TZipHeaderInfo& entry) const;

  // Extraction run; the number of entries extracted.
  int32_t Extract();

  // Message routine and message pump of the engine.
  int32_t ShowEngineMessage(int32_t messageId, const std::string& text, const std::string& caption,
                            uint32_t flags);
  void PumpMessages();

 private:
  class TRunPipeline;
  friend class TRunPipeline;

  // Opening an archive.
  void OpenArchive();
  void CloseArchive();
  void ResetArchive();
  void ReadCentralDirectory(rtl::TStream* stream);
  bool RebuildDirectory();
  void ApplySortMode(TZipSortMode mode);
  void FreeEntries();
  bool FindLocalHeader(rtl::TStream& s, int64_t& pos);
  void SkipEntryData(rtl::TStream& s, TZipHeaderInfo& h);
  rtl::TDateTime ArchiveFileDate() const;
  void CheckIndex(int32_t index) const;
  std::string ReadCommentAt(rtl::TStream& s, int64_t position, uint16_t length);
  bool MultiVolume() const { return EndRecord.ThisDisk() != 0; }

  // Volumes.
  rtl::TStream& OpenVolume(int32_t n);
  void RequestVolume(int32_t n, std::string& name);
  void PartFileName(std::string& name, int32_t n, TSplitPartType splitType);
  bool VolumeLabelMatches(int32_t n);
  // Reads count bytes of entry data, going on to the next volumes when one
  // ends; EFatalUnzipError when the archive ends first.
  void ReadAcrossVolumes(uint8_t* buffer, int32_t count);

  // Extraction.
  int32_t ExtractionRun();
  void SelectEntries();
  void ExtractEntry(int32_t index);
  void StripRelativePath(std::string& dir) const;
  bool DecideOverwrite(int32_t index, std::string& fname);
  bool CreateOutputFile(const std::string& fname);
  bool FolderKnown(const std::string& dir) const;
  void EnsureFolder(const std::string& dir);
  bool RunPasswordLoop(int32_t index);
  bool CheckEncryptionHeader();
  int64_t EncryptionHeaderLength() const;
  bool AesCodeMatchesStored();
  void SkipEntry();
  void RaiseSkipping(TSkipReason reason, const std::string& fname, int32_t index);
  void LocateEntry();
  void SkipArchiveTo(int64_t position);
  bool DecodeEntry();
  bool CompleteEntry(bool decoded, const std::string& name);

  // Pipeline operations.
  bool RefillInput();
  void FlushOutput();
  // Raises EBiggerThanUncompressed when n more bytes would exceed the entry's size.
  void CheckOutputRoom(int64_t n) const;
  // Counts n bytes written to the entry and reports the progress.
  void CountOutput(int64_t n);
  void DecryptBlock(uint8_t* buffer, int32_t count);
  void CopyStored();
  void CopyStoredDirect();
  // Bytes of a stored entry read, written and checked at a time.
  static constexpr size_t DirectCopyStep = 1 << 20;
  void InflateEntry();

  int32_t FThisVersion = 451;
  int32_t FThisBuild = 1;
  std::string FThisReleaseLevel = "Release";
  std::string FZipName;
  std::string FDestDir;
  std::string FRootDir;
  rtl::TStringList FRelativePathList;
  rtl::TStringList FFilesList;

  std::unique_ptr<TLFNFileStream> ArchiveStream;
  std::unique_ptr<TSortedZip> Entries;
  std::unique_ptr<TSortedZip> OwnSortedEntries;  // the view when SortMode is not ByNone
  TSortedZip* SortedEntries = nullptr;
  TEndCentral EndRecord;
  rtl::TDateTime DirectoryTimestamp = 0;
  std::string ArchiveBaseName;
  bool RebuildingDirectory = false;
  // Local header offsets of rebuilt entries whose data end was not found:
  // they are listed but never extracted as good.
  std::set<uint64_t> UnknownDataEnds;

  // Run state.
  std::unique_ptr<TRunPipeline> Pipe;
  TZipHeaderInfo WorkingEntry;
  std::unique_ptr<TLFNFileStream> OutputFile;
  uint8_t LocalHeader[30] = {};
  int32_t FilesToDo = 0;
  int64_t RunTotalBytes = 0;
  int64_t RunBytesDone = 0;
  int32_t ExtractedCount = 0;
  bool RetryEntry = false;
  int64_t EntryDataEnd = 0;  // archive position right behind the entry's data
  TZipKeys Keys;             // traditional cipher state of the current entry
  TAesContext Aes;           // AES state of the current entry
  bool SkipRetry = false;    // the Retry argument of OnSkippingFile; never read back
  // The last folder of the run found or made for an entry: it and its parents
  // are taken to exist without asking the file system again.
  std::string KnownFolder;
};

}  // namespace zip
