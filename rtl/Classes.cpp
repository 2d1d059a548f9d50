/*
 * Carries the runtime layer's copy protocol, stream helpers and string lists. Assign and AssignTo
 * pass the work back and forth, so either side may know how to copy; TStream builds Size,
 * ReadBuffer, WriteBuffer and CopyFrom on three virtual primitives, which TMemoryStream implements
 * over a byte vector. TStrings joins, splits, searches and copies through abstract accessors that
 * TStringList provides with index checks.
 */
#include "rtl/Classes.h"

#include <algorithm>
#include <cstring>

namespace rtl {

void TPersistent::Assign(const TPersistent& source) {
  // Double dispatch: a class that knows its sources overrides Assign, and one that knows its
  // targets overrides AssignTo; with neither, the base AssignTo below raises.
  source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError(Format("Cannot assign a %s to a %s", ClassName(), dest.ClassName()));
}

int64_t TStream::Size() {
  // The position is restored after seeking to the end, so asking for the size does not move the
  // stream.
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) {
  throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
  // A zero count succeeds without calling Read; any shorter read raises.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // With count 0 the source is rewound and copied whole, from its start rather than its current
  // position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int32_t kChunk = 61440;
  // The buffer is no larger than the copy: a 100-byte copy allocates 100 bytes, not 61440.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, kChunk)));
  int64_t left = count;
  while (left > 0) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(left, kChunk));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  int64_t size = static_cast<int64_t>(FData.size());
  // Seek does not clamp, so a negative position, or one at or past the end, reads nothing.
  if (count <= 0 || FPosition < 0 || FPosition >= size) return 0;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size - FPosition));
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  size_t end = static_cast<size_t>(FPosition) + static_cast<size_t>(count);
  // Writing past the end grows the vector, and a gap left by seeking beyond the end is zero-filled
  // by resize.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin) {
  switch (origin) {
    case soBeginning:
      FPosition = offset;
      break;
    case soCurrent:
      FPosition += offset;
      break;
    case soEnd:
      FPosition = static_cast<int64_t>(FData.size()) + offset;
      break;
    default:
      throw EStreamError(Format("Invalid seek origin (%d)", origin));
  }
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<size_t>(newSize));
  // Shrinking below the position pulls the position back to the new end.
  FPosition = std::min(FPosition, newSize);
}

namespace {

bool SameTextAscii(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

int32_t TStrings::IndexOf(const std::string& s) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameTextAscii(Get(i), s)) return i;
  return -1;
}

std::string TStrings::Text() const {
  std::string out;
  for (int32_t i = 0; i < Count(); ++i) {
    out += Get(i);
    // Every line, the last included, ends with CR LF, so SetText reads the result back without an
    // extra empty line.
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(const std::string& text) {
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    // CR LF counts as one break, and a lone CR or LF as one each: a CR CR b gives a, an empty
    // line, then b; a trailing break adds no empty line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

void TStrings::Assign(const TPersistent& source) {
  const auto* strings = dynamic_cast<const TStrings*>(&source);
  if (!strings) {
    TPersistent::Assign(source);
    return;
  }
  // Self-assignment must stop here, or Clear would empty the source before it is copied.
  if (strings == this) return;
  Clear();
  // Object pointers are copied, not the objects, so both lists then share them.
  for (int32_t i = 0; i < strings->Count(); ++i) AddObject(strings->Get(i), strings->Objects(i));
}

void TStringList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count())
    throw EListError(Format("List index out of bounds (%d)", index));
}

const std::string& TStringList::Get(int32_t index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].Text;
}

void TStringList::Put(int32_t index, const std::string& s) {
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].Text = s;
}

void* TStringList::Objects(int32_t index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].Object;
}

int32_t TStringList::AddObject(const std::string& s, void* object) {
  FItems.push_back({s, object});
  return Count() - 1;
}

void TStringList::Insert(int32_t index, const std::string& s) {
  // An index equal to Count is allowed and appends.
  if (index != Count()) CheckIndex(index);
  FItems.insert(FItems.begin() + index, {s, nullptr});
}

void TStringList::Delete(int32_t index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}

}  // namespace rtl
