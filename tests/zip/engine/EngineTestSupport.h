// Shared pieces of the engine tests: hand-built archives for the cases no
// tool writes, a scratch folder per test, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zip/RecordBuilder.h"

namespace enginetest {

namespace fs = std::filesystem;

// One entry of a hand-built archive. Data is deflated for method 8 and
// written as given for any other method.
struct TTestEntry {
  TTestEntry(std::string name, std::string data, uint16_t method = 0, uint16_t flags = 0,
             uint32_t dosDateTime = 0x52645000)
      : Name(std::move(name)),
        Data(std::move(data)),
        Method(method),
        Flags(flags),
        DosDateTime(dosDateTime) {}
  std::string Name;
  std::string Data;
  uint16_t Method;
  uint16_t Flags;
  uint32_t DosDateTime;           // 2021-03-04 10:00:00 by default
  std::optional<uint32_t> Crc;    // default: the data's CRC-32
  std::optional<uint32_t> USize;  // default: the data's length
  uint32_t ExternalAttributes = 0x20;
  std::string Extra;  // extra field, the same in the local and the central header
};

// A folder entry with the folder attribute.
inline TTestEntry Folder(const std::string& name) {
  TTestEntry e(name, "");
  e.ExternalAttributes = 0x10;
  return e;
}

struct TBuiltZip {
  std::string Bytes;
  size_t CentralStart = 0;
  size_t EndStart = 0;
  std::vector<size_t> CentralOffsets;
};

using ziptest::PatchLE32;

inline std::string RawDeflate(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// prefix goes in front of the first local header (a self-extractor stub);
// offsets in the records count from the start of the file.
inline TBuiltZip BuildZip(const std::vector<TTestEntry>& entries, const std::string& prefix = "",
                          const std::string& archiveComment = "") {
  TBuiltZip z;
  z.Bytes = prefix;
  std::string central;
  for (const TTestEntry& e : entries) {
    const std::string packed = e.Method == 8 ? RawDeflate(e.Data) : e.Data;
    const uint32_t crc = e.Crc.value_or(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size()))));
    const uint32_t usize = e.USize.value_or(static_cast<uint32_t>(e.Data.size()));
    const ziptest::LocalHeader local{.Flags = e.Flags,
                                     .Method = e.Method,
                                     .DosDateTime = e.DosDateTime,
                                     .Crc = crc,
                                     .CompressedSize = static_cast<uint32_t>(packed.size()),
                                     .UncompressedSize = usize,
                                     .Name = e.Name,
                                     .Extra = ziptest::Bytes(e.Extra.begin(), e.Extra.end())};
    const auto offset = static_cast<uint32_t>(z.Bytes.size());
    z.Bytes += local.Build<std::string>() + packed;
    z.CentralOffsets.push_back(central.size());
    central += ziptest::CentralOf(local, offset, e.ExternalAttributes).Build<std::string>();
  }
  z.CentralStart = z.Bytes.size();
  for (size_t& o : z.CentralOffsets) o += z.CentralStart;
  z.Bytes += central;
  z.EndStart = z.Bytes.size();
  const auto count = static_cast<uint16_t>(entries.size());
  z.Bytes += ziptest::EndRecord{.EntriesThisDisk = count,
                                .EntryCount = count,
                                .CentralSize = static_cast<uint32_t>(central.size()),
                                .CentralOffset = static_cast<uint32_t>(z.CentralStart),
                                .Comment = archiveComment}
                 .Build<std::string>();
  return z;
}

// Engine paths are Windows-style on every system; under Wine the host's
// root is drive Z:.
inline std::string EnginePath(const fs::path& p) {
  std::string s = p.generic_string();
  for (char& c : s)
    if (c == '/') c = '\\';
#ifdef _WIN32
  if (!s.empty() && s[0] == '\\') s = "Z:" + s;
#endif
  return s;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

// Every regular file below root, by its path relative to root, with contents.
inline std::map<std::string, std::string> TreeOf(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).generic_string()] = ReadFile(e.path());
  return files;
}

// Every file and folder below root, relative.
inline std::vector<std::string> PathsOf(const fs::path& root) {
  std::vector<std::string> paths;
  if (!fs::exists(root)) return paths;
  for (const auto& e : fs::recursive_directory_iterator(root))
    paths.push_back(fs::relative(e.path(), root).generic_string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Archives made by Info-ZIP zip at build time, with unzip's extraction of
// each as the reference (see make-fixtures.sh).
inline fs::path FixtureDir() {
  return fs::path(TAVIX_BINARY_DIR) / "fixtures" / "engine";
}

// A fresh scratch folder per test.
class TScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    Dir = fs::path(TAVIX_BINARY_DIR) / "scratch" / "engine" / name;
    // Read-only files of an earlier run would stop the removal on Windows.
    if (fs::exists(Dir))
      for (const auto& e : fs::recursive_directory_iterator(Dir))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  fs::path Dir;
};

}  // namespace enginetest
