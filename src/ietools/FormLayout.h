#pragma once
// Layout helper for the Internet Explorer tools' windows: keep the controls
// anchored to the window's edges as it is resized (the lists grow, the buttons below and beside them follow).
#include <windows.h>

#include <vector>

#include "ui/Controls.h"

namespace ietools {

// Which edges of the window a control keeps its distance to.
enum Anchor : unsigned {
  kAnchorLeft = 1,    // keeps its left edge (default)
  kAnchorTop = 2,     // keeps its top edge (default)
  kAnchorRight = 4,   // with kAnchorLeft: widens; alone: moves with the right edge
  kAnchorBottom = 8,  // with kAnchorTop: grows taller; alone: moves with the bottom edge
};

// Remembers each control's place in the window's designed size and, when the
// window's client area changes, moves and sizes the controls by their anchors.
// The window cannot be made smaller than its designed size.
class AnchorLayout {
 public:
  // Call once the controls exist, with the window at its designed size.
  void Attach(HWND form, std::vector<std::pair<ui::Control*, unsigned>> anchors);
  // A child window outside the control table, with its anchors, in pixels.
  void AddWindow(HWND child, unsigned anchors);
  void Detach();

 private:
  struct Item {
    ui::Control* control;
    HWND window;
    RECT designed;  // pixels, client coordinates
    unsigned anchors;
  };
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  void Apply(int width, int height);
  HWND form_ = nullptr;
  SIZE designedClient_{};
  SIZE minWindow_{};
  std::vector<Item> items_;
};

}  // namespace ietools
