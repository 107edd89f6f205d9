#pragma once
// The thin control layer: one wrapper per control kind. A wrapper holds its HWND
// but never destroys it; the form owns its controls by value and destroying the
// form's window destroys them. Setting a value from code never raises a click.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/Event.h"

namespace ui {

class Form;

int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
int PixelsToTwipsX(int px);
int PixelsToTwipsY(int px);

class Control {
 public:
  Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  HWND hwnd() const { return hwnd_; }
  const std::wstring& Name() const { return name_; }

  bool Enabled() const;
  void Enabled(bool value);
  // The control's own visibility flag (true even while its form is hidden, or
  // its page of a PageContainer is not the chosen one).
  bool Visible() const;
  void Visible(bool value);
  // Hides the control for its page's sake, keeping its own flag: while hidden
  // so, Visible(true) is remembered and takes effect when the page shows again.
  void PageHidden(bool hidden) { Hold(kHoldPage, hidden); }
  bool PageHidden() const { return (holds_ & kHoldPage) != 0; }
  // The reasons that keep a control hidden whatever its own flag says: its
  // page is not the chosen one, or its form has not been shown yet. It shows,
  // if its own flag says so, once no reason is left.
  enum : unsigned { kHoldPage = 1, kHoldForm = 2 };
  void Hold(unsigned hold, bool on);
  virtual std::wstring Caption() const;
  virtual void Caption(const std::wstring& text);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void Left(int twips);
  void Top(int twips);
  void Move(int left, int top, int width, int height);  // twips
  void SetFocus();
  std::wstring ToolTipText() const { return toolTip_; }
  void ToolTipText(const std::wstring& text);

  Event<> onClick;
  Event<const MouseArgs&> onMouseDown;
  Event<const MouseArgs&> onMouseUp;
  Event<const MouseArgs&> onMouseMove;

  // --- used by Form ---
  virtual const wchar_t* WindowClass() const = 0;
  virtual DWORD BaseStyle() const { return 0; }
  virtual DWORD ExStyle() const { return 0; }
  bool Create(Form& form, HWND parent, int id, const std::wstring& name, const std::wstring& caption, int left,
              int top, int width, int height, DWORD style, bool visible);
  // A control whose window is made later, on its form's first need (see
  // Form::DeferControls): until then what is set on it is kept by the wrapper
  // (caption, enabled, visible, position, value, colours, bold, picture) and
  // read back from there; Create then makes the window as it stands by then.
  void Defer(Form& form, int id, const std::wstring& name, const std::wstring& caption, int left, int top, int width,
             int height, DWORD style, bool visible);
  bool Deferred() const { return deferred_; }
  // After a deferred control's window is made and has the form's font: what
  // was set on the wrapper meanwhile that the window itself does not carry.
  virtual void ApplyDeferred() {}
  virtual void AfterCreate() {}
  virtual void OnCommand(WORD code) {}
  virtual bool OnNotify(NMHDR* header, LRESULT& result) { return false; }
  // Paint colours for static-like controls; return a brush or nullptr.
  virtual HBRUSH OnCtlColor(HDC dc) { return nullptr; }
  int Id() const { return id_; }
  void Detach() {
    hwnd_ = nullptr;
    holds_ = 0;
    deferred_ = false;
  }
  Form* Owner() const { return form_; }

 protected:
  HWND hwnd_ = nullptr;
  Form* form_ = nullptr;
  int id_ = 0;
  std::wstring name_;
  std::wstring toolTip_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // twips, as last set
  unsigned holds_ = 0;         // kHold... bits
  bool wantVisible_ = false;  // the own flag while a hold hides the control
  // While deferred (no window yet): the state a window would hold.
  bool deferred_ = false;
  bool enabled_ = true;
  std::wstring caption_;
  DWORD style_ = 0;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
};

class CommandButton : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_BUTTONW; }
  DWORD BaseStyle() const override { return BS_PUSHBUTTON | WS_TABSTOP; }
  void OnCommand(WORD code) override;
  void Click() { onClick(); }
};

// Values 0 clear, 1 ticked, 2 greyed; only 1 counts as ticked.
class CheckBox : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_BUTTONW; }
  DWORD BaseStyle() const override { return BS_AUTOCHECKBOX | WS_TABSTOP; }
  int Value() const;
  void Value(int value);  // never raises onClick
  void OnCommand(WORD code) override;
  void ApplyDeferred() override;
  // What a user's click does: toggle, then onClick.
  void Click();
  // A box whose caption names it (for assistive tools) but is not drawn, as a
  // group's select-all box beside the group's heading: it draws its square
  // only, with the focus rectangle around the square. Set before it is made.
  void BoxOnly(bool on) { boxOnly_ = on; }
  bool BoxOnly() const { return boxOnly_; }
  bool OnNotify(NMHDR* header, LRESULT& result) override;

 private:
  int value_ = 0;
  bool boxOnly_ = false;
};

