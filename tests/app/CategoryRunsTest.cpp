// The category boxes beyond ticking them one by one: the right-click menu that
// cleans one category (driven with real mouse and key messages), the master
// box and the group labels, the one "run in progress" state that refuses
// commands during any kind of run, and the tip box.
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "AppTestSupport.h"
#include "app/FrmLog.h"
#include "app/RecycleBinSeam.h"
#include "app/UrlHistorySeam.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"
#include "plugins/FrmPluginManager.h"
#include "plugins/PluginFile.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

constexpr wchar_t kRefusal[] = L"A cleanup is in progress. Wait until it has ended (or press Stop), then try again.";

// Every category's cleaner works on nothing of the prefix: registry roots in a
// sandbox, the temporary folder and the user profile inside the test's folder,
// empty user lists, a search line naming no drive, and the two platform calls
// that Wine lacks replaced.
class CategoryRunsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    sandbox_ = std::make_unique<RegistrySandbox>();
    savedProfile_ = app_tests::GetEnv(L"USERPROFILE");
    MakeDirs(Dir() + L"profile\\");
    SetEnvironmentVariableW(L"USERPROFILE", (Dir() + L"profile").c_str());
    WriteBytes(AppFile(L"UDFO.txt"), "");
    ASSERT_TRUE(WriteAnsiFile(AppFile(L"srch.txt"), L"none\r\n"));
    SetClearHistoryForTest([] { return S_OK; });
    SetRecycleBinQueryForTest([](int64_t& items, int64_t& bytes) { items = bytes = 0; });
  }
  void TearDown() override {
    SetClearHistoryForTest({});
    SetRecycleBinQueryForTest({});
    SetEnvironmentVariableW(L"USERPROFILE", savedProfile_.empty() ? nullptr : savedProfile_.c_str());
    ui::FormInstance<FrmPluginManager>::Release();
    MainWindowTest::TearDown();
    sandbox_.reset();
  }

  // The main window shown, with the two boxes the options keep disabled enabled.
  FrmMain& Main() {
    FrmMain& m = StartMain();
    m.Show();
    m.chkEmptyFiles.Enabled(true);
    m.chkDeadShortcut.Enabled(true);
    return m;
  }

  // A right click on a box as the mouse gives it: button down, then up.
  static void RightClick(ui::CheckBox& box) {
    const LPARAM at = MAKELPARAM(5, 5);
    SendMessageW(box.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageW(box.hwnd(), WM_RBUTTONUP, 0, at);
  }

  static std::vector<int> Flags(FrmMain& m) {
    return {m.FoFiValue.Value(), m.MiscValue.Value(), m.IEValue.Value(), m.FFValue.Value(), m.PLGValue.Value()};
  }
  static std::vector<int> FlagsWith(GroupFlag flag) {
    std::vector<int> v(5, 0);
    v[static_cast<int>(flag)] = 1;
    return v;
  }

  // A plug-in that collects every file of `folder`, enabled in the plug-in list.
  void EnablePlugin(const std::wstring& folder) {
    MakeDirs(plugins::PluginsFolder());
    ASSERT_TRUE(plugins::SavePlugin(plugins::PluginsFolder() + L"p.spg",
                                    {L"desc", {{L"No", L"No", folder + L"\\*.*"}}, {}, {}}));
    WriteBytes(AppFile(L"plg.txt"), "1\x01p.spg\x01P\r\n");
  }

  // Answers the next summary: keeps the group flags as the summary sees them.
  void ExpectSummaryWithFlags(FrmMain& m) {
    ExpectSummary([this, &m] { flagsAtSummary = Flags(m); });
  }
  std::vector<int> flagsAtSummary;

 private:
  std::unique_ptr<RegistrySandbox> sandbox_;
  std::wstring savedProfile_;
};

