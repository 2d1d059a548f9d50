#include <gtest/gtest.h>

#include "app/FormUnzip.h"
#include "tests/app/InstallerFixture.h"

using namespace testing_support;

namespace {

// The fixtures are made on the build host; Wine reaches its file system as Z:.
std::string Fixture(const std::string& name) {
  std::string p = std::string("Z:") + TAVIX_BINARY_DIR + "/tests/unzip-fixtures/" + name;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

class ExtractionWindow : public ::testing::Test {
 protected:
  ExtractionWindow() : scratch("unzip") {}
  // One headless showing; returns Succeeded and keeps the bar's last position.
  bool Run(const std::string& archive, const std::string& dest) {
    app::TFrmUnzip window;
    window.ZipFileName = archive;
    window.DestFolder = dest;
    window.ShowModal(nullptr);
    EXPECT_TRUE(window.Closed());  // every way through posts the close request
    EXPECT_TRUE(window.ProgressBar1.Visible());
    lastPosition = window.ProgressBar1.Position();
    return window.Succeeded;
  }
  ScratchDir scratch;
  ScriptedBoxes boxes;
  int lastPosition = -1;
};

}  // namespace

TEST_F(ExtractionWindow, WholeArchiveIntoFoldersThatDoNotExistYet) {
  const std::string dest = scratch / "a\\b\\c\\";  // trailing backslash accepted
  EXPECT_TRUE(Run(Fixture("good.zip"), dest));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(IsFile(scratch / "a\\b\\c\\Leggimi.txt"));
  EXPECT_TRUE(IsFile(scratch / "a\\b\\c\\Dati\\Livelli\\Uno.txt"));
  EXPECT_TRUE(IsDir(scratch / "a\\b\\c\\Vuota"));
  EXPECT_EQ(lastPosition, 100);

  // Again over the same files: they are replaced without a question.
  MakeFile(scratch / "a\\b\\c\\Leggimi.txt", "old");
  EXPECT_TRUE(Run(Fixture("good.zip"), dest));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(GetFileSize(CreateFileA((scratch / "a\\b\\c\\Leggimi.txt").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
                        nullptr),
            7u);
}

TEST_F(ExtractionWindow, UnsuccessfulRunsAndWhatTheyShow) {
  struct Case {
    const char* name;
    std::string archive;
    std::string dest;
    std::string box;  // empty: nothing shown by the window
    bool leggimiWritten;
  } cases[] = {
      {"archive missing", scratch / "nope.zip", scratch / "d1",
       "Impossibile aprire \"" + scratch / "nope.zip" + "\".", false},
      {"no entries", Fixture("empty.zip"), scratch / "d2", "", false},
      {"end record cut off", Fixture("truncated.zip"), scratch / "d3", "", false},
      {"one entry fails its CRC", Fixture("badcrc.zip"), scratch / "d4", "", true},
  };
  MakeFile(scratch / "file");
  for (const Case& c : cases) {
    boxes.shown.clear();
    EXPECT_FALSE(Run(c.archive, c.dest)) << c.name;
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.shown.empty()) << c.name << ": " << boxes.shown[0].text;
    } else {
      ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
      EXPECT_EQ(boxes.shown[0].text, c.box);
      EXPECT_EQ(boxes.shown[0].flags, 0x10u);
    }
    EXPECT_EQ(IsFile(c.dest + "\\Leggimi.txt"), c.leggimiWritten) << c.name;
  }
}

TEST_F(ExtractionWindow, DestinationThatCannotBeCreatedIsReported) {
  MakeFile(scratch / "taken");
  const std::string dest = scratch / "taken\\sub";
  EXPECT_FALSE(Run(Fixture("good.zip"), dest));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Impossibile creare \"" + dest + "\".");
}

TEST_F(ExtractionWindow, ActivatedAgainWhileShownTheRunDoesNotStartAgain) {
  app::TFrmUnzip window;
  window.ZipFileName = scratch / "missing.zip";
  window.DestFolder = scratch / "d";
  int activations = 0;
  window.OnActivate = [&] {
    ++activations;
    window.FormActivate();
    window.FormActivate();  // as when a box of the run closes
  };
  window.ShowModal(nullptr);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(boxes.shown.size(), 1u);
  // A new showing runs again.
  window.ShowModal(nullptr);
  EXPECT_EQ(boxes.shown.size(), 2u);
}

// The install command through the real extraction window.
TEST_F(InstallerTest, InstallExtractsTheArchiveThroughTheWindow) {
  CopyFileA(Fixture("good.zip").c_str(), (scratch / "dist\\Tavix.zip").c_str(), FALSE);
  struct RealWindow : TScriptedMachine {
    bool RunExtraction(rtl::TForm& owner, const std::string& caption, const std::string& zip,
                       const std::string& dest) override {
      return app::RunUnzipWindow(owner, caption, zip, dest);
    }
  } real;
  real.exeName = machine.exeName;
  real.tempFolder = machine.tempFolder;
  form = std::make_unique<app::TFrmAvvio>(real);
  const std::string dest = scratch / "Programmi\\Corvane Software\\Tavix";
  form->edDestPath.SetText(dest);
  form->btInstall.Click();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "Installazione completata con successo.");
  EXPECT_TRUE(IsFile(dest + "\\Dati\\Numeri.txt"));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath"), dest);

  // Installing over it with a broken archive: the old folder is gone, the
  // failure is reported and the record still names the folder.
  CopyFileA(Fixture("badcrc.zip").c_str(), (scratch / "dist\\Tavix.zip").c_str(), FALSE);
  boxes.shown.clear();
  form.reset();  // its end empties the installer state
  form = std::make_unique<app::TFrmAvvio>(real);
  form->btInstall.Click();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "Errore durante la decompressione del file \"Tavix.zip\".");
  EXPECT_FALSE(IsFile(dest + "\\Dati\\Livelli\\Uno.txt"));
  EXPECT_FALSE(form->Closed());
}
