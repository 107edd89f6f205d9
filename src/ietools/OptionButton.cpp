#include "ietools/OptionButton.h"

namespace ietools {

bool OptionButton::Value() const { return hwnd_ && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void OptionButton::Value(bool on) {
  if (!hwnd_) return;
  if (on) {
    // Clear the other options of the group first, as a click would.
    HWND parent = GetParent(hwnd_);
    HWND first = hwnd_;
    while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
      HWND prev = GetWindow(first, GW_HWNDPREV);
      if (!prev) break;
      first = prev;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w != first && (GetWindowLongW(w, GWL_STYLE) & WS_GROUP)) break;
      if (w != hwnd_ && GetParent(w) == parent && (GetWindowLongW(w, GWL_STYLE) & 0xF) == BS_AUTORADIOBUTTON)
        SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
  SendMessageW(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void OptionButton::OnCommand(WORD code) {
  if (code == BN_CLICKED) onClick();
}

void OptionButton::Click() {
  Value(true);
  onClick();
}

}  // namespace ietools
