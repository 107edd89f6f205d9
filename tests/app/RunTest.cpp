// The cleaning run: totals, log, stop, summary, one run at a time.
#include <cstring>
#include <functional>

#include "AppTestSupport.h"
#include "app/FrmLog.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"
#include "common/ZipReader.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

const std::wstring kTotalsRule = L"\r\n" + std::wstring(67, L'-') + L"\r\n";

class RunTest : public MainWindowTest {
 protected:
  // A temp folder with files of known sizes and a subfolder.
  std::wstring FillTemp() {
    std::wstring tmp = Dir() + L"tmp\\";
    WriteBytes(tmp + L"a.tmp", std::string(1000, 'a'));
    WriteBytes(tmp + L"b.log", std::string(536, 'b'));
    WriteBytes(tmp + L"sub\\c.dat", std::string(512, 'c'));
    WriteBytes(tmp + L"sub\\deeper\\d.dat", "");
    return tmp;
  }
};

TEST_F(RunTest, NoCategoryTickedStillShowsTheTotals) {
  FrmMain& m = StartMain();
  ExpectSummary();
  m.cmdClean_Click();
  ASSERT_TRUE(summaryShown);
  EXPECT_EQ(summaryLog, kTotalsRule + L"Files Deleted:  0   Space Gained:  0 Bytes");
  EXPECT_EQ(summaryFiles, L"0");
  EXPECT_EQ(summarySpace, L"0 Bytes");
  EXPECT_TRUE(m.cmdClean.Enabled());
  EXPECT_FALSE(m.cmdStop.Enabled());
  EXPECT_TRUE(m.mnuFile.Enabled());
  EXPECT_EQ(m.lblStatus.Caption(), L"");
  EXPECT_FALSE(State().run.RunInProgress);
}

TEST_F(RunTest, TemporaryFilesAreRemovedAndLogged) {
  std::wstring tmp = FillTemp();
  FrmMain& m = StartMain();
  Tick({L"chkTemp"});
  ExpectSummary();
  m.cmdClean_Click();
  ASSERT_TRUE(summaryShown);
  EXPECT_FALSE(Exists(tmp + L"a.tmp"));
  // Emptied subfolders go, the deepest first, so the whole emptied chain goes.
  EXPECT_FALSE(Exists(tmp + L"sub\\deeper"));
  EXPECT_FALSE(Exists(tmp + L"sub\\c.dat"));
  EXPECT_FALSE(Exists(tmp + L"sub"));
  EXPECT_TRUE(Exists(tmp));  // the folder itself stays
  EXPECT_EQ(summaryLog, L"Temporary files... Files Deleted: 4 Space Gained: 2.00 KB\r\n" + kTotalsRule +
                            L"Files Deleted:  4   Space Gained:  2.00 KB");
  EXPECT_EQ(summaryFiles, L"4");
  EXPECT_EQ(summarySpace, L"2.00 KB");
  // Every finished category writes the last-cleaned time.
  EXPECT_NE(ReadBytes(AppFile(L"settings.ini")).find("LastCleaned="), std::string::npos);
}

