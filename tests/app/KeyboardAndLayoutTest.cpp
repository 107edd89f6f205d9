// What a user meets with the keyboard and the mouse on the main window and the
// review window: Tab and Shift+Tab, arrows, Space, Enter, Esc and access keys
// given as real key messages; the review window resized, and dialogs centred
// on their owner.
#include <algorithm>

#include <functional>
#include <utility>

#include "AppTestSupport.h"
#include "FakeBrowser.h"
#include "app/FrmDeletetion.h"
#include "app/FrmHelp.h"
#include "app/FrmLog.h"
#include "common/ProgramState.h"
#include "ui/Form.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

class KeyboardAndLayoutTest : public MainWindowTest {
 protected:
  void TearDown() override {
    ReviewDiscard();
    MainWindowTest::TearDown();
  }
  // A review window with `rows` rows, as a drive scan leaves it, shown.
  FrmDeletetion& ShowReview(int rows) {
    for (int i = 0; i < rows; ++i)
      ReviewAddRow({L"file" + std::to_wstring(i) + L".tmp", L"10", L"12/14/2026 9:22:31 PM", L"A",
                    Dir() + L"a rather long folder name\\", L"TMP", L"Unnecessary Files"});
    FrmDeletetion& r = frmDeletetion();
    r.EndHiddenFill();
    r.Show();
    return r;
  }
  static int CheckedRows(FrmDeletetion& r) {
    int n = 0;
    for (int i = 0; i < r.lstvDeletion.ListItems.Count(); ++i) n += r.lstvDeletion.Checked(i) ? 1 : 0;
    return n;
  }
  static RECT ClientRectOf(HWND form, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

TEST_F(KeyboardAndLayoutTest, TabAndShiftTabWalkTheMainWindowsControls) {
  FrmMain& m = StartMain();
  m.Show();
  m.chkRecycleBin.SetFocus();
  ASSERT_EQ(GetFocus(), m.chkRecycleBin.hwnd());
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), m.chkActiveSetup.hwnd());
  PressKey(VK_TAB, kShift);
  EXPECT_EQ(GetFocus(), m.chkRecycleBin.hwnd());

  // Round the whole window: every stop is a visible, enabled tab stop, the
  // buttons are among them, and the walk comes back to where it began.
  std::vector<HWND> seen;
  for (int i = 0; i < 100 && (seen.empty() || GetFocus() != m.chkRecycleBin.hwnd()); ++i) {
    PressKey(VK_TAB);
    HWND f = GetFocus();
    ASSERT_TRUE(f && IsChild(m.hwnd(), f));
    EXPECT_TRUE(IsWindowVisible(f) && IsWindowEnabled(f));
    EXPECT_TRUE(GetWindowLongPtrW(f, GWL_STYLE) & WS_TABSTOP);
    seen.push_back(f);
  }
  EXPECT_EQ(GetFocus(), m.chkRecycleBin.hwnd());
  EXPECT_NE(std::find(seen.begin(), seen.end(), m.cmdClean.hwnd()), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), m.cmdExit.hwnd()), seen.end());
  // Disabled controls are passed over.
  EXPECT_EQ(std::find(seen.begin(), seen.end(), m.cmdStop.hwnd()), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), m.chkEmptyFiles.hwnd()), seen.end());
}

TEST_F(KeyboardAndLayoutTest, ArrowsMoveAmongTheCategoryBoxesAndSpaceTicks) {
  FrmMain& m = StartMain();
  m.Show();
  m.chkActiveSetup.SetFocus();
  PressKey(VK_DOWN);
  EXPECT_EQ(GetFocus(), m.chkIndexer.hwnd());
  PressKey(VK_UP);
  PressKey(VK_UP);
  EXPECT_EQ(GetFocus(), m.chkRecycleBin.hwnd());
  const int before = m.chkRecycleBin.Value();
  PressKey(VK_SPACE);
  EXPECT_EQ(m.chkRecycleBin.Value(), before == 1 ? 0 : 1);
  PressKey(VK_SPACE);
  EXPECT_EQ(m.chkRecycleBin.Value(), before);
}

TEST_F(KeyboardAndLayoutTest, AltCCleansFromTheMainWindow) {
  FrmMain& m = StartMain();
  m.Show();
  m.chkRecycleBin.SetFocus();
  ExpectSummary();
  PressKey('C', kAlt);
  EXPECT_TRUE(summaryShown);
  EXPECT_FALSE(State().run.RunInProgress);
}

