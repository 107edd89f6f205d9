/*
 * Tests the window that scans the SharedDLLs usage counts, in the native key and in its
 * Wow6432Node twin. Each value name there is a path and its DWORD data a count. A row shows the
 * count and the path, and the rows whose file is missing come ticked. Each test writes values and
 * files under the fixture's folder, opens the single FrmOrphanedDLL instance and runs the scan
 * with one call to its timer handler. The stop and close test steers the scan through the TestHost
 * onDoEvents hook.
 */
#include <string>
#include <vector>

#include "RegToolsTestSupport.h"
#include "common/ShellHelpers.h"
#include "regtools/FrmOrphanedDLL.h"

using namespace regtools;
using namespace regtools_tests;
using testing_support::Narrow;
using testing_support::TestHost;

namespace {

const std::wstring kKey = kSharedDllsKey;
// The 32-bit view's copy of kKey, read in the same scan.
const std::wstring kTwin = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

class OrphanedDllTest : public RegToolsTest {
 protected:
  void TearDown() override {
    ui::FormInstance<FrmOrphanedDLL>::Release();
    RegToolsTest::TearDown();
  }
  // The window must come up waiting on its timer; the scan then runs at once when the handler is
  // called.
  FrmOrphanedDLL& OpenAndScan() {
    FrmOrphanedDLL& w = ui::FormInstance<FrmOrphanedDLL>::Get();
    EXPECT_TRUE(w.tmrScan.Enabled()) << "the scan waits for the first tick";
    w.tmrScan_Timer();
    return w;
  }
  // Each row as "count path [x]" or "[ ]", so order, counts and ticks are checked in one
  // comparison.
  static std::vector<std::wstring> Rows(FrmOrphanedDLL& w) {
    std::vector<std::wstring> rows;
    for (int i = 0; i < w.lstvOrphanedDLL.ListItems.Count(); ++i)
      rows.push_back(w.lstvOrphanedDLL.Text(i) + L" " + w.lstvOrphanedDLL.SubItem(i, 1) +
                     (w.lstvOrphanedDLL.Checked(i) ? L" [x]" : L" [ ]"));
    return rows;
  }
};

TEST_F(OrphanedDllTest, OrphansOnTopInReverseOrderOfFindingBothViewsAndStatus) {
  const std::wstring present = Dir() + L"present.dll";
  testing_support::WriteBytes(present, "x");
  // d32.dll goes in the twin; none of a, b, c or d is written, so all four files are missing.
  const std::wstring a = Dir() + L"a\\gone.dll", b = Dir() + L"b.dll", c = Dir() + L"c.dll", d = Dir() + L"d32.dll";
  SetDword(HKEY_LOCAL_MACHINE, kKey, a, 1);
  SetDword(HKEY_LOCAL_MACHINE, kKey, present, 0);
  SetDword(HKEY_LOCAL_MACHINE, kKey, b, 300);
  SetText(HKEY_LOCAL_MACHINE, kKey, Dir() + L"text.dll", L"not a count");  // skipped, but counted as a value
  SetDword(HKEY_LOCAL_MACHINE, kKey, c, 2);
  SetDword(HKEY_LOCAL_MACHINE, kTwin, d, 0);

  FrmOrphanedDLL& w = OpenAndScan();
  // Found as a, b, c in the native key and then d in the twin, the orphans show reversed, then
  // present last and unticked. A zero count alone does not make an orphan.
  EXPECT_EQ(Rows(w), (std::vector<std::wstring>{L"0 " + d + L" [x]", L"2 " + c + L" [x]", L"300 " + b + L" [x]",
                                                L"1 " + a + L" [x]", L"0 " + present + L" [ ]"}));
  // 6 values in all, text.dll included; 4 missing files (a, b, c, d); 2 zero counts (present and
  // d).
  EXPECT_EQ(w.lblStatus.Caption(), L"6 entries, 4 with missing files, 2 with zero usage count");
  EXPECT_EQ(w.lstvOrphanedDLL.Icon(0), kOrphanIcon);
  EXPECT_EQ(w.lstvOrphanedDLL.Icon(4), kPresentIcon);
  EXPECT_FALSE(w.pgKeys.Visible());
  EXPECT_TRUE(w.cmdDelete.Enabled());
  EXPECT_FALSE(w.cmdStop.Enabled());
}

// No key at all is no error: the list stays empty and every count is zero.
TEST_F(OrphanedDllTest, EmptyOrMissingKeyGivesThreeZeros) {
  FrmOrphanedDLL& w = OpenAndScan();
  EXPECT_EQ(w.lstvOrphanedDLL.ListItems.Count(), 0);
  EXPECT_EQ(w.lblStatus.Caption(), L"0 entries, 0 with missing files, 0 with zero usage count");
}

TEST_F(OrphanedDllTest, DeleteRemovesTickedEntriesInTheirOwnViewAndTheirFilesOnlyWhenAsked) {
  const std::wstring kept = Dir() + L"kept.dll", ticked = Dir() + L"ticked.dll", selected = Dir() + L"selected.dll";
  for (const auto& f : {kept, ticked, selected}) testing_support::WriteBytes(f, "x");
  const std::wstring gone = Dir() + L"gone.dll";
  SetDword(HKEY_LOCAL_MACHINE, kKey, kept, 1);
  SetDword(HKEY_LOCAL_MACHINE, kKey, selected, 0);
  SetDword(HKEY_LOCAL_MACHINE, kTwin, ticked, 1);
  SetDword(HKEY_LOCAL_MACHINE, kTwin, gone, 1);
  // Rows, in order of finding: kept, selected and gone in the native key, then ticked and gone in
  // the twin.
  SetDword(HKEY_LOCAL_MACHINE, kKey, gone, 1);  // the same path in the 64-bit view stays unless ticked

  FrmOrphanedDLL& w = OpenAndScan();
  ui::ListView& list = w.lstvOrphanedDLL;
  ASSERT_EQ(list.ListItems.Count(), 5);
  // Rows: gone (twin), gone (64-bit), kept, selected, ticked. Sort by path first,
  // so rows and records no longer share positions.
  list.Sort(1, true);
  for (int i = 0; i < list.ListItems.Count(); ++i) {
    const std::wstring path = list.SubItem(i, 1);
    // Every tick is set here, which also clears the automatic ticks on both gone rows. The
    // selected row is only highlighted, and a highlight must not count as a tick.
    list.Checked(i, path == ticked);
    if (path == selected) list.Selected(i, true);
  }
  // Tick only the twin's "gone" row: the one whose record says Wow6432Node.
  for (int i = 0; i < list.ListItems.Count(); ++i)
    if (list.SubItem(i, 1) == gone && w.Model().RecordOf(list, i)->keyPath == kTwin) list.Checked(i, true);
  // 1 turns on "delete the file also".
  w.chkDelete.Value(1);
  w.cmdDelete_Click();

  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kTwin, ticked));
  EXPECT_FALSE(testing_support::Exists(ticked));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kTwin, gone));
  // The same path in the native view was not ticked, so it stays.
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kKey, gone));
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kKey, selected));
  EXPECT_TRUE(testing_support::Exists(selected));
  EXPECT_TRUE(testing_support::Exists(kept));
  EXPECT_EQ(list.ListItems.Count(), 3);
  // Left are kept, selected and the native gone: 3 entries, 1 missing file (gone) and 1 zero count
  // (selected).
  EXPECT_EQ(w.lblStatus.Caption(), L"3 entries, 1 with missing files, 1 with zero usage count");
}

