/*
 * Implements the shared Control wrapper and the small controls built on it. Positions are kept in
 * twips and converted to pixels with the cached screen DPI on each window call. A control may be
 * deferred: its caption, place, style and visibility wait in fields until Create builds the window
 * from them, and the ApplyDeferred methods push the remaining state once a window exists. While
 * its form has not been shown, or a page hides it, the control is held hidden by holds_ bits, and
 * wantVisible_ records what to show once released. Each window is subclassed to raise mouse
 * events, report focus and forget its handle on WM_NCDESTROY.
 */
#include "ui/Controls.h"

#include <windowsx.h>

#include "ui/Form.h"

namespace ui {
namespace {
// Caches each axis's DPI on first use; any index other than LOGPIXELSX lands in the Y slot. A
// missing screen DC or a non-positive value falls back to 96.
int ScreenDpi(int index) {
  static int dpi[2] = {0, 0};
  int slot = index == LOGPIXELSX ? 0 : 1;
  if (!dpi[slot]) {
    HDC dc = GetDC(nullptr);
    dpi[slot] = dc ? GetDeviceCaps(dc, index) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    if (dpi[slot] <= 0) dpi[slot] = 96;
  }
  return dpi[slot];
}

// Down and up messages name the single button involved, while other messages such as WM_MOUSEMOVE
// report every button held, taken from the wParam flags. Buttons are 1 left, 2 right and 4 middle;
// shift is 1 for Shift and 2 for Ctrl. Coordinates are read signed and converted to twips.
MouseArgs MakeMouseArgs(UINT msg, WPARAM wp, LPARAM lp) {
  MouseArgs a{};
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: a.button = 1; break;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: a.button = 2; break;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: a.button = 4; break;
    default:
      a.button = ((wp & MK_LBUTTON) ? 1 : 0) | ((wp & MK_RBUTTON) ? 2 : 0) | ((wp & MK_MBUTTON) ? 4 : 0);
  }
  a.shift = ((wp & MK_SHIFT) ? 1 : 0) | ((wp & MK_CONTROL) ? 2 : 0);
  a.x = PixelsToTwipsX(GET_X_LPARAM(lp));
  a.y = PixelsToTwipsY(GET_Y_LPARAM(lp));
  return a;
}
}  // namespace

// An inch is 1440 twips, and MulDiv rounds the result. At 96 DPI, 1440 twips are 96 pixels and one
// pixel is 15 twips; at 144 DPI, the same 1440 twips are 144 pixels.
int TwipsToPixelsX(int twips) { return MulDiv(twips, ScreenDpi(LOGPIXELSX), 1440); }
int TwipsToPixelsY(int twips) { return MulDiv(twips, ScreenDpi(LOGPIXELSY), 1440); }
int PixelsToTwipsX(int px) { return MulDiv(px, 1440, ScreenDpi(LOGPIXELSX)); }
int PixelsToTwipsY(int px) { return MulDiv(px, 1440, ScreenDpi(LOGPIXELSY)); }

// ---------------------------------------------------------------- Control
void Control::Defer(Form& form, int id, const std::wstring& name, const std::wstring& caption, int left, int top,
                    int width, int height, DWORD style, bool visible) {
  // Records the control without making a window. hwnd_ stays null until Create, and while
  // deferred_ is set the property accessors read and write these fields instead.
  form_ = &form;
  hwnd_ = nullptr;
  holds_ = 0;
  id_ = id;
  name_ = name;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  caption_ = caption;
  // WS_DISABLED is kept apart in enabled_ so that Enabled(bool) can change it before the window
  // exists; Create puts it back into the style.
  style_ = style & ~static_cast<DWORD>(WS_DISABLED);
  enabled_ = (style & WS_DISABLED) == 0;
  wantVisible_ = visible;
  deferred_ = true;
}

