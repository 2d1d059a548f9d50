// Object lists, sorted lists and the archive directory in each sort order.
#include <gtest/gtest.h>

#include <functional>

#include "zip/model/ZipCntn.h"
#include "zip/model/ZipObj.h"

using namespace zip;

namespace {

// An item that counts its own destruction.
class TCounted : public rtl::TPersistent {
 public:
  // Stores the address of a counter that several items share, so the counter must outlive every
  // TCounted that points at it.
  explicit TCounted(int* destroyed) : FDestroyed(destroyed) {}
  // Each destruction adds one to the shared counter, so a test can tell from its value how many
  // items a list deleted.
  ~TCounted() override { ++*FDestroyed; }
  const char* ClassName() const override { return "TCounted"; }

 private:
  int* FDestroyed;
};

// Sorted by an integer key; equal keys are told apart by Tag.
class TKeyed : public rtl::TPersistent {
 public:
  // Only Key sets the order, through TKeyedList::Compare. Tag never takes part in a comparison and
  // only shows afterwards which item landed where.
  TKeyed(int key, int tag) : Key(key), Tag(tag) {}
  int Key, Tag;
};

class TKeyedList : public TSortedObjectList {
 public:
  using TSortedObjectList::TSortedObjectList;
  // Returns the difference of the keys, so its sign gives the order. Keys 1 and 3 give -2, and
  // equal keys give 0, which makes them duplicates under the list's TDupMode.
  int Compare(rtl::TPersistent* a, rtl::TPersistent* b) const override {
    return static_cast<TKeyed*>(a)->Key - static_cast<TKeyed*>(b)->Key;
  }
};

// Runs the action and returns the message of the EListError it throws, or "no EListError" when it
// returns normally. Any other exception type passes through this helper and fails the test.
std::string ExpectListError(const std::function<void()>& action) {
  try {
    action();
  } catch (const rtl::EListError& e) {
    return e.Message();
  }
  return "no EListError";
}

}  // namespace

TEST(TObjectList, GrowsBy4Then8ThenTheSquareRoot) {
  TObjectList list;
  // The same stack object is added 40 times, so the list must not own it, because an owning list
  // would try to destroy it.
  list.OwnsObjects = false;
  std::vector<int32_t> capacities;
  rtl::TPersistent item;
  for (int i = 0; i < 40; ++i) {
    const int32_t before = list.Capacity();
    list.Add(&item);
    // Records a capacity only when an Add changed it, so the vector holds each growth step once.
    if (list.Capacity() != before) capacities.push_back(list.Capacity());
    // The 17th item no longer fits into 16 slots, so this Add makes the step to 20.
    if (i + 1 == 17) {
      EXPECT_EQ(list.Capacity(), 20);
    }
  }
  // Steps of 4, 4 and 8 reach 16. After that the expected steps are 4, 4, 5, 5 and 6, e.g. 24 + 5
  // = 29 and 34 + 6 = 40.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 16, 20, 24, 29, 34, 40}));
}

TEST(TObjectList, ErrorsLeaveTheListUnchanged) {
  int destroyed = 0;
  TObjectList list;
  // The owning list holds a and b and destroys them when it goes out of scope, which happens after
  // the final check of the counter.
  auto* a = new TCounted(&destroyed);
  auto* b = new TCounted(&destroyed);
  list.Add(a);
  list.Add(b);
  TObjectList empty;
  TCounted stranger(&destroyed);
  struct Case {
    std::function<void()> Action;
    const char* Message;
  };
  // SetCapacity(1) is refused because it is below Count 2, and the message names the requested
  // capacity. On the empty list, First reports index 0 and Last reports index -1, which is Count -
  // 1.
  const Case cases[] = {
      {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {[&] { list.Get(2); }, "List index out of bounds (2)"},
      {[&] { list.Put(5, a); }, "List index out of bounds (5)"},
      {[&] { list.Insert(3, a); }, "List index out of bounds (3)"},
      {[&] { list.SetCapacity(1); }, "List index out of bounds (1)"},
      {[&] { list.SetCapacity(0x1FFFFFFF); }, "List index out of bounds (536870911)"},
      {[&] { list.SetCount(-2); }, "List index out of bounds (-2)"},
      {[&] { empty.First(); }, "List index out of bounds (0)"},
      {[&] { empty.Last(); }, "List index out of bounds (-1)"},
      {[&] { list.Neighbour(&stranger, 1); }, "tObject TCounted not in item list"},
  };
  // After every refused call the list must still hold a, then b, so no failed call changed either
  // the count or the order.
  for (const Case& k : cases) {
    EXPECT_EQ(ExpectListError(k.Action), k.Message);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.First(), a);
    EXPECT_EQ(list.Last(), b);
  }
  // No refused call destroyed anything, not even the Neighbour call with a foreign item.
  EXPECT_EQ(destroyed, 0);
}

