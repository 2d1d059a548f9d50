/*
 * Gives the legacy decoder tests whole files as byte vectors, splits an archive into entries by
 * walking its local headers from offset zero, and writes entries back as an archive of local
 * headers with data, a central directory and an end record. ReadLocalEntries fills every field
 * BuildZip reads, so an archive can be read, changed and rewritten. Shared fixtures are copied
 * into the scratch directory before tests use them.
 */
#include "ZipFixtures.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/zip/RecordBuilder.h"
#include "zip/model/Crc32.h"

namespace zip::test {

namespace {

// Builds a little-endian value from 'bytes' bytes at 'at', taking the highest byte first so each
// shift moves it up: bytes 50 4B 03 04 give 0x04034B50. Callers pass 2 or 4, and a range past the
// end throws instead of reading.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  if (at + bytes > b.size()) throw std::runtime_error("archive cut short");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

constexpr uint32_t LocalSignature = 0x04034b50;
// A fixed stamp, with the date in the high half and a zero time in the low half, so BuildZip's
// output depends only on its entries.
constexpr uint32_t DosDate = (46u << 25) | (1u << 21) | (1u << 16);  // 1 Jan 2026, 00:00

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // A failed open leaves the stream failed through the write, so the single check below covers
  // both the open and the write.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<TLocalEntry> ReadLocalEntries(const std::string& path) {
  const std::vector<uint8_t> b = ReadFileBytes(path);
  std::vector<TLocalEntry> entries;
  size_t at = 0;
  // Stops at the first four bytes that are not a local header signature, such as the start of the
  // central directory, or when fewer than four bytes are left; fields sit at fixed offsets of the
  // 30-byte header.
  while (at + 4 <= b.size() && Le(b, at, 4) == LocalSignature) {
    TLocalEntry e;
    e.Flags = static_cast<uint16_t>(Le(b, at + 6, 2));
    e.Method = static_cast<uint16_t>(Le(b, at + 8, 2));
    e.Crc = Le(b, at + 14, 4);
    const uint32_t compressed = Le(b, at + 18, 4);
    e.UncompressedSize = Le(b, at + 22, 4);
    const uint32_t nameLength = Le(b, at + 26, 2);
    const uint32_t extraLength = Le(b, at + 28, 2);
    // A 5-byte name and no extra field at offset 0 put the data at 35 and the next header at 35
    // plus the compressed size. Because data already counts the name, the check below also keeps
    // the name copy in range.
    const size_t data = at + 30 + nameLength + extraLength;
    if (data + compressed > b.size()) throw std::runtime_error("entry data cut short");
    e.Name.assign(b.begin() + at + 30, b.begin() + at + 30 + nameLength);
    e.Data.assign(b.begin() + data, b.begin() + data + compressed);
    entries.push_back(std::move(e));
    at = data + compressed;
  }
  return entries;
}

std::vector<uint8_t> BuildZip(const std::vector<TLocalEntry>& entries) {
  std::vector<uint8_t> out, central;
  for (const TLocalEntry& e : entries) {
    // Taken before the local header is appended, so the central record points at where that header
    // starts.
    const auto offset = static_cast<uint32_t>(out.size());
    const ziptest::LocalHeader local{.Flags = e.Flags,
                                     .Method = e.Method,
                                     .DosDateTime = DosDate,
                                     .Crc = e.Crc,
                                     .CompressedSize = static_cast<uint32_t>(e.Data.size()),
                                     .UncompressedSize = e.UncompressedSize,
                                     .Name = e.Name};
    ziptest::Append(out, local.Build());
    ziptest::Append(out, e.Data);
    ziptest::Append(central, ziptest::CentralOf(local, offset, 0).Build());
  }
  const auto count = static_cast<uint16_t>(entries.size());
  const auto centralOffset = static_cast<uint32_t>(out.size());
  ziptest::Append(out, central);
  ziptest::Append(out, ziptest::EndRecord{.EntriesThisDisk = count,
                                          .EntryCount = count,
                                          .CentralSize = static_cast<uint32_t>(central.size()),
                                          .CentralOffset = centralOffset}
                           .Build());
  return out;
}

uint32_t CrcOf(const std::vector<uint8_t>& bytes) {
  // Seeds the running CRC with all ones and inverts the result, as ZIP's CRC-32 expects.
  return ~Crc32Update(0xFFFFFFFF, bytes.data(), bytes.size());
}

std::string SharedTestData(const std::string& name) {
  // Copied as bytes: the fixtures are read-only and a copy of their
  // attributes could not be replaced on the next run under Windows.
  const std::string copy = ScratchPath(name);
  // An existing copy is first made writable for its owner, so WriteFileBytes can truncate and
  // replace it.
  if (std::filesystem::exists(copy))
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  // Every call rereads the shared fixture and replaces the copy, so a test that changed the copy
  // starts fresh next time.
  WriteFileBytes(copy, ReadFileBytes(std::string(TAVIX_SHARED_TESTDATA) + "/" + name));
  return copy;
}

std::string ScratchPath(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(TAVIX_BINARY_DIR) / "legacy-scratch";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace zip::test
