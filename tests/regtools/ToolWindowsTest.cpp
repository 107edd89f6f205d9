/*
 * Tests for the Startup Programs, Uninstall and File Association windows, and for SplitCommandLine
 * on its own. Each fixture test writes keys and files into the sandbox and then takes the window
 * from FormInstance::Get. The shown assertions check its list straight after Get, except for File
 * Association, which fills only on tmrLoad_Timer. The tests call the click handlers directly and
 * script the user's side through TestHost: queued message-box answers, queued modal-dialog
 * actions, and records of shown messages and dialogs. Starting a program goes through the host, so
 * StartRecorder is swapped in to capture the ShellRun call.
 */
#include <string>
#include <vector>

#include "RegToolsTestSupport.h"
#include "common/ProgramState.h"
#include "regtools/FrmFileAssociation.h"
#include "regtools/FrmStartupPrograms.h"
#include "regtools/FrmUninstall.h"
#include "regtools/PathCheck.h"
#include "regtools/ScanList.h"

using namespace regtools;
using namespace regtools_tests;
using testing_support::TestHost;

namespace {

const std::wstring kRun = kRunKey;
// The 32-bit view of the Run key, listed by the window as "HKLM:Run (32-bit)".
const std::wstring kRun32 = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kUn = kUninstallKey;
const std::wstring kUn32 = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\UnInstall";

// Joins each row's text and sub-items with "|". A three-column row becomes, for example,
// "Tool|HKLM:Run|C:\\lm.exe".
std::vector<std::wstring> Rows(ui::ListView& l) {
  std::vector<std::wstring> rows;
  for (int i = 0; i < l.ListItems.Count(); ++i) {
    std::wstring r = l.Text(i);
    for (int c = 1; c < l.ColumnCount(); ++c) r += L"|" + l.SubItem(i, c);
    rows.push_back(r);
  }
  return rows;
}

class ToolWindowsTest : public RegToolsTest {
 protected:
  // Releases the windows before the base TearDown removes the sandbox, so no window outlives the
  // keys it read.
  void TearDown() override {
    ui::FormInstance<FrmStartupPrograms>::Release();
    ui::FormInstance<FrmUninstall>::Release();
    ui::FormInstance<FrmFileAssociation>::Release();
    RegToolsTest::TearDown();
  }
};

// ---------------------------------------------------------------- startup programs
TEST_F(ToolWindowsTest, StartupListsSameNamesFromEveryPlaceAndDeletesOnlyTheTickedOne) {
  const std::wstring user = Dir() + L"User Startup", common = Dir() + L"Common Startup";
  testing_support::WriteBytes(user + L"\\Tool.lnk", "L");
  // The expected rows show that shortcuts in subfolders of the common startup folder are listed,
  // and that readme.txt is not.
  testing_support::WriteBytes(common + L"\\sub\\Tool.lnk", "L");
  testing_support::WriteBytes(common + L"\\readme.txt", "x");
  SetText(HKEY_CURRENT_USER, kShellFoldersKey, L"Startup", user);
  SetText(HKEY_LOCAL_MACHINE, kShellFoldersKey, L"Common Startup", common);
  // The same name "Tool" is written under three Run keys, and "Tool.lnk" also appears as a Run
  // value. Each is its own row.
  SetText(HKEY_LOCAL_MACHINE, kRun, L"Tool", L"C:\\lm.exe");
  SetText(HKEY_LOCAL_MACHINE, kRun32, L"Tool", L"C:\\lm32.exe");
  SetText(HKEY_CURRENT_USER, kRun, L"Tool", L"C:\\cu.exe");
  SetText(HKEY_CURRENT_USER, kRun, L"Tool.lnk", L"C:\\cu2.exe /min");

  FrmStartupPrograms& w = ui::FormInstance<FrmStartupPrograms>::Get();
  ui::ListView& l = w.lstvStartup;
  // Six is the four Run values plus the two shortcut files.
  EXPECT_EQ(w.lblStatus.Caption(), L"6 program(s) found");
  EXPECT_EQ(Rows(l), (std::vector<std::wstring>{
                         L"Tool|HKLM:Run|C:\\lm.exe", L"Tool|HKLM:Run (32-bit)|C:\\lm32.exe", L"Tool|HKCU:Run|C:\\cu.exe",
                         L"Tool.lnk|HKCU:Run|C:\\cu2.exe /min", L"Tool.lnk|Startup User|" + user + L"\\Tool.lnk",
                         L"Tool.lnk|Startup Common|" + common + L"\\sub\\Tool.lnk"}));

  // Sort by "File" descending (a click on "Key" sorts by the file), then tick rows by what they show.
  w.lstvStartup_ColumnClick(1);
  // Ticking goes by the file text shown in the row, so the choice does not depend on where the
  // sort put each row.
  EXPECT_EQ(l.SubItem(0, 2), user + L"\\Tool.lnk");
  for (int i = 0; i < l.ListItems.Count(); ++i) {
    const std::wstring file = l.SubItem(i, 2);
    // Ticks the common shortcut, the 32-bit HKLM value and the HKCU "Tool" value, and leaves their
    // same-named twins unticked.
    l.Checked(i, file == common + L"\\sub\\Tool.lnk" || file == L"C:\\lm32.exe" || file == L"C:\\cu.exe");
  }
  // The queued answer is taken by the confirmation box that cmdDelete_Click shows.
  TestHost().msgBoxAnswers.push_back(IDYES);
  w.cmdDelete_Click();
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text, L"Are you sure you want to delete the checked startup program(s)");
  EXPECT_EQ(TestHost().messages[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_FALSE(testing_support::Exists(common + L"\\sub\\Tool.lnk"));
  EXPECT_TRUE(testing_support::Exists(user + L"\\Tool.lnk"));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kRun32, L"Tool"));
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kRun, L"Tool"));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kRun, L"Tool"));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kRun, L"Tool.lnk"));
  // After the delete the list is loaded again: 6 - 3 = 3 rows.
  EXPECT_EQ(w.lblStatus.Caption(), L"3 program(s) found");
}