// The log label each category's line begins with when there was nothing to
// clean; empty for the categories that write no line of their own.
struct PopupCase {
  const wchar_t* box;
  const wchar_t* logLabel;
};
const PopupCase kPopupCases[kCategoryCount] = {
    {L"chkRecycleBin", L"Recycle Bin... "},
    {L"chkActiveSetup", L"Active setup temporary folders... "},
    {L"chkIndexer", L"Content indexer folder... "},
    {L"chkUserDefinedFolders", L"User-defined folders... "},
    {L"chkUserDefinedFiles", L"User-defined files... "},
    {L"chkUnNecessaryFiles", L""},
    {L"chkRecentDocument", L"Recent documents... "},
    {L"chkPrinter", L"Residual printer files... "},
    {L"chkDump", L"Memory dump files... "},
    {L"chkTemp", L"Temporary files... "},
    {L"chkEmptyFiles", L""},
    {L"chkDeadShortcut", L""},
    {L"chkPlugins", L"Plugins... "},
    {L"chkOffice", L"MS Office history..."},
    {L"chkClipBoard", L"Windows Clipboard..."},
    {L"chkRunMRU", L"Windows run history... "},
    {L"chkInstallFrom", L"Install from history..."},
    {L"chkFindHistory", L""},
    {L"chkCache", L"Temporary Internet Files (Cache)..."},
    {L"chkCookies", L"Cookies... "},
    {L"chkURLHistory", L"Typed URLs... "},
    {L"chkOffline", L"Offline web pages... "},
    {L"chkHistory", L"History..."},
    {L"chkActiveX", L"Downloaded ActiveX & OCX..."},
    {L"chkCleanMozillaCache", L""},
    {L"chkCleanMozillaCookies", L""},
    {L"chkCleanMozillaForms", L""},
    {L"chkCleanMozillaPasswords", L""},
    {L"chkCleanMozillaHistory", L""},
    {L"chkCleanMozillaDownloads", L""},
};

// Every box's right-click menu carries its own caption and key, and choosing it
// runs that category's cleaner alone: the step marker stands beside that box
// (each box has a place of its own), its log line is the only one, the
// summary sees exactly its group flag, and every flag is clear afterwards.
TEST_F(CategoryRunsTest, EveryBoxsMenuCleansItsOwnCategoryAlone) {
  FrmMain& m = Main();
  std::set<std::pair<int, int>> places;
  for (int row = 0; row < kCategoryCount; ++row)
    places.insert({m.CategoryBox(row)->Left(), m.CategoryBox(row)->Top()});
  ASSERT_EQ(places.size(), static_cast<size_t>(kCategoryCount))
      << "two boxes share a place: the marker cannot tell them apart";

  const auto& cats = Categories();
  for (int row = 0; row < kCategoryCount; ++row) {
    SCOPED_TRACE(Narrow(cats[row].box));
    ASSERT_STREQ(cats[row].box, kPopupCases[row].box);
    ui::CheckBox& box = *m.CategoryBox(row);
    const int value = row % 3 == 0 ? 1 : 0;  // ticked or not, only this category runs
    for (int r = 0; r < kCategoryCount; ++r) m.CategoryBox(r)->Value(r == row ? value : 1 - value);
    m.imgCurrent.Top(0);
    m.imgCurrent.Left(0);
    summaryShown = false;
    ExpectSummaryWithFlags(m);
    TestHost().popupAnswers.push_back(m.mnuPopup.Id());
    RightClick(box);

    EXPECT_EQ(GetFocus(), box.hwnd());
    EXPECT_EQ(m.mnuPopup.Caption(), cats[row].popupCaption);
    EXPECT_EQ(m.mnuPopup.Tag, cats[row].key);
    ASSERT_TRUE(summaryShown);
    EXPECT_EQ(flagsAtSummary, FlagsWith(cats[row].group));
    EXPECT_EQ(Flags(m), std::vector<int>(5, 0));
    EXPECT_EQ(m.imgCurrent.Left(), box.Left() - m.imgCurrent.Width() - 10);
    // The cookie files' own step stands a little lower.
    EXPECT_EQ(m.imgCurrent.Top(), box.Top() + (row == 19 ? 10 : 0));
    const std::wstring label = kPopupCases[row].logLabel;
    const std::wstring rule = L"\r\n" + std::wstring(67, L'-') + L"\r\n";
    if (label.empty()) {
      EXPECT_EQ(summaryLog.substr(0, rule.size()), rule) << Narrow(summaryLog);
    } else {
      EXPECT_EQ(summaryLog.substr(0, label.size()), label) << Narrow(summaryLog);
      EXPECT_EQ(summaryLog.find(L"\r\n") + 2, summaryLog.find(rule)) << "one line only: " << Narrow(summaryLog);
    }
    // A right click leaves the box's value alone; the run leaves the state idle.
    EXPECT_EQ(box.Value(), value);
    EXPECT_FALSE(State().run.RunInProgress);
    EXPECT_TRUE(m.cmdClean.Enabled());
    EXPECT_FALSE(m.cmdStop.Enabled());
    EXPECT_TRUE(m.mnuFile.Enabled());
    EXPECT_EQ(m.lblStatus.Caption(), L"");
  }
}

