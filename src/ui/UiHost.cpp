#include "ui/UiHost.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shellapi.h>

#include <vector>

#include "ui/Form.h"
#include "ui/InputDialog.h"

namespace ui {
namespace {

// Converts a VB-style filter ("Text|*.txt|All|*.*") to the double-NUL form.
std::wstring MakeFilter(const std::wstring& f) {
  std::wstring out = f;
  for (auto& c : out)
    if (c == L'|') c = L'\0';
  out.push_back(L'\0');
  out.push_back(L'\0');
  return out;
}

// One message as every loop of the program handles it: keys through the
// dialog manager of their form first.
void Deliver(MSG& msg) {
  if (PreTranslateFormMessage(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// A message box opens where the system puts it (the middle of the screen);
// this hook moves it onto the middle of its owner as it first activates.
thread_local HHOOK tCentreHook = nullptr;
thread_local HWND tCentreOwner = nullptr;

LRESULT CALLBACK CentreMessageBox(int code, WPARAM wp, LPARAM lp) {
  HHOOK hook = tCentreHook;
  if (code == HCBT_ACTIVATE && hook) {
    CenterWindow(reinterpret_cast<HWND>(wp), tCentreOwner);
    UnhookWindowsHookEx(hook);
    tCentreHook = nullptr;
    return 0;
  }
  return CallNextHookEx(hook, code, wp, lp);
}

void (*gUnattendedSink)(const std::wstring&) = nullptr;

class RealUiHost final : public IUiHost {
 public:
  int MsgBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags) override {
    if (int answer = 0; AnswerUnattended(text, flags, answer)) return answer;
    if (owner && IsWindowVisible(owner) && !tCentreHook) {
      tCentreOwner = owner;
      tCentreHook = SetWindowsHookExW(WH_CBT, &CentreMessageBox, nullptr, GetCurrentThreadId());
    }
    int answer = MessageBoxW(owner, text.c_str(), title.c_str(), flags);
    if (tCentreHook) {  // the box never activated
      UnhookWindowsHookEx(tCentreHook);
      tCentreHook = nullptr;
    }
    return answer;
  }

  void ShowModal(Form& form, Form* owner) override { ShowModalOver(form, owner ? owner->hwnd() : nullptr); }

  bool SaveFileDialog(FileDialogRequest& r) override { return FileDialog(r, true); }
  bool OpenFileDialog(FileDialogRequest& r) override { return FileDialog(r, false); }

  std::wstring BrowseForFolder(const std::wstring& title) override {
    BROWSEINFOW bi{};
    bi.hwndOwner = GetActiveWindow();  // the window that asked, kept disabled while the folder is chosen
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    if (!pidl) return {};
    wchar_t path[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListW(pidl, path);
    CoTaskMemFree(pidl);
    return ok ? std::wstring(path) : std::wstring();
  }

  std::wstring InputBox(const std::wstring& prompt, const std::wstring& title, const std::wstring& preset,
                        bool& cancelled) override {
    cancelled = true;
    if (Unattended()) return preset;  // nobody to type an answer
    InputDialog box;
    box.title = title;
    box.prompt = prompt;
    box.preset = preset;
    // The box belongs to the window that asked: the active one.
    HWND owner = GetActiveWindow();
    box.Load(owner);
    if (!box.IsLoaded()) return preset;
    box.SetModal(true);
    ShowModalOver(box, owner);
    if (!box.accepted) return preset;
    cancelled = false;
    return box.answer;
  }

  UINT PopupMenu(HWND owner, HMENU menu, POINT pt) override {
    return static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, pt.x, pt.y, 0, owner, nullptr));
  }

  INT_PTR ShellRun(HWND owner, const std::wstring& op, const std::wstring& file, const std::wstring& params,
                       const std::wstring& folder, int show) override {
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, op.empty() ? nullptr : op.c_str(), file.c_str(),
                                                   params.empty() ? nullptr : params.c_str(),
                                                   folder.empty() ? nullptr : folder.c_str(), show));
  }

