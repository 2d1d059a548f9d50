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

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

inline void PatchLE32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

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
    const size_t offset = z.Bytes.size();
    std::string& b = z.Bytes;
    Put32(b, 0x04034B50);
    Put16(b, 20);
    Put16(b, e.Flags);
    Put16(b, e.Method);
    Put32(b, e.DosDateTime);
    Put32(b, crc);
    Put32(b, static_cast<uint32_t>(packed.size()));
    Put32(b, usize);
    Put16(b, static_cast<uint32_t>(e.Name.size()));
    Put16(b, static_cast<uint32_t>(e.Extra.size()));
    b += e.Name + e.Extra + packed;

    z.CentralOffsets.push_back(central.size());
    Put32(central, 0x02014B50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, e.Flags);
    Put16(central, e.Method);
    Put32(central, e.DosDateTime);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(packed.size()));
    Put32(central, usize);
    Put16(central, static_cast<uint32_t>(e.Name.size()));
    Put16(central, static_cast<uint32_t>(e.Extra.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, e.ExternalAttributes);
    Put32(central, static_cast<uint32_t>(offset));
    central += e.Name + e.Extra;
  }
  z.CentralStart = z.Bytes.size();
  for (size_t& o : z.CentralOffsets) o += z.CentralStart;
  z.Bytes += central;
  z.EndStart = z.Bytes.size();
  Put32(z.Bytes, 0x06054B50);
  Put16(z.Bytes, 0);
  Put16(z.Bytes, 0);
  Put16(z.Bytes, static_cast<uint32_t>(entries.size()));
  Put16(z.Bytes, static_cast<uint32_t>(entries.size()));
  Put32(z.Bytes, static_cast<uint32_t>(central.size()));
  Put32(z.Bytes, static_cast<uint32_t>(z.CentralStart));
  Put16(z.Bytes, static_cast<uint32_t>(archiveComment.size()));
  z.Bytes += archiveComment;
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
