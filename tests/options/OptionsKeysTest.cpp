// The options window from the keyboard, as real key messages: Enter accepts,
// Esc cancels, the deletion method is one tab stop whose arrows choose, and
// Ctrl+Tab / Ctrl+Shift+Tab turn the pages.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/FrmMain.h"
#include "common/AppEnv.h"
#include "options/FrmOptions.h"

namespace {
using namespace testing_support;

class OptionsKeysTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    registry_ = std::make_unique<RegistrySandbox>(std::vector<HKEY>{HKEY_CURRENT_USER});
  }
  void TearDown() override {
    form_.reset();
    ui::FormInstance<FrmMain>::Release();
    registry_.reset();
    SweeporaTest::TearDown();
  }
  FrmOptions& Open(const std::string& settings = "[General]\r\nDelMethod=R\r\n") {
    WriteBytes(ProgramDir() + L"\\settings.ini", settings);
    form_ = std::make_unique<FrmOptions>();
    form_->Load();
    form_->Show();
    SetForegroundWindow(form_->hwnd());
    return *form_;
  }
  std::string Settings() { return ReadBytes(ProgramDir() + L"\\settings.ini"); }
  std::unique_ptr<FrmOptions> form_;
  std::unique_ptr<RegistrySandbox> registry_;
};

TEST_F(OptionsKeysTest, EnterAcceptsAndEscCancels) {
  struct Case {
    UINT key;
    const char* method;  // DelMethod stored afterwards
  };
  const Case cases[] = {{VK_RETURN, "DelMethod=D"}, {VK_ESCAPE, "DelMethod=R"}};
  for (const Case& c : cases) {
    FrmOptions& f = Open();
    f.optDelete.Click();
    f.chkTipBox.SetFocus();  // Enter from a check box: no button has the focus
    ASSERT_EQ(GetFocus(), f.chkTipBox.hwnd());
    PressKey(c.key);
    EXPECT_FALSE(f.IsLoaded()) << c.method;
    EXPECT_NE(Settings().find(c.method), std::string::npos) << Settings();
  }
}

TEST_F(OptionsKeysTest, TheDeletionMethodIsOneTabStopWhoseArrowsChoose) {
  FrmOptions& f = Open();
  ui::OptionButton* const methods[] = {&f.optRecyclebin, &f.optDelete, &f.optWipe, &f.optZip};
  auto tabStops = [&] {
    std::vector<ui::OptionButton*> stops;
    for (ui::OptionButton* b : methods)
      if (GetWindowLongPtrW(b->hwnd(), GWL_STYLE) & WS_TABSTOP) stops.push_back(b);
    return stops;
  };
  // Tab from the box before the group lands on the chosen method, the only stop of the four.
  EXPECT_EQ(tabStops(), std::vector<ui::OptionButton*>{&f.optRecyclebin});
  f.chkTipBox.SetFocus();
  for (int i = 0; i < 10 && GetFocus() != f.optRecyclebin.hwnd(); ++i) PressKey(VK_TAB);
  ASSERT_EQ(GetFocus(), f.optRecyclebin.hwnd());

  struct Step {
    UINT key;
    ui::OptionButton* chosen;
  };
  const Step steps[] = {
      {VK_DOWN, &f.optDelete},
      {VK_DOWN, &f.optWipe},
      {VK_DOWN, &f.optZip},  // past the two check boxes between them
      {VK_DOWN, &f.optRecyclebin},  // round the end
      {VK_UP, &f.optZip},
      {VK_LEFT, &f.optWipe},
      {VK_RIGHT, &f.optZip},
  };
  for (const Step& s : steps) {
    PressKey(s.key);
    EXPECT_EQ(GetFocus(), s.chosen->hwnd()) << Narrow(s.chosen->Name());
    for (ui::OptionButton* b : methods) EXPECT_EQ(b->Value(), b == s.chosen) << Narrow(b->Name());
    EXPECT_EQ(tabStops(), std::vector<ui::OptionButton*>{s.chosen});
  }
  // Tab leaves the group at once, on to the next control after it.
  PressKey(VK_TAB);
  HWND next = GetFocus();
  for (ui::OptionButton* b : methods) EXPECT_NE(next, b->hwnd());
  EXPECT_TRUE(next && IsChild(f.hwnd(), next));
}

TEST_F(OptionsKeysTest, CtrlTabTurnsThePagesBothWaysRoundTheEnd) {
  FrmOptions& f = Open();
  f.chkTipBox.SetFocus();
  struct Step {
    unsigned modifiers;
    int page;
  };
  const Step steps[] = {
      {kCtrl, FrmOptions::kSearch},
      {kCtrl, FrmOptions::kIgnoreFolders},
      {kCtrl | kShift, FrmOptions::kSearch},
      {kCtrl | kShift, FrmOptions::kGeneral},
      {kCtrl | kShift, FrmOptions::kBackups},
      {kCtrl, FrmOptions::kGeneral},
  };
  for (const Step& s : steps) {
    PressKey(VK_TAB, s.modifiers);
    EXPECT_EQ(f.tabOptions.Tab(), s.page);
    // No other page shows, and the focus is on something that does.
    for (int p = 0; p < FrmOptions::kPageCount; ++p) {
      if (p == s.page) continue;
      for (ui::Control* c : f.tabOptions.PageControls(p)) {
        EXPECT_FALSE(IsWindowVisible(c->hwnd())) << Narrow(c->Name());
      }
    }
    HWND focus = GetFocus();
    EXPECT_TRUE(focus && IsChild(f.hwnd(), focus) && IsWindowVisible(focus));
  }
  EXPECT_TRUE(f.IsLoaded());
}

}  // namespace