TEST_F(OrphanedDllTest, AFailedDeleteLeavesItsRowRedAndUnticked) {
  const std::wstring a = Dir() + L"a.dll", b = Dir() + L"b.dll";
  // The same key as kTwin.
  const std::wstring locked = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
  SetDword(HKEY_LOCAL_MACHINE, kKey, a, 1);
  SetDword(HKEY_LOCAL_MACHINE, locked, b, 1);
  ASSERT_TRUE(MakeReadOnly(HKEY_LOCAL_MACHINE, locked));
  FrmOrphanedDLL& w = OpenAndScan();
  ASSERT_EQ(w.lstvOrphanedDLL.ListItems.Count(), 2);
  // Nothing ticked by hand: the delete acts on the two missing-file rows the scan ticked.
  w.cmdDelete_Click();
  MakeWritable(HKEY_LOCAL_MACHINE, locked);
  // Guards the test itself: if the key stayed writable, the checks below would prove nothing.
  ASSERT_TRUE(HasValue(HKEY_LOCAL_MACHINE, locked, b)) << "the fixture could not make a delete fail";
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kKey, a));
  ASSERT_EQ(w.lstvOrphanedDLL.ListItems.Count(), 1);
  EXPECT_EQ(w.lstvOrphanedDLL.SubItem(0, 1), b);
  EXPECT_FALSE(w.lstvOrphanedDLL.Checked(0));
  EXPECT_EQ(w.lstvOrphanedDLL.ForeColor(0), ScanList::kFailedColor);
  // The remaining row still counts as an entry with a missing file.
  EXPECT_EQ(w.lblStatus.Caption(), L"1 entries, 1 with missing files, 0 with zero usage count");
}