TEST_F(ToolWindowsTest, StartupNoDeletesNothingAndAFailedDeleteShowsRed) {
  SetText(HKEY_LOCAL_MACHINE, kRun, L"Only", L"C:\\only.exe");
  // The value sits under "Locked\\...", not under HKCU's Run key, so it is not listed, as the
  // count of 1 below shows.
  SetText(HKEY_CURRENT_USER, L"Locked\\" + kRun, L"x", L"y");
  FrmStartupPrograms& w = ui::FormInstance<FrmStartupPrograms>::Get();
  ASSERT_EQ(w.lstvStartup.ListItems.Count(), 1);
  w.lstvStartup.Checked(0, true);
  // Answering No deletes nothing, and the reload clears the tick.
  TestHost().msgBoxAnswers.push_back(IDNO);
  w.cmdDelete_Click();
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kRun, L"Only"));
  EXPECT_FALSE(w.lstvStartup.Checked(0)) << "the list is loaded again";

  // With only read rights on the Run key, the delete of "Only" fails.
  ASSERT_TRUE(MakeReadOnly(HKEY_LOCAL_MACHINE, kRun));
  w.lstvStartup.Checked(0, true);
  TestHost().msgBoxAnswers.push_back(IDYES);
  w.cmdDelete_Click();
  // Rights are restored before any ASSERT can return, so TearDown can still remove the sandbox.
  MakeWritable(HKEY_LOCAL_MACHINE, kRun);
  ASSERT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kRun, L"Only"));
  ASSERT_EQ(w.lstvStartup.ListItems.Count(), 1);
  // The row that could not be deleted stays listed, in ScanList::kFailedColor and unticked.
  EXPECT_EQ(w.lstvStartup.ForeColor(0), ScanList::kFailedColor);
  EXPECT_FALSE(w.lstvStartup.Checked(0));
}

