// Buffered streams through which archives are read and extracted files are
// written, and small routines shared by the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rtl/Classes.h"

namespace zip {

enum TBufferState : uint8_t { stIdle = 0, stReading = 1, stWriting = 2 };

class TS_BufferStream;
using TBufferEvent = std::function<void(TS_BufferStream* sender)>;

// A read-or-write buffer in front of any stream. The logical position is the
// source's position plus BufferDelta (unread bytes ahead of it while reading,
// unwritten bytes behind it while writing). The source's position is asked
// once and then followed through this stream's own reads, writes and seeks,
// so position queries cost no system call; the source must therefore be
// moved only through this stream while it is attached.
class TS_BufferStream : public rtl::TStream {
 public:
  // Raises rtl::EStreamError for a buffer size below 1, which could hold nothing.
  TS_BufferStream(rtl::TStream* source, int32_t bufferSize);
  ~TS_BufferStream() override;
  TS_BufferStream(const TS_BufferStream&) = delete;
  TS_BufferStream& operator=(const TS_BufferStream&) = delete;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  // Origin 2 counts back from the end whatever the offset's sign.
  int64_t Seek(int64_t offset, int origin) override;

  virtual bool FillBuffer();
  virtual bool FlushBuffer();
  // Steps back over the byte last read and stores b there; rtl::EStreamError
  // "Putback overflow" when the buffer holds no byte before the cursor.
  virtual void PutBack(uint8_t b);

  rtl::TStream* Source() const { return FSource; }
  int32_t BufferSize() const { return FBufferSize; }
  TBufferState State() const { return FState; }
  bool HasWritten() const { return FHasWritten; }

  // Commit the file to the disk at destruction when something was written
  // and the source is a handle stream.
  bool FlushOnClose = false;
  TBufferEvent OnBufferFilled;
  TBufferEvent OnBufferFlushed;

 protected:
  virtual void DoBufferFilled();
  virtual void DoBufferFlushed();
  // The work of destruction: flushes pending writes, commits the file when
  // asked, and detaches the source. A class that owns its source calls it
  // before the source goes.
  void Close();
  // For a creator that knows where its source stands, which saves asking it.
  TS_BufferStream(rtl::TStream* source, int32_t bufferSize, int64_t sourcePosition);
  // The source's position, asked of the source only the first time.
  int64_t SourcePosition();

 private:
  int64_t BufferDelta() const;
  // Follows a move of the source by n bytes (a read or a write).
  void SourceAdvanced(int32_t n);
  rtl::TStream* FSource;
  int64_t FSourcePos = -1;  // -1: not known yet, or lost after a refused seek
  std::unique_ptr<uint8_t[]> FBuffer;
  uint8_t* FCursor = nullptr;  // nullptr: no position in the buffer
  uint8_t* FLimit;
  int32_t FBufferSize;
  TBufferState FState = stIdle;
  bool FHasWritten = false;
};

// A buffered stream over a file it opens and owns.
class TLFNFileStream : public TS_BufferStream {
 public:
  // mode: the open mode of rtl::TFileStream (access in bits 0-1, sharing in
  // bits 4-6, fmCreate); opening failures raise its file-stream errors.
  // flushOnClose takes effect only for modes that can write (access bits not 0).
  TLFNFileStream(const std::string& fileName, uint16_t mode, bool flushOnClose, int32_t bufferSize);
  ~TLFNFileStream() override;

  // The larger of the file's size and the logical position, so bytes still
  // in the write buffer count.
  int64_t Size() override;
  // Sets the file's size without flushing the buffer; the buffered position
  // stays valid.
  void SetSize(int64_t newSize) override;
  rtl::THandle FileHandle() const { return FOwnedFile->Handle(); }

 private:
  TLFNFileStream(std::unique_ptr<rtl::TFileStream> file, uint16_t mode, bool flushOnClose,
                 int32_t bufferSize);
  std::unique_ptr<rtl::TFileStream> FOwnedFile;
};

// part * 100 / whole rounded half to even, at most 100; 0 when whole <= 0.
int64_t Percent(int64_t part, int64_t whole);
int64_t Min64(int64_t a, int64_t b);
int64_t Max64(int64_t a, int64_t b);
std::string RightStr(const std::string& s, int32_t n);
std::string LeftStr(const std::string& s, int32_t n);
void SlashesToBackslashes(std::string& s);
// Current folder on a drive: 0 the current drive, 1 A, 2 B, ...
std::string DriveCurrentDir(uint8_t drive);
// True for a removable or CD-ROM drive; root as "A:\" (a mount point on POSIX).
bool IsRemovableDrive(const std::string& root);
// The volume label of a root, at most 13 characters; "" when the volume has
// no label or the system has no volume information for the path.
std::string VolumeLabel(const std::string& root);

}  // namespace zip
