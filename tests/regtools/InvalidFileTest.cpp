/*
 * Tests the window that lists string values naming a file or folder that is missing. Each test
 * writes values, and sometimes files, under the fixture's folder, opens the single FrmInvalidFile
 * instance and runs one scan at once by calling its timer handler. It then checks the rows, ticks,
 * colours and status caption. TearDown releases the form before the base teardown, so every test
 * opens a new window. The stop test steers a running scan through the TestHost onDoEvents hook,
 * which the scan calls each time it yields.
 */
#include <string>
#include <vector>

#include "RegToolsTestSupport.h"
#include "common/ShellHelpers.h"
#include "regtools/FrmInvalidFile.h"

using namespace regtools;
using namespace regtools_tests;
using testing_support::TestHost;

namespace {

class InvalidFileTest : public RegToolsTest {
 protected:
  // The form goes first, while whatever the base teardown removes is still there for it.
  void TearDown() override {
    ui::FormInstance<FrmInvalidFile>::Release();
    RegToolsTest::TearDown();
  }
  // Calling tmrScan_Timer directly runs the whole scan now, so the caller sees the finished list
  // when this returns.
  FrmInvalidFile& OpenAndScan() {
    FrmInvalidFile& w = ui::FormInstance<FrmInvalidFile>::Get();
    w.tmrScan_Timer();
    return w;
  }
  // Joins the key, value name and data columns with "|", so a whole list compares as one vector
  // and a failure prints every row.
  static std::vector<std::wstring> Rows(FrmInvalidFile& w) {
    std::vector<std::wstring> rows;
    for (int i = 0; i < w.lstvInvalid.ListItems.Count(); ++i)
      rows.push_back(w.lstvInvalid.Text(i) + L"|" + w.lstvInvalid.SubItem(i, 1) + L"|" + w.lstvInvalid.SubItem(i, 2));
    return rows;
  }
};

TEST_F(InvalidFileTest, ListsOnlyStringValuesWhosePathPartIsMissing) {
  const std::wstring tool = Dir() + L"tool.exe";
  testing_support::WriteBytes(tool, "MZ");
  testing_support::WriteBytes(Dir() + L"here.txt", "x");
  // Dir() ends in a backslash, which is cut off here, so "%SWEEPORA_REF_DIR%\here.txt" expands to
  // a single separator.
  SetEnvironmentVariableW(L"SWEEPORA_REF_DIR", Dir().substr(0, Dir().size() - 1).c_str());
  const std::wstring k = L"Software\\Test";
  // listed says whether the value must show up as a row. The names start a01 to a11, so the rows,
  // sorted by value name, come out in table order.
  struct Case {
    const wchar_t* name;
    std::wstring data;
    DWORD type;
    bool listed;
  } cases[] = {
      {L"a01 missing", Dir() + L"nothere\\a.txt", REG_SZ, true},
      {L"a02 lower-case drive", L"c" + Dir().substr(1) + L"nothere\\a.txt", REG_SZ, false},
      {L"a03 absent drive", L"Q:\\nothere\\a.txt", REG_SZ, false},
      {L"a04 short", L"1", REG_SZ, false},
      {L"a05 live command line", tool + L" /p", REG_SZ, false},
      {L"a06 live quoted command", L"\"" + tool + L"\" -x y", REG_SZ, false},
      {L"a07 missing program with args", Dir() + L"Gone App\\gone.exe -x", REG_SZ, true},
      {L"a08 missing quoted program", L"\"" + Dir() + L"gone dir\\x.exe\" arg", REG_SZ, true},
      {L"a09 expanded missing", L"%SWEEPORA_REF_DIR%\\missing.txt", REG_EXPAND_SZ, true},
      {L"a10 expanded present", L"%SWEEPORA_REF_DIR%\\here.txt", REG_EXPAND_SZ, false},
      {L"a11 not expanded in REG_SZ", L"%SWEEPORA_REF_DIR%\\here.txt", REG_SZ, false},
  };
  // Each case is written with its own type. Only REG_EXPAND_SZ data is expanded, which is why a09
  // and a10 differ from a11.
  for (const Case& c : cases) SetText(HKEY_CURRENT_USER, k, c.name, c.data, c.type);
  const std::wstring binary = Dir() + L"nothere\\bin.txt";
  // A missing path stored as REG_BINARY, terminator included, must never be listed: only string
  // values count.
  SetValue(HKEY_CURRENT_USER, k, L"a12 binary", REG_BINARY, binary.c_str(),
           static_cast<DWORD>((binary.size() + 1) * sizeof(wchar_t)));

  FrmInvalidFile& w = OpenAndScan();
  std::vector<std::wstring> expected;
  for (const Case& c : cases)
    if (c.listed) expected.push_back(L"HKEY_CURRENT_USER:Software\\Test\\|" + std::wstring(c.name) + L"|" + c.data);
  EXPECT_EQ(Rows(w), expected);
  // Only a01, a07, a08 and a09 are listed, so four.
  EXPECT_EQ(w.lblStatus.Caption(), L"4 invalid references");
  // Rows are offered unticked; the user ticks what goes.
  for (int i = 0; i < w.lstvInvalid.ListItems.Count(); ++i) EXPECT_FALSE(w.lstvInvalid.Checked(i));
  // Cleared so later tests don't see the variable.
  SetEnvironmentVariableW(L"SWEEPORA_REF_DIR", nullptr);
}

// With no click, rows sort ascending by value name: alpha, mid, zeta. A root with an empty key
// path shows as just "HKEY_LOCAL_MACHINE:".
TEST_F(InvalidFileTest, RowsSortedByValueNameAndHeaderClickSortsDescendingFirst) {
  SetText(HKEY_CURRENT_USER, L"A", L"zeta", Dir() + L"x1");
  SetText(HKEY_LOCAL_MACHINE, L"", L"alpha", Dir() + L"x2");
  SetText(HKEY_CURRENT_USER, L"B", L"mid", Dir() + L"x3");
  FrmInvalidFile& w = OpenAndScan();
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 3);
  EXPECT_EQ(w.lstvInvalid.SubItem(0, 1), L"alpha");
  EXPECT_EQ(w.lstvInvalid.Text(0), L"HKEY_LOCAL_MACHINE:");
  EXPECT_EQ(w.lstvInvalid.Text(2), L"HKEY_CURRENT_USER:A\\");
  // The first click on the name column sorts descending, although the list already runs ascending
  // on it. The second click turns it back.
  w.lstvInvalid_ColumnClick(1);
  EXPECT_EQ(w.lstvInvalid.SubItem(0, 1), L"zeta");
  w.lstvInvalid_ColumnClick(1);
  EXPECT_EQ(w.lstvInvalid.SubItem(0, 1), L"alpha");
}

