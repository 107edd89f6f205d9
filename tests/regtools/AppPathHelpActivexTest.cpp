/*
 * Drives the application-path, help-file and ActiveX scanner windows end to end against the
 * registry. Each test writes entries, gets the window from its form instance, runs one scan tick
 * by hand and reads the list back as text rows. Delete and Edit go through the window's own
 * handlers and leave tmrScan enabled, so the test runs the next tick itself to see the rescan.
 * Edit dialogs and file pickers are answered by scripts queued on TestHost before the click that
 * opens them. Teardown releases all three form instances, so each test gets a fresh window.
 */
#include <functional>
#include <string>
#include <vector>

#include "RegToolsTestSupport.h"
#include "common/ShellHelpers.h"
#include "regtools/FrmEditPath.h"
#include "regtools/FrmInvalidActivex.h"
#include "regtools/FrmInvalidAppPath.h"
#include "regtools/FrmInvalidHelp.h"

using namespace regtools;
using namespace regtools_tests;
using testing_support::TestHost;

namespace {

const std::wstring kApp = kAppPathsKey;
// The App Paths key as the 32-bit view keeps it; the scanner reads it besides kApp, and an entry
// found here is written back here.
const std::wstring kApp32 = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths";
// The Help and HTML Help keys hold one value per help file: the value name is the file, and its
// data is the folder.
const std::wstring kHelp = L"Software\\Microsoft\\Windows\\Help";
const std::wstring kHtml = L"Software\\Microsoft\\Windows\\HTML Help";
const std::wstring kComp = kInstalledComponentsKey;

// Turns each list row into "text|column|column [x]" or "[ ]" after its check box, so a whole scan
// compares as one vector, row order included.
template <class F>
std::vector<std::wstring> Rows(F& w) {
  std::vector<std::wstring> rows;
  ui::ListView& l = w.lstvInvalid;
  for (int i = 0; i < l.ListItems.Count(); ++i) {
    std::wstring r = l.Text(i);
    for (int c = 1; c < l.ColumnCount(); ++c) r += L"|" + l.SubItem(i, c);
    rows.push_back(r + (l.Checked(i) ? L" [x]" : L" [ ]"));
  }
  return rows;
}

// A key that cannot be opened gives an all-zero time. Any value written to the key moves this
// time, so an unchanged reading shows that nothing was written.
FILETIME LastWrite(HKEY root, const std::wstring& key) {
  FILETIME t{};
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
    RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &t);
    RegCloseKey(h);
  }
  return t;
}

class ScannerWindowsTest : public RegToolsTest {
 protected:
  void TearDown() override {
    ui::FormInstance<FrmInvalidAppPath>::Release();
    ui::FormInstance<FrmInvalidHelp>::Release();
    ui::FormInstance<FrmInvalidActivex>::Release();
    RegToolsTest::TearDown();
  }
  // The timer handler is run directly, and the rows are complete when it returns.
  template <class F>
  F& OpenAndScan() {
    F& w = ui::FormInstance<F>::Get();
    w.tmrScan_Timer();
    return w;
  }
};

// ---------------------------------------------------------------- application paths
TEST_F(ScannerWindowsTest, AppPathsListsMissingProgramsOnTopFromBothViews) {
  const std::wstring here = Dir() + L"here.exe";
  testing_support::WriteBytes(here, "MZ");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\gone.exe", L"", L"\"" + Dir() + L"Gone\\gone.exe\"");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\env.exe", L"", L"%ProgramFiles%\\nowhere\\env.exe", REG_EXPAND_SZ);
  // A key with no default value names no program and is not listed: 5 keys give 4 rows.
  MakeKey(HKEY_LOCAL_MACHINE, kApp + L"\\nodefault.exe");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\here.exe", L"", here);
  SetText(HKEY_LOCAL_MACHINE, kApp32 + L"\\old32.exe", L"", Dir() + L"old32.exe");
  // Missing programs come first, and each one is ticked; the live here.exe comes last, unticked.
  auto& w = OpenAndScan<FrmInvalidAppPath>();
  // The expandable path is tested as expanded.
  EXPECT_EQ(Rows(w), (std::vector<std::wstring>{L"old32.exe|" + Dir() + L"old32.exe [x]",
                                                L"gone.exe|" + Dir() + L"Gone\\gone.exe [x]",
                                                L"env.exe|%ProgramFiles%\\nowhere\\env.exe [x]",
                                                L"here.exe|" + here + L" [ ]"}));
  EXPECT_EQ(w.lblStatus.Caption(), L"4 entries, 3 orphaned");
  EXPECT_TRUE(w.cmdEdit.Enabled());
  // Once the scan has finished, Stop is off and Edit is on.
  EXPECT_FALSE(w.cmdStop.Enabled());
}