TEST_F(OrphanedDllTest, StopKeepsRowsFoundSoFarAndCloseDuringTheScanWaitsForIt) {
  // Ten native values, all with missing files.
  for (int i = 0; i < 10; ++i) SetDword(HKEY_LOCAL_MACHINE, kKey, Dir() + L"m" + std::to_wstring(i) + L".dll", 1);
  FrmOrphanedDLL& w = ui::FormInstance<FrmOrphanedDLL>::Get();
  int yields = 0;
  TestHost().onDoEvents = [&] {
    if (++yields == 7) w.cmdStop_Click();  // during the 4th value's yields
    // Checked at every yield: Delete stays disabled for the whole scan.
    EXPECT_FALSE(w.cmdDelete.Enabled()) << "Delete must wait for the scan";
  };
  w.tmrScan_Timer();
  TestHost().onDoEvents = nullptr;
  // The value being looked at when Stop came is neither listed nor counted, so 3 of 10.
  EXPECT_EQ(w.lstvOrphanedDLL.ListItems.Count(), 3);
  // The counts cover what the scan looked at, and the status says it stopped.
  EXPECT_EQ(w.lblStatus.Caption(),
            L"Scan stopped: 3 of 10 entries examined, 3 with missing files, 0 with zero usage count");
  EXPECT_FALSE(w.pgKeys.Visible());
  EXPECT_TRUE(w.cmdDelete.Enabled());
  EXPECT_FALSE(w.cmdStop.Enabled());

  // Close while the next scan yields: the window stays until the scan is back.
  w.tmrScan.Enabled(true);
  yields = 0;
  bool stillThere = false;
  TestHost().onDoEvents = [&] {
    if (++yields == 3) {
      w.cmdClose_Click();
      // Inside the hook the scan is still on the stack, so the window must still be loaded.
      stillThere = w.IsLoaded();
    }
  };
  w.tmrScan_Timer();
  TestHost().onDoEvents = nullptr;
  EXPECT_TRUE(stillThere);
  // Once the scan returns, the close that was asked for has taken effect.
  EXPECT_FALSE(w.IsLoaded());
}


TEST_F(OrphanedDllTest, LiveEntriesInEveryFormEndWithNothingTickedAndA32BitFileIsTheOneDeleted) {
  const std::wstring lib = Dir() + L"lib.dll";
  testing_support::WriteBytes(lib, "MZ");
  // Set without the trailing backslash, so the expanded value has a single separator.
  SetEnvironmentVariableW(L"SWEEPORA_DLL_DIR", Dir().substr(0, Dir().size() - 1).c_str());
  // One name in both system folders: the 32-bit view's "system32" is the 32-bit one.
  const std::wstring name = L"sweepora-shared-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
  const std::wstring wow = Wow64SystemDir();
  ASSERT_FALSE(wow.empty());
  // The two copies differ in their bytes, so the test can tell which one a delete removed.
  PlantedFile in64(GetSystemDir(), name, "64"), in32(wow, name, "32");
  const std::wstring only32 = name + L".32only";
  PlantedFile onlyIn32(wow, only32);
  const std::wstring viaSystem32 = GetSystemDir() + L"\\" + name;
  // Five live forms: an expanded variable, a trailing blank and a trailing dot on a present file,
  // and two twin names under System32. One exists only in the 32-bit folder; the other is in both.
  SetDword(HKEY_LOCAL_MACHINE, kKey, L"%SWEEPORA_DLL_DIR%\\lib.dll", 1);
  SetDword(HKEY_LOCAL_MACHINE, kKey, lib + L" ", 1);
  SetDword(HKEY_LOCAL_MACHINE, kKey, lib + L".", 1);
  SetDword(HKEY_LOCAL_MACHINE, kTwin, GetSystemDir() + L"\\" + only32, 1);
  SetDword(HKEY_LOCAL_MACHINE, kTwin, viaSystem32, 1);
  FrmOrphanedDLL& w = OpenAndScan();
  // Cleared once the scan has expanded it.
  SetEnvironmentVariableW(L"SWEEPORA_DLL_DIR", nullptr);
  ui::ListView& list = w.lstvOrphanedDLL;
  ASSERT_EQ(list.ListItems.Count(), 5);
  for (int i = 0; i < list.ListItems.Count(); ++i) EXPECT_FALSE(list.Checked(i)) << Narrow(list.SubItem(i, 1));
  // Live entries are neither ticked nor counted as missing, and none here has a zero count.
  EXPECT_EQ(w.lblStatus.Caption(), L"5 entries, 0 with missing files, 0 with zero usage count");

  // Ticked by hand with "delete the file also": the file a 32-bit program uses goes.
  for (int i = 0; i < list.ListItems.Count(); ++i) list.Checked(i, list.SubItem(i, 1) == viaSystem32);
  w.chkDelete.Value(1);
  w.cmdDelete_Click();
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kTwin, viaSystem32));
  // The twin's System32 path points to the copy in the 32-bit system folder, so that is the file
  // deleted.
  EXPECT_FALSE(testing_support::Exists(in32.path()));
  EXPECT_EQ(testing_support::ReadBytes(in64.path()), "64") << "the 64-bit file of that name stays";
}
}  // namespace
