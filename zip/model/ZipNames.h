// Decoding of stored entry names into ANSI paths: OEM or UTF-8 by the entry's
// flags and host, forward slashes to backslashes, and the split into the
// directory and file-name parts an entry header keeps.
#pragma once

#include <cstdint>
#include <string>

namespace zip {

// Whether names of entries without the UTF-8 flag may be OEM text.
enum TOEMConvert : uint8_t { oemNever, oemFlexible };

// Converts OEM bytes to ANSI when converting back gives the same bytes
// (ASCII letter case ignored); false when the round trip loses something.
bool ConvertOemName(const std::string& raw, std::string& ansi);

// Decodes UTF-8 into ANSI; characters without an ANSI equivalent become the
// code page's default character. False on a truncated or malformed sequence.
bool Utf8NameToAnsi(const std::string& raw, std::string& ansi);

// The ANSI path of a stored name, with backslashes; empty when the name is
// neither usable OEM text nor valid UTF-8.
std::string DecodeEntryName(const std::string& raw, uint16_t generalFlags, uint16_t versionMadeBy,
                            TOEMConvert oemConvert);

// Splits a path after its last '\' or ':'; a non-empty dirName ends in '\'
// (c:x gives c:\ and x; docs\ gives docs\ and "").
void SplitEntryPath(const std::string& path, std::string& dirName, std::string& fileName);

}  // namespace zip
