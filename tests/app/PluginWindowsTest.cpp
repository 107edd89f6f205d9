// The plug-ins manager, the plug-in editor and the numbered-name generator as
// real hidden windows.
#include <algorithm>
#include <deque>
#include <functional>

#include "AppTestSupport.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"
#include "plugins/FrmKeygen.h"
#include "plugins/FrmPlugin.h"
#include "plugins/FrmPluginManager.h"
#include "plugins/PluginFile.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

// The scripted host, plus answers for the input box.
class InputHost final : public testing_support::ForwardingHost {
 public:
  // Answers are taken front to back, one per InputBox call; an entry equal to "\x18" makes the
  // call report cancelled and return an empty string.
  std::deque<std::wstring> answers;  // "\x18" stands for Cancel
  // When set, the queued answers are ignored and each call goes to an actual input box window that
  // a test must answer itself.
  bool realInputBox = false;          // the real host's own input box answers
  std::wstring InputBox(const std::wstring& prompt, const std::wstring& title, const std::wstring& preset,
                        bool& cancelled) override {
    if (realInputBox) {
      // The host is cleared for this one call so that ui::Host() does not lead back into this
      // override, then set to this object again at once.
      ui::SetHost(nullptr);
      std::wstring typed = ui::Host().InputBox(prompt, title, preset, cancelled);
      ui::SetHost(this);
      return typed;
    }
    // With no scripted answer left, the call falls through to the shared test host, so tests that
    // queue nothing get that host's own answer.
    if (answers.empty()) return TestHost().InputBox(prompt, title, preset, cancelled);
    std::wstring a = answers.front();
    answers.pop_front();
    // cancelled is written on every scripted answer, so a true left in the caller's variable never
    // survives a normal answer.
    cancelled = a == L"\x18";
    return cancelled ? L"" : a;
  }
};

class PluginWindowsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Set after the base SetUp runs; TearDown puts TestHost() back before the base TearDown, so
    // this fixture's host does not outlive the test.
    ui::SetHost(&host);
  }
  void TearDown() override {
    // Each form singleton is released so the next test gets newly created windows.
    ui::FormInstance<FrmKeygen>::Release();
    ui::FormInstance<FrmPlugin>::Release();
    ui::FormInstance<FrmPluginManager>::Release();
    ui::SetHost(&TestHost());
    MainWindowTest::TearDown();
  }
  // The returned folder ends in a separator: names are appended to it directly, and the last
  // character is cut off further down to name the folder itself.
  std::wstring Plugins() { return plugins::PluginsFolder(); }
  // A plug-in that collects every file of `folder`.
  void WritePlugin(const std::wstring& name, const std::wstring& folder, const std::wstring& description = L"d") {
    MakeDirs(Plugins());
    // The model is the description, one file entry {"No", "No", folder\*.*}, and two empty lists.
    ASSERT_TRUE(plugins::SavePlugin(Plugins() + name, {description, {{L"No", L"No", folder + L"\\*.*"}}, {}, {}}));
  }
  // Each row becomes "+" or "-" for its tick, the file name, "|" and the second column; for
  // example ticked b.spg with description Second gives "+b.spg|Second".
  std::vector<std::wstring> Rows(FrmPluginManager& m) {
    std::vector<std::wstring> out;
    for (int i = 0; i < m.lstvPlugin.ListItems.Count(); ++i)
      out.push_back((m.lstvPlugin.Checked(i) ? L"+" : L"-") + m.lstvPlugin.Text(i) + L"|" + m.lstvPlugin.SubItem(i, 1));
    return out;
  }
  InputHost host;
};

