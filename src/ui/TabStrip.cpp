/*
 * Keeps a list of the form's controls for each tab of a Windows tab control and shows only the
 * chosen tab's controls. AddTab inserts the tab item and its empty page together, so a tab's index
 * is also its page's index. Tab sets the control's selection and then calls ShowPage, while
 * OnNotify answers the user's choice with ShowPage and onChange. PageBrush paints the control off
 * screen once to learn its page colour and caches a brush, which AfterCreate and the destructor
 * free.
 */
#include "ui/TabStrip.h"

namespace ui {

// A new window starts with no pages, no chosen tab and no cached brush, so tabs are added after
// creation.
void TabStrip::AfterCreate() {
  pages_.clear();
  current_ = -1;
  if (pageBrush_) DeleteObject(pageBrush_);
  pageBrush_ = nullptr;
}

TabStrip::~TabStrip() {
  if (pageBrush_) DeleteObject(pageBrush_);
}

HBRUSH TabStrip::PageBrush(HDC dc) {
  if (!hwnd_) return nullptr;
  if (!pageBrush_) {
    // The strip drawn off screen; the middle of its page area is the page's colour.
    RECT whole{};
    GetClientRect(hwnd_, &whole);
    // An empty client area has no page to sample: null is returned and nothing is cached, so a
    // later call tries again.
    if (whole.right <= 0 || whole.bottom <= 0) return nullptr;
    RECT page = whole;
    // With FALSE, TCM_ADJUSTRECT shrinks the whole rectangle to the display area below the tabs.
    SendMessageW(hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    HDC screen = GetDC(hwnd_);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, whole.right, whole.bottom);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // Button face is painted first, under the control's own drawing.
    FillRect(mem, &whole, GetSysColorBrush(COLOR_BTNFACE));
    SendMessageW(hwnd_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_ERASEBKGND);
    // The centre pixel of the page area is taken; CLR_INVALID falls back to button face below.
    pageColor_ = GetPixel(mem, (page.left + page.right) / 2, (page.top + page.bottom) / 2);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(hwnd_, screen);
    if (pageColor_ == CLR_INVALID) pageColor_ = GetSysColor(COLOR_BTNFACE);
    pageBrush_ = CreateSolidBrush(pageColor_);
  }
  // The back colour is set on every call, cached or not, so text drawn in this DC matches the
  // brush.
  SetBkColor(dc, pageColor_);
  return pageBrush_;
}

int TabStrip::AddTab(const std::wstring& caption) {
  if (!hwnd_) return -1;
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  int index = static_cast<int>(pages_.size());
  // The message returns the new item's index; any other value means the insert failed, and no page
  // is added.
  if (SendMessageW(hwnd_, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != index)
    return -1;
  pages_.emplace_back();
  // The first tab added becomes the chosen one.
  if (current_ < 0) current_ = 0;
  return index;
}

std::wstring TabStrip::TabCaption(int index) const {
  if (!hwnd_ || index < 0 || index >= TabCount()) return {};
  wchar_t buf[256] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = buf;
  // Captions come back cut to 255 characters.
  item.cchTextMax = 255;
  SendMessageW(hwnd_, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return buf;
}

void TabStrip::AddToPage(int index, Control& control) {
  if (index < 0 || index >= TabCount()) return;
  pages_[index].push_back(&control);
  // A control added to a page that isn't chosen is hidden at once.
  control.Visible(index == current_);
}

const std::vector<Control*>& TabStrip::PageControls(int index) const {
  static const std::vector<Control*> none;
  return index >= 0 && index < TabCount() ? pages_[index] : none;
}

void TabStrip::Tab(int index) {
  if (index < 0 || index >= TabCount()) return;
  if (hwnd_) SendMessageW(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowPage(index);
}

void TabStrip::ShowPage(int index) {
  current_ = index;
  // Hide first, then show, so no two pages ever overlap on screen.
  for (int i = 0; i < TabCount(); ++i)
    if (i != index)
      for (Control* c : pages_[i]) c->Visible(false);
  for (Control* c : pages_[index]) c->Visible(true);
}

void TabStrip::Step(bool previous) {
  const int n = TabCount();
  if (!hwnd_ || n == 0) return;
  // Adding n - 1 instead of subtracting 1 keeps the sum non-negative: with 3 tabs and tab 0
  // chosen, previous gives (0 + 2) % 3 = 2.
  Tab(((current_ < 0 ? 0 : current_) + (previous ? n - 1 : 1)) % n);
  onChange();
  HWND focus = GetFocus();
  // Focus left on a control that has just been hidden moves to the strip.
  if (!focus || !IsWindowVisible(focus)) ::SetFocus(hwnd_);
}

void TabStrip::SendToBack() {
  if (hwnd_) SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TabStrip::OnNotify(NMHDR* header, LRESULT& result) {
  if (header->code != TCN_SELCHANGE) return false;
  int index = static_cast<int>(SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0));
  // The selection is checked against pages_, so a tab with no page changes nothing; any
  // TCN_SELCHANGE is still reported handled with result 0.
  if (index >= 0 && index < TabCount()) {
    ShowPage(index);
    onChange();
  }
  result = 0;
  return true;
}

}  // namespace ui