TEST(TObjectList, InsertPutAndNeighbours) {
  TObjectList list;
  list.OwnsObjects = false;
  rtl::TPersistent a, b, c, d;
  // The list grows as [b], [b, d], [a, b, d], [a, b, c, d]. Each insert moves the items from its
  // index one place back.
  list.Insert(0, &b);
  list.Insert(1, &d);  // index Count appends
  list.Insert(0, &a);
  list.Insert(2, &c);
  ASSERT_EQ(list.Count(), 4);
  const rtl::TPersistent* expected[] = {&a, &b, &c, &d};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Get(i), expected[i]);
  EXPECT_EQ(list.IndexOf(&c), 2);
  // Direction 0 gives the previous item and 1 gives the next. Past either end the answer is
  // nullptr. Starting from nullptr gives the first item going forward or the last item going
  // backward.
  EXPECT_EQ(list.Neighbour(&c, 0), &b);
  EXPECT_EQ(list.Neighbour(&c, 1), &d);
  EXPECT_EQ(list.Neighbour(&d, 1), nullptr);
  EXPECT_EQ(list.Neighbour(&a, 0), nullptr);
  EXPECT_EQ(list.Neighbour(nullptr, 1), &a);
  EXPECT_EQ(list.Neighbour(nullptr, 0), &d);
  list.Put(1, &d);  // replaces the reference only
  EXPECT_EQ(list.Get(1), &d);
  // b is gone, and d now stands at both index 1 and index 3, because Put accepted d although the
  // list already held it.
  EXPECT_EQ(list.IndexOf(&b), -1);
}

TEST(TObjectList, OnlyAnOwningListDestroysItsItems) {
  int destroyed = 0;
  {
    TObjectList owning;
    owning.Add(new TCounted(&destroyed));
    owning.Add(new TCounted(&destroyed));
    // Clear on an owning list destroys both items and also releases the storage, so the capacity
    // falls to 0.
    owning.Clear();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(owning.Capacity(), 0);
    owning.Add(new TCounted(&destroyed));
  }
  // Leaving the scope destroyed the third item, the one added after Clear.
  EXPECT_EQ(destroyed, 3);

  TCounted kept(&destroyed);
  {
    // With OwnsObjects false, the list leaves kept alone on Clear and on destruction, so the
    // counter stays at 3.
    TObjectList view;
    view.OwnsObjects = false;
    view.Add(&kept);
    view.Clear();
    view.Add(&kept);
  }
  TObjectList dropping;
  TCounted* item = new TCounted(&destroyed);
  dropping.Add(item);
  dropping.SetCount(0);  // dropped, not destroyed
  EXPECT_EQ(destroyed, 3);
  // SetCount(0) dropped the item without destroying it, so the test must delete it itself.
  delete item;
}

TEST(TSortedObjectList, FindOnAnEmptyList) {
  TKeyedList list(dmAccept);
  TKeyed key(1, 0);
  int32_t index = -7;
  // Find reports the insertion index, so on an empty list it overwrites -7 with 0 even though
  // nothing is found.
  EXPECT_FALSE(list.Find(&key, index));
  EXPECT_EQ(index, 0);
}

// Items with keys 2, 1, 2, 3, 2 (tags 0..4) added one by one.
class DuplicateRules : public testing::TestWithParam<std::tuple<TDupMode, std::vector<int>>> {};

