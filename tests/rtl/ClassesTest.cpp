/*
 * Exercises the stream and string list classes of the runtime library. Covered are file streams
 * through backslash paths and their open and create failures, seeking and resizing on handle
 * streams, the growing memory stream, CopyFrom, string list indexing and line splitting, and
 * Assign between persistent objects. ReadAll and WriteFile go through the streams' own buffer
 * calls, so they raise the same exceptions the tests check. Each file test works in its own
 * ScratchFolder.
 */
#include <gtest/gtest.h>

#include "rtl/Classes.h"
#include "rtl/FileSystem.h"
#include "tests/rtl/ScratchFolder.h"

namespace {

using tavix_test::ScratchFolder;

std::string ReadAll(rtl::TStream& stream) {
  // The string is sized from Size first and the stream rewound afterwards, since callers leave the
  // position anywhere. ReadBuffer must then fill every byte.
  std::string out(static_cast<size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  // fmCreate makes or truncates the file. The stream lives only for this call.
  rtl::TFileStream file(name, rtl::fmCreate);
  file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(TFileStream, CreatesWritesAndReopensThroughBackslashPaths) {
  ScratchFolder dir;
  ASSERT_TRUE(rtl::ForceDirectories(dir / "a\\b"));
  // The data holds NUL bytes, so the string is built with an explicit length of 8.
  WriteFile(dir / "a\\b\\data.bin", std::string("\0\1\2three", 8));
  rtl::TFileStream in(dir / "a\\b\\data.bin", rtl::fmOpenRead | rtl::fmShareDenyWrite);
  EXPECT_EQ(ReadAll(in), std::string("\0\1\2three", 8));
  EXPECT_EQ(in.FileName(), dir / "a\\b\\data.bin");
}

TEST(TFileStream, CreateTruncatesAnExistingFile) {
  ScratchFolder dir;
  WriteFile(dir / "f", "a long first content");
  WriteFile(dir / "f", "short");
  EXPECT_EQ(rtl::FileSize(dir / "f"), 5);
}

TEST(TFileStream, OpenFailuresNameTheFileAndTheReason) {
  ScratchFolder dir;
  try {
    rtl::TFileStream missing(dir / "missing.zip", rtl::fmOpenRead);
    FAIL() << "a missing file opened";
  } catch (const rtl::EFOpenError& e) {
    std::string prefix = "Cannot open file \"" + (dir / "missing.zip") + "\". ";
    EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
    // Something must follow the prefix: the system's reason for the failure.
    EXPECT_GT(e.Message().size(), prefix.size()) << "no reason given";
  }
  EXPECT_THROW(rtl::TFileStream(dir.Path, rtl::fmOpenRead), rtl::EFOpenError) << "a folder";
  EXPECT_THROW(rtl::TFileStream(dir / "missing\\new.txt", rtl::fmCreate), rtl::EFCreateError);
  EXPECT_THROW(rtl::TFileStream(dir.Path, rtl::fmCreate), rtl::EFCreateError) << "over a folder";
  WriteFile(dir / "f", "x");
  // An open mode whose access bits are 3 is refused as an open error.
  EXPECT_THROW(rtl::TFileStream(dir / "f", 3), rtl::EFOpenError) << "access bits 3";
}

TEST(TFileStream, ReadOnlyFileCannotBeReplacedOrOpenedForWriting) {
  ScratchFolder dir;
  WriteFile(dir / "ro.txt", "keep");
  ASSERT_TRUE(rtl::FileSetAttr(dir / "ro.txt", rtl::faReadOnly));
  EXPECT_THROW(rtl::TFileStream(dir / "ro.txt", rtl::fmCreate), rtl::EFCreateError);
  EXPECT_THROW(rtl::TFileStream(dir / "ro.txt", rtl::fmOpenReadWrite), rtl::EFOpenError);
  rtl::TFileStream reader(dir / "ro.txt", rtl::fmOpenRead);
  EXPECT_EQ(ReadAll(reader), "keep");
}

TEST(THandleStream, SeekSizeAndSetSize) {
  ScratchFolder dir;
  rtl::TFileStream file(dir / "f", rtl::fmCreate);
  file.WriteBuffer("0123456789", 10);
  // Seek returns the new position: 10 - 4 = 6, then 6 + 1 = 7.
  EXPECT_EQ(file.Seek(-4, rtl::soEnd), 6);
  EXPECT_EQ(file.Seek(1, rtl::soCurrent), 7);
  EXPECT_EQ(file.Size(), 10);
  // Asking for Size must not move the position.
  EXPECT_EQ(file.Position(), 7) << "Size moved the position";
  file.SetSize(4);
  EXPECT_EQ(file.Size(), 4);
  // ReadAll rewinds, so after SetSize(4) it sees only "0123".
  EXPECT_EQ(ReadAll(file), "0123");
  // Seek with an unknown origin returns -1 instead of throwing.
  EXPECT_EQ(file.Seek(0, 7), -1) << "an unknown origin";
}

TEST(TMemoryStream, GrowsOnWriteAndReadsShortAtTheEnd) {
  rtl::TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  m.SetPosition(4);
  char buf[8];
  // From position 4 of 6 bytes, Read returns the 2 bytes left and then 0. Unlike ReadBuffer, it
  // does not throw on a short read.
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_EQ(m.Read(buf, 8), 0);
  m.SetPosition(8);
  // Writing at 8 with only 6 bytes present grows the stream to 9, with bytes 6 and 7 zero.
  m.WriteBuffer("Z", 1);
  EXPECT_EQ(m.Size(), 9);
  EXPECT_EQ(m.Bytes()[6], 0) << "the gap is zero-filled";
  // The position is now at the end (9), so ReadBuffer of one byte throws.
  EXPECT_THROW(m.ReadBuffer(buf, 1), rtl::EReadError);
}

TEST(TStream, CopyFromWithZeroCopiesTheWholeSource) {
  rtl::TMemoryStream source, dest;
  source.WriteBuffer("payload", 7);  // position at the end: 0 means all of it anyway
  // A count of 0 copies the source from its start, whatever its position, and returns 7.
  EXPECT_EQ(dest.CopyFrom(source, 0), 7);
  EXPECT_EQ(std::string(dest.Bytes().begin(), dest.Bytes().end()), "payload");
  source.SetPosition(3);
  // From position 3 of 7 only 4 bytes remain, so copying 5 throws.
  EXPECT_THROW(dest.CopyFrom(source, 5), rtl::EReadError) << "only 4 bytes left";
}

TEST(TStringList, IndexErrorsNameTheIndex) {
  rtl::TStringList list;
  list.Add("a");
  for (int32_t bad : {-1, 1}) {
    try {
      list.Get(bad);
      FAIL() << bad;
    } catch (const rtl::EListError& e) {
      EXPECT_EQ(e.Message(), rtl::Format("List index out of bounds (%d)", bad));
    }
  }
  // With Count 1, inserting at 1 appends. The list becomes "first", "a", "end".
  list.Insert(1, "end");  // inserting at Count appends
  list.Insert(0, "first");
  // Text ends every line, the last one included, with CR LF.
  EXPECT_EQ(list.Text(), "first\r\na\r\nend\r\n");
  // Count is 3, so inserting at 4 and deleting at 3 are both out of bounds.
  EXPECT_THROW(list.Insert(4, "x"), rtl::EListError);
  EXPECT_THROW(list.Delete(3), rtl::EListError);
}

TEST(TStrings, TextSplitsOnEveryLineBreakAndIndexOfIgnoresCase) {
  rtl::TStringList list;
  // The text is split on CR LF, lone LF and lone CR. Two CR LF in a row give an empty entry, and
  // the unterminated "six" is still an entry: 6 in all.
  list.SetText("one\r\ntwo\nthree\rfour\r\n\r\nsix");
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list[3], "four");
  EXPECT_EQ(list[4], "");
  EXPECT_EQ(list.IndexOf("THREE"), 2);
  EXPECT_EQ(list.IndexOf("seven"), -1);
}

TEST(TPersistent, AssignCopiesListsAndRefusesStrangers) {
  rtl::TStringList a, b;
  int tag;
  a.AddObject("x", &tag);
  b.Add("old");
  // Assign replaces b's old line and carries the object pointer across.
  b.Assign(a);
  ASSERT_EQ(b.Count(), 1);
  EXPECT_EQ(b.Objects(0), &tag);

  struct TOther : rtl::TPersistent {
    const char* ClassName() const override { return "TOther"; }
  } other;
  try {
    // Assigning from an unrelated persistent class raises EConvertError naming both class names.
    b.Assign(other);
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TOther to a TStringList");
  }
}

}  // namespace