TEST_F(KeyboardAndLayoutTest, ReviewWindowKeys) {
  StartMain();
  FrmDeletetion& r = ShowReview(3);
  r.lstvDeletion.SetFocus();
  ASSERT_EQ(GetFocus(), r.lstvDeletion.hwnd());
  // The list keeps its arrows; Tab leaves it for the buttons in their order.
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), r.cmdSelectAll.hwnd());
  PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), r.cmdDeselectAll.hwnd());
  PressKey(VK_TAB, kShift);
  EXPECT_EQ(GetFocus(), r.cmdSelectAll.hwnd());
  // Enter presses the focused button.
  PressKey(VK_RETURN);
  EXPECT_EQ(CheckedRows(r), 3);
  // Access keys: Alt+A is "Deselect &All", and "&Select All" answers S alone
  // too, as in any dialog, while a button has the focus.
  PressKey('A', kAlt);
  EXPECT_EQ(CheckedRows(r), 0);
  PressKey('S');
  EXPECT_EQ(CheckedRows(r), 3);
  EXPECT_TRUE(frmDeletetionExists());
}

TEST_F(KeyboardAndLayoutTest, TabLeavesTheSummarysLogBox) {
  StartMain();
  FrmLog& summary = frmLog();
  summary.txtLog.Text(L"Recycle Bin... Files Deleted: 1 Space Gained: 1 Bytes");
  summary.Show();
  summary.txtLog.SetFocus();
  ASSERT_EQ(GetFocus(), summary.txtLog.hwnd());
  // The log box takes every key but Tab, which moves on (no keyboard trap).
  PressKey(VK_TAB);
  HWND next = GetFocus();
  EXPECT_NE(next, summary.txtLog.hwnd());
  EXPECT_TRUE(next && IsChild(summary.hwnd(), next));
  PressKey(VK_TAB, kShift);
  EXPECT_EQ(GetFocus(), summary.txtLog.hwnd());
  EXPECT_EQ(summary.txtLog.Text(), L"Recycle Bin... Files Deleted: 1 Space Gained: 1 Bytes");
}

TEST_F(KeyboardAndLayoutTest, EscClosesTheModalReviewWindow) {
  FrmMain& m = StartMain();
  ShowReview(2);
  bool closedByEsc = false;
  TestHost().modalScript.push_back([&](ui::Form& f) {
    f.Show();
    frmDeletetion().lstvDeletion.SetFocus();
    PressKey(VK_ESCAPE);
    closedByEsc = !f.IsLoaded();
  });
  frmDeletetion().ShowModal(&m);
  EXPECT_TRUE(closedByEsc);
  EXPECT_FALSE(frmDeletetionExists());
}

TEST_F(KeyboardAndLayoutTest, ReviewWindowResizesWithEveryControlInside) {
  StartMain();
  FrmDeletetion& r = ShowReview(4);
  HWND w = r.hwnd();
  ASSERT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_THICKFRAME);
  ASSERT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_MAXIMIZEBOX);
  RECT designed{};
  GetWindowRect(w, &designed);
  const int designedW = designed.right - designed.left, designedH = designed.bottom - designed.top;
  const RECT listAtDesign = ClientRectOf(w, r.lstvDeletion.hwnd());

  struct Size {
    int width, height;
  } sizes[] = {{designedW + 400, designedH + 300}, {designedW + 50, designedH + 500}, {100, 80}, {designedW, designedH}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    SetWindowPos(w, nullptr, 0, 0, s.width, s.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT wr{}, client{};
    GetWindowRect(w, &wr);
    GetClientRect(w, &client);
    // Never smaller than designed.
    EXPECT_GE(wr.right - wr.left, designedW);
    EXPECT_GE(wr.bottom - wr.top, designedH);
    // The list takes the gain, every control stays inside, and the list never
    // runs into the texts and buttons under it.
    const RECT list = ClientRectOf(w, r.lstvDeletion.hwnd());
    EXPECT_NEAR((list.right - list.left) - (listAtDesign.right - listAtDesign.left), (wr.right - wr.left) - designedW,
                2);
    EXPECT_NEAR((list.bottom - list.top) - (listAtDesign.bottom - listAtDesign.top),
                (wr.bottom - wr.top) - designedH, 2);
    for (ui::Control* c : std::initializer_list<ui::Control*>{&r.lblHeading, &r.lstvDeletion, &r.lblTotalFiles,
                                                              &r.lblRed, &r.cmdSelectAll, &r.cmdDeselectAll,
                                                              &r.cmdDeleteSelected, &r.cmdExit}) {
      const RECT cr = ClientRectOf(w, c->hwnd());
      EXPECT_TRUE(cr.left >= 0 && cr.top >= 0 && cr.right <= client.right && cr.bottom <= client.bottom)
          << Narrow(c->Name());
      if (c != &r.lstvDeletion && c != &r.lblHeading) {
        EXPECT_GE(cr.top, list.bottom) << Narrow(c->Name());
      }
    }
    // The buttons keep their distance to the corners.
    const RECT close = ClientRectOf(w, r.cmdExit.hwnd());
    EXPECT_NEAR(client.right - close.right, ui::TwipsToPixelsX(120), 2);
    EXPECT_NEAR(client.bottom - close.bottom, ui::TwipsToPixelsY(120), 2);
    const RECT selectAll = ClientRectOf(w, r.cmdSelectAll.hwnd());
    EXPECT_NEAR(selectAll.left, ui::TwipsToPixelsX(120), 1);
    EXPECT_NEAR(client.bottom - selectAll.bottom, ui::TwipsToPixelsY(120), 2);
  }
  // Maximised, too.
  ShowWindow(w, SW_MAXIMIZE);
  RECT client{};
  GetClientRect(w, &client);
  const RECT list = ClientRectOf(w, r.lstvDeletion.hwnd());
  const RECT close = ClientRectOf(w, r.cmdExit.hwnd());
  EXPECT_LE(close.bottom, client.bottom);
  EXPECT_LE(close.right, client.right);
  EXPECT_LE(list.bottom, close.top);
  ShowWindow(w, SW_RESTORE);
}

