#include "ui/Form.h"

#include <windowsx.h>

#include <map>
#include <typeinfo>
#include <utility>

#include "ui/OptionButton.h"
#include "ui/TabStrip.h"
#include "ui/UiHost.h"

namespace ui {
namespace {
constexpr wchar_t kFormClass[] = L"SweeporaForm";
constexpr int kFirstControlId = 1000;
constexpr UINT kFirstMenuId = 20000;
int gLiveForms = 0;
ATOM gFormAtom = 0;
HelpHandler gHelpHandler = nullptr;

// Sizes of resizable forms, by form name, as their windows last had them in
// this session.
struct RememberedSize {
  int width, height;  // pixels, the window's restored (not maximised) size
  bool maximized;
};
std::map<std::wstring, RememberedSize>& RememberedSizes() {
  static std::map<std::wstring, RememberedSize> sizes;
  return sizes;
}

bool IsResizable(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_THICKFRAME) != 0; }

void RegisterFormClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // The application icon, at the sizes the caption and the task switcher use.
  HINSTANCE inst = GetModuleHandleW(nullptr);
  wc.hIcon = static_cast<HICON>(LoadImageW(inst, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_SHARED));
  wc.hIconSm = static_cast<HICON>(LoadImageW(inst, MAKEINTRESOURCEW(101), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  wc.lpszClassName = kFormClass;
  gFormAtom = RegisterClassExW(&wc);
  done = true;
}
}  // namespace

int LiveFormCount() { return gLiveForms; }

void SetHelpHandler(HelpHandler handler) { gHelpHandler = handler; }

void ForgetRememberedSizes() { RememberedSizes().clear(); }

bool PreTranslateFormMessage(MSG& msg) {
  // Only keys need the dialog manager; everything else goes the usual way.
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !msg.hwnd || !gFormAtom) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root || GetClassLongPtrW(root, GCW_ATOM) != gFormAtom) return false;
  if (auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(root, GWLP_USERDATA));
      form && (form->KeyPreview(msg) || form->FormKeys(msg)))
    return true;
  return IsDialogMessageW(root, &msg) != FALSE;
}

static bool IsChoiceButton(const Control& c);

void NoteFocusOfControl(HWND control) {
  HWND root = GetAncestor(control, GA_ROOT);
  if (!root || !gFormAtom || GetClassLongPtrW(root, GCW_ATOM) != gFormAtom) return;
  if (auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(root, GWLP_USERDATA))) form->NoteFocus(control);
}

Form::~Form() {
  if (hwnd_) Discard();
}

void Form::Load(HWND owner) {
  if (hwnd_) return;
  RegisterFormClass();
  Form_Initialize();
  FormSpec spec = Spec();
  RECT r{0, 0, TwipsToPixelsX(spec.width), TwipsToPixelsY(spec.height)};
  AdjustWindowRectEx(&r, spec.style, spec.menuBar, spec.exStyle);
  // Create with our own window procedure so WM_CREATE-time messages reach us.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  GetClassInfoExW(GetModuleHandleW(nullptr), kFormClass, &wc);
  hwnd_ = CreateWindowExW(spec.exStyle, kFormClass, spec.caption.c_str(), spec.style, CW_USEDEFAULT, CW_USEDEFAULT,
                          r.right - r.left, r.bottom - r.top, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) return;
  shownOnce_ = IsWindowVisible(hwnd_) != FALSE;
  ++gLiveForms;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::WndProc));
  if (DeferControls()) {
    // The controls get their ids and wrappers' state now, their windows later.
    nextControlId_ = kFirstControlId;
    deferredDefs_ = Layout();
    const Control* previous = nullptr;
    for (ControlDef& d : deferredDefs_) {
      const bool joinsGroup = previous && IsChoiceButton(*d.control) && typeid(*previous) == typeid(*d.control);
      previous = d.control;
      d.style |= joinsGroup ? 0 : WS_GROUP;
      d.control->Defer(*this, nextControlId_++, d.name, d.caption, d.left, d.top, d.width, d.height, d.style,
                       d.visible);
      controls_.push_back(d.control);
    }
  } else {
    CreateControls();
  }
  CreateMenus();
  if (spec.menuBar && !ownedMenus_.empty()) SetMenu(hwnd_, ownedMenus_.front());
  timers_ = Timers();
  UINT_PTR tid = 1;
  for (Timer* t : timers_) t->Attach(*this, tid++);
  designWidth_ = spec.width;
  designHeight_ = spec.height;
  if (IsResizable(hwnd_)) {
    // The designed size is the smallest: below it the anchored controls would overlap.
    RECT wr{};
    GetWindowRect(hwnd_, &wr);
    minTrack_ = {wr.right - wr.left, wr.bottom - wr.top};
  }
  BindEvents();
  if (deferredDefs_.empty()) OnControlsMade();
  Form_Load();
  if (!hwnd_) return;  // the load handler may have closed the form
  RestoreSize();
  CenterOn(owner);
}

