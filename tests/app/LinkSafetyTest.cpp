// Cleaning a folder that holds links to another tree. The fixture with real
// links is prepared on the host side (tests/host/link_safety.sh), which then
// also checks that the targets are untouched.
#include "AppTestSupport.h"
#include "common/ProgramState.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

std::wstring Fixture() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"SWEEPORA_LINK_FIXTURE", buf, MAX_PATH);
  return n && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

class LinkSafety : public MainWindowTest {};

TEST_F(LinkSafety, TemporaryFilesNeverReachBehindLinks) {
  const std::wstring fix = Fixture();
  if (fix.empty()) GTEST_SKIP() << "runs from the host-side link_safety check";
  const std::wstring tmp = fix + L"\\tmp\\";
  DWORD attrs = GetFileAttributesW((tmp + L"dirlink").c_str());
  ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attrs & FILE_ATTRIBUTE_REPARSE_POINT) << std::hex << attrs;
  SetEnvironmentVariableW(L"TMP", tmp.c_str());
  SetEnvironmentVariableW(L"TEMP", tmp.c_str());
  // Overwrite-and-delete is the method that would do the most harm through a link.
  FrmMain& m = StartMain();
  State().removal.DeleteMethod = 3;
  Tick({L"chkTemp"});
  ExpectSummary();
  m.cmdClean_Click();
  ASSERT_TRUE(summaryShown);
  EXPECT_FALSE(Exists(tmp + L"junk.tmp"));
  EXPECT_FALSE(Exists(tmp + L"sub\\junk2.tmp"));
  // Nothing below the linked folder was collected.
  for (const auto& f : State().found.FoundFiles) EXPECT_EQ(f.find(L"tree"), std::wstring::npos) << Narrow(f);
  EXPECT_EQ(ReadBytes(fix + L"\\outside\\tree\\a.txt"), "precious\n");
  EXPECT_EQ(ReadBytes(fix + L"\\outside\\single.txt"), "precious\n");
}

}  // namespace