TEST_F(KeyboardAndLayoutTest, ReviewWindowKeepsItsSizeForTheSession) {
  StartMain();
  FrmDeletetion& r = ShowReview(1);
  RECT wr{};
  GetWindowRect(r.hwnd(), &wr);
  const int width = wr.right - wr.left + 101, height = wr.bottom - wr.top + 63;
  SetWindowPos(r.hwnd(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ReviewDiscard();
  // The next scan's window opens at that size, with its controls laid out for it.
  FrmDeletetion& again = ShowReview(1);
  GetWindowRect(again.hwnd(), &wr);
  EXPECT_EQ(wr.right - wr.left, width);
  EXPECT_EQ(wr.bottom - wr.top, height);
  RECT client{};
  GetClientRect(again.hwnd(), &client);
  const RECT close = ClientRectOf(again.hwnd(), again.cmdExit.hwnd());
  EXPECT_NEAR(client.right - close.right, ui::TwipsToPixelsX(120), 2);
  EXPECT_NEAR(client.bottom - close.bottom, ui::TwipsToPixelsY(120), 2);
}

TEST_F(KeyboardAndLayoutTest, ReviewColumnsFitTheirTexts) {
  StartMain();
  ReviewAddRow({L"a-file-name-long-enough-to-be-cut-by-the-designed-width.tmp", L"3221225472",
                L"12/14/2026 9:22:31 PM", L"RHSA", Dir(), L"TMP", L"Unnecessary Files"});
  FrmDeletetion& r = frmDeletetion();
  r.EndHiddenFill();
  ui::ListView& l = r.lstvDeletion;
  for (int c = 0; c < l.ColumnCount(); ++c) {
    SCOPED_TRACE(Narrow(l.ColumnHeader(c)));
    const int width = static_cast<int>(SendMessageW(l.hwnd(), LVM_GETCOLUMNWIDTH, c, 0));
    const std::wstring text = l.SubItem(0, c);
    const int textWidth = static_cast<int>(SendMessageW(l.hwnd(), LVM_GETSTRINGWIDTHW, 0,
                                                        reinterpret_cast<LPARAM>(text.c_str())));
    const int headerWidth = static_cast<int>(SendMessageW(l.hwnd(), LVM_GETSTRINGWIDTHW, 0,
                                                          reinterpret_cast<LPARAM>(l.ColumnHeader(c).c_str())));
    EXPECT_GT(width, textWidth);
    EXPECT_GT(width, headerWidth);
  }
}

TEST_F(KeyboardAndLayoutTest, DialogsOpenCentredOnTheirOwnerInsideTheWorkArea) {
  FrmMain& m = StartMain();
  m.Show();
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT mr{};
  GetWindowRect(m.hwnd(), &mr);
  const int mw = mr.right - mr.left, mh = mr.bottom - mr.top;
  struct Case {
    const char* where;
    int x, y;
    bool centred;  // false: the owner is so near an edge that the dialog is kept inside
  } cases[] = {
      {"middle", work.left + (work.right - work.left - mw) / 2, work.top + (work.bottom - work.top - mh) / 2, true},
      {"top left", work.left, work.top, false},  // the review window is the wider
      {"beyond the bottom right", work.right - mw / 4, work.bottom - mh / 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    SetWindowPos(m.hwnd(), nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(m.hwnd(), &mr);
    // Dialogs made before their show (the review window, the plug-in manager)
    // and one made by its show (the options); each modal show ends with its
    // window closed, so every show is a fresh window.
    const std::pair<const char*, std::function<void()>> openers[] = {
        {"review", [&] {
           ReviewAddRow({L"x.tmp", L"1", L"1/2/2024", L"A", Dir(), L"TMP", L"Unnecessary Files"});
           frmDeletetion().ShowModal(&m);
         }},
        {"plug-in manager", [&] { m.mnuManagePlugin_Click(); }},
        {"options", [&] { m.mnuOptions_Click(); }},
    };
    for (const auto& [which, open] : openers) {
      SCOPED_TRACE(which);
      RECT dr{};
      HWND owner = nullptr;
      TestHost().modalScript.push_back([&](ui::Form& f) {
        owner = reinterpret_cast<HWND>(GetWindowLongPtrW(f.hwnd(), GWLP_HWNDPARENT));
        GetWindowRect(f.hwnd(), &dr);
      });
      open();
      EXPECT_EQ(owner, m.hwnd());
      const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
      ASSERT_GT(dw, 0);
      if (c.centred) {
        EXPECT_NEAR(dr.left + dw / 2, mr.left + (mr.right - mr.left) / 2, 1);
        EXPECT_NEAR(dr.top + dh / 2, mr.top + (mr.bottom - mr.top) / 2, 1);
      }
      EXPECT_GE(dr.left, work.left);
      EXPECT_GE(dr.top, work.top);
      EXPECT_LE(dr.right, work.right);
      EXPECT_LE(dr.bottom, work.bottom);
    }
  }
}

TEST_F(KeyboardAndLayoutTest, DuringARunTheFocusIsOnStopAndComesBackAfter) {
  const std::wstring tmp = UseTempFolder();
  FrmMain& m = StartMain();
  m.Show();
  SetForegroundWindow(m.hwnd());
  Tick({L"chkTemp"});
  struct Case {
    const char* what;
    bool byAltC;     // Alt+C (which also moves the focus to Clean), or started with the focus on the box
    bool stopByKey;  // Space on the focused Stop button, or the run ends by itself
    ui::Control* back;
  };
  const Case cases[] = {
      {"Alt+C, run to its end", true, false, &m.cmdClean},
      {"Alt+C, stopped from the keyboard", true, true, &m.cmdClean},
      {"started elsewhere, run to its end", false, false, &m.chkTemp},
      {"started elsewhere, stopped from the keyboard", false, true, &m.chkTemp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 4; ++i) WriteBytes(tmp + L"f" + std::to_wstring(i) + L".tmp", "x");
    m.chkTemp.SetFocus();
    ASSERT_EQ(GetFocus(), m.chkTemp.hwnd());
    bool focusOnStop = false, pressed = false;
    TestHost().onDoEvents = [&] {
      if (!State().run.RunInProgress || !m.cmdStop.Enabled()) return;
      focusOnStop = focusOnStop || GetFocus() == m.cmdStop.hwnd();
      if (c.stopByKey && !pressed && GetFocus() == m.cmdStop.hwnd()) {
        pressed = true;
        PressKey(VK_SPACE);
      }
    };
    if (!c.stopByKey) ExpectSummary();
    if (c.byAltC)
      PressKey('C', kAlt);
    else
      m.cmdClean_Click();  // as the menu or the timer starts it
    TestHost().onDoEvents = nullptr;
    EXPECT_TRUE(focusOnStop);
    EXPECT_EQ(pressed, c.stopByKey);
    EXPECT_FALSE(State().run.RunInProgress);
    EXPECT_FALSE(m.cmdStop.Enabled());
    EXPECT_EQ(GetFocus(), c.back->hwnd());
  }
}

TEST_F(KeyboardAndLayoutTest, F1OpensTheHelpFromTheMainWindow) {
  app_tests::FakeBrowser::Install();
  FrmMain& m = StartMain();
  m.Show();
  m.cmdClean.SetFocus();
  PressKey(VK_F1);
  EXPECT_TRUE(frmHelpExists() && frmHelp().Visible());
  ReleaseFrmHelp();
  app_tests::FakeBrowser::Uninstall();
}

}  // namespace
