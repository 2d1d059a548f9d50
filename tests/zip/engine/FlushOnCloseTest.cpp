// FlushFilesOnClose: every output file that received data is committed to
// the disk when it is closed; the archive, only read, never is.
//
// POSIX only: the commit is seen by standing in for fsync in this test
// program, which records the file each call was made for and then makes the
// real call. Windows' FlushFileBuffers cannot be replaced that way.
#ifndef _WIN32
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/engine/ZipExtractor.h"

namespace {

std::vector<std::string>* CommittedFiles = nullptr;

}  // namespace

extern "C" int fsync(int fd) {
  if (CommittedFiles) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    CommittedFiles->push_back(n > 0 ? std::string(path, static_cast<size_t>(n)) : link);
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using namespace zip;
using namespace enginetest;

class FlushOnCloseTest : public TScratchTest {
 protected:
  void TearDown() override { CommittedFiles = nullptr; }
};

TEST_F(FlushOnCloseTest, OnlyOutputFilesThatReceivedDataAreCommitted) {
  WriteFile(Dir / "a.zip", BuildZip({Folder("dir/"),
                                     {"dir/full.txt", "some data", 8},
                                     {"empty.txt", "", 0},
                                     {"big.bin", std::string(100000, 'b'), 0}})
                               .Bytes);
  for (const bool flush : {false, true}) {
    SCOPED_TRACE(flush);
    const fs::path out = Dir / (flush ? "flushed" : "plain");
    std::vector<std::string> committed;
    CommittedFiles = &committed;
    TZipExtractor z;
    z.SetZipName(EnginePath(Dir / "a.zip"));
    z.SetDestDir(EnginePath(out));
    z.DoAll = true;
    z.RecreateDirs = true;
    z.FlushFilesOnClose = flush;
    EXPECT_EQ(z.Extract(), 4);
    CommittedFiles = nullptr;
    std::vector<std::string> expected;
    if (flush)
      for (const fs::path& f : {out / "dir" / "full.txt", out / "big.bin"})
        expected.push_back(fs::canonical(f).string());
    EXPECT_EQ(committed, expected);
  }
}

}  // namespace
#endif
