// The run's pipeline: block input and output, decipherment, stored copy
// and inflate.
#include "zip/engine/ZipExtractor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "zip/engine/ExtractorSupport.h"
#include "rtl/FileAt.h"
#include "zip/model/Crc32.h"

namespace zip {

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
  CheckOutputRoom(n);
  if (OutputFile->Write(Pipe->OutputBuffer.get(), n) < n)
    throw ECantWriteUCF(LoadZipStr(IDS_CANTWRITEUCF));
  Pipe->RunningCrc =
      Crc32Update(Pipe->RunningCrc, Pipe->OutputBuffer.get(), static_cast<size_t>(n));
  CountOutput(n);
  Pipe->OutputCount = 0;
}

void TZipExtractor::CheckOutputRoom(int64_t n) const {
  if (Pipe->EntryBytesDone + n > Pipe->OutputSize)
    throw EBiggerThanUncompressed(LoadZipStr(IDS_FILETOOBIG));
}

void TZipExtractor::CountOutput(int64_t n) {
  Pipe->EntryBytesDone += n;
  if (OnFilePercentDone)
    OnFilePercentDone(this, static_cast<int32_t>(Percent(Pipe->EntryBytesDone, Pipe->OutputSize)));
  if (OnTotalPercentDone) {
    RunBytesDone += n;
    OnTotalPercentDone(this, static_cast<int32_t>(Percent(RunBytesDone, RunTotalBytes)));
  }
}

void TZipExtractor::DecryptBlock(uint8_t* buffer, int32_t count) {
  if (WorkingEntry.IsAesEntry())
    AesDecrypt(Aes, buffer, static_cast<size_t>(count));
  else
    Keys.DecryptBlock(buffer, static_cast<size_t>(count));
}

void TZipExtractor::CopyStored() {
  if (!WorkingEntry.IsEncrypted() && !MultiVolume()) CopyStoredDirect();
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

// Plain data within one file go from the archive to the output file through
// one buffer of the engine's own, in large positioned reads and writes that
// bypass both streams' buffers; the CRC reads the buffer while it is still
// in the CPU's cache. Only the bytes the archive file holds are taken;
// whatever is left (the file ended early) is for the buffered copy, which
// reports the short file.
void TZipExtractor::CopyStoredDirect() {
  const int64_t start = ArchiveStream->Position();
  const auto size = static_cast<int64_t>(std::min<uint64_t>(
      WorkingEntry.CompressedSize(),
      static_cast<uint64_t>(std::max<int64_t>(0, ArchiveStream->Size() - start))));
  // Smaller entries are cheaper through the stream buffers than a buffer of their own.
  if (size < static_cast<int64_t>(DirectCopyStep)) return;
  if (!OutputFile->FlushBuffer()) throw ECantWriteUCF(LoadZipStr(IDS_CANTWRITEUCF));
  const int64_t target = OutputFile->Position();
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(DirectCopyStep);
  int64_t done = 0;
  while (done < size) {
    if (DoProcessMessages) PumpMessages();
    const auto want = static_cast<size_t>(std::min<int64_t>(DirectCopyStep, size - done));
    const size_t n = rtl::ReadFileAt(ArchiveStream->FileHandle(), start + done, buffer.get(), want);
    if (n == 0) break;
    CheckOutputRoom(static_cast<int64_t>(n));
    if (!rtl::WriteFileAt(OutputFile->FileHandle(), target + done, buffer.get(), n))
      throw ECantWriteUCF(LoadZipStr(IDS_CANTWRITEUCF));
    Pipe->RunningCrc = Crc32Update(Pipe->RunningCrc, buffer.get(), n);
    done += static_cast<int64_t>(n);
    WorkingEntry.SetCompressedSize(WorkingEntry.CompressedSize() - n);
    // Progress moves in the same steps as the buffered copy's.
    for (size_t counted = 0; counted < n; counted += TZipPipeline::BlockSize)
      CountOutput(static_cast<int64_t>(std::min<size_t>(TZipPipeline::BlockSize, n - counted)));
  }
  // The bytes bypassed the stream: an empty write still marks the file as
  // written, so that FlushOnClose commits it.
  if (done > 0) OutputFile->Write(nullptr, 0);
  ArchiveStream->Seek(start + done, rtl::soBeginning);
  OutputFile->Seek(target + done, rtl::soBeginning);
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
