// The drive scans for unnecessary files, empty files and dead shortcuts: which
// scan shows or finishes the shared review list, unattended runs, the drive
// line of "srch.txt", stops and errors. The scans walk the test prefix's drive
// D:, with every folder but this test's own excluded, so they stay small.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <functional>

#include "AppTestSupport.h"
#include "app/FrmDeletetion.h"
#include "common/AppEnv.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

// What the main window does for the scanner once the review window is wired
// in: the status line and the step end go to the main window, the rows to the
// review window.
class ReviewLink final : public IMainLink {
 public:
  std::vector<std::wstring> statuses, stops;
  std::function<void(const std::wstring&)> onStatus;
  void SetStatus(const std::wstring& text) override {
    statuses.push_back(text);
    frmMain().SetStatus(text);
    if (onStatus) onStatus(text);
  }
  void stopOperation(const std::wstring& message) override {
    stops.push_back(message);
    frmMain().stopOperation(message);
  }
  void AddReviewRow(const ReviewRow& row) override { ReviewAddRow(row); }
  void ReleaseReviewWindow() override { ReviewDiscard(); }
};

bool MakeShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& workingDir) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  link->SetPath(target.c_str());
  link->SetWorkingDirectory(workingDir.c_str());
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Save(path.c_str(), TRUE));
  if (file) file->Release();
  link->Release();
  return ok;
}

const wchar_t kLineU[] = L"Unnecessary files....";
const wchar_t kLineE[] = L"Empty (zero-byte) files....";
const wchar_t kLineD[] = L"Dead (shortcut) links....";

class DriveScansTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    drive_ = app_tests::FreshDriveFolder();
  }
  void TearDown() override {
    ReviewDiscard();
    if (!files_.empty()) RemoveLink(files_ + L"link");
    InitShortcutShell(false);
    SetMainLink(nullptr);
    RemoveTree(drive_);
    MainWindowTest::TearDown();
  }

  // The main window with the review link, scanning D: with everything on it
  // excluded except this test's folder, and "*.JUNK" as the only pattern.
  FrmMain& Start(const std::wstring& driveLine = L" D: Hard drive") {
    FrmMain& m = StartMain();
    SetMainLink(&link);
    auto& lists = State().lists;
    lists.UnnecessaryPatterns = {L"*.JUNK"};
    lists.ExcludedFolders = app_tests::ExcludeAllBeside(drive_);
    EXPECT_TRUE(WriteAnsiFile(AppFile(L"srch.txt"), driveLine + L"\r\n"));
    return m;
  }

  // One find of each scan, plus a live shortcut and its target that no scan takes.
  void MakeFinds() {
    files_ = drive_ + L"f\\";
    RemoveTree(files_);
    WriteBytes(files_ + L"a.junk", std::string(100, 'j'));
    WriteBytes(files_ + L"e.txt", "");
    WriteBytes(files_ + L"target.dat", "t");
    ASSERT_TRUE(MakeShortcut(files_ + L"dead.lnk", files_ + L"gone.exe", files_));
    ASSERT_TRUE(MakeShortcut(files_ + L"live.lnk", files_ + L"target.dat", files_));
    deadSize_ = FileLength(files_ + L"dead.lnk");
  }

  // Each scan with its box, as the run calls it.
  struct Scan {
    const wchar_t* box;
    void (FrmMain::*clean)(bool);
    const wchar_t* logLabel;
  };
  static const Scan& ScanOf(wchar_t which) {
    static const Scan u{L"chkUnNecessaryFiles", &FrmMain::CleanUnnecessaryFiles, kLineU};
    static const Scan e{L"chkEmptyFiles", &FrmMain::CleanEmptyFiles, kLineE};
    static const Scan d{L"chkDeadShortcut", &FrmMain::CleanShortcuts, kLineD};
    return which == L'U' ? u : which == L'E' ? e : d;
  }

  // Runs the drive scans as a run would: a full run calls every ticked one in
  // category order with False; a single run calls one with True.
  void RunScans(FrmMain& m, const std::wstring& scans, bool single) {
    State().found.StopRequested = false;
    for (wchar_t s : std::wstring(L"UED")) {
      if (single ? scans.find(s) == std::wstring::npos : m.BoxByName(ScanOf(s).box)->Value() != 1) continue;
      current_ = s;
      (m.*ScanOf(s).clean)(single);
    }
    current_ = 0;
  }

  // Answers the next review window: notes which scan showed it, its count
  // label and rows, then closes it (nothing is removed).
  void ExpectReview() {
    TestHost().modalScript.push_back([this](ui::Form& f) {
      auto& review = dynamic_cast<FrmDeletetion&>(f);
      // The scan has ended: the status line no longer names where it was.
      EXPECT_EQ(frmMain().lblStatus.Caption(), L"");
      shownBy_ = current_;
      shownLabel_ = review.lblTotalFiles.Caption();
      shownRows_.clear();
      for (int i = 0; i < review.lstvDeletion.ListItems.Count(); ++i) {
        shownRows_ += (i ? L"," : L"") + review.lstvDeletion.Text(i);
        EXPECT_TRUE(review.lstvDeletion.Checked(i));  // every row ticked before showing
      }
      review.cmdExit_Click();
    });
  }

  std::wstring LogLine(const wchar_t* label, int files, long long bytes) {
    return std::wstring(label) + L"Files Deleted: " + std::to_wstring(files) + L" Space Gained: " +
           FormatByteSize(static_cast<double>(bytes), 2, true) + L"\r\n";
  }

  ReviewLink link;
  std::wstring drive_, files_;
  long long deadSize_ = 0;
  wchar_t current_ = 0, shownBy_ = 0;
  std::wstring shownLabel_, shownRows_;
};

