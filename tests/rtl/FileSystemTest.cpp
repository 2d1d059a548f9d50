/*
 * Tests the runtime library's file system layer, which takes Windows-style backslash paths on
 * every system. It covers path splitting and expansion, folder creation, the rules for rename,
 * delete and attributes, DOS-time file dates, wildcard searches, symbolic links, POSIX path
 * translation and drive queries. MakeFile, MakeLink and Find are shared helpers. Find gathers
 * every entry a search reports into a map keyed by name, so tests check membership and attributes
 * regardless of order. Each test works in its own ScratchFolder.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "rtl/Classes.h"
#include "rtl/FileSystem.h"
#include "tests/rtl/ScratchFolder.h"

namespace {

using tavix_test::ScratchFolder;

// The default content is one byte, so the file exists and is not empty.
void MakeFile(const std::string& name, const std::string& bytes = "x") {
  rtl::TFileStream file(name, rtl::fmCreate);
  file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Makes a symbolic link; false where the system or the user may not.
bool MakeLink(const std::string& target, const std::string& link, bool toFolder) {
#ifdef _WIN32
  // Only the Windows call needs to know whether the target is a folder.
  DWORD flags = toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  // Some systems report success without making the link: look for it.
  return CreateSymbolicLinkA(link.c_str(), target.c_str(), flags) != 0 &&
         GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  (void)toFolder;
  // On POSIX both paths are translated from backslash form first.
  return ::symlink(rtl::ToSystemPath(target).c_str(), rtl::ToSystemPath(link).c_str()) == 0;
#endif
}

// name -> attributes of everything FindFirst/FindNext report for a mask.
std::map<std::string, uint32_t> Find(const std::string& mask, uint32_t attr) {
  std::map<std::string, uint32_t> found;
  rtl::TSearchRec rec;
  // FindFirst returns 0 on success, and FindClose is called only when a search was opened.
  if (rtl::FindFirst(mask, attr, rec) == 0) {
    // Each name appears once in a folder, so the map keeps one entry per found item.
    do found[rec.Name] = rec.Attr;
    while (rtl::FindNext(rec) == 0);
    rtl::FindClose(rec);
  }
  return found;
}

TEST(PathText, SplitsWindowsPaths) {
  struct Case {
    const char* path;
    const char* filePath;
    const char* fileDir;
    const char* name;
    const char* ext;
    const char* drive;
  } cases[] = {
      {"C:\\dir\\file.txt", "C:\\dir\\", "C:\\dir", "file.txt", ".txt", "C:"},
      {"C:\\file", "C:\\", "C:\\", "file", "", "C:"},
      {"C:file.a.b", "C:", "C:", "file.a.b", ".b", "C:"},
      {"\\top", "\\", "\\", "top", "", ""},
      {"dir.x\\name", "dir.x\\", "dir.x", "name", "", ""},
      {"dir\\sub\\", "dir\\sub\\", "dir\\sub", "", "", ""},
      {"\\\\server\\share\\f.zip", "\\\\server\\share\\", "\\\\server\\share", "f.zip", ".zip",
       "\\\\server\\share"},
      {"plain", "", "", "plain", "", ""},
  };
  // In "C:file.a.b" the drive has no delimiter, so path and dir are both "C:" and the extension is
  // the last dot part, ".b". In "dir.x\name" the dot is in the folder, so there is no extension.
  // For a UNC path, server and share form the drive.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rtl::ExtractFilePath(c.path), c.filePath);
    // For a root such as "C:\file", the dir keeps its delimiter and gives "C:\".
    EXPECT_EQ(rtl::ExtractFileDir(c.path), c.fileDir);
    EXPECT_EQ(rtl::ExtractFileName(c.path), c.name);
    EXPECT_EQ(rtl::ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(rtl::ExtractFileDrive(c.path), c.drive);
  }
  EXPECT_EQ(rtl::ChangeFileExt("a.b\\archive.zip", ".zfc"), "a.b\\archive.zfc");
  // A name without an extension gets the new one appended; the dot in the folder name does not
  // count.
  EXPECT_EQ(rtl::ChangeFileExt("a.b\\archive", ".zfc"), "a.b\\archive.zfc");
  EXPECT_EQ(rtl::IncludeTrailingPathDelimiter("C:\\x"), "C:\\x\\");
  EXPECT_EQ(rtl::IncludeTrailingPathDelimiter("C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(rtl::ExcludeTrailingPathDelimiter("C:\\x\\"), "C:\\x");
}

TEST(PathText, ExpandFileNameResolvesDotsAgainstTheCurrentFolder) {
  std::string cwd = rtl::IncludeTrailingPathDelimiter(rtl::GetCurrentDir());
  // "a\.\b\..\c.txt" resolves to "a\c.txt" under the current folder.
  EXPECT_EQ(rtl::ExpandFileName("a\\.\\b\\..\\c.txt"), cwd + "a\\c.txt");
  // ".." above the root stays at the root, and the trailing delimiter is kept.
  EXPECT_EQ(rtl::ExpandFileName("C:\\x\\..\\..\\y\\"), "C:\\y\\");
}

TEST(FileSystem, ForceDirectoriesMakesEveryLevelAndFilesLandInside) {
  ScratchFolder dir;
  // A trailing delimiter is accepted, and every missing level is made.
  EXPECT_TRUE(rtl::ForceDirectories(dir / "one\\two\\three\\"));
  EXPECT_TRUE(rtl::DirectoryExists(dir / "one\\two\\three"));
  EXPECT_TRUE(rtl::ForceDirectories(dir / "one\\two")) << "an existing folder";
  MakeFile(dir / "one\\two\\f.txt");
  EXPECT_TRUE(rtl::FileExists(dir / "one\\two\\f.txt"));
  EXPECT_FALSE(rtl::DirectoryExists(dir / "one\\two\\f.txt"));
  EXPECT_FALSE(rtl::FileExists(dir / "one\\two"));
  // A file standing where a folder level should be makes the whole call fail.
  EXPECT_FALSE(rtl::ForceDirectories(dir / "one\\two\\f.txt\\below")) << "a file in the way";
  // RemoveDir only removes empty folders.
  EXPECT_FALSE(rtl::RemoveDir(dir / "one\\two")) << "not empty";
  EXPECT_TRUE(rtl::RemoveDir(dir / "one\\two\\three"));
}

#ifndef _WIN32
// Many missing levels at once are made one below the other. A path longer
// than the system can name, or a new level whose name Windows cannot have,
// is refused before any level of it is made.
TEST(FileSystem, ForceDirectoriesMakesDeepPathsAndRefusesUnnamableOnes) {
  ScratchFolder dir;
  // levels(n) repeats "d\" n times, so each level costs two characters.
  const auto levels = [](size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) path += "d\\";
    return path;
  };
  // 1500 levels add 3000 characters below the scratch folder.
  EXPECT_TRUE(rtl::ForceDirectories(dir / levels(1500)));
  EXPECT_TRUE(rtl::DirectoryExists(dir / levels(1500)));
  EXPECT_TRUE(rtl::ForceDirectories(dir / (levels(1500) + "e\\f"))) << "below an existing deep one";
  EXPECT_TRUE(rtl::DirectoryExists(dir / (levels(1500) + "e\\f")));
  // PATH_MAX / 2 levels of two characters, plus "x\" and the scratch prefix, exceed PATH_MAX. The
  // call fails, and not even "x" is made.
  EXPECT_FALSE(rtl::ForceDirectories(dir / ("x\\" + levels(PATH_MAX / 2))));
  EXPECT_FALSE(rtl::DirectoryExists(dir / "x"));
  // A colon is refused in a level that would be newly made, and nothing of that path is created.
  EXPECT_FALSE(rtl::ForceDirectories(dir / "new\\a:b\\c")) << "a name Windows cannot have";
  EXPECT_FALSE(rtl::DirectoryExists(dir / "new"));
  ASSERT_TRUE(rtl::CreateDir(dir / "old:name"));
  // An existing level with a colon is passed through; only new levels are checked.
  EXPECT_TRUE(rtl::ForceDirectories(dir / "old:name\\x\\y")) << "below an existing one";
  MakeFile(dir / "file");
  EXPECT_FALSE(rtl::ForceDirectories(dir / ("file\\" + levels(3)))) << "a file in the way";
}
#endif

TEST(FileSystem, DeleteAndRenameKeepWindowsRules) {
  ScratchFolder dir;
  MakeFile(dir / "a", "first");
  MakeFile(dir / "b", "second");
  // The rename fails, and b keeps its 6 bytes of "second".
  EXPECT_FALSE(rtl::RenameFile(dir / "a", dir / "b")) << "an existing name is never replaced";
  EXPECT_EQ(rtl::FileSize(dir / "b"), 6);
  EXPECT_TRUE(rtl::RenameFile(dir / "a", dir / "c"));
  ASSERT_TRUE(rtl::FileSetAttr(dir / "c", rtl::faReadOnly));
  EXPECT_FALSE(rtl::DeleteFile(dir / "c")) << "read-only";
  ASSERT_TRUE(rtl::FileSetAttr(dir / "c", rtl::faNormal));
  EXPECT_TRUE(rtl::DeleteFile(dir / "c"));
  EXPECT_FALSE(rtl::FileExists(dir / "c"));
  // DeleteFile refuses a folder.
  EXPECT_FALSE(rtl::DeleteFile(dir.Path)) << "a folder";
}

TEST(FileSystem, AttributesRoundTrip) {
  ScratchFolder dir;
  MakeFile(dir / "f");
  EXPECT_EQ(rtl::FileGetAttr(dir / "f") & (rtl::faReadOnly | rtl::faDirectory), 0);
  ASSERT_TRUE(rtl::FileSetAttr(dir / "f", rtl::faReadOnly | rtl::faArchive));
  EXPECT_TRUE(rtl::FileGetAttr(dir / "f") & rtl::faReadOnly);
  // Setting only faArchive clears read-only, so FileSetAttr replaces the attributes and does not
  // add to them.
  ASSERT_TRUE(rtl::FileSetAttr(dir / "f", rtl::faArchive));
  EXPECT_FALSE(rtl::FileGetAttr(dir / "f") & rtl::faReadOnly);
  EXPECT_TRUE(rtl::FileGetAttr(dir.Path) & rtl::faDirectory);
  // A missing file gives -1.
  EXPECT_EQ(rtl::FileGetAttr(dir / "missing"), -1);
  EXPECT_FALSE(rtl::FileSetAttr(dir / "missing", rtl::faReadOnly));
}

TEST(FileSystem, ReadOnlyFolderStillTakesNewFiles) {
  ScratchFolder dir;
  ASSERT_TRUE(rtl::CreateDir(dir / "sub"));
  // The result of FileSetAttr is not asserted. The test only checks that a file can still be made
  // inside the folder.
  rtl::FileSetAttr(dir / "sub", rtl::faDirectory | rtl::faReadOnly);
  MakeFile(dir / "sub\\inside.txt");
  EXPECT_TRUE(rtl::FileExists(dir / "sub\\inside.txt"));
}

TEST(FileSystem, LastWriteTimeRoundTripsAsLocalDosTime) {
  ScratchFolder dir;
  MakeFile(dir / "f");
  // 2021-07-14 13:45:58 and 1999-01-01 00:00:00, even seconds (DOS keeps 2 s steps).
  for (int32_t dos : {0x52EE6DBD, 0x26210000}) {
    SCOPED_TRACE(dos);
    ASSERT_TRUE(rtl::FileSetDate(dir / "f", dos));
    EXPECT_EQ(rtl::FileAge(dir / "f"), dos);
    rtl::TFileStream file(dir / "f", rtl::fmOpenReadWrite);
    EXPECT_EQ(rtl::FileGetDate(file.Handle()), dos);
    // The minute field starts at bit 5, so adding 0x20 adds one minute.
    ASSERT_TRUE(rtl::FileSetDate(file.Handle(), dos + 0x20));  // one minute later
    EXPECT_EQ(rtl::FileGetDate(file.Handle()), dos + 0x20);
  }
  EXPECT_FALSE(rtl::FileSetDate(dir / "f", 0x52E06DBD)) << "day 0";
  EXPECT_FALSE(rtl::FileSetDate(dir / "f", 0x00000000)) << "month 0";
  EXPECT_EQ(rtl::FileAge(dir / "missing"), -1);
  // A folder reports -1 like a missing file.
  EXPECT_EQ(rtl::FileAge(dir.Path), -1) << "a folder has no file age";
}

TEST(FindFirst, MatchesTheMaskAndReportsDotEntriesWithFolders) {
  ScratchFolder dir;
  MakeFile(dir / "one.txt", "12345");
  // two.TXT is created so that *.txt can be shown to match it regardless of case.
  MakeFile(dir / "two.TXT");
  MakeFile(dir / "three.bin");
  rtl::CreateDir(dir / "sub.txt");

  // Attribute 0 leaves folders out, so sub.txt is not found even though it matches the mask.
  auto files = Find(dir / "*.txt", 0);
  EXPECT_EQ(files.size(), 2u) << "folders are left out unless asked for";
  EXPECT_TRUE(files.count("one.txt") && files.count("two.TXT"));

  // Asking for faDirectory adds the folder and the "." and ".." entries.
  auto all = Find(dir / "*", rtl::faDirectory);
  for (const char* name : {".", "..", "one.txt", "two.TXT", "three.bin", "sub.txt"})
    EXPECT_TRUE(all.count(name)) << name;
  EXPECT_TRUE(all["sub.txt"] & rtl::faDirectory);

  // "?" stands for exactly one character, so "t?o.*" matches only two.TXT.
  EXPECT_EQ(Find(dir / "t?o.*", 0).size(), 1u);
  // "*.*" matches the three files; the folder is left out with attribute 0.
  EXPECT_EQ(Find(dir / "*.*", 0).size(), 3u);

  rtl::TSearchRec rec;
  EXPECT_NE(rtl::FindFirst(dir / "*.none", 0, rec), 0);
  // A failed FindFirst leaves no handle open, so nothing needs closing.
  EXPECT_EQ(rec.FindHandle, nullptr);
  EXPECT_NE(rtl::FindFirst(dir / "missing\\*", 0, rec), 0);
  // A mask with no wildcard finds that file alone, with its size of 5 and its file age as the
  // time.
  ASSERT_EQ(rtl::FindFirst(dir / "one.txt", 0, rec), 0);
  EXPECT_EQ(rec.Size, 5);
  EXPECT_EQ(rec.Time, rtl::FileAge(dir / "one.txt"));
  rtl::FindClose(rec);
}

TEST(FindFirst, ReportsLinksAsLinksWithoutFollowingThem) {
  ScratchFolder dir;
  ScratchFolder outside;
  MakeFile(outside / "precious.txt");
  // The trailing delimiter of the scratch path is cut, so the link names the folder itself.
  if (!MakeLink(outside.Path.substr(0, outside.Path.size() - 1), dir / "folderlink", true))
    GTEST_SKIP() << "no symbolic links here";
  ASSERT_TRUE(MakeLink(outside / "precious.txt", dir / "filelink", false));

  auto all = Find(dir / "*", rtl::faDirectory);
  ASSERT_TRUE(all.count("folderlink") && all.count("filelink"));
  // A folder link carries both the link and the folder attribute.
  EXPECT_EQ(all["folderlink"] & (rtl::faSymLink | rtl::faDirectory),
            rtl::faSymLink | rtl::faDirectory);
  EXPECT_TRUE(all["filelink"] & rtl::faSymLink);
  EXPECT_FALSE(all["filelink"] & rtl::faDirectory);
  EXPECT_TRUE(rtl::FileGetAttr(dir / "folderlink") & rtl::faSymLink);

  // Removing the folder link removes the link and nothing behind it.
  EXPECT_TRUE(rtl::RemoveDir(dir / "folderlink"));
  // The file behind the link survives, and only the link is gone.
  EXPECT_TRUE(rtl::FileExists(outside / "precious.txt"));
  EXPECT_FALSE(rtl::DirectoryExists(dir / "folderlink"));
}

#ifndef _WIN32
TEST(PosixPaths, BackslashesBecomeSlashesAndDriveNamesNameNothing) {
  // Backslashes become slashes, including after a leading slash.
  EXPECT_EQ(rtl::ToSystemPath("dir\\sub\\f.txt"), "dir/sub/f.txt");
  EXPECT_EQ(rtl::ToSystemPath("/tmp\\x"), "/tmp/x");
  for (const char* drivePath : {"C:\\x", "C:x", "\\\\server\\share\\f"}) {
    SCOPED_TRACE(drivePath);
    // Drive and UNC paths translate to an empty string, so nothing by those names exists or can be
    // made.
    EXPECT_EQ(rtl::ToSystemPath(drivePath), "");
    EXPECT_FALSE(rtl::FileExists(drivePath));
    EXPECT_FALSE(rtl::CreateDir(drivePath));
    EXPECT_THROW(rtl::TFileStream(drivePath, rtl::fmCreate), rtl::EFCreateError);
  }
  rtl::TSearchRec rec;
  // "C:\*" is not taken to mean the current folder.
  EXPECT_NE(rtl::FindFirst("C:\\*", rtl::faDirectory, rec), 0) << "not the current folder";
  // The current folder is reported in backslash form.
  EXPECT_EQ(rtl::GetCurrentDir().find('/'), std::string::npos);
}
#endif

TEST(Drives, CurrentDirAndRootsOfNoDrive) {
  // Drive 0 gives the current folder.
  EXPECT_EQ(rtl::GetDriveDir(0), rtl::GetCurrentDir());
  ScratchFolder dir;
  std::string label = "unchanged";
  EXPECT_EQ(rtl::QueryDriveType(dir / "not-a-root\\"), rtl::dtNoRootDir);
  EXPECT_FALSE(rtl::QueryVolumeLabel(dir / "not-a-root\\", label));
#ifdef _WIN32
  EXPECT_EQ(rtl::QueryDriveType("C:\\"), rtl::dtFixed);
  EXPECT_TRUE(rtl::QueryVolumeLabel("C:\\", label));
#else
  // Drive 3 yields "C:\", even though that root names nothing here, as the query below shows.
  EXPECT_EQ(rtl::GetDriveDir(3), "C:\\");
  EXPECT_NE(rtl::QueryDriveType("/proc"), rtl::dtNoRootDir) << "a mount point is a root";
  EXPECT_EQ(rtl::QueryDriveType("C:\\"), rtl::dtNoRootDir);
  EXPECT_TRUE(rtl::QueryVolumeLabel("/proc", label));
  EXPECT_EQ(label, "") << "proc has no label";
#endif
}

}  // namespace
