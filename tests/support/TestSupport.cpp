#include "TestSupport.h"

#include "WineUnix.h"

#include <shlwapi.h>
#include <winternl.h>

#include <algorithm>

#include "common/AppEnv.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "ui/Form.h"

namespace testing_support {

// Converts to UTF-8 in two passes, first asking for the size and then filling. Empty text returns
// early because a zero length makes WideCharToMultiByte fail.
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// ------------------------------------------------------------------ host
void TestUiHost::Reset() { *this = TestUiHost{}; }

// Records the box before answering, so tests see unattended ones too. The answer comes from
// ui::AnswerUnattended if it gives one, otherwise from the front of msgBoxAnswers, otherwise from
// the fallback below together with a test failure.
int TestUiHost::MsgBox(HWND, const std::wstring& text, const std::wstring& title, UINT flags) {
  messages.push_back({text, title, flags});
  if (int answer = 0; ui::AnswerUnattended(text, flags, answer)) return answer;
  if (msgBoxAnswers.empty()) {
    ADD_FAILURE() << "unexpected message box: " << Narrow(text);
    // The low four bits hold the button set: an OK-only box gets IDOK and any other set gets
    // IDCANCEL.
    return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
  }
  int a = msgBoxAnswers.front();
  msgBoxAnswers.pop_front();
  return a;
}

// Loads the form if needed and runs one scripted step on it. It then unloads the form if the step
// left it loaded, so the caller resumes as after a real modal window.
void TestUiHost::ShowModal(ui::Form& form, ui::Form*) {
  modalShown.push_back(form.FormName());
  if (!form.IsLoaded()) form.Load();
  if (modalScript.empty()) {
    ADD_FAILURE() << "unexpected modal window: " << Narrow(form.FormName());
  } else {
    auto step = std::move(modalScript.front());
    modalScript.pop_front();
    step(form);
  }
  // A modal show returns only once its window has closed.
  if (form.IsLoaded()) form.Unload();
}

// Hands the request to the next scripted callback and returns that callback's result. With none
// queued the test fails and the dialog counts as cancelled.
bool TestUiHost::SaveFileDialog(ui::FileDialogRequest& r) {
  if (saveDialogs.empty()) {
    ADD_FAILURE() << "unexpected save dialog";
    return false;
  }
  auto f = std::move(saveDialogs.front());
  saveDialogs.pop_front();
  return f(r);
}

bool TestUiHost::OpenFileDialog(ui::FileDialogRequest& r) {
  if (openDialogs.empty()) {
    ADD_FAILURE() << "unexpected open dialog";
    return false;
  }
  auto f = std::move(openDialogs.front());
  openDialogs.pop_front();
  return f(r);
}

// Returns an empty path, like a cancelled picker, when no answer is queued.
std::wstring TestUiHost::BrowseForFolder(const std::wstring&) {
  if (folderAnswers.empty()) {
    ADD_FAILURE() << "unexpected folder picker";
    return {};
  }
  std::wstring a = folderAnswers.front();
  folderAnswers.pop_front();
  return a;
}

// No test scripts input boxes: each call fails the test, reports a cancel and returns the preset
// text.
std::wstring TestUiHost::InputBox(const std::wstring& prompt, const std::wstring&, const std::wstring& preset,
                                  bool& cancelled) {
  ADD_FAILURE() << "unexpected input box: " << Narrow(prompt);
  cancelled = true;
  return preset;
}

// Records the menu and point before answering. A missing answer gives 0, the same as no item
// chosen.
UINT TestUiHost::PopupMenu(HWND, HMENU menu, POINT at) {
  popupsShown.emplace_back(menu, at);
  if (popupAnswers.empty()) {
    ADD_FAILURE() << "unexpected popup menu";
    return 0;
  }
  UINT a = popupAnswers.front();
  popupAnswers.pop_front();
  return a;
}

// Fails on every start. Tests that expect a start override this method, as StartRecorder does.
INT_PTR TestUiHost::ShellRun(HWND, const std::wstring& op, const std::wstring& file, const std::wstring&,
                                 const std::wstring&, int) {
  ADD_FAILURE() << "unexpected shell execute: " << Narrow(op) << " " << Narrow(file);
  return 0;
}

// Records the flags and reports success without doing anything else.
bool TestUiHost::TurnOffWindows(UINT flags, DWORD) {
  exitWindowsCalls.push_back(flags);
  return true;
}

// An empty propertiesRefusal means the sheet was shown. Otherwise its text is handed back as the
// reason.
bool TestUiHost::ShowProperties(HWND, const std::wstring& path, std::wstring& why) {
  propertiesShown.push_back(path);
  why = propertiesRefusal;
  return why.empty();
}

// Counts the call and runs the test's hook first, then drains every message queued for this
// thread.
void TestUiHost::DoEvents() {
  ++doEventsCount;
  if (onDoEvents) onDoEvents();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Records the exit instead of ending the process, so the test can check the code.
void TestUiHost::EndProgram(int code) {
  programEnded = true;
  exitCode = code;
}

TestUiHost& TestHost() {
  // A single host for the whole process. Reset clears it between tests instead of making a new
  // one.
  static TestUiHost host;
  return host;
}

// ------------------------------------------------------------------ files
std::wstring TestRoot() {
  // Worked out once from the executable's name without its extension, e.g. "regtests.exe" gives
  // "C:\swtests\regtests\".
  static std::wstring root = [] {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring name = PathFindFileNameW(exe);
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return L"C:\\swtests\\" + name + L"\\";
  }();
  return root;
}

void MakeDirs(const std::wstring& path) {
  std::wstring p;
  for (size_t i = 0; i < path.size(); ++i) {
    p.push_back(path[i]);
    // Creates every prefix that ends at a backslash or at the path's end. The size check skips a
    // drive root such as "C:\" (3 characters). Failures on folders that already exist are ignored.
    if ((path[i] == L'\\' || i + 1 == path.size()) && p.size() > 3) CreateDirectoryW(p.c_str(), nullptr);
  }
}

// Makes the parent folders, then creates or truncates the file. The ASSERT only leaves this
// function, not the test.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  size_t slash = path.find_last_of(L'\\');
  if (slash != std::wstring::npos) MakeDirs(path.substr(0, slash + 1));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << Narrow(path);
  DWORD w = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &w, nullptr);
  CloseHandle(h);
}

