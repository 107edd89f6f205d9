/*
 * Keeps a list of windows that want dialog keys, and one WH_GETMESSAGE hook on this thread while
 * that list has entries. As each key message leaves the queue, the hook finds the first listed
 * window that holds its target. If IsDialogMessageW takes the key, the message is blanked to
 * WM_NULL, so the main loop dispatches nothing.
 */
#include "app/DialogKeys.h"

#include <algorithm>
#include <vector>

namespace {
struct Entry {
  HWND window;
  HWND exempt;
};
std::vector<Entry> gWindows;
HHOOK gHook = nullptr;

bool Within(HWND root, HWND h) { return root && (h == root || IsChild(root, h)); }

LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    MSG* m = reinterpret_cast<MSG*>(lp);
    if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) {
      // Windows that went without saying so are dropped here.
      gWindows.erase(std::remove_if(gWindows.begin(), gWindows.end(), [](const Entry& e) { return !IsWindow(e.window); }),
                     gWindows.end());
      for (const Entry& e : gWindows) {
        if (!Within(e.window, m->hwnd)) continue;
        // Keys aimed at the exempt control reach it untouched, and the search stops at the first
        // window holding the target either way.
        if (!Within(e.exempt, m->hwnd) && IsDialogMessageW(e.window, m)) {
          m->message = WM_NULL;
          m->wParam = 0;
          m->lParam = 0;
        }
        break;
      }
    }
  }
  return CallNextHookEx(gHook, code, wp, lp);
}
}  // namespace

void EnableDialogKeys(HWND window, HWND exempt) {
  if (!window) return;
  // Removing the entry first keeps one entry per window, so calling again replaces the exempt
  // control.
  DisableDialogKeys(window);
  gWindows.push_back({window, exempt});
  if (!gHook) gHook = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId());
}

void DisableDialogKeys(HWND window) {
  gWindows.erase(std::remove_if(gWindows.begin(), gWindows.end(), [&](const Entry& e) { return e.window == window; }),
                 gWindows.end());
  if (gWindows.empty() && gHook) {
    UnhookWindowsHookEx(gHook);
    gHook = nullptr;
  }
}
