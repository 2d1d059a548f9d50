/*
 * Checks positional reads and writes on a stream's handle. WriteFileAt and ReadFileAt take an
 * explicit offset, a write past the end leaves a zero-filled gap, and a read near the end returns
 * only the bytes that are there.
 */
#include <gtest/gtest.h>

#include "rtl/Classes.h"
#include "rtl/FileAt.h"
#include "tests/rtl/ScratchFolder.h"

namespace {

using tavix_test::ScratchFolder;

TEST(FileAt, WritesAndReadsAtOffsetsAndReadsShortAtTheEnd) {
  ScratchFolder dir;
  rtl::TFileStream file(dir / "f", rtl::fmCreate);
  const std::string data = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  ASSERT_TRUE(rtl::WriteFileAt(file.Handle(), 0, bytes, data.size()));
  // Past the end: the gap reads as zeros.
  ASSERT_TRUE(rtl::WriteFileAt(file.Handle(), 20, bytes + 10, 6));

  std::string got(32, '?');
  auto* into = reinterpret_cast<uint8_t*>(got.data());
  EXPECT_EQ(rtl::ReadFileAt(file.Handle(), 4, into, 8), 8u);
  EXPECT_EQ(got.substr(0, 8), "456789ab");
  // The file is 20 + 6 = 26 bytes long. From 14 that leaves 12: "ef", four zero bytes for the gap
  // at 16 to 19, then "abcdef".
  EXPECT_EQ(rtl::ReadFileAt(file.Handle(), 14, into, 32), 12u);
  EXPECT_EQ(got.substr(0, 12), std::string("ef\0\0\0\0abcdef", 12));
  // At offset 26, the end of the file, nothing is read.
  EXPECT_EQ(rtl::ReadFileAt(file.Handle(), 26, into, 4), 0u);
}

}  // namespace
