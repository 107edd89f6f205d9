#include "ui/OptionButton.h"

namespace ui {

OptionButton* OptionGroup::Chosen() const {
  for (OptionButton* b : buttons_)
    if (b->Value()) return b;
  return nullptr;
}

bool OptionButton::Value() const { return hwnd_ && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void OptionButton::Value(bool on) {
  if (!hwnd_) return;
  if (on && group_)
    for (OptionButton* other : group_->Buttons())
      if (other != this && other->hwnd()) SendMessageW(other->hwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageW(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void OptionButton::Click() {
  Value(true);
  onClick();
}

void OptionButton::OnCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

}  // namespace ui
