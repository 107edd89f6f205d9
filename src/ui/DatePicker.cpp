/*
 * Keeps a date picker's date with the time of day zeroed: the wrapper stores each set date, pushes
 * it to the window once made, and reads the window back afterwards.
 */
#include "ui/DatePicker.h"

namespace ui {
namespace {
SYSTEMTIME DateOnly(SYSTEMTIME st) {
  st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
  return st;
}
}  // namespace

void DatePicker::AfterCreate() {
  // A zero year means no date was set, so the window keeps its own initial date.
  if (value_.wYear) Value(value_);
}

SYSTEMTIME DatePicker::Value() const {
  if (!hwnd_) return value_;
  SYSTEMTIME st{};
  // If the window reports no valid date, the last date set is returned instead.
  if (SendMessageW(hwnd_, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID) return value_;
  return DateOnly(st);
}

void DatePicker::Value(const SYSTEMTIME& date) {
  value_ = DateOnly(date);
  if (hwnd_) SendMessageW(hwnd_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value_));
}

}  // namespace ui