TEST_F(ScannerWindowsTest, AppPathsDeleteRemovesKeysRescansAndKeepsAFailedRowRed) {
  const std::wstring here = Dir() + L"here.exe";
  testing_support::WriteBytes(here, "MZ");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\here.exe", L"", here);
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\gone.exe", L"", Dir() + L"gone.exe");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\stuck.exe", L"", Dir() + L"stuck.exe");
  MakeKey(HKEY_LOCAL_MACHINE, kApp + L"\\stuck.exe\\SupportedProtocols");  // a key with subkeys stays
  auto& w = OpenAndScan<FrmInvalidAppPath>();
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 3);
  // Every row is ticked, the live one too, and chkDelete is set so the program file goes with its
  // key: here.exe is gone from disk afterwards.
  w.lstvInvalid.CheckAll(true);
  w.chkDelete.Value(1);
  w.cmdDelete_Click();
  EXPECT_EQ(w.lstvInvalid.ListItems.Count(), 3) << "rows stay until the new scan";
  EXPECT_TRUE(w.tmrScan.Enabled());
  w.tmrScan_Timer();
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kApp + L"\\here.exe"));
  EXPECT_FALSE(testing_support::Exists(here));
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kApp + L"\\gone.exe"));
  // Only stuck.exe is left, because its key still has a subkey; it comes back unticked.
  EXPECT_EQ(Rows(w), (std::vector<std::wstring>{L"stuck.exe|" + Dir() + L"stuck.exe [ ]"}));
  // The failed row keeps the failed color through the rescan.
  EXPECT_EQ(w.lstvInvalid.ForeColor(0), ScanList::kFailedColor);
  EXPECT_EQ(w.lblStatus.Caption(), L"1 entries, 1 orphaned");
}

