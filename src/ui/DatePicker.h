#pragma once
// A date picker holding a date without a time of day (short-date format).
#include <windows.h>
#include <commctrl.h>

#include "ui/Controls.h"

namespace ui {

class DatePicker : public Control {
 public:
  const wchar_t* WindowClass() const override { return DATETIMEPICK_CLASSW; }
  DWORD BaseStyle() const override { return DTS_SHORTDATEFORMAT | WS_TABSTOP; }
  void AfterCreate() override;
  // The date shown; hour, minute, second and milliseconds are always 0.
  SYSTEMTIME Value() const;
  void Value(const SYSTEMTIME& date);

 private:
  SYSTEMTIME value_{};
};

}  // namespace ui