TEST_F(ToolWindowsTest, StartupLeavesARunningCleaningRunAlone) {
  const std::wstring user = Dir() + L"Startup";
  testing_support::WriteBytes(user + L"\\a.lnk", "L");
  SetText(HKEY_CURRENT_USER, kShellFoldersKey, L"Startup", user);
  // State().found is shared program state from a cleaning run. Opening the Startup window must
  // leave its lists and stop flag as they were.
  auto& found = State().found;
  found.FoundFiles = {L"C:\\run\\x.tmp"};
  found.FoundFolders = {L"C:\\run\\"};
  found.StopRequested = true;
  FrmStartupPrograms& w = ui::FormInstance<FrmStartupPrograms>::Get();
  EXPECT_EQ(w.lstvStartup.ListItems.Count(), 1);
  EXPECT_EQ(found.FoundFiles, (std::vector<std::wstring>{L"C:\\run\\x.tmp"}));
  EXPECT_EQ(found.FoundFolders, (std::vector<std::wstring>{L"C:\\run\\"}));
  EXPECT_TRUE(found.StopRequested);
}

// ---------------------------------------------------------------- uninstall entries
TEST(UninstallCommandLine, SplitsAtTheLongestExistingProgram) {
  // Resolves a candidate program text to a path. Four full paths match exactly, and the bare names
  // rundll32.exe and MsiExec.exe resolve into system32. Any other text gives an empty result,
  // which means no such program.
  auto find = [](const std::wstring& c) -> std::wstring {
    for (const wchar_t* f : {L"C:\\Program Files\\My App\\un install.exe", L"C:\\Program Files\\My App\\un.exe",
                             L"C:\\Windows\\system32\\rundll32.exe", L"C:\\Windows\\system32\\MsiExec.exe"})
      if (_wcsicmp(c.c_str(), f) == 0) return f;
    if (_wcsicmp(c.c_str(), L"rundll32.exe") == 0) return L"C:\\Windows\\system32\\rundll32.exe";
    if (_wcsicmp(c.c_str(), L"MsiExec.exe") == 0) return L"C:\\Windows\\system32\\MsiExec.exe";
    return L"";
  };
  // A quoted program is taken as quoted. An unquoted one is split where a found program ends, so
  // "un install.exe /quiet" yields the spaced file name. Blanks between program and parameters are
  // dropped, as "un.exe  -r" shows. A program that is not found gives empty results, quoted or
  // not.
  struct Case {
    const wchar_t* line;
    const wchar_t* program;
    const wchar_t* parameters;
  } cases[] = {
      {L"\"C:\\Program Files\\My App\\un.exe\" /S /x", L"C:\\Program Files\\My App\\un.exe", L"/S /x"},
      {L"C:\\Program Files\\My App\\un install.exe", L"C:\\Program Files\\My App\\un install.exe", L""},
      {L"C:\\Program Files\\My App\\un install.exe /quiet", L"C:\\Program Files\\My App\\un install.exe", L"/quiet"},
      {L"C:\\Program Files\\My App\\un.exe  -r", L"C:\\Program Files\\My App\\un.exe", L"-r"},
      {L"rundll32.exe C:\\x.dll,Uninstall 5", L"C:\\Windows\\system32\\rundll32.exe", L"C:\\x.dll,Uninstall 5"},
      {L"MsiExec.exe /X{1234}", L"C:\\Windows\\system32\\MsiExec.exe", L"/X{1234}"},
      {L"C:\\Program Files\\Gone\\gone.exe /u", L"", L""},
      {L"\"C:\\Program Files\\Gone\\gone.exe\" /u", L"", L""},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    CommandSplit s = SplitCommandLine(c.line, find);
    EXPECT_EQ(s.program, c.program) << testing_support::Narrow(c.line);
    EXPECT_EQ(s.parameters, c.parameters) << testing_support::Narrow(c.line);
  }
  // A run of blanks, however long, is one place to split, and a text longer
  // than any path is never looked up: an odd registry value costs a few lookups.
  int asked = 0;
  // Counts the lookups SplitCommandLine makes, to show it does not try every blank in a long run.
  auto counting = [&](const std::wstring& c) {
    ++asked;
    return find(c);
  };
  // The lookups are the text before the blank in "Program Files" and the text before the
  // 100000-blank run. The whole line is longer than any path and is never asked for.
  const std::wstring odd = L"C:\\Program Files\\Gone\\gone.exe" + std::wstring(100000, L' ') + L"-r";
  EXPECT_EQ(SplitCommandLine(odd, counting).program, L"");
  EXPECT_EQ(asked, 2);  // "C:\\Program Files\\Gone\\gone.exe" and "C:\\Program"
}