TEST_F(DriveScansTest, FixtureShortcutsAreOneDeadOneLive) {
  MakeFinds();
  InitShortcutShell(true);
  EXPECT_TRUE(IsDeadShortcut(files_ + L"dead.lnk"));
  EXPECT_FALSE(IsDeadShortcut(files_ + L"live.lnk"));
  InitShortcutShell(false);
}

// Which scan shows the review window (or finishes it unattended) for each
// combination of run kind, ticked boxes, the no-confirmation box and command line.
TEST_F(DriveScansTest, WhichScanShowsOrFinishesTheReview) {
  const struct Case {
    const char* what;
    bool single;
    std::wstring scans;  // full run: the ticked boxes; single run: the one scan
    bool check2;
    const wchar_t* args;
    wchar_t shownBy;       // 0: no window shown
    const wchar_t* label;  // its count label
    const wchar_t* rows;
    const wchar_t* removed;  // unattended: which finds were removed, in log order
  } cases[] = {
      {"full U", false, L"U", false, L"", L'U', L"Files Found: 1", L"a.junk", L""},
      {"full UE", false, L"UE", false, L"", L'E', L"Files 2", L"a.junk,e.txt", L""},
      {"full UED", false, L"UED", false, L"", L'D', L"Files 3", L"a.junk,e.txt,dead.lnk", L""},
      {"full ED", false, L"ED", false, L"", L'D', L"Files 2", L"e.txt,dead.lnk", L""},
      {"full UD", false, L"UD", false, L"", L'D', L"Files 2", L"a.junk,dead.lnk", L""},
      {"full UED no confirmation", false, L"UED", true, L"", 0, nullptr, nullptr, L"UED"},
      {"full UE -H", false, L"UE", false, L"-H", 0, nullptr, nullptr, L"UE"},
      {"full U -h with more", false, L"U", false, L"-h x", L'U', L"Files Found: 1", L"a.junk", L""},
      {"single U no confirmation", true, L"U", true, L"", L'U', L"Files Found: 1", L"a.junk", L""},
      {"single E -h", true, L"E", false, L"-h", L'E', L"Files 1", L"e.txt", L""},
      {"single D no confirmation", true, L"D", true, L"", 0, nullptr, nullptr, L"D"},
      {"single D", true, L"D", false, L"", L'D', L"Files 1", L"dead.lnk", L""},
  };
  FrmMain& m = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFinds();
    State().run = {};
    TestHost().modalShown.clear();
    shownBy_ = 0;
    // Single runs leave the other boxes as they are: tick all three.
    Tick({L"chkUnNecessaryFiles", L"chkEmptyFiles", L"chkDeadShortcut"});
    if (!c.single)
      for (wchar_t s : std::wstring(L"UED")) m.BoxByName(ScanOf(s).box)->Value(c.scans.find(s) != std::wstring::npos);
    m.chkNoConfirmation.Value(c.check2 ? 1 : 0);
    SetCommandArgsForTest(std::wstring(c.args));
    if (c.shownBy) ExpectReview();

    RunScans(m, c.scans, c.single);

    EXPECT_TRUE(TestHost().modalScript.empty());
    EXPECT_EQ(TestHost().modalShown.size(), c.shownBy ? 1u : 0u);
    EXPECT_EQ(shownBy_, c.shownBy);
    if (c.shownBy) {
      EXPECT_EQ(shownLabel_, c.label);
      EXPECT_EQ(shownRows_, c.rows);
    }
    EXPECT_FALSE(frmDeletetionExists());  // closed, or finished unseen
    std::wstring removed = c.removed, log;
    EXPECT_EQ(Exists(files_ + L"a.junk"), removed.find(L'U') == std::wstring::npos);
    EXPECT_EQ(Exists(files_ + L"e.txt"), removed.find(L'E') == std::wstring::npos);
    EXPECT_EQ(Exists(files_ + L"dead.lnk"), removed.find(L'D') == std::wstring::npos);
    EXPECT_TRUE(Exists(files_ + L"live.lnk"));
    EXPECT_TRUE(Exists(files_ + L"target.dat"));
    if (removed.find(L'U') != std::wstring::npos) log += LogLine(kLineU, 1, 100);
    if (removed.find(L'E') != std::wstring::npos) log += LogLine(kLineE, 1, 0);
    if (removed.find(L'D') != std::wstring::npos) log += LogLine(kLineD, 1, deadSize_);
    if (c.shownBy) {
      // The review was closed with every row in it: all of them kept by the user.
      const std::wstring rows = c.rows;
      const auto n = std::to_wstring(std::count(rows.begin(), rows.end(), L',') + 1);
      log += L"Review: " + n + L" of " + n + L" file(s) kept by you, not deleted\r\n";
    }
    EXPECT_EQ(State().run.CleanupLog, log);
    EXPECT_EQ(State().run.TotalFilesDeleted, static_cast<int>(removed.size()));
    EXPECT_TRUE(m.cmdClean.Enabled());  // every scan ended its step
    EXPECT_FALSE(m.imgCurrent.Visible());
  }
}

