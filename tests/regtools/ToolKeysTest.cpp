// The registry tools as a keyboard user meets them: the arrows show what a
// click shows, and after an Edit dialog the focus is back where it was, so
// Tab and Esc go on working.
#include <string>
#include <vector>

#include "RegToolsTestSupport.h"
#include "regtools/FrmEditPath.h"
#include "regtools/FrmInvalidAppPath.h"
#include "regtools/FrmInvalidFile.h"
#include "regtools/FrmInvalidHelp.h"

using namespace regtools;
using namespace regtools_tests;
using testing_support::PressKey;
using testing_support::TestHost;
using testing_support::kShift;

namespace {

const std::wstring kAppPaths = kAppPathsKey;
const std::wstring kHelpKey = L"Software\\Microsoft\\Windows\\Help";

class ToolKeysTest : public RegToolsTest {
 protected:
  void TearDown() override {
    ui::FormInstance<FrmInvalidFile>::Release();
    ui::FormInstance<FrmInvalidAppPath>::Release();
    ui::FormInstance<FrmInvalidHelp>::Release();
    RegToolsTest::TearDown();
  }

 public:
  // The window shown and scanned, the focus on its list.
  template <class F>
  F& OpenScanned() {
    F& w = ui::FormInstance<F>::Get();
    w.tmrScan_Timer();
    w.Show();
    SetForegroundWindow(w.hwnd());
    w.lstvInvalid.SetFocus();
    return w;
  }
};

TEST_F(ToolKeysTest, ArrowsShowTheHighlightedRowsDataAsAClickDoes) {
  const std::wstring k = L"Software\\KeysTest";
  SetText(HKEY_CURRENT_USER, k, L"a first", Dir() + L"gone\\first.txt");
  SetText(HKEY_CURRENT_USER, k, L"b second", Dir() + L"gone\\second.txt");
  SetText(HKEY_CURRENT_USER, k, L"c third", Dir() + L"gone\\third.txt");
  auto& w = OpenScanned<FrmInvalidFile>();
  ASSERT_EQ(w.lstvInvalid.ListItems.Count(), 3);
  ASSERT_EQ(GetFocus(), w.lstvInvalid.hwnd());
  // Rows are in value-name order; Down from no selection takes the first.
  struct Step {
    UINT key;
    const wchar_t* value;
    const wchar_t* file;
  } steps[] = {
      {VK_DOWN, L"a first", L"first.txt"},
      {VK_DOWN, L"b second", L"second.txt"},
      {VK_END, L"c third", L"third.txt"},
      {VK_UP, L"b second", L"second.txt"},
      {VK_HOME, L"a first", L"first.txt"},
  };
  for (const Step& s : steps) {
    PressKey(s.key);
    const int row = w.lstvInvalid.SelectedIndex();
    ASSERT_GE(row, 0) << "key " << s.key;
    EXPECT_EQ(w.lstvInvalid.SubItem(row, 1), s.value);
    EXPECT_EQ(w.txtKey.Text(), L"HKEY_CURRENT_USER:Software\\KeysTest\\") << "key " << s.key;
    EXPECT_EQ(w.txtValue.Text(), s.value) << "key " << s.key;
    EXPECT_EQ(w.txtPath.Text(), Dir() + L"gone\\" + s.file) << "key " << s.key;
  }
}

// After Edit (the dialog closes, and a scan that disables the button for the
// while may follow) the focus is on Edit again: Tab moves on from it
// and Esc closes the window.
TEST_F(ToolKeysTest, FocusComesBackToEditAfterItsDialogInBothPathTools) {
  SetText(HKEY_LOCAL_MACHINE, kAppPaths + L"\\gone.exe", L"", Dir() + L"gone.exe");
  SetText(HKEY_LOCAL_MACHINE, kHelpKey, L"Gone.hlp", Dir() + L"nohelp\\");
  struct Tool {
    const char* name;
    FrmScanner& (*open)(ToolKeysTest&);
  } tools[] = {
      {"app paths", [](ToolKeysTest& t) -> FrmScanner& { return t.OpenScanned<FrmInvalidAppPath>(); }},
      {"help files", [](ToolKeysTest& t) -> FrmScanner& { return t.OpenScanned<FrmInvalidHelp>(); }},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    FrmScanner& w = tool.open(*this);
    ASSERT_GE(w.lstvInvalid.ListItems.Count(), 1);
    PressKey(VK_DOWN);  // the row to edit
    ASSERT_GE(w.lstvInvalid.SelectedIndex(), 0);
    w.cmdEdit.SetFocus();
    TestHost().modalScript.push_back([](ui::Form& f) { dynamic_cast<FrmEditPathBase&>(f).cmdClose_Click(); });
    PressKey(VK_RETURN);  // Enter presses the focused Edit
    ASSERT_EQ(TestHost().modalShown.size(), 1u);
    TestHost().modalShown.clear();
    w.tmrScan_Timer();  // the scan that follows a saved change, Edit disabled while it runs
    EXPECT_EQ(GetFocus(), w.cmdEdit.hwnd());
    PressKey(VK_TAB);
    HWND next = GetFocus();
    EXPECT_TRUE(next && next != w.cmdEdit.hwnd() && IsChild(w.hwnd(), next));
    PressKey(VK_TAB, kShift);
    EXPECT_EQ(GetFocus(), w.cmdEdit.hwnd());
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(w.IsLoaded()) << "Esc reached the window";
  }
}

}  // namespace