bool Control::Create(Form& form, HWND parent, int id, const std::wstring& name, const std::wstring& caption,
                     int left, int top, int width, int height, DWORD style, bool visible) {
  // A deferred control is made as it stands now: its caption, place, flags and
  // the page that hides it are the ones set on it since.
  const bool wasDeferred = deferred_;
  // Only the page hold survives from the deferred state; the form hold is decided again below from
  // ShownOnce.
  const unsigned pageHold = wasDeferred ? holds_ & kHoldPage : 0;
  std::wstring text = caption;
  // For a deferred control, the stored caption, style, visibility and position replace the
  // arguments given here; only form, id and name come from the call.
  if (wasDeferred) {
    text = std::move(caption_);
    caption_.clear();
    style = style_ | (enabled_ ? 0 : WS_DISABLED);
    visible = wantVisible_;
    left = left_;
    top = top_;
    width = width_;
    height = height_;
    deferred_ = false;
  }
  form_ = &form;
  holds_ = 0;
  id_ = id;
  name_ = name;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // On a form not yet shown the control starts hidden and shows with the form:
  // a window made visible costs more to create, and a hidden run's forms are
  // never shown at all.
  const bool held = !form.ShownOnce() || pageHold;
  // WS_VISIBLE is set only when the control should show and nothing holds it.
  DWORD ws = WS_CHILD | WS_CLIPSIBLINGS | BaseStyle() | style | (visible && !held ? WS_VISIBLE : 0);
  // Twips become pixels here: at 96 DPI, a control 1200 by 360 twips is 80 by 24 pixels.
  hwnd_ = CreateWindowExW(ExStyle(), WindowClass(), text.c_str(), ws, TwipsToPixelsX(left), TwipsToPixelsY(top),
                          TwipsToPixelsX(width), TwipsToPixelsY(height), parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) return false;
  if (held) {
    // A held control records which holds apply, and whether it should appear once they are all
    // released.
    holds_ = (form.ShownOnce() ? 0u : static_cast<unsigned>(kHoldForm)) | pageHold;
    wantVisible_ = visible;
  }
  // Subclass id 1, with this wrapper as the reference data; SubclassProc removes it again on
  // WM_NCDESTROY.
  SetWindowSubclass(hwnd_, &Control::SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
  AfterCreate();
  return true;
}

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
  auto* c = reinterpret_cast<Control*>(self);
  switch (msg) {
    // Mouse-down events fire before the control's own handling of the press.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      c->onMouseDown(MakeMouseArgs(msg, wp, lp));
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      // On release, the control's default handling runs first, then onMouseUp, and the default
      // result is returned.
      LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
      c->onMouseUp(MakeMouseArgs(msg, wp, lp));
      return r;
    }
    case WM_MOUSEMOVE:
      c->onMouseMove(MakeMouseArgs(msg, wp, lp));
      break;
    case WM_SETFOCUS:
      // Through the window, not the wrapper: a form's window outlives the
      // wrappers of its derived class while it is being destroyed.
      NoteFocusOfControl(hwnd);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &Control::SubclassProc, 1);
      // The wrapper forgets its handle, so later calls on it find no window and do nothing.
      c->hwnd_ = nullptr;
      c->holds_ = 0;
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// A deferred control reports the stored flag; otherwise a missing window counts as disabled.
bool Control::Enabled() const { return deferred_ ? enabled_ : hwnd_ && IsWindowEnabled(hwnd_); }
// True while this control, or a window inside it (a combo box's edit), has the focus.
static bool HoldsFocus(HWND control) {
  HWND focus = GetFocus();
  return control && focus && (focus == control || IsChild(control, focus));
}