TEST_F(PluginWindowsTest, TheListLoadsSortedWithoutBrokenOrStrayLinesAndSavesOnClose) {
  WritePlugin(L"b.spg", Dir() + L"x");
  WritePlugin(L"a.spg", Dir() + L"x");
  WritePlugin(L"c.spg", Dir() + L"x");
  ASSERT_TRUE(plugins::SavePlugin(AppFile(L"outside.spg"), {}));
  // Each plg.txt line is tick, file name and description split by "\x01" and ended by CRLF. The
  // blank line, the line with no separator, the missing gone.spg and ..\outside.spg, which leaves
  // the Plugins folder, are all expected to be dropped.
  WriteBytes(AppFile(L"plg.txt"),
             "1\x01" "c.spg\x01" "Third\r\n"
             "\r\nno separator\r\n"
             "0\x01" "a.spg\x01" "First\r\n"
             "1\x01gone.spg\x01Missing\r\n"
             "1\x01..\\outside.spg\x01" "Outside\r\n"
             "1\x01" "b.spg\x01" "Second\r\n");
  FrmPluginManager& m = frmPluginManager();
  // Rows come back sorted by name, not in file order: c.spg was first in plg.txt but lists last,
  // and the 0 on a.spg shows as an unticked "-".
  EXPECT_EQ(Rows(m), (std::vector<std::wstring>{L"-a.spg|First", L"+b.spg|Second", L"+c.spg|Third"}));
  EXPECT_EQ(m.lblStatus.Caption(), L"3 plugin(s) listed");
  EXPECT_EQ(m.Caption(), L"Plugins Manager");
  // With nothing highlighted the commands on highlighted rows are off.
  m.mnuFile_Click();
  // The menu click handlers are where item states are refreshed, so calling them stands for
  // opening the menus.
  m.mnuView_Click();
  EXPECT_FALSE(m.mnuEdit.Enabled());
  EXPECT_FALSE(m.mnuDelete.Enabled());
  EXPECT_FALSE(m.mnuProcess.Enabled());
  EXPECT_FALSE(m.mnuDeselectAll.Enabled());
  m.lstvPlugin.Selected(1, true);
  m.mnuFile_Click();
  EXPECT_TRUE(m.mnuProcess.Enabled());
  // The first header click sorts descending.
  m.lstvPlugin_ColumnClick(0);
  // The first click gives descending order, so c.spg moves to the top.
  EXPECT_EQ(m.lstvPlugin.Text(0), L"c.spg");
  m.mnuUncheckAll_Click();
  // Closing writes plg.txt back in display order, every tick 0 after Uncheck All, and without the
  // lines dropped at load.
  m.mnuExit_Click();
  EXPECT_EQ(ReadBytes(AppFile(L"plg.txt")),
            "0\x01" "c.spg\x01" "Third\r\n0\x01" "b.spg\x01" "Second\r\n0\x01" "a.spg\x01" "First\r\n");
}