TEST_F(RunTest, FailedRemovalAndBackupsAreReportedAtTheEnd) {
  std::wstring tmp = FillTemp();
  HANDLE locked = CreateFileW((tmp + L"a.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  FrmMain& m = StartMain();
  State().removal.DeleteMethod = 4;
  Tick({L"chkTemp"});
  ExpectSummary();
  m.cmdClean_Click();
  CloseHandle(locked);
  ASSERT_TRUE(summaryShown);
  EXPECT_TRUE(Exists(tmp + L"a.tmp"));
  EXPECT_FALSE(Exists(tmp + L"b.log"));
  // The locked file cannot be read into the backup, so it stays and counts
  // as a failed removal; the other three (one of them empty) are backed up
  // and removed.
  EXPECT_EQ(State().removal.BackedUpCount, 3);
  EXPECT_EQ(summaryLog, L"Temporary files... Files Deleted: 3 Space Gained: 1.02 KB\r\n" + kTotalsRule +
                            L"Files Deleted:  3   Space Gained:  1.02 KB\r\nBacked Up 3 file(s)\r\n\r\n"
                            L"Some files were not deleted because they were locked or in use.\r\n"
                            L"Not deleted: " +
                            tmp + L"a.tmp (it is locked or in use)");
  // The archive is in the backup folder.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((ProgramDir() + L"\\Backup\\C_*.zip").c_str(), &fd);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// A run's backup archive gets its directory when the run's categories are done,
// whichever kind of run it was: the computer may be turned off next.
TEST_F(RunTest, EveryKindOfRunLeavesItsBackupArchiveComplete) {
  const struct {
    const char* what;
    std::function<void(FrmMain&)> run;
  } runs[] = {
      {"full run", [](FrmMain& m) { m.cmdClean_Click(); }},
      {"single run", [](FrmMain& m) {
         m.mnuPopup.Tag = L"CleanTempFiles";
         m.mnuPopup_Click();
       }},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    const std::wstring tmp = FillTemp();
    const std::wstring backup = Dir() + L"backup " + std::wstring(r.what, r.what + std::strlen(r.what)) + L"\\";
    MakeDirs(backup);
    FrmMain& m = StartMain();
    State().removal.DeleteMethod = 4;
    State().removal.BackupFolder = backup;
    Tick({L"chkTemp"});
    bool complete = false;
    // Read while the summary shows: the run is over, the program still open.
    TestHost().modalScript.push_back([&](ui::Form& f) {
      WIN32_FIND_DATAW fd;
      HANDLE h = FindFirstFileW((backup + L"*.zip").c_str(), &fd);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      FindClose(h);
      ZipReader zip;
      complete = zip.Open(backup + fd.cFileName) && !zip.FromLocalHeaders() && zip.Entries().size() == 4;
      dynamic_cast<FrmLog&>(f).cmdClose_Click();
    });
    r.run(m);
    EXPECT_TRUE(TestHost().modalScript.empty());
    EXPECT_TRUE(complete);
    EXPECT_FALSE(Exists(tmp + L"a.tmp"));
    ui::FormInstance<FrmMain>::Release();
  }
}

// What the zip method cannot back up stays, and the log says why: a missing
// backup folder, or a name the archive could not give back as it is.
TEST_F(RunTest, WhatCannotBeBackedUpStaysWithItsCause) {
  const std::wstring tmp = Dir() + L"tmp\\";
  const struct {
    const char* what;
    const wchar_t* name;
    bool missingFolder;
    const wchar_t* why;
  } cases[] = {
      {"missing backup folder", L"a.tmp", true, L"the backup failed (the backup folder is missing or not writable)"},
      {"name ending in a dot", L"b.", false, L"its name cannot be addressed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring literal = L"\\\\?\\" + tmp + c.name;
    WriteBytes(literal, "x");
    FrmMain& m = StartMain();
    State().removal.DeleteMethod = 4;
    Tick({L"chkTemp"});
    State().removal.BackupFolder = c.missingFolder ? Dir() + L"no such folder\\" : Dir() + L"backup\\";
    MakeDirs(Dir() + L"backup\\");
    ExpectSummary();
    m.cmdClean_Click();
    ASSERT_TRUE(summaryShown);
    EXPECT_EQ(ReadBytes(literal), "x");
    EXPECT_NE(summaryLog.find(L"Not deleted: " + tmp + c.name + L" (" + c.why + L")"), std::wstring::npos)
        << Narrow(summaryLog);
    DeleteFileW(literal.c_str());
    summaryShown = false;
  }
}

TEST_F(RunTest, StopDuringDeleteFilesEndsTheRunWithoutSummary) {
  std::wstring tmp = Dir() + L"tmp\\";
  for (int i = 0; i < 6; ++i) WriteBytes(tmp + L"f" + std::to_wstring(i) + L".tmp", "x");
  FrmMain& m = StartMain();
  Tick({L"chkTemp", L"chkClipBoard"});
  int deletedSeen = 0;
  TestHost().onDoEvents = [&] {
    // Press Stop once two files are gone.
    int gone = 0;
    for (int i = 0; i < 6; ++i) gone += !Exists(tmp + L"f" + std::to_wstring(i) + L".tmp");
    if (gone == 2 && !State().found.StopRequested && m.cmdStop.Enabled()) {
      deletedSeen = gone;
      m.cmdStop_Click();
    }
  };
  m.cmdClean_Click();
  TestHost().onDoEvents = nullptr;
  EXPECT_EQ(deletedSeen, 2);
  int left = 0;
  for (int i = 0; i < 6; ++i) left += Exists(tmp + L"f" + std::to_wstring(i) + L".tmp");
  EXPECT_EQ(left, 4);
  EXPECT_TRUE(TestHost().modalShown.empty());  // no summary
  // What was removed before Stop is told, as nothing else will tell it.
  EXPECT_EQ(m.lblStatus.Caption(), L"Aborted by user: 2 file(s) (2 Bytes) already removed.");
  EXPECT_TRUE(m.mnuFile.Enabled());
  EXPECT_TRUE(m.mnuPlugins.Enabled());
  EXPECT_TRUE(m.cmdClean.Enabled());
  EXPECT_FALSE(m.pgClean.Visible());
  // The stopped category still wrote its line; the clipboard never ran.
  EXPECT_EQ(State().run.CleanupLog, L"Temporary files... Files Deleted: 2 Space Gained: 2 Bytes\r\n");
  EXPECT_FALSE(State().run.RunInProgress);
}

TEST_F(RunTest, StopAfterOfflinePagesSaysUserWithCapitalU) {
  FrmMain& m = StartMain();
  Tick({L"chkOffline"});
  TestHost().onDoEvents = [&] { State().found.StopRequested = true; };
  // Offline pages yields only inside its scan; make sure the flag is set by then.
  State().found.StopRequested = false;
  std::wstring offline = L"C:\\windows\\Offline Web Pages\\";
  MakeDirs(offline);
  WriteBytes(offline + L"page.htm", "x");
  m.cmdClean_Click();
  TestHost().onDoEvents = nullptr;
  RemoveTree(offline);
  EXPECT_EQ(m.lblStatus.Caption(), L"Aborted by User");
  EXPECT_TRUE(TestHost().modalShown.empty());
}

TEST_F(RunTest, OnlyOneRunAtATime) {
  std::wstring tmp = FillTemp();
  FrmMain& m = StartMain();
  Tick({L"chkTemp"});
  int nestedAttempts = 0;
  TestHost().onDoEvents = [&] {
    if (nestedAttempts < 3) {
      ++nestedAttempts;
      // Clean (enabled again by Stop), the menu and the timer would all nest a run.
      m.cmdClean.Enabled(true);
      m.cmdClean_Click();
      m.mnuClean_Click();
    }
  };
  ExpectSummary();
  m.cmdClean_Click();
  TestHost().onDoEvents = nullptr;
  EXPECT_EQ(nestedAttempts, 3);
  EXPECT_EQ(TestHost().modalShown.size(), 1u);  // one summary: no run nested
}

TEST_F(RunTest, HiddenRunEndsTheProgramUnlessCheck2IsTicked) {
  SetCommandArgsForTest(L"-h");
  FrmMain& m = StartMain();  // runs at once, then ends
  EXPECT_TRUE(TestHost().programEnded);
  EXPECT_FALSE(m.IsLoaded());

  ui::FormInstance<FrmMain>::Release();
  TestHost().Reset();
  ui::SetHost(&TestHost());
  SetCommandArgsForTest(L"");
  FrmMain& again = StartMain();
  SetCommandArgsForTest(L"-h");
  again.chkNoConfirmation.Value(1);
  ExpectSummary();
  again.cmdClean_Click();
  EXPECT_TRUE(summaryShown);
  EXPECT_FALSE(TestHost().programEnded);
}

// A hidden run makes no windows for the main window's controls: its status,
// progress and boxes live in their wrappers, and the run works from them.
TEST_F(RunTest, AHiddenRunWorksWithoutControlWindows) {
  const std::wstring tmp = Dir() + L"tmp\\";
  for (int i = 0; i < 3; ++i) WriteBytes(tmp + L"h" + std::to_wstring(i) + L".tmp", "x");
  std::string states;
  for (int pos = 1; pos <= 30; ++pos) {
    if (pos > 1) states.push_back(',');
    states.push_back(pos == 22 ? '1' : '0');  // save position 22: temporary files
  }
  WriteBytes(AppFile(L"chkItems.txt"), states + "\r\n");
  SetCommandArgsForTest(L"-h");
  bool sawWindow = false, sawStatus = false;
  TestHost().onDoEvents = [&] {
    if (!frmMainExists()) return;
    FrmMain& m = frmMain();
    for (ui::Control* c : m.ControlList()) sawWindow = sawWindow || c->hwnd() != nullptr;
    sawStatus = sawStatus || m.lblStatus.Caption().rfind(L"Deleting file: " + tmp, 0) == 0;
  };
  StartMain();
  TestHost().onDoEvents = nullptr;
  EXPECT_TRUE(TestHost().programEnded);
  EXPECT_FALSE(sawWindow);
  EXPECT_TRUE(sawStatus);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Exists(tmp + L"h" + std::to_wstring(i) + L".tmp")) << i;
  EXPECT_EQ(ReadBytes(AppFile(L"chkItems.txt")), states + "\r\n");
}

TEST_F(RunTest, ProgressFollowsTheTickedBoxesAndFiles) {
  FrmMain& m = StartMain();
  Tick({L"chkTemp", L"chkClipBoard"});
  m.chkShutDownWhenDone.Value(1);
  m.CountCheckedItems();
  EXPECT_EQ(m.pgClean.Max(), 3);  // every ticked box counts, the shut-down box too
  EXPECT_FALSE(m.pgClean.Visible());
  m.BeginCategoryStep(100, 200);
  EXPECT_EQ(m.pgClean.Value(), 1);
  EXPECT_TRUE(m.imgCurrent.Visible());
  EXPECT_EQ(m.imgCurrent.Left(), 100);
  EXPECT_EQ(m.imgCurrent.Top(), 200);
  EXPECT_EQ(m.lblStatus.Caption(), L"Working...");
  EXPECT_FALSE(m.cmdClean.Enabled());
  m.stopOperation(L"");
  EXPECT_TRUE(m.cmdClean.Enabled());
  EXPECT_FALSE(m.imgCurrent.Visible());
  // deleteFiles on an empty list.
  m.deleteFiles();
  EXPECT_EQ(m.pgClean.Value(), 0);
  EXPECT_EQ(State().found.FoundCount(), -1);
}

// The status line of a removal is a window's text: set for every file, it
// would cost more than the removals. It shows the first file at once, then at
// most every 100 ms, each time naming the file being removed.
struct StatusTexts {
  std::vector<std::pair<ULONGLONG, std::wstring>> set;  // when, and what
  static LRESULT CALLBACK Hook(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    if (msg == WM_SETTEXT && lp)
      reinterpret_cast<StatusTexts*>(self)->set.push_back({GetTickCount64(), reinterpret_cast<const wchar_t*>(lp)});
    return DefSubclassProc(h, msg, wp, lp);
  }
};

TEST_F(RunTest, RemovalStatusIsShownAtMostEveryTenthOfASecond) {
  FrmMain& m = StartMain();
  const std::wstring folder = Dir() + L"many\\";
  auto& found = State().found;
  found.FoundFiles.clear();
  found.FoundSeen.clear();
  for (int i = 0; i < 120; ++i) {
    found.FoundFiles.push_back(folder + L"f" + std::to_wstring(i) + L".tmp");
    WriteBytes(found.FoundFiles.back(), "x");
  }
  StatusTexts texts;
  ASSERT_TRUE(SetWindowSubclass(m.lblStatus.hwnd(), &StatusTexts::Hook, 77, reinterpret_cast<DWORD_PTR>(&texts)));
  // Each file's yields take a few milliseconds, so the removal lasts long enough
  // for several status texts whatever the speed of the machine.
  TestHost().onDoEvents = [] { Sleep(2); };
  const ULONGLONG start = GetTickCount64();
  m.deleteFiles();
  const ULONGLONG elapsed = GetTickCount64() - start;
  TestHost().onDoEvents = nullptr;
  RemoveWindowSubclass(m.lblStatus.hwnd(), &StatusTexts::Hook, 77);

  for (const std::wstring& f : found.FoundFiles) EXPECT_FALSE(Exists(f));
  EXPECT_EQ(State().run.TotalFilesDeleted, 120);
  ASSERT_GE(texts.set.size(), 3u);  // the file texts and the final clear
  EXPECT_EQ(texts.set.front().second, L"Deleting file: " + found.FoundFiles.front());
  EXPECT_EQ(texts.set.back().second, L"");
  size_t fileTexts = 0;
  for (size_t i = 0; i + 1 < texts.set.size(); ++i) {
    const std::wstring& text = texts.set[i].second;
    ASSERT_EQ(text.rfind(L"Deleting file: " + folder, 0), 0u) << Narrow(text);
    ++fileTexts;
    // The tick counter's steps are coarser than a millisecond on some systems.
    if (i > 0) {
      EXPECT_GE(texts.set[i].first - texts.set[i - 1].first, 90u) << i;
    }
  }
  EXPECT_GE(fileTexts, 2u) << "the removal took " << elapsed << " ms";
  EXPECT_LE(fileTexts, 1 + elapsed / 90);
}

TEST_F(RunTest, DeleteFoldersRemovesOnlyEmptyFoldersAndNeverFollowsLinks) {
  FrmMain& m = StartMain();
  std::wstring base = Dir() + L"f\\";
  MakeDirs(base + L"outer\\inner\\");
  MakeDirs(base + L"keep\\");
  WriteBytes(base + L"keep\\file.txt", "x");
  // A found folder that is a link to an empty folder elsewhere: the folder
  // behind it must not go.
  const std::wstring outside = Dir() + L"outside\\";
  MakeDirs(outside + L"empty\\");
  if (!MakeLink(base + L"toEmpty", outside + L"empty", true)) GTEST_SKIP() << "no folder link could be made here";
  const DWORD a = GetFileAttributesW((base + L"toEmpty").c_str());
  ASSERT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT));
  State().found.FoundFolders = {base + L"outer\\", base + L"outer\\inner\\", base + L"keep\\",
                                base + L"toEmpty\\"};
  m.deleteFolders();
  // The inner folder goes first, so the outer one, empty by then, goes too.
  EXPECT_FALSE(Exists(base + L"outer\\inner"));
  EXPECT_FALSE(Exists(base + L"outer"));
  EXPECT_TRUE(Exists(base + L"keep\\file.txt"));
  EXPECT_TRUE(Exists(outside + L"empty"));
  RemoveLink(base + L"toEmpty");
}

}  // namespace

