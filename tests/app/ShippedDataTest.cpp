// The data files shipped in the program folder load as the program reads them.
#include <algorithm>

#include "AppTestSupport.h"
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
  if (IsSkipped() || HasFatalFailure()) return;
  LoadUnnecessaryPatterns();
  // Every ticked line loads, in its order: a damaged line would end the list there.
  std::vector<std::wstring> lines, ticked;
  ASSERT_TRUE(ReadAnsiLines(AppFile(L"DefUNFI.txt"), lines));
  for (const std::wstring& line : lines) {
    if (line.size() < 2 || line[0] != L'1' || line[1] != L'\x01') continue;
    ticked.push_back(line.substr(2, line.find(L'\x01', 2) - 2));
  }
  EXPECT_EQ(State().lists.UnnecessaryPatterns, ticked);
  for (const wchar_t* junk : {L"setup.TMP", L"~WRL0001.tmp", L"FILE0001.CHK", L"report.~doc"})
    EXPECT_TRUE(IsUnnecessaryFile(junk)) << Narrow(junk);
  for (const wchar_t* keep : {L"thesis.doc", L"notes.bak", L"system.log", L"photo.jpg", L"setup.exe"})
    EXPECT_FALSE(IsUnnecessaryFile(keep)) << Narrow(keep);
}

TEST_F(ShippedDataTest, DefaultIgnoredNamesProtectSystemFiles) {
  Install(L"DefIFI.txt");
  if (IsSkipped() || HasFatalFailure()) return;
  LoadIgnoredFiles();
  for (const wchar_t* name : {L"pagefile.sys", L"NTUSER.DAT", L"desktop.ini", L"boot.ini"})
    EXPECT_TRUE(IsIgnoredFile(name)) << Narrow(name);
  EXPECT_FALSE(IsIgnoredFile(L"junk.tmp"));
}

class ShippedTipsTest : public app_tests::MainWindowTest {};

// The main window shows every shipped tip, one per click in the file's order,
// and each fits its box whole.
TEST_F(ShippedTipsTest, EveryTipIsShownWholeInTheTipBox) {
  const std::wstring from = Shipped(L"tips.txt");
  if (from.empty()) GTEST_SKIP() << "SWEEPORA_BIN is not set";
  ASSERT_TRUE(CopyFileW(from.c_str(), AppFile(L"tips.txt").c_str(), FALSE)) << Narrow(from);
  std::vector<std::wstring> tips;
  ASSERT_TRUE(ReadAnsiLines(AppFile(L"tips.txt"), tips));
  ASSERT_FALSE(tips.empty());
  FrmMain& m = StartMain();
  ui::Label& box = m.lblTip;
  RECT client{};
  GetClientRect(box.hwnd(), &client);
  HDC dc = GetDC(box.hwnd());
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box.hwnd(), WM_GETFONT, 0, 0)));
  // The window starts at the tip after the stored one; from there each click
  // shows the next, round to the first.
  const auto first = std::find(tips.begin(), tips.end(), box.Caption());
  ASSERT_NE(first, tips.end()) << Narrow(box.Caption());
  const size_t start = static_cast<size_t>(first - tips.begin());
  for (size_t shown = 0; shown < tips.size(); ++shown) {
    const std::wstring& tip = tips[(start + shown) % tips.size()];
    SCOPED_TRACE(Narrow(tip));
    EXPECT_FALSE(tip.empty());
    EXPECT_EQ(box.Caption(), tip);
    RECT need = client;
    DrawTextW(dc, tip.c_str(), static_cast<int>(tip.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_LE(need.bottom - need.top, client.bottom - client.top);
    m.lblTip_Click();
  }
  SelectObject(dc, old);
  ReleaseDC(box.hwnd(), dc);
}

}  // namespace
