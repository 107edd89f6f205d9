#pragma once
// A list box of text items, one selectable or several (MultiSelect style).
// Setting the selection from code raises no event.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/Controls.h"

namespace ui {

class ListBox : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_LISTBOXW; }
  DWORD BaseStyle() const override { return LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP; }
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
  void OnCommand(WORD code) override;

  // Appends an item; returns its index (-1 without a window).
  int AddItem(const std::wstring& text);
  void RemoveItem(int index);
  void Clear();
  int ListCount() const;
  std::wstring List(int index) const;
  std::vector<std::wstring> Items() const;

  // Single-selection lists: the selected index, or -1.
  int ListIndex() const;
  void ListIndex(int index);
  // Either kind: whether an item is selected.
  bool Selected(int index) const;
  void Selected(int index, bool on);
  bool MultiSelect() const;

  Event<> onDblClick;

 private:
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) const { return hwnd_ ? SendMessageW(hwnd_, msg, wp, lp) : LB_ERR; }
};

}  // namespace ui