void Control::Enabled(bool value) {
  if (deferred_) enabled_ = value;
  if (!hwnd_) return;
  // A disabled control cannot keep the focus: the form passes it on, and takes
  // it back here when the control is enabled again. Disabled first, so that the
  // form, when nothing else can take the focus and it keeps it itself, does not
  // hand it straight back to this control (which would then lose it to nobody).
  const bool hadFocus = !value && form_ && HoldsFocus(hwnd_) && IsWindowEnabled(hwnd_);
  EnableWindow(hwnd_, value);
  if (hadFocus) form_->ControlLosingFocus(hwnd_, true);
  // Called on every enable, even for a control that was already enabled.
  if (value && form_) form_->ControlEnabledAgain(hwnd_);
}
bool Control::Visible() const {
  if (deferred_) return wantVisible_;
  if (!hwnd_) return false;
  // While held, the window is hidden whatever is wanted, so the wanted visibility is reported
  // instead of the style bit.
  return holds_ ? wantVisible_ : (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}
void Control::Visible(bool value) {
  if (deferred_) wantVisible_ = value;
  if (!hwnd_) return;
  // A held control only records the wish; Hold shows it when the last hold is released.
  if (holds_) {
    wantVisible_ = value;
    return;
  }
  // The focused control is hidden first, and then the form moves the focus elsewhere.
  if (!value && form_ && HoldsFocus(hwnd_) && IsWindowVisible(hwnd_)) {
    ShowWindow(hwnd_, SW_HIDE);
    form_->ControlLosingFocus(hwnd_, false);
    return;
  }
  // SW_SHOWNA shows the control without activating it.
  ShowWindow(hwnd_, value ? SW_SHOWNA : SW_HIDE);
}
// holds_ is a set of bits. The window hides when the first hold is added, and reappears only when
// the last one is removed and it was wanted visible; with both form and page holds on, clearing
// the page hold leaves it hidden.
void Control::Hold(unsigned hold, bool on) {
  if (deferred_) holds_ = on ? holds_ | hold : holds_ & ~hold;
  if (!hwnd_) return;
  const unsigned before = holds_;
  holds_ = on ? holds_ | hold : holds_ & ~hold;
  if (!before && holds_) {
    // The visibility at the moment of holding is what will be restored.
    wantVisible_ = (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
    if (wantVisible_) ShowWindow(hwnd_, SW_HIDE);
  } else if (before && !holds_ && wantVisible_) {
    ShowWindow(hwnd_, SW_SHOWNA);
  }
}
std::wstring Control::Caption() const {
  if (deferred_) return caption_;
  if (!hwnd_) return {};
  // The buffer has room for the terminator, and the string is cut to the count actually copied.
  int n = GetWindowTextLengthW(hwnd_);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd_, s.data(), n + 1);
  s.resize(n);
  return s;
}
void Control::Caption(const std::wstring& text) {
  if (deferred_) caption_ = text;
  if (hwnd_) SetWindowTextW(hwnd_, text.c_str());
}
int Control::Left() const { return left_; }
int Control::Top() const { return top_; }
int Control::Width() const { return width_; }
int Control::Height() const { return height_; }
// Left and Top keep the other three values and go through Move.
void Control::Left(int twips) { Move(twips, top_, width_, height_); }
void Control::Top(int twips) { Move(left_, twips, width_, height_); }
void Control::Move(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // Passing TRUE to MoveWindow repaints the control at its new place.
  if (hwnd_)
    MoveWindow(hwnd_, TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height),
               TRUE);
}
void Control::SetFocus() {
  if (hwnd_) ::SetFocus(hwnd_);
}
// Only stored; no window call is made.
void Control::ToolTipText(const std::wstring& text) { toolTip_ = text; }

// ---------------------------------------------------------------- buttons
void CommandButton::OnCommand(WORD code) {
  if (code == BN_CLICKED) onClick();
}

int CheckBox::Value() const {
  if (!hwnd_) return value_;
  // Any state other than checked or indeterminate reads as 0.
  LRESULT s = SendMessageW(hwnd_, BM_GETCHECK, 0, 0);
  return s == BST_CHECKED ? 1 : s == BST_INDETERMINATE ? 2 : 0;
}

void CheckBox::Value(int value) {
  // value_ is kept even without a window, so Value() returns it until creation; any value other
  // than 1 or 2 unchecks the box.
  value_ = value;
  if (!hwnd_) return;
  if (value == 2) {
    // A two-state box cannot show the greyed state; switch its style for it.
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    if ((style & BS_TYPEMASK) != BS_AUTO3STATE)
      SetWindowLongPtrW(hwnd_, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_AUTO3STATE);
  }
  SendMessageW(hwnd_, BM_SETCHECK, value == 1 ? BST_CHECKED : value == 2 ? BST_INDETERMINATE : BST_UNCHECKED, 0);
}

void CheckBox::ApplyDeferred() {
  // A new box is already unchecked, so only 1 or 2 is sent.
  if (value_ != 0) Value(value_);
}

void CheckBox::OnCommand(WORD code) {
  if (code == BN_CLICKED) {
    // The box has already toggled itself, so value_ is read back before onClick runs.
    value_ = Value();
    onClick();
  }
}

void CheckBox::Click() {
  // Checked goes to 0 and anything else goes to 1, so an indeterminate box (2) becomes checked.
  Value(Value() == 1 ? 0 : 1);
  onClick();
}

