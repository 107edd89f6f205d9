// The tab strip, option buttons, list box, combo box and date picker as the
// user drives them (window messages) and as code sets them (no events).
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/ComboBox.h"
#include "ui/DatePicker.h"
#include "ui/EditBox.h"
#include "ui/Form.h"
#include "ui/ListBox.h"
#include "ui/OptionButton.h"
#include "ui/TabStrip.h"

namespace {

class PagesForm : public ui::Form {
 public:
  ui::TabStrip tabs;
  ui::OptionButton optA, optB, optC;
  ui::OptionGroup group;
  ui::ListBox lstMulti, lstSingle;
  ui::ComboBox cmb;
  ui::DatePicker dtp;
  ui::EditBox txt;
  int tabChanges = 0, optionClicks = 0, textChanges = 0;

  const wchar_t* FormName() const override { return L"PagesForm"; }
  void tabs_Change() { ++tabChanges; }
  void opt_Click() { ++optionClicks; }
  void txt_Change() { ++textChanges; }

 protected:
  ui::FormSpec Spec() override { return {L"Pages", 6000, 5000}; }
  std::vector<ui::ControlDef> Layout() override {
    return {
        {&tabs, L"tabs", L"", 60, 60, 5800, 4800},
        {&optA, L"optA", L"A", 240, 600, 1500, 285, WS_GROUP},
        {&optB, L"optB", L"B", 240, 900, 1500, 285},
        {&optC, L"optC", L"C", 240, 1200, 1500, 285},
        {&lstMulti, L"lstMulti", L"", 240, 600, 2000, 1500, LBS_MULTIPLESEL},
        {&lstSingle, L"lstSingle", L"", 2400, 600, 2000, 1500},
        {&cmb, L"cmb", L"", 240, 2400, 2000, 1500},
        {&dtp, L"dtp", L"", 2400, 2400, 2000, 330},
        {&txt, L"txt", L"", 240, 3000, 2000, 315},
    };
  }
  void BindEvents() override {
    tabs.onChange.Bind<&PagesForm::tabs_Change>(this);
    for (ui::OptionButton* b : {&optA, &optB, &optC}) {
      b->Group(group);
      b->onClick.Bind<&PagesForm::opt_Click>(this);
    }
    txt.onChange.Bind<&PagesForm::txt_Change>(this);
  }
  void Form_Load() override {
    tabs.AddTab(L"First");
    tabs.AddTab(L"Second");
    for (ui::Control* c : std::initializer_list<ui::Control*>{&optA, &optB, &optC}) tabs.AddToPage(0, *c);
    for (ui::Control* c : std::initializer_list<ui::Control*>{&lstMulti, &lstSingle, &cmb, &dtp})
      tabs.AddToPage(1, *c);
  }
};

// Labels, boxes and a frame on a tab page, and a label beside the strip.
class PaintedPagesForm : public ui::Form {
 public:
  ui::TabStrip tabs;
  ui::Label lblOnPage, lblOffPage;
  ui::CheckBox chkOnPage;
  ui::Frame fraOnPage;
  const wchar_t* FormName() const override { return L"PaintedPagesForm"; }

