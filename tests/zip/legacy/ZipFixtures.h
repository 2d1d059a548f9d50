// Just enough of the ZIP format for the decoder tests: the entries of an
// archive read through their local headers, and a minimal archive written
// around streams the test encoders make (for Info-ZIP to check).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zip::test {

struct TLocalEntry {
  std::string Name;
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t Crc = 0;
  uint32_t UncompressedSize = 0;
  std::vector<uint8_t> Data;  // the compressed bytes
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The entries in the order of their local headers; sizes and CRC from the
// local header (the archives used have no data descriptors).
std::vector<TLocalEntry> ReadLocalEntries(const std::string& path);

// A one-volume archive of the given entries (Crc and UncompressedSize set).
std::vector<uint8_t> BuildZip(const std::vector<TLocalEntry>& entries);

uint32_t CrcOf(const std::vector<uint8_t>& bytes);

std::string SharedTestData(const std::string& name);  // a copy of a shared fixture
std::string ScratchPath(const std::string& name);     // in the build tree

}  // namespace zip::test
