/*
 * Wraps the registry API around one root key and at most one open key. Each Open call, and
 * SetRootKey, first closes the key that was open, and value reads and writes work on the open key.
 * OpenKey uses the access rights held in FAccess, while OpenKeyReadOnly always asks for KEY_READ.
 */
#include "rtl/Registry.h"

#include <vector>

namespace rtl {

void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  FRootKey = root;
}

// With canCreate, a missing key is created and an existing one is simply opened. On failure no key
// is left open.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  CloseKey();
  HKEY h = nullptr;
  LONG rc = canCreate ? RegCreateKeyExA(FRootKey, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        FAccess, nullptr, &h, nullptr)
                      : RegOpenKeyExA(FRootKey, key.c_str(), 0, FAccess, &h);
  if (rc != ERROR_SUCCESS) return false;
  FCurrentKey = h;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  CloseKey();
  HKEY h = nullptr;
  if (RegOpenKeyExA(FRootKey, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  FCurrentKey = h;
  return true;
}

void TRegistry::CloseKey() {
  if (FCurrentKey) RegCloseKey(FCurrentKey);
  FCurrentKey = nullptr;
}

// Works from the root, independent of the open key, and asks only for query access.
bool TRegistry::KeyExists(const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(FRootKey, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// False when no key is open or the query fails.
bool TRegistry::HasSubKeys() {
  DWORD subKeys = 0;
  return FCurrentKey &&
         RegQueryInfoKeyA(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subKeys > 0;
}

bool TRegistry::ValueExists(const std::string& name) {
  return FCurrentKey && RegQueryValueExA(FCurrentKey, name.c_str(), nullptr, nullptr, nullptr,
                                         nullptr) == ERROR_SUCCESS;
}

// Gives an empty string when no key is open or the value is missing or unreadable, and throws
// ERegistryException for a value that is not a string type.
std::string TRegistry::ReadString(const std::string& name) {
  DWORD type = 0, size = 0;
  if (!FCurrentKey ||
      RegQueryValueExA(FCurrentKey, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + name + "'");
  // One byte beyond the reported size, so a value stored without its terminating zero still ends
  // in one.
  std::vector<char> buf(size + 1, '\0');
  DWORD got = size;
  if (RegQueryValueExA(FCurrentKey, name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(buf.data()), &got) != ERROR_SUCCESS)
    return {};
  // Stops at the first zero, dropping the stored terminator and anything after it.
  return std::string(buf.data());  // up to the terminating zero
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The size includes the terminating zero that REG_SZ data carries; it also throws when no key is
  // open.
  if (!FCurrentKey || RegSetValueExA(FCurrentKey, name.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + name + "'");
}

// RegDeleteTreeA empties the key first, then RegDeleteKeyA removes it; the result is true when the
// key was deleted or is gone anyway.
bool TRegistry::DeleteKey(const std::string& key) {
  if (key.empty()) return false;  // never the root itself
  RegDeleteTreeA(FRootKey, key.c_str());
  return RegDeleteKeyA(FRootKey, key.c_str()) == ERROR_SUCCESS || !KeyExists(key);
}

}  // namespace rtl