TEST_P(DuplicateRules, PlaceEqualKeys) {
  // The third and fifth items, both with key 2, meet an existing key 2. dmIgnore drops them
  // silently, and dmError raises "Duplicate Object index" for tags 2 and 4 without adding them.
  const auto& [mode, expectedTags] = GetParam();
  TKeyedList list(mode);
  list.OwnsObjects = false;  // the items belong to the test
  std::vector<std::unique_ptr<TKeyed>> items;
  const int keys[] = {2, 1, 2, 3, 2};
  std::vector<int> errors;
  for (int tag = 0; tag < 5; ++tag) {
    items.push_back(std::make_unique<TKeyed>(keys[tag], tag));
    try {
      EXPECT_EQ(list.Add(items.back().get()), 0);
    } catch (const rtl::EListError& e) {
      EXPECT_EQ(e.Message(), "Duplicate Object index");
      errors.push_back(tag);
    }
  }
  std::vector<int> tags;
  for (int32_t i = 0; i < list.Count(); ++i) tags.push_back(static_cast<TKeyed*>(list.Get(i))->Tag);
  // For dmAccept the tags grow as [0], [1, 0], [1, 2, 0], [1, 2, 0, 3], [1, 4, 2, 0, 3]. Each new
  // key-2 item goes in front of the key-2 items already present.
  EXPECT_EQ(tags, expectedTags);
  if (mode == dmError) {
    EXPECT_EQ(errors, (std::vector<int>{2, 4}));
  }
  // IndexOf answers with an item of equal key, found by key.
  TKeyed probe(3, 99);
  // The probe is not in the list, yet IndexOf finds the item with key 3 through Compare. Key 3 is
  // the largest, so that item is last in every mode.
  EXPECT_EQ(list.IndexOf(&probe), list.Count() - 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, DuplicateRules,
                         testing::Values(std::make_tuple(dmIgnore, std::vector<int>{1, 0, 3}),
                                         std::make_tuple(dmError, std::vector<int>{1, 0, 3}),
                                         // each newcomer goes in front of its equals
                                         std::make_tuple(dmAccept,
                                                         std::vector<int>{1, 4, 2, 0, 3})));

// Compare returns 0 for every pair, so in dmIgnore the second Add counts as a duplicate and is
// dropped without being destroyed. The list owns the heap item and destroys it after the checks.
// Put on this sorted list raises.
TEST(TSortedObjectList, IgnoredItemIsNotDestroyedAndPutIsRefused) {
  int destroyed = 0;
  class TOne : public TSortedObjectList {
   public:
    TOne() : TSortedObjectList(dmIgnore) {}
    int Compare(rtl::TPersistent*, rtl::TPersistent*) const override { return 0; }
  } list;
  list.Add(new TCounted(&destroyed));
  TCounted second(&destroyed);
  list.Add(&second);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(ExpectListError([&] { list.Put(0, &second); }),
            "Cannot <Put> an Object in a sorted list!");
}

// --- TSortedZip ----------------------------------------------------------------

namespace {

// Members follow the order in which brace lists fill them: Path, Date, Compressed, Uncompressed,
// Disk, Offset. So {"a", 0, 1, 10} is an entry dated 0 with 1 compressed and 10 uncompressed
// bytes. The default Date is the value SanitizeDosDateTime gives for 0 in ZipNamesTest.
struct EntryFixture {
  std::string Path;  // DirName + FileName
  uint32_t Date = 0x00210000;
  uint64_t Compressed = 0, Uncompressed = 0;
  uint32_t Disk = 0;
  uint64_t Offset = 0;
};

// Splits Path at its last backslash and keeps that backslash on the directory, so "a\\sub\\2"
// gives "a\\sub\\" and "2", while "4" gives "" and "4". An uncompressed size of 0xFFFFFFFF or more
// is stored as the 32-bit marker, with the full value in Zip64Values.
std::unique_ptr<TZipHeaderInfo> MakeEntry(const EntryFixture& s) {
  auto h = std::make_unique<TZipHeaderInfo>();
  const size_t cut = s.Path.find_last_of('\\');
  h->SetDirName(cut == std::string::npos ? "" : s.Path.substr(0, cut + 1));
  h->SetFileName(cut == std::string::npos ? s.Path : s.Path.substr(cut + 1));
  h->FileDateTime = s.Date;
  h->SetCompressedSize(s.Compressed);
  h->UncompressedSize32 = static_cast<uint32_t>(s.Uncompressed);
  if (s.Uncompressed >= 0xFFFFFFFF) {
    h->UncompressedSize32 = 0xFFFFFFFF;
    if (!h->Zip64Values) h->Zip64Values = std::make_unique<TZip64Values>();
    h->Zip64Values->UncompressedSize = s.Uncompressed;
  }
  // Only the low 16 bits of Disk are kept. The fixtures use only disks 0 and 1.
  h->DiskStart16 = static_cast<uint16_t>(s.Disk);
  h->SetLocalHeaderOffset(s.Offset);
  return h;
}

// Packs the years since 1980, the month, the day and the hour into a DOS date-time with minutes
// and seconds at 0. Dos(2020, 1, 1, 1) is 40 << 25 | 1 << 21 | 1 << 16 | 1 << 11.
uint32_t Dos(uint32_t y, uint32_t mo, uint32_t d, uint32_t h) {
  return (y - 1980) << 25 | mo << 21 | d << 16 | h << 11;
}

struct SortCase {
  const char* Label;
  TZipSortMode Mode;
  std::vector<EntryFixture> Added;  // in physical order
  std::vector<std::string> Listed;
};

class SortModes : public testing::TestWithParam<SortCase> {};

}  // namespace

TEST_P(SortModes, ListTheEntriesInTheirOrder) {
  const SortCase& k = GetParam();
  std::vector<std::unique_ptr<TZipHeaderInfo>> entries;
  // dmAccept keeps every tie, so the order of equal keys shows through. The vector keeps ownership
  // of the entries because the view does not own them.
  TSortedZip view(dmAccept);
  view.OwnsObjects = false;
  view.SortMode = k.Mode;
  for (const EntryFixture& s : k.Added) {
    entries.push_back(MakeEntry(s));
    view.Add(entries.back().get());
  }
  std::vector<std::string> listed;
  for (int32_t i = 0; i < view.Count(); ++i)
    listed.push_back(view.Entry(i)->DirName() + view.Entry(i)->FileName());
  EXPECT_EQ(listed, k.Listed);
}

// ByName ignores ASCII case, so "a.txt" ties with "A.TXT" and, being added later, goes in front;
// "B" sorts before "b\\z" as its prefix. ByFileName ignores the directory, and ByDirectoryName
// puts the empty directory first. ByDate puts the newest first, keeps equal dates in the order
// they were added, and puts the invalid 31 February last. Both size orders put the largest first
// and handle sizes above 32 bits. ByRate puts "stored" first and "empty" last. ByNone sorts by
// disk, then by offset.
INSTANTIATE_TEST_SUITE_P(
    Views, SortModes,
    testing::Values(
        SortCase{"ByNameIgnoresAsciiCaseNewcomerFirst",
                 ByName,
                 {{"A.TXT"}, {"a.txt"}, {"b\\z"}, {"B"}, {"\xC9t\xE9"}},
                 {"a.txt", "A.TXT", "B", "b\\z", "\xC9t\xE9"}},
        SortCase{"ByFileName",
                 ByFileName,
                 {{"z\\b.txt"}, {"a\\c.txt"}, {"y\\A.txt"}},
                 {"y\\A.txt", "z\\b.txt", "a\\c.txt"}},
        SortCase{"ByDirectoryName",
                 ByDirectoryName,
                 {{"b\\1"}, {"a\\sub\\2"}, {"a\\3"}, {"4"}},
                 {"4", "a\\3", "a\\sub\\2", "b\\1"}},
        SortCase{"ByDateNewestFirstTiesInPhysicalOrderInvalidLast",
                 ByDate,
                 {{"old", Dos(1999, 5, 5, 1)},
                  {"bad", Dos(2001, 2, 31, 1)},
                  {"new1", Dos(2020, 1, 1, 1)},
                  {"new2", Dos(2020, 1, 1, 1)},
                  {"mid", Dos(2010, 1, 1, 1)}},
                 {"new1", "new2", "mid", "old", "bad"}},
        SortCase{
            "ByCompressedSizeLargestFirstWith64BitSizes",
            ByCompressedSize,
            {{"small", 0, 10}, {"tie1", 0, 500}, {"huge", 0, 0x100000000ULL}, {"tie2", 0, 500}},
            {"huge", "tie1", "tie2", "small"}},
        SortCase{"ByUnCompressedSize",
                 ByUnCompressedSize,
                 {{"a", 0, 1, 10}, {"b", 0, 1, 0x100000000ULL}, {"c", 0, 1, 10}, {"d", 0, 1, 20}},
                 {"b", "d", "a", "c"}},
        SortCase{"ByRateLeastCompressedFirstEmptyLast",
                 ByRate,
                 {{"empty", 0, 0, 0},
                  {"half1", 0, 50, 100},
                  {"most", 0, 1, 1000},
                  {"half2", 0, 500, 1000},
                  {"stored", 0, 100, 100}},
                 {"stored", "half2", "half1", "most", "empty"}},
        SortCase{"ByNoneDiskThenOffset",
                 ByNone,
                 {{"d1o5", 0, 0, 0, 1, 5},
                  {"d0o900", 0, 0, 0, 0, 900},
                  {"d0big", 0, 0, 0, 0, 0x100000000ULL},
                  {"d0o7", 0, 0, 0, 0, 7}},
                 {"d0o7", "d0o900", "d0big", "d1o5"}}),
    [](const testing::TestParamInfo<SortCase>& i) { return i.param.Label; });

// A dmError directory defaults to ByNone, so two entries on disk 0 at offset 100 collide although
// their names differ. The first entry passes to the owning list through release(). The refused
// twin stays with its unique_ptr, and the count stays at 1.
TEST(TSortedZip, MainDirectoryRefusesTwoEntriesAtOnePosition) {
  TSortedZip main(dmError);
  EXPECT_EQ(main.SortMode, ByNone);
  main.Add(MakeEntry({"a", 0, 0, 0, 0, 100}).release());
  auto twin = MakeEntry({"b", 0, 0, 0, 0, 100});
  EXPECT_EQ(ExpectListError([&] { main.Add(twin.get()); }), "Duplicate Object index");
  EXPECT_EQ(main.Count(), 1);
}
