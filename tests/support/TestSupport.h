#pragma once
// Shared test support: the scripted UI host, a per-test folder inside the Wine
// prefix, small file helpers and a registry sandbox.
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/UiHost.h"

namespace testing_support {

struct ShownMessage {
  std::wstring text;
  std::wstring title;
  UINT flags;
};

// Answers every prompt from a script. A prompt with no scripted answer fails the
// current test (and is answered with a cancel-like value) so nothing ever blocks.
class TestUiHost final : public ui::IUiHost {
 public:
  std::deque<int> msgBoxAnswers;                                  // IDOK, IDYES, ...
  std::vector<ShownMessage> messages;                             // every message box, in order
  std::deque<std::function<void(ui::Form&)>> modalScript;         // one entry per ShowModal
  std::vector<std::wstring> modalShown;                           // form class names, in order
  std::deque<std::function<bool(ui::FileDialogRequest&)>> saveDialogs;
  std::deque<std::function<bool(ui::FileDialogRequest&)>> openDialogs;
  std::deque<std::wstring> folderAnswers;
  std::deque<UINT> popupAnswers;
  std::vector<std::pair<HMENU, POINT>> popupsShown;              // every popup menu and where, in order
  std::function<void()> onDoEvents;                               // runs at every yield
  long long doEventsCount = 0;
  bool programEnded = false;
  int exitCode = 0;
  std::vector<UINT> exitWindowsCalls;
  std::vector<std::wstring> propertiesShown;  // every file whose properties were asked for
  std::wstring propertiesRefusal;             // non-empty: the properties window cannot be shown, and why

  void Reset();

  int MsgBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags) override;
  void ShowModal(ui::Form& form, ui::Form* owner) override;
  bool SaveFileDialog(ui::FileDialogRequest& request) override;
  bool OpenFileDialog(ui::FileDialogRequest& request) override;
  std::wstring BrowseForFolder(const std::wstring& title) override;
  std::wstring InputBox(const std::wstring& prompt, const std::wstring& title, const std::wstring& preset,
                        bool& cancelled) override;
  UINT PopupMenu(HWND owner, HMENU menu, POINT screenPoint) override;
  INT_PTR ShellRun(HWND owner, const std::wstring& operation, const std::wstring& file,
                       const std::wstring& parameters, const std::wstring& folder, int show) override;
  bool TurnOffWindows(UINT flags, DWORD reason) override;
  bool ShowProperties(HWND owner, const std::wstring& path, std::wstring& why) override;
  void DoEvents() override;
  void EndProgram(int exitCode) override;
};

TestUiHost& TestHost();

// Hands every call to the scripted test host; a test's own host derives from it
// and answers only the calls it records or scripts itself.
class ForwardingHost : public ui::IUiHost {
 public:
  int MsgBox(HWND o, const std::wstring& t, const std::wstring& c, UINT f) override { return TestHost().MsgBox(o, t, c, f); }
  void ShowModal(ui::Form& f, ui::Form* o) override { TestHost().ShowModal(f, o); }
  bool SaveFileDialog(ui::FileDialogRequest& r) override { return TestHost().SaveFileDialog(r); }
  bool OpenFileDialog(ui::FileDialogRequest& r) override { return TestHost().OpenFileDialog(r); }
  std::wstring BrowseForFolder(const std::wstring& t) override { return TestHost().BrowseForFolder(t); }
  std::wstring InputBox(const std::wstring& p, const std::wstring& t, const std::wstring& s, bool& c) override {
    return TestHost().InputBox(p, t, s, c);
  }
  UINT PopupMenu(HWND o, HMENU m, POINT p) override { return TestHost().PopupMenu(o, m, p); }
  INT_PTR ShellRun(HWND o, const std::wstring& op, const std::wstring& f, const std::wstring& pa, const std::wstring& fo,
                   int s) override {
    return TestHost().ShellRun(o, op, f, pa, fo, s);
  }
  bool TurnOffWindows(UINT f, DWORD r) override { return TestHost().TurnOffWindows(f, r); }
  bool ShowProperties(HWND o, const std::wstring& p, std::wstring& why) override {
    return TestHost().ShowProperties(o, p, why);
  }
  void DoEvents() override { TestHost().DoEvents(); }
  void EndProgram(int c) override { TestHost().EndProgram(c); }
};