// The two Cookies and the two History items share a caption: the key tells them
// apart, and the Firefox one's files count once in the totals.
TEST_F(CategoryRunsTest, FirefoxCookiesFromItsOwnMenuCountOnce) {
  const std::wstring profile = Dir() + L"profile\\Application Data\\Mozilla\\Firefox\\Profiles\\x.default\\";
  WriteBytes(profile + L"cookies.txt", std::string(100, 'c'));
  WriteBytes(profile + L"cookies.sqlite", std::string(50, 'c'));
  FrmMain& m = Main();
  ExpectSummary();
  TestHost().popupAnswers.push_back(m.mnuPopup.Id());
  RightClick(m.chkCleanMozillaCookies);
  ASSERT_TRUE(summaryShown);
  EXPECT_EQ(m.mnuPopup.Tag, L"CleanMozillaCookies");
  EXPECT_EQ(m.mnuPopup.Caption(), L"Clean Cookies");
  const int removed = !Exists(profile + L"cookies.txt") + !Exists(profile + L"cookies.sqlite");
  EXPECT_GT(removed, 0);
  EXPECT_EQ(summaryFiles, std::to_wstring(removed));
}

// A key is matched exactly: one that names no category runs nothing and sets
// no flag, and the summary still shows the empty totals.
TEST_F(CategoryRunsTest, AKeyOfNoCategoryRunsNothing) {
  WriteBytes(Dir() + L"tmp\\a.tmp", "abc");
  FrmMain& m = Main();
  for (const wchar_t* key : {L"cleantempfiles", L"CleanTempFiles ", L""}) {
    SCOPED_TRACE(Narrow(key));
    summaryShown = false;
    ExpectSummaryWithFlags(m);
    m.mnuPopup.Tag = key;
    m.mnuPopup_Click();
    ASSERT_TRUE(summaryShown);
    EXPECT_EQ(flagsAtSummary, std::vector<int>(5, 0));
    EXPECT_EQ(summaryLog, L"\r\n" + std::wstring(67, L'-') + L"\r\nFiles Deleted:  0   Space Gained:  0 Bytes");
    EXPECT_TRUE(Exists(Dir() + L"tmp\\a.tmp"));
  }
}