TEST_F(ScannerWindowsTest, AppPathEditBrowseKeepsTheProgramAndSaveWritesOnlyAChange) {
  SetText(HKEY_LOCAL_MACHINE, kApp32 + L"\\my.app.exe", L"", Dir() + L"my.app.exe");
  auto& w = OpenAndScan<FrmInvalidAppPath>();
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 1);
  // Edit with no row selected does nothing.
  w.cmdEdit_Click();
  EXPECT_TRUE(TestHost().modalShown.empty());

  w.lstvInvalid.Selected(0, true);
  // The key's write time is taken now so the unchanged OK can be checked against it.
  const FILETIME before = LastWrite(HKEY_LOCAL_MACHINE, kApp32 + L"\\my.app.exe");
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& d = dynamic_cast<FrmEditAppPath&>(f);
    EXPECT_EQ(d.lblAppPath.Caption(), L"my.app.exe");
    EXPECT_EQ(d.txtPath.Text(), Dir() + L"my.app.exe");
    d.cmdOk_Click();  // unchanged
    EXPECT_FALSE(d.Saved);
  });
  w.cmdEdit_Click();
  const FILETIME after = LastWrite(HKEY_LOCAL_MACHINE, kApp32 + L"\\my.app.exe");
  // The new scan is only armed; it runs at the next tick below.
  EXPECT_EQ(CompareFileTime(&before, &after), 0) << "an unchanged Save wrote the value";
  EXPECT_TRUE(w.tmrScan.Enabled()) << "Edit ends in a new scan";
  w.tmrScan_Timer();

  w.lstvInvalid.Selected(0, true);
  // Two picker answers are queued in order. The first chooses a new path, and the second is
  // cancelled; a cancel must leave the text box as it is.
  TestHost().openDialogs.push_back([](ui::FileDialogRequest& r) {
    // The filter runs from the name's first dot: "my.app.exe" gives "*.app.exe", not "*.exe".
    EXPECT_EQ(r.filter, L"*.app.exe|*.app.exe");
    EXPECT_EQ(r.fileName, L"my.app.exe");
    r.fileName = L"D:\\Apps\\new.exe";
    return true;
  });
  TestHost().openDialogs.push_back([](ui::FileDialogRequest&) { return false; });  // cancelled
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& d = dynamic_cast<FrmEditAppPath&>(f);
    d.cmdBrowse_Click();
    EXPECT_EQ(d.txtPath.Text(), L"D:\\Apps\\new.exe");
    d.cmdBrowse_Click();
    EXPECT_EQ(d.txtPath.Text(), L"D:\\Apps\\new.exe");
    d.cmdOk_Click();
  });
  w.cmdEdit_Click();
  EXPECT_EQ(TextOf(HKEY_LOCAL_MACHINE, kApp32 + L"\\my.app.exe", L""), L"D:\\Apps\\new.exe");
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kApp + L"\\my.app.exe")) << "written in the view it was found in";
}

// ---------------------------------------------------------------- help files
TEST_F(ScannerWindowsTest, HelpListsBothKeysAndDeletesFilesOnlyInsideTheirFolder) {
  const std::wstring helpDir = Dir() + L"Help";
  testing_support::WriteBytes(helpDir + L"\\Foo.hlp", "x");
  testing_support::WriteBytes(Dir() + L"outside.hlp", "x");
  SetText(HKEY_LOCAL_MACHINE, kHelp, L"Foo.hlp", helpDir);
  // The value name climbs out of the folder with "..", and the file it reaches, outside.hlp,
  // exists.
  SetText(HKEY_LOCAL_MACHINE, kHelp, L"..\\outside.hlp", helpDir + L"\\");
  // An entry with an empty folder is not listed: four values give three rows.
  SetText(HKEY_LOCAL_MACHINE, kHelp, L"Empty.hlp", L"");
  SetText(HKEY_LOCAL_MACHINE, kHtml, L"Bar.chm", helpDir + L"\\");
  auto& w = OpenAndScan<FrmInvalidHelp>();
  // Only Bar.chm has no file, so it alone is ticked and listed first. Foo.hlp is stored without a
  // trailing backslash and is shown with one, and the third column is the key with a backslash
  // appended.
  EXPECT_EQ(Rows(w),
            (std::vector<std::wstring>{L"Bar.chm|" + helpDir + L"\\|" + kHtml + L"\\ [x]",
                                       L"..\\outside.hlp|" + helpDir + L"\\|" + kHelp + L"\\ [ ]",
                                       L"Foo.hlp|" + helpDir + L"\\|" + kHelp + L"\\ [ ]"}));
  EXPECT_EQ(w.lblStatus.Caption(), L"3 entries, 1 orphaned");

  // Every row is ticked, with file deletion on, so the live Foo.hlp and the ".." entry are deleted
  // too.
  w.lstvInvalid.CheckAll(true);
  w.chkDelete.Value(1);
  w.cmdDelete_Click();
  // This list empties at once on Delete, whereas the application-path list keeps its rows until
  // the rescan.
  EXPECT_EQ(w.lstvInvalid.ListItems.Count(), 0);
  EXPECT_TRUE(w.tmrScan.Enabled());
  w.tmrScan_Timer();
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kHelp, L"Foo.hlp"));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kHelp, L"..\\outside.hlp"));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kHtml, L"Bar.chm"));
  EXPECT_FALSE(testing_support::Exists(helpDir + L"\\Foo.hlp"));
  EXPECT_TRUE(testing_support::Exists(Dir() + L"outside.hlp")) << "a name with .. reached outside its folder";
  EXPECT_EQ(w.lstvInvalid.ListItems.Count(), 0);
}