// One value name with the same data in three keys: a delete must hit each ticked row's own root
// and key, not the first match by name.
TEST_F(InvalidFileTest, DeleteActsOnTickedRowsInTheirOwnRootAndKey) {
  const std::wstring data = Dir() + L"gone.txt";
  SetText(HKEY_CURRENT_USER, L"Software\\V", L"Doc", data);
  SetText(HKEY_LOCAL_MACHINE, L"Software\\V", L"Doc", data);
  SetText(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\V", L"Doc", data);
  FrmInvalidFile& w = OpenAndScan();
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 3);
  // Ordered by key text from highest to lowest, the rows are HKLM Wow6432Node, then HKLM
  // Software\V, then HKCU.
  w.lstvInvalid.Sort(0, true);  // HKEY_LOCAL_MACHINE:Software\Wow6432Node\V\ first
  EXPECT_EQ(w.lstvInvalid.Text(0), L"HKEY_LOCAL_MACHINE:Software\\Wow6432Node\\V\\");
  w.lstvInvalid.Checked(0, true);
  w.lstvInvalid.Checked(2, true);  // HKEY_CURRENT_USER:Software\V\ .
  // The unticked middle row keeps its value and stays as the only row, and the status is counted
  // again from what is left.
  w.cmdDelete_Click();
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\V", L"Doc"));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, L"Software\\V", L"Doc"));
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, L"Software\\V", L"Doc"));
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 1);
  EXPECT_EQ(w.lstvInvalid.Text(0), L"HKEY_LOCAL_MACHINE:Software\\V\\");
  EXPECT_EQ(w.lblStatus.Caption(), L"1 invalid references");
}

TEST_F(InvalidFileTest, AFailedDeleteStaysRedAndTheCountSaysSo) {
  SetText(HKEY_CURRENT_USER, L"Locked", L"Doc", Dir() + L"gone.txt");
  SetText(HKEY_CURRENT_USER, L"Open", L"Doc", Dir() + L"gone.txt");
  // Makes deleting from Locked fail while Open can still be deleted.
  ASSERT_TRUE(MakeReadOnly(HKEY_CURRENT_USER, L"Locked"));
  FrmInvalidFile& w = OpenAndScan();
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 2);
  w.lstvInvalid.CheckAll(true);
  w.cmdDelete_Click();
  // Write access comes back before the checks, so HasValue and teardown can reach the key.
  MakeWritable(HKEY_CURRENT_USER, L"Locked");
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, L"Locked", L"Doc"));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, L"Open", L"Doc"));
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 1);
  EXPECT_EQ(w.lstvInvalid.Text(0), L"HKEY_CURRENT_USER:Locked\\");
  // The row whose delete failed stays, shown in kFailedColor, unticked and still counted.
  EXPECT_EQ(w.lstvInvalid.ForeColor(0), ScanList::kFailedColor);
  EXPECT_FALSE(w.lstvInvalid.Checked(0));
  EXPECT_EQ(w.lblStatus.Caption(), L"1 invalid references");
}

