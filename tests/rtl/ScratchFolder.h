// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards (links are removed, never followed).
#pragma once

#include <random>
#include <string>

#include "rtl/FileSystem.h"
#include "rtl/SysUtils.h"

namespace tavix_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    Path = rtl::GetTempDir() + "tavix-test-" + rtl::IntToStr(random()) + "\\";
    rtl::ForceDirectories(Path);
  }
  ~ScratchFolder() { RemoveTree(rtl::ExcludeTrailingPathDelimiter(Path)); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Path of a name inside the folder ("sub\file.txt").
  std::string operator/(const std::string& name) const { return Path + name; }

  std::string Path;  // ends in a backslash

 private:
  static void RemoveTree(const std::string& dir) {
    rtl::TSearchRec rec;
    std::string base = rtl::IncludeTrailingPathDelimiter(dir);
    if (rtl::FindFirst(base + "*", rtl::faAnyFile | rtl::faSymLink, rec) == 0) {
      do {
        if (rec.Name == "." || rec.Name == "..") continue;
        std::string full = base + rec.Name;
        if (rec.Attr & rtl::faSymLink) {
          if (!rtl::RemoveDir(full)) rtl::DeleteFile(full);
        } else if (rec.Attr & rtl::faDirectory) {
          RemoveTree(full);
        } else {
          rtl::FileSetAttr(full, rtl::faNormal);
          rtl::DeleteFile(full);
        }
      } while (rtl::FindNext(rec) == 0);
      rtl::FindClose(rec);
    }
    rtl::RemoveDir(dir);
  }
};

}  // namespace tavix_test