TEST_F(ScannerWindowsTest, HelpEditBrowseKeepsTheFolderAndTheValueType) {
  // The expandable type must survive the edit; the last check reads it back.
  SetText(HKEY_LOCAL_MACHINE, kHelp, L"Foo.hlp", L"C:\\Old\\", REG_EXPAND_SZ);
  auto& w = OpenAndScan<FrmInvalidHelp>();
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 1);
  w.lstvInvalid.Selected(0, true);
  TestHost().openDialogs.push_back([](ui::FileDialogRequest& r) {
    r.fileName = L"D:\\Docs\\Foo.hlp\\Foo.hlp";  // a folder named like the file
    return true;
  });
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& d = dynamic_cast<FrmEditHelp&>(f);
    EXPECT_EQ(d.HelpKeyPath, kHelp + L"\\");
    d.cmdBrowse_Click();
    // Browse keeps only the folder of the chosen file, cut at its last backslash:
    // "D:\Docs\Foo.hlp\Foo.hlp" gives "D:\Docs\Foo.hlp\", even though the folder bears the file's
    // name.
    EXPECT_EQ(d.txtPath.Text(), L"D:\\Docs\\Foo.hlp\\");
    d.cmdOk_Click();
  });
  w.cmdEdit_Click();
  EXPECT_EQ(TextOf(HKEY_LOCAL_MACHINE, kHelp, L"Foo.hlp"), L"D:\\Docs\\Foo.hlp\\");
  EXPECT_EQ(TypeOf(HKEY_LOCAL_MACHINE, kHelp, L"Foo.hlp"), static_cast<DWORD>(REG_EXPAND_SZ));
}

// ---------------------------------------------------------------- ActiveX
TEST_F(ScannerWindowsTest, ActivexOrphansOnTopAndDeleteRemovesWholeKeys) {
  // {A} is installed with a stub path, {B} is orphaned and has nested subkeys, {C} has no
  // IsInstalled value, and {D} has no display name.
  const std::wstring a = kComp + L"\\{A}", b = kComp + L"\\{B}", c = kComp + L"\\{C}", d = kComp + L"\\{D}";
  SetText(HKEY_LOCAL_MACHINE, a, L"", L"Alpha");
  SetDword(HKEY_LOCAL_MACHINE, a, L"IsInstalled", 1);
  SetText(HKEY_LOCAL_MACHINE, a, L"StubPath", L"stub.exe /a");
  SetText(HKEY_LOCAL_MACHINE, b, L"", L"Beta");
  SetDword(HKEY_LOCAL_MACHINE, b, L"IsInstalled", 0);
  MakeKey(HKEY_LOCAL_MACHINE, b + L"\\x\\y\\z");
  SetText(HKEY_LOCAL_MACHINE, c, L"", L"Gamma");
  SetDword(HKEY_LOCAL_MACHINE, d, L"IsInstalled", 0);  // no name: never listed
  auto& w = OpenAndScan<FrmInvalidActivex>();
  // Without an IsInstalled value a component is installed: listed, never ticked.
  EXPECT_EQ(Rows(w), (std::vector<std::wstring>{L"Beta|False||{B} [x]", L"Alpha|True|stub.exe /a|{A} [ ]",
                                                L"Gamma|True||{C} [ ]"}));
  EXPECT_EQ(w.lblStatus.Caption(), L"3 entries, 1 orphaned");
  // Nothing is ticked by hand: Delete takes the row the scan ticked itself.
  w.cmdDelete_Click();
  EXPECT_TRUE(w.tmrScan.Enabled());
  w.tmrScan_Timer();
  // {B} goes whole, with its three levels of subkeys, while {C} and {D}, never ticked or never
  // listed, stay.
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, b));
  EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, c));
  EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, d));
  EXPECT_EQ(w.lblStatus.Caption(), L"2 entries, 0 orphaned");
}