class Label : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_STATICW; }
  DWORD BaseStyle() const override { return SS_LEFT | SS_NOTIFY | SS_NOPREFIX; }
  void OnCommand(WORD code) override;
  COLORREF ForeColor() const { return foreColor_; }
  void ForeColor(COLORREF color);
  void BackColor(COLORREF color);
  void Bold(bool bold);
  HBRUSH OnCtlColor(HDC dc) override;
  void ApplyDeferred() override;
  ~Label() override;

 private:
  bool bold_ = false;        // set while deferred
  HFONT ownFont_ = nullptr;  // the bold font this label made, if any
  COLORREF foreColor_ = CLR_INVALID;
  COLORREF backColor_ = CLR_INVALID;
  HBRUSH backBrush_ = nullptr;
};

// A picture or a coloured block (images, shapes and lines of a form).
class Image : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_STATICW; }
  DWORD BaseStyle() const override { return SS_NOTIFY; }
  void OnCommand(WORD code) override;
  // The colour of the block, or of the background behind a picture.
  void Color(COLORREF color);
  // Shows an icon resource of the program, centred, at the size of the
  // control (the icon's nearest drawn size). False when there is no such icon.
  bool Picture(int iconResource);
  bool HasPicture() const { return icon_ != nullptr || picture_ != 0; }
  HBRUSH OnCtlColor(HDC dc) override;
  void ApplyDeferred() override;
  ~Image() override;

 private:
  int picture_ = 0;  // the icon resource set while deferred
  COLORREF color_ = CLR_INVALID;
  HBRUSH brush_ = nullptr;
  HICON icon_ = nullptr;
};

class Frame : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_BUTTONW; }
  DWORD BaseStyle() const override { return BS_GROUPBOX; }
};

class TextBox : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_EDITW; }
  DWORD BaseStyle() const override { return ES_AUTOHSCROLL | WS_TABSTOP; }
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
  std::wstring Text() const { return Caption(); }
  void Text(const std::wstring& text) { Caption(text); }
};

// A multi-line text box with both scroll bars.
class MultiLineTextBox : public TextBox {
 public:
  DWORD BaseStyle() const override {
    return ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL | ES_READONLY | WS_TABSTOP;
  }
};

// Min/Max/Value like the classic control: a value outside the range is skipped.
class ProgressBar : public Control {
 public:
  const wchar_t* WindowClass() const override { return PROGRESS_CLASSW; }
  DWORD BaseStyle() const override { return PBS_SMOOTH; }
  void AfterCreate() override;
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Value() const { return value_; }
  bool Min(int value);    // false (and unchanged) when the value would not fit the range
  bool Max(int value);
  bool Value(int value);  // false (and unchanged) when outside Min..Max

 private:
  void Apply();
  int min_ = 0, max_ = 100, value_ = 0;
};

// A timer owned by a form: Interval in ms, Enabled; raises onTimer.
class Timer {
 public:
  Event<> onTimer;
  int Interval() const { return interval_; }
  void Interval(int ms);
  bool Enabled() const { return enabled_; }
  void Enabled(bool on);
  void Attach(Form& form, UINT_PTR id);
  UINT_PTR Id() const { return id_; }
  void Fire() { onTimer(); }

 private:
  void Apply();
  Form* form_ = nullptr;
  UINT_PTR id_ = 0;
  int interval_ = 0;
  bool enabled_ = false;
};

// One menu item (or a top-level menu / submenu). Built by the form from its table.
class MenuItem {
 public:
  Event<> onClick;
  std::wstring Caption() const { return caption_; }
  void Caption(const std::wstring& text);
  bool Enabled() const { return enabled_; }
  void Enabled(bool on);
  bool Visible() const { return visible_; }
  void Visible(bool on);
  bool Checked() const { return checked_; }
  void Checked(bool on);
  std::wstring Tag;
  UINT Id() const { return id_; }
  HMENU Submenu() const { return submenu_; }
  // --- used by Form ---
  void Attach(HMENU parent, UINT id, HMENU submenu, const std::wstring& caption, bool separator);

 private:
  void Apply();
  HMENU parent_ = nullptr;
  HMENU submenu_ = nullptr;
  UINT id_ = 0;
  std::wstring caption_;
  bool enabled_ = true, visible_ = true, checked_ = false, separator_ = false;
};

}  // namespace ui
