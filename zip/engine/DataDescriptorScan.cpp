#include "zip/engine/DataDescriptorScan.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

#include "zip/model/Crc32.h"
#include "zip/model/ZipRecords.h"

namespace zip {

namespace {

constexpr uint32_t DataDescriptorSig = 0x08074B50;
// The longest descriptor and the header signature that may follow it.
constexpr size_t Lookahead = 24 + 4;
constexpr size_t ChunkSize = 65536;

// A forward-moving view of the archive: bytes before the last position asked
// for may be dropped.
class TScanWindow {
 public:
  TScanWindow(rtl::TStream& stream, int64_t start) : Stream(stream), BufStart(start) {
    Stream.Seek(start, rtl::soBeginning);
  }

  // Points data at pos and returns how many bytes are held from there: at
  // least want unless the archive ends first.
  size_t At(int64_t pos, size_t want, const uint8_t*& data) {
    const size_t skip = static_cast<size_t>(pos - BufStart);
    if (skip + want > Buf.size() && !Ended) {
      if (skip > Buf.size()) Stream.Seek(pos, rtl::soBeginning);
      Buf.erase(Buf.begin(), Buf.begin() + static_cast<std::ptrdiff_t>(std::min(skip, Buf.size())));
      BufStart = pos;
      while (Buf.size() < want + ChunkSize && !Ended) {
        const size_t held = Buf.size();
        Buf.resize(held + ChunkSize);
        const int32_t n = Stream.Read(Buf.data() + held, static_cast<int32_t>(ChunkSize));
        Buf.resize(held + static_cast<size_t>(std::max(n, 0)));
        Ended = n <= 0;
      }
    }
    const size_t from = static_cast<size_t>(pos - BufStart);
    data = Buf.data() + from;
    return from < Buf.size() ? Buf.size() - from : 0;
  }
  // True when the archive ends right behind the bytes now held.
  bool EndsAt(int64_t pos) const {
    return Ended && pos == BufStart + static_cast<int64_t>(Buf.size());
  }