void Form::Anchor(Control& control, unsigned edges) {
  for (Anchored& a : anchored_)
    if (a.control == &control) {
      a.edges = edges;
      return;
    }
  anchored_.push_back({&control, edges, control.Left(), control.Top(), control.Width(), control.Height()});
}

void Form::ArrangeAnchored(int clientWidthPx, int clientHeightPx) {
  if (anchored_.empty()) return;
  // Distances are kept from the designed layout, so repeated resizing never drifts.
  const int dx = PixelsToTwipsX(clientWidthPx - TwipsToPixelsX(designWidth_));
  const int dy = PixelsToTwipsY(clientHeightPx - TwipsToPixelsY(designHeight_));
  for (const Anchored& a : anchored_) {
    if (!a.control->hwnd()) continue;
    int left = a.left, top = a.top, width = a.width, height = a.height;
    if (a.edges & kAnchorRight) {
      if (a.edges & kAnchorLeft) width += dx;
      else left += dx;
    }
    if (a.edges & kAnchorBottom) {
      if (a.edges & kAnchorTop) height += dy;
      else top += dy;
    }
    a.control->Move(left, top, width < 0 ? 0 : width, height < 0 ? 0 : height);
  }
}

void Form::RememberSize() {
  if (!hwnd_ || !IsResizable(hwnd_)) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(hwnd_, &wp)) return;
  const RECT& r = wp.rcNormalPosition;
  RememberedSizes()[FormName()] = {r.right - r.left, r.bottom - r.top, wp.showCmd == SW_SHOWMAXIMIZED};
}

void Form::RestoreSize() {
  if (!IsResizable(hwnd_)) return;
  auto it = RememberedSizes().find(FormName());
  if (it == RememberedSizes().end()) return;
  SetWindowPos(hwnd_, nullptr, 0, 0, it->second.width, it->second.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  showMaximized_ = it->second.maximized;
}

void CenterWindow(HWND window, HWND owner) {
  if (!window || IsZoomed(window)) return;
  if (owner && !IsWindow(owner)) owner = nullptr;
  RECT wr{};
  GetWindowRect(window, &wr);
  const int width = wr.right - wr.left, height = wr.bottom - wr.top;
  RECT work{};
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST), &mi))
    work = mi.rcWork;
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT around = work;
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
  int x = around.left + ((around.right - around.left) - width) / 2;
  int y = around.top + ((around.bottom - around.top) - height) / 2;
  // Inside the work area; a window larger than it keeps its top left corner visible.
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::CenterOn(HWND owner) { CenterWindow(hwnd_, owner); }

bool Form::OnKeyCommand(WORD id) {
  if (id == IDCANCEL) {
    if (cancelButton_ && cancelButton_->hwnd() && IsWindowEnabled(cancelButton_->hwnd()))
      cancelButton_->Click();
    else if (modal_)
      OnCloseBox();
    return true;
  }
  // IDOK: Enter with no push button to click.
  return id == IDOK;
}

