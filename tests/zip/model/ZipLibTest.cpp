/*
 * Tests TLFNFileStream, a file stream with a block buffer, and TS_BufferStream, the same buffering
 * placed over any rtl::TStream, then a few shared helpers. The BufferedFile fixture gives each
 * test a file in a scratch folder. MakeFile and Contents use a plain rtl::TFileStream, so they see
 * only bytes that reached the disk. TCappedStream is a target that stops taking bytes, and
 * TPositionCountingStream counts position queries. The tests count fills and flushes through
 * OnBufferFilled and OnBufferFlushed, and check positions, sizes and file contents after reads,
 * writes, seeks and put-backs.
 */
#include <gtest/gtest.h>

#include <functional>

#include "rtl/FileSystem.h"
#include "tests/rtl/ScratchFolder.h"
#include "zip/model/ZipLib.h"

namespace {

using tavix_test::ScratchFolder;
using zip::TLFNFileStream;
using zip::TS_BufferStream;

std::string Contents(const std::string& name) {
  rtl::TFileStream file(name, rtl::fmOpenRead | rtl::fmShareDenyNone);
  std::string out(static_cast<size_t>(file.Size()), '\0');
  file.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

void MakeFile(const std::string& name, const std::string& bytes) {
  rtl::TFileStream file(name, rtl::fmCreate);
  file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Trims the result to what Read returned, so a read at the end gives "" and a short read gives a
// shorter string.
std::string ReadString(rtl::TStream& s, int32_t count) {
  std::string out(static_cast<size_t>(count), '\0');
  out.resize(static_cast<size_t>(s.Read(out.data(), count)));
  return out;
}

// A memory stream that takes at most Room more bytes, then writes nothing.
class TCappedStream : public rtl::TMemoryStream {
 public:
  // Accepts at most Room bytes and reports only those. Room starts at 0, and once it reaches 0
  // every Write returns 0.
  int32_t Write(const void* buffer, int32_t count) override {
    int32_t n = std::min(count, Room);
    Room -= n;
    return rtl::TMemoryStream::Write(buffer, n);
  }
  int32_t Room = 0;
};

// A memory stream that counts how often it is asked for its position.
class TPositionCountingStream : public rtl::TMemoryStream {
 public:
  int64_t Seek(int64_t offset, int origin) override {
    // Seek(0, soCurrent) is how the position is asked for, so only such calls are counted.
    if (offset == 0 && origin == rtl::soCurrent) ++PositionQueries;
    return rtl::TMemoryStream::Seek(offset, origin);
  }
  // Without the position queries of the generic size, which moves and restores.
  int64_t Size() override { return static_cast<int64_t>(Bytes().size()); }
  int32_t PositionQueries = 0;
};

class BufferedFile : public testing::Test {
 protected:
  ScratchFolder dir;
  std::string name = dir / "data.bin";
};

TEST_F(BufferedFile, ReadsAcrossTheBufferEdge) {
  MakeFile(name, "0123456789");
  // The third argument asks for a flush on close (see FlushOnCloseOnlyForModesThatWrite), and the
  // fourth is a block size of 4 bytes.
  TLFNFileStream s(name, rtl::fmOpenRead | rtl::fmShareDenyWrite, false, 4);
  int fills = 0;
  s.OnBufferFilled = [&](TS_BufferStream* sender) {
    EXPECT_EQ(sender, &s);
    ++fills;
  };
  // The first read needs the blocks "0123" and "4567". The second read takes the short block "89"
  // and then makes a fill that finds the end. The third read makes one more empty fill.
  EXPECT_EQ(ReadString(s, 7), "0123456");
  EXPECT_EQ(ReadString(s, 7), "789");
  EXPECT_EQ(ReadString(s, 7), "");
  EXPECT_EQ(fills, 5) << "3 blocks, then one empty fill per read at the end";
  EXPECT_EQ(s.Position(), 10);
}

TEST_F(BufferedFile, WritesAcrossTheBufferEdgeAndFlushesOnDestruction) {
  int flushes = 0;
  {
    TLFNFileStream s(name, rtl::fmCreate, true, 4);
    s.OnBufferFlushed = [&](TS_BufferStream*) { ++flushes; };
    // Ten bytes in blocks of 4: "abcd" and "efgh" go out at once, giving two flushes and 8 bytes
    // on disk, while "ij" waits in the buffer until the destructor writes it.
    EXPECT_EQ(s.Write("abcdefghij", 10), 10);
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(rtl::FileSize(name), 8) << "two full blocks reached the file";
    EXPECT_EQ(s.State(), zip::stWriting);
    EXPECT_TRUE(s.HasWritten());
  }
  EXPECT_EQ(Contents(name), "abcdefghij");
}

TEST_F(BufferedFile, SizeCountsPendingWrites) {
  TLFNFileStream s(name, rtl::fmCreate, false, 64);
  // The three bytes wait in the 64-byte buffer, yet Size and Position already count them.
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(rtl::FileSize(name), 0) << "nothing reached the file yet";
  EXPECT_EQ(s.Position(), 3);
  char none;
  // A read of 0 bytes still passes the pending bytes to the file and returns the stream to stIdle.
  EXPECT_EQ(s.Read(&none, 0), 0);
  EXPECT_EQ(rtl::FileSize(name), 3) << "a 0-byte read flushes";
  EXPECT_EQ(s.State(), zip::stIdle);
}

TEST_F(BufferedFile, PutBackHandsTheByteOutFirst) {
  MakeFile(name, "0123456789");
  TLFNFileStream s(name, rtl::fmOpenRead, false, 8);
  EXPECT_EQ(ReadString(s, 5), "01234");
  // PutBack moves the position back from 5 to 4. The next read returns X first and then goes on
  // with "56" from the buffer.
  s.PutBack('X');
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(ReadString(s, 3), "X56");

  // Moving from 7 to 2 discards the buffer, so there is no read byte left to give back.
  s.Seek(2, rtl::soBeginning);
  try {
    s.PutBack('Y');
    FAIL() << "put back with nothing read";
  } catch (const rtl::EStreamError& e) {
    EXPECT_EQ(e.Message(), "Putback overflow");
  }
}

TEST_F(BufferedFile, SeekToTheCurrentPositionKeepsTheBuffer) {
  MakeFile(name, "0123456789");
  TLFNFileStream s(name, rtl::fmOpenRead, false, 8);
  int fills = 0;
  s.OnBufferFilled = [&](TS_BufferStream*) { ++fills; };
  EXPECT_EQ(ReadString(s, 2), "01");
  // Both seeks land on position 2, where the stream already stands, so the buffer stays and
  // reading "123" after the put-back needs no new fill.
  EXPECT_EQ(s.Seek(0, rtl::soCurrent), 2);
  EXPECT_EQ(s.Seek(2, rtl::soBeginning), 2);
  s.PutBack('1');  // still possible: the buffer survived
  EXPECT_EQ(ReadString(s, 3), "123");
  EXPECT_EQ(fills, 1);
  // Moving back to 1 leaves the buffer behind. The state returns to stIdle, and the next read
  // fills again.
  EXPECT_EQ(s.Seek(-3, rtl::soCurrent), 1);
  EXPECT_EQ(s.State(), zip::stIdle);
  EXPECT_EQ(ReadString(s, 2), "12");
  EXPECT_EQ(fills, 2);
}

TEST_F(BufferedFile, SeekFromTheEndIgnoresTheOffsetSign) {
  MakeFile(name, std::string(100, 'z') + "END");
  TLFNFileStream s(name, rtl::fmOpenRead, false, 16);
  for (int64_t offset : {-3, 3}) {
    SCOPED_TRACE(offset);
    // The file holds 103 bytes, and both -3 and 3 mean 3 bytes before the end, which is position
    // 100.
    EXPECT_EQ(s.Seek(offset, rtl::soEnd), 100);
    EXPECT_EQ(ReadString(s, 8), "END");
  }
  try {
    s.Seek(0, 3);
    FAIL() << "origin 3 accepted";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid seek origin (3)");
  }
}

TEST_F(BufferedFile, SeekFromTheEndCountsPendingWrites) {
  TLFNFileStream s(name, rtl::fmCreate, false, 64);
  s.WriteBuffer("0123456789", 10);
  // All 10 bytes are still pending, and the end is at 10, so 4 from the end is position 6.
  EXPECT_EQ(s.Seek(4, rtl::soEnd), 6);
  EXPECT_EQ(ReadString(s, 4), "6789");
}

TEST_F(BufferedFile, WritingAfterReadingLandsAtTheLogicalPosition) {
  MakeFile(name, "0123456789");
  {
    TLFNFileStream s(name, rtl::fmOpenReadWrite, false, 8);
    EXPECT_EQ(ReadString(s, 3), "012");  // the buffer read ahead to 8
    // The write lands at logical position 3 even though the file was read ahead to 8, so it
    // replaces "34" in the file.
    s.WriteBuffer("AB", 2);
    EXPECT_EQ(s.Position(), 5);
    EXPECT_EQ(ReadString(s, 2), "56") << "reading after writing flushes first";
  }
  EXPECT_EQ(Contents(name), "012AB56789");
}

TEST_F(BufferedFile, ReadAfterAFullBlockWasWrittenFindsNoStaleBytes) {
  TLFNFileStream s(name, rtl::fmCreate, false, 4);
  s.WriteBuffer("abcd", 4);  // fills the block exactly: flushed, nothing pending
  EXPECT_EQ(ReadString(s, 4), "") << "at the end of the file";
  // After the seek the read comes from the file, which holds all four bytes.
  s.Seek(1, rtl::soBeginning);
  EXPECT_EQ(ReadString(s, 4), "bcd");
}

TEST_F(BufferedFile, SetSizeLeavesPendingBytesWhereTheyBelong) {
  {
    TLFNFileStream s(name, rtl::fmCreate, false, 64);
    s.WriteBuffer("abc", 3);
    // The size grows to 10 while "abc" is still pending. The pending bytes keep positions 0 to 2
    // and the position stays at 3, so "def" follows them and four zero bytes fill up to 10.
    s.SetSize(10);
    EXPECT_EQ(s.Size(), 10);
    s.WriteBuffer("def", 3);
  }
  EXPECT_EQ(Contents(name), std::string("abcdef\0\0\0\0", 10));
}

TEST_F(BufferedFile, FlushOnCloseOnlyForModesThatWrite) {
  MakeFile(name, "x");
  struct Case {
    uint16_t mode;
    bool flag;
    bool expected;
  } cases[] = {
      {rtl::fmOpenRead | rtl::fmShareDenyWrite, true, false},
      {rtl::fmOpenRead | rtl::fmShareDenyNone, true, false},
      {rtl::fmOpenWrite, true, true},
      {rtl::fmOpenReadWrite | rtl::fmShareDenyWrite, true, true},
      {rtl::fmCreate, true, true},
      {rtl::fmCreate, false, false},
  };
  // FlushOnClose is set only when the flag is set and the mode writes, so both read modes and
  // fmCreate without the flag give false. Each pass reopens the same file, and fmCreate empties
  // it.
  for (const Case& c : cases) {
    TLFNFileStream s(name, c.mode, c.flag, 16);
    EXPECT_EQ(s.FlushOnClose, c.expected) << std::hex << c.mode;
  }
}

TEST_F(BufferedFile, OpeningFailuresComeFromTheFileStream) {
  // Mode 0x20 on a missing file raises EFOpenError, creating a file under folders that do not
  // exist raises EFCreateError, and a block size of 0 raises EStreamError.
  EXPECT_THROW(TLFNFileStream(dir / "missing.zip", 0x20, false, 8192), rtl::EFOpenError);
  EXPECT_THROW(TLFNFileStream(dir / "no\\such\\dir.txt", rtl::fmCreate, true, 8192),
               rtl::EFCreateError);
  EXPECT_THROW(TLFNFileStream(name, rtl::fmCreate, false, 0), rtl::EStreamError);
}

TEST(TS_BufferStream, AFailedFlushShowsAsAShortWrite) {
  TCappedStream target;
  target.Room = 6;
  {
    // The first Write fills the block exactly and flushes it, using 4 of the 6 bytes of Room.
    TS_BufferStream s(&target, 4);
    EXPECT_EQ(s.Write("abcd", 4), 4);
    // The next block holds "ef" and "gh": only "ef" fits, so this write is
    // not accepted, nor the bytes after it.
    EXPECT_EQ(s.Write("efghij", 6), 0);
    // "ef" did reach the target, so the position is past it.
    EXPECT_EQ(s.Position(), 6);
    EXPECT_EQ(target.Position(), 6);
  }
  // The destructor finds no room left, so the target keeps its 6 bytes.
  EXPECT_EQ(target.Bytes().size(), 6u);
}

TEST(TS_BufferStream, AFailedFlushBeforeASeekRaises) {
  TCappedStream target;
  // Room stays at 0, so the target takes none of the pending bytes, and a flush that loses bytes
  // makes the seek raise instead of moving.
  TS_BufferStream s(&target, 16);
  s.WriteBuffer("pending", 7);
  try {
    s.Seek(0, rtl::soBeginning);
    FAIL() << "seek with lost bytes";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Seek error");
  }
}

TEST(TS_BufferStream, FollowsTheSourcePositionWithoutAskingItAgain) {
  TPositionCountingStream source;
  source.WriteBuffer("0123456789abcdefghij", 20);
  source.SetPosition(5);  // attached to a source that is not at its start
  source.PositionQueries = 0;
  // The stream starts from the source's position 5. After that it tracks its own position, which
  // the final check of at most one query confirms.
  TS_BufferStream s(&source, 4);
  struct Step {
    const char* what;
    std::function<void()> run;
    int64_t position;
  };
  // Reading 6 bytes from 5 gives "56789a" and ends at 11. "XY" replaces bytes 11 and 12. Going
  // back 3 to 10 reads "aXY". Seven bytes replace bytes 13 to 19 and end at 20, the size. 2 from
  // the end is 18, and a 5-byte read gets only "pq".
  const Step steps[] = {
      {"attached", [] {}, 5},
      {"read across blocks", [&] { EXPECT_EQ(ReadString(s, 6), "56789a"); }, 11},
      {"write after reading", [&] { s.WriteBuffer("XY", 2); }, 13},
      {"seek back while writing", [&] { s.Seek(-3, rtl::soCurrent); }, 10},
      {"read after the seek", [&] { EXPECT_EQ(ReadString(s, 3), "aXY"); }, 13},
      {"write a full block and more", [&] { s.WriteBuffer("klmnopq", 7); }, 20},
      {"seek from the end", [&] { s.Seek(2, rtl::soEnd); }, 18},
      {"read to the end and past it", [&] { EXPECT_EQ(ReadString(s, 5), "pq"); }, 20},
  };
  for (const Step& step : steps) {
    step.run();
    // Position is asked three times per step, so any position request that reached the source
    // would push the query count above 1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Position(), step.position) << step.what;
  }
  EXPECT_LE(source.PositionQueries, 1);
  EXPECT_EQ(std::string(source.Bytes().begin(), source.Bytes().end()), "0123456789aXYklmnopq");
}

TEST(TS_BufferStream, WorksOverAMemoryStreamAndLeavesItAlive) {
  rtl::TMemoryStream memory;
  {
    // A 3-byte block over 11 bytes leaves "ld" pending, and Size counts it before the destructor
    // writes it. The memory stream stays usable afterwards.
    TS_BufferStream s(&memory, 3);
    s.WriteBuffer("hello world", 11);
    EXPECT_EQ(s.Size(), 11);
  }
  EXPECT_EQ(std::string(memory.Bytes().begin(), memory.Bytes().end()), "hello world");
}

// Halves round to even: 1/200 is 0.5 and gives 0, 3/200 is 1.5 and gives 2, 5/200 is 2.5 and gives
// 2, 7/200 is 3.5 and gives 4. A part above the whole gives 100, a zero or negative whole gives 0,
// and a 62-bit ratio just under 1 rounds to 100.
TEST(SharedRoutines, PercentRoundsHalvesToEvenAndCapsAt100) {
  struct Case {
    int64_t part, whole, expected;
  } cases[] = {
      {1, 200, 0},
      {3, 200, 2},
      {5, 200, 2},
      {7, 200, 4},
      {250, 200, 100},
      {0, 0, 0},
      {5, -1, 0},
      {1, 3, 33},
      {2, 3, 67},
      {200, 200, 100},
      {int64_t{1} << 62, (int64_t{1} << 62) + 1, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zip::Percent(c.part, c.whole), c.expected) << c.part << "/" << c.whole;
}

TEST(SharedRoutines, TextHelpers) {
  // A count beyond the length gives the whole string, and a count of 0 or less gives "".
  // SlashesToBackslashes changes the string in place and leaves existing backslashes alone.
  EXPECT_EQ(zip::RightStr("abc", 5), "abc");
  EXPECT_EQ(zip::RightStr("BACKUP 002", 3), "002");
  EXPECT_EQ(zip::RightStr("abc", 0), "");
  EXPECT_EQ(zip::LeftStr("abc", 5), "abc");
  EXPECT_EQ(zip::LeftStr("abc", 2), "ab");
  EXPECT_EQ(zip::LeftStr("abc", -1), "");
  std::string path = "a/b\\c/";
  zip::SlashesToBackslashes(path);
  EXPECT_EQ(path, "a\\b\\c\\");
  EXPECT_EQ(zip::Min64(-5, 3), -5);
  EXPECT_EQ(zip::Max64(int64_t{1} << 40, 3), int64_t{1} << 40);
}

TEST(SharedRoutines, DriveQueriesOfAFolderThatIsNoRoot) {
  ScratchFolder dir;
  // A scratch folder is not a drive root, so it reports not removable and an empty label. Drive 0
  // gives the current directory.
  EXPECT_FALSE(zip::IsRemovableDrive(dir.Path));
  EXPECT_EQ(zip::VolumeLabel(dir.Path), "");
  EXPECT_EQ(zip::DriveCurrentDir(0), rtl::GetCurrentDir());
}

}  // namespace
