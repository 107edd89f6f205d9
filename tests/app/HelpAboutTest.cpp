// The help viewer, the about box, the File menu's turn-off items and the
// "shut down when done" box of the main window.
#include <algorithm>

#include "AppTestSupport.h"
#include "FakeBrowser.h"
#include "app/BackgroundJob.h"
#include "app/FrmAbout.h"
#include "app/FrmHelp.h"
#include "app/FrmShutdownNotice.h"
#include "app/ProgramVersion.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"

namespace app_tests {
namespace {
using namespace testing_support;

// The build tree's copy of a shipped help page (in the Help folder beside sweepora.exe).
std::wstring ShippedHelp(const std::string& name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(L"SWEEPORA_BIN", buf, 4096);
  if (!n || n >= 4096) return {};
  std::wstring p = L"\\\\?\\unix" + std::wstring(buf, n) + L"/Help/" + std::wstring(name.begin(), name.end());
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  return p;
}

// Every page the start page leads to is shipped beside it.
TEST(ShippedHelp, StartPageAndEveryLinkedPageAreThere) {
  if (ShippedHelp("help.htm").empty()) GTEST_SKIP() << "SWEEPORA_BIN is not set";
  std::vector<std::string> pages{"help.htm"};
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string text = ReadBytes(ShippedHelp(pages[i]));
    ASSERT_FALSE(text.empty()) << pages[i];
    for (size_t at = text.find("href=\""); at != std::string::npos; at = text.find("href=\"", at + 1)) {
      size_t from = at + 6;
      std::string target = text.substr(from, text.find('"', from) - from);
      if (std::find(pages.begin(), pages.end(), target) == pages.end()) pages.push_back(target);
    }
  }
  EXPECT_EQ(pages.size(), 4u);  // the start page and the three it leads to
}

class HelpAboutTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FakeBrowser::Install();
    SetProgramVersionForTest(L"6.0.1");
  }
  void TearDown() override {
    ReleaseFrmHelp();
    FakeBrowser::Uninstall();
    SetProgramVersionForTest(std::nullopt);
    MainWindowTest::TearDown();
  }
};

TEST_F(HelpAboutTest, HelpOpensTheStartPageAndMovesThroughItsHistory) {
  FrmMain& m = StartMain();
  ASSERT_TRUE(m.mnuHelpIndex.Enabled());
  m.mnuHelpIndex_Click();
  ASSERT_TRUE(frmHelpExists());
  FrmHelp& help = frmHelp();
  EXPECT_TRUE(help.Visible());
  EXPECT_EQ(help.Caption(), L"Help Center");
  EXPECT_EQ(GetWindow(help.hwnd(), GW_OWNER), nullptr);  // modeless, no owner
  ASSERT_NE(FakeBrowser::Last(), nullptr);
  FakeBrowser& browser = *FakeBrowser::Last();
  EXPECT_EQ(FakeBrowser::Navigations(), std::vector<std::wstring>{ProgramDir() + L"\\Help\\help.htm"});

  // Nothing to go back or forward to: nothing happens, nothing is said.
  help.cmdGoBack_Click();
  help.cmdGoForward_Click();
  EXPECT_EQ(browser.Current(), ProgramDir() + L"\\Help\\help.htm");

  // A link followed inside the page, then back and forward.
  const std::wstring page = ProgramDir() + L"\\Help\\cleaning.htm";
  browser.Navigate(page);
  help.cmdGoBack_Click();
  EXPECT_EQ(browser.Current(), ProgramDir() + L"\\Help\\help.htm");
  help.cmdGoForward_Click();
  EXPECT_EQ(browser.Current(), page);
  EXPECT_TRUE(TestHost().messages.empty());

  // Opening it again shows the same window.
  m.mnuHelpIndex_Click();
  EXPECT_EQ(&frmHelp(), &help);
  help.cmdClose_Click();
  EXPECT_FALSE(frmHelpExists());
}

// The help window is modeless, so its keys come through the main loop: Tab
// moves between its buttons and Alt+C closes it, as in a dialog.
TEST_F(HelpAboutTest, HelpWindowWorksFromTheKeyboard) {
  FrmHelp& help = frmHelp();
  help.Show();
  SetActiveWindow(help.hwnd());
  help.cmdGoBack.SetFocus();
  ASSERT_EQ(GetFocus(), help.cmdGoBack.hwnd());
  PostMessageW(help.cmdGoBack.hwnd(), WM_KEYDOWN, VK_TAB, 0x000F0001);
  PumpMessagesUntil([&] { return GetFocus() != help.cmdGoBack.hwnd(); }, 2000);
  EXPECT_EQ(GetFocus(), help.cmdGoForward.hwnd());
  PostMessageW(GetFocus(), WM_SYSCHAR, L'c', 0x20000001);
  PumpMessagesUntil([&] { return !frmHelpExists(); }, 2000);
  EXPECT_FALSE(frmHelpExists());
}

// The real browser control: it may render nothing here, but it is created,
// asked for the page, and its refusals stay quiet.
TEST_F(HelpAboutTest, RealBrowserIsAskedQuietly) {
  FakeBrowser::Uninstall();
  FrmHelp& help = frmHelp();
  EXPECT_EQ(help.webHelp.LocationRequested(), ProgramDir() + L"\\Help\\help.htm");
  help.cmdGoBack_Click();
  help.cmdGoForward_Click();
  EXPECT_TRUE(TestHost().messages.empty());
  help.cmdClose_Click();
  EXPECT_FALSE(frmHelpExists());
}

