#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Form.h"

namespace {

class TinyForm : public ui::Form {
 public:
  ui::CheckBox chkA;
  ui::CommandButton cmdGo;
  ui::ProgressBar pg;
  ui::Label lbl;
  ui::Timer tmr;
  ui::MenuItem mnuFile, mnuGo;
  int clicks = 0, goClicks = 0, menuClicks = 0;

  const wchar_t* FormName() const override { return L"TinyForm"; }
  void chkA_Click() { ++clicks; }
  void cmdGo_Click() { ++goClicks; }
  void mnuGo_Click() { ++menuClicks; }

 protected:
  ui::FormSpec Spec() override { return {L"Tiny", 4000, 3000, WS_OVERLAPPEDWINDOW, 0, true}; }
  std::vector<ui::ControlDef> Layout() override {
    return {
        {&chkA, L"chkA", L"A", 120, 120, 1500, 255},
        {&cmdGo, L"cmdGo", L"&Go", 120, 500, 1200, 375},
        {&pg, L"pg", L"", 120, 1000, 3000, 255},
        {&lbl, L"lbl", L"hello", 120, 1400, 3000, 255},
    };
  }
  std::vector<ui::MenuDef> Menus() override {
    return {{&mnuFile, L"mnuFile", L"&File", 0}, {&mnuGo, L"mnuGo", L"&Go", 1}};
  }
  std::vector<ui::Timer*> Timers() override { return {&tmr}; }
  void BindEvents() override {
    chkA.onClick.Bind<&TinyForm::chkA_Click>(this);
    cmdGo.onClick.Bind<&TinyForm::cmdGo_Click>(this);
    mnuGo.onClick.Bind<&TinyForm::mnuGo_Click>(this);
  }
};

class ControlsTest : public testing_support::SweeporaTest {};

TEST_F(ControlsTest, ValuesSetFromCodeRaiseNoEventButUserClicksDo) {
  TinyForm f;
  f.Load();
  ASSERT_TRUE(f.IsLoaded());
  f.chkA.Value(1);
  EXPECT_EQ(f.chkA.Value(), 1);
  EXPECT_EQ(f.clicks, 0);
  // A real button click from the window system.
  SendMessageW(f.chkA.hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(f.clicks, 1);
  EXPECT_EQ(f.chkA.Value(), 0);
  SendMessageW(f.cmdGo.hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(f.goClicks, 1);
  SendMessageW(f.hwnd(), WM_COMMAND, MAKEWPARAM(f.mnuGo.Id(), 0), 0);
  EXPECT_EQ(f.menuClicks, 1);
  f.Unload();
  EXPECT_FALSE(f.IsLoaded());
}

TEST_F(ControlsTest, ProgressValueOutsideRangeIsSkippedNotClamped) {
  TinyForm f;
  f.Load();
  EXPECT_TRUE(f.pg.Max(3));
  EXPECT_TRUE(f.pg.Value(3));
  EXPECT_FALSE(f.pg.Value(4));
  EXPECT_EQ(f.pg.Value(), 3);
  EXPECT_FALSE(f.pg.Max(2));  // below the current value
  EXPECT_EQ(f.pg.Max(), 3);
  EXPECT_EQ(SendMessageW(f.pg.hwnd(), PBM_GETPOS, 0, 0), 3);
}

TEST_F(ControlsTest, CaptionVisibilityAndTwips) {
  TinyForm f;
  f.Load();
  EXPECT_EQ(f.lbl.Caption(), L"hello");
  f.lbl.Caption(L"Working...");
  EXPECT_EQ(f.lbl.Caption(), L"Working...");
  EXPECT_TRUE(f.lbl.Visible());  // its own flag, though the form is hidden
  f.lbl.Visible(false);
  EXPECT_FALSE(f.lbl.Visible());
  f.lbl.Top(2000);
  EXPECT_EQ(f.lbl.Top(), 2000);
  RECT r;
  GetWindowRect(f.lbl.hwnd(), &r);
  MapWindowPoints(nullptr, f.hwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, ui::TwipsToPixelsY(2000));
}

TEST_F(ControlsTest, TimerFiresThroughTheMessageLoop) {
  TinyForm f;
  f.Load();
  int fired = 0;
  struct Counter {
    int* n;
    void Tick() { ++*n; }
  } counter{&fired};
  f.tmr.onTimer.Bind<&Counter::Tick>(&counter);
  f.tmr.Interval(10);
  f.tmr.Enabled(true);
  for (int i = 0; i < 200 && fired == 0; ++i) {
    Sleep(5);
    testing_support::TestHost().DoEvents();
  }
  EXPECT_GT(fired, 0);
  f.tmr.Enabled(false);
}

}  // namespace
