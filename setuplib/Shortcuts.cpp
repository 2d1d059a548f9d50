/*
 * Creates, reads and removes shell link files through the shell's COM link object, and turns the
 * user's special folders into paths. TShellLink holds one link object with two interfaces:
 * CreateShortcut sets the path through IShellLinkA and saves through IPersistFile, while
 * GetShortcutTarget loads through IPersistFile and reads the path back through IShellLinkA.
 * RemoveShortcuts deletes a program-menu folder tree and a named desktop link, then uses
 * DeleteShortcutsTo to find other desktop links whose target matches case-insensitively. Nothing
 * here initialises COM, so the calling thread must have done so before any link object is created.
 */
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "rtl/SysUtils.h"
#include "setuplib/SetupLib.h"
#include "setuplib/WideText.h"

namespace setuplib {

namespace {

// Raises the COM failure the way the component library does: the system's
// text for the result, then the class asked for.
[[noreturn]] void RaiseOleError(HRESULT hr, const char* what) {
  char* buf = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<char*>(&buf), 0, nullptr);
  // With no system text for the result, the message falls back to the result as eight hex digits,
  // e.g. 0x80040154 gives "OLE error 80040154".
  std::string text = n && buf ? Trim(std::string(buf, n)) : rtl::Format("OLE error %08lX", hr);
  // FormatMessageA allocated the buffer with LocalAlloc, so LocalFree releases it; when nothing
  // was allocated, buf is still null.
  LocalFree(buf);
  throw rtl::EOleSysError(text + ", " + what);
}

// A shell link object with its two interfaces, released on every way out.
class TShellLink {
 public:
  // A throwing constructor never runs the destructor, so a failed QueryInterface releases the link
  // here; after a successful construction both pointers are non-null, which the destructor relies
  // on.
  TShellLink() {
    HRESULT hr =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                         IID_IShellLinkA, reinterpret_cast<void**>(&FLink));
    if (FAILED(hr)) RaiseOleError(hr, "ClassID: {00021401-0000-0000-C000-000000000046}");
    hr = FLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&FFile));
    if (FAILED(hr)) {
      FLink->Release();
      RaiseOleError(hr, "IPersistFile");
    }
  }
  ~TShellLink() {
    FFile->Release();
    FLink->Release();
  }
  // A copy would release each interface a second time.
  TShellLink(const TShellLink&) = delete;
  TShellLink& operator=(const TShellLink&) = delete;
  IShellLinkA* Link() const { return FLink; }
  IPersistFile* File() const { return FFile; }

 private:
  IShellLinkA* FLink = nullptr;
  IPersistFile* FFile = nullptr;
};

// The user's special folder as a path; empty when it cannot be resolved. The
// identifier list is freed through the shell's allocator.
std::string SpecialFolderPath(int32_t csidl) {
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) || !pidl) return {};
  char path[MAX_PATH + 1] = {};
  bool ok = SHGetPathFromIDListA(pidl, path) != FALSE;
  IMalloc* malloc = nullptr;
  // The identifier list is freed even when the path lookup failed, so the outcome is kept in ok
  // and applied only after freeing.
  HRESULT hr = SHGetMalloc(&malloc);
  if (FAILED(hr)) RaiseOleError(hr, "SHGetMalloc");
  malloc->Free(pidl);
  malloc->Release();
  return ok ? std::string(path) : std::string();
}

// Keeps everything up to and including the last backslash or colon: "C:\A\b.exe" gives "C:\A\",
// "C:x" gives "C:", and a bare name gives "".
std::string FolderPart(const std::string& path) {
  size_t p = path.find_last_of("\\:");
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// Only A to Z are lowered; bytes above ASCII are compared as they are.
std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Takes a folder without a trailing backslash and creates parents first, by recursion. For a
// missing "C:\A\B": the parent "C:\A\" is longer than three, so "C:\A" is forced first; its parent
// "C:\" is a root, so recursion stops and "C:\A" then "C:\A\B" are created.
void ForceFolders(const std::string& folder) {
  if (folder.empty() || GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  std::string parent = FolderPart(folder.substr(0, folder.size() - 1));
  if (parent.size() > 3) ForceFolders(parent.substr(0, parent.size() - 1));
  CreateDirectoryA(folder.c_str(), nullptr);
}

}  // namespace

void CreateShortcut(const std::string& target, int32_t specialFolder, const std::string& linkName,
                    bool createFolder) {
  TShellLink link;
  link.Link()->SetPath(target.c_str());
  link.Link()->SetWorkingDirectory(FolderPart(target).c_str());
  std::string folder = SpecialFolderPath(specialFolder);
  // An unresolved special folder ends the call with nothing saved and no error.
  if (folder.empty()) return;
  // linkName may include a subfolder, e.g. "Sub\Name" gives "<folder>\Sub\Name.lnk".
  std::string file = folder + "\\" + linkName + ".lnk";
  if (createFolder) {
    std::string linkFolder = FolderPart(file);
    // FolderPart leaves a trailing backslash, which ForceFolders must not get.
    ForceFolders(linkFolder.substr(0, linkFolder.size() - 1));
  }
  link.File()->Save(ToWide(file).c_str(), FALSE);
}

std::string GetShortcutTarget(const std::string& fileName) {
  // A blank name returns "" before any link object is created.
  if (Trim(fileName).empty()) return {};
  TShellLink link;
  link.File()->Load(ToWide(fileName).c_str(), STGM_READ);
  char path[MAX_PATH + 1] = {};
  WIN32_FIND_DATAA fd{};
  // path is zero-filled, so it is a terminated string even if GetPath writes nothing;
  // SLGP_UNCPRIORITY asks for the UNC form where there is one.
  link.Link()->GetPath(path, sizeof(path), &fd, SLGP_UNCPRIORITY);
  return path;
}

void DeleteShortcutsTo(const std::string& folder, const std::string& target) {
  // One trailing backslash is dropped so that names join with exactly one.
  std::string dir =
      !folder.empty() && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
  std::string wanted = AsciiLower(target);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // Every file that is not a folder is opened as a link, whatever its extension.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // "." and ".." too
    std::string file = dir + "\\" + fd.cFileName;
    if (AsciiLower(GetShortcutTarget(file)) == wanted) DeleteFileA(file.c_str());
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

void RemoveShortcuts(const std::string& folderName, const std::string& linkName,
                     const std::string& target) {
  std::string programs = SpecialFolderPath(csidlPrograms);
  if (!programs.empty() && !Trim(folderName).empty())
    DeleteFolderTree(programs + "\\" + folderName, false);
  // A blank link name skips the whole desktop step, including the search by target.
  if (Trim(linkName).empty()) return;
  std::string desktop = SpecialFolderPath(csidlDesktopDirectory);
  if (desktop.empty()) return;
  DeleteFileA((desktop + "\\" + linkName + ".lnk").c_str());
  // The named link goes first, then any desktop link under another name that points at target.
  if (!Trim(target).empty()) DeleteShortcutsTo(desktop, target);
}

}  // namespace setuplib