TEST_F(DriveScansTest, ScansOfAFullRunShareOneHiddenList) {
  FrmMain& m = Start();
  MakeFinds();
  Tick({L"chkUnNecessaryFiles", L"chkEmptyFiles", L"chkDeadShortcut"});
  m.CleanUnnecessaryFiles(false);
  ASSERT_TRUE(frmDeletetionExists());
  EXPECT_FALSE(frmDeletetion().Visible());
  EXPECT_EQ(ReviewRowCount(), 1);
  m.CleanEmptyFiles(false);
  EXPECT_EQ(ReviewRowCount(), 2);
  // The folder being scanned was announced in the status line.
  EXPECT_NE(std::find(link.statuses.begin(), link.statuses.end(), L"Scanning system... " + files_),
            link.statuses.end());
  ExpectReview();
  m.CleanShortcuts(false);
  EXPECT_EQ(shownLabel_, L"Files 3");
}

TEST_F(DriveScansTest, RowsLeftByAnEarlierRunAreNeverRemovedUnseen) {
  FrmMain& m = Start();
  MakeFinds();
  // An earlier run ended (on an error) after a scan had listed this file.
  WriteBytes(files_ + L"stale.junk", "keep me");
  ReviewAddRow({L"stale.junk", L"7", L"", L"A", files_, L"JUNK", L"Unnecessary Files"});
  Tick({L"chkDeadShortcut"});
  m.chkNoConfirmation.Value(1);
  RunScans(m, L"D", false);
  EXPECT_TRUE(Exists(files_ + L"stale.junk"));
  EXPECT_FALSE(Exists(files_ + L"dead.lnk"));
  EXPECT_EQ(State().run.CleanupLog, LogLine(kLineD, 1, deadSize_));
  EXPECT_EQ(State().run.TotalFilesDeleted, 1);
}