namespace {
using namespace testing_support;

class FirefoxRunTest : public app_tests::MainWindowTest {};

TEST_F(FirefoxRunTest, FirefoxFilesAreAddedToTheRunTotalsOnce) {
  std::wstring profile = Dir() + L"user\\Application Data\\Mozilla\\Firefox\\Profiles\\abc.default\\";
  for (int i = 0; i < 3; ++i) WriteBytes(profile + L"Cache\\c" + std::to_wstring(i), std::string(10, 'c'));
  WriteBytes(profile + L"cookies.txt", std::string(5, 'k'));
  WriteBytes(profile + L"cookperm.txt", std::string(5, 'k'));
  wchar_t old[MAX_PATH] = {};
  GetEnvironmentVariableW(L"USERPROFILE", old, MAX_PATH);
  SetEnvironmentVariableW(L"USERPROFILE", (Dir() + L"user").c_str());
  FrmMain& m = StartMain();
  Tick({L"chkCleanMozillaCache", L"chkCleanMozillaCookies"});
  ExpectSummary();
  m.cmdClean_Click();
  SetEnvironmentVariableW(L"USERPROFILE", old);
  ASSERT_TRUE(summaryShown);
  EXPECT_EQ(summaryFiles, L"5");
  EXPECT_EQ(summarySpace, L"40 Bytes");
  // The Firefox categories write no line of their own.
  EXPECT_EQ(summaryLog, L"\r\n" + std::wstring(67, L'-') + L"\r\nFiles Deleted:  5   Space Gained:  40 Bytes");
}

}  // namespace