  bool TurnOffWindows(UINT flags, DWORD reason) override { return ExitWindowsEx(flags, reason) != 0; }

  void DoEvents() override {
    // A yield with nothing waiting must cost next to nothing: the callers yield
    // per file and per folder entry. Look at the queue at most every few
    // milliseconds; that keeps Stop responsive without a server round trip each time.
    static ULONGLONG last = 0;
    ULONGLONG now = GetTickCount64();
    if (now - last < 8) return;
    last = now;
    PumpPendingMessages();
  }

  void EndProgram(int exitCode) override { ExitProcess(static_cast<UINT>(exitCode)); }

 private:
  // The modal loop: the owner is disabled while the form is open, and active again after.
  void ShowModalOver(Form& form, HWND ownerWnd) {
    if (!form.IsLoaded()) form.Load(ownerWnd);
    if (!form.IsLoaded()) return;
    if (ownerWnd) {
      SetWindowLongPtrW(form.hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWnd));
      EnableWindow(ownerWnd, FALSE);
      form.DisabledOwner(ownerWnd);
    }
    form.Show();
    MSG msg;
    while (form.IsLoaded()) {
      BOOL r = GetMessageW(&msg, nullptr, 0, 0);
      if (r == 0) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (r < 0) break;
      Deliver(msg);
    }
    form.DisabledOwner(nullptr);  // a loop left by a quit message: the owner is enabled here
    if (ownerWnd && IsWindow(ownerWnd)) {
      EnableWindow(ownerWnd, TRUE);
      SetActiveWindow(ownerWnd);
    }
  }

  bool FileDialog(FileDialogRequest& r, bool save) {
    std::vector<wchar_t> name(32768, L'\0');
    r.fileName.copy(name.data(), name.size() - 1);
    std::wstring filter = MakeFilter(r.filter);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = r.owner;
    ofn.lpstrFilter = r.filter.empty() ? nullptr : filter.c_str();
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrTitle = r.title.empty() ? nullptr : r.title.c_str();
    ofn.lpstrDefExt = r.defaultExt.empty() ? nullptr : r.defaultExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (save && r.overwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (!save) ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!ok) return false;
    r.fileName = name.data();
    return true;
  }
};

RealUiHost gReal;
IUiHost* gHost = &gReal;
}  // namespace

void SetUnattendedSink(void (*sink)(const std::wstring& text)) { gUnattendedSink = sink; }
bool Unattended() { return gUnattendedSink != nullptr; }

bool AnswerUnattended(const std::wstring& text, UINT flags, int& answer) {
  if (!gUnattendedSink) return false;
  gUnattendedSink(text);
  switch (flags & MB_TYPEMASK) {
    case MB_YESNO:
      answer = IDNO;
      break;
    case MB_YESNOCANCEL:
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
      answer = IDCANCEL;
      break;
    case MB_ABORTRETRYIGNORE:
      answer = IDABORT;
      break;
    default:
      answer = IDOK;
  }
  return true;
}

bool IUiHost::ShowProperties(HWND owner, const std::wstring& path, std::wstring& why) {
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.hwnd = owner;
  sei.lpVerb = L"properties";
  sei.lpFile = path.c_str();
  sei.nShow = SW_SHOW;
  if (ShellExecuteExW(&sei)) {
    if (sei.hProcess) CloseHandle(sei.hProcess);
    return true;
  }
  const DWORD error = GetLastError();
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  why = text ? text : L"error " + std::to_wstring(error);
  if (text) LocalFree(text);
  while (!why.empty() && (why.back() == L'\n' || why.back() == L'\r' || why.back() == L' ')) why.pop_back();
  return false;
}

IUiHost& Host() { return *gHost; }
void SetHost(IUiHost* host) { gHost = host ? host : &gReal; }
void DoEvents() { gHost->DoEvents(); }

void PumpPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Deliver(msg);
  }
}

int RunMessageLoop() {
  MSG msg;
  while (LiveFormCount() > 0) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r <= 0) return r == 0 ? static_cast<int>(msg.wParam) : 1;
    Deliver(msg);
  }
  return 0;
}

}  // namespace ui
