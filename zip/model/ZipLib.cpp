/*
 * Buffers reads and writes over another stream, and gives file streams that own their file such a
 * buffer, plus small numeric, string and drive helpers. One buffer serves both directions: FState
 * says whether it holds read-ahead bytes (stReading), unsent bytes (stWriting) or nothing
 * (stIdle), and every switch of direction first settles the source. The logical position is always
 * the source position plus BufferDelta. FSourcePos caches the source position, and -1 means it is
 * not yet known.
 */
#include "zip/model/ZipLib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rtl/FileSystem.h"
#include "rtl/SysUtils.h"

namespace zip {

TS_BufferStream::TS_BufferStream(rtl::TStream* source, int32_t bufferSize)
    : TS_BufferStream(source, bufferSize, -1) {}

// A sourcePosition of -1 leaves the source position to be asked for on first use.
TS_BufferStream::TS_BufferStream(rtl::TStream* source, int32_t bufferSize, int64_t sourcePosition)
    : FSource(source), FSourcePos(sourcePosition), FBufferSize(bufferSize) {
  if (bufferSize < 1) throw rtl::EStreamError(rtl::Format("Invalid buffer size (%d)", bufferSize));
  FBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(bufferSize));
  FLimit = FBuffer.get() + bufferSize;
}

TS_BufferStream::~TS_BufferStream() {
  Close();
}

void TS_BufferStream::Close() {
  if (!FSource) return;
  // Close runs once: clearing FSource makes any later call, the destructor's included, return at
  // once.
  if (FState == stWriting) FlushBuffer();  // a failure here has nobody to tell
  if (FlushOnClose && FHasWritten)
    if (auto* handleStream = dynamic_cast<rtl::THandleStream*>(FSource))
      rtl::FileFlush(handleStream->Handle());
  FSource = nullptr;
}

// Negative while reading (bytes read ahead but not consumed), positive while writing (bytes not
// yet sent).
int64_t TS_BufferStream::BufferDelta() const {
  switch (FState) {
    case stReading:
      return FCursor - FLimit;
    case stWriting:
      return FCursor - FBuffer.get();
    default:
      return 0;
  }
}

int64_t TS_BufferStream::SourcePosition() {
  if (FSourcePos < 0) FSourcePos = FSource->Position();
  return FSourcePos;
}

void TS_BufferStream::SourceAdvanced(int32_t n) {
  if (FSourcePos >= 0) FSourcePos += std::max(n, 0);
}

// A read of zero or fewer bytes leaves an empty, idle buffer; the callback fires on every fill,
// empty ones too.
bool TS_BufferStream::FillBuffer() {
  int32_t n = FSource->Read(FBuffer.get(), FBufferSize);
  SourceAdvanced(n);
  FCursor = FBuffer.get();
  FLimit = FCursor + std::max(n, 0);
  FState = n > 0 ? stReading : stIdle;
  DoBufferFilled();
  return n > 0;
}

// On a short write the unsent bytes are dropped all the same and only the result reports it; a
// null cursor, as left by Seek, counts as nothing pending.
bool TS_BufferStream::FlushBuffer() {
  auto pending = static_cast<int32_t>(FCursor ? FCursor - FBuffer.get() : 0);
  int32_t written = pending == 0 ? 0 : FSource->Write(FBuffer.get(), pending);
  SourceAdvanced(written);
  bool all = written == pending;
  FCursor = FBuffer.get();
  FState = stIdle;
  DoBufferFlushed();
  return all;
}

// Works only inside the current buffer: at least one byte must have been taken from it since it
// was filled.
void TS_BufferStream::PutBack(uint8_t b) {
  if (!FCursor || FCursor == FBuffer.get()) throw rtl::EStreamError("Putback overflow");
  *--FCursor = b;
}

void TS_BufferStream::DoBufferFilled() {
  if (OnBufferFilled) OnBufferFilled(this);
}

void TS_BufferStream::DoBufferFlushed() {
  if (OnBufferFlushed) OnBufferFlushed(this);
}

int32_t TS_BufferStream::Read(void* buffer, int32_t count) {
  if (FState == stWriting) FlushBuffer();
  // Outside stReading the buffer holds nothing to read: after a write it
  // holds bytes that already went to the source.
  if (FState != stReading) FCursor = FLimit;
  auto* dest = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    // A failed fill ends the loop, so the count returned may fall short of count.
    if (FCursor == FLimit && !FillBuffer()) break;
    auto n = static_cast<int32_t>(std::min<int64_t>(count - done, FLimit - FCursor));
    std::memcpy(dest + done, FCursor, static_cast<size_t>(n));
    FCursor += n;
    done += n;
  }
  return done;
}

