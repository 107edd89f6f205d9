#pragma once
// An option (radio) button: one of a group, the first of which carries
// WS_GROUP. Setting the value from code never raises onClick.
#include <vector>

#include "ui/Controls.h"

namespace ietools {

class OptionButton : public ui::Control {
 public:
  const wchar_t* WindowClass() const override { return WC_BUTTONW; }
  DWORD BaseStyle() const override { return BS_AUTORADIOBUTTON | WS_TABSTOP; }
  bool Value() const;
  void Value(bool on);
  void OnCommand(WORD code) override;
  // What a user's click does: select this option (and clear the others), then onClick.
  void Click();

 private:
  // The option buttons of this one's group, in order (from the one with WS_GROUP).
  std::vector<HWND> GroupWindows() const;
  void PlaceTabStop() const;
};

}  // namespace ietools
