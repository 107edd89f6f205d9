// The one path probe of the registry tools, against real files in the test
// prefix: each form registry data takes, present and absent.
#include <string>

#include "RegToolsTestSupport.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "regtools/FrmInvalidAppPath.h"
#include "regtools/FrmOrphanedDLL.h"
#include "regtools/PathCheck.h"

using namespace regtools;
using namespace regtools_tests;
using testing_support::Narrow;

namespace {

// Turns the state into text, so a failed EXPECT_STREQ prints a readable name; any other value
// prints as Unknown.
const char* StateName(PathState s) {
  return s == PathState::Exists ? "Exists" : s == PathState::Missing ? "Missing" : "Unknown";
}

class PathCheckTest : public RegToolsTest {
 protected:
  void TearDown() override {
    // Stops the variable set by a test from reaching later tests.
    SetEnvironmentVariableW(L"SWEEPORA_PROBE_DIR", nullptr);
    RegToolsTest::TearDown();
  }
  // A per-process name, so planted files and App Paths keys don't clash in shared folders.
  const std::wstring tag_ = L"sweepora-probe-" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(PathCheckTest, EachFormOfRegistryDataIsExistsMissingOrUnknown) {
  const std::wstring d = Dir();
  testing_support::WriteBytes(d + L"here.txt", "x");
  testing_support::WriteBytes(d + L"lib.dll", "MZ");
  testing_support::WriteBytes(d + L"My Tool\\tool.exe", "MZ");
  // Without the trailing backslash, so "%SWEEPORA_PROBE_DIR%\here.txt" gets a single separator.
  SetEnvironmentVariableW(L"SWEEPORA_PROBE_DIR", d.substr(0, d.size() - 1).c_str());
  // A program known only by its App Paths entry.
  SetText(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"\\" + tag_ + L".exe", L"",
          L"\"" + d + L"My Tool\\tool.exe\"");
  const std::wstring system = GetSystemDir(), wow = Wow64SystemDir();
  ASSERT_FALSE(wow.empty()) << "the prefix has a 32-bit system folder";
  // One name in the 32-bit system folder only, one in the 64-bit one only.
  const std::wstring only32 = tag_ + L"-32.dll", only64 = tag_ + L"-64.dll";
  // Lets each name be probed from both views: present in one system folder, absent from the other.
  PlantedFile in32(wow, only32), in64(system, only64);

  struct Case {
    std::wstring data;
    // True probes the data as a 32-bit program would read it.
    bool wow32;
    PathState state;
  } cases[] = {
      {d + L"here.txt", false, PathState::Exists},
      {d + L"gone.txt", false, PathState::Missing},
      {d + L"gone\\deeper\\x.txt", false, PathState::Missing},
      {d + L"bad<name>.txt", false, PathState::Unknown},
      // Expanded folder; a variable nobody knows proves nothing.
      {L"%SWEEPORA_PROBE_DIR%\\here.txt", false, PathState::Exists},
      {L"%SWEEPORA_PROBE_DIR%\\gone.txt", false, PathState::Missing},
      {L"%SWEEPORA_NO_SUCH_VARIABLE%\\here.txt", false, PathState::Unknown},
      // Command lines, quoted and not.
      {L"\"" + d + L"My Tool\\tool.exe\" -a -b", false, PathState::Exists},
      {L"\"" + d + L"My Tool\\gone.exe\" " + d + L"here.txt", false, PathState::Missing},
      {L"\"" + d + L"My Tool\\tool.exe", false, PathState::Unknown},  // no closing quote
      {d + L"My Tool\\tool.exe -a -b", false, PathState::Exists},
      {d + L"Gone App\\gone.exe -x", false, PathState::Missing},
      // Trailing blanks and dots, as the platform trims them.
      {d + L"here.txt ", false, PathState::Exists},
      {d + L"here.txt. .", false, PathState::Exists},
      {d + L"gone.txt ", false, PathState::Missing},
      // Bare names: the search path and App Paths; one found nowhere proves nothing.
      {L"notepad.exe", false, PathState::Exists},
      {L"notepad /p x.txt", false, PathState::Exists},
      {tag_ + L".exe", false, PathState::Exists},
      {tag_ + L"-nowhere.exe", false, PathState::Unknown},
      // Icon indexes and type-library suffixes.
      {d + L"lib.dll,-33", false, PathState::Exists},
      {d + L"lib.dll,0", false, PathState::Exists},
      {L"\"" + d + L"lib.dll\",3", false, PathState::Exists},
      {d + L"gone.dll,-33", false, PathState::Missing},
      {d + L"lib.dll\\2", false, PathState::Exists},
      {d + L"gone.dll\\2", false, PathState::Missing},
      // Lists: missing only when every part is.
      {d + L"gone1;" + d + L"here.txt", false, PathState::Exists},
      {d + L"gone1;" + d + L"gone2;", false, PathState::Missing},
      {d + L"gone1;relative\\x", false, PathState::Unknown},
      // Relative text is never a full path.
      {L"relative\\x.txt", false, PathState::Unknown},
      {L"hello world", false, PathState::Unknown},
      {L"1", false, PathState::Unknown},
      {L"C:", false, PathState::Unknown},
      {L"", false, PathState::Unknown},
      // The 32-bit view: its "system32" is the 32-bit system folder.
      {system + L"\\" + only32, true, PathState::Exists},
      {system + L"\\" + only32, false, PathState::Missing},
      {system + L"\\" + only64, true, PathState::Missing},
      {system + L"\\" + only64, false, PathState::Exists},
      {L"%SystemRoot%\\System32\\" + only32 + L",-1", true, PathState::Exists},
      {GetWindowsDir() + L"\\Sysnative\\" + only64, true, PathState::Exists},
  };
  // Each case checks its state and also that a file is named exactly when the state is not
  // Unknown. Exists and Missing always say which file they mean.
  for (const Case& c : cases) {
    const Probe p = ProbeRegistryPath(c.data, c.wow32);
    EXPECT_STREQ(StateName(p.state), StateName(c.state)) << Narrow(c.data) << (c.wow32 ? " (32-bit view)" : "");
    EXPECT_EQ(p.file.empty(), c.state == PathState::Unknown) << Narrow(c.data);
  }
  // What "delete the file also" would reach for a 32-bit entry is the 32-bit file.
  EXPECT_EQ(ProbeRegistryPath(system + L"\\" + only32, true).file, wow + L"\\" + only32);
  EXPECT_EQ(ProbeRegistryPath(system + L"\\" + only64, true).file, wow + L"\\" + only64);
}

// Ordinary variables expand alike in both views, and any text after the path is kept. Only
// %ProgramFiles% takes the value of ProgramFiles(x86) in the 32-bit view.
TEST_F(PathCheckTest, AnExpandableUninstallCommandIsExpandedForItsView) {
  SetEnvironmentVariableW(L"SWEEPORA_PROBE_DIR", L"C:\\probe");
  EXPECT_EQ(ExpandRegistryText(L"%SWEEPORA_PROBE_DIR%\\u.exe /x", false), L"C:\\probe\\u.exe /x");
  wchar_t x86[MAX_PATH] = {}, native[MAX_PATH] = {};
  // Both variables must be set for the view comparison to mean anything.
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles(x86)", x86, MAX_PATH), 0u);
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", native, MAX_PATH), 0u);
  EXPECT_EQ(ExpandRegistryText(L"%ProgramFiles%\\a.exe", true), std::wstring(x86) + L"\\a.exe");
  EXPECT_EQ(ExpandRegistryText(L"%ProgramFiles%\\a.exe", false), std::wstring(native) + L"\\a.exe");
}

// An absent server and a name with a bad character are both Unknown. Such rows are listed, but not
// ticked and not counted as missing.
TEST_F(PathCheckTest, AnUnreachableSharedFileIsNeitherAnOrphanNorTicked) {
  SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, L"\\\\nosuchserver\\share\\x.dll", 1);
  SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, Dir() + L"bad<name>.dll", 1);
  auto& w = ui::FormInstance<FrmOrphanedDLL>::Get();
  w.tmrScan_Timer();
  ASSERT_EQ(w.lstvOrphanedDLL.ListItems.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(w.lstvOrphanedDLL.Checked(i)) << i;
  EXPECT_EQ(w.MissingCount(), 0);
  // The fixture's TearDown does not release this form, so the test does it.
  ui::FormInstance<FrmOrphanedDLL>::Release();
}

TEST_F(PathCheckTest, OpeningAnOpenScannerOnlyBringsItToTheFront) {
  // The first open arms the timer; running the handler scans and disarms it.
  auto& first = OpenToolWindow<FrmOrphanedDLL>(nullptr);
  EXPECT_TRUE(first.tmrScan.Enabled());
  first.tmrScan_Timer();
  EXPECT_FALSE(first.tmrScan.Enabled());
  auto& again = OpenToolWindow<FrmOrphanedDLL>(nullptr);
  EXPECT_EQ(&first, &again);
  EXPECT_FALSE(again.tmrScan.Enabled()) << "no second scan";
  again.cmdClose_Click();
  // Closing drops the instance, so the next open makes a new window that scans again.
  EXPECT_FALSE(ui::FormInstance<FrmOrphanedDLL>::Exists());
  auto& fresh = OpenToolWindow<FrmOrphanedDLL>(nullptr);
  EXPECT_TRUE(fresh.tmrScan.Enabled()) << "a new window scans again";
  ui::FormInstance<FrmOrphanedDLL>::Release();
}

// KeyAndTwin lists the native key first (wow32 false), then its Wow6432Node twin (wow32 true) if
// one exists. A key under the current user never gets a twin, even when a matching Wow6432Node key
// is there.
TEST_F(PathCheckTest, TheTwinIsTheWow6432NodeKeyWhenItExists) {
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\A\\B");
  EXPECT_EQ(reg::KeyAndTwin(HKEY_LOCAL_MACHINE, L"Software\\A\\B").size(), 1u);
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\A\\B");
  auto keys = reg::KeyAndTwin(HKEY_LOCAL_MACHINE, L"Software\\A\\B");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].path, L"Software\\Wow6432Node\\A\\B");
  EXPECT_TRUE(keys[1].wow32);
  EXPECT_FALSE(keys[0].wow32);
  MakeKey(HKEY_CURRENT_USER, L"Software\\Wow6432Node\\A\\B");
  EXPECT_EQ(reg::KeyAndTwin(HKEY_CURRENT_USER, L"Software\\A\\B").size(), 1u) << "only machine keys have a twin";
}

}  // namespace