TEST_F(PluginWindowsTest, AListThatCannotBeReadIsLeftAsItIsWhenTheWindowCloses) {
  WritePlugin(L"a.spg", Dir() + L"x");
  const std::string kList = "1\x01" "a.spg\x01" "First\r\n";
  WriteBytes(AppFile(L"plg.txt"), kList);
  // Share mode 0 keeps the manager from reading the list while this handle is open; the handle is
  // closed once the manager has loaded, so writing at Exit would be possible.
  HANDLE held = CreateFileW(AppFile(L"plg.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  FrmPluginManager& m = frmPluginManager();
  CloseHandle(held);
  EXPECT_TRUE(Rows(m).empty());
  TestHost().msgBoxAnswers.push_back(IDOK);
  m.mnuExit_Click();
  // One message is shown in all, and it says the list could not be read.
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_NE(TestHost().messages[0].text.find(L"could not be read"), std::wstring::npos);
  // The file keeps its original bytes, so the empty list left by a failed read never replaces the
  // saved one.
  EXPECT_EQ(ReadBytes(AppFile(L"plg.txt")), kList);
}

TEST_F(PluginWindowsTest, OpeningAMenuFollowsTheSelectionAndTheListFollowsTheWindowSize) {
  WritePlugin(L"a.spg", Dir() + L"x");
  WriteBytes(AppFile(L"plg.txt"), "1\x01" "a.spg\x01\r\n");
  FrmPluginManager& m = frmPluginManager();
  m.lstvPlugin.Selected(0, true);
  // WM_INITMENUPOPUP for the first top-level menu is sent to the window, so the enabling runs
  // through the real message path rather than a click handler.
  SendMessageW(m.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(GetMenu(m.hwnd()), 0)), 0);
  EXPECT_TRUE(m.mnuEdit.Enabled());
  EXPECT_TRUE(m.mnuDeselectAll.Enabled());
  // Deselect All clears the highlight; the next popup turns Edit and Deselect All off again.
  m.mnuDeselectAll_Click();
  SendMessageW(m.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(GetMenu(m.hwnd()), 0)), 0);
  EXPECT_FALSE(m.mnuEdit.Enabled());
  EXPECT_FALSE(m.mnuDeselectAll.Enabled());

  RECT r;
  GetWindowRect(m.hwnd(), &r);
  const int listWidth = m.lstvPlugin.Width(), closeLeft = m.cmdClose.Left();
  // The window grows by 200 by 100 pixels with position and z order kept; the list must widen and
  // Close move right, so both follow the window size.
  SetWindowPos(m.hwnd(), nullptr, 0, 0, r.right - r.left + 200, r.bottom - r.top + 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_GT(m.lstvPlugin.Width(), listWidth);
  EXPECT_GT(m.cmdClose.Left(), closeLeft);
}

TEST_F(PluginWindowsTest, ProcessHighlightedShowsTheTotalsInTheStatusLine) {
  const std::wstring one = Dir() + L"one", two = Dir() + L"two", three = Dir() + L"three";
  // Sizes: one holds 500 + 500 + 24 = 1024 bytes, two holds 256 + 256 = 512 bytes, three holds 1
  // byte.
  WriteBytes(one + L"\\1", std::string(500, 'x'));
  WriteBytes(one + L"\\2", std::string(500, 'x'));
  WriteBytes(one + L"\\3", std::string(24, 'x'));
  WriteBytes(two + L"\\4", std::string(256, 'x'));
  WriteBytes(two + L"\\5", std::string(256, 'x'));
  WriteBytes(three + L"\\6", "x");
  WritePlugin(L"one.spg", one);
  WritePlugin(L"two.spg", two);
  WritePlugin(L"three.spg", three);
  // one and three are ticked, two is not.
  WriteBytes(AppFile(L"plg.txt"), "1\x01one.spg\x01\r\n0\x01two.spg\x01\r\n1\x01three.spg\x01\r\n");
  StartMain();
  FrmPluginManager& m = frmPluginManager();
  // Rows are looked up by name because the list is sorted; one and two are highlighted, three is
  // only ticked.
  m.lstvPlugin.Selected(m.RowOf(L"one.spg"), true);
  m.lstvPlugin.Selected(m.RowOf(L"two.spg"), true);  // highlighted, though not ticked
  // A stop flag already set must not stop this processing: every file of the highlighted plug-ins
  // is still deleted.
  State().found.StopRequested = true;
  m.mnuProcess_Click();
  // Only highlighted rows count, ticks do not: 3 + 2 = 5 files and 1024 + 512 = 1536 bytes, shown
  // as 1.5 KB, while three's file stays.
  EXPECT_EQ(m.lblStatus.Caption(), L"Processed selected plugin(s) Total Files Deleted:  5  none none  1.5  KB");
  EXPECT_FALSE(Exists(one + L"\\1"));
  EXPECT_FALSE(Exists(two + L"\\5"));
  EXPECT_TRUE(Exists(three + L"\\6"));
  // The run flag is clear again afterwards, and no summary window comes up.
  EXPECT_FALSE(State().run.RunInProgress);
  EXPECT_TRUE(TestHost().modalShown.empty());  // no summary
}

TEST_F(PluginWindowsTest, ProcessIsRefusedWhileARunIsInProgress) {
  const std::wstring one = Dir() + L"one";
  WriteBytes(one + L"\\1", "x");
  WritePlugin(L"one.spg", one);
  WriteBytes(AppFile(L"plg.txt"), "1\x01one.spg\x01\r\n");
  StartMain();
  FrmPluginManager& m = frmPluginManager();
  m.mnuSelectAll_Click();
  // A run marked as in progress makes Process refuse; the queued IDOK answers the one message that
  // explains why.
  State().run.RunInProgress = true;
  State().found.StopRequested = true;
  TestHost().msgBoxAnswers.push_back(IDOK);  // the user is told why
  m.mnuProcess_Click();
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text,
            L"A cleanup is in progress. Wait until it has ended (or press Stop), then try again.");
  EXPECT_TRUE(Exists(one + L"\\1"));
  EXPECT_TRUE(State().found.StopRequested);  // the run's stop flag is untouched
  EXPECT_EQ(m.lblStatus.Caption(), L"1 plugin(s) listed");
  // Set by hand above, so the test clears it by hand.
  State().run.RunInProgress = false;
}

TEST_F(PluginWindowsTest, DeleteHighlightedRemovesRowsAndFilesAfterTheQuestion) {
  for (const wchar_t* n : {L"a.spg", L"b.spg", L"c.spg"}) WritePlugin(n, Dir() + L"x");
  WriteBytes(AppFile(L"plg.txt"), "1\x01" "a.spg\x01\r\n1\x01" "b.spg\x01\r\n1\x01" "c.spg\x01\r\n");
  FrmPluginManager& m = frmPluginManager();
  m.lstvPlugin.Selected(0, true);
  m.lstvPlugin.Selected(2, true);
  // IDNO to the question leaves all three rows; IDYES then removes highlighted rows 0 and 2 along
  // with their files.
  TestHost().msgBoxAnswers.push_back(IDNO);
  m.mnuDelete_Click();
  EXPECT_EQ(m.lstvPlugin.ListItems.Count(), 3);
  TestHost().msgBoxAnswers.push_back(IDYES);
  m.mnuDelete_Click();
  EXPECT_EQ(TestHost().messages.back().text, L"Are you sure you want to delete selected Plugin(s)?");
  // b.spg keeps its tick and has an empty description, since plg.txt gave none.
  EXPECT_EQ(Rows(m), std::vector<std::wstring>{L"+b.spg|"});
  EXPECT_FALSE(Exists(Plugins() + L"a.spg"));
  EXPECT_TRUE(Exists(Plugins() + L"b.spg"));
  EXPECT_FALSE(Exists(Plugins() + L"c.spg"));
  EXPECT_EQ(m.lblStatus.Caption(), L"1 plugin(s) listed");
}