// A stopped walk says it was stopped, from the click on, with what it had
// listed; a partial list never reads like a finished one.
TEST_F(InvalidFileTest, StopEndsTheWalkAndReportsWhatWasListed) {
  // Six keys, each with one missing reference, so the scan yields several times before it ends.
  for (int i = 0; i < 6; ++i) SetText(HKEY_CURRENT_USER, L"K" + std::to_wstring(i), L"Doc", Dir() + L"gone.txt");
  FrmInvalidFile& w = ui::FormInstance<FrmInvalidFile>::Get();
  std::wstring statusAtStop;
  // Runs at each yield of the scan. The Enabled check lets it click Stop only once, because Stop
  // is disabled afterwards. The caption is captured at the moment of the click.
  TestHost().onDoEvents = [&] {
    if (w.lstvInvalid.ListItems.Count() == 2 && w.cmdStop.Enabled()) {
      w.cmdStop.Click();
      statusAtStop = w.lblStatus.Caption();
    }
  };
  // Returns only after the stopped scan has wound down.
  w.tmrScan_Timer();
  // Cleared before the locals the lambda captures go out of scope.
  TestHost().onDoEvents = nullptr;
  EXPECT_EQ(w.lstvInvalid.ListItems.Count(), 2);
  EXPECT_EQ(statusAtStop, L"Scan stopped: 2 invalid references found so far");
  EXPECT_EQ(w.lblStatus.Caption(), L"Scan stopped: 2 invalid references found so far");
  EXPECT_TRUE(w.cmdDelete.Enabled());
  EXPECT_FALSE(w.cmdStop.Enabled());
}


// Every case has live data, or is a system or user search path, so none may be listed. The one
// dead list in an ordinary key at the end shows the Path values are skipped for where they are,
// not for their data.
TEST_F(InvalidFileTest, LiveDataInEveryFormIsNeverListedAndNeitherIsTheSearchPath) {
  const std::wstring lib = Dir() + L"lib.dll";
  testing_support::WriteBytes(lib, "MZ");
  // The process ID makes the name unique inside the shared 32-bit system folder.
  const std::wstring only32 = L"sweepora-ref-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
  PlantedFile in32(Wow64SystemDir(), only32);
  const std::wstring allGone = Dir() + L"gone1;" + Dir() + L"gone2";
  struct Case {
    HKEY root;
    std::wstring key, name, data;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, L"Software\\Classes\\x\\DefaultIcon", L"", lib + L",-33"},
      {HKEY_LOCAL_MACHINE, L"Software\\Classes\\TypeLib\\{T}\\1.0\\0\\win32", L"", lib + L"\\2"},
      {HKEY_CURRENT_USER, L"Software\\List", L"Folders", Dir() + L"gone;" + lib},
      {HKEY_CURRENT_USER, L"Software\\Cmd", L"Open", L"\"" + lib + L"\" /x"},
      {HKEY_CURRENT_USER, L"Software\\Blank", L"File", lib + L" "},
      {HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\V", L"Dll", GetSystemDir() + L"\\" + only32},
      // The search path of the system and of the user, however dead its parts.
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager\\Environment", L"Path", allGone},
      {HKEY_LOCAL_MACHINE, L"System\\ControlSet001\\Control\\Session Manager\\Environment", L"PATH", allGone},
      {HKEY_CURRENT_USER, L"Environment", L"Path", allGone},
  };
  for (const Case& c : cases) SetText(c.root, c.key, c.name, c.data);
  SetText(HKEY_CURRENT_USER, L"Software\\Dead", L"File", allGone);
  FrmInvalidFile& w = OpenAndScan();
  EXPECT_EQ(Rows(w), std::vector<std::wstring>{L"HKEY_CURRENT_USER:Software\\Dead\\|File|" + allGone});
}

// KeyLink makes Software\Linked a link to Software\Real. Only one row under Real shows the link is
// not walked a second time.
TEST_F(InvalidFileTest, ALinkedKeyIsWalkedOnlyWhereItReallyIs) {
  SetText(HKEY_CURRENT_USER, L"Software\\Real", L"Doc", Dir() + L"gone.txt");
  KeyLink link(HKEY_CURRENT_USER, L"Software\\Linked", L"Software\\Real");
  FrmInvalidFile& w = OpenAndScan();
  EXPECT_EQ(Rows(w), std::vector<std::wstring>{L"HKEY_CURRENT_USER:Software\\Real\\|Doc|" + Dir() + L"gone.txt"});
}
}  // namespace
