/*
 * Wraps a Win32 list box. Each method sends list-box messages through Send, which returns LB_ERR
 * when there is no window, so queries fall back to -1, 0 or empty text. Selection methods first
 * ask MultiSelect: single-selection lists use the current-selection messages, and multi-selection
 * ones use the per-item selection messages.
 */
#include "ui/ListBox.h"

namespace ui {

void ListBox::OnCommand(WORD code) {
  if (code == LBN_DBLCLK) onDblClick();
  else if (code == LBN_SELCHANGE) onClick();
}

int ListBox::AddItem(const std::wstring& text) {
  LRESULT r = Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return r < 0 ? -1 : static_cast<int>(r);
}

void ListBox::RemoveItem(int index) {
  if (index >= 0 && index < ListCount()) Send(LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void ListBox::Clear() { Send(LB_RESETCONTENT, 0, 0); }

int ListBox::ListCount() const {
  LRESULT r = Send(LB_GETCOUNT, 0, 0);
  return r < 0 ? 0 : static_cast<int>(r);
}

std::wstring ListBox::List(int index) const {
  LRESULT len = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0) return {};
  // The extra character leaves room for the terminating null the control writes. The string is
  // then cut to the length the control reports, so a length of 5 gets a buffer of 6, resized to 5.
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  LRESULT got = Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

std::vector<std::wstring> ListBox::Items() const {
  std::vector<std::wstring> items;
  int n = ListCount();
  items.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) items.push_back(List(i));
  return items;
}

bool ListBox::MultiSelect() const {
  return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

int ListBox::ListIndex() const {
  if (MultiSelect()) {
    // In a multi-selection list the caret item counts as the index only while it is itself
    // selected, so a focused but unselected item gives -1.
    LRESULT caret = Send(LB_GETCARETINDEX, 0, 0);
    return caret >= 0 && Selected(static_cast<int>(caret)) ? static_cast<int>(caret) : -1;
  }
  LRESULT r = Send(LB_GETCURSEL, 0, 0);
  return r < 0 ? -1 : static_cast<int>(r);
}

void ListBox::ListIndex(int index) {
  if (MultiSelect()) {
    if (index >= 0 && index < ListCount()) Selected(index, true);
    return;
  }
  // An index out of range clears the selection, as -1 does.
  Send(LB_SETCURSEL, static_cast<WPARAM>(index < 0 || index >= ListCount() ? -1 : index), 0);
}

bool ListBox::Selected(int index) const {
  if (index < 0 || index >= ListCount()) return false;
  if (MultiSelect()) return Send(LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
  return Send(LB_GETCURSEL, 0, 0) == index;
}

void ListBox::Selected(int index, bool on) {
  if (index < 0 || index >= ListCount()) return;
  if (MultiSelect()) {
    Send(LB_SETSEL, on ? TRUE : FALSE, static_cast<LPARAM>(index));
  } else if (on) {
    Send(LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  } else if (Selected(index)) {
    Send(LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

}  // namespace ui