// A file that cannot be opened reads as empty, the same as an empty file. Reading goes on in 64
// KiB pieces until a read returns 0 bytes.
std::string ReadBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(h);
  return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// ------------------------------------------------------------------ links
namespace {
using wine_unix::RunHostProgram;
using wine_unix::UnixName;


template <class Pred>
bool PollFor(Pred pred) {
  // Up to 1000 tries 10 ms apart, about ten seconds in all.
  for (int i = 0; i < 1000; ++i) {
    if (pred()) return true;
    Sleep(10);
  }
  return false;
}

bool LinkPresent(const std::wstring& link) {
  WIN32_FIND_DATAW fd;
  // Looks the name up in its folder's listing rather than following the link.
  HANDLE h = FindFirstFileW(link.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}
}  // namespace

bool IsReparsePoint(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

void RemoveLink(const std::wstring& link) {
  std::string l = UnixName(link);
  if (!l.empty()) {
    // With a host name for the link, the host's rm removes the link itself and the call waits
    // until the listing no longer shows it. Otherwise a folder link is tried first, then a file
    // link.
    if (RunHostProgram(L"\\\\?\\unix\\bin\\rm", "-f \"" + l + "\"")) PollFor([&] { return !LinkPresent(link); });
    return;
  }
  if (!RemoveDirectoryW(link.c_str())) DeleteFileW(link.c_str());
}

namespace {

// Returns false when some entry had to be left for the host's tools. The attributes are reset
// first, keeping only the directory bit, so read-only entries can be deleted.
bool RemoveTreePlain(const std::wstring& dir) {  // "\\?\..." without a final "\"; false: host tools needed
  DWORD a = GetFileAttributesW(dir.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL | (a & FILE_ATTRIBUTE_DIRECTORY));
  bool done = true;
  // Recursion goes only into real folders. A folder that is a reparse point is removed as a link
  // in the branch below.
  if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::wstring n = fd.cFileName;
        if (n == L"." || n == L"..") continue;
        // A name no Windows path can carry (a backslash from the host side) is
        // never joined: it would lead somewhere else.
        // A trailing dot or blank would be dropped from a plain path, which then
        // names the look-alike: leave such names to the host's tool too.
        if (n.find_first_of(L"\\/") != std::wstring::npos || n.back() == L'.' || n.back() == L' ') {
          done = false;
          continue;
        }
        // The recursive call comes first in the expression, so it still runs after an earlier
        // failure.
        done = RemoveTreePlain(dir + L"\\" + n) && done;
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
    // Removes the folder after its children. Anything left behind makes this fail silently, and
    // the false result from above reports it.
    RemoveDirectoryW(dir.c_str());
  } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
    // A link to a folder: remove the link only.
    if (!RemoveDirectoryW(dir.c_str())) DeleteFileW(dir.c_str());
  } else {
    DeleteFileW(dir.c_str());
  }
  return done;
}
}  // namespace