// ---------------------------------------------------------------- names holding a NUL
// A subkey whose name starts with a NUL is passed over by the scan (read by
// name it would be its parent); the status line says how many were skipped,
// also after a delete, and a scan without one says nothing of it.
TEST_F(ScannerWindowsTest, ScannersSayHowManyUnreadableNamesTheySkipped) {
  struct Case {
    const char* what;
    std::wstring parent;
    std::function<std::wstring(bool)> scan;  // the status after a scan (and a delete)
    const wchar_t* status;
  };
  // Scans, optionally deletes, and runs the rescan only if the delete armed the timer; the caption
  // is read after the last tick.
  auto scanned = [this](auto& w, bool del) {
    w.tmrScan_Timer();
    if (del) w.cmdDelete_Click();
    if (w.tmrScan.Enabled()) w.tmrScan_Timer();
    return w.lblStatus.Caption();
  };
  const Case cases[] = {
      {"application paths", kApp,
       [&](bool del) { return scanned(ui::FormInstance<FrmInvalidAppPath>::Get(), del); },
       L"1 entries, 1 orphaned"},
      {"ActiveX components", kComp,
       [&](bool del) { return scanned(ui::FormInstance<FrmInvalidActivex>::Get(), del); },
       L"1 entries, 1 orphaned"},
  };
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\gone.exe", L"", Dir() + L"gone.exe");
  SetText(HKEY_LOCAL_MACHINE, kComp + L"\\{B}", L"", L"Beta");
  SetDword(HKEY_LOCAL_MACHINE, kComp + L"\\{B}", L"IsInstalled", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.scan(false), c.status);
    {
      // The subkey's name is two characters, a NUL and then "x", so the length must be given, and
      // it lives only for this block.
      testing_support::NulNamedKey nulLed(HKEY_LOCAL_MACHINE, c.parent, std::wstring(L"\0x", 2));
      EXPECT_EQ(c.scan(false), std::wstring(c.status) + L"; 1 name(s) skipped as unreadable");
      // The delete leaves the unreadable key alone and still tells of it.
      EXPECT_EQ(c.scan(true), L"0 entries, 0 orphaned; 1 name(s) skipped as unreadable");
      // The parent survives, which shows that the unreadable name was never read as the parent
      // itself.
      EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, c.parent));
    }
    // Once the block has removed the key, the status drops the skipped note.
    EXPECT_EQ(c.scan(false), L"0 entries, 0 orphaned");
  }
}

// ---------------------------------------------------------------- live entries in every form
TEST_F(ScannerWindowsTest, LiveAppPathsInEveryFormEndWithNothingTickedAndALinkedTwinIsReadOnce) {
  const std::wstring notepad = GetWindowsDir() + L"\\notepad.exe";
  ASSERT_TRUE(testing_support::Exists(notepad));
  // A quoted path with an argument, a path with a trailing blank, a bare name left to the search
  // path and an expandable path each name a live notepad.
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\quoted.exe", L"", L"\"" + notepad + L"\" -x");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\blank.exe", L"", notepad + L" ");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\bare.exe", L"", L"notepad.exe");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\env.exe", L"", L"%SystemRoot%\\notepad.exe", REG_EXPAND_SZ);
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\gone.exe", L"", Dir() + L"gone.exe");
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion");
  // The 32-bit App Paths key is made a link to the 64-bit one, so both views show the same
  // entries: 5 rows, not 10.
  KeyLink twin(HKEY_LOCAL_MACHINE, kApp32, kApp);
  auto& w = OpenAndScan<FrmInvalidAppPath>();
  // The blank.exe row shows two spaces, the value's own trailing blank and then the one before "[
  // ]".
  EXPECT_EQ(Rows(w), (std::vector<std::wstring>{L"gone.exe|" + Dir() + L"gone.exe [x]", L"bare.exe|notepad.exe [ ]",
                                                L"blank.exe|" + notepad + L"  [ ]",
                                                L"env.exe|%SystemRoot%\\notepad.exe [ ]",
                                                L"quoted.exe|" + notepad + L" -x [ ]"}));
  EXPECT_EQ(w.lblStatus.Caption(), L"5 entries, 1 orphaned");
}

