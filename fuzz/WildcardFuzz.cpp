// The wildcard test: pattern and name separated by the first NUL byte.
#include <string>

#include "zip/model/ZipCntn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  if (split == std::string::npos) return 0;
  zip::IsMatch(input.substr(0, split), input.substr(split + 1));
  return 0;
}