// Base fixture: resets the program-wide state and the scripted host, gives the
// test its own empty folder (and an empty program folder inside it), and checks
// at the end that every scripted answer was used.
class SweeporaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // This test's own folder, ending in "\".
  const std::wstring& Dir() const { return dir_; }
  // The program folder used as AppPath() (no trailing "\").
  const std::wstring& ProgramDir() const { return programDir_; }

 private:
  std::wstring dir_;
  std::wstring programDir_;
};

// The root below which every test folder lives: C:\swtests\<exe>\ (ends in "\").
std::wstring TestRoot();

// File helpers (paths are full Windows paths).
void MakeDirs(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);
// Every name in the folder (ends in "\"), sorted, "." and ".." left out.
std::vector<std::wstring> NamesIn(const std::wstring& folder);
void RemoveTree(const std::wstring& path);  // never follows links
std::string Narrow(const std::wstring& text);  // UTF-8, for messages

// A symbolic link to a folder or a file. CreateSymbolicLinkW where the platform
// makes one; Wine accepts that call but creates nothing, so there the host's ln
// makes it (inside the prefix). Wine shows a folder link as a reparse point and
// a file link as a plain file.
bool MakeLink(const std::wstring& link, std::wstring target, bool folder);
// Removes a link only, never what it points to (under Wine DeleteFileW on a
// file link deletes the target, so the host's rm does it there).
void RemoveLink(const std::wstring& link);
// True for a name the platform shows as a reparse point (under Wine: a folder link).
bool IsReparsePoint(const std::wstring& path);
// Makes a folder (or, with `file`, an empty file) named `unixName` in `parent`
// with the host's own tools, so its name may hold characters Windows never
// hands out (a backslash). True when the host tool ran and the entry appeared.
bool MakeUnixEntry(const std::wstring& parent, const std::string& unixName, bool file);

// Keyboard input as a user gives it: the key's down and up messages go to the
// window with the focus and through the program's own message handling
// (ui::PumpPendingMessages), with Shift or Alt held in the keyboard state.
enum KeyModifiers : unsigned { kNoModifier = 0, kShift = 1, kAlt = 2, kCtrl = 4 };
void PressKey(UINT virtualKey, unsigned modifiers = kNoModifier);

// Maps a predefined registry root onto an empty key of its own for the life of
// the object, so tests never touch the prefix's real keys.
class RegistrySandbox {
 public:
  explicit RegistrySandbox(std::vector<HKEY> roots = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER});
  ~RegistrySandbox();
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;
  // Writes a REG_SZ value, creating the key (path below the overridden root).
  static void SetString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value);

 private:
  std::vector<HKEY> roots_;
  std::vector<HKEY> handles_;
};

// A subkey of root\parent whose name holds a NUL, made the way any program can
// (a counted name through the native call), and deleted again the same way.
class NulNamedKey {
 public:
  NulNamedKey(HKEY root, const std::wstring& parent, std::wstring name);
  ~NulNamedKey();
  NulNamedKey(const NulNamedKey&) = delete;
  NulNamedKey& operator=(const NulNamedKey&) = delete;

 private:
  std::wstring name_;
  HANDLE handle_ = nullptr;
};

// A person at a window the real UI host shows: a second thread waits for a
// visible top-level window of the test's thread with this class (nullptr: any)
// and caption (nullptr: any), notes where it is and who owns it, and then acts
// on it as the keyboard would (through posted messages only), so a modal loop
// of the real host runs to its end while the test waits in it.
struct ProbedWindow {
  HWND window = nullptr;
  HWND owner = nullptr;     // GW_OWNER
  HWND focus = nullptr;     // the control with the focus when it was found
  std::wstring focusClass;  // its window class
  RECT rect{};
  bool ownerEnabled = true; // the owner could still be used while this window was open
};
class WindowAnswerer {
 public:
  // `act` runs on the second thread once the window is found.
  WindowAnswerer(const wchar_t* windowClass, const wchar_t* caption, std::function<void(const ProbedWindow&)> act);
  ~WindowAnswerer();
  WindowAnswerer(const WindowAnswerer&) = delete;
  WindowAnswerer& operator=(const WindowAnswerer&) = delete;
  // Waits for the second thread; false when the window never appeared.
  bool Join();
  const ProbedWindow& Probe() const { return probe_; }

 private:
  ProbedWindow probe_;
  bool found_ = false;
  std::thread thread_;
};
// What the acting thread may do: a key's down and up, and typed characters,
// posted to a window of the test's thread.
void PostKey(HWND target, UINT virtualKey);
void PostText(HWND target, const std::wstring& text);

}  // namespace testing_support