TEST_F(ScannerWindowsTest, LiveHelpFilesInEveryFormEndWithNothingTicked) {
  const std::wstring helpDir = Dir() + L"Help";
  testing_support::WriteBytes(helpDir + L"\\Live.hlp", "x");
  testing_support::WriteBytes(helpDir + L"\\Other.chm", "x");
  // The folder is given through a variable that only this process has, so it is found only if the
  // data is expanded.
  SetEnvironmentVariableW(L"SWEEPORA_HELP_DIR", helpDir.c_str());
  SetText(HKEY_LOCAL_MACHINE, kHelp, L"Live.hlp", L"%SWEEPORA_HELP_DIR%", REG_EXPAND_SZ);
  SetText(HKEY_LOCAL_MACHINE, kHtml, L"Live.hlp", L"\"" + helpDir + L"\"");
  // The quoted folder and the folder with a trailing blank must both resolve to helpDir.
  SetText(HKEY_LOCAL_MACHINE, kHtml, L"Other.chm", helpDir + L"\\ ");
  // A 32-bit entry under the program-files variable: a 32-bit program reads it
  // as the 32-bit program-files folder, where the file is.
  wchar_t x86[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles(x86)", x86, MAX_PATH), 0u);
  const std::wstring x86Help = std::wstring(x86) + L"\\SweeporaHelpTest";
  testing_support::WriteBytes(x86Help + L"\\Wow.hlp", "x");
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Microsoft\\Windows\\Help");
  SetText(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Microsoft\\Windows\\Help", L"Wow.hlp",
          L"%ProgramFiles%\\SweeporaHelpTest", REG_EXPAND_SZ);
  auto& w = OpenAndScan<FrmInvalidHelp>();
  // The variable and the 32-bit folder are cleaned up before the ASSERTs, because a failed ASSERT
  // returns at once and would leave them behind.
  SetEnvironmentVariableW(L"SWEEPORA_HELP_DIR", nullptr);
  testing_support::RemoveTree(x86Help);
  // All four entries are live, so none is ticked.
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(w.lstvInvalid.Checked(i)) << i;
  EXPECT_EQ(w.lblStatus.Caption(), L"4 entries, 0 orphaned");
}

// "Delete the file also" takes only a file the entry names by its full path:
// a bare name found on the search path is where a lookup led, maybe a system file.
TEST_F(ScannerWindowsTest, ABareNameFoundByLookupIsNeverTheFileToDelete) {
  // A bare name that resolves only through the search path, next to a full path whose file exists.
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\bare.exe", L"", L"notepad.exe");
  SetText(HKEY_LOCAL_MACHINE, kApp + L"\\full.exe", L"", Dir() + L"full.exe");
  testing_support::WriteBytes(Dir() + L"full.exe", "x");
  auto& w = OpenAndScan<FrmInvalidAppPath>();
  // Model() holds the records behind the rows, and each record's file field is what "Delete the
  // file also" would remove.
  ASSERT_EQ(w.Model().Size(), 2u);
  for (size_t i = 0; i < w.Model().Size(); ++i) {
    const auto& f = w.Model().Record(i);
    // The bare name's record keeps an empty file, so no looked-up file can be deleted through it.
    if (f.keyPath.ends_with(L"bare.exe")) EXPECT_EQ(f.file, L"");
    else EXPECT_EQ(f.file, Dir() + L"full.exe");
  }
}
}  // namespace
