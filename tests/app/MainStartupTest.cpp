// Start-up of the main window: settings, check-box states, tips, switches.
#include "AppTestSupport.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;
using app_tests::WriteSettings;

class MainStartupTest : public MainWindowTest {};

TEST_F(MainStartupTest, FirstStartUsesDefaults) {
  FrmMain& m = StartMain();
  for (int r = 0; r < kCategoryCount; ++r) EXPECT_EQ(m.CategoryBox(r)->Value(), 0) << r;
  EXPECT_FALSE(m.chkEmptyFiles.Enabled());
  EXPECT_FALSE(m.chkDeadShortcut.Enabled());
  EXPECT_TRUE(m.lblTip.Visible());
  EXPECT_TRUE(m.shpTipBox.Visible());
  EXPECT_EQ(State().removal.DeleteMethod, 1);
  EXPECT_EQ(State().removal.BackupFolder, ProgramDir() + L"\\Backup\\");
  EXPECT_TRUE(Exists(ProgramDir() + L"\\Backup"));
  EXPECT_FALSE(m.lblCleanDate.Caption().empty());
  EXPECT_FALSE(m.tmrClean.Enabled());
  EXPECT_FALSE(m.cmdStop.Enabled());
  // No tips file.
  EXPECT_EQ(m.lblTip.Caption(), L"A file needed is missing. Re-installing this application may fix this problem.");
}

TEST_F(MainStartupTest, AnEmptyOrRelativeBackupFolderMeansTheDefaultOne) {
  for (const wchar_t* path : {L"", L"backups\\", L"C:backups", L"\\backups\\"}) {
    SCOPED_TRACE(Narrow(path));
    WriteSettings(std::wstring(L"[Backup]\r\nPath=") + path + L"\r\n");
    StartMain();
    EXPECT_EQ(State().removal.BackupFolder, ProgramDir() + L"\\Backup\\");
    ui::FormInstance<FrmMain>::Release();
  }
  WriteSettings(L"[Backup]\r\nPath=" + Dir() + L"mine\r\n");
  StartMain();
  EXPECT_EQ(State().removal.BackupFolder, Dir() + L"mine\\");
}

TEST_F(MainStartupTest, DeletionSettingsAreReadKeyByKey) {
  struct Case {
    const wchar_t* general;
    uint8_t method, random, rename;
  } cases[] = {
      {L"DelMethod=R\r\n", 2, 0, 0},
      {L"DelMethod=r\r\n", 4, 0, 0},  // the method letters are compared with case
      {L"DelMethod=D\r\n", 1, 0, 0},
      {L"DelMethod=W\r\nExtraS=1\r\nRename=1\r\n", 3, 1, 1},
      {L"DelMethod=Z\r\n", 4, 0, 0},
      // A damaged key keeps its default and does not reset the keys after it.
      {L"DelMethod=W\r\nExtraS=abc\r\nRename=1\r\n", 3, 0, 1},
      {L"ExtraS=300\r\nRename=2\r\n", 1, 0, 2},
  };
  for (const Case& c : cases) {
    WriteSettings(std::wstring(L"[General]\r\n") + c.general);
    ResetProgramState();
    ui::FormInstance<FrmMain>::Release();
    StartMain();
    EXPECT_EQ(State().removal.DeleteMethod, c.method) << Narrow(c.general);
    EXPECT_EQ(State().removal.WipeRandom, c.random) << Narrow(c.general);
    EXPECT_EQ(State().removal.WipeRename, c.rename) << Narrow(c.general);
  }
}

TEST_F(MainStartupTest, BackupPathGetsOneTrailingBackslash) {
  for (const wchar_t* path : {L"D:\\Safe", L"D:\\Safe\\"}) {
    WriteSettings(std::wstring(L"[Backup]\r\nPath=") + path + L"\r\n");
    ui::FormInstance<FrmMain>::Release();
    StartMain();
    EXPECT_EQ(State().removal.BackupFolder, L"D:\\Safe\\");
  }
}

