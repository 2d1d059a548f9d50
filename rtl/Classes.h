// Persistent objects, streams and string lists of the runtime layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"

namespace rtl {

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  // Copies the state of source into this object. The default hands the work to
  // source's AssignTo, which raises EConvertError when neither side knows how.
  virtual void Assign(const TPersistent& source);
  virtual const char* ClassName() const { return "TPersistent"; }

 protected:
  virtual void AssignTo(TPersistent& dest) const;
};

// Seek origins.
enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes; returns how many were read (fewer at the end).
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  // Writes up to count bytes; returns how many were accepted.
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // Moves to offset from origin (0 beginning, 1 current, 2 end); new position.
  virtual int64_t Seek(int64_t offset, int origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  // Size found through Seek: current, end, and back.
  virtual int64_t Size();
  // Raises EStreamError unless the stream can change its size.
  virtual void SetSize(int64_t newSize);

  // Whole-buffer reads and writes; raise EReadError / EWriteError when short.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  // Copies count bytes from source (count 0: all of source from its start).
  int64_t CopyFrom(TStream& source, int64_t count);
};

#ifdef _WIN32
using THandle = void*;
#else
using THandle = int;
#endif
THandle InvalidHandle();

// A stream over an operating-system file handle it does not own. Read and
// Write return the bytes moved before any error (never a negative count);
// Seek returns -1 when the system refuses the position; SetSize leaves the
// position at the new size and raises EOSError when the system refuses.
class THandleStream : public TStream {
 public:
  explicit THandleStream(THandle handle) : FHandle(handle) {}
  THandle Handle() const { return FHandle; }
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  void SetSize(int64_t newSize) override;

 protected:
  THandle FHandle;
};

// File open modes: access in bits 0-1, sharing in bits 4-6, fmCreate alone.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,
};

// A file opened (or created, with fmCreate) by name; owns its handle.
// Failures raise EFOpenError "Cannot open file "%s". <reason>" or
// EFCreateError "Cannot create file "%s". <reason>".
class TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
};

// A growable stream in memory, mostly for tests and small side files.
class TMemoryStream : public TStream {
 public:
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  void SetSize(int64_t newSize) override;
  std::vector<uint8_t>& Bytes() { return FData; }
  const std::vector<uint8_t>& Bytes() const { return FData; }

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// An ordered list of strings, each with an optional non-owned object.
class TStrings : public TPersistent {
 public:
  virtual int32_t Count() const = 0;
  virtual const std::string& Get(int32_t index) const = 0;
  virtual void Put(int32_t index, const std::string& s) = 0;
  virtual void* Objects(int32_t index) const = 0;
  virtual int32_t AddObject(const std::string& s, void* object) = 0;
  virtual void Delete(int32_t index) = 0;
  virtual void Clear() = 0;
  int32_t Add(const std::string& s) { return AddObject(s, nullptr); }
  const std::string& operator[](int32_t index) const { return Get(index); }
  // Case-insensitive (ASCII) search; -1 when absent.
  virtual int32_t IndexOf(const std::string& s) const;
  // Lines joined with CR LF; SetText splits on CR LF, LF or CR.
  std::string Text() const;
  void SetText(const std::string& text);
  void Assign(const TPersistent& source) override;
  const char* ClassName() const override { return "TStrings"; }
};

class TStringList : public TStrings {
 public:
  int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
  const std::string& Get(int32_t index) const override;
  void Put(int32_t index, const std::string& s) override;
  void* Objects(int32_t index) const override;
  int32_t AddObject(const std::string& s, void* object) override;
  void Insert(int32_t index, const std::string& s);
  void Delete(int32_t index) override;
  void Clear() override { FItems.clear(); }
  const char* ClassName() const override { return "TStringList"; }

 private:
  void CheckIndex(int32_t index) const;  // raises EListError "List index out of bounds (%d)"
  struct Item {
    std::string Text;
    void* Object;
  };
  std::vector<Item> FItems;
};

}  // namespace rtl
