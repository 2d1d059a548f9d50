// Prints "target|working folder" of each shortcut file given, one per line,
// for the end-to-end checks (run under Wine beside the installer).
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  // COM is started in a single-threaded apartment before the shell link object is created.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (int i = 1; i < argc; ++i) {
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    // The buffers start zero-filled, so an argument that fails to load still prints a bare "|"
    // line, one line per argument.
    char target[MAX_PATH + 1] = {}, dir[MAX_PATH + 1] = {};
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
      if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // Each byte of the argument is widened unchanged into a wide character for
        // IPersistFile::Load.
        std::wstring w(argv[i], argv[i] + std::string(argv[i]).size());
        if (SUCCEEDED(file->Load(w.c_str(), STGM_READ))) {
          link->GetPath(target, sizeof(target), nullptr, SLGP_UNCPRIORITY);
          link->GetWorkingDirectory(dir, sizeof(dir));
        }
        file->Release();
      }
      link->Release();
    }
    // Output is printed whether or not the link loaded.
    std::printf("%s|%s\n", target, dir);
  }
  CoUninitialize();
  return 0;
}
