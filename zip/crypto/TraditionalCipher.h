// The traditional PKWARE stream cipher: three 32-bit keys advanced by every
// plaintext byte, and the check of a password against the 12-byte encryption
// header that precedes an entry's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zip/model/ZipRecords.h"

namespace zip {

constexpr size_t TraditionalHeaderLength = 12;

class TZipKeys {
 public:
  TZipKeys() = default;
  TZipKeys(const TZipKeys&) = default;
  TZipKeys& operator=(const TZipKeys&) = default;
  ~TZipKeys();

  void UpdateKeys(uint8_t plain);
  // Next key-stream byte.
  uint8_t DecryptByte() const;
  // Initial keys, then each password byte in order (no terminator, no
  // character-set conversion).
  void InitKeys(std::string_view password);
  // InitKeys(password), then decrypts a copy of the header; returns its last
  // decrypted byte, to be compared with TraditionalCheckByte. The keys are
  // left ready for the entry's first data byte.
  uint8_t CheckTraditionalHeader(std::string_view password,
                                 const uint8_t header[TraditionalHeaderLength]);
  // Decrypts in place, carrying the key state from call to call.
  void DecryptBlock(uint8_t* buffer, size_t count);

  uint32_t Key0 = 0x12345678;
  uint32_t Key1 = 0x23456789;
  uint32_t Key2 = 0x34567890;
};

// The value the header's last byte must decrypt to: with bit 3 of the flags
// (sizes and CRC in a data descriptor) the high byte of the DOS time (bits 8
// to 15 of the date-time), otherwise the high byte of the CRC-32.
inline uint8_t TraditionalCheckByte(uint16_t flags, uint32_t crc32, uint32_t dosDateTime) {
  return static_cast<uint8_t>((flags & FlagDataDescriptor) ? dosDateTime >> 8 : crc32 >> 24);
}

}  // namespace zip
