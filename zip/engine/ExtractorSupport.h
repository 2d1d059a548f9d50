// What the parts of the extractor share: the run's pipeline and a few small
// routines.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Classes.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "zip/engine/ZipExtractor.h"

namespace zip::detail {

inline bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

inline int32_t ReadFully(rtl::TStream& s, uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    int32_t n = s.Read(buffer + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  return done;
}

inline rtl::TDateTime DosToDateTime(uint32_t dos) {
  try {
    return rtl::FileDateToDateTime(static_cast<int32_t>(dos));
  } catch (const rtl::EConvertError&) {
    return 0;
  }
}

}  // namespace zip::detail

namespace zip {

// The pipeline of one run: the run's buffers, with the engine doing the block
// input and output.
class TZipExtractor::TRunPipeline final : public TZipPipeline {
 public:
  explicit TRunPipeline(TZipExtractor& owner) : Owner(owner) {}
  bool RefillInput() override { return Owner.RefillInput(); }
  void FlushOutput() override { Owner.FlushOutput(); }

 private:
  TZipExtractor& Owner;
};

}  // namespace zip
