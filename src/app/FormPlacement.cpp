/*
 * Centres a window over another window's rectangle, then clamps the position into that monitor's
 * work area. With no window to centre over, it centres over the primary monitor's work area
 * instead, and when the other window's rectangle cannot be read, over the work area of its nearest
 * monitor.
 */
#include "app/FormPlacement.h"

#include <algorithm>

void CenterWindowOver(HWND window, HWND over) {
  if (!window) return;
  RECT o{}, w{};
  if (!GetWindowRect(window, &w)) return;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  HMONITOR monitor = over ? MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST)
                          : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  bool haveWork = GetMonitorInfoW(monitor, &mi) != 0;
  if (!over || !GetWindowRect(over, &o)) {
    if (!haveWork) return;
    o = mi.rcWork;
  }
  const int width = w.right - w.left, height = w.bottom - w.top;
  int x = o.left + ((o.right - o.left) - width) / 2;
  int y = o.top + ((o.bottom - o.top) - height) / 2;
  if (haveWork) {
    // The left and top bounds are applied last, so they win for a window larger than the work
    // area: work 0 to 1000 and width 1200 give x = max(0, -200) = 0.
    x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - width));
    y = std::max<int>(mi.rcWork.top, std::min<int>(y, mi.rcWork.bottom - height));
  }
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
