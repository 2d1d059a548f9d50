// Code pages of 8-bit text. ANSI: on Windows the process code page, on POSIX
// UTF-8. OEM: on Windows the OEM code page, on POSIX code page 437.
#pragma once

#include <string>

#ifdef _WIN32
// <windows.h> renames OemToAnsi and AnsiToOem to the Char functions. Taking
// it in here, before the declarations, removes those macros for good (the
// header's guard keeps them from coming back).
#include <windows.h>
#undef OemToAnsi
#undef AnsiToOem
#endif

namespace rtl {

// OEM bytes to ANSI text and back (Windows' OemToCharBuffA / CharToOemBuffA).
std::string OemToAnsi(const std::string& oem);
std::string AnsiToOem(const std::string& ansi);
// Unicode code point to ANSI text: characters without an ANSI equivalent
// become the code page's default character ('?').
std::string CodePointToAnsi(char32_t cp);
// The system's ANSI lowercase mapping (letters beyond ASCII fold too).
std::string AnsiLowerCase(const std::string& s);
std::string AnsiUpperCase(const std::string& s);
bool AnsiSameText(const std::string& a, const std::string& b);

// Strict UTF-8 decoding of a whole text; false on any malformed or truncated
// sequence (out is then unspecified).
bool DecodeUtf8(const std::string& utf8, std::u32string& out);

#ifdef _WIN32
// ANSI text and UTF-16 for the W functions of Windows.
std::wstring AnsiToWide(const std::string& s);
std::string WideToAnsi(const std::wstring& s);
#endif

}  // namespace rtl