bool CheckBox::OnNotify(NMHDR* header, LRESULT& result) {
  // Drawn here only for a box-only check box; every other notification returns false and is left
  // to default handling.
  if (!boxOnly_ || header->code != NM_CUSTOMDRAW) return false;
  auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
  if (draw->dwDrawStage != CDDS_PREPAINT) {
    result = CDRF_DODEFAULT;
    return true;
  }
  // The whole face is drawn here: the background as the parent paints it, the
  // square, and the focus rectangle around the square (the caption is never
  // drawn, so the usual rectangle around it would have nothing to frame).
  HDC dc = draw->hdc;
  RECT client{};
  GetClientRect(hwnd_, &client);
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(hwnd_), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd_)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  const int side = 13;
  // The 13-pixel square sits 2 pixels from the left and is centred vertically: a client 21 pixels
  // high gives a top of 4.
  const int top = (client.bottom - side) / 2;
  RECT box{2, top, 2 + side, top + side};
  const LRESULT state = SendMessageW(hwnd_, BM_GETSTATE, 0, 0);
  UINT flags = DFCS_BUTTONCHECK;
  if (state & BST_CHECKED) flags |= DFCS_CHECKED;
  // The indeterminate state is drawn as a checked three-state button.
  if (state & BST_INDETERMINATE) flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (state & BST_PUSHED) flags |= DFCS_PUSHED;
  if (!IsWindowEnabled(hwnd_)) flags |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, flags);
  if (GetFocus() == hwnd_) {
    RECT focus = box;
    InflateRect(&focus, 2, 2);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &focus);
  }
  // Skipping the default drawing keeps the caption from being painted.
  result = CDRF_SKIPDEFAULT;
  return true;
}

// ---------------------------------------------------------------- labels and images
void Label::OnCommand(WORD code) {
  if (code == STN_CLICKED) onClick();
}
void Label::ForeColor(COLORREF color) {
  // CLR_INVALID leaves the text colour unchanged in OnCtlColor.
  foreColor_ = color;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}
void Label::BackColor(COLORREF color) {
  backColor_ = color;
  if (backBrush_) DeleteObject(backBrush_);
  // CLR_INVALID removes the background brush, and OnCtlColor then draws the text background
  // transparent.
  backBrush_ = color == CLR_INVALID ? nullptr : CreateSolidBrush(color);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}
void Label::Bold(bool bold) {
  // Before the window exists, the wish is kept in bold_ and applied by ApplyDeferred.
  if (deferred_) bold_ = bold;
  if (!hwnd_) return;
  HFONT f = reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  // When the control has no font set, or the font cannot be read, nothing changes.
  if (!f || !GetObjectW(f, sizeof lf, &lf)) return;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  HFONT nf = CreateFontIndirectW(&lf);
  if (!nf) return;
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(nf), TRUE);
  // The previous font is deleted only after the control holds the new one.
  if (ownFont_) DeleteObject(ownFont_);
  ownFont_ = nf;
}
void Label::ApplyDeferred() {
  if (bold_) Bold(true);
  // Cleared so that bold_ only ever holds a pending request.
  bold_ = false;
}
Label::~Label() {
  if (ownFont_) DeleteObject(ownFont_);
  if (backBrush_) DeleteObject(backBrush_);
}
HBRUSH Label::OnCtlColor(HDC dc) {
  if (foreColor_ != CLR_INVALID) SetTextColor(dc, foreColor_);
  if (backBrush_) {
    SetBkColor(dc, backColor_);
    return backBrush_;
  }
  // Without a back colour, the text background is transparent and no brush is returned.
  SetBkMode(dc, TRANSPARENT);
  return nullptr;
}

void Image::OnCommand(WORD code) {
  if (code == STN_CLICKED) onClick();
}
void Image::Color(COLORREF color) {
  color_ = color;
  if (brush_) DeleteObject(brush_);
  // Each call replaces the brush, and the repaint picks it up through OnCtlColor.
  brush_ = CreateSolidBrush(color);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}
