// The registry through the A functions: open, read and write string values,
// delete whole keys. Windows only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "rtl/SysUtils.h"

namespace rtl {

RTL_EXCEPTION(ERegistryException, Exception)

// One open key at a time below RootKey (HKEY_CURRENT_USER by default), in the
// process's default registry view. Keys are released on every way out.
class TRegistry {
 public:
  explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) : FAccess(access) {}
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY root);  // closes the open key

  // Opens key below the root with the object's access; creates the missing
  // levels when canCreate is true.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens key for reading values and sub-keys only; never creates it.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key);
  bool HasSubKeys();

  bool ValueExists(const std::string& name);
  // Empty when the value is missing; raises ERegistryException
  // "Invalid data type for '<name>'" when it is not a string.
  std::string ReadString(const std::string& name);
  // Raises ERegistryException "Failed to set data for '<name>'" on failure.
  void WriteString(const std::string& name, const std::string& value);
  // Deletes key below the root together with all its sub-keys.
  bool DeleteKey(const std::string& key);

 private:
  REGSAM FAccess;
  HKEY FRootKey = HKEY_CURRENT_USER;
  HKEY FCurrentKey = nullptr;
};

}  // namespace rtl
