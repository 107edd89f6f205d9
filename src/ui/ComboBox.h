#pragma once
// A drop-down list (no typed text): items and the selected index.
#include <windows.h>

#include <string>

#include "ui/Controls.h"

namespace ui {

class ComboBox : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_COMBOBOXW; }
  DWORD BaseStyle() const override { return CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP; }
  void OnCommand(WORD code) override;

  int AddItem(const std::wstring& text);
  void Clear();
  int ListCount() const;
  std::wstring List(int index) const;
  int ListIndex() const;        // -1 when none is selected
  void ListIndex(int index);    // never raises onClick
  std::wstring Text() const;    // the selected item's text, empty when none

 private:
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) const { return hwnd_ ? SendMessageW(hwnd_, msg, wp, lp) : CB_ERR; }
};

}  // namespace ui