// Records what would be started; everything else goes to the scripted host.
class StartRecorder final : public testing_support::ForwardingHost {
 public:
  // One entry per ShellRun call, in the form op|file|params|folder|show.
  std::vector<std::wstring> started;
  INT_PTR ShellRun(HWND, const std::wstring& op, const std::wstring& file, const std::wstring& params,
                   const std::wstring& folder, int show) override {
    started.push_back(op + L"|" + file + L"|" + params + L"|" + folder + L"|" + std::to_wstring(show));
    // 42 is above 32, the threshold ShellExecute-style results use for success.
    return 42;
  }
};

// Entries from the 64-bit and 32-bit Uninstall keys appear in one list sorted by display name. The
// columns are name, version, command, key name and install location. A key without a DisplayName,
// such as KB1, is left out.
TEST_F(ToolWindowsTest, UninstallListsBothViewsAndStartsTheProgramWithoutAnInterpreter) {
  const std::wstring dir = Dir() + L"My App\\";
  testing_support::WriteBytes(dir + L"un install.exe", "MZ");
  testing_support::WriteBytes(dir + L"remove.cmd", "@echo off");
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{B}", L"DisplayName", L"Beta");
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{B}", L"DisplayVersion", L"2.0");
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{B}", L"UninstallString", dir + L"un install.exe /quiet");
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{B}", L"InstallLocation", dir);
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\KB1", L"ParentKeyName", L"x");  // no DisplayName: not listed
  SetText(HKEY_LOCAL_MACHINE, kUn32 + L"\\Alpha32", L"DisplayName", L"Alpha");
  SetText(HKEY_LOCAL_MACHINE, kUn32 + L"\\Alpha32", L"UninstallString", dir + L"remove.cmd");
  FrmUninstall& w = ui::FormInstance<FrmUninstall>::Get();
  EXPECT_EQ(Rows(w.lstvUninstall),
            (std::vector<std::wstring>{L"Alpha||" + dir + L"remove.cmd|Alpha32|", L"Beta|2.0|" + dir + L"un install.exe /quiet|{B}|" + dir}));
  EXPECT_EQ(w.lblStatus.Caption(), L"2 program(s) found");

  StartRecorder recorder;
  // The recorder takes over the host only for the two clicks, and the scripted host is restored
  // before the assertions.
  ui::SetHost(&recorder);
  w.lstvUninstall.Selected(1, true);
  // Row 1 is Beta. Its command is split into "un install.exe" and "/quiet", and it is started with
  // the "open" verb and SW_SHOWNORMAL.
  w.cmdUnInstall_Click();
  w.lstvUninstall.Selected(1, false);
  w.lstvUninstall.Selected(0, true);
  TestHost().msgBoxAnswers.push_back(IDOK);  // a batch file would need the command interpreter: not started
  w.cmdUnInstall_Click();
  ui::SetHost(&TestHost());
  EXPECT_EQ(recorder.started,
            (std::vector<std::wstring>{L"open|" + dir + L"un install.exe|/quiet||" + std::to_wstring(SW_SHOWNORMAL)}));
}

// A key whose name holds a NUL cannot be read as itself: the list passes it over
// and its status line says so, and says nothing once it is gone.
TEST_F(ToolWindowsTest, UninstallSaysHowManyUnreadableNamesItSkipped) {
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{B}", L"DisplayName", L"Beta");
  FrmUninstall& w = ui::FormInstance<FrmUninstall>::Get();
  EXPECT_EQ(w.lblStatus.Caption(), L"1 program(s) found");
  {
    // The key's name is a NUL followed by "x". It exists only inside this block, and
    // GetUnInstallFiles reloads the list while it is there.
    testing_support::NulNamedKey nulLed(HKEY_LOCAL_MACHINE, kUn, std::wstring(L"\0x", 2));
    w.GetUnInstallFiles();
    EXPECT_EQ(Rows(w.lstvUninstall).size(), 1u);
    EXPECT_EQ(w.lblStatus.Caption(), L"1 program(s) found; 1 name(s) skipped as unreadable");
  }
  // After the key is removed, the reload shows the plain count again without the skipped part.
  w.GetUnInstallFiles();
  EXPECT_EQ(w.lblStatus.Caption(), L"1 program(s) found");
}

