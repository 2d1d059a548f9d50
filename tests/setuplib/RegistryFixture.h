// Registry helpers for the suites: raw reads, so the code under test is not
// used to check itself.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

inline bool KeyExists(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}
// The string value, or "<missing>".
inline std::string RegString(HKEY root, const std::string& key, const std::string& name) {
  char buf[2048] = {};
  DWORD size = sizeof(buf) - 1;
  if (RegGetValueA(root, key.c_str(), name.empty() ? nullptr : name.c_str(), RRF_RT_REG_SZ, nullptr,
                   buf, &size) != ERROR_SUCCESS)
    return "<missing>";
  return buf;
}
inline void SetRegString(HKEY root, const std::string& key, const std::string& name,
                         const std::string& value) {
  RegSetKeyValueA(root, key.c_str(), name.c_str(), REG_SZ, value.c_str(),
                  static_cast<DWORD>(value.size() + 1));
}
inline void SetRegDword(HKEY root, const std::string& key, const std::string& name, DWORD v) {
  RegSetKeyValueA(root, key.c_str(), name.c_str(), REG_DWORD, &v, sizeof(v));
}
inline void DeleteTree(HKEY root, const std::string& key) {
  RegDeleteTreeA(root, key.c_str());
  RegDeleteKeyA(root, key.c_str());
}

}  // namespace testing_support
