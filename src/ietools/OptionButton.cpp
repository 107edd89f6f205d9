#include "ietools/OptionButton.h"

namespace ietools {

bool OptionButton::Value() const { return hwnd_ && SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::vector<HWND> OptionButton::GroupWindows() const {
  std::vector<HWND> members;
  if (!hwnd_) return members;
  HWND parent = GetParent(hwnd_);
  HWND first = hwnd_;
  while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != first && (GetWindowLongW(w, GWL_STYLE) & WS_GROUP)) break;
    if (GetParent(w) == parent && (GetWindowLongW(w, GWL_STYLE) & 0xF) == BS_AUTORADIOBUTTON) members.push_back(w);
  }
  return members;
}

void OptionButton::PlaceTabStop() const {
  // The group is one tab stop, the chosen option (the first when none is);
  // the arrows move within it.
  const std::vector<HWND> members = GroupWindows();
  HWND stop = members.empty() ? nullptr : members.front();
  for (HWND w : members)
    if (SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED) stop = w;
  for (HWND w : members) {
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    const LONG wanted = w == stop ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    if (wanted != style) SetWindowLongW(w, GWL_STYLE, wanted);
  }
}

void OptionButton::Value(bool on) {
  if (!hwnd_) return;
  if (on) {
    // Clear the other options of the group first, as a click would.
    for (HWND w : GroupWindows())
      if (w != hwnd_) SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessageW(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  PlaceTabStop();
}

void OptionButton::OnCommand(WORD code) {
  if (code != BN_CLICKED) return;
  PlaceTabStop();
  onClick();
}

void OptionButton::Click() {
  Value(true);
  onClick();
}

}  // namespace ietools