TEST_F(ToolWindowsTest, AnExpandableUninstallCommandIsExpandedBeforeItIsSplitAndStarted) {
  const std::wstring dir = Dir() + L"Un App";
  testing_support::WriteBytes(dir + L"\\unq.exe", "MZ");
  SetEnvironmentVariableW(L"SWEEPORA_UN_DIR", dir.c_str());
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{E}", L"DisplayName", L"Expand");
  // Row 0 ("Expand") is REG_EXPAND_SZ, so %SWEEPORA_UN_DIR% is replaced by the folder before the
  // split. Row 1 ("Plain") is REG_SZ and keeps the % text.
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{E}", L"UninstallString", L"%SWEEPORA_UN_DIR%\\unq.exe /x", REG_EXPAND_SZ);
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{P}", L"DisplayName", L"Plain");
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{P}", L"UninstallString", L"%SWEEPORA_UN_DIR%\\unq.exe /p");
  FrmUninstall& w = ui::FormInstance<FrmUninstall>::Get();
  ASSERT_EQ(w.lstvUninstall.ListItems.Count(), 2);
  EXPECT_EQ(w.lstvUninstall.SubItem(0, 2), L"%SWEEPORA_UN_DIR%\\unq.exe /x") << "shown as stored";
  StartRecorder recorder;
  ui::SetHost(&recorder);
  TestHost().msgBoxAnswers.push_back(IDOK);  // the plain one names no program
  for (int row : {0, 1}) {
    w.lstvUninstall.Selected(row, true);
    w.cmdUnInstall_Click();
    w.lstvUninstall.Selected(row, false);
  }
  ui::SetHost(&TestHost());
  // Clears the variable so it does not reach later tests.
  SetEnvironmentVariableW(L"SWEEPORA_UN_DIR", nullptr);
  // A plain REG_SZ is taken as it is stored: its program names no file.
  EXPECT_EQ(recorder.started,
            (std::vector<std::wstring>{L"open|" + dir + L"\\unq.exe|/x||" + std::to_wstring(SW_SHOWNORMAL)}));
}

TEST_F(ToolWindowsTest, UninstallEditWritesOnlyAChangeInItsTypeAndDeleteKeepsAFailedRow) {
  // The command is longer than 260 characters (300 'x's alone), and the test checks that it is
  // read and shown whole.
  const std::wstring longCommand = L"\"C:\\Program Files\\Vendor\\" + std::wstring(300, L'x') + L".exe\" /remove";
  SetText(HKEY_LOCAL_MACHINE, kUn32 + L"\\{L}", L"DisplayName", L"Long");
  SetText(HKEY_LOCAL_MACHINE, kUn32 + L"\\{L}", L"UninstallString", longCommand, REG_EXPAND_SZ);
  SetText(HKEY_LOCAL_MACHINE, kUn + L"\\{S}", L"DisplayName", L"Stuck");
  // The child key makes the later delete of "Stuck" fail.
  MakeKey(HKEY_LOCAL_MACHINE, kUn + L"\\{S}\\Child");
  FrmUninstall& w = ui::FormInstance<FrmUninstall>::Get();
  ASSERT_EQ(w.lstvUninstall.ListItems.Count(), 2);
  EXPECT_EQ(w.lstvUninstall.SubItem(0, 2), longCommand) << "a value longer than 260 characters is read whole";

  w.lstvUninstall.Selected(0, true);
  // Row 0 is "Long", from the 32-bit key. Pressing OK without a change must not save.
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& d = dynamic_cast<FrmEditUnInstall&>(f);
    EXPECT_EQ(d.lblAppName.Caption(), L"Long");
    EXPECT_EQ(d.txtUnInstall.Text(), longCommand);
    EXPECT_EQ(d.EditedUnInstallKey, L"{L}");
    d.cmdOk_Click();
    EXPECT_FALSE(d.Saved);
  });
  w.cmdEdit_Click();
  w.lstvUninstall.Selected(0, true);
  // A changed command is written back to the key it came from, keeps the REG_EXPAND_SZ type, and
  // creates no same-named key in the 64-bit view.
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& d = dynamic_cast<FrmEditUnInstall&>(f);
    d.txtUnInstall.Text(L"%ProgramFiles%\\Vendor\\u.exe");
    d.cmdOk_Click();
    EXPECT_TRUE(d.Saved);
  });
  w.cmdEdit_Click();
  EXPECT_EQ(TextOf(HKEY_LOCAL_MACHINE, kUn32 + L"\\{L}", L"UninstallString"), L"%ProgramFiles%\\Vendor\\u.exe");
  EXPECT_EQ(TypeOf(HKEY_LOCAL_MACHINE, kUn32 + L"\\{L}", L"UninstallString"), static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kUn + L"\\{L}"));
  EXPECT_EQ(w.lstvUninstall.SubItem(0, 2), L"%ProgramFiles%\\Vendor\\u.exe") << "reloaded after Save";

  // Edit on an entry with no command does nothing.
  w.lstvUninstall.Selected(1, true);
  // "Stuck" has no UninstallString, so no dialog opens and the count of shown dialogs stays at 2.
  w.cmdEdit_Click();
  EXPECT_EQ(TestHost().modalShown.size(), 2u);

  // No answer is queued for this delete. The failed row stays listed in the failed color, and the
  // count stays at 2.
  w.cmdDelete_Click();  // "Stuck" has a subkey of its own
  EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, kUn + L"\\{S}"));
  ASSERT_EQ(w.lstvUninstall.ListItems.Count(), 2);
  EXPECT_EQ(w.lstvUninstall.ForeColor(1), ScanList::kFailedColor);
  EXPECT_EQ(w.lblStatus.Caption(), L"2 program(s) found");
  w.lstvUninstall.Selected(1, false);
  w.lstvUninstall.Selected(0, true);
  // Deleting "Long" succeeds and removes its 32-bit key, which leaves one entry.
  w.cmdDelete_Click();
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kUn32 + L"\\{L}"));
  EXPECT_EQ(w.lblStatus.Caption(), L"1 program(s) found");
}

