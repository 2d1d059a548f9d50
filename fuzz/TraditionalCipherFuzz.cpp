// Traditional decipherment through the engine with a fixed password. The
// entry's CRC-32 is set so that the input's 12-byte header passes the
// password check, so the data always reach decipherment and decoding.
#include "fuzz/FuzzSupport.h"
#include "zip/crypto/TraditionalCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string password = "fuzz";
  fuzz::TInput in{data, size};
  fuzz::TRawEntry entry;
  entry.Flags = zip::FlagEncrypted;
  entry.Method = (in.Byte() & 1) ? 8 : 0;
  entry.UncompressedSize = in.Le32() & 0xFFFFF;
  entry.Data = in.Rest();
  if (entry.Data.size() >= zip::TraditionalHeaderLength) {
    zip::TZipKeys keys;
    const uint8_t check = keys.CheckTraditionalHeader(password, entry.Data.data());
    entry.Crc = static_cast<uint32_t>(check) << 24;
  }
  const std::vector<uint8_t> archive = fuzz::ArchiveOf(entry);
  fuzz::ExtractArchive(archive.data(), archive.size(), password);
  return 0;
}
