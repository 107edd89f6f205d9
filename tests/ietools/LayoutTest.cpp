// The Internet Explorer tools' windows resize: the list grows with the window
// and the buttons keep their distance to the edges they stand by.
#include <windows.h>

#include "IETestSupport.h"
#include "ietools/FrmFavorites.h"
#include "ietools/FrmIECache.h"

namespace {
using namespace testing_support;

// Maps the child's screen rectangle into the form's client coordinates; MapWindowPoints treats the
// RECT as two POINTs (left-top, right-bottom), so both corners are converted.
RECT ClientRectOf(HWND form, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Changes the outer size by dx, dy; SWP_NOMOVE keeps the top-left corner, so children's client
// coordinates stay comparable before and after.
void Grow(HWND form, int dx, int dy) {
  RECT w{};
  GetWindowRect(form, &w);
  SetWindowPos(form, nullptr, 0, 0, w.right - w.left + dx, w.bottom - w.top + dy, SWP_NOMOVE | SWP_NOZORDER);
}

class LayoutTest : public SweeporaTest {
 protected:
  // Releases both form instances and clears the browser factory so the next test makes fresh
  // forms; the base TearDown runs last.
  void TearDown() override {
    ui::FormInstance<FrmFavorites>::Release();
    ui::FormInstance<FrmIECache>::Release();
    ietools::SetPreviewBrowserFactoryForTest(nullptr);
    SweeporaTest::TearDown();
  }
};

TEST_F(LayoutTest, ListsGrowAndButtonsFollowTheEdges) {
  // Set before the forms are first made, so any preview browser they create comes from the
  // recording factory.
  ietools::SetPreviewBrowserFactoryForTest(&ietools_tests::MakeRecordingBrowser);
  struct Case {
    ui::Form* form;
    ui::Control* list;
    ui::Control* rightButton;  // stands by the right and bottom edges
    ui::Control* leftBottom;   // stands by the left and bottom edges
  };
  FrmIECache& cache = frmIECache();
  FrmFavorites& favorites = frmFavorites();
  for (const Case& c : {Case{&cache, &cache.lstvCache, &cache.cmdClose, &cache.optAll},
                        Case{&favorites, &favorites.lstvFavorites, &favorites.cmdExit, &favorites.cmdSelectAll}}) {
    const HWND form = c.form->hwnd();
    const RECT list = ClientRectOf(form, c.list->hwnd()), button = ClientRectOf(form, c.rightButton->hwnd());
    const RECT leftBottom = ClientRectOf(form, c.leftBottom->hwnd());
    // After growing by 200 x 100, the list's right and bottom edges move by exactly that and its
    // left and top stay; the right button moves 200 and 100 at the same width; the left-bottom
    // control only moves down 100.
    Grow(form, 200, 100);
    const RECT list2 = ClientRectOf(form, c.list->hwnd()), button2 = ClientRectOf(form, c.rightButton->hwnd());
    const RECT leftBottom2 = ClientRectOf(form, c.leftBottom->hwnd());
    const char* name = c.form == &cache ? "cache" : "favorites";
    EXPECT_EQ(list2.left, list.left) << name;
    EXPECT_EQ(list2.top, list.top) << name;
    EXPECT_EQ(list2.right - list.right, 200) << name;
    EXPECT_EQ(list2.bottom - list.bottom, 100) << name;
    EXPECT_EQ(button2.left - button.left, 200) << name;
    EXPECT_EQ(button2.top - button.top, 100) << name;
    EXPECT_EQ(button2.right - button2.left, button.right - button.left) << name;
    EXPECT_EQ(leftBottom2.left, leftBottom.left) << name;
    EXPECT_EQ(leftBottom2.top - leftBottom.top, 100) << name;
    // Never smaller than designed.
    RECT before{};
    GetWindowRect(form, &before);
    // Shrinking by 600 x 400 after the 200 x 100 grow stops at the designed size, 200 and 100
    // below the grown size.
    Grow(form, -600, -400);
    RECT after{};
    GetWindowRect(form, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left - 200) << name;
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top - 100) << name;
  }
}

TEST_F(LayoutTest, AResizeRepaintsTheWholeWindow) {
  ietools::SetPreviewBrowserFactoryForTest(&ietools_tests::MakeRecordingBrowser);
  FrmIECache& cache = frmIECache();
  FrmFavorites& favorites = frmFavorites();
  struct Case {
    const char* name;
    ui::Form* form;
    int dx, dy;
  };
  for (const Case& c : {Case{"cache, larger", &cache, 240, 120}, Case{"cache, smaller again", &cache, -120, -60},
                        Case{"favorites", &favorites, 160, 80}}) {
    const HWND form = c.form->hwnd();
    c.form->Show();
    // Paints everything pending first, so any update region found afterwards comes from the resize
    // alone.
    RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);  // nothing left to draw
    Grow(form, c.dx, c.dy);
    // The whole client area waits to be drawn, and so does every control that shows.
    RECT client{}, update{};
    GetClientRect(form, &client);
    GetUpdateRect(form, &update, FALSE);
    EXPECT_TRUE(EqualRect(&update, &client)) << c.name;
    for (ui::Control* control : c.form->ControlList()) {
      // Skips controls without a window or hidden ones; GetUpdateRect returns nonzero only when a
      // control has a pending update region.
      if (!control->hwnd() || !IsWindowVisible(control->hwnd())) continue;
      RECT r{};
      EXPECT_TRUE(GetUpdateRect(control->hwnd(), &r, FALSE)) << c.name << " " << Narrow(control->Name());
    }
  }
}

}  // namespace
