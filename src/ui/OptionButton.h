#pragma once
// Option (radio) buttons. Buttons that share an OptionGroup exclude each other:
// choosing one, by the user or from code, clears the others of its group.
// Setting the value from code never raises onClick.
#include <windows.h>

#include <vector>

#include "ui/Controls.h"

namespace ui {

class OptionButton;

class OptionGroup {
 public:
  void Add(OptionButton& button) { buttons_.push_back(&button); }
  const std::vector<OptionButton*>& Buttons() const { return buttons_; }
  // The chosen button of the group, or nullptr when none is on.
  OptionButton* Chosen() const;
  // A group is one tab stop: the chosen button (the first when none is).
  void PlaceTabStop();

 private:
  std::vector<OptionButton*> buttons_;
};

class OptionButton : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_BUTTONW; }
  DWORD BaseStyle() const override { return BS_RADIOBUTTON | WS_TABSTOP; }
  void OnCommand(WORD code) override;

  void Group(OptionGroup& group) {
    group_ = &group;
    group.Add(*this);
    group.PlaceTabStop();
  }
  bool Value() const;
  void Value(bool on);  // on clears the others of the group
  // What a user's click does: chooses this button, then onClick.
  void Click();
  // An arrow key on this button: the next (or previous) usable button of the
  // group takes the focus and is chosen, as a click would. False without a group.
  bool Arrow(bool previous);

 private:
  OptionGroup* group_ = nullptr;
};

}  // namespace ui