bool Image::Picture(int iconResource) {
  if (deferred_) {
    // Taken when the window is made; whether there is such an icon is known now.
    if (!FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconResource), RT_GROUP_ICON)) return false;
    picture_ = iconResource;
    return true;
  }
  if (!hwnd_) return false;
  RECT r{};
  GetClientRect(hwnd_, &r);
  // The icon is square and sized to the shorter client side, so a 40 by 32 client gives a 32-pixel
  // icon; an empty client falls back to the small-icon size.
  int side = r.right - r.left < r.bottom - r.top ? r.right - r.left : r.bottom - r.top;
  if (side <= 0) side = GetSystemMetrics(SM_CXSMICON);
  auto icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconResource), IMAGE_ICON, side, side, 0));
  if (!icon) return false;
  // A centred icon keeps the control's size; the rest is painted in Color().
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  // The static type bits are replaced, not added to.
  SetWindowLongPtrW(hwnd_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_ICON | SS_CENTERIMAGE);
  SendMessageW(hwnd_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  // The old icon is destroyed only after the control holds the new one.
  if (icon_) DestroyIcon(icon_);
  icon_ = icon;
  InvalidateRect(hwnd_, nullptr, TRUE);
  return true;
}
void Image::ApplyDeferred() {
  const int picture = picture_;
  // Cleared before the call so that the pending resource is applied only once.
  picture_ = 0;
  if (picture) Picture(picture);
}
Image::~Image() {
  if (brush_) DeleteObject(brush_);
  if (icon_) DestroyIcon(icon_);
}
HBRUSH Image::OnCtlColor(HDC dc) {
  if (!brush_) return nullptr;
  SetBkColor(dc, color_);
  return brush_;
}

// ---------------------------------------------------------------- progress bar
void ProgressBar::AfterCreate() { Apply(); }
// Sends range and position together; without a window, the values stay in the fields until
// AfterCreate applies them.
void ProgressBar::Apply() {
  if (!hwnd_) return;
  SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(value_), 0);
}
bool ProgressBar::Min(int value) {
  // A new minimum must not exceed the maximum or the current value: with range 0 to 100 and value
  // 50, Min(60) fails and changes nothing.
  if (value > max_ || value_ < value) return false;
  min_ = value;
  Apply();
  return true;
}
bool ProgressBar::Max(int value) {
  if (value < min_ || value_ > value) return false;
  max_ = value;
  Apply();
  return true;
}
bool ProgressBar::Value(int value) {
  // Out-of-range values are rejected rather than clamped.
  if (value < min_ || value > max_) return false;
  value_ = value;
  Apply();
  return true;
}

// ---------------------------------------------------------------- timer
void Timer::Attach(Form& form, UINT_PTR id) {
  form_ = &form;
  id_ = id;
  Apply();
}
void Timer::Interval(int ms) {
  interval_ = ms;
  Apply();
}
void Timer::Enabled(bool on) {
  enabled_ = on;
  Apply();
}
void Timer::Apply() {
  // Needs Attach and a form window; until then, settings are only stored.
  if (!form_ || !form_->hwnd()) return;
  // SetTimer with an id that is already running replaces its interval. An interval of 0 or less,
  // or disabling, kills the timer.
  if (enabled_ && interval_ > 0)
    SetTimer(form_->hwnd(), id_, static_cast<UINT>(interval_), nullptr);
  else
    KillTimer(form_->hwnd(), id_);
}

// ---------------------------------------------------------------- menus
void MenuItem::Attach(HMENU parent, UINT id, HMENU submenu, const std::wstring& caption, bool separator) {
  parent_ = parent;
  id_ = id;
  submenu_ = submenu;
  caption_ = caption;
  separator_ = separator;
  Apply();
}
void MenuItem::Caption(const std::wstring& text) {
  caption_ = text;
  Apply();
}
void MenuItem::Enabled(bool on) {
  enabled_ = on;
  Apply();
}
// Only stored; no menu call is made.
void MenuItem::Visible(bool on) { visible_ = on; }
void MenuItem::Checked(bool on) {
  checked_ = on;
  Apply();
}
void MenuItem::Apply() {
  // Separators and items not yet attached are left alone.
  if (!parent_ || separator_) return;
  MENUITEMINFOW mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_STRING | MIIM_STATE;
  mi.dwTypeData = const_cast<wchar_t*>(caption_.c_str());
  mi.fState = (enabled_ ? MFS_ENABLED : MFS_DISABLED) | (checked_ ? MFS_CHECKED : 0);
  if (submenu_) {
    // Submenus are found by their handle position; set by position scan.
    int n = GetMenuItemCount(parent_);
    // The first position whose submenu handle matches is updated; nothing changes if none matches.
    for (int i = 0; i < n; ++i) {
      if (GetSubMenu(parent_, i) == submenu_) {
        SetMenuItemInfoW(parent_, static_cast<UINT>(i), TRUE, &mi);
        break;
      }
    }
  } else {
    // Command items are found by their id.
    SetMenuItemInfoW(parent_, id_, FALSE, &mi);
  }
}

}  // namespace ui
