/*
 * Keeps a window's child controls placed by edge anchors as the window is resized. Attach records
 * the form's current client and window sizes and each control's rectangle in client coordinates,
 * then subclasses the form with Proc. Proc runs Apply on each non-minimized WM_SIZE, holds the
 * minimum tracking size at the recorded window size, and forgets the form and items on
 * WM_NCDESTROY. Apply always starts from the recorded rectangles, so repeated resizes never
 * accumulate drift.
 */
#include "ietools/FormLayout.h"

#include <commctrl.h>

#include <algorithm>

namespace ietools {
namespace {
// Identifies this subclass so RemoveWindowSubclass removes only the one SetWindowSubclass
// installed.
constexpr UINT_PTR kSubclassId = 0x1E7001;

RECT ChildRect(HWND form, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // Converts screen coordinates to the form's client coordinates; the RECT is passed as its two
  // corner POINTs.
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
}  // namespace

void AnchorLayout::Attach(HWND form, std::vector<std::pair<ui::Control*, unsigned>> anchors) {
  // Detaching first means a second Attach removes the old subclass and old items before recording
  // new ones.
  Detach();
  form_ = form;
  if (!form_) return;
  RECT client{}, window{};
  GetClientRect(form_, &client);
  GetWindowRect(form_, &window);
  designedClient_ = {client.right, client.bottom};
  minWindow_ = {window.right - window.left, window.bottom - window.top};
  for (auto& [control, anchor] : anchors)
    if (control->hwnd()) items_.push_back({control, control->hwnd(), ChildRect(form_, control->hwnd()), anchor});
  SetWindowSubclass(form_, &AnchorLayout::Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void AnchorLayout::AddWindow(HWND child, unsigned anchors) {
  if (form_ && child) items_.push_back({nullptr, child, ChildRect(form_, child), anchors});
}

void AnchorLayout::Detach() {
  if (form_ && IsWindow(form_)) RemoveWindowSubclass(form_, &AnchorLayout::Proc, kSubclassId);
  form_ = nullptr;
  items_.clear();
}

void AnchorLayout::Apply(int width, int height) {
  // Offsets from the designed client size: designed 600 wide and now 700 gives dx 100, so a left
  // and right anchored control widens by 100 and a right-only one shifts 100 to the right.
  const int dx = width - designedClient_.cx, dy = height - designedClient_.cy;
  HDWP batch = BeginDeferWindowPos(static_cast<int>(items_.size()));
  for (const Item& item : items_) {
    if (!IsWindow(item.window)) continue;
    RECT r = item.designed;
    const bool left = item.anchors & kAnchorLeft, right = item.anchors & kAnchorRight;
    const bool top = item.anchors & kAnchorTop, bottom = item.anchors & kAnchorBottom;
    if (right && left) r.right += dx;
    else if (right) OffsetRect(&r, dx, 0);
    if (bottom && top) r.bottom += dy;
    else if (bottom) OffsetRect(&r, 0, dy);
    // When BeginDeferWindowPos or a DeferWindowPos call fails, batch becomes null and the
    // remaining controls are moved one at a time.
    if (batch)
      batch = DeferWindowPos(batch, item.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    else
      SetWindowPos(item.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch) EndDeferWindowPos(batch);
  InvalidateRect(form_, nullptr, TRUE);
}

LRESULT CALLBACK AnchorLayout::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self) {
  auto* layout = reinterpret_cast<AnchorLayout*>(self);
  switch (msg) {
    case WM_SIZE:
      // Skipped while minimized, so the controls keep their places for the restore.
      if (wp != SIZE_MINIMIZED) layout->Apply(LOWORD(lp), HIWORD(lp));
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      info->ptMinTrackSize.x = layout->minWindow_.cx;
      info->ptMinTrackSize.y = layout->minWindow_.cy;
      return 0;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &AnchorLayout::Proc, id);
      layout->form_ = nullptr;
      layout->items_.clear();
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace ietools