TEST_F(PluginWindowsTest, AddTakesOnlyPluginsOfThePluginsFolder) {
  MakeDirs(Plugins());
  WriteBytes(Plugins() + L"good.spg", "F\x01Yes\x01No\x01" "D:\\Logs\\*.log\r\n");
  WriteBytes(Plugins() + L"bad.spg", "F\x01No\x01No\x01" "C:\\x\\*.*\r\n");
  WriteBytes(Dir() + L"elsewhere.spg", "D\x01x\r\n");
  FrmPluginManager& m = frmPluginManager();
  // Queues a scripted open dialog that checks the filter and returns `path` as the chosen file.
  auto choose = [&](const std::wstring& path) {
    TestHost().openDialogs.push_back([path](ui::FileDialogRequest& r) {
      EXPECT_EQ(r.filter, L"Sweepora plugins ( *.spg )|*.spg");
      r.fileName = path;
      return true;
    });
  };
  // A plug-in outside the Plugins folder is refused with a message naming that folder.
  choose(Dir() + L"elsewhere.spg");
  TestHost().msgBoxAnswers.push_back(IDOK);
  m.mnuAdd_Click();
  EXPECT_EQ(TestHost().messages.back().text, L"The plugin should be in Plugin Folder\r\n" + Plugins());
  choose(Plugins() + L"bad.spg");
  TestHost().msgBoxAnswers.push_back(IDOK);
  m.mnuAdd_Click();
  EXPECT_EQ(TestHost().messages.back().text, L"There was an error in loading the Plugin.");
  choose(Plugins() + L"good.spg");  // a "D" in the folder name is enough
  m.mnuAdd_Click();
  EXPECT_EQ(Rows(m), std::vector<std::wstring>{L"+good.spg|Yes"});
}

TEST_F(PluginWindowsTest, SavingANewPluginWritesItAndListsIt) {
  MakeDirs(Plugins());
  FrmPluginManager& m = frmPluginManager();
  // The script runs while mnuCreate_Click shows the editor modally, so all the steps inside happen
  // with the editor open.
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& e = dynamic_cast<FrmPlugin&>(f);
    EXPECT_EQ(e.Caption(), L"PluginsNoName");
    EXPECT_TRUE(e.IsNewPlugin);
    e.txtDescription.Text(L"Logs of my app");
    e.txtFilePath.Text(L"C:\\Temp");
    e.txtFileExt.Text(L"*.log");
    e.chkFileRecurse.Click();
    e.chkFileDeletesubFolders.Value(1);
    e.cmdFilesAdd_Click();
    // Recurse ticked and the subfolders box set give a file row whose flags are Yes then No, as
    // the saved F line shows; Add leaves the subfolders box at 0.
    EXPECT_EQ(e.chkFileDeletesubFolders.Value(), 0);
    e.optCurrentUser.Click();
    e.optEntireSubkey.Click();
    // A subkey of only a backslash names no subkey.
    e.txtRegistrySubkey.Text(L"\\");
    TestHost().msgBoxAnswers.push_back(IDOK);
    e.cmdRegistryAdd_Click();  // names no subkey: refused
    EXPECT_EQ(TestHost().messages.back().text, L"Please enter a subkey");
    e.txtRegistrySubkey.Text(L"Software\\App");
    e.cmdRegistryAdd_Click();
    // A cancelled name saves nothing and the plug-in stays new.
    host.answers.push_back(L"\x18");  // cancelled: nothing happens
    e.cmdSave_Click();
    EXPECT_TRUE(e.IsNewPlugin);
    // A name with ".." that would leave the Plugins folder is refused with a message, and no file
    // appears in the program folder.
    host.answers.push_back(L"..\\Escape");
    TestHost().msgBoxAnswers.push_back(IDOK);
    e.cmdSave_Click();
    EXPECT_TRUE(e.IsNewPlugin);
    EXPECT_FALSE(Exists(AppPath() + L"\\Escape.spg"));
    host.answers.push_back(L"Logs");
    // Saved as Logs.spg; the editor is no longer new and its caption names the file.
    e.cmdSave_Click();
    EXPECT_FALSE(e.IsNewPlugin);
    EXPECT_EQ(e.Caption(), L"Plugin: Logs.spg");
  });
  m.mnuCreate_Click();
  // Saved layout: a D line with the description, F lines with two flags and path joined with
  // extension, R lines with two flags, root plus subkey and value (empty here); fields are split
  // by "\x01" and lines ended by CRLF.
  EXPECT_EQ(ReadBytes(Plugins() + L"Logs.spg"),
            "D\x01Logs of my app\r\n"
            "F\x01Yes\x01No\x01" "C:\\Temp\\*.log\r\n"
            "R\x01Yes\x01No\x01HKEY_CURRENT_USER\\Software\\App\x01\r\n");
  EXPECT_EQ(Rows(m), std::vector<std::wstring>{L"+Logs.spg|Logs of my app"});
  // After a save the status reads "plug-in(s)", not the "plugin(s)" shown after a load.
  EXPECT_EQ(m.lblStatus.Caption(), L"1 plug-in(s) listed");
}