int32_t TS_BufferStream::Write(const void* buffer, int32_t count) {
  if (FState != stWriting) {
    // The source has run ahead by the unread bytes; seeking to the source position plus the
    // negative delta drops them, so the write lands at the logical position.
    if (FState == stReading)
      FSourcePos = FSource->Seek(SourcePosition() + BufferDelta(), rtl::soBeginning);
    FCursor = FBuffer.get();
    FLimit = FBuffer.get() + FBufferSize;
    FState = stIdle;
  }
  const auto* src = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  // Bytes of this call that sit in the buffer and have not reached the source.
  int32_t inBuffer = 0;
  while (done < count) {
    auto n = static_cast<int32_t>(std::min<int64_t>(count - done, FLimit - FCursor));
    std::memcpy(FCursor, src + done, static_cast<size_t>(n));
    FCursor += n;
    done += n;
    inBuffer += n;
    if (FCursor == FLimit) {
      if (!FlushBuffer()) {
        // The bytes of this call in the failed block are lost: they do not
        // count as accepted, so the caller sees the short write.
        done -= inBuffer;
        break;
      }
      inBuffer = 0;
    }
  }
  // FHasWritten is set even for an empty write, which is enough for Close to flush the file.
  if (FCursor != FBuffer.get()) FState = stWriting;
  FHasWritten = true;
  return done;
}

int64_t TS_BufferStream::Seek(int64_t offset, int origin) {
  int64_t cur = SourcePosition() + BufferDelta();
  int64_t target;
  switch (origin) {
    case rtl::soBeginning:
      target = offset;
      break;
    case rtl::soCurrent:
      target = cur + offset;
      break;
    case rtl::soEnd: {
      // The distance back from the end, whatever the sign of the offset.
      uint64_t back =
          offset < 0 ? 0 - static_cast<uint64_t>(offset) : static_cast<uint64_t>(offset);
      // With size 100 and offset 10 or -10 the target is 90. The larger of size and cur counts
      // pending bytes that reach past the source's end.
      target = static_cast<int64_t>(static_cast<uint64_t>(std::max(FSource->Size(), cur)) - back);
      break;
    }
    default:
      throw rtl::Exception(rtl::Format("Invalid seek origin (%d)", origin));
  }
  // Staying put keeps the buffer intact and sends nothing, so Size can ask for the position
  // cheaply.
  if (target == cur) return cur;
  if (FState == stWriting && !FlushBuffer()) throw rtl::Exception("Seek error");
  int64_t reached = FSource->Seek(target, rtl::soBeginning);
  FSourcePos = reached;
  // The buffer is dropped: Read refills it and Write resets it from the new position.
  FCursor = nullptr;
  FState = stIdle;
  return reached;
}

TLFNFileStream::TLFNFileStream(const std::string& fileName, uint16_t mode, bool flushOnClose,
                               int32_t bufferSize)
    : TLFNFileStream(std::make_unique<rtl::TFileStream>(fileName, mode), mode, flushOnClose,
                     bufferSize) {}

// The base takes the raw pointer before the move, and the source position starts known at 0.
TLFNFileStream::TLFNFileStream(std::unique_ptr<rtl::TFileStream> file, uint16_t mode,
                               bool flushOnClose, int32_t bufferSize)
    : TS_BufferStream(file.get(), bufferSize, 0), FOwnedFile(std::move(file)) {
  // Flushing on close needs one of the two low bits of mode set.
  FlushOnClose = flushOnClose && (mode & 3) != 0;
}

TLFNFileStream::~TLFNFileStream() {
  // The derived destructor closes while FOwnedFile still exists; the base destructor's Close then
  // does nothing.
  Close();
}

int64_t TLFNFileStream::Size() {
  int64_t pos = Seek(0, rtl::soCurrent);
  // Buffered bytes written past the file's current end count towards the size.
  return std::max(FOwnedFile->Size(), pos);
}

void TLFNFileStream::SetSize(int64_t newSize) {
  // The file stream moves its position to the new size; put it back so that
  // the buffered bytes still belong where they were.
  int64_t sourcePos = SourcePosition();
  FOwnedFile->SetSize(newSize);
  FOwnedFile->SetPosition(sourcePos);
}

// Returns 0 for a whole of zero or less, and at most 100. For example, 1 of 3 gives 33, 1 of 8
// gives 12 (12.5 rounded to even), and 5 of 4 gives 100.
int64_t Percent(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  // rint rounds halves to the even neighbour in the default rounding mode.
  double p = std::rint(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
  return p >= 100.0 ? 100 : static_cast<int64_t>(p);
}

int64_t Min64(int64_t a, int64_t b) {
  return a < b ? a : b;
}
int64_t Max64(int64_t a, int64_t b) {
  return a > b ? a : b;
}

std::string RightStr(const std::string& s, int32_t n) {
  if (n <= 0) return std::string();
  // An n at or beyond the length returns the whole string.
  return static_cast<size_t>(n) >= s.size() ? s : s.substr(s.size() - static_cast<size_t>(n));
}

std::string LeftStr(const std::string& s, int32_t n) {
  if (n <= 0) return std::string();
  // substr itself stops at the end of the string when n is longer.
  return s.substr(0, static_cast<size_t>(n));
}

void SlashesToBackslashes(std::string& s) {
  std::replace(s.begin(), s.end(), '/', '\\');
}

std::string DriveCurrentDir(uint8_t drive) {
  return rtl::GetDriveDir(drive);
}

bool IsRemovableDrive(const std::string& root) {
  rtl::TDriveType type = rtl::QueryDriveType(root);
  return type == rtl::dtRemovable || type == rtl::dtCDROM;
}

std::string VolumeLabel(const std::string& root) {
  std::string label;
  // A failed query yields an empty label.
  if (!rtl::QueryVolumeLabel(root, label)) return std::string();
  return LeftStr(label, 13);  // what a 14-byte label buffer can hold
}

}  // namespace zip
