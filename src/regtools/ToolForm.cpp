/*
 * Puts one window procedure in front of each tool window's own. On resizing it runs the layout
 * again, and it keeps the tracking size from going below MinimumSize, converted from twips to a
 * full window size. Every other message goes on to the saved procedure. The file also centres and
 * shows the windows, and counts the names the registry helpers skipped.
 */
#include "regtools/ToolForm.h"

#include "common/RegistryHelpers.h"
#include "ui/UiHost.h"

namespace regtools {

size_t TakeSkippedNames() {
  size_t skipped = 0;
  // Only refusal texts ending in that phrase are counted. For example, three refusals of which two
  // end that way give 2.
  for (const std::wstring& why : reg::TakeRefusals()) skipped += why.ends_with(L"it was passed over.");
  return skipped;
}

std::wstring WithSkippedNames(const std::wstring& status, size_t skipped) {
  if (skipped == 0) return status;
  // Example: "Done" with 2 gives "Done; 2 name(s) skipped as unreadable"; an empty status gives
  // the count with no separator in front.
  return status + (status.empty() ? L"" : L"; ") + std::to_wstring(skipped) + L" name(s) skipped as unreadable";
}

void ToolForm::ShowOver(HWND over) {
  if (!IsLoaded()) return;
  CenterOn(over);
  Show();
  SetForegroundWindow(hwnd());
  // Focus goes to the first tab stop, so the keyboard works at once.
  if (HWND first = GetNextDlgTabItem(hwnd(), nullptr, FALSE)) SetFocus(first);
}

namespace {
WNDPROC gFormProc = nullptr;  // the form's own procedure (the same for every form)
}

void ToolForm::InstallResize() {
  if (!IsLoaded()) return;
  auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ToolForm::SizeProc)));
  // Installing twice on one window returns SizeProc itself. Keeping the earlier value then stops
  // SizeProc from calling itself without end. A single global serves every form because each form
  // has the same procedure.
  if (previous != &ToolForm::SizeProc) gFormProc = previous;
  // Tab and the access keys work as in a dialog (the message loop looks for this).
  SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  RECT r{};
  GetClientRect(hwnd(), &r);
  Arrange(ui::PixelsToTwipsX(r.right), ui::PixelsToTwipsY(r.bottom));
}

LRESULT CALLBACK ToolForm::SizeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The form base keeps its object in the window's user data.
  auto* form = dynamic_cast<ToolForm*>(reinterpret_cast<ui::Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  if (form) {
    switch (msg) {
      case WM_SIZE:
        // A minimised window reports a zero size, and laying the controls out for it would squash
        // them.
        if (wp != SIZE_MINIMIZED && form->IsLoaded())
          form->Arrange(ui::PixelsToTwipsX(LOWORD(lp)), ui::PixelsToTwipsY(HIWORD(lp)));
        break;
      case WM_GETMINMAXINFO: {
        SIZE min = form->MinimumSize();
        RECT r{0, 0, ui::TwipsToPixelsX(min.cx), ui::TwipsToPixelsY(min.cy)};
        // Grows the minimum client rectangle by the borders, caption and any menu, so the limit
        // applies to the whole window.
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = r.right - r.left;
        info->ptMinTrackSize.y = r.bottom - r.top;
        // Returning here skips the saved procedure, so its own limits do not replace these.
        return 0;
      }
      default:
        break;
    }
  }
  return gFormProc ? CallWindowProcW(gFormProc, hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

void ShowDialogOver(ui::Form& dialog, ui::Form& owner) {
  // Loads the dialog only when it is not loaded yet, owned by `owner`; it is centred only when
  // loading succeeded.
  if (!dialog.IsLoaded()) dialog.Load(owner.hwnd());
  if (dialog.IsLoaded()) dialog.CenterOn(owner.hwnd());
  dialog.ShowModal(&owner);
}

}  // namespace regtools
