// Writes an archive of shrunk (method 1) or imploded (method 6) entries for
// the legacy rows of run.sh: no tool at hand writes these methods, so the
// streams come from the encoders the legacy decoder tests use. Each input
// file becomes one entry named after the file.
//
// Usage: make_legacy_archive shrink|implode ARCHIVE FILE...
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImplodeEncoder.h"
#include "ShrinkEncoder.h"
#include "ZipFixtures.h"

namespace {

using zip::test::TLocalEntry;

constexpr uint16_t MethodShrink = 1;
constexpr uint16_t MethodImplode = 6;

// Shrink clears the table whenever it fills, as real encoders did (Info-ZIP
// refuses a stream that goes on with a full table). Implode uses the 8 KiB
// dictionary with the literal tree, the variant most real archives hold.
TLocalEntry Encode(const std::string& method, const std::filesystem::path& file) {
  TLocalEntry e;
  const std::vector<uint8_t> data = zip::test::ReadFileBytes(file.string());
  e.Name = file.filename().string();
  e.Crc = zip::test::CrcOf(data);
  e.UncompressedSize = static_cast<uint32_t>(data.size());
  if (method == "shrink") {
    e.Method = MethodShrink;
    e.Data = zip::test::EncodeShrink(data, {.ClearWhenFull = true});
  } else {
    zip::test::TImplodeOptions options;
    options.BigDictionary = true;
    options.LiteralTree = true;
    e.Method = MethodImplode;
    e.Flags = zip::test::ImplodeFlags(options);
    e.Data = zip::test::EncodeImplode(data, options);
  }
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string method = argc > 1 ? argv[1] : "";
  if (argc < 4 || (method != "shrink" && method != "implode")) {
    std::fputs("usage: make_legacy_archive shrink|implode ARCHIVE FILE...\n", stderr);
    return 2;
  }
  try {
    // The archive has no ZIP64 records; a cap on the input keeps every size
    // and offset within 32 bits even when shrinking expands the data.
    constexpr uintmax_t MaxInput = uintmax_t{1} << 30;
    uintmax_t input = 0;
    std::vector<TLocalEntry> entries;
    for (int i = 3; i < argc; ++i) {
      input += std::filesystem::file_size(argv[i]);
      if (input > MaxInput) throw std::runtime_error("more than 1 GiB of input");
      entries.push_back(Encode(method, argv[i]));
    }
    zip::test::WriteFileBytes(argv[2], zip::test::BuildZip(entries));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_legacy_archive: %s\n", e.what());
    return 1;
  }
  return 0;
}