TEST_F(DriveScansTest, ScansNeverFollowAFolderLink) {
  FrmMain& m = Start();
  MakeFinds();
  const std::wstring outside = Dir() + L"outside\\";
  WriteBytes(outside + L"behind.junk", "x");
  WriteBytes(outside + L"behind.txt", "");
  ASSERT_TRUE(MakeShortcut(outside + L"behind.lnk", outside + L"gone.exe", outside));
  if (!MakeLink(files_ + L"link", outside, true)) GTEST_SKIP() << "no folder link could be made here";
  // The scans must meet a real link, or this test shows nothing.
  ASSERT_TRUE(IsReparsePoint(files_ + L"link"));
  Tick({L"chkUnNecessaryFiles", L"chkEmptyFiles", L"chkDeadShortcut"});
  m.chkNoConfirmation.Value(1);
  RunScans(m, L"UED", false);
  EXPECT_FALSE(Exists(files_ + L"a.junk"));
  EXPECT_FALSE(Exists(files_ + L"e.txt"));
  EXPECT_FALSE(Exists(files_ + L"dead.lnk"));
  EXPECT_TRUE(Exists(outside + L"behind.junk"));
  EXPECT_TRUE(Exists(outside + L"behind.txt"));
  EXPECT_TRUE(Exists(outside + L"behind.lnk"));
  EXPECT_EQ(State().run.TotalFilesDeleted, 3);
  RemoveLink(files_ + L"link");
}

TEST_F(DriveScansTest, DriveLineGivesTheRootsInItsOrder) {
  const struct {
    const wchar_t* line;
    std::vector<std::wstring> roots;
  } cases[] = {
      {L" C: Hard drive X: The root directory does not exist D: Removable drive", {L"C:\\", L"X:\\", L"D:\\"}},
      {L" C: Hard drive D: CD-ROM drive", {L"C:\\", L"D:\\"}},
      {L" A: Floppy drive N: Remote (network) drive R: RAM disk Q: The drive type cannot be determined",
       {L"A:\\", L"N:\\", L"R:\\", L"Q:\\"}},
      {L"", {}},
      {L"   ", {}},
      {L"C", {}},              // no ":": no drive
      {L"c:", {L"c:\\"}},
      {L"::", {}},              // no letters: never a relative root
      {L" AB: Hard drive", {}}, // not a drive letter
  };
  for (const auto& c : cases) EXPECT_EQ(DriveRootsFromSearchLine(c.line), c.roots) << Narrow(c.line);
}

TEST_F(DriveScansTest, WithoutSearchOptionsOnlyTheWindowsDriveIsScanned) {
  std::vector<std::wstring> roots;
  bool fromFile = true;
  ASSERT_TRUE(ReviewScanRoots(roots, fromFile));
  EXPECT_FALSE(fromFile);
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0], std::wstring(windows).substr(0, 3));

  ASSERT_TRUE(WriteAnsiFile(AppFile(L"srch.txt"), L" X: The root directory does not exist D: Hard drive\r\n0 0\r\n"));
  ASSERT_TRUE(ReviewScanRoots(roots, fromFile));
  EXPECT_TRUE(fromFile);
  EXPECT_EQ(roots, (std::vector<std::wstring>{L"X:\\", L"D:\\"}));
}

TEST_F(DriveScansTest, AMissingDriveAddsNothingAndTheNextIsScanned) {
  FrmMain& m = Start(L" X: The root directory does not exist D: Hard drive");
  MakeFinds();
  ExpectReview();
  m.CleanUnnecessaryFiles(true);
  EXPECT_EQ(shownRows_, L"a.junk");
}

TEST_F(DriveScansTest, NothingFoundShowsNothing) {
  // An empty drive line scans nothing; a scan that finds nothing discards the window.
  for (const wchar_t* line : {L"", L" D: Hard drive"}) {
    FrmMain& m = Start(line);
    RemoveTree(drive_ + L"f\\");
    WriteBytes(drive_ + L"f\\a.junk", "x");
    link.statuses.clear();
    m.CleanEmptyFiles(true);
    EXPECT_FALSE(frmDeletetionExists()) << Narrow(line);
    EXPECT_TRUE(TestHost().modalShown.empty());
    EXPECT_EQ(link.statuses.empty(), std::wstring(line).empty());
    EXPECT_TRUE(Exists(drive_ + L"f\\a.junk"));
  }
}

