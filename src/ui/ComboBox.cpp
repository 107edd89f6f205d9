/*
 * Wraps a drop-down list through Send, which returns CB_ERR when no window exists, so each read
 * below falls back to -1, 0 or empty text before creation.
 */
#include "ui/ComboBox.h"

namespace ui {

void ComboBox::OnCommand(WORD code) {
  if (code == CBN_SELCHANGE) onClick();
}

int ComboBox::AddItem(const std::wstring& text) {
  LRESULT r = Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Negative results such as CB_ERR or CB_ERRSPACE become -1; otherwise the result is the new
  // item's index.
  return r < 0 ? -1 : static_cast<int>(r);
}

void ComboBox::Clear() { Send(CB_RESETCONTENT, 0, 0); }

int ComboBox::ListCount() const {
  LRESULT r = Send(CB_GETCOUNT, 0, 0);
  return r < 0 ? 0 : static_cast<int>(r);
}

std::wstring ComboBox::List(int index) const {
  LRESULT len = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0) return {};
  // The buffer has room for the terminator and is then cut to the length actually copied.
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  LRESULT got = Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

int ComboBox::ListIndex() const {
  LRESULT r = Send(CB_GETCURSEL, 0, 0);
  return r < 0 ? -1 : static_cast<int>(r);
}

void ComboBox::ListIndex(int index) {
  // An index outside 0 to count-1 is sent as -1, which clears the selection.
  Send(CB_SETCURSEL, static_cast<WPARAM>(index < 0 || index >= ListCount() ? -1 : index), 0);
}

std::wstring ComboBox::Text() const {
  int i = ListIndex();
  return i < 0 ? std::wstring() : List(i);
}

}  // namespace ui
