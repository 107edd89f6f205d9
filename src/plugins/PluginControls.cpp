/*
 * Wraps Win32 option buttons, drop-down lists and list boxes around their window handles, turning
 * notification codes into onClick and onDblClick; calls that need the window do nothing, or return
 * a neutral value, when it is missing. Select fills a shared group for option buttons, Value(true)
 * unchecks the others and moves the tab stop, and Arrow steps through the group as a click would.
 */
#include "plugins/PluginControls.h"

namespace plugins {

bool OptionButton::Value() const { return hwnd_ && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void OptionButton::Value(bool on) {
  if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  // Switching off never walks the group, so the Value(false) calls below stop after one level.
  if (!on) return;
  // The group includes this button itself: it is not unchecked here, but it does receive the tab
  // stop.
  for (OptionButton* other : group) {
    if (other != this) other->Value(false);
    // The group is one tab stop: the chosen option.
    if (!other->hwnd()) continue;
    const LONG_PTR style = GetWindowLongPtrW(other->hwnd(), GWL_STYLE);
    // Only the chosen button keeps WS_TABSTOP, so Tab enters the group on it.
    const LONG_PTR wanted = other == this ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    if (wanted != style) SetWindowLongPtrW(other->hwnd(), GWL_STYLE, wanted);
  }
}

bool OptionButton::Arrow(bool previous) {
  const int n = static_cast<int>(group.size());
  int at = 0;
  while (at < n && group[at] != this) ++at;
  // False when this button is not in its own group, as with an empty one.
  if (at == n) return false;
  for (int step = 1; step < n; ++step) {
    // Wraps around: with n = 3 and this at 0, forward tries 1 then 2, and backward tries 2 then 1;
    // if no member is usable, nothing changes.
    OptionButton* next = group[(at + (previous ? n - step : step)) % n];
    if (next->hwnd() && IsWindowVisible(next->hwnd()) && IsWindowEnabled(next->hwnd())) {
      next->SetFocus();
      next->Click();
      break;
    }
  }
  return true;
}

void OptionButton::OnCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

void OptionButton::Click() {
  Value(true);
  onClick();
}

void OptionButton::Select(OptionButton& chosen, std::initializer_list<OptionButton*> members) {
  // Each member gets the same full list, itself included; chosen.Value(true) then unchecks the
  // rest without raising onClick.
  for (OptionButton* b : members) b->group.assign(members.begin(), members.end());
  chosen.Value(true);
}

void ComboBox::AddItem(const std::wstring& text) {
  if (hwnd_) SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ComboBox::Clear() {
  if (hwnd_) SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
}

int ComboBox::ListCount() const { return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0)) : 0; }

int ComboBox::ListIndex() const {
  if (!hwnd_) return -1;
  LRESULT i = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
  return i == CB_ERR ? -1 : static_cast<int>(i);
}

void ComboBox::ListIndex(int index) {
  if (hwnd_) SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::wstring ComboBox::List(int index) const {
  // Also catches the -1 from ListIndex, so Text is empty when nothing is chosen.
  if (!hwnd_ || index < 0 || index >= ListCount()) return L"";
  LRESULT n = SendMessageW(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR) return L"";
  // One extra character for the NUL the control writes; resize then keeps only the count actually
  // copied.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  LRESULT got = SendMessageW(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  if (got == CB_ERR) return L"";
  text.resize(static_cast<size_t>(got));
  return text;
}

std::wstring ComboBox::Text() const { return List(ListIndex()); }

void ComboBox::OnCommand(WORD code) {
  if (code == CBN_SELCHANGE) onClick();
}

void ListBox::AddItem(const std::wstring& text) {
  if (hwnd_) SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ListBox::Clear() {
  if (hwnd_) SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
}

int ListBox::ListCount() const { return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0)) : 0; }

int ListBox::ListIndex() const {
  if (!hwnd_) return -1;
  LRESULT i = SendMessageW(hwnd_, LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? -1 : static_cast<int>(i);
}

void ListBox::ListIndex(int index) {
  if (hwnd_) SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::wstring ListBox::List(int index) const {
  if (!hwnd_ || index < 0 || index >= ListCount()) return L"";
  LRESULT n = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == LB_ERR) return L"";
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  LRESULT got = SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  if (got == LB_ERR) return L"";
  text.resize(static_cast<size_t>(got));
  return text;
}

void ListBox::OnCommand(WORD code) {
  if (code == LBN_SELCHANGE) onClick();
  if (code == LBN_DBLCLK) onDblClick();
}

}  // namespace plugins
