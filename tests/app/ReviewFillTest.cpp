// A drive scan that finds ten thousand files: the hidden review list is made
// ready to be shown (icons, ticks, columns) with yields to the message loop, so
// the main window answers meanwhile and its Stop is honoured there.
#include <algorithm>
#include <thread>

#include "AppTestSupport.h"
#include "app/FrmDeletetion.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

constexpr int kFiles = 10000;

class ReviewFillTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    drive_ = app_tests::FreshDriveFolder();
  }
  void TearDown() override {
    TestHost().onDoEvents = nullptr;
    ReviewDiscard();
    RemoveTree(drive_);
    MainWindowTest::TearDown();
  }

  // The main window scanning D: with everything on it excluded but this test's
  // folder, which holds kFiles files matching the only pattern, "*.JUNK".
  FrmMain& Start() {
    FrmMain& m = StartMain();
    auto& lists = State().lists;
    lists.UnnecessaryPatterns = {L"*.JUNK"};
    lists.ExcludedFolders = app_tests::ExcludeAllBeside(drive_);
    EXPECT_TRUE(WriteAnsiFile(AppFile(L"srch.txt"), L" D: Hard drive\r\n"));
    Tick({L"chkUnNecessaryFiles"});
    for (int i = 0; i < kFiles; ++i) {
      const std::wstring folder = drive_ + L"f" + std::to_wstring(i / 1000) + L"\\";
      if (i % 1000 == 0) MakeDirs(folder);
      HANDLE h = CreateFileW(Name(i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
    return m;
  }
  std::wstring Name(int i) const {
    return drive_ + L"f" + std::to_wstring(i / 1000) + L"\\j" + std::to_wstring(i) + L".junk";
  }

  // The list is being made ready: its rows are ticked in order, so some are
  // ticked and the last is not yet.
  static bool Filling() {
    if (!frmDeletetionExists()) return false;
    const ui::ListView& l = frmDeletetion().lstvDeletion;
    const int n = l.ListItems.Count();
    return n == kFiles && l.Checked(0) && !l.Checked(n - 1);
  }
  static int TickedRows() {
    const ui::ListView& l = frmDeletetion().lstvDeletion;
    int ticked = 0;
    for (int i = 0; i < l.ListItems.Count(); ++i) ticked += l.Checked(i);
    return ticked;
  }

  std::wstring drive_;
};

// Another thread asks the main window while the list is being made ready (as
// a program checking whether the window still answers would); the question is
// answered before the fill ends, and the review then shows every row ticked.
TEST_F(ReviewFillTest, TheMainWindowAnswersWhileTheListIsMadeReady) {
  FrmMain& m = Start();
  const HWND main = m.hwnd();
  HANDLE ask = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread asker([&] {
    HANDLE wait[] = {ask, quit};
    if (WaitForMultipleObjects(2, wait, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result)) SetEvent(answered);
  });
  bool asked = false, looked = false;
  int tickedWhenAnswered = -1;
  TestHost().onDoEvents = [&] {
    if (looked || !Filling()) return;
    if (!asked) {
      asked = true;
      SetEvent(ask);
      // The question is waiting in this thread's queue when this yield goes on
      // to handle what is there.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_SENDMESSAGE);
      return;
    }
    // A later yield of the same fill: the answer has been given by now.
    looked = true;
    if (WaitForSingleObject(answered, 60000) == WAIT_OBJECT_0) tickedWhenAnswered = TickedRows();
  };
  int shownRows = 0, shownTicked = 0;
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& review = dynamic_cast<FrmDeletetion&>(f);
    shownRows = review.lstvDeletion.ListItems.Count();
    shownTicked = TickedRows();
    EXPECT_EQ(review.lblTotalFiles.Caption(), L"Files Found: " + std::to_wstring(kFiles));
    review.cmdExit_Click();
  });
  m.CleanUnnecessaryFiles(true);
  TestHost().onDoEvents = nullptr;
  SetEvent(quit);
  asker.join();
  for (HANDLE h : {ask, quit, answered}) CloseHandle(h);

  EXPECT_TRUE(asked) << "the fill never let the message loop run while rows were still unticked";
  EXPECT_GT(tickedWhenAnswered, 0);
  EXPECT_LT(tickedWhenAnswered, kFiles) << "answered only once every row was ticked";
  EXPECT_EQ(shownRows, kFiles);
  EXPECT_EQ(shownTicked, kFiles);
  EXPECT_TRUE(Exists(Name(0)) && Exists(Name(kFiles - 1)));  // Close removes nothing
}

// Stop clicked in the main window while the list is made ready: the click
// reaches the main window through its message queue at the fill's next yield;
// the fill ends there, the review is dropped unseen with its rows, no file is
// removed, no line is logged, and the scan ends as a stopped one.
TEST_F(ReviewFillTest, StopClickedWhileTheListIsMadeReadyDropsTheReview) {
  FrmMain& m = Start();
  int tickedAtClick = -1;
  TestHost().onDoEvents = [&] {
    if (tickedAtClick >= 0 || !Filling()) return;
    ASSERT_TRUE(m.cmdStop.Enabled());
    tickedAtClick = TickedRows();
    PostMessageW(m.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m.cmdStop.hwnd()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(m.cmdStop.hwnd()));
  };
  m.CleanUnnecessaryFiles(true);
  TestHost().onDoEvents = nullptr;

  EXPECT_GT(tickedAtClick, 0);
  EXPECT_LT(tickedAtClick, kFiles);
  EXPECT_TRUE(State().found.StopRequested);
  EXPECT_FALSE(frmDeletetionExists());
  EXPECT_TRUE(TestHost().modalShown.empty());
  EXPECT_EQ(m.lblStatus.Caption(), L"Aborted by User");
  EXPECT_EQ(State().run.CleanupLog, L"");
  EXPECT_EQ(State().run.TotalFilesDeleted, 0);
  EXPECT_TRUE(Exists(Name(0)) && Exists(Name(kFiles / 2)) && Exists(Name(kFiles - 1)));
  EXPECT_TRUE(m.cmdClean.Enabled());
}

}  // namespace
