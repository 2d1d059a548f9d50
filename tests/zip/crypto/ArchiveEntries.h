// Test-side reading of a whole small archive: the central directory gives the
// sizes (also for entries with a data descriptor), each entry's local header
// the position of its data.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

namespace zip::testing {

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TArchiveEntry {
  std::string Name;
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t DosDateTime = 0;
  uint32_t Crc32 = 0;
  uint32_t UncompressedSize = 0;
  std::vector<uint8_t> CentralExtra;
  std::vector<uint8_t> Data;  // the entry's compressed (encrypted) bytes

  // Data part of the extra block with this id, or nullptr.
  const uint8_t* FindExtra(uint16_t id, size_t& size) const {
    for (size_t p = 0; p + 4 <= CentralExtra.size();) {
      const uint16_t blockId = Get16(CentralExtra.data() + p);
      const uint16_t blockSize = Get16(CentralExtra.data() + p + 2);
      if (blockId == id && p + 4 + blockSize <= CentralExtra.size()) {
        size = blockSize;
        return CentralExtra.data() + p + 4;
      }
      p += 4 + blockSize;
    }
    return nullptr;
  }

  static uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
  static uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t(Get16(p + 2)) << 16; }
};

// Entries of a single-volume archive without ZIP64 records; empty when the
// end record is not found.
inline std::vector<TArchiveEntry> ReadArchiveEntries(const std::vector<uint8_t>& zip) {
  using E = TArchiveEntry;
  std::vector<TArchiveEntry> entries;
  if (zip.size() < 22) return entries;
  size_t end = zip.size() - 22;
  while (E::Get32(&zip[end]) != 0x06054b50)
    if (end-- == 0) return entries;
  const uint16_t count = E::Get16(&zip[end + 10]);
  size_t p = E::Get32(&zip[end + 16]);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* c = &zip.at(p + 46) - 46;
    TArchiveEntry e;
    e.Flags = E::Get16(c + 8);
    e.Method = E::Get16(c + 10);
    e.DosDateTime = E::Get32(c + 12);
    e.Crc32 = E::Get32(c + 16);
    const uint32_t compressed = E::Get32(c + 20);
    e.UncompressedSize = E::Get32(c + 24);
    const uint16_t nameLength = E::Get16(c + 28), extraLength = E::Get16(c + 30);
    const uint16_t commentLength = E::Get16(c + 32);
    const uint32_t local = E::Get32(c + 42);
    e.Name.assign(reinterpret_cast<const char*>(c + 46), nameLength);
    e.CentralExtra.assign(c + 46 + nameLength, c + 46 + nameLength + extraLength);
    const uint8_t* l = &zip.at(local + 30) - 30;
    const size_t data = local + 30 + E::Get16(l + 26) + E::Get16(l + 28);
    e.Data.assign(zip.begin() + data, zip.begin() + data + compressed);
    entries.push_back(std::move(e));
    p += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

// Raw deflate data inflated with zlib; empty when zlib reports an error.
inline std::vector<uint8_t> InflateRaw(const std::vector<uint8_t>& in, size_t expectedSize) {
  std::vector<uint8_t> out(expectedSize + 1);
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return r == Z_STREAM_END ? out : std::vector<uint8_t>();
}

inline std::string ArchivePath(const std::string& name) {
  return std::string(TAVIX_CRYPTO_ARCHIVES) + "/" + name;
}

}  // namespace zip::testing