// ---------------------------------------------------------------- file associations
TEST_F(ToolWindowsTest, FileAssociationsListDescriptionsAndKeepASharedFileType) {
  // .txt and .log share the type txtfile, and .abc has a type with a command but no description.
  SetText(HKEY_CLASSES_ROOT, L".txt", L"", L"txtfile");
  SetText(HKEY_CLASSES_ROOT, L"txtfile", L"", L"Text Document");
  SetText(HKEY_CLASSES_ROOT, L"txtfile\\shell\\open\\command", L"", L"notepad.exe %1");
  SetText(HKEY_CLASSES_ROOT, L".log", L"", L"txtfile");
  SetText(HKEY_CLASSES_ROOT, L".abc", L"", L"abcfile");
  SetText(HKEY_CLASSES_ROOT, L"abcfile\\shell\\open\\command", L"", L"abc.exe");
  // The type text of .odd looks like a path, not a key name. .none has no type at all, and
  // "notanextension" has no leading dot, so it is not listed.
  SetText(HKEY_CLASSES_ROOT, L".odd", L"", L"..\\.txt");
  MakeKey(HKEY_CLASSES_ROOT, L".none");
  MakeKey(HKEY_CLASSES_ROOT, L"notanextension");
  FrmFileAssociation& w = ui::FormInstance<FrmFileAssociation>::Get();
  // The list is filled only when tmrLoad_Timer runs. Rows are sorted by extension, and the second
  // column shows the type's description, or the type name when the type has none.
  EXPECT_EQ(w.lblStatus.Caption(), L"Please Wait...Loading");
  w.tmrLoad_Timer();
  EXPECT_EQ(Rows(w.lstvFileAssociation),
            (std::vector<std::wstring>{L".abc|abcfile", L".log|Text Document", L".none|", L".odd|..\\.txt",
                                       L".txt|Text Document"}));
  EXPECT_EQ(w.lblStatus.Caption(), L"5 registered file extensions");

  // Selects the one row whose extension matches and deselects every other row.
  auto select = [&](const wchar_t* ext) {
    for (int i = 0; i < w.lstvFileAssociation.ListItems.Count(); ++i)
      w.lstvFileAssociation.Selected(i, w.lstvFileAssociation.Text(i) == ext);
  };
  select(L".log");
  TestHost().msgBoxAnswers.push_back(IDNO);
  w.cmdDelete_Click();
  EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, L".log"));
  EXPECT_EQ(w.lstvFileAssociation.ListItems.Count(), 5);

  // Deleting .log removes its extension key but keeps txtfile, because .txt still names it.
  TestHost().msgBoxAnswers.push_back(IDYES);
  w.cmdDelete_Click();
  EXPECT_EQ(TestHost().messages.back().text, L"Are you sure you want to delete the file Association?");
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, L".log"));
  EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, L"txtfile\\shell\\open\\command")) << ".txt still uses txtfile";

  select(L".odd");  // its type is not a key name of its own
  TestHost().msgBoxAnswers.push_back(IDYES);
  // Only .odd's key goes. The .txt key named in its type text is left alone.
  w.cmdDelete_Click();
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, L".odd"));
  EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, L".txt"));

  select(L".abc");
  TestHost().msgBoxAnswers.push_back(IDYES);
  // No other extension uses abcfile, so the type key is deleted along with .abc.
  w.cmdDelete_Click();
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, L".abc"));
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, L"abcfile"));
  // The three deletes leave .none and .txt: 5 - 3 = 2.
  EXPECT_EQ(w.lblStatus.Caption(), L"2 registered file extensions");
}