TEST_F(PluginWindowsTest, ANewPluginIsNamedInTheRealInputBox) {
  MakeDirs(Plugins());
  FrmPluginManager& m = frmPluginManager();
  // The name prompt goes to an actual input box, which the WindowAnswerer below fills in.
  host.realInputBox = true;
  std::wstring prompt;
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& e = dynamic_cast<FrmPlugin&>(f);
    e.Show();
    // The owner of the input box is checked later, so the editor is put in front as it would be
    // after a modal show.
    SetForegroundWindow(e.hwnd());  // as the real host's modal show leaves it
    e.txtDescription.Text(L"typed name");
    // A person types the name into the box and presses Enter.
    WindowAnswerer person(L"SweeporaForm", ui::kAppTitle, [&](const ProbedWindow& w) {
      wchar_t text[128] = {};
      // The prompt is read from the box's Static child before "Typed" and Enter are posted to the
      // focused control.
      GetWindowTextW(FindWindowExW(w.window, nullptr, L"Static", nullptr), text, 128);
      prompt = text;
      PostText(w.focus, L"Typed");
      PostKey(w.focus, VK_RETURN);
    });
    e.cmdSave_Click();
    ASSERT_TRUE(person.Join()) << "no input box was shown";
    // The input box belongs to the editor window, not to the manager.
    EXPECT_EQ(person.Probe().owner, e.hwnd());
    EXPECT_FALSE(e.IsNewPlugin);
    EXPECT_EQ(e.Caption(), L"Plugin: Typed.spg");
  });
  m.mnuCreate_Click();
  EXPECT_EQ(prompt, L"Please enter filename for the plugin");
  EXPECT_EQ(plugins::LoadPlugin(Plugins() + L"Typed.spg").description, L"typed name");
  EXPECT_EQ(Rows(m), std::vector<std::wstring>{L"+Typed.spg|typed name"});
}