 private:
  rtl::TStream& Stream;
  int64_t BufStart;
  std::vector<uint8_t> Buf;
  bool Ended = false;
};

// What the descriptor must agree with; Crc and UncompressedSize only when the
// data were decoded or are stored in the clear.
struct TExpected {
  uint64_t CompressedSize = 0;
  std::optional<uint32_t> Crc;
  std::optional<uint64_t> UncompressedSize;
  bool WideFirst = false;  // 8-byte sizes are likelier (ZIP64 local header)
};

bool IsHeaderSignature(const uint8_t* p) {
  const uint32_t sig = GetLE32(p);
  return sig == LocalFileHeaderSig || sig == CentralFileHeaderSig;
}

// Reads a descriptor at p (avail bytes held, endsAt: the archive ends at
// p + avail) in the first form that agrees with expected. A form is first
// accepted only when a header signature or the end of the archive follows;
// failing that, a form with signature is accepted on its values alone.
std::optional<TDataDescriptor> MatchDescriptor(const uint8_t* p, size_t avail, bool endsAt,
                                               const TExpected& expected) {
  struct TForm {
    bool Signed;
    bool Wide;
  };
  const std::array<TForm, 4> narrowFirst{
      {{true, false}, {false, false}, {true, true}, {false, true}}};
  const std::array<TForm, 4> wideFirst{
      {{true, true}, {false, true}, {true, false}, {false, false}}};
  const auto& forms = expected.WideFirst ? wideFirst : narrowFirst;
  for (bool needTrailer : {true, false}) {
    for (const TForm& f : forms) {
      if (!needTrailer && !f.Signed) continue;
      const size_t len = (f.Signed ? 4u : 0u) + (f.Wide ? 20u : 12u);
      if (avail < len || (f.Signed && GetLE32(p) != DataDescriptorSig)) continue;
      const uint8_t* q = f.Signed ? p + 4 : p;
      TDataDescriptor d;
      d.Crc32 = GetLE32(q);
      d.CompressedSize = f.Wide ? GetLE64(q + 4) : GetLE32(q + 4);
      d.UncompressedSize = f.Wide ? GetLE64(q + 12) : GetLE32(q + 8);
      d.Length = static_cast<int32_t>(len);
      if (d.CompressedSize != expected.CompressedSize) continue;
      if (expected.Crc && d.Crc32 != *expected.Crc) continue;
      if (expected.UncompressedSize && d.UncompressedSize != *expected.UncompressedSize) continue;
      const bool trailer =
          (avail == len && endsAt) || (avail >= len + 4 && IsHeaderSignature(p + len));
      if (needTrailer && !trailer) continue;
      return d;
    }
  }
  return std::nullopt;
}

std::optional<TDataDescriptor> MatchAt(TScanWindow& window, int64_t pos,
                                       const TExpected& expected) {
  const uint8_t* p = nullptr;
  const size_t n = window.At(pos, Lookahead, p);
  return MatchDescriptor(p, n, window.EndsAt(pos + static_cast<int64_t>(n)), expected);
}

// Inflates from dataStart to the end of the deflate stream; the descriptor
// must follow there and agree with the bytes used and produced.
std::optional<TDataDescriptor> InflateToDescriptor(rtl::TStream& stream, int64_t dataStart,
                                                   bool wideFirst) {
  TScanWindow window(stream, dataStart);
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::vector<uint8_t> out(ChunkSize);
  uint32_t crc = 0xFFFFFFFF;
  uint64_t produced = 0;
  uint64_t used = 0;
  int r = Z_OK;
  while (r == Z_OK) {
    const uint8_t* in = nullptr;
    const size_t n = window.At(dataStart + static_cast<int64_t>(used), ChunkSize, in);
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(std::min(n, ChunkSize));
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    r = inflate(&zs, Z_NO_FLUSH);
    used += std::min(n, ChunkSize) - zs.avail_in;
    const size_t made = out.size() - zs.avail_out;
    crc = Crc32Update(crc, out.data(), made);
    produced += made;
    // No progress: the archive ended inside the stream.
    if (r == Z_BUF_ERROR && (made > 0 || zs.avail_in < std::min(n, ChunkSize))) r = Z_OK;
  }
  inflateEnd(&zs);
  if (r != Z_STREAM_END) return std::nullopt;
  TExpected expected{used, ~crc, produced, wideFirst};
  return MatchAt(window, dataStart + static_cast<int64_t>(used), expected);
}

// Walks the bytes from dataStart, each position a possible end of the data.
std::optional<TDataDescriptor> SearchDescriptor(rtl::TStream& stream, int64_t dataStart,
                                                bool storedInClear, bool wideFirst) {
  TScanWindow window(stream, dataStart);
  uint32_t crc = 0xFFFFFFFF;  // of the bytes from dataStart to pos
  int64_t pos = dataStart;
  for (;;) {
    const uint8_t* w = nullptr;
    const size_t n = window.At(pos, Lookahead + ChunkSize, w);
    const bool ends = window.EndsAt(pos + static_cast<int64_t>(n));
    if (n == 0) return std::nullopt;
    const size_t stop = ends ? n : n - Lookahead;
    for (size_t i = 0; i < stop; ++i) {
      const uint8_t* p = w + i;
      const uint64_t covered = static_cast<uint64_t>(pos - dataStart) + i;
      // Cheap test first: a signature, or a size field equal to the distance.
      const bool candidate = (n - i >= 4 && GetLE32(p) == DataDescriptorSig) ||
                             (n - i >= 8 && GetLE32(p + 4) == (covered & 0xFFFFFFFF));
      if (!candidate) continue;
      TExpected expected{covered, std::nullopt, std::nullopt, wideFirst};
      if (storedInClear) {
        expected.Crc = ~Crc32Update(crc, w, i);
        expected.UncompressedSize = covered;
      }
      if (auto d = MatchDescriptor(p, n - i, ends, expected)) return d;
    }
    crc = Crc32Update(crc, w, stop);
    pos += static_cast<int64_t>(stop);
    if (ends) return std::nullopt;
  }
}

}  // namespace

std::optional<TDataDescriptor> FindDataDescriptor(rtl::TStream& stream, int64_t dataStart,
                                                  const TZipHeaderInfo& header) {
  const bool wideFirst = header.Zip64Values != nullptr;
  const bool clear = !header.IsEncrypted();
  if (clear && header.EffectiveMethod() == 8)
    if (auto d = InflateToDescriptor(stream, dataStart, wideFirst)) return d;
  return SearchDescriptor(stream, dataStart, clear && header.EffectiveMethod() == 0, wideFirst);
}

std::optional<int32_t> DataDescriptorLengthAt(rtl::TStream& stream, int64_t pos,
                                              uint64_t compressedSize, bool wideFirst) {
  TScanWindow window(stream, pos);
  const auto d =
      MatchAt(window, pos, TExpected{compressedSize, std::nullopt, std::nullopt, wideFirst});
  if (!d) return std::nullopt;
  return d->Length;
}

}  // namespace zip
