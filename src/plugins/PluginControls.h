#pragma once
// The two control kinds the plug-in windows need beyond the shared ones: an
// option button and a drop-down list.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/Controls.h"

namespace plugins {

// An option button. Setting it from code never raises onClick; a form keeps
// its groups exclusive itself (see Select).
class OptionButton : public ui::Control {
 public:
  const wchar_t* WindowClass() const override { return WC_BUTTONW; }
  DWORD BaseStyle() const override { return BS_RADIOBUTTON | WS_TABSTOP; }
  bool Value() const;
  void Value(bool on);
  void OnCommand(WORD code) override;
  // What a user's click does: select, then onClick.
  void Click();
  // An arrow key on this option: the next (or previous) usable option of its
  // group takes the focus and is chosen, as a click would. False without a group.
  bool Arrow(bool previous);
  // Selects `chosen` and clears the others of its group.
  static void Select(OptionButton& chosen, std::initializer_list<OptionButton*> group);

  std::vector<OptionButton*> group;  // the other buttons of its group
};

// A drop-down list of texts (no typing). onClick follows a choice by the user.
class ComboBox : public ui::Control {
 public:
  const wchar_t* WindowClass() const override { return WC_COMBOBOXW; }
  DWORD BaseStyle() const override { return CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP; }
  void AddItem(const std::wstring& text);
  void Clear();
  int ListCount() const;
  int ListIndex() const;  // -1 when nothing is chosen
  void ListIndex(int index);
  std::wstring Text() const;  // the chosen item, or empty
  std::wstring List(int index) const;
  void OnCommand(WORD code) override;
};

// A list of texts; onClick follows a change of the selection, onDblClick a
// double click.
class ListBox : public ui::Control {
 public:
  const wchar_t* WindowClass() const override { return WC_LISTBOXW; }
  DWORD BaseStyle() const override { return LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP; }
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
  void AddItem(const std::wstring& text);
  void Clear();
  int ListCount() const;
  int ListIndex() const;  // -1 when nothing is selected
  void ListIndex(int index);
  std::wstring List(int index) const;
  void OnCommand(WORD code) override;
  ui::Event<> onDblClick;
};

}  // namespace plugins
