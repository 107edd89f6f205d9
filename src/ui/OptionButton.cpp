#include "ui/OptionButton.h"

namespace ui {

OptionButton* OptionGroup::Chosen() const {
  for (OptionButton* b : buttons_)
    if (b->Value()) return b;
  return nullptr;
}

void OptionGroup::PlaceTabStop() {
  OptionButton* stop = Chosen();
  if (!stop && !buttons_.empty()) stop = buttons_.front();
  for (OptionButton* b : buttons_) {
    if (!b->hwnd()) continue;
    LONG_PTR style = GetWindowLongPtrW(b->hwnd(), GWL_STYLE);
    LONG_PTR wanted = b == stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    if (wanted != style) SetWindowLongPtrW(b->hwnd(), GWL_STYLE, wanted);
  }
}

bool OptionButton::Value() const { return hwnd_ && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void OptionButton::Value(bool on) {
  if (!hwnd_) return;
  if (on && group_)
    for (OptionButton* other : group_->Buttons())
      if (other != this && other->hwnd()) SendMessageW(other->hwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageW(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  if (group_) group_->PlaceTabStop();
}

void OptionButton::Click() {
  Value(true);
  onClick();
}

bool OptionButton::Arrow(bool previous) {
  if (!group_ || !hwnd_) return false;
  const auto& buttons = group_->Buttons();
  const int n = static_cast<int>(buttons.size());
  int at = 0;
  while (at < n && buttons[at] != this) ++at;
  for (int step = 1; step < n; ++step) {
    OptionButton* next = buttons[(at + (previous ? n - step : step)) % n];
    if (next->hwnd() && IsWindowVisible(next->hwnd()) && IsWindowEnabled(next->hwnd())) {
      // Chosen before it takes the focus: a button that gets the focus unchosen
      // may tell of a click of its own, and the choice would be told twice.
      next->Click();
      next->SetFocus();
      return true;
    }
  }
  return true;  // the only usable button of its group: the arrow stays here
}

void OptionButton::OnCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

}  // namespace ui