// Labels, frames and boxes on a tab strip's page take the page's background,
// not the dialog colour around them. Edit boxes (read-only ones ask here too)
// keep theirs.
HBRUSH Form::PageBackground(const Control& control, HDC dc) {
  wchar_t cls[16] = {};
  GetClassNameW(control.hwnd(), cls, 16);
  if (_wcsicmp(cls, WC_STATICW) != 0 && _wcsicmp(cls, WC_BUTTONW) != 0) return nullptr;
  for (Control* c : controls_)
    if (auto* tabs = dynamic_cast<TabStrip*>(c))
      for (int i = 0; i < tabs->TabCount(); ++i)
        for (const Control* onPage : tabs->PageControls(i))
          if (onPage == &control) return tabs->PageBrush(dc);
  return nullptr;
}

bool Form::FormKeys(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  switch (msg.wParam) {
    case VK_F1:
      if (ctrl || shift) return false;
      if (helpButton_) {
        // A form with a Help button helps only through it (a disabled one: no help now).
        if (helpButton_->hwnd() && IsWindowEnabled(helpButton_->hwnd())) helpButton_->Click();
        return true;
      }
      if (!gHelpHandler) return false;
      gHelpHandler(*this);
      return true;
    case VK_TAB:
    case VK_NEXT:
    case VK_PRIOR: {
      if (!ctrl) return false;
      const bool previous = msg.wParam == VK_TAB ? shift : msg.wParam == VK_PRIOR;
      for (Control* c : controls_)
        if (auto* tabs = dynamic_cast<TabStrip*>(c); tabs && tabs->hwnd() && IsWindowVisible(tabs->hwnd())) {
          tabs->Step(previous);
          return true;
        }
      return StepPage(previous);
    }
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
      if (ctrl) return false;
      for (Control* c : controls_)
        if (c->hwnd() == msg.hwnd) {
          auto* option = dynamic_cast<OptionButton*>(c);
          return option && option->Arrow(msg.wParam == VK_UP || msg.wParam == VK_LEFT);
        }
      return false;
    default:
      return false;
  }
}

// A control the focus can be given to: one of this form's, shown and enabled
// (its window and the windows it sits in).
static bool CanTakeFocus(HWND form, HWND control) {
  return control && IsChild(form, control) && IsWindowVisible(control) && IsWindowEnabled(control);
}

void Form::RestoreFocus() {
  if (!hwnd_) return;
  HWND target = lastFocus_;
  if (!CanTakeFocus(hwnd_, target)) {
    // The control after the one last used (it was disabled or hidden since), else the first.
    target = lastFocus_ && IsChild(hwnd_, lastFocus_) ? GetNextDlgTabItem(hwnd_, lastFocus_, FALSE) : nullptr;
    if (!CanTakeFocus(hwnd_, target)) target = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
  }
  if (CanTakeFocus(hwnd_, target)) ::SetFocus(target);
}

void Form::NoteFocus(HWND control) {
  if (!hwnd_ || discarding_ || !IsChild(hwnd_, control)) return;
  lastFocus_ = control;
  // The focus was moved on purpose since a control lost it to being disabled.
  if (control != focusMovedTo_) focusToReturn_ = focusMovedTo_ = nullptr;
}

void Form::ControlLosingFocus(HWND control, bool disabled) {
  if (!hwnd_) return;
  HWND target = GetNextDlgTabItem(hwnd_, control, FALSE);
  if (target == control || !CanTakeFocus(hwnd_, target)) target = nullptr;
  // Noted before the move, which notes the new control: a disabled control
  // takes the focus back when it is enabled again and nobody moved it since.
  // Where the focus only waited (a row of buttons disabled one by one), it
  // still goes back to the first of them.
  const bool waiting = focusToReturn_ && control == focusMovedTo_;
  if (!waiting) focusToReturn_ = disabled ? control : nullptr;
  focusMovedTo_ = target;
  if (target) {
    ::SetFocus(target);
  } else {
    // Nothing else can take it: the form keeps it, so the keys still reach it.
    ::SetFocus(hwnd_);
  }
  lastFocus_ = target ? target : lastFocus_;
}