// Closing with the states the file already holds leaves the file as it is (a
// rewrite is flushed to disk); any other content is replaced by the states.
TEST_F(MainStartupTest, UnchangedCheckBoxStatesLeaveTheStateFileAlone) {
  std::string states;
  for (int pos = 1; pos <= 30; ++pos) {
    if (pos > 1) states.push_back(',');
    states.push_back(pos == 22 ? '1' : '0');
  }
  std::string otherStates = states;
  otherStates[0] = '1';
  const std::wstring path = AppFile(L"chkItems.txt");
  struct Case {
    std::string before;
    bool kept;
  } cases[] = {
      {states + "\r\n", true},
      {states, false},                   // no line end: written whole
      {states + "\n\n", false},          // as long, but not the same bytes
      {states + "\r\n\r\n", false},
      {otherStates + "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    WriteBytes(path, c.before);
    // An old time on the file shows whether it was written again.
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME old{0x10000000, 0x01c00000};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
    CloseHandle(h);
    ui::FormInstance<FrmMain>::Release();
    FrmMain& m = StartMain();
    m.chkRecycleBin.Value(0);  // position 1 is clear whatever the file said
    m.Unload();
    EXPECT_EQ(ReadBytes(path), states + "\r\n");
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d));
    EXPECT_EQ(CompareFileTime(&d.ftLastWriteTime, &old) == 0, c.kept);
  }
}

TEST_F(MainStartupTest, CheckBoxStatesRoundTripThroughTheStateFile) {
  FrmMain& m = StartMain();
  m.chkTemp.Value(1);
  m.chkRecycleBin.Value(1);
  m.chkCleanMozillaHistory.Value(1);
  m.chkEmptyFiles.Value(1);  // disabled, still saved
  m.Unload();
  EXPECT_TRUE(TestHost().programEnded);
  // Save positions: 1 recycle bin, 8 empty files, 22 temp, 30 Firefox history.
  std::wstring expected;
  for (int pos = 1; pos <= 30; ++pos) {
    if (pos > 1) expected += L",";
    expected += (pos == 1 || pos == 8 || pos == 22 || pos == 30) ? L"1" : L"0";
  }
  EXPECT_EQ(ReadBytes(AppFile(L"chkItems.txt")), Narrow(expected) + "\r\n");

  ui::FormInstance<FrmMain>::Release();
  FrmMain& again = StartMain();
  EXPECT_EQ(again.chkTemp.Value(), 1);
  EXPECT_EQ(again.chkRecycleBin.Value(), 1);
  EXPECT_EQ(again.chkCleanMozillaHistory.Value(), 1);
  EXPECT_EQ(again.chkEmptyFiles.Value(), 1);
  EXPECT_FALSE(again.chkEmptyFiles.Enabled());
  EXPECT_EQ(again.chkCache.Value(), 0);
}

TEST_F(MainStartupTest, DamagedStateFilesLeaveBoxesAlone) {
  struct Case {
    std::string content;
    int recycle, activeSetup;
  } cases[] = {
      {"", 0, 0},
      {"1111", 0, 0},                  // no comma: ignored
      {"1,1", 1, 0},                   // fewer values: applied in order (positions 1 and 2)
      {"1,x,1,7\r\n", 1, 1},           // unreadable values skip their box
      {std::string("\xff\xfe\x00\x01", 4), 0, 0},
  };
  for (const Case& c : cases) {
    WriteBytes(AppFile(L"chkItems.txt"), c.content);
    ui::FormInstance<FrmMain>::Release();
    FrmMain& m = StartMain();
    EXPECT_EQ(m.chkRecycleBin.Value(), c.recycle) << c.content;
    EXPECT_EQ(m.chkActiveSetup.Value(), c.activeSetup) << c.content;
    EXPECT_EQ(m.chkTemp.Value(), 0) << c.content;
  }
}

TEST_F(MainStartupTest, OptionsEnableCategoriesAndHideTheTipBox) {
  WriteSettings(L"[General]\r\nProtect1=1\r\nProtect2=0\r\nTipBox=0\r\n");
  FrmMain& m = StartMain();
  EXPECT_TRUE(m.chkEmptyFiles.Enabled());
  EXPECT_FALSE(m.chkDeadShortcut.Enabled());
  for (ui::Control* c : std::initializer_list<ui::Control*>{&m.shpTipBox, &m.imgTipIcon, &m.imgTipCornerTop, &m.imgTipCornerBottom,
                                                            &m.linTipRule, &m.lblTipHeading, &m.lblTip})
    EXPECT_FALSE(c->Visible()) << Narrow(c->Name());
}