TEST_F(PluginWindowsTest, CloseAsksBeforeUnsavedWorkIsDropped) {
  MakeDirs(Plugins());
  // Each case sets whether the description is edited, how the close is tried, the answers to the
  // save question and the input box, and the expected result.
  struct Case {
    const char* what;
    bool change;
    bool byEsc;               // Esc instead of a click on Close
    std::vector<int> asked;   // answers to the question (none: no question)
    const wchar_t* name;      // the input box's answer after Yes ("\x18": cancelled)
    bool closed;
    bool saved;
  };
  const Case cases[] = {
      {"nothing changed", false, false, {}, nullptr, true, false},
      {"Cancel keeps the window", true, false, {IDCANCEL}, nullptr, false, false},
      {"No drops the work", true, false, {IDNO}, nullptr, true, false},
      {"Yes saves, then closes", true, false, {IDYES}, L"Kept", true, true},
      {"Yes with no name keeps the window", true, false, {IDYES}, L"\x18", false, false},
      {"Esc asks as Close does", true, true, {IDNO}, nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept.spg is removed first so `saved` reflects only this case.
    DeleteFileW((Plugins() + L"Kept.spg").c_str());
    FrmPluginManager& m = frmPluginManager();
    // Cleared so that the message count checks only this case's question.
    TestHost().messages.clear();
    TestHost().modalScript.push_back([&](ui::Form& f) {
      auto& e = dynamic_cast<FrmPlugin&>(f);
      e.Show();
      if (c.change) e.txtDescription.Text(L"unsaved");
      // Answers are queued before the close is tried, since the question and the input box both
      // come up inside that call.
      for (int a : c.asked) TestHost().msgBoxAnswers.push_back(a);
      if (c.name) host.answers.push_back(c.name);
      if (c.byEsc) {
        e.txtDescription.SetFocus();
        PressKey(VK_ESCAPE);
      } else {
        e.cmdClose_Click();
      }
      EXPECT_EQ(!e.IsLoaded(), c.closed);
      // An unchanged editor closes with no question; every changed one asks exactly once, with
      // Yes, No and Cancel and a question icon, and a cancelled name adds no message.
      ASSERT_EQ(TestHost().messages.size(), c.asked.size());
      if (!c.asked.empty()) {
        EXPECT_EQ(TestHost().messages[0].text,
                  L"This plugin has changes that are not saved. Save them before closing?");
        EXPECT_EQ(TestHost().messages[0].flags, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
      }
    });
    m.mnuCreate_Click();
    EXPECT_EQ(Exists(Plugins() + L"Kept.spg"), c.saved);
    // The editor is released after each case so the next one starts from a fresh form.
    ui::FormInstance<FrmPlugin>::Release();
  }
}

TEST_F(PluginWindowsTest, EachGroupOfOptionsIsOneTabStopWhoseArrowsChoose) {
  FrmPlugin& e = frmPlugin();
  e.Show();
  SetForegroundWindow(e.hwnd());
  // Page 1 holds the registry option buttons, which must be visible to take focus.
  e.ShowPage(1);
  plugins::OptionButton* const roots[] = {&e.optLocalMachine, &e.optClassesRoot, &e.optUsers, &e.optPerformanceData,
                                          &e.optCurrentUser, &e.optCurrentConfig, &e.optDynData};
  plugins::OptionButton* const methods[] = {&e.optEntireSubkey, &e.optDeleteValue};
  // Returns the buttons of a group that carry WS_TABSTOP; each group must have exactly one, the
  // chosen button.
  auto stops = [](auto& group) {
    std::vector<plugins::OptionButton*> out;
    for (plugins::OptionButton* o : group)
      if (GetWindowLongPtrW(o->hwnd(), GWL_STYLE) & WS_TABSTOP) out.push_back(o);
    return out;
  };
  EXPECT_EQ(stops(roots), std::vector<plugins::OptionButton*>{&e.optLocalMachine});
  EXPECT_EQ(stops(methods), std::vector<plugins::OptionButton*>{&e.optDeleteValue});
  struct Step {
    plugins::OptionButton* from;
    UINT key;
    plugins::OptionButton* chosen;
  };
  // Arrows move focus and choice inside one group, wrap from first to last, and in the methods
  // group pass over the check box between its two buttons.
  const Step steps[] = {
      {&e.optLocalMachine, VK_DOWN, &e.optClassesRoot},
      {&e.optClassesRoot, VK_UP, &e.optLocalMachine},
      {&e.optLocalMachine, VK_UP, &e.optDynData},  // round the end
      {&e.optDeleteValue, VK_UP, &e.optEntireSubkey},  // past the check box between them
      {&e.optEntireSubkey, VK_RIGHT, &e.optDeleteValue},
  };
  for (const Step& s : steps) {
    s.from->SetFocus();
    PressKey(s.key);
    EXPECT_EQ(GetFocus(), s.chosen->hwnd()) << Narrow(s.chosen->Name());
    EXPECT_TRUE(s.chosen->Value()) << Narrow(s.chosen->Name());
    const bool isRoot = std::find(std::begin(roots), std::end(roots), s.chosen) != std::end(roots);
    // After each step the tab stop has moved to the newly chosen button alone.
    EXPECT_EQ(isRoot ? stops(roots) : stops(methods), std::vector<plugins::OptionButton*>{s.chosen});
  }
  // The last root chosen was Dyn Data, in the third step, and getRoot gives its key name with a
  // trailing backslash.
  EXPECT_EQ(e.getRoot(), L"HKEY_DYN_DATA\\");
}

// A fresh program folder has no Plugins folder: the first Save makes it. A
// Plugins name that is a file or a link to another folder is never written
// through; the plug-in is not listed and the message says why.
TEST_F(PluginWindowsTest, ANewPluginMakesThePluginsFolderButNeverWritesThroughAFileOrLink) {
  // Target of the link case; nothing may ever be written into it.
  const std::wstring elsewhere = Dir() + L"elsewhere";
  MakeDirs(elsewhere);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const wchar_t* reason;  // empty: saved
  };
  // Dropping the trailing separator gives the folder path itself, which a case can then make into
  // a file or a link.
  const std::wstring folder = Plugins().substr(0, Plugins().size() - 1);
  // An empty reason means Save must succeed; otherwise Save must fail with a message that contains
  // the reason.
  const Case cases[] = {
      {"no Plugins folder", [] {}, L""},
      {"a file named Plugins", [&] { WriteBytes(folder, "x"); }, L"is a file, not a folder"},
      {"a link named Plugins", [&] { ASSERT_TRUE(MakeLink(folder, elsewhere, true)); }, L"is a link to another place"},
  };
  // A link is removed as a link so the folder it points to is left alone; anything else is deleted
  // as a tree.
  auto clear = [&] {
    if (IsReparsePoint(folder))
      RemoveLink(folder);
    else
      RemoveTree(folder);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    ASSERT_FALSE(Exists(folder));
    c.arrange();
    FrmPluginManager& m = frmPluginManager();
    TestHost().modalScript.push_back([&](ui::Form& f) {
      auto& e = dynamic_cast<FrmPlugin&>(f);
      e.txtDescription.Text(L"Logs");
      host.answers.push_back(L"Logs");
      // Only failing cases show a message, so only they get an IDOK.
      if (*c.reason) TestHost().msgBoxAnswers.push_back(IDOK);
      e.cmdSave_Click();
      // A failed save leaves the plug-in new.
      EXPECT_EQ(e.IsNewPlugin, *c.reason != 0);
      if (*c.reason) {
        const std::wstring said = TestHost().messages.back().text;
        // rfind from position 0 tests a prefix: the message must start with the full target path
        // and a colon.
        EXPECT_EQ(said.rfind(L"The plugin could not be saved to " + Plugins() + L"Logs.spg: ", 0), 0u) << Narrow(said);
        EXPECT_NE(said.find(c.reason), std::wstring::npos) << Narrow(said);
      }
    });
    m.mnuCreate_Click();
    EXPECT_EQ(m.lstvPlugin.ListItems.Count(), *c.reason ? 0 : 1);
    EXPECT_EQ(Exists(Plugins() + L"Logs.spg"), *c.reason == 0);
    // The link is never followed, so the linked folder gets no plug-in.
    EXPECT_FALSE(Exists(elsewhere + L"\\Logs.spg"));
    // Released so the next case's manager starts from a newly loaded list.
    ui::FormInstance<FrmPluginManager>::Release();
  }
  // Leaves no Plugins file or link behind for later tests.
  clear();
}

TEST_F(PluginWindowsTest, OverwriteQuestionAndEditingAnExistingPlugin) {
  WritePlugin(L"Logs.spg", L"C:\\Old", L"old");
  WriteBytes(AppFile(L"plg.txt"), "1\x01Logs.spg\x01old\r\n");
  FrmPluginManager& m = frmPluginManager();
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& e = dynamic_cast<FrmPlugin&>(f);
    // Logs.spg already exists; answering No to the overwrite question keeps the old file and
    // leaves the editor new.
    host.answers.push_back(L"Logs");
    TestHost().msgBoxAnswers.push_back(IDNO);
    e.cmdSave_Click();
    EXPECT_EQ(TestHost().messages.back().text, L"This plugin already exists. Overwrite?");
    EXPECT_TRUE(e.IsNewPlugin);
  });
  m.mnuCreate_Click();
  EXPECT_EQ(plugins::LoadPlugin(Plugins() + L"Logs.spg").description, L"old");
  // Edit opens the highlighted plug-in with the caption "Plugins" and its fields filled from the
  // file; Save writes back to Logs.spg and the row takes the new description.
  m.lstvPlugin.Selected(0, true);
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& e = dynamic_cast<FrmPlugin&>(f);
    EXPECT_EQ(e.Caption(), L"Plugins");
    EXPECT_EQ(e.txtDescription.Text(), L"old");
    ASSERT_EQ(e.lstvFiles.ListItems.Count(), 1);
    EXPECT_EQ(e.lstvFiles.SubItem(0, 2), L"C:\\Old\\*.*");
    e.txtDescription.Text(L"new");
    e.cmdSave_Click();
  });
  m.mnuEdit_Click();
  EXPECT_EQ(plugins::LoadPlugin(Plugins() + L"Logs.spg").description, L"new");
  EXPECT_EQ(Rows(m), std::vector<std::wstring>{L"+Logs.spg|new"});
}

