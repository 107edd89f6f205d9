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
  std::wstring fix = Fixture();
  if (fix.empty()) {
    // Without the host-side fixture, make the same links here.
    fix = Dir() + L"links";
    WriteBytes(fix + L"\\outside\\tree\\a.txt", "precious\n");
    WriteBytes(fix + L"\\outside\\tree\\deeper\\b.txt", "precious\n");
    WriteBytes(fix + L"\\outside\\single.txt", "precious\n");
    WriteBytes(fix + L"\\tmp\\junk.tmp", "junk\n");
    WriteBytes(fix + L"\\tmp\\sub\\junk2.tmp", "junk\n");
    ASSERT_TRUE(MakeLink(fix + L"\\tmp\\dirlink", fix + L"\\outside\\tree", true));
    ASSERT_TRUE(MakeLink(fix + L"\\tmp\\sub\\dirlink2", fix + L"\\outside\\tree", true));
    ASSERT_TRUE(MakeLink(fix + L"\\tmp\\filelink.txt", fix + L"\\outside\\single.txt", false));
  }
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
  EXPECT_EQ(ReadBytes(fix + L"\\outside\\tree\\deeper\\b.txt"), "precious\n");
  if (Fixture().empty()) {
    for (const wchar_t* l : {L"\\tmp\\dirlink", L"\\tmp\\sub\\dirlink2", L"\\tmp\\filelink.txt"})
      RemoveLink(fix + l);
  }
}

}  // namespace