TEST_F(MainStartupTest, TipsAdvanceFromTheStoredIndex) {
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  WriteBytes(AppFile(L"tips.txt"), "A\r\n   \r\n  B\r\nC\r\n");
  FrmMain& m = StartMain();
  EXPECT_EQ(m.lblTip.Caption(), L"  B");  // the second tip; leading blanks kept
  m.lblTip_Click();
  EXPECT_EQ(m.lblTip.Caption(), L"C");
  m.lblTip_Click();
  EXPECT_EQ(m.lblTip.Caption(), L"A");
  m.Unload();  // stores the index of the tip on screen
  ui::FormInstance<FrmMain>::Release();
  EXPECT_EQ(StartMain().lblTip.Caption(), L"  B");
}

TEST_F(MainStartupTest, TipsFileWithoutTipsShowsTheProblemText) {
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  WriteBytes(AppFile(L"tips.txt"), "  \r\n\r\n");
  EXPECT_EQ(StartMain().lblTip.Caption(),
            L"Tip: There is a problem with the Tips file. Re-installing this application may fix this problem.");
}

TEST_F(MainStartupTest, AutoCleanTimerRunsOnlyPastItsIntervalAndNotDuringARun) {
  WriteSettings(L"[General]\r\nAutoClean=1\r\nDuration=2\r\nHM=1\r\n");
  SYSTEMTIME start{2026, 3, 0, 5, 10, 0, 59, 0};
  SetNowForTest(start);
  FrmMain& m = StartMain();
  EXPECT_EQ(m.AutoCleanMinutes, 120);
  EXPECT_TRUE(m.tmrClean.Enabled());
  // 120 boundaries passed: not yet (strictly more are needed).
  SYSTEMTIME t = start;
  t.wHour = 12;
  t.wSecond = 0;
  SetNowForTest(t);
  m.tmrClean_Timer();
  EXPECT_TRUE(TestHost().modalShown.empty());
  t.wMinute = 1;
  SetNowForTest(t);
  ExpectSummary();
  m.tmrClean_Timer();
  EXPECT_TRUE(summaryShown);
  EXPECT_EQ(FrmMain::MinuteBoundaries(m.LastAutoClean, t), 0);
  // A tick during a run starts nothing.
  State().run.RunInProgress = true;
  t.wHour = 20;
  SetNowForTest(t);
  m.tmrClean_Timer();
  EXPECT_EQ(TestHost().modalShown.size(), 1u);
  State().run.RunInProgress = false;
}

TEST_F(MainStartupTest, MinuteBoundariesCountCalendarMinutes) {
  SYSTEMTIME a{2026, 1, 0, 1, 10, 0, 59, 0}, b{2026, 1, 0, 1, 10, 1, 0, 0};
  EXPECT_EQ(FrmMain::MinuteBoundaries(a, b), 1);
  SYSTEMTIME c{2026, 1, 0, 2, 10, 0, 59, 999};
  EXPECT_EQ(FrmMain::MinuteBoundaries(a, c), 24 * 60);
  EXPECT_EQ(FrmMain::MinuteBoundaries(b, a), -1);
}

TEST_F(MainStartupTest, SwitchesAreComparedWholeAndLowerCased) {
  // "-H" is a hidden run: no summary, the program ends and the states are saved.
  SetCommandArgsForTest(L"-H");
  StartMain();
  EXPECT_TRUE(TestHost().programEnded);
  EXPECT_TRUE(TestHost().modalShown.empty());
  EXPECT_TRUE(Exists(AppFile(L"chkItems.txt")));
  EXPECT_FALSE(ui::FormInstance<FrmMain>::Exists());

  // "-h" with a further word is no switch at all: nothing runs at start.
  ui::FormInstance<FrmMain>::Release();
  TestHost().Reset();
  ui::SetHost(&TestHost());
  SetCommandArgsForTest(L"-h now");
  FrmMain& m = StartMain();
  EXPECT_FALSE(TestHost().programEnded);
  EXPECT_TRUE(TestHost().modalShown.empty());
  EXPECT_TRUE(m.IsLoaded());

  // "-S" starts a run only when start-up cleaning is on.
  ui::FormInstance<FrmMain>::Release();
  SetCommandArgsForTest(L"-S");
  StartMain();
  EXPECT_TRUE(TestHost().modalShown.empty());
  ui::FormInstance<FrmMain>::Release();
  WriteSettings(L"[General]\r\nStartupClean=1\r\n");
  ExpectSummary();
  StartMain();
  EXPECT_TRUE(summaryShown);
}

}  // namespace
