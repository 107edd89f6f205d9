#include <string>

#include "RegToolsTestSupport.h"
#include "regtools/FrmOrphanedDLL.h"
#include "regtools/PathCheck.h"
#include "regtools/RegAccess.h"

using namespace regtools;
using namespace regtools_tests;

namespace {

class PathCheckTest : public RegToolsTest {};

TEST_F(PathCheckTest, OnlyADefiniteNotFoundIsMissing) {
  testing_support::WriteBytes(Dir() + L"here.txt", "x");
  testing_support::WriteBytes(Dir() + L"My Tool\\tool.exe", "MZ");
  struct Case {
    std::wstring data;
    PathState state;
  } cases[] = {
      {Dir() + L"here.txt", PathState::Present},
      {Dir() + L"gone.txt", PathState::Missing},
      {Dir() + L"gone\\deeper\\x.txt", PathState::Missing},
      {Dir() + L"bad<name>.txt", PathState::Unknown},
      {Dir() + L"My Tool\\tool.exe -a -b", PathState::Present},
      {L"\"" + Dir() + L"My Tool\\tool.exe\" -a", PathState::Present},
      {L"\"" + Dir() + L"My Tool\\gone.exe\" " + Dir() + L"here.txt", PathState::Missing},
      {Dir() + L"My Tool\\gone.exe -a", PathState::Missing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(ProbeCommandPath(c.data)), static_cast<int>(c.state)) << testing_support::Narrow(c.data);
  EXPECT_TRUE(OnRemovableOrRemoteDrive(L"\\\\server\\share\\x.dll"));
  EXPECT_FALSE(OnRemovableOrRemoteDrive(Dir() + L"x.dll"));
}

TEST_F(PathCheckTest, AnUnreachableSharedFileIsNeitherAnOrphanNorTicked) {
  SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, L"\\\\nosuchserver\\share\\x.dll", 1);
  SetDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, Dir() + L"bad<name>.dll", 1);
  auto& w = ui::FormInstance<FrmOrphanedDLL>::Get();
  w.tmrScan_Timer();
  ASSERT_EQ(w.lstvOrphanedDLL.ListItems.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(w.lstvOrphanedDLL.Checked(i)) << i;
  EXPECT_EQ(w.MissingCount(), 0);
  ui::FormInstance<FrmOrphanedDLL>::Release();
}

TEST_F(PathCheckTest, OpeningAnOpenScannerOnlyBringsItToTheFront) {
  auto& first = OpenToolWindow<FrmOrphanedDLL>(nullptr);
  EXPECT_TRUE(first.tmrScan.Enabled());
  first.tmrScan_Timer();
  EXPECT_FALSE(first.tmrScan.Enabled());
  auto& again = OpenToolWindow<FrmOrphanedDLL>(nullptr);
  EXPECT_EQ(&first, &again);
  EXPECT_FALSE(again.tmrScan.Enabled()) << "no second scan";
  again.cmdClose_Click();
  EXPECT_FALSE(ui::FormInstance<FrmOrphanedDLL>::Exists());
  auto& fresh = OpenToolWindow<FrmOrphanedDLL>(nullptr);
  EXPECT_TRUE(fresh.tmrScan.Enabled()) << "a new window scans again";
  ui::FormInstance<FrmOrphanedDLL>::Release();
}

TEST_F(PathCheckTest, TheTwinIsTheWow6432NodeKeyWhenItExists) {
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\A\\B");
  EXPECT_EQ(KeyAndTwin(HKEY_LOCAL_MACHINE, L"Software\\A\\B").size(), 1u);
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\A\\B");
  auto keys = KeyAndTwin(HKEY_LOCAL_MACHINE, L"Software\\A\\B");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].path, L"Software\\Wow6432Node\\A\\B");
  EXPECT_TRUE(keys[1].wow32);
  MakeKey(HKEY_CURRENT_USER, L"Software\\Wow6432Node\\A\\B");
  EXPECT_EQ(KeyAndTwin(HKEY_CURRENT_USER, L"Software\\A\\B").size(), 1u) << "only machine keys have a twin";
}

}  // namespace