TEST_F(ToolWindowsTest, FileAssociationEditWritesOnlyAChangedCommandInItsType) {
  SetText(HKEY_CLASSES_ROOT, L".txt", L"", L"txtfile");
  SetText(HKEY_CLASSES_ROOT, L"txtfile", L"", L"Text Document");
  SetText(HKEY_CLASSES_ROOT, L"txtfile\\shell\\open\\command", L"", L"%SystemRoot%\\notepad.exe %1", REG_EXPAND_SZ);
  SetText(HKEY_CLASSES_ROOT, L".nocmd", L"", L"nocmdfile");
  FrmFileAssociation& w = ui::FormInstance<FrmFileAssociation>::Get();
  w.tmrLoad_Timer();
  // Rows sort as .nocmd (0) and .txt (1).
  ASSERT_EQ(w.lstvFileAssociation.ListItems.Count(), 2);
  w.lstvFileAssociation.Selected(1, true);
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& d = dynamic_cast<FrmEditFileAssociation&>(f);
    EXPECT_EQ(d.lblFileExtension.Caption(), L".txt");
    EXPECT_EQ(d.lblFileDesc.Caption(), L"Text Document");
    EXPECT_EQ(d.txtFileAssociation.Text(), L"%SystemRoot%\\notepad.exe %1");
    d.cmdOk_Click();
    EXPECT_FALSE(d.Saved);
  });
  w.cmdEdit_Click();
  w.lstvFileAssociation.Selected(1, true);
  // The changed command replaces the old one in txtfile's open command, keeping REG_EXPAND_SZ.
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& d = dynamic_cast<FrmEditFileAssociation&>(f);
    d.txtFileAssociation.Text(L"%SystemRoot%\\write.exe \"%1\"");
    d.cmdOk_Click();
  });
  w.cmdEdit_Click();
  EXPECT_EQ(TextOf(HKEY_CLASSES_ROOT, L"txtfile\\shell\\open\\command", L""), L"%SystemRoot%\\write.exe \"%1\"");
  EXPECT_EQ(TypeOf(HKEY_CLASSES_ROOT, L"txtfile\\shell\\open\\command", L""), static_cast<DWORD>(REG_EXPAND_SZ));

  // A type without a command key: Save creates nothing.
  w.lstvFileAssociation.Selected(1, false);
  w.lstvFileAssociation.Selected(0, true);
  // nocmdfile has no command key, so the dialog starts empty, and saving a command must not create
  // the type's key.
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& d = dynamic_cast<FrmEditFileAssociation&>(f);
    EXPECT_EQ(d.txtFileAssociation.Text(), L"");
    d.txtFileAssociation.Text(L"x.exe");
    d.cmdOk_Click();
  });
  w.cmdEdit_Click();
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, L"nocmdfile"));
}

}  // namespace