// The keyboard opens the same menu: the context-menu key and Shift+F10 on the
// focused box, and a context-menu request without a mouse position.
TEST_F(CategoryRunsTest, TheKeyboardOpensTheFocusedBoxsMenu) {
  FrmMain& m = Main();
  struct Key {
    const char* what;
    std::function<void()> press;
  };
  const Key keys[] = {
      {"context-menu key", [] { PressKey(VK_APPS); }},
      {"Shift+F10", [] { PressKey(VK_F10, kShift); }},
      {"WM_CONTEXTMENU", [&m] { SendMessageW(m.chkTemp.hwnd(), WM_CONTEXTMENU, (WPARAM)m.chkTemp.hwnd(), -1); }},
  };
  for (const Key& key : keys) {
    SCOPED_TRACE(key.what);
    m.chkTemp.SetFocus();
    ASSERT_EQ(GetFocus(), m.chkTemp.hwnd());
    m.mnuPopup.Tag.clear();
    TestHost().popupAnswers.push_back(0);  // dismissed: nothing runs
    key.press();
    EXPECT_TRUE(TestHost().popupAnswers.empty()) << "no menu opened";
    EXPECT_EQ(m.mnuPopup.Tag, L"CleanTempFiles");
    EXPECT_EQ(m.mnuPopup.Caption(), L"Clean Temporary files");
    EXPECT_TRUE(TestHost().modalShown.empty());
    EXPECT_EQ(GetFocus(), m.chkTemp.hwnd());
  }
  // And chosen from the keyboard, it cleans.
  WriteBytes(Dir() + L"tmp\\a.tmp", "abc");
  ExpectSummary();
  TestHost().popupAnswers.push_back(m.mnuPopup.Id());
  PressKey(VK_APPS);
  EXPECT_TRUE(summaryShown);
  EXPECT_FALSE(Exists(Dir() + L"tmp\\a.tmp"));
  // A left click or a menu dismissed by the mouse runs nothing.
  SendMessageW(m.chkTemp.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(m.chkTemp.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  TestHost().popupAnswers.push_back(0);
  RightClick(m.chkTemp);
  EXPECT_TRUE(TestHost().popupAnswers.empty());
  EXPECT_EQ(TestHost().modalShown.size(), 1u);
}

// A stop during a single run: no summary, the status line emptied, Clean
// enabled, and the group flag that was set during the run cleared again.
TEST_F(CategoryRunsTest, AStoppedSingleRunClearsItsGroupFlag) {
  struct Case {
    const wchar_t* box;
    GroupFlag flag;
  } cases[] = {
      {L"chkTemp", GroupFlag::FoFi}, {L"chkUserDefinedFolders", GroupFlag::FoFi}, {L"chkPlugins", GroupFlag::PLG}};
  const std::wstring data = Dir() + L"data";
  for (int i = 0; i < 5; ++i) {
    WriteBytes(Dir() + L"tmp\\" + std::to_wstring(i) + L".tmp", "x");
    WriteBytes(data + L"\\" + std::to_wstring(i) + L".dat", "x");
  }
  WriteBytes(AppFile(L"UDFO.txt"), Narrow(data) + "\r\n" + Narrow(data) + "\r\n");
  EnablePlugin(data);
  FrmMain& m = Main();
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.box));
    std::vector<int> flagsAtStop;
    bool pressed = false;
    TestHost().onDoEvents = [&] {
      if (pressed) return;
      pressed = true;
      flagsAtStop = Flags(m);
      SendMessageW(m.cmdStop.hwnd(), BM_CLICK, 0, 0);  // the Stop button, as a click gives it
    };
    TestHost().popupAnswers.push_back(m.mnuPopup.Id());
    RightClick(*m.BoxByName(c.box));
    TestHost().onDoEvents = nullptr;
    ASSERT_TRUE(pressed) << "the category never yielded";
    EXPECT_EQ(flagsAtStop, FlagsWith(c.flag));
    EXPECT_TRUE(TestHost().modalShown.empty());
    EXPECT_EQ(Flags(m), std::vector<int>(5, 0));
    EXPECT_EQ(m.lblStatus.Caption(), L"");
    EXPECT_TRUE(m.cmdClean.Enabled());
    EXPECT_TRUE(m.mnuPlugins.Enabled());
    EXPECT_FALSE(State().run.RunInProgress);
  }
  // Some of the files were left by the stops.
  EXPECT_TRUE(Exists(Dir() + L"tmp\\4.tmp"));
}

// While any kind of run is in progress: no right-click menu, no second run
// of any kind, and the commands that reload the scan lists or process plug-ins
// are refused with a short message. The run itself goes on to its summary.
TEST_F(CategoryRunsTest, CommandsAreRefusedDuringEveryKindOfRun) {
  const std::wstring data = Dir() + L"data";
  for (int i = 0; i < 3; ++i) {
    WriteBytes(Dir() + L"tmp\\" + std::to_wstring(i) + L".tmp", "x");
    WriteBytes(data + L"\\" + std::to_wstring(i) + L".dat", "x");
  }
  EnablePlugin(data);
  FrmMain& m = Main();
  FrmPluginManager& manager = frmPluginManager();
  struct Run {
    const char* what;
    std::function<void()> start;
    bool summary;
  };
  const Run runs[] = {
      {"full run", [&] { SendMessageW(m.cmdClean.hwnd(), BM_CLICK, 0, 0); }, true},
      {"single run", [&] {
         TestHost().popupAnswers.push_back(m.mnuPopup.Id());
         RightClick(m.chkPlugins);
       }, true},
      {"Plugins > Process", [&] { m.mnuProcessPlugin_Click(); }, true},
      {"the manager's Process", [&] {
         manager.mnuSelectAll_Click();
         manager.mnuProcess_Click();
       }, false},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    m.chkTemp.Value(1);
    m.chkPlugins.Value(1);
    for (int i = 0; i < 3; ++i) WriteBytes(data + L"\\" + std::to_wstring(i) + L".dat", "x");
    TestHost().messages.clear();
    TestHost().modalShown.clear();
    bool tried = false;
    TestHost().onDoEvents = [&] {
      if (tried) return;
      tried = true;
      ASSERT_TRUE(State().run.RunInProgress);
      const size_t modalsBefore = TestHost().modalShown.size();
      // No menu opens (an unexpected popup fails the test) and the box keeps its value.
      const int value = m.chkTemp.Value();
      RightClick(m.chkTemp);
      EXPECT_EQ(m.chkTemp.Value(), value);
      SendMessageW(m.chkTemp.hwnd(), WM_CONTEXTMENU, (WPARAM)m.chkTemp.hwnd(), -1);
      // No second run of any kind.
      m.cmdClean_Click();
      m.mnuPopup.Tag = L"CleanTempFiles";
      m.mnuPopup_Click();
      m.mnuProcessPlugin_Click();
      // Refused with a word to the user.
      for (int i = 0; i < 3; ++i) TestHost().msgBoxAnswers.push_back(IDOK);
      m.mnuOptions_Click();
      m.mnuManagePlugin_Click();
      manager.mnuProcess_Click();
      EXPECT_EQ(TestHost().modalShown.size(), modalsBefore);
      EXPECT_TRUE(State().run.RunInProgress);
    };
    if (run.summary) ExpectSummary();
    run.start();
    TestHost().onDoEvents = nullptr;
    ASSERT_TRUE(tried) << "the run never yielded";
    ASSERT_EQ(TestHost().messages.size(), 3u);
    for (const ShownMessage& shown : TestHost().messages) EXPECT_EQ(shown.text, kRefusal);
    EXPECT_EQ(TestHost().modalShown.size(), run.summary ? 1u : 0u);
    EXPECT_FALSE(State().run.RunInProgress);
    EXPECT_EQ(Flags(m), std::vector<int>(5, 0));
  }
  // Idle again: the menu opens.
  TestHost().popupAnswers.push_back(0);
  RightClick(m.chkTemp);
  EXPECT_TRUE(TestHost().popupAnswers.empty());
}

