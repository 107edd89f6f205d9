#pragma once
// A text box that reports every change of its text (by the user or from code).
#include "ui/Controls.h"

namespace ui {

class EditBox : public TextBox {
 public:
  void OnCommand(WORD code) override {
    if (code == EN_CHANGE) onChange();
  }
  Event<> onChange;
};

}  // namespace ui