 protected:
  ui::FormSpec Spec() override { return {L"Painted pages", 6000, 4000}; }
  std::vector<ui::ControlDef> Layout() override {
    return {
        {&tabs, L"tabs", L"", 60, 60, 4800, 3600},
        {&lblOnPage, L"lblOnPage", L"On", 240, 600, 2000, 255},
        {&chkOnPage, L"chkOnPage", L"Box", 240, 1000, 2000, 255},
        {&fraOnPage, L"fraOnPage", L"Frame", 240, 1500, 3000, 1500},
        {&lblOffPage, L"lblOffPage", L"Off", 4950, 600, 900, 255},
    };
  }
  void Form_Load() override {
    tabs.AddTab(L"First");
    for (ui::Control* c : std::initializer_list<ui::Control*>{&lblOnPage, &chkOnPage, &fraOnPage}) tabs.AddToPage(0, *c);
    tabs.SendToBack();
  }
};

// One pixel of a window as it paints itself (through WM_PRINTCLIENT), or as
// it erases its background (what shows through a frame on it).
COLORREF PaintedPixel(HWND w, int x, int y, UINT message = WM_PRINTCLIENT) {
  RECT r{};
  GetClientRect(w, &r);
  HDC screen = GetDC(w);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageW(w, message, reinterpret_cast<WPARAM>(dc), message == WM_PRINTCLIENT ? PRF_CLIENT : 0);
  const COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(w, screen);
  return c;
}

class OptionControlsTest : public testing_support::SweeporaTest {};

// What stands on a tab page shows the page's colour around its text, not the
// dialog colour (a strip of another colour round every label and box).
TEST_F(OptionControlsTest, ControlsOnATabPageTakeThePagesBackground) {
  PaintedPagesForm f;
  f.Load();
  f.Show();
  RECT page{};
  GetClientRect(f.tabs.hwnd(), &page);
  SendMessageW(f.tabs.hwnd(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  // A point of the page that no control covers.
  const COLORREF pageColour = PaintedPixel(f.tabs.hwnd(), page.right - 4, page.bottom - 4);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&f.lblOnPage, &f.chkOnPage}) {
    SCOPED_TRACE(testing_support::Narrow(c->Name()));
    RECT r{};
    GetClientRect(c->hwnd(), &r);
    EXPECT_EQ(PaintedPixel(c->hwnd(), r.right - 3, r.bottom / 2), pageColour);
  }
  // A frame draws its border and caption only: inside it the form's own
  // background shows, which under the page is the page's colour.
  RECT frame{};
  GetWindowRect(f.fraOnPage.hwnd(), &frame);
  MapWindowPoints(nullptr, f.hwnd(), reinterpret_cast<POINT*>(&frame), 2);
  EXPECT_EQ(PaintedPixel(f.hwnd(), (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2, WM_ERASEBKGND),
            pageColour);
  // Beside the strip the dialog colour stays.
  RECT off{};
  GetClientRect(f.lblOffPage.hwnd(), &off);
  EXPECT_EQ(PaintedPixel(f.lblOffPage.hwnd(), off.right - 3, off.bottom / 2), GetSysColor(COLOR_BTNFACE));
  // So that the case above can tell: the page is not the dialog colour here.
  EXPECT_NE(pageColour, GetSysColor(COLOR_BTNFACE));
}

TEST_F(OptionControlsTest, TabStripShowsOnePageAtATime) {
  PagesForm f;
  f.Load();
  ASSERT_EQ(f.tabs.TabCount(), 2);
  EXPECT_EQ(f.tabs.TabCaption(1), L"Second");
  EXPECT_EQ(f.tabs.Tab(), 0);
  EXPECT_TRUE(f.optA.Visible());
  EXPECT_FALSE(f.lstMulti.Visible());
  EXPECT_TRUE(f.txt.Visible());  // on no page: always shown
  f.tabs.Tab(1);
  EXPECT_EQ(f.tabChanges, 0);  // set from code
  EXPECT_FALSE(f.optA.Visible());
  EXPECT_TRUE(f.dtp.Visible());
  // The user's choice arrives as the tab control's notification.
  SendMessageW(f.tabs.hwnd(), TCM_SETCURSEL, 0, 0);
  NMHDR n{f.tabs.hwnd(), static_cast<UINT_PTR>(GetDlgCtrlID(f.tabs.hwnd())), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageW(f.hwnd(), WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n));
  EXPECT_EQ(f.tabChanges, 1);
  EXPECT_EQ(f.tabs.Tab(), 0);
  EXPECT_TRUE(f.optB.Visible());
  EXPECT_FALSE(f.cmb.Visible());
}

TEST_F(OptionControlsTest, OptionButtonsOfAGroupExcludeEachOther) {
  PagesForm f;
  f.Load();
  f.optB.Value(true);
  EXPECT_EQ(f.group.Chosen(), &f.optB);
  f.optC.Value(true);
  EXPECT_FALSE(f.optB.Value());
  EXPECT_EQ(f.optionClicks, 0);
  SendMessageW(f.optA.hwnd(), BM_CLICK, 0, 0);  // the user's click
  EXPECT_EQ(f.optionClicks, 1);
  EXPECT_TRUE(f.optA.Value());
  EXPECT_FALSE(f.optC.Value());
  // An arrow chooses the next button of the group: one click, not two.
  f.Show();
  f.optA.SetFocus();
  const int before = f.optionClicks;
  EXPECT_TRUE(f.optA.Arrow(false));
  EXPECT_TRUE(f.optB.Value());
  EXPECT_EQ(f.optionClicks, before + 1);
  f.optB.Value(false);
  EXPECT_EQ(f.group.Chosen(), nullptr);
}

TEST_F(OptionControlsTest, ListsComboDateAndChangeEvents) {
  PagesForm f;
  f.Load();
  for (const wchar_t* t : {L"one", L"two", L"three"}) {
    f.lstMulti.AddItem(t);
    f.lstSingle.AddItem(t);
    f.cmb.AddItem(t);
  }
  // Items keep the order added (no sorting).
  EXPECT_EQ(f.lstSingle.Items(), (std::vector<std::wstring>{L"one", L"two", L"three"}));
  f.lstMulti.Selected(0, true);
  f.lstMulti.Selected(2, true);
  EXPECT_TRUE(f.lstMulti.Selected(0));
  EXPECT_FALSE(f.lstMulti.Selected(1));
  EXPECT_TRUE(f.lstMulti.Selected(2));
  f.lstSingle.ListIndex(1);
  EXPECT_EQ(f.lstSingle.ListIndex(), 1);
  f.lstSingle.RemoveItem(1);
  EXPECT_EQ(f.lstSingle.ListIndex(), -1);
  EXPECT_EQ(f.lstSingle.List(1), L"three");
  f.lstSingle.ListIndex(7);
  EXPECT_EQ(f.lstSingle.ListIndex(), -1);
  EXPECT_EQ(f.cmb.ListIndex(), -1);
  f.cmb.ListIndex(2);
  EXPECT_EQ(f.cmb.Text(), L"three");
  SYSTEMTIME d{2009, 6, 0, 30, 15, 45, 10, 0};
  f.dtp.Value(d);
  SYSTEMTIME back = f.dtp.Value();
  EXPECT_EQ(back.wYear, 2009);
  EXPECT_EQ(back.wMonth, 6);
  EXPECT_EQ(back.wDay, 30);
  EXPECT_EQ(back.wHour + back.wMinute + back.wSecond, 0);  // a date without a time of day
  f.txt.Text(L"abc");
  EXPECT_EQ(f.textChanges, 1);
}

}  // namespace