void RemoveTree(const std::wstring& path) {
  std::wstring dir = path;
  while (!dir.empty() && dir.back() == L'\\') dir.pop_back();
  if (dir.empty()) return;
  std::wstring literal = dir.compare(0, 4, L"\\\\?\\") == 0 ? dir : L"\\\\?\\" + dir;
  if (RemoveTreePlain(dir)) return;
  // Names with a backslash inside: only the host's own tool can remove them, and
  // only inside the tests' own root.
  const std::wstring root = TestRoot();
  std::wstring plain = literal.substr(4);
  // Host removal is allowed only for paths strictly inside TestRoot, compared ordinally and
  // ignoring case. The root itself or anything outside it is left alone.
  if (plain.size() <= root.size() || CompareStringOrdinal(plain.c_str(), static_cast<int>(root.size()), root.c_str(),
                                                          static_cast<int>(root.size()), TRUE) != CSTR_EQUAL)
    return;
  std::string unixPath = UnixName(plain);
  // The rm argument below is unquoted, so a path with a blank is refused.
  if (unixPath.empty() || unixPath.find(' ') != std::string::npos) return;
  if (RunHostProgram(L"\\\\?\\unix\\bin\\rm", "-rf " + unixPath))
    PollFor([&] { return GetFileAttributesW(literal.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  // The folder must end with a backslash, because "*" is appended directly. The "\\?\" prefix lets
  // names with trailing dots or blanks be listed as they are. The result is sorted.
  HANDLE h = FindFirstFileW((L"\\\\?\\" + folder + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring name = fd.cFileName;
    if (name != L"." && name != L"..") out.push_back(name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end());
  return out;
}

bool MakeUnixEntry(const std::wstring& parent, const std::string& unixName, bool file) {
  std::string p = UnixName(parent);
  if (p.empty()) return false;
  if (p.back() != '/') p.push_back('/');
  const std::string full = p + unixName;
  auto count = [&] {
    size_t n = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((parent + (parent.back() == L'\\' ? L"*" : L"\\*")).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return n;
    do ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
  };
  // Counts the parent's entries before and after the host command. The entry counts as made only
  // once the count grows within the poll's ten seconds.
  size_t before = count();
  // Unquoted, so a name that ends in a backslash cannot escape a closing quote
  // (test folders hold no blanks).
  bool ran = file ? RunHostProgram(L"\\\\?\\unix\\usr\\bin\\touch", full)
                  : RunHostProgram(L"\\\\?\\unix\\bin\\mkdir", "-p " + full);
  return ran && PollFor([&] { return count() > before; });
}

bool MakeLink(const std::wstring& link, std::wstring target, bool folder) {
  // The target's trailing backslash is dropped, and any old link is removed before the new one is
  // made.
  if (!target.empty() && target.back() == L'\\') target.pop_back();
  RemoveLink(link);
  MakeDirs(link.substr(0, link.find_last_of(L'\\') + 1));
  auto made = [&] {
    DWORD a = GetFileAttributesW(link.c_str());
    // For a folder link the name must be a reparse point, so a real folder already standing there
    // does not count as made.
    return a != INVALID_FILE_ATTRIBUTES && (!folder || (a & FILE_ATTRIBUTE_REPARSE_POINT));
  };
  CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (made()) return true;
  std::string t = UnixName(target), l = UnixName(link);
  if (t.empty() || l.empty()) return false;
  // Falls back to the host's ln -s when the platform call made nothing visible.
  return RunHostProgram(L"\\\\?\\unix\\bin\\ln", "-s \"" + t + "\" \"" + l + "\"") && PollFor(made);
}

// ------------------------------------------------------------------ fixture
void SweeporaTest::SetUp() {
  // Resets program state and the host before installing the host, so no earlier test's script or
  // records carry over.
  ResetProgramState();
  TestHost().Reset();
  ui::SetHost(&TestHost());
  SetMainLink(nullptr);
  SetNowForTest(std::nullopt);
  SetCommandArgsForTest(std::wstring());
  ui::ForgetRememberedSizes();  // every test's windows open at their designed sizes
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Each byte of the name becomes one wide character. Characters not allowed in a file name are
  // replaced, e.g. "Suite_Case/0" becomes "Suite_Case_0".
  std::wstring wname(name.begin(), name.end());
  for (auto& c : wname)
    if (c == L'/' || c == L'\\' || c == L':' || c == L'*' || c == L'?' || c == L'<' || c == L'>' || c == L'|' ||
        c == L'"')
      c = L'_';
  dir_ = TestRoot() + wname + L"\\";
  // Clears what an earlier run left in this test's folder, then makes it again along with the
  // "app" folder used as the program path.
  RemoveTree(dir_);
  MakeDirs(dir_);
  programDir_ = dir_ + L"app";
  MakeDirs(programDir_);
  SetAppPathForTest(programDir_);
}

void SweeporaTest::TearDown() {
  auto& h = TestHost();
  // Any scripted answer left unconsumed fails the test, because it means an expected window never
  // came.
  EXPECT_TRUE(h.msgBoxAnswers.empty()) << "unused message-box answers";
  EXPECT_TRUE(h.modalScript.empty()) << "unused modal-window steps";
  EXPECT_TRUE(h.saveDialogs.empty()) << "unused save-dialog answers";
  EXPECT_TRUE(h.popupAnswers.empty()) << "unused popup answers";
  h.onDoEvents = nullptr;
  SetMainLink(nullptr);
  SetAppPathForTest(std::nullopt);
  SetNowForTest(std::nullopt);
}

// ------------------------------------------------------------------ keyboard
void PressKey(UINT vk, unsigned modifiers) {
  // Sets the modifiers in this thread's keyboard state so handlers that read key state see them.
  // They are cleared again at the end.
  const bool shift = (modifiers & kShift) != 0, alt = (modifiers & kAlt) != 0, ctrl = (modifiers & kCtrl) != 0;
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
  state[VK_MENU] = state[VK_LMENU] = alt ? 0x80 : 0;
  state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(state);
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  // Repeat count 1, scan code in bits 16-23, and bit 29 when Alt is down. The key-up also sets bit
  // 30 (previous state) and bit 31 (transition).
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (alt ? (1 << 29) : 0);
  const LPARAM up = down | (1u << 30) | (1u << 31);
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
  ui::PumpPendingMessages();
  // The key-down may move the focus, so the key-up goes to whichever window holds it now.
  if (HWND now = GetFocus()) target = now;
  PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, up);
  ui::PumpPendingMessages();
  state[VK_SHIFT] = state[VK_LSHIFT] = state[VK_MENU] = state[VK_LMENU] = state[VK_CONTROL] = state[VK_LCONTROL] = 0;
  SetKeyboardState(state);
}

// ------------------------------------------------------------------ registry
RegistrySandbox::RegistrySandbox(std::vector<HKEY> roots) : roots_(std::move(roots)) {
  // One key per test program and process under HKCU. substr(11) drops "C:\swtests\" (11
  // characters), leaving "<name>\".
  std::wstring base = L"Software\\SweeporaTestSandbox\\" + TestRoot().substr(11) + std::to_wstring(GetCurrentProcessId()) + L"\\";
  for (HKEY root : roots_) {
    std::wstring sub = base + (root == HKEY_LOCAL_MACHINE ? L"HKLM" : root == HKEY_CURRENT_USER ? L"HKCU" : L"OTHER");
    RegDeleteTreeW(HKEY_CURRENT_USER, sub.c_str());
    HKEY h = nullptr;
    LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    EXPECT_EQ(r, ERROR_SUCCESS);
    handles_.push_back(h);
  }
  // Overrides come only after every subkey is created, so that when HKCU itself is sandboxed, the
  // later subkeys are still made under the real HKCU.
  for (size_t i = 0; i < roots_.size(); ++i) {
    LONG r = RegOverridePredefKey(roots_[i], handles_[i]);
    EXPECT_EQ(r, ERROR_SUCCESS) << "RegOverridePredefKey";
  }
}

RegistrySandbox::~RegistrySandbox() {
  // Overrides are undone first, so the delete below reaches the real HKCU.
  for (HKEY root : roots_) RegOverridePredefKey(root, nullptr);
  std::wstring base = L"Software\\SweeporaTestSandbox\\" + TestRoot().substr(11) + std::to_wstring(GetCurrentProcessId()) + L"\\";
  for (HKEY h : handles_) RegCloseKey(h);
  RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
}

void RegistrySandbox::SetString(HKEY root, const std::wstring& key, const std::wstring& name,
                                const std::wstring& value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
  // The size counts the terminating null, in bytes.
  RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

// ------------------------------------------------------------------ a person at a real window
namespace {
struct FindRequest {
  const wchar_t* windowClass;
  const wchar_t* caption;
  HWND found;
};
// Skips hidden windows. The class is matched ignoring case and the caption exactly, and the first
// match stops the enumeration.
BOOL CALLBACK MatchWindow(HWND window, LPARAM lp) {
  auto* r = reinterpret_cast<FindRequest*>(lp);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t text[256] = {};
  if (r->windowClass) {
    GetClassNameW(window, text, 256);
    if (_wcsicmp(text, r->windowClass) != 0) return TRUE;
  }
  if (r->caption) {
    GetWindowTextW(window, text, 256);
    if (wcscmp(text, r->caption) != 0) return TRUE;
  }
  r->found = window;
  return FALSE;
}
}  // namespace

WindowAnswerer::WindowAnswerer(const wchar_t* windowClass, const wchar_t* caption,
                               std::function<void(const ProbedWindow&)> act) {
  const DWORD uiThread = GetCurrentThreadId();
  std::wstring cls = windowClass ? windowClass : L"", cap = caption ? caption : L"";
  const bool anyClass = windowClass == nullptr, anyCaption = caption == nullptr;
  // The thread polls the constructing thread's windows up to 500 times 20 ms apart, about ten
  // seconds. On a match it records the window, owner, rectangle and focus, then runs act on this
  // background thread.
  thread_ = std::thread([this, uiThread, cls, cap, anyClass, anyCaption, act = std::move(act)] {
    for (int i = 0; i < 500; ++i) {
      FindRequest r{anyClass ? nullptr : cls.c_str(), anyCaption ? nullptr : cap.c_str(), nullptr};
      EnumThreadWindows(uiThread, &MatchWindow, reinterpret_cast<LPARAM>(&r));
      if (r.found) {
        Sleep(50);  // let it settle where it is placed and take the focus
        probe_.window = r.found;
        probe_.owner = GetWindow(r.found, GW_OWNER);
        probe_.ownerEnabled = probe_.owner && IsWindowEnabled(probe_.owner);
        GetWindowRect(r.found, &probe_.rect);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(uiThread, &info)) probe_.focus = info.hwndFocus;
        wchar_t cls[64] = {};
        if (probe_.focus && GetClassNameW(probe_.focus, cls, 64)) probe_.focusClass = cls;
        found_ = true;
        act(probe_);
        return;
      }
      Sleep(20);
    }
  });
}

WindowAnswerer::~WindowAnswerer() {
  if (thread_.joinable()) thread_.join();
}

// Waits for the thread, then reports whether a window was found.
bool WindowAnswerer::Join() {
  if (thread_.joinable()) thread_.join();
  return found_;
}

// Posts straight to the target without touching keyboard state, unlike PressKey.
void PostKey(HWND target, UINT vk) {
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
  PostMessageW(target, WM_KEYDOWN, vk, down);
  PostMessageW(target, WM_KEYUP, vk, down | (1u << 30) | (1u << 31));
}

void PostText(HWND target, const std::wstring& text) {
  // One WM_CHAR per character, with a repeat count of 1.
  for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

namespace {
template <class Fn>
Fn NtdllCall(const char* name) {
  // Looks up an ntdll export by name and casts it to the given function type.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}
}  // namespace

NulNamedKey::NulNamedKey(HKEY root, const std::wstring& parent, std::wstring name) : name_(std::move(name)) {
  using NtCreateKeyFn = LONG(WINAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, ULONG, PUNICODE_STRING, ULONG, PULONG);
  HKEY parentKey = nullptr;
  EXPECT_EQ(RegOpenKeyExW(root, parent.c_str(), 0, KEY_ALL_ACCESS, &parentKey), ERROR_SUCCESS);
  // A counted string, in bytes (3 characters give 6), so the name can hold characters such as
  // L'\0' that the Reg functions would cut off.
  UNICODE_STRING counted{static_cast<USHORT>(name_.size() * sizeof(wchar_t)),
                         static_cast<USHORT>(name_.size() * sizeof(wchar_t)), name_.data()};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &counted, 0, parentKey, nullptr);
  // Creates the key relative to the opened parent, whose handle can be closed once the key exists.
  EXPECT_EQ(NtdllCall<NtCreateKeyFn>("NtCreateKey")(&handle_, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr), 0);
  RegCloseKey(parentKey);
}

NulNamedKey::~NulNamedKey() {
  // With no handle there is nothing to delete. Otherwise the key is deleted before its handle is
  // closed.
  if (!handle_) return;
  NtdllCall<LONG(WINAPI*)(HANDLE)>("NtDeleteKey")(handle_);
  CloseHandle(handle_);
}

}  // namespace testing_support
