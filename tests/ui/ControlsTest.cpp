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

// A box that shows only its square, next to a plain one holding the same
// text in the same width: the plain one draws the start of its text.
class HeadingForm : public ui::Form {
 public:
  ui::CheckBox chkBoxOnly, chkPlain;
  const wchar_t* FormName() const override { return L"HeadingForm"; }

 protected:
  ui::FormSpec Spec() override { return {L"Heading", 3000, 1500}; }
  std::vector<ui::ControlDef> Layout() override {
    chkBoxOnly.BoxOnly(true);
    return {
        {&chkBoxOnly, L"chkBoxOnly", L"Group heading", 120, 120, 600, 255},
        {&chkPlain, L"chkPlain", L"Group heading", 120, 600, 600, 255},
    };
  }
};

// The control's face as it paints itself, one colour per pixel.
std::vector<COLORREF> Face(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  HDC screen = GetDC(w);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  std::vector<COLORREF> px;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) px.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(w, screen);
  return px;
}

// Pixels right of the square and its focus rectangle (where a caption would
// show) that differ from the face's top right pixel, the background.
int MarksRightOfSquare(HWND w, const std::vector<COLORREF>& px) {
  RECT r{};
  GetClientRect(w, &r);
  int marks = 0;
  const COLORREF back = px[static_cast<size_t>(r.right - 1)];
  for (int y = 2; y < r.bottom - 2; ++y)
    for (int x = 18; x < r.right - 1; ++x) marks += px[static_cast<size_t>(y * r.right + x)] != back;
  return marks;
}

TEST_F(ControlsTest, BoxOnlyCheckBoxIsNamedByItsTextShowsNoneAndFramesItsSquareWhenFocused) {
  HeadingForm f;
  f.Load();
  f.Show();
  wchar_t text[64] = {};
  GetWindowTextW(f.chkBoxOnly.hwnd(), text, 64);
  EXPECT_STREQ(text, L"Group heading");
  // The plain box shows the cut-off text the box-only one leaves out.
  EXPECT_GT(MarksRightOfSquare(f.chkPlain.hwnd(), Face(f.chkPlain.hwnd())), 0);
  for (int value : {0, 1}) {
    SCOPED_TRACE(value);
    f.chkBoxOnly.Value(value);
    f.chkPlain.SetFocus();
    const std::vector<COLORREF> unfocused = Face(f.chkBoxOnly.hwnd());
    EXPECT_EQ(MarksRightOfSquare(f.chkBoxOnly.hwnd(), unfocused), 0);
    f.chkBoxOnly.SetFocus();
    ASSERT_EQ(GetFocus(), f.chkBoxOnly.hwnd());
    const std::vector<COLORREF> focused = Face(f.chkBoxOnly.hwnd());
    // The focus rectangle lies on the face's left column, round the square.
    RECT r{};
    GetClientRect(f.chkBoxOnly.hwnd(), &r);
    int changed = 0;
    for (int y = 0; y < r.bottom; ++y) {
      const size_t left = static_cast<size_t>(y * r.right);
      changed += focused[left] != unfocused[left];
    }
    EXPECT_GT(changed, 0);
  }
  // Ticking it still works as for any check box.
  f.chkBoxOnly.Value(0);
  SendMessageW(f.chkBoxOnly.hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(f.chkBoxOnly.Value(), 1);
}

}  // namespace

// A form that leaves its controls' windows unmade until it is shown: what is
// set on the controls meanwhile reads back the same, and the windows made at
// the first show carry it.
class LateForm : public ui::Form {
 public:
  ui::CheckBox chkA, chkB;
  ui::CommandButton cmdGo;
  ui::ProgressBar pg;
  ui::Label lbl, lblPaged;
  ui::Image img;
  int made = 0;  // OnControlsMade calls
  bool defer = true;

  const wchar_t* FormName() const override { return L"LateForm"; }

 protected:
  ui::FormSpec Spec() override { return {L"Late", 4000, 3000, WS_OVERLAPPEDWINDOW, 0, false}; }
  std::vector<ui::ControlDef> Layout() override {
    return {
        {&chkA, L"chkA", L"A", 120, 120, 1500, 255},
        {&chkB, L"chkB", L"B", 120, 400, 1500, 255},
        {&cmdGo, L"cmdGo", L"&Go", 120, 700, 1200, 375},
        {&pg, L"pg", L"", 120, 1100, 3000, 255},
        {&lbl, L"lbl", L"hello", 120, 1400, 3000, 255},
        {&lblPaged, L"lblPaged", L"paged", 120, 1700, 3000, 255},
        {&img, L"img", L"", 120, 2000, 240, 240, 0, false},
    };
  }
  bool DeferControls() override { return defer; }
  void OnControlsMade() override { ++made; }
};

