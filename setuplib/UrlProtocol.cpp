/*
 * Registers and removes a URL protocol key under HKEY_CLASSES_ROOT whose open command starts the
 * given program with the link as its argument. Both functions catch rtl::Exception, show it in an
 * error box and return false.
 */
#include <windows.h>

#include "rtl/Registry.h"
#include "setuplib/SetupLib.h"

namespace setuplib {

namespace {
const char kProtocolKey[] = "tavixstart";
}

bool InstallTavixProtocol(const std::string& exePath) {
  try {
    rtl::TRegistry reg(KEY_ALL_ACCESS);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(kProtocolKey, true)) return false;
    // The empty "URL Protocol" value is what marks the key as a URL protocol for the shell.
    reg.WriteString("URL Protocol", "");
    reg.CloseKey();
    if (!reg.OpenKey(std::string(kProtocolKey) + "\\shell\\open\\command", true)) return false;
    // Program and link both quoted: a path with spaces still starts the
    // program, and the link reaches it as one argument.
    reg.WriteString("", "\"" + exePath + "\" \"%1\"");
    reg.CloseKey();
    return true;
  } catch (const rtl::Exception& e) {
    MsgBox("Errore in InstallTavixProtocol: " + e.Message(), "", mbIconError);
    return false;
  }
}

bool UninstallTavixProtocol() {
  try {
    rtl::TRegistry reg(KEY_ALL_ACCESS);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // Keys are deleted deepest first and the protocol key last, so each one is empty when it is
    // deleted; the result is true even when none of them existed.
    for (const char* sub : {"\\shell\\open\\command", "\\shell\\open", "\\shell", ""})
      reg.DeleteKey(kProtocolKey + std::string(sub));
    return true;
  } catch (const rtl::Exception& e) {
    MsgBox("Errore in UninstallTavixProtocol: " + e.Message(), "", mbIconError);
    return false;
  }
}

}  // namespace setuplib
