// Archives on several volumes: opening, asking for and naming the parts.
#include "zip/engine/ZipExtractor.h"

#include "rtl/CodePages.h"
#include "rtl/FileSystem.h"
#include "zip/engine/EngineUi.h"
#include "zip/engine/ExtractorSupport.h"

namespace zip {

using detail::ReadFully;

namespace {

constexpr uint16_t fmVolumeRead = rtl::fmOpenRead | rtl::fmShareDenyNone;
constexpr size_t VolumePromptLimit = 255;

}  // namespace

// The current volume is closed first, so the old stream is gone even if the request is canceled.
// For split parts the part type comes from n: with three volumes, 1 is spFirst, 2 is spMiddle and
// 3 is spLast, and a single volume is spLast.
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
      // Keeps asking until the user cancels or names an existing file whose label matches, when
      // labels are checked.
      if (!VerifyVolumeLabels || name.empty() || VolumeLabelMatches(n)) {
        if (name.empty()) throw EUserCanceled("User canceled loading new disk.");
        if (rtl::FileExists(name)) break;
      }
    }
  }
  ArchiveStream = std::make_unique<TLFNFileStream>(name, fmVolumeRead, false, StreamBufferSize);
  // CurrentVolume is zero-based, so ReadAcrossVolumes opens CurrentVolume + 2 as the next volume.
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
  // Without a handler only disk-spanned archives prompt; for other kinds name is left as it was.
  if (VolumeKind != vkDiskSpan) return;
  TArrowCursor arrow;
  std::string text = LoadZipStr(IDS_INSERTDISK) + rtl::IntToStr(n) + LoadZipStr(IDS_OFMULTISET);
  text = text.substr(0, VolumePromptLimit);
  if (ShowEngineMessage(IDS_INSERTDISK, text, "", mbOKCancel) == idCancel) name.clear();
}

void TZipExtractor::PartFileName(std::string& name, int32_t n, TSplitPartType splitType) {
  if (OnFileNameForSplitPart) {
    OnFileNameForSplitPart(this, name, n, splitType);
  } else if (BlockMode == bmClassic) {
    // Part 2 is named base.002 in classic mode and base.z02 otherwise, with base.zip for the last
    // part.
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
  // The label's last three characters must be the zero-padded volume number, such as "002" for
  // volume 2.
  return RightStr(VolumeLabel(root), 3) == rtl::Format("%3.3d", n);
}

void TZipExtractor::ReadAcrossVolumes(uint8_t* buffer, int32_t count) {
  const std::string premature = LoadZipStr(IDS_PREMATUREEND);
  int32_t got = ReadFully(*ArchiveStream, buffer, count);
  if (got == count) return;
  if (!MultiVolume()) throw EFatalUnzipError(premature);
  while (got < count) {
    // No volume follows the last one, so a short read there is a premature end.
    if (CurrentVolume + 1 >= VolumeCount) throw EFatalUnzipError(premature);
    OpenVolume(CurrentVolume + 2);
    got += ReadFully(*ArchiveStream, buffer + got, count - got);
  }
}

}  // namespace zip
