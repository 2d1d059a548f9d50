#include "zip/model/ZipCntn.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "rtl/CodePages.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "zip/model/ZipLib.h"
#include "zip/model/ZipObj.h"

namespace zip {

// --- TObjectList ------------------------------------------------------------

TObjectList::~TObjectList() {
  Clear();
}

void TObjectList::Error(int32_t index) const {
  throw rtl::EListError(rtl::Format("List index out of bounds (%d)", index));
}

void TObjectList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= FCount) Error(index);
}

void TObjectList::Grow() {
  // Steps of 4 and 8 for small lists, then the square root of the capacity.
  int32_t step;
  if (FCapacity <= 4)
    step = 4;
  else if (FCapacity <= 8)
    step = 8;
  else
    step = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(FCapacity))));
  SetCapacity(FCapacity + step);
}

void TObjectList::SetCapacity(int32_t newCapacity) {
  if (newCapacity == FCapacity) return;
  if (newCapacity < FCount || newCapacity > MaxListSize) Error(newCapacity);
  // The storage underneath at least doubles when it must grow, so the small
  // capacity steps of Grow do not copy and clear the whole list every time.
  const auto wanted = static_cast<size_t>(newCapacity);
  if (wanted > FItems.capacity())
    FItems.reserve(std::min(std::max(wanted, 2 * FItems.capacity()), size_t{MaxListSize}));
  FItems.resize(wanted, nullptr);
  if (wanted == 0) FItems.shrink_to_fit();
  FCapacity = newCapacity;
}

void TObjectList::SetCount(int32_t newCount) {
  if (newCount < 0 || newCount > MaxListSize) Error(newCount);
  if (newCount > FCapacity) SetCapacity(newCount);
  if (newCount > FCount) std::fill(FItems.begin() + FCount, FItems.begin() + newCount, nullptr);
  FCount = newCount;
}

rtl::TPersistent* TObjectList::Get(int32_t index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)];
}

void TObjectList::Put(int32_t index, rtl::TPersistent* item) {
  CheckIndex(index);
  FItems[static_cast<size_t>(index)] = item;
}

int32_t TObjectList::Add(rtl::TPersistent* item) {
  if (FCount == FCapacity) Grow();
  FItems[static_cast<size_t>(FCount)] = item;
  return FCount++;
}