TEST_F(PluginWindowsTest, TheSecondWayPicksOneFileFromTheFolderLists) {
  const std::wstring root = Dir() + L"pick\\";
  WriteBytes(root + L"b.log", "x");
  WriteBytes(root + L"a.txt", "x");
  MakeDirs(root + L"empty");
  FrmPlugin& e = frmPlugin();
  // The drive list is filled as soon as the form exists.
  EXPECT_GT(e.drvFileAlternate.ListCount(), 0);
  // root holds ".." and "empty" as folders and the two files.
  e.OpenAlternateFolder(root);
  ASSERT_EQ(e.dirFileAlternate.ListCount(), 2);  // "..", "empty"
  EXPECT_EQ(e.flFileAlternate.ListCount(), 2);
  TestHost().msgBoxAnswers.push_back(IDOK);
  // With no file chosen, Add asks for one.
  e.cmdFileAddAlternate_Click();
  EXPECT_EQ(TestHost().messages.back().text, L"Please select a file to add.");
  // Index 1 is b.log, as the added path shows, so a.txt is at index 0.
  e.flFileAlternate.ListIndex(1);
  e.chkFileRecurse.Value(1);
  e.cmdFileAddAlternate_Click();
  ASSERT_EQ(e.lstvFiles.ListItems.Count(), 1);
  // The row's first column is "Yes", taken from the Recurse box.
  EXPECT_EQ(e.lstvFiles.Text(0), L"Yes");
  EXPECT_EQ(e.lstvFiles.SubItem(0, 2), root + L"b.log");
  e.dirFileAlternate.ListIndex(1);
  // The chosen subfolder is empty, so the next Add finds nothing to add.
  e.dirFileAlternate_Change();  // the file list shows the chosen folder
  EXPECT_EQ(e.AlternateFolder(), root + L"empty\\");
  TestHost().msgBoxAnswers.push_back(IDOK);
  e.cmdFileAddAlternate_Click();
  EXPECT_EQ(TestHost().messages.back().text, L"No files to add");
  e.dirFileAlternate.ListIndex(0);
  // The result is Dir(), the parent of pick, not of empty: the folder list still shows pick's
  // entries, whose ".." leads up from pick.
  e.dirFileAlternate_DblClick();  // ".." goes up
  EXPECT_EQ(e.AlternateFolder(), Dir());
  e.Unload();
}

