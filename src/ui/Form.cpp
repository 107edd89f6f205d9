#include "ui/Form.h"

#include <windowsx.h>

#include "ui/UiHost.h"

namespace ui {
namespace {
constexpr wchar_t kFormClass[] = L"SweeporaForm";
constexpr int kFirstControlId = 1000;
constexpr UINT kFirstMenuId = 20000;
int gLiveForms = 0;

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
  wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101));
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  done = true;
}
}  // namespace

int LiveFormCount() { return gLiveForms; }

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
  ++gLiveForms;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::WndProc));
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) font_ = CreateFontIndirectW(&ncm.lfMessageFont);
  if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  CreateControls();
  CreateMenus();
  if (spec.menuBar && !ownedMenus_.empty()) SetMenu(hwnd_, ownedMenus_.front());
  timers_ = Timers();
  UINT_PTR tid = 1;
  for (Timer* t : timers_) t->Attach(*this, tid++);
  BindEvents();
  Form_Load();
}

void Form::CreateControls() {
  int id = kFirstControlId;
  for (const ControlDef& d : Layout()) {
    HWND parent = hwnd_;
    d.control->Create(*this, parent, id++, d.name, d.caption, d.left, d.top, d.width, d.height, d.style, d.visible);
    if (d.control->hwnd()) SendMessageW(d.control->hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    controls_.push_back(d.control);
  }
  // Frames are drawn behind what sits on them.
  for (Control* c : controls_)
    if (dynamic_cast<Frame*>(c) && c->hwnd()) SetWindowPos(c->hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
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
    if (!d.enabled) d.item->Enabled(false);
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
  if (hwnd_) ShowWindow(hwnd_, SW_SHOW);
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
  DestroyWindow(h);  // WM_NCDESTROY clears hwnd_
  hwnd_ = nullptr;
}

void Form::ShowModal(Form* owner) {
  modal_ = true;
  Host().ShowModal(*this, owner);
  modal_ = false;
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
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HWND child = reinterpret_cast<HWND>(lp);
      for (Control* c : controls_)
        if (c->hwnd() == child) {
          if (HBRUSH b = c->OnCtlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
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
    case WM_CLOSE:
      OnCloseBox();
      return 0;
    case WM_NCDESTROY:
      for (Control* c : controls_) c->Detach();
      controls_.clear();
      menuItems_.clear();
      for (HMENU m : ownedMenus_)
        if (m != GetMenu(hwnd)) DestroyMenu(m);
      ownedMenus_.clear();
      if (font_ && font_ != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(font_);
      font_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      --gLiveForms;
      return DefWindowProcW(hwnd, msg, wp, lp);
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace ui
