// The shipped tips name the options by the captions the Options window shows.
#include <algorithm>

#include "AppTestSupport.h"
#include "common/AppEnv.h"
#include "common/TextFile.h"
#include "options/FrmOptions.h"

namespace {
using namespace testing_support;

std::wstring ShippedTips() {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(L"SWEEPORA_BIN", buf, 4096);
  if (!n || n >= 4096) return {};
  std::wstring p = L"\\\\?\\unix" + std::wstring(buf, n) + L"/tips.txt";
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  return p;
}

// A caption as it reads on screen: no access-key "&", no final ":" or "...".
std::wstring AsRead(std::wstring caption) {
  std::wstring out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size() && caption[i + 1] != L'&') continue;
    out += caption[i];
  }
  while (!out.empty() && (out.back() == L':' || out.back() == L'.')) out.pop_back();
  return out;
}

BOOL CALLBACK CollectCaption(HWND child, LPARAM into) {
  wchar_t text[512] = {};
  GetWindowTextW(child, text, 512);
  if (*text) reinterpret_cast<std::vector<std::wstring>*>(into)->push_back(AsRead(text));
  return TRUE;
}

// Every text a tip quotes when it speaks of the options is a caption of the
// real Options window (a control or a tab), so a user can find it there.
TEST_F(SweeporaTest, TipsQuoteOnlyCaptionsTheOptionsWindowShows) {
  const std::wstring from = ShippedTips();
  if (from.empty()) GTEST_SKIP() << "SWEEPORA_BIN is not set";
  std::vector<std::wstring> tips;
  ASSERT_TRUE(ReadAnsiLines(from, tips));
  FrmOptions options;
  options.Load();
  std::vector<std::wstring> captions;
  EnumChildWindows(options.hwnd(), &CollectCaption, reinterpret_cast<LPARAM>(&captions));
  for (int i = 0; i < options.tabOptions.TabCount(); ++i) captions.push_back(AsRead(options.tabOptions.TabCaption(i)));
  ASSERT_NE(std::find(captions.begin(), captions.end(), L"Wipe"), captions.end()) << "the captions were not read";
  int quoted = 0;
  for (const std::wstring& tip : tips) {
    if (tip.find(L"options") == std::wstring::npos) continue;
    for (size_t open = tip.find(L'"'); open != std::wstring::npos; open = tip.find(L'"', open + 1)) {
      const size_t close = tip.find(L'"', open + 1);
      ASSERT_NE(close, std::wstring::npos) << Narrow(tip);
      const std::wstring name = tip.substr(open + 1, close - open - 1);
      EXPECT_NE(std::find(captions.begin(), captions.end(), name), captions.end())
          << "\"" << Narrow(name) << "\" in: " << Narrow(tip);
      ++quoted;
      open = close;
    }
  }
  EXPECT_GT(quoted, 0);
}

}  // namespace