TEST_F(PluginWindowsTest, TheEditorsListsFollowTheWindowSize) {
  FrmPlugin& e = frmPlugin();
  RECT r;
  GetWindowRect(e.hwnd(), &r);
  const int registryW = e.lstvRegistry.Width(), iniH = e.lstvINI.Height(), saveLeft = e.cmdSave.Left();
  // Growing by 150 by 120 widens the registry list, deepens the INI list and moves Save to the
  // right.
  SetWindowPos(e.hwnd(), nullptr, 0, 0, r.right - r.left + 150, r.bottom - r.top + 120, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_GT(e.lstvRegistry.Width(), registryW);
  EXPECT_GT(e.lstvINI.Height(), iniH);
  EXPECT_GT(e.cmdSave.Left(), saveLeft);
  // Never smaller than its design size.
  SetWindowPos(e.hwnd(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  // A 100 by 100 request is held at a width of at least 9000 twips in pixels.
  GetWindowRect(e.hwnd(), &r);
  EXPECT_GE(r.right - r.left, ui::TwipsToPixelsX(9000));
  e.Unload();
}

TEST_F(PluginWindowsTest, GeneratorAddsNumberedRowsToTheEditor) {
  FrmPlugin& e = frmPlugin();
  e.optCurrentUser.Click();
  // The root ends in a backslash so the subkey can be appended straight after it.
  EXPECT_EQ(e.getRoot(), L"HKEY_CURRENT_USER\\");
  e.txtRegistrySubkey.Text(L"App\\File");
  e.txtRegistryValue.Text(L"v");
  TestHost().modalScript.push_back([](ui::Form& f) {
    auto& k = dynamic_cast<FrmKeygen&>(f);
    EXPECT_EQ(k.Caption(), L"Generate keys");
    EXPECT_EQ(k.lblKeyValue.Caption(), L"App\\File");
    // From offers 256 choices; From 10 with To 2 is refused and the generator stays open.
    EXPECT_EQ(k.cmbFrom.ListCount(), 256);
    k.cmbFrom.ListIndex(10);
    k.cmbTo.ListIndex(2);
    TestHost().msgBoxAnswers.push_back(IDOK);
    k.cmdMake_Click();
    EXPECT_EQ(TestHost().messages.back().text, L"The To value should be greater than from");
    EXPECT_TRUE(k.IsLoaded());
    // From 0 to 2 with padding ticked gives three rows, File00 to File02, and closes the
    // generator.
    k.cmbFrom.ListIndex(0);
    k.chkPad.Value(1);
    k.cmdMake_Click();
    EXPECT_FALSE(k.IsLoaded());
  });
  e.cmdGeneratesubkeys_Click();
  plugins::Plugin p = e.ToModel();
  ASSERT_EQ(p.registry.size(), 3u);
  // Each generated row joins root, subkey and number, keeps the value, and has both flags No.
  EXPECT_EQ(p.registry[0], (plugins::RegistryEntry{L"No", L"No", L"HKEY_CURRENT_USER\\App\\File00", L"v"}));
  EXPECT_EQ(p.registry[2].keyPath, L"HKEY_CURRENT_USER\\App\\File02");
  e.Unload();
}

}  // namespace
