#pragma once
// Form base: a top-level window whose controls are declared in one table
// (control, name, caption, position and size in twips, style), whose menus are
// declared in another, and whose events go to named member handlers.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace ui {

struct ControlDef {
  Control* control;
  const wchar_t* name;
  std::wstring caption;
  int left, top, width, height;  // twips
  DWORD style = 0;               // added to the control's base style
  bool visible = true;
  Control* parent = nullptr;     // a frame to sit on (positions stay relative to the form)
};

struct MenuDef {
  MenuItem* item;
  const wchar_t* name;
  std::wstring caption;   // "-" for a separator
  int level;              // 0 top-level (menu bar or popup root), 1 item, 2 submenu item...
};

struct FormSpec {
  std::wstring caption;
  int width, height;   // client area, twips
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  DWORD exStyle = 0;
  bool menuBar = false;  // attach the level-0 menus of Menus() as the window's menu bar
};

// The style of a form the user can resize and maximise. Such a form cannot be
// made smaller than its designed size, keeps its anchored controls in place
// (Form::Anchor) and opens at the size it last had in this session.
// No minimise box: such forms are owned, often modal, and go down with their owner.
inline constexpr DWORD kResizableFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX;

// Which edges of the form a control keeps its distance to when the form is
// resized. Left and right together stretch the control; right alone moves it.
enum AnchorEdges : unsigned {
  kAnchorLeft = 1,
  kAnchorTop = 2,
  kAnchorRight = 4,
  kAnchorBottom = 8,
  kAnchorAll = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom,
};

class Form {
 public:
  Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  // The class name, for tests and scripts ("FrmMain", "FrmLog", ...).
  virtual const wchar_t* FormName() const = 0;

  // Creates the window and its controls, binds the handlers and runs Form_Load.
  // Does nothing when already loaded.
  void Load(HWND owner = nullptr);
  bool IsLoaded() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }
  // The window has been shown since it was made (controls made before that
  // start hidden and show with it).
  bool ShownOnce() const { return shownOnce_; }

  void Show();
  void Hide();
  bool Visible() const;
  void Visible(bool on) { on ? Show() : Hide(); }
  // Closes the window: Form_QueryUnload, Form_Unload, then the window is destroyed.
  void Unload();
  // Destroys the window without running any unload handler (a discarded window).
  void Discard();
  std::wstring Caption() const;
  void Caption(const std::wstring& text);

  // A modal show through the UI host: returns when the form has closed. The
  // form is loaded (owned by `owner`) if it is not yet, and centred on its owner.
  void ShowModal(Form* owner);
  // Places the window centred on `owner` (on the work area when there is no
  // visible owner), kept inside the work area of the owner's monitor.
  void CenterOn(HWND owner);

  // Keyboard: Enter clicks the focused push button, or else this one; Esc
  // clicks the cancel button, or else closes a modal form as its close box does.
  void DefaultButton(CommandButton* button) { defaultButton_ = button; }
  void CancelButton(CommandButton* button) { cancelButton_ = button; }
  // F1 clicks this button; a form without one opens the program's help over
  // itself (see SetHelpHandler).
  void HelpButton(CommandButton* button) { helpButton_ = button; }
  // The keys the form itself answers before the dialog manager: F1, Ctrl+Tab
  // and Ctrl+Shift+Tab (the next and previous tab of the form's tab strip, or
  // the form's own pages, see StepPage), the arrows in a group of option
  // buttons. True when it handled the message.
  bool FormKeys(const MSG& msg);

  // Focus. The form remembers the control that had the focus last, and gives
  // it back when the form is active again (after a dialog or a message box),
  // or the first tab stop when that control can no longer take it.
  void RestoreFocus();
  // Called by the control wrappers: a control of this form got the focus; a
  // focused control is being disabled or hidden (the focus moves on to the
  // next control that can take it, so the keyboard never lands nowhere); a
  // control is enabled again (a control disabled while it had the focus takes
  // it back, if the focus has not been moved since).
  void NoteFocus(HWND control);
  void ControlLosingFocus(HWND control, bool disabled);
  void ControlEnabledAgain(HWND control);
  // Keeps `control` at its distance to the given edges when the form is resized
  // (call once the controls exist, e.g. in BindEvents). Unanchored controls
  // stay where the layout table put them.
  void Anchor(Control& control, unsigned edges);
  bool IsModal() const { return modal_; }
  void SetModal(bool on) { modal_ = on; }
  // The window kept disabled while this form is shown modally over it. It is
  // enabled again just before this window goes, as a dialog's end does: a
  // window closed while its owner is still disabled hands the activation to
  // whatever other window can take it, often another program's, and the
  // owner's own activation afterwards cannot take the foreground back, so the
  // keys typed next go to that other program.
  void DisabledOwner(HWND owner) { disabledOwner_ = owner; }

  // Sees every key message for this form's window or its controls before the
  // dialog manager does (window-wide shortcuts); true when it handled it.
  virtual bool KeyPreview(const MSG&) { return false; }
  // A form whose pages are its own (not a tab strip) steps to the next page,
  // or the one before, on Ctrl+Tab and Ctrl+Shift+Tab; true when it has pages.
  virtual bool StepPage(bool /*previous*/) { return false; }

  // The controls of the loaded form, in the order of its table.
  const std::vector<Control*>& ControlList() const { return controls_; }

  // Called on a menu-item command or accelerator; used by popup menus too.
  bool DispatchMenuCommand(UINT id);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

 protected:
  virtual FormSpec Spec() = 0;
  virtual std::vector<ControlDef> Layout() = 0;
  virtual std::vector<MenuDef> Menus() { return {}; }
  virtual std::vector<Timer*> Timers() { return {}; }
  virtual void BindEvents() {}
  // True to leave the windows of the layout table's controls unmade when the
  // form loads: they are made, as their wrappers then stand, when the form is
  // first shown or gets more controls (a hidden run that never shows its form
  // never pays for them). Asked once per load.
  virtual bool DeferControls() { return false; }
  // Called once the layout table's control windows exist (at load, or at the
  // first show of a form that deferred them): for work that needs their
  // windows, such as their drawing order.
  virtual void OnControlsMade() {}
  virtual void Form_Initialize() {}
  virtual void Form_Load() {}
  virtual void Form_QueryUnload() {}
  virtual void Form_Unload() {}
  virtual void Form_MouseMove(const MouseArgs&) {}
  // For modal forms: how the window's close box behaves (default: Unload()).
  virtual void OnCloseBox() { Unload(); }
  // Creates more controls on the loaded form, as its layout table's own are
  // made: for a part of the window first needed later (a page not yet shown).
  // They join ControlList(); before this they have no window, and what is
  // set on them is not kept.
  void AddControls(const std::vector<ControlDef>& defs);

 private:
  struct Anchored {
    Control* control;
    unsigned edges;
    int left, top, width, height;  // twips, as laid out for the designed client size
  };
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();
  void MakeControls(const std::vector<ControlDef>& defs);
  // Makes the windows of the deferred controls, if any are left.
  void MakeDeferredControls();
  void PrepareControlWindows();
  void CreateMenus();
  void ArrangeAnchored(int clientWidthPx, int clientHeightPx);
  void RememberSize();
  void RestoreSize();
  bool OnKeyCommand(WORD id);
  // The brush of the tab page `control` is on, if any (see WM_CTLCOLORSTATIC).
  HBRUSH PageBackground(const Control& control, HDC dc);
  void FocusNext(HWND target, bool byHandle, bool previous);
  HWND hwnd_ = nullptr;
  bool modal_ = false;
  HWND disabledOwner_ = nullptr;
  bool unloading_ = false;
  bool discarding_ = false;  // the window is being destroyed: its focus is no longer kept
  bool shownOnce_ = false;
  std::vector<Control*> controls_;
  std::vector<ControlDef> deferredDefs_;  // the layout table while its windows are unmade
  int nextControlId_ = 0;
  std::vector<MenuItem*> menuItems_;
  std::vector<Timer*> timers_;
  std::vector<HMENU> ownedMenus_;
  HFONT font_ = nullptr;
  CommandButton* defaultButton_ = nullptr;
  CommandButton* cancelButton_ = nullptr;
  CommandButton* helpButton_ = nullptr;
  std::vector<Anchored> anchored_;
  int designWidth_ = 0, designHeight_ = 0;  // client area, twips
  SIZE minTrack_{0, 0};                     // the smallest window size, pixels
  bool showMaximized_ = false;              // restored from the session: the first show maximises
  HWND lastFocus_ = nullptr;                // the control that had the focus last
  HWND focusToReturn_ = nullptr;            // disabled while it had the focus...
  HWND focusMovedTo_ = nullptr;             // ...and where the focus went then
};