// The auto-clean timer starts no run under a window shown modally over the
// main window (whose changes would meet the run half-way); it does once that
// window has closed.
TEST_F(CategoryRunsTest, AutoCleanWaitsWhileAWindowIsModalOverTheMain) {
  app_tests::WriteSettings(L"[General]\r\nAutoClean=1\r\nDuration=1\r\nHM=0\r\n");
  SYSTEMTIME t{2026, 3, 0, 5, 10, 0, 0, 0};
  SetNowForTest(t);
  FrmMain& m = Main();
  t.wMinute = 5;
  SetNowForTest(t);
  EnableWindow(m.hwnd(), FALSE);  // as a modal show leaves its owner
  m.tmrClean_Timer();
  EXPECT_TRUE(TestHost().modalShown.empty());
  EnableWindow(m.hwnd(), TRUE);
  ExpectSummary();
  m.tmrClean_Timer();
  EXPECT_TRUE(summaryShown);
}

// The master box ticks or clears the ten Folders-and-Files boxes once per
// click (never the empty-file and dead-shortcut boxes), and is ticked exactly
// when it has just ticked them.
TEST_F(CategoryRunsTest, MasterBoxTicksOrClearsItsTen) {
  struct Case {
    const char* what;
    int master;     // before the click
    int ticked;     // how many of the ten are ticked before
    int expectBox;  // each of the ten after
  } cases[] = {
      {"all ten ticked by hand, master clear", 0, 10, 0},
      {"none ticked, master clear", 0, 0, 1},
      {"some ticked, master ticked", 1, 4, 1},
      {"all ten ticked, master ticked", 1, 10, 0},
  };
  FrmMain& m = Main();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int r = 0; r < kCategoryCount; ++r) m.CategoryBox(r)->Value(r < c.ticked ? 1 : 0);
    m.chkEmptyFiles.Value(1);
    m.chkDeadShortcut.Value(0);
    m.chkSelectAllFolderFiles.Value(c.master);
    SendMessageW(m.chkSelectAllFolderFiles.hwnd(), BM_CLICK, 0, 0);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(m.CategoryBox(r)->Value(), c.expectBox) << r;
    EXPECT_EQ(m.chkSelectAllFolderFiles.Value(), c.expectBox);
    EXPECT_EQ(m.chkEmptyFiles.Value(), 1);
    EXPECT_EQ(m.chkDeadShortcut.Value(), 0);
    for (int r = 12; r < kCategoryCount; ++r) EXPECT_EQ(m.CategoryBox(r)->Value(), 0) << r;
  }
  // From all clear, one more click ticks the ten and the master.
  SendMessageW(m.chkSelectAllFolderFiles.hwnd(), BM_CLICK, 0, 0);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(m.CategoryBox(r)->Value(), 1) << r;
  EXPECT_EQ(m.chkSelectAllFolderFiles.Value(), 1);
}