TEST_F(HelpAboutTest, AboutShowsTheVersionModallyOverTheMainWindow) {
  FrmMain& m = StartMain();
  ASSERT_TRUE(m.mnuAbout.Enabled());
  bool shown = false;
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& about = dynamic_cast<FrmAbout&>(f);
    shown = true;
    EXPECT_EQ(about.Caption(), L"About...");
    EXPECT_EQ(about.lblProductName.Caption(), L"Sweepora");
    EXPECT_EQ(about.lblVersion.Caption(), L"Version:");
    EXPECT_EQ(about.lblVersionNumber.Caption(), L"6.0.1");
    EXPECT_EQ(GetWindow(about.hwnd(), GW_OWNER), m.hwnd());
    about.OK_Click();
    EXPECT_FALSE(about.IsLoaded());
  });
  m.mnuAbout_Click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(TestHost().modalShown, std::vector<std::wstring>{L"FrmAbout"});
}

TEST_F(HelpAboutTest, TurnOffItemsPassTheirFlags) {
  FrmMain& m = StartMain();
  struct Case {
    ui::MenuItem* item;
    UINT flags;
  } cases[] = {{&m.mnuPowrOff, 8}, {&m.mnu_Restart, 2}, {&m.mnuLogOff, 0}, {&m.mnuShutDown, 1},
               {&m.mnuForceShutDOwn, 5}};
  EXPECT_TRUE(m.mnuTurnOff.Enabled());
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.item->Caption()));
    EXPECT_TRUE(c.item->Enabled());
    TestHost().exitWindowsCalls.clear();
    // Through the window's own menu command, as a click on the item sends it.
    SendMessageW(m.hwnd(), WM_COMMAND, MAKEWPARAM(c.item->Id(), 0), 0);
    ASSERT_EQ(TestHost().exitWindowsCalls.size(), 1u);
    EXPECT_EQ(TestHost().exitWindowsCalls[0], c.flags);
  }
  EXPECT_TRUE(m.IsLoaded());  // the program does not close itself
  EXPECT_FALSE(TestHost().programEnded);
}

// ------------------------------------------------------------ shut down when done
class ShutDownBoxTest : public MainWindowTest {
 protected:
  // Answers the notice: lets it count down to the end, or cancels it.
  void ExpectNotice(bool cancel) {
    TestHost().modalScript.push_back([this, cancel](ui::Form& f) {
      auto& notice = dynamic_cast<FrmShutdownNotice&>(f);
      noticeShown = true;
      EXPECT_TRUE(TestHost().exitWindowsCalls.empty());  // nothing before the notice ends
      if (cancel) {
        notice.tmrCountdown_Timer();
        notice.cmdCancel_Click();
        return;
      }
      for (int i = 0; i < FrmShutdownNotice::kSeconds && notice.IsLoaded(); ++i) notice.tmrCountdown_Timer();
      EXPECT_FALSE(notice.IsLoaded());
    });
  }
  bool noticeShown = false;
};

TEST_F(ShutDownBoxTest, NormalRunShutsDownAfterTheNotice) {
  FrmMain& m = StartMain();
  Tick({});
  m.chkShutDownWhenDone.Value(1);
  ExpectNotice(false);
  ExpectSummary();
  m.cmdClean_Click();
  EXPECT_TRUE(noticeShown);
  EXPECT_EQ(TestHost().exitWindowsCalls, std::vector<UINT>{1});
  EXPECT_TRUE(summaryShown);
}

TEST_F(ShutDownBoxTest, CancelledNoticeLeavesTheComputerOn) {
  FrmMain& m = StartMain();
  Tick({});
  m.chkShutDownWhenDone.Value(1);
  ExpectNotice(true);
  ExpectSummary();
  m.cmdClean_Click();
  EXPECT_TRUE(noticeShown);
  EXPECT_TRUE(TestHost().exitWindowsCalls.empty());
  EXPECT_TRUE(summaryShown);
}

TEST_F(ShutDownBoxTest, UntickedBoxShowsNoNotice) {
  FrmMain& m = StartMain();
  Tick({});
  m.chkShutDownWhenDone.Value(0);
  ExpectSummary();
  m.cmdClean_Click();
  EXPECT_EQ(TestHost().modalShown, std::vector<std::wstring>{L"FrmLog"});
  EXPECT_TRUE(TestHost().exitWindowsCalls.empty());
}

TEST_F(ShutDownBoxTest, StoppedRunNeverShutsDown) {
  std::wstring tmp = Dir() + L"tmp\\";
  for (int i = 0; i < 4; ++i) WriteBytes(tmp + L"f" + std::to_wstring(i) + L".tmp", "x");
  FrmMain& m = StartMain();
  Tick({L"chkTemp", L"chkClipBoard"});
  m.chkShutDownWhenDone.Value(1);
  TestHost().onDoEvents = [&] { State().found.StopRequested = true; };
  m.cmdClean_Click();
  TestHost().onDoEvents = nullptr;
  EXPECT_EQ(m.lblStatus.Caption(), L"Aborted by user");
  EXPECT_TRUE(TestHost().modalShown.empty());  // no notice, no summary
  EXPECT_TRUE(TestHost().exitWindowsCalls.empty());
}

}  // namespace
}  // namespace app_tests