TEST_F(ControlsTest, DeferredControlsAreMadeAtTheFirstShowAsTheyStandThen) {
  LateForm f;
  f.Load();
  ASSERT_TRUE(f.IsLoaded());
  for (ui::Control* c : f.ControlList()) EXPECT_EQ(c->hwnd(), nullptr) << testing_support::Narrow(c->Name());
  EXPECT_EQ(f.made, 0);
  EXPECT_EQ(f.ControlList().size(), 7u);
  // Set while there is no window; read back from the wrappers.
  EXPECT_EQ(f.lbl.Caption(), L"hello");
  f.lbl.Caption(L"changed");
  f.lbl.Bold(true);
  f.chkA.Value(1);
  f.chkB.Value(2);
  f.cmdGo.Enabled(false);
  EXPECT_TRUE(f.pg.Max(50));
  EXPECT_TRUE(f.pg.Value(20));
  f.chkB.Visible(false);
  f.img.Visible(true);
  EXPECT_TRUE(f.img.Picture(103));
  EXPECT_FALSE(f.img.Picture(9999));  // no such icon: refused as a made window refuses it
  f.lblPaged.PageHidden(true);
  f.chkA.Move(240, 120, 1500, 255);
  EXPECT_EQ(f.lbl.Caption(), L"changed");
  EXPECT_FALSE(f.cmdGo.Enabled());
  EXPECT_TRUE(f.chkA.Enabled());
  EXPECT_FALSE(f.chkB.Visible());
  EXPECT_TRUE(f.img.Visible());
  EXPECT_EQ(f.chkA.Value(), 1);
  EXPECT_EQ(f.chkB.Value(), 2);
  EXPECT_EQ(f.chkA.Left(), 240);
  const int goId = f.cmdGo.Id();

  f.Show();
  EXPECT_EQ(f.made, 1);
  for (ui::Control* c : f.ControlList()) ASSERT_NE(c->hwnd(), nullptr) << testing_support::Narrow(c->Name());
  EXPECT_EQ(f.cmdGo.Id(), goId);
  EXPECT_EQ(GetDlgCtrlID(f.cmdGo.hwnd()), goId);
  wchar_t text[64] = {};
  GetWindowTextW(f.lbl.hwnd(), text, 64);
  EXPECT_STREQ(text, L"changed");
  EXPECT_EQ(SendMessageW(f.chkA.hwnd(), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(f.chkB.hwnd(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  EXPECT_FALSE(IsWindowEnabled(f.cmdGo.hwnd()));
  EXPECT_TRUE(IsWindowEnabled(f.chkA.hwnd()));
  EXPECT_FALSE(IsWindowVisible(f.chkB.hwnd()));
  EXPECT_TRUE(IsWindowVisible(f.chkA.hwnd()));
  EXPECT_TRUE(IsWindowVisible(f.img.hwnd()));
  EXPECT_TRUE(f.img.HasPicture());
  EXPECT_NE(SendMessageW(f.img.hwnd(), STM_GETICON, 0, 0), 0);
  EXPECT_EQ(SendMessageW(f.pg.hwnd(), PBM_GETPOS, 0, 0), 20);
  EXPECT_EQ(SendMessageW(f.pg.hwnd(), PBM_GETRANGE, FALSE, 0), 50);
  RECT r{};
  GetWindowRect(f.chkA.hwnd(), &r);
  POINT at{r.left, r.top};
  ScreenToClient(f.hwnd(), &at);
  EXPECT_EQ(at.x, ui::TwipsToPixelsX(240));
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(f.lbl.hwnd(), WM_GETFONT, 0, 0)), sizeof lf, &lf);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(f.chkA.hwnd(), WM_GETFONT, 0, 0)), sizeof lf, &lf);
  EXPECT_NE(lf.lfWeight, FW_BOLD);
  // The page that hid a control before its window existed still hides it.
  EXPECT_FALSE(IsWindowVisible(f.lblPaged.hwnd()));
  f.lblPaged.PageHidden(false);
  EXPECT_TRUE(IsWindowVisible(f.lblPaged.hwnd()));
  // Made once: a second show makes nothing more.
  f.Hide();
  f.Show();
  EXPECT_EQ(f.made, 1);
  f.Discard();

  // Without deferral the windows exist at load, and OnControlsMade runs then.
  LateForm g;
  g.defer = false;
  g.Load();
  EXPECT_EQ(g.made, 1);
  for (ui::Control* c : g.ControlList()) EXPECT_NE(c->hwnd(), nullptr) << testing_support::Narrow(c->Name());
  g.Discard();
}

// A form shown by another way than Show (the platform, another program) makes
// its deferred windows too.
TEST_F(ControlsTest, DeferredControlsAreMadeWhenTheWindowIsShownByAnyone) {
  LateForm f;
  f.Load();
  ASSERT_EQ(f.lbl.hwnd(), nullptr);
  ShowWindow(f.hwnd(), SW_SHOWNA);
  EXPECT_NE(f.lbl.hwnd(), nullptr);
  EXPECT_TRUE(IsWindowVisible(f.lbl.hwnd()));
  EXPECT_EQ(f.made, 1);
  f.Discard();
  EXPECT_EQ(f.lbl.hwnd(), nullptr);
  EXPECT_FALSE(f.lbl.Deferred());
}