// Each group label ticks its whole set unless all of it is ticked, in which
// case it clears it; it never touches another set or the master box.
TEST_F(CategoryRunsTest, GroupLabelsTickOrClearTheirSet) {
  struct Case {
    const char* what;
    ui::Label FrmMain::*label;
    int first, count;
  } cases[] = {
      {"Folders and Files", &FrmMain::lblFolderFiles, 0, 10},
      {"Miscellaneous", &FrmMain::lblMiscellaneous, 12, 6},
      {"Internet Explorer", &FrmMain::lblInternet, 18, 6},
      {"Firefox", &FrmMain::lblFirefox, 24, 6},
  };
  FrmMain& m = Main();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::Label& label = m.*c.label;
    EXPECT_EQ(label.ToolTipText(), L"Select All/None");
    auto click = [&] {
      SendMessageW(label.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
      SendMessageW(label.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    };
    auto inSet = [&](int r) { return r >= c.first && r < c.first + c.count; };
    // One box of the set clear (the last), everything else ticked: all get ticked.
    for (int r = 0; r < kCategoryCount; ++r) m.CategoryBox(r)->Value(r == c.first + c.count - 1 ? 0 : 1);
    m.chkSelectAllFolderFiles.Value(0);
    click();
    for (int r = 0; r < kCategoryCount; ++r) EXPECT_EQ(m.CategoryBox(r)->Value(), 1) << r;
    // All ticked: the set is cleared, the rest stays.
    click();
    for (int r = 0; r < kCategoryCount; ++r) EXPECT_EQ(m.CategoryBox(r)->Value(), inSet(r) ? 0 : 1) << r;
    EXPECT_EQ(m.chkSelectAllFolderFiles.Value(), 0);
  }
}

// The group labels and the tip read as links: the hand cursor over them.
TEST_F(CategoryRunsTest, LinkLabelsShowTheHandCursor) {
  FrmMain& m = Main();
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  for (ui::Label* l : {&m.lblFolderFiles, &m.lblMiscellaneous, &m.lblInternet, &m.lblFirefox, &m.lblTip}) {
    SCOPED_TRACE(Narrow(l->Name()));
    SetCursor(arrow);
    SendMessageW(l->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(GetCursor(), hand);
  }
  SetCursor(arrow);
  SendMessageW(m.chkTemp.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_NE(GetCursor(), hand);
}

// The stored index of the tip last shown: a number in range goes on from
// there, anything else starts at the first tip, and clicking the tip text
// goes round the tips.
TEST_F(CategoryRunsTest, TipsStartAfterTheStoredIndexOrAtTheFirst) {
  constexpr wchar_t kTipKey[] = L"Software\\swpr\\Settings";
  WriteBytes(AppFile(L"tips.txt"), "A\r\nB\r\nC\r\n");
  struct Case {
    const char* what;
    const wchar_t* stored;  // nullptr: no value
    const wchar_t* first;   // the tip shown at start
  } cases[] = {
      {"no stored index", nullptr, L"B"},
      {"stored 1", L"1", L"B"},
      {"stored 2", L"2", L"C"},
      {"stored the last", L"3", L"A"},
      {"past the tips", L"7", L"A"},
      {"zero", L"0", L"A"},
      {"not a number", L"two", L"A"},
      {"empty", L"", L"A"},
      {"a fraction", L"1.5", L"A"},
      {"the largest integer", L"2147483647", L"A"},
      {"just below it", L"2147483646", L"A"},
      {"beyond 32 bits", L"99999999999", L"A"},
      {"negative", L"-5", L"A"},
      {"below the smallest integer", L"-99999999999", L"A"},
      {"a long text", L"12345678901234567890123456789012345678901234567890123456789012345678901234567890", L"A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kTipKey, L"Last Tip");
    if (c.stored) RegistrySandbox::SetString(HKEY_CURRENT_USER, kTipKey, L"Last Tip", c.stored);
    FrmMain& m = StartMain();
    EXPECT_EQ(m.lblTip.Caption(), c.first);
    ui::FormInstance<FrmMain>::Release();
  }
  // Clicks on the tip text go round, and closing stores the one on screen.
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kTipKey, L"Last Tip");
  FrmMain& m = StartMain();
  std::wstring seen;
  for (int i = 0; i < 4; ++i) {
    SendMessageW(m.lblTip.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(m.lblTip.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    seen += m.lblTip.Caption();
  }
  EXPECT_EQ(seen, L"CABC");
  m.Unload();
  wchar_t stored[32] = {};
  DWORD size = sizeof stored;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kTipKey, L"Last Tip", RRF_RT_REG_SZ, nullptr, stored, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(stored, L"3");
}

}  // namespace
