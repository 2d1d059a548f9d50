// The per-entry decoding pipeline shared by the engine and the decoders: the
// run's three buffers, byte and bit input, and block output. The engine owns
// one pipeline per run and implements the two block operations (input refill
// with decipherment and volume changes; output flush with size test, CRC,
// write and progress); decoders use only the inline operations below.
#pragma once

#include <cstdint>
#include <memory>

namespace zip {

class TZipPipeline {
 public:
  static constexpr uint32_t BlockSize = 32768;
  static constexpr uint32_t InputBufferSize = 32769;
  static constexpr uint32_t OutputBufferSize = 32769;
  static constexpr uint32_t WorkAreaSize = 32780;

  TZipPipeline();
  virtual ~TZipPipeline() = default;
  TZipPipeline(const TZipPipeline&) = delete;
  TZipPipeline& operator=(const TZipPipeline&) = delete;

  // Buffers of the run.
  std::unique_ptr<uint8_t[]> InputBuffer;
  std::unique_ptr<uint8_t[]> OutputBuffer;
  std::unique_ptr<uint8_t[]> WorkArea;

  // Pipeline state; ResetEntry sets the per-entry part.
  uint8_t* InputPos = nullptr;
  uint16_t InputCount = 0;
  uint8_t* OutputPos = nullptr;
  uint16_t OutputCount = 0;
  uint32_t BitBuffer = 0;
  uint16_t BitCount = 0;
  int32_t InputEnded = 0;      // -1 after FillBits found no byte, 0 after it added one
  int64_t CompressedLeft = 0;  // compressed bytes NextByte may still hand out
  int64_t OutputSize = 0;      // the entry's uncompressed size
  int64_t EntryBytesDone = 0;  // decoded bytes of the entry flushed so far
  uint32_t RunningCrc = 0xFFFFFFFF;
  uint16_t EntryFlags = 0;  // general-purpose flags of the entry (explode reads bits 1, 2)

  void ResetEntry();

  // Next compressed (already deciphered) byte: returns 8 and the byte, or 0
  // when the entry's compressed bytes are used up.
  inline int NextByte(uint8_t& b) {
    if (CompressedLeft <= 0) {
      --CompressedLeft;
      return 0;
    }
    --CompressedLeft;
    if (InputCount == 0 && !RefillInput()) return 0;
    b = *InputPos++;
    --InputCount;
    return 8;
  }

  // Adds whole bytes to BitBuffer while fewer than 25 bits are held.
  inline void FillBits() {
    InputEnded = -1;
    uint8_t b;
    while (BitCount < 25 && NextByte(b) == 8) {
      BitBuffer |= static_cast<uint32_t>(b) << BitCount;
      BitCount += 8;
      InputEnded = 0;
    }
  }

  // n from 0 to 16 bits, least significant first; missing bits read as 0.
  // Past the end every read asks for input again, so CompressedLeft keeps
  // counting how far a decoder has run beyond its data.
  inline uint32_t ReadBits(int n) {
    if (BitCount < n) FillBits();
    uint32_t v = BitBuffer & ((1u << n) - 1);
    BitBuffer >>= n;
    BitCount = static_cast<uint16_t>(BitCount > n ? BitCount - n : 0);
    return v;
  }

  // True once a decoder has asked for more bytes past the end of the entry's
  // compressed data than the few a valid stream reads ahead. Damaged or cut
  // data would otherwise be decoded from zero bits up to the declared size,
  // which may be terabytes; decoders stop here and the verdict fails the entry.
  static constexpr int64_t ReadAheadLimit = 64;
  inline bool InputOverrun() const { return CompressedLeft < -ReadAheadLimit; }

  inline void PutByte(uint8_t b) {
    *OutputPos++ = b;
    if (++OutputCount == BlockSize) FlushOutput();
  }

  // Reads the next block of compressed input into InputBuffer (at most
  // BlockSize bytes), deciphers it, sets InputPos and InputCount; false when
  // nothing came.
  virtual bool RefillInput() = 0;
  // Hands the OutputCount bytes waiting in OutputBuffer on and empties it.
  virtual void FlushOutput() = 0;
};

}  // namespace zip
