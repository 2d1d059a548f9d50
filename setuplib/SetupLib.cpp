/*
 * Holds the message box, Trim and the administrator check. The check builds a security descriptor
 * whose only access entry allows the built-in Administrators group. It then asks AccessCheck
 * whether the caller's token would be given read access through it.
 */
#include "setuplib/SetupLib.h"

#include <windows.h>

#include "rtl/Forms.h"

namespace setuplib {

// Goes through the application object, so its OnMessageBox hook applies here too.
int32_t MsgBox(const std::string& text, const std::string& caption, uint32_t flags) {
  return rtl::Application().ShowMessageBox(text, caption, flags);
}

// Drops every byte up to the space from both ends; "  ab\t\n" gives "ab", and an all-blank string
// gives "".
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

namespace {

// Gives the system's trimmed text, or "System error N" when the system has none.
std::string LastErrorText(DWORD code) {
  char* buf = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buf), 0, nullptr);
  std::string text = n && buf ? Trim(std::string(buf, n)) : "System error " + std::to_string(code);
  LocalFree(buf);
  return text;
}

// Token to test: the thread's (we impersonate ourselves first), else the
// process's. Null on failure.
HANDLE OpenQueryToken() {
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) return token;
  // Any error other than having no thread token fails here without falling back to the process
  // token.
  if (GetLastError() != ERROR_NO_TOKEN) return nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return token;
  return nullptr;
}

}  // namespace

bool IsAdministrator() {
  if (GetVersion() & 0x80000000u) return true;  // not the NT family: no access control

  bool result = false;
  PSID admins = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL acl = nullptr;
  HANDLE token = nullptr;
  // Impersonation gives the thread a token of its own; done reverts it on every exit.
  ImpersonateSelf(SecurityImpersonation);
  // Every early exit below lands here: revert, then release what was made.
  auto done = [&](bool r) {
    RevertToSelf();
    if (token) CloseHandle(token);
    if (sd) LocalFree(sd);
    if (acl) LocalFree(acl);
    if (admins) FreeSid(admins);
    return r;
  };

  token = OpenQueryToken();
  if (!token) return done(false);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &admins))
    return done(false);
  sd = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  if (!sd || !InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION)) return done(false);
  DWORD aclSize = GetLengthSid(admins) + 16;
  acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
  // Private access bits: AccessCheck asks for read, and the single access entry allows read and
  // write.
  const DWORD accessRead = 1, accessWrite = 2;
  if (!acl || !InitializeAcl(acl, aclSize, ACL_REVISION2) ||
      !AddAccessAllowedAce(acl, ACL_REVISION2, accessRead | accessWrite, admins))
    return done(false);
  if (!SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorGroup(sd, admins, FALSE) ||
      !SetSecurityDescriptorOwner(sd, admins, FALSE) || !IsValidSecurityDescriptor(sd))
    return done(false);

  // Generic read, write, execute and all map onto those private bits, with execute mapping to
  // none.
  GENERIC_MAPPING mapping{accessRead, accessWrite, 0, accessRead | accessWrite};
  alignas(8) unsigned char privileges[20] = {};
  DWORD privilegesLength = sizeof(privileges);
  DWORD granted = 0;
  BOOL status = FALSE;
  // status is true only when the token is granted read access, which the descriptor allows solely
  // to Administrators. When AccessCheck itself fails, the error is shown and the result stays
  // false.
  if (AccessCheck(sd, token, accessRead, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges),
                  &privilegesLength, &granted, &status))
    result = status != FALSE;
  else
    MsgBox(LastErrorText(GetLastError()), "", mbIconError);
  return done(result);
}

}  // namespace setuplib