int32_t TObjectList::IndexOf(rtl::TPersistent* item) const {
  const auto end = FItems.begin() + FCount;
  const auto it = std::find(FItems.begin(), end, item);
  return it == end ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TObjectList::Insert(int32_t index, rtl::TPersistent* item) {
  if (index < 0 || index > FCount) Error(index);
  if (FCount == FCapacity) Grow();
  std::copy_backward(FItems.begin() + index, FItems.begin() + FCount, FItems.begin() + FCount + 1);
  FItems[static_cast<size_t>(index)] = item;
  ++FCount;
}

rtl::TPersistent* TObjectList::First() const {
  return Get(0);
}

rtl::TPersistent* TObjectList::Last() const {
  return Get(FCount - 1);
}

rtl::TPersistent* TObjectList::Neighbour(rtl::TPersistent* item, int direction) const {
  if (item == nullptr) return direction == 1 ? First() : Last();
  const int32_t index = IndexOf(item);
  if (index < 0)
    throw rtl::EListError(rtl::Format("tObject %s not in item list", item->ClassName()));
  const int32_t next = direction == 0 ? index - 1 : index + 1;
  return next >= 0 && next < FCount ? FItems[static_cast<size_t>(next)] : nullptr;
}

void TObjectList::FreeItem(rtl::TPersistent* item) {
  if (OwnsObjects) delete item;
}

void TObjectList::ReleaseStorage() {
  SetCount(0);
  SetCapacity(0);
}

void TObjectList::Clear() {
  for (int32_t i = 0; i < FCount; ++i) FreeItem(FItems[static_cast<size_t>(i)]);
  ReleaseStorage();
}

// --- TSortedObjectList ------------------------------------------------------

void TSortedObjectList::Put(int32_t, rtl::TPersistent*) {
  throw rtl::EListError("Cannot <Put> an Object in a sorted list!");
}

int32_t TSortedObjectList::Add(rtl::TPersistent* item) {
  Insert(0, item);
  return 0;
}

int32_t TSortedObjectList::IndexOf(rtl::TPersistent* item) const {
  int32_t index;
  return Find(KeyOf(item), index) ? index : -1;
}

void TSortedObjectList::Insert(int32_t, rtl::TPersistent* item) {
  int32_t index;
  if (Find(KeyOf(item), index)) {
    if (Duplicates == dmIgnore) return;
    if (Duplicates == dmError) throw rtl::EListError("Duplicate Object index");
  }
  TObjectList::Insert(index, item);
}

bool TSortedObjectList::Find(rtl::TPersistent* key, int32_t& index) const {
  int32_t lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = Compare(KeyOf(Get(mid)), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (Duplicates != dmAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

// --- TSortedZip ---------------------------------------------------------------

namespace {

// Byte-wise comparison with only the ASCII letters folded; the shorter of a
// text and its prefix sorts first.
int CompareText(const std::string& a, const std::string& b) {
  auto fold = [](char c) -> uint8_t {
    const uint8_t u = static_cast<uint8_t>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<uint8_t>(u - 'A' + 'a') : u;
  };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int d = fold(a[i]) - fold(b[i]);
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A DOS date-time as a calendar value; an invalid one (day 31 of February,
// hour 24...) sorts before every valid one.
rtl::TDateTime SortableDateTime(uint32_t dos) {
  rtl::TDateTime date, time;
  const uint16_t t = static_cast<uint16_t>(dos), d = static_cast<uint16_t>(dos >> 16);
  if (!rtl::TryEncodeDate(static_cast<uint16_t>(1980 + (d >> 9)), (d >> 5) & 0x0F, d & 0x1F,
                          date) ||
      !rtl::TryEncodeTime(t >> 11, (t >> 5) & 0x3F, (t & 0x1F) * 2, 0, time))
    return -HUGE_VAL;
  return date + time;
}

int64_t Rate(const TZipHeaderInfo& e) {
  return Percent(static_cast<int64_t>(e.CompressedSize()),
                 static_cast<int64_t>(e.UncompressedSize()));
}

// +1 when b is larger, otherwise -1: never equal, so ties keep the order of adding.
template <typename T>
int LargerFirst(T a, T b) {
  return b > a ? 1 : -1;
}

}  // namespace

TZipHeaderInfo* TSortedZip::Entry(int32_t index) const {
  return static_cast<TZipHeaderInfo*>(Get(index));
}

int TSortedZip::Compare(rtl::TPersistent* itemA, rtl::TPersistent* itemB) const {
  const auto& a = *static_cast<const TZipHeaderInfo*>(itemA);
  const auto& b = *static_cast<const TZipHeaderInfo*>(itemB);
  switch (SortMode) {
    case ByName:
      return CompareText(a.DirName() + a.FileName(), b.DirName() + b.FileName());
    case ByFileName:
      return CompareText(a.FileName(), b.FileName());
    case ByDirectoryName:
      return CompareText(a.DirName(), b.DirName());
    case ByDate:
      return LargerFirst(SortableDateTime(a.FileDateTime), SortableDateTime(b.FileDateTime));
    case ByCompressedSize:
      return LargerFirst(a.CompressedSize(), b.CompressedSize());
    case ByUnCompressedSize:
      return LargerFirst(a.UncompressedSize(), b.UncompressedSize());
    case ByRate:
      return static_cast<int>(Rate(b) - Rate(a));
    case ByNone:
      break;
  }
  if (a.DiskStart() != b.DiskStart()) return a.DiskStart() < b.DiskStart() ? -1 : 1;
  if (a.LocalHeaderOffset() != b.LocalHeaderOffset())
    return a.LocalHeaderOffset() > b.LocalHeaderOffset() ? 1 : -1;
  return 0;
}

// --- Wildcards ----------------------------------------------------------------

namespace {

// Reads a set or class whose '<' stands at pattern[at]; on success end is the
// position after its '>'. False when it is malformed: cut by the end of the
// pattern, listing nothing, or holding a range without a real upper end.
bool ReadCharSet(std::string_view pattern, size_t at, TCharSet& set, size_t& end) {
  size_t p = at + 1;
  if (p < pattern.size() && (pattern[p] == '^' || pattern[p] == '!')) {
    set.Negated = true;
    ++p;
  }
  bool listsSomething = false;
  while (p < pattern.size() && pattern[p] != '>') {
    const uint8_t lo = static_cast<uint8_t>(pattern[p]);
    if (p + 1 < pattern.size() && pattern[p + 1] == '-') {
      if (p + 2 >= pattern.size() || pattern[p + 2] == '>') return false;
      const uint8_t hi = static_cast<uint8_t>(pattern[p + 2]);
      for (unsigned c = lo; c <= hi; ++c) set.Bytes.set(c);
      p += 3;
    } else {
      set.Bytes.set(lo);
      ++p;
    }
    listsSomething = true;
  }
  if (p >= pattern.size() || !listsSomething) return false;
  end = p + 1;
  return true;
}

}  // namespace

namespace {

// Rests of the pattern already tried against rests of the name without a
// match, keyed by their lengths (both are suffixes of the texts of one
// IsMatch call). A star retries the rest of the pattern at every position of
// the name; without this record several stars make that exponential.
class TMatchMemo {
 public:
  bool KnownToFail(std::string_view pattern, std::string_view name) const {
    return FFailed.count(Key(pattern, name)) != 0;
  }
  void RecordFailure(std::string_view pattern, std::string_view name) {
    FFailed.insert(Key(pattern, name));
  }

 private:
  static uint64_t Key(std::string_view pattern, std::string_view name) {
    return (static_cast<uint64_t>(pattern.size()) << 32) | name.size();
  }
  std::unordered_set<uint64_t> FFailed;
};

bool MatchStar(std::string_view rest, std::string_view name, const TCharSet* starSet,
               TMatchMemo& memo);

bool MatchPattern(std::string_view pattern, std::string_view name, TMatchMemo& memo) {
  if (pattern == "*") return true;
  size_t p = 0, n = 0;
  while (p < pattern.size()) {
    if (n >= name.size()) {
      // A used-up name matches a rest made of stars only, one or several:
      // each of them may take no characters, as a lone trailing star does.
      return pattern.find_first_not_of('*', p) == std::string_view::npos;
    }
    const char c = pattern[p];
    if (c == '*') {
      if (p + 1 < pattern.size() && pattern[p + 1] == '<') {
        TCharSet set;
        size_t end;
        if (!ReadCharSet(pattern, p + 1, set, end)) return false;
        return MatchStar(pattern.substr(end), name.substr(n), &set, memo);
      }
      return MatchStar(pattern.substr(p), name.substr(n), nullptr, memo);
    }
    if (c == '<') {
      TCharSet set;
      size_t end;
      if (!ReadCharSet(pattern, p, set, end) || !set.Holds(name[n])) return false;
      p = end;
    } else if (c != '?' && c != name[n]) {
      return false;
    } else {
      ++p;
    }
    ++n;
  }
  return n >= name.size();
}

bool MatchStar(std::string_view rest, std::string_view name, const TCharSet* starSet,
               TMatchMemo& memo) {
  size_t i = 0, j = 0;
  // Stars and question marks right after the star; each '?' takes one
  // character, untested against the set. When they use up the name and the
  // pattern together (x*? against xa) that is a match, as for x?*.
  while (j < name.size() && i < rest.size() && (rest[i] == '*' || rest[i] == '?')) {
    if (rest[i] == '?') ++j;
    ++i;
  }
  if (j >= name.size() && i < rest.size()) return false;
  if (!rest.empty() && i >= rest.size()) return true;
  for (; j < name.size(); ++j) {
    if (!rest.empty() && (rest[i] == name[j] || rest[i] == '<')) {
      const std::string_view restPattern = rest.substr(i), restName = name.substr(j);
      if (!memo.KnownToFail(restPattern, restName)) {
        if (MatchPattern(restPattern, restName, memo)) return true;
        memo.RecordFailure(restPattern, restName);
      }
    }
    if (starSet != nullptr && !starSet->Holds(name[j])) return false;
  }
  return rest.empty();
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view name) {
  TMatchMemo memo;
  return MatchPattern(pattern, name, memo);
}

bool MatchStar(std::string_view rest, std::string_view name, const TCharSet* starSet) {
  TMatchMemo memo;
  return MatchStar(rest, name, starSet, memo);
}

bool IsMatch(const std::string& pattern, const std::string& name) {
  return MatchPattern(rtl::AnsiLowerCase(pattern), rtl::AnsiLowerCase(name));
}

}  // namespace zip