// A stop already set when a scan begins is seen before its first drive: the
// scan ends with its own stop text, drops the list and writes nothing.
TEST_F(DriveScansTest, StopSeenBetweenDrivesEndsTheScanWithItsText) {
  const struct {
    wchar_t scan;
    const wchar_t* text;
  } cases[] = {{L'U', L"Aborted by User"}, {L'E', L"Aborted by user"}, {L'D', L"Aborted by user"}};
  FrmMain& m = Start();
  MakeFinds();
  for (const auto& c : cases) {
    ReviewAddRow({L"a.junk", L"100", L"", L"A", files_, L"JUNK", L"Unnecessary Files"});
    Tick({L"chkUnNecessaryFiles", L"chkEmptyFiles", L"chkDeadShortcut"});
    State().found.StopRequested = true;
    link.stops.clear();
    (m.*ScanOf(c.scan).clean)(false);
    EXPECT_EQ(link.stops, std::vector<std::wstring>{}) << "the scanner never ran";
    EXPECT_EQ(m.lblStatus.Caption(), c.text);
    EXPECT_FALSE(frmDeletetionExists());
    EXPECT_EQ(State().run.CleanupLog, L"");
    EXPECT_TRUE(m.cmdClean.Enabled());
  }
  EXPECT_TRUE(Exists(files_ + L"a.junk"));
  EXPECT_TRUE(TestHost().modalShown.empty());
}

TEST_F(DriveScansTest, StopDuringTheSecondDriveDropsEveryRow) {
  // The same drive twice: the first pass lists a.junk, the stop comes while
  // the second pass walks the folder again.
  FrmMain& m = Start(L" D: Hard drive D: Hard drive");
  MakeFinds();
  Tick({L"chkUnNecessaryFiles"});
  int announced = 0;
  link.onStatus = [&](const std::wstring& text) {
    if (text == L"Scanning system... " + files_ && ++announced == 2) State().found.StopRequested = true;
  };
  m.CleanUnnecessaryFiles(false);
  EXPECT_EQ(announced, 2);
  ASSERT_FALSE(link.stops.empty());
  EXPECT_EQ(link.stops.front(), L"Aborted by User");
  EXPECT_FALSE(frmDeletetionExists());
  EXPECT_TRUE(TestHost().modalShown.empty());
  EXPECT_EQ(State().run.CleanupLog, L"");
  EXPECT_TRUE(Exists(files_ + L"a.junk"));
}

TEST_F(DriveScansTest, AbortInTheReviewEndsTheScanWithoutLogLines) {
  FrmMain& m = Start();
  MakeFinds();
  TestHost().modalScript.push_back([](ui::Form& f) {
    auto& review = dynamic_cast<FrmDeletetion&>(f);
    review.mnuDeleteAll_Click();  // removes a.junk, then the user aborts
    review.mnuAbort_Click();
  });
  m.CleanUnnecessaryFiles(true);
  EXPECT_TRUE(State().found.StopRequested);
  EXPECT_FALSE(Exists(files_ + L"a.junk"));
  EXPECT_EQ(State().run.CleanupLog, L"");
  EXPECT_FALSE(frmDeletetionExists());
  EXPECT_TRUE(m.cmdClean.Enabled());
}

TEST_F(DriveScansTest, AnUnreadableSearchFileIsAnError) {
  const struct {
    wchar_t scan;
    const wchar_t* message;  // nullptr: no message
  } cases[] = {{L'U', L"There was an error in cleaning Unnecessary Files. "},
               {L'E', L"There was an error in cleaning Empty Files. "},
               {L'D', nullptr}};
  FrmMain& m = Start();
  DeleteFileW(AppFile(L"srch.txt").c_str());
  MakeDirs(AppFile(L"srch.txt") + L"\\");  // exists, but cannot be read as a file
  for (const auto& c : cases) {
    TestHost().messages.clear();
    if (c.message) TestHost().msgBoxAnswers.push_back(IDOK);
    (m.*ScanOf(c.scan).clean)(true);
    if (c.message) {
      ASSERT_EQ(TestHost().messages.size(), 1u);
      EXPECT_EQ(TestHost().messages[0].text.rfind(c.message, 0), 0u);
      EXPECT_EQ(TestHost().messages[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
      EXPECT_EQ(TestHost().messages[0].title, L"Sweepora");
    } else {
      EXPECT_TRUE(TestHost().messages.empty());
    }
    // The failed scan ends without ending its step.
    EXPECT_FALSE(m.cmdClean.Enabled());
    EXPECT_TRUE(m.cmdStop.Enabled());
  }
  EXPECT_TRUE(TestHost().modalShown.empty());
}

}  // namespace