// One program-wide instance of a form, created (and loaded) on first use and
// released when its window has gone.
template <class F>
class FormInstance {
 public:
  static F& Get() {
    auto& slot = Slot();
    if (slot && !slot->IsLoaded()) slot.reset();
    if (!slot) {
      slot = std::make_unique<F>();
      slot->Load();
    }
    return *slot;
  }
  static bool Exists() { return Slot() && Slot()->IsLoaded(); }
  static void Release() {
    auto& slot = Slot();
    if (slot && slot->IsLoaded()) slot->Discard();
    slot.reset();
  }

 private:
  static std::unique_ptr<F>& Slot() {
    static std::unique_ptr<F> slot;
    return slot;
  }
};

// What F1 does on a form without a Help button: the program's help pages over
// that form. The program sets it once its help exists; nullptr: F1 does nothing.
using HelpHandler = void (*)(Form& over);
void SetHelpHandler(HelpHandler handler);

// Tells the form that `control` (a window inside it) got the focus.
void NoteFocusOfControl(HWND control);

// Number of forms whose windows exist (the message loop ends at 0).
int LiveFormCount();

// Gives a keyboard message to the dialog manager of the form it belongs to, so
// Tab, Shift+Tab, arrows, Enter, Esc and access keys work in every form. True
// when it was handled (the caller then neither translates nor dispatches it).
// Every message loop of the program calls this.
bool PreTranslateFormMessage(MSG& msg);

// Places any top-level window centred on `owner` (on the work area when there
// is no visible owner), kept inside the work area of the owner's monitor.
void CenterWindow(HWND window, HWND owner);

// Forgets the window sizes remembered for this session (tests start afresh).
void ForgetRememberedSizes();

}  // namespace ui
