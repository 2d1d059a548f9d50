// AES decipherment through the engine with a fixed password. The AES extra
// field's strength and method come from the input (any value, refused ones
// included); for a supported strength the stored password verifier is
// replaced by the right one, so the data reach decipherment, authentication
// and decoding.
#include "fuzz/FuzzSupport.h"
#include "zip/crypto/ZipAES.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string password = "fuzz";
  fuzz::TInput in{data, size};
  fuzz::TRawEntry entry;
  entry.Flags = zip::FlagEncrypted;
  entry.Method = zip::MethodAes;
  const uint8_t strength = in.Byte();
  const uint16_t actualMethod = (in.Byte() & 1) ? 8 : 0;
  const uint8_t fieldLength = in.Byte() % 8;  // 7 is the full field; shorter ones are refused
  entry.UncompressedSize = in.Le32() & 0xFFFFF;
  entry.Data = in.Rest();
  const uint8_t field[7] = {2, 0, 'A', 'E', strength, static_cast<uint8_t>(actualMethod), 0};
  entry.Extra = {0x01, 0x99, fieldLength, 0};
  entry.Extra.insert(entry.Extra.end(), field, field + fieldLength);
  const size_t header = zip::AesHeaderLength(strength);
  if (header > 0 && entry.Data.size() >= header) {
    zip::TAesContext context;
    uint8_t verifier[zip::AesVerifierLength];
    if (zip::AesInit(context, strength, password, entry.Data.data(), verifier) == zip::arSuccess)
      std::copy(verifier, verifier + zip::AesVerifierLength,
                entry.Data.begin() + static_cast<ptrdiff_t>(zip::AesSaltLength(strength)));
  }
  const std::vector<uint8_t> archive = fuzz::ArchiveOf(entry);
  fuzz::ExtractArchive(archive.data(), archive.size(), password);
  return 0;
}
