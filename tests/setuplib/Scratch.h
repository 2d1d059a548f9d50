// Helpers shared by the Windows suites: a scratch folder under the user's
// temporary folder, small file makers, and scripted message boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "rtl/Forms.h"

namespace testing_support {

inline bool IsDir(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
inline bool IsFile(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
inline void MakeFile(const std::string& p, const std::string& content = "x",
                     DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  DWORD written = 0;
  WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(h);
}
inline void MakeDirs(const std::string& p) {
  for (size_t i = 3; i <= p.size(); ++i)
    if (i == p.size() || p[i] == '\\') CreateDirectoryA(p.substr(0, i).c_str(), nullptr);
}
// Removes a tree whatever its attributes (test clean-up only).
inline void Wipe(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName, full = dir + "\\" + n;
      if (n == "." || n == "..") continue;
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        Wipe(full);
      else if (!DeleteFileA(full.c_str()))
        RemoveDirectoryA(full.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// A fresh folder for one test, removed afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) {
    char tmp[MAX_PATH + 1];
    GetTempPathA(sizeof(tmp), tmp);
    path = std::string(tmp) + "tavix-test-" + name + "-" + std::to_string(GetCurrentProcessId());
    Wipe(path);
    MakeDirs(path);
  }
  ~ScratchDir() { Wipe(path); }
  std::string operator/(const std::string& rel) const { return path + "\\" + rel; }
  std::string path;
};

// Records every message box and answers from a script (default: the first
// button of the box, "Yes" for a question).
struct ScriptedBoxes {
  struct Box {
    std::string text, caption;
    uint32_t flags;
  };
  std::vector<Box> shown;
  std::vector<int32_t> answers;
  ScriptedBoxes() {
    rtl::Application().OnMessageBox = [this](const std::string& t, const std::string& c,
                                             uint32_t f) {
      shown.push_back({t, c, f});
      if (!answers.empty()) {
        int32_t a = answers.front();
        answers.erase(answers.begin());
        return a;
      }
      return (f & 0x0F) == MB_YESNO ? IDYES : IDOK;
    };
  }
  ~ScriptedBoxes() { rtl::Application().OnMessageBox = nullptr; }
};

}  // namespace testing_support