void Form::ControlEnabledAgain(HWND control) {
  if (!hwnd_ || control != focusToReturn_) return;
  HWND focus = GetFocus();
  const bool unmoved = focus == focusMovedTo_ || (!focusMovedTo_ && focus == hwnd_);
  focusToReturn_ = focusMovedTo_ = nullptr;
  if (unmoved && CanTakeFocus(hwnd_, control)) ::SetFocus(control);
}

void Form::FocusNext(HWND target, bool byHandle, bool previous) {
  if (!byHandle) target = GetNextDlgTabItem(hwnd_, GetFocus(), previous);
  if (!target || !IsChild(hwnd_, target)) return;
  ::SetFocus(target);
  // As in any dialog, a text box reached from the keyboard has its text selected.
  if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
}

// Check boxes and option buttons in a row of the table make one group, in
// which the arrow keys move; every other control is a group of its own.
static bool IsChoiceButton(const Control& c) {
  if (wcscmp(c.WindowClass(), WC_BUTTONW) != 0) return false;
  switch (c.BaseStyle() & BS_TYPEMASK) {
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE:
    case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

void Form::CreateControls() {
  nextControlId_ = kFirstControlId;
  MakeControls(Layout());
}

void Form::AddControls(const std::vector<ControlDef>& defs) {
  if (!hwnd_) return;
  MakeDeferredControls();  // the table's own windows first: the new ones stand above them
  MakeControls(defs);
}

void Form::MakeDeferredControls() {
  if (!hwnd_ || deferredDefs_.empty()) return;
  std::vector<ControlDef> defs = std::move(deferredDefs_);
  deferredDefs_.clear();
  PrepareControlWindows();
  for (const ControlDef& d : defs) {
    Control* c = d.control;
    if (!c->Deferred()) continue;
    c->Create(*this, hwnd_, c->Id(), d.name, d.caption, d.left, d.top, d.width, d.height, d.style, d.visible);
    if (c->hwnd()) {
      SendMessageW(c->hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      c->ApplyDeferred();
    }
  }
  for (const ControlDef& d : defs)
    if (dynamic_cast<Frame*>(d.control) && d.control->hwnd())
      SetWindowPos(d.control->hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  OnControlsMade();
}

// The common controls' window classes and the form's font are made when the
// first control window is: a form whose controls are deferred (a hidden run)
// loads neither the common-controls library nor the platform's fonts.
void Form::PrepareControlWindows() {
  static bool classes = false;
  if (!classes) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES |
                                             ICC_TAB_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    classes = true;
  }
  if (font_) return;
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) font_ = CreateFontIndirectW(&ncm.lfMessageFont);
  if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void Form::MakeControls(const std::vector<ControlDef>& defs) {
  PrepareControlWindows();
  const size_t first = controls_.size();
  const Control* previous = nullptr;
  for (const ControlDef& d : defs) {
    const bool joinsGroup = previous && IsChoiceButton(*d.control) && typeid(*previous) == typeid(*d.control);
    previous = d.control;
    d.control->Create(*this, hwnd_, nextControlId_++, d.name, d.caption, d.left, d.top, d.width, d.height,
                      d.style | (joinsGroup ? 0 : WS_GROUP), d.visible);
    if (d.control->hwnd()) SendMessageW(d.control->hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    controls_.push_back(d.control);
  }
  // Frames are drawn behind what sits on them.
  for (size_t i = first; i < controls_.size(); ++i)
    if (Control* c = controls_[i]; dynamic_cast<Frame*>(c) && c->hwnd())
      SetWindowPos(c->hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Form::CreateMenus() {
  std::vector<MenuDef> defs = Menus();
  if (defs.empty()) return;
  // A stack of open menus by level: level 0 items go into the root (bar or popup holder).
  HMENU root = CreateMenu();
  ownedMenus_.push_back(root);
  std::vector<HMENU> stack{root};
  UINT id = kFirstMenuId;
  for (size_t i = 0; i < defs.size(); ++i) {
    const MenuDef& d = defs[i];
    while (static_cast<int>(stack.size()) > d.level + 1) stack.pop_back();
    HMENU parent = stack.back();
    bool hasChildren = i + 1 < defs.size() && defs[i + 1].level > d.level;
    bool separator = d.caption == L"-";
    if (separator) {
      AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
      d.item->Attach(parent, 0, nullptr, d.caption, true);
    } else if (hasChildren) {
      HMENU sub = CreatePopupMenu();
      AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), d.caption.c_str());
      d.item->Attach(parent, 0, sub, d.caption, false);
      stack.push_back(sub);
    } else {
      AppendMenuW(parent, MF_STRING, id, d.caption.c_str());
      d.item->Attach(parent, id, nullptr, d.caption, false);
      ++id;
    }
    menuItems_.push_back(d.item);
  }
}

bool Form::DispatchMenuCommand(UINT id) {
  if (id == 0) return false;
  for (MenuItem* m : menuItems_) {
    if (m->Id() == id && !m->Submenu()) {
      m->onClick();
      return true;
    }
  }
  return false;
}

void Form::Show() {
  if (!hwnd_) return;
  MakeDeferredControls();
  if (showMaximized_) {
    showMaximized_ = false;
    ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
  } else {
    ShowWindow(hwnd_, SW_SHOW);
  }
}
void Form::Hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}
bool Form::Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

std::wstring Form::Caption() const {
  if (!hwnd_) return {};
  wchar_t buf[512];
  int n = GetWindowTextW(hwnd_, buf, 512);
  return std::wstring(buf, n);
}
void Form::Caption(const std::wstring& text) {
  if (hwnd_) SetWindowTextW(hwnd_, text.c_str());
}

void Form::Unload() {
  if (!hwnd_ || unloading_) return;
  unloading_ = true;
  Form_QueryUnload();
  Form_Unload();
  Discard();
  unloading_ = false;
}

void Form::Discard() {
  if (!hwnd_) return;
  HWND h = hwnd_;
  for (Timer* t : timers_) KillTimer(h, t->Id());
  if (HWND owner = std::exchange(disabledOwner_, nullptr); owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  discarding_ = true;
  DestroyWindow(h);  // WM_NCDESTROY clears hwnd_
  discarding_ = false;
  hwnd_ = nullptr;
}

void Form::ShowModal(Form* owner) {
  HWND ownerWnd = owner ? owner->hwnd() : nullptr;
  if (!hwnd_) {
    Load(ownerWnd);
  } else if (ownerWnd) {
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWnd));
    CenterOn(ownerWnd);
  }
  MakeDeferredControls();
  modal_ = true;
  Host().ShowModal(*this, owner);
  modal_ = false;
  // Back at the owner: the focus goes where it was before the dialog, unless
  // it is already on a window that can be used.
  if (owner && owner->Visible()) {
    HWND focus = GetFocus();
    HWND root = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
    if (!focus || !IsWindowVisible(root) || !IsWindowEnabled(focus) || !IsWindowVisible(focus)) owner->RestoreFocus();
  }
}

LRESULT CALLBACK Form::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->HandleMessage(msg, wp, lp);
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = hwnd_;
  switch (msg) {
    case WM_COMMAND: {
      HWND child = reinterpret_cast<HWND>(lp);
      // Enter and Esc with no button to click (the dialog manager's IDOK and IDCANCEL).
      if (!child && HIWORD(wp) == 0 && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) && OnKeyCommand(LOWORD(wp)))
        return 0;
      if (child) {
        for (Control* c : controls_)
          if (c->hwnd() == child) {
            c->OnCommand(HIWORD(wp));
            return 0;
          }
      } else if (HIWORD(wp) == 0 || HIWORD(wp) == 1) {
        DispatchMenuCommand(LOWORD(wp));
        return 0;
      }
      break;
    }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lp);
      for (Control* c : controls_)
        if (c->hwnd() == h->hwndFrom) {
          LRESULT r = 0;
          if (c->OnNotify(h, r)) return r;
          break;
        }
      break;
    }
    case WM_ERASEBKGND: {
      // The dialog colour, and under each tab strip's page its page colour:
      // a themed frame on a page draws what its parent shows behind it.
      const LRESULT erased = DefWindowProcW(hwnd_, msg, wp, lp);
      for (Control* c : controls_)
        if (auto* tabs = dynamic_cast<TabStrip*>(c); tabs && tabs->hwnd() && IsWindowVisible(tabs->hwnd())) {
          RECT page{};
          GetClientRect(tabs->hwnd(), &page);
          SendMessageW(tabs->hwnd(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
          MapWindowPoints(tabs->hwnd(), hwnd_, reinterpret_cast<POINT*>(&page), 2);
          if (HBRUSH brush = tabs->PageBrush(reinterpret_cast<HDC>(wp))) FillRect(reinterpret_cast<HDC>(wp), &page, brush);
        }
      return erased;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HWND child = reinterpret_cast<HWND>(lp);
      for (Control* c : controls_)
        if (c->hwnd() == child) {
          if (HBRUSH b = c->OnCtlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
          if (HBRUSH b = PageBackground(*c, reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
          break;
        }
      break;
    }
    case WM_TIMER:
      for (Timer* t : timers_)
        if (t->Id() == wp) {
          t->Fire();
          return 0;
        }
      break;
    case WM_MOUSEMOVE: {
      MouseArgs a{};
      a.x = PixelsToTwipsX(GET_X_LPARAM(lp));
      a.y = PixelsToTwipsY(GET_Y_LPARAM(lp));
      Form_MouseMove(a);
      break;
    }
    case DM_GETDEFID: {
      // Enter clicks the focused push button, or else the form's default button.
      HWND focus = GetFocus();
      for (Control* c : controls_)
        if (c->hwnd() == focus && dynamic_cast<CommandButton*>(c) && IsWindowEnabled(focus))
          return MAKELRESULT(c->Id(), DC_HASDEFID);
      if (defaultButton_ && defaultButton_->hwnd() && IsWindowEnabled(defaultButton_->hwnd()))
        return MAKELRESULT(defaultButton_->Id(), DC_HASDEFID);
      return 0;
    }
    case WM_NEXTDLGCTL:
      FocusNext(reinterpret_cast<HWND>(wp), LOWORD(lp) != 0, wp != 0);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) lastFocus_ = focus;
      }
      break;
    case WM_SETFOCUS:
      // The focus goes on to the control that had it last, or the first tab stop.
      if (!discarding_) RestoreFocus();
      return 0;
    case WM_SHOWWINDOW:
      // Whoever shows the window (this program or another), its controls show with it.
      if (wp) MakeDeferredControls();
      if (wp && !shownOnce_) {
        shownOnce_ = true;
        for (Control* c : controls_) c->Hold(Control::kHoldForm, false);
      }
      break;
    case WM_SIZE:
      if (wp != SIZE_MINIMIZED) {
        ArrangeAnchored(LOWORD(lp), HIWORD(lp));
        // Moved controls leave what they covered (and a frame what sits on it)
        // to be drawn again: the whole window is, so nothing stale stays.
        if (IsResizable(hwnd)) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      }
      break;
    case WM_GETMINMAXINFO:
      if (minTrack_.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = minTrack_.cx;
        info->ptMinTrackSize.y = minTrack_.cy;
        return 0;
      }
      break;
    case WM_CLOSE:
      OnCloseBox();
      return 0;
    case WM_DESTROY:
      RememberSize();
      break;
    case WM_NCDESTROY:
      for (Control* c : controls_) c->Detach();
      controls_.clear();
      deferredDefs_.clear();
      menuItems_.clear();
      anchored_.clear();
      lastFocus_ = focusToReturn_ = focusMovedTo_ = nullptr;
      minTrack_ = {0, 0};
      for (HMENU m : ownedMenus_)
        if (m != GetMenu(hwnd)) DestroyMenu(m);
      ownedMenus_.clear();
      if (font_ && font_ != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(font_);
      font_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      disabledOwner_ = nullptr;
      --gLiveForms;
      return DefWindowProcW(hwnd, msg, wp, lp);
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace ui
