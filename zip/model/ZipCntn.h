// Containers of the archive directory (an object list, a sorted object list
// and the directory of entry headers in one of its sort orders) and the
// wildcard test of entry paths against patterns.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Classes.h"

namespace zip {

class TZipHeaderInfo;

// A list of object references that may own (destroy) its objects.
class TObjectList : public rtl::TPersistent {
 public:
  static constexpr int32_t MaxListSize = 0x1FFFFFFE;

  TObjectList() = default;
  ~TObjectList() override;
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  const char* ClassName() const override { return "TObjectList"; }

  bool OwnsObjects = true;

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  void SetCount(int32_t newCount);
  void SetCapacity(int32_t newCapacity);

  rtl::TPersistent* Get(int32_t index) const;
  virtual void Put(int32_t index, rtl::TPersistent* item);
  virtual int32_t Add(rtl::TPersistent* item);
  virtual int32_t IndexOf(rtl::TPersistent* item) const;
  virtual void Insert(int32_t index, rtl::TPersistent* item);
  virtual rtl::TPersistent* First() const;
  virtual rtl::TPersistent* Last() const;
  // The item before (direction 0) or after (direction 1) item, nullptr past
  // either end; with no item, the last or the first one.
  virtual rtl::TPersistent* Neighbour(rtl::TPersistent* item, int direction) const;
  // Destroys the items (when owned) and releases the storage.
  void Clear();

 protected:
  // Raises EListError "List index out of bounds (%d)".
  [[noreturn]] virtual void Error(int32_t index) const;
  virtual void Grow();
  virtual void FreeItem(rtl::TPersistent* item);
  // Empties the list without destroying its items.
  virtual void ReleaseStorage();
  void CheckIndex(int32_t index) const;

 private:
  std::vector<rtl::TPersistent*> FItems;  // FCapacity slots, FCount in use
  int32_t FCount = 0;
  int32_t FCapacity = 0;
};

// What Insert does with an item whose key equals one already in the list.
enum TDupMode : uint8_t { dmIgnore, dmAccept, dmError };

// A list kept in the order of Compare; items are placed and found by binary
// search. Under dmIgnore a refused item stays its caller's to dispose of.
class TSortedObjectList : public TObjectList {
 public:
  explicit TSortedObjectList(TDupMode duplicates) : Duplicates(duplicates) {}
  const char* ClassName() const override { return "TSortedObjectList"; }

  TDupMode Duplicates;

  // Raises EListError: a sorted list decides the places itself.
  void Put(int32_t index, rtl::TPersistent* item) override;
  // Places the item by its key; returns 0, not the item's position.
  int32_t Add(rtl::TPersistent* item) override;
  // The position of an item with an equal key, -1 when there is none.
  int32_t IndexOf(rtl::TPersistent* item) const override;
  // Ignores index: the item goes to its sorted place under Duplicates.
  void Insert(int32_t index, rtl::TPersistent* item) override;

  virtual rtl::TPersistent* KeyOf(rtl::TPersistent* item) const { return item; }
  // Negative when a sorts before b, 0 when equal, positive after; a is the
  // item in the list, b the key being placed or sought.
  virtual int Compare(rtl::TPersistent* a, rtl::TPersistent* b) const = 0;
  // Binary search. Under dmAccept index is the first place whose item does
  // not sort before key; otherwise it is the equal item the search met.
  virtual bool Find(rtl::TPersistent* key, int32_t& index) const;
};

enum TZipSortMode : uint8_t {
  ByName,
  ByFileName,
  ByDirectoryName,
  ByDate,
  ByCompressedSize,
  ByUnCompressedSize,
  ByRate,
  ByNone
};

// The archive directory: entry headers in the order of SortMode. ByNone is
// the physical order (disk, then local-header offset).
class TSortedZip : public TSortedObjectList {
 public:
  explicit TSortedZip(TDupMode duplicates) : TSortedObjectList(duplicates) {}
  const char* ClassName() const override { return "TSortedZip"; }

  TZipSortMode SortMode = ByNone;

  TZipHeaderInfo* Entry(int32_t index) const;
  int Compare(rtl::TPersistent* a, rtl::TPersistent* b) const override;
};

// Case-insensitive wildcard test of an entry path: ? one character, * any
// run, *<set> a run drawn from the set, <class> one character of the class
// (x-y ranges, ^ or ! negates). Separators are ordinary characters.
bool IsMatch(const std::string& pattern, const std::string& name);

// A set of byte values with its negation flag.
struct TCharSet {
  std::bitset<256> Bytes;
  bool Negated = false;
  bool Holds(char c) const { return Bytes[static_cast<uint8_t>(c)] != Negated; }
};

// The two halves of IsMatch, on texts already folded to lower case.
bool MatchPattern(std::string_view pattern, std::string_view name);
// rest starts at a plain star or right after a star set; starSet is that
// star's set, nullptr for a plain star.
bool MatchStar(std::string_view rest, std::string_view name, const TCharSet* starSet);

}  // namespace zip
