/*
 * Exercises DeleteFolderTree and IsFolderEmpty on real folders built inside a per-test ScratchDir
 * that wipes itself when destroyed. Deletion is checked with recursion on and off, with hidden,
 * system and read-only files, on missing or empty paths, on directory links that must be removed
 * without being followed, and on paths longer than MAX_PATH. Emptiness counts anything inside,
 * hidden files and bare subfolders included.
 */
#include <gtest/gtest.h>

#include "setuplib/SetupLib.h"
#include "tests/setuplib/Scratch.h"

using namespace testing_support;
using setuplib::DeleteFolderTree;
using setuplib::IsFolderEmpty;

TEST(DeleteFolderTree, RecursiveRemovesWholeTreeWithHiddenAndSystemFiles) {
  ScratchDir s("tree");
  MakeDirs(s / "app\\a\\b");
  MakeFile(s / "app\\top.txt");
  // Hidden and system attributes must not stop deletion, unlike the read-only attribute in the
  // next test.
  MakeFile(s / "app\\a\\hidden.dat", "h", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  MakeFile(s / "app\\a\\b\\deep.txt");
  DeleteFolderTree(s / "app\\", true);  // trailing backslash: the same folder
  EXPECT_FALSE(IsDir(s / "app"));
  // Only the named folder goes; its parent, the scratch folder, stays.
  EXPECT_TRUE(IsDir(s.path));
}

// A read-only file is left in place, so its folder is not empty and cannot be removed, and the
// same holds for every ancestor up to app; other files in the tree are still deleted.
TEST(DeleteFolderTree, ReadOnlyFileKeepsItselfAndEveryFolderAbove) {
  ScratchDir s("readonly");
  MakeDirs(s / "app\\sub");
  MakeFile(s / "app\\sub\\locked.txt", "r", FILE_ATTRIBUTE_READONLY);
  MakeFile(s / "app\\other.txt");
  DeleteFolderTree(s / "app", true);
  EXPECT_TRUE(IsFile(s / "app\\sub\\locked.txt"));
  EXPECT_FALSE(IsFile(s / "app\\other.txt"));
  EXPECT_TRUE(IsDir(s / "app"));
}

TEST(DeleteFolderTree, WithoutRecursionOnlyFilesGoAndSubFoldersStay) {
  ScratchDir s("flat");
  MakeDirs(s / "tmp\\sub");
  MakeFile(s / "tmp\\a.txt");
  MakeFile(s / "tmp\\sub\\b.txt");
  // Without recursion only the files directly inside are deleted, and a folder still holding a
  // subfolder stays.
  DeleteFolderTree(s / "tmp", false);
  EXPECT_FALSE(IsFile(s / "tmp\\a.txt"));
  EXPECT_TRUE(IsFile(s / "tmp\\sub\\b.txt"));
  EXPECT_TRUE(IsDir(s / "tmp"));

  // When the flat pass leaves the folder empty, the folder itself is removed too.
  MakeDirs(s / "empty-after");
  MakeFile(s / "empty-after\\c.txt");
  DeleteFolderTree(s / "empty-after", false);
  EXPECT_FALSE(IsDir(s / "empty-after"));
}

TEST(DeleteFolderTree, MissingFolderOrEmptyPathDoesNothing) {
  ScratchDir s("missing");
  MakeFile(s / "keep.txt");
  EXPECT_NO_THROW(DeleteFolderTree(s / "nope", true));
  // Neither a missing folder nor an empty path may throw or touch anything around them.
  EXPECT_NO_THROW(DeleteFolderTree("", true));
  EXPECT_TRUE(IsFile(s / "keep.txt"));
}

// Linked folders (symbolic link, junction) must go as links: their targets,
// which live outside the tree, keep every file.
TEST(DeleteFolderTree, LinkedSubFolderIsRemovedAsALinkAndNeverFollowed) {
  ScratchDir s("links");
  MakeDirs(s / "outside");
  MakeFile(s / "outside\\precious.txt");
  MakeDirs(s / "app");
  // Making a directory link can need a privilege the test account lacks, so the test is skipped
  // rather than failed.
  if (!CreateSymbolicLinkA((s / "app\\link").c_str(), (s / "outside").c_str(),
                           SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "this system cannot make directory links (error " << GetLastError() << ")";
  DeleteFolderTree(s / "app", true);
  EXPECT_TRUE(IsFile(s / "outside\\precious.txt"));
  EXPECT_FALSE(IsDir(s / "app"));

  // The folder handed over may itself be the link.
  ASSERT_TRUE(CreateSymbolicLinkA((s / "top").c_str(), (s / "outside").c_str(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY));
  DeleteFolderTree(s / "top", true);
  EXPECT_TRUE(IsFile(s / "outside\\precious.txt"));
  // INVALID_FILE_ATTRIBUTES means nothing at all, link or folder, remains at that path.
  EXPECT_EQ(GetFileAttributesA((s / "top").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(DeleteFolderTree, TreeDeeperThanMaxPathIsRemovedCompletely) {
  ScratchDir s("long");
  std::wstring base = L"\\\\?\\" + std::wstring(s.path.begin(), s.path.end()) + L"\\deep";
  std::wstring p = base;
  CreateDirectoryW(p.c_str(), nullptr);
  for (int i = 0; i < 12; ++i) {  // about 12 * 31 characters below the scratch folder
    p += L"\\level-" + std::to_wstring(i) + L"-abcdefghijklmnopqrstuvw";
    ASSERT_TRUE(CreateDirectoryW(p.c_str(), nullptr)) << GetLastError();
  }
  // Twelve levels of 32 or 33 characters add about 390 characters, so this holds whatever the temp
  // folder's length.
  ASSERT_GT(p.size(), 300u);
  HANDLE h = CreateFileW((p + L"\\file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // Called with the short path; the deletion must itself reach the file past MAX_PATH.
  DeleteFolderTree(s / "deep", true);
  EXPECT_FALSE(IsDir(s / "deep"));
}

TEST(IsFolderEmpty, AnythingInsideCountsAndUnlistableFolderIsEmpty) {
  ScratchDir s("empty");
  MakeDirs(s / "none");
  MakeDirs(s / "hidden");
  MakeFile(s / "hidden\\h", "", FILE_ATTRIBUTE_HIDDEN);
  MakeDirs(s / "onlysub\\x");
  struct Case {
    const char* rel;
    bool empty;
  } cases[] = {{"none", true},    {"none\\", true},   {"missing", true},
               {"hidden", false}, {"onlysub", false}, {"hidden\\", false}};
  // A trailing backslash names the same folder, a missing folder counts as empty, and a hidden
  // file or a lone subfolder makes a folder non-empty.
  for (const Case& c : cases) EXPECT_EQ(IsFolderEmpty(s / c.rel), c.empty) << c.rel;
}
