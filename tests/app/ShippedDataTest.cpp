// The data files shipped in the program folder load as the program reads them.
#include "TestSupport.h"
#include "common/AppEnv.h"
#include "common/ExclusionLists.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"

namespace {
using namespace testing_support;

// The build tree's copy of a shipped file (beside sweepora.exe).
std::wstring Shipped(const std::wstring& name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(L"SWEEPORA_BIN", buf, 4096);
  if (!n || n >= 4096) return {};
  std::wstring p = L"\\\\?\\unix" + std::wstring(buf, n) + L"/" + name;
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  return p;
}

class ShippedDataTest : public SweeporaTest {
 protected:
  void Install(const wchar_t* name) {
    std::wstring from = Shipped(name);
    if (from.empty()) GTEST_SKIP() << "SWEEPORA_BIN is not set";
    ASSERT_TRUE(CopyFileW(from.c_str(), AppFile(name).c_str(), FALSE)) << Narrow(from);
  }
};

TEST_F(ShippedDataTest, DefaultPatternsFindJunkAndSpareWhatMayMatter) {
  Install(L"DefUNFI.txt");
  LoadUnnecessaryPatterns();
  EXPECT_GE(State().lists.UnnecessaryPatterns.size(), 5u);
  for (const wchar_t* junk : {L"setup.TMP", L"~WRL0001.tmp", L"FILE0001.CHK", L"report.~doc"})
    EXPECT_TRUE(IsUnnecessaryFile(junk)) << Narrow(junk);
  for (const wchar_t* keep : {L"thesis.doc", L"notes.bak", L"system.log", L"photo.jpg", L"setup.exe"})
    EXPECT_FALSE(IsUnnecessaryFile(keep)) << Narrow(keep);
}

TEST_F(ShippedDataTest, DefaultIgnoredNamesProtectSystemFiles) {
  Install(L"DefIFI.txt");
  LoadIgnoredFiles();
  for (const wchar_t* name : {L"pagefile.sys", L"NTUSER.DAT", L"desktop.ini", L"boot.ini"})
    EXPECT_TRUE(IsIgnoredFile(name)) << Narrow(name);
  EXPECT_FALSE(IsIgnoredFile(L"junk.tmp"));
}

TEST_F(ShippedDataTest, TipsFileHasTips) {
  Install(L"tips.txt");
  std::vector<std::wstring> lines;
  ASSERT_TRUE(ReadAnsiLines(AppFile(L"tips.txt"), lines));
  EXPECT_GE(lines.size(), 5u);
  for (const auto& l : lines) EXPECT_FALSE(l.empty());
}

}  // namespace
