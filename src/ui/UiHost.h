#pragma once
// Everything that waits for a person, starts something outside the program or
// yields to the message loop goes through this one interface. The real host
// calls Windows; the test host answers from a script and fails a test on any
// prompt it did not expect, so nothing can hang headless.
#include <windows.h>

#include <string>

namespace ui {
class Form;

struct FileDialogRequest {
  HWND owner = nullptr;
  std::wstring title;
  std::wstring filter;          // "Text (*.txt)|*.txt|All|*.*" (VB style, "|" separated)
  std::wstring defaultExt;
  std::wstring fileName;        // preset name in, chosen path out
  bool overwritePrompt = false; // save: ask before replacing an existing file
};

class IUiHost {
 public:
  virtual ~IUiHost() = default;
  // MessageBoxW semantics: flags MB_*; returns IDOK, IDYES, ...
  virtual int MsgBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags) = 0;
  // Shows a created form modally and returns when it has closed.
  virtual void ShowModal(Form& form, Form* owner) = 0;
  virtual bool SaveFileDialog(FileDialogRequest& request) = 0;   // false: cancelled or failed
  virtual bool OpenFileDialog(FileDialogRequest& request) = 0;
  virtual std::wstring BrowseForFolder(const std::wstring& title) = 0;  // empty: cancelled
  virtual std::wstring InputBox(const std::wstring& prompt, const std::wstring& title, const std::wstring& preset,
                                bool& cancelled) = 0;
  // Pops up a menu at a screen point; returns the chosen command id or 0.
  virtual UINT PopupMenu(HWND owner, HMENU menu, POINT screenPoint) = 0;
  // ShellExecuteW; returns its result (> 32 success).
  virtual INT_PTR ShellRun(HWND owner, const std::wstring& operation, const std::wstring& file,
                               const std::wstring& parameters, const std::wstring& folder, int show) = 0;
  // The shell's properties window of a file. False, with the system's reason
  // in `why`, when it cannot be shown. (Every host shows the real one unless
  // it answers for it.)
  virtual bool ShowProperties(HWND owner, const std::wstring& path, std::wstring& why);
  virtual bool TurnOffWindows(UINT flags, DWORD reason) = 0;
  // One yield to the message loop.
  virtual void DoEvents() = 0;
  // Ends the program at once (no further window events).
  virtual void EndProgram(int exitCode) = 0;
};

IUiHost& Host();
void SetHost(IUiHost* host);  // nullptr restores the real host

// An unattended run (a hidden clean) has nobody to answer: while a sink is set,
// every message box is handed to it instead of shown, and the box's safe answer
// is taken (No for a question, Cancel where there is one, else OK).
void SetUnattendedSink(void (*sink)(const std::wstring& text));
bool Unattended();
// For the hosts: true (with the answer) when the box must not be shown.
bool AnswerUnattended(const std::wstring& text, UINT flags, int& answer);

// Shorthand for Host().DoEvents().
void DoEvents();

// Handles every message waiting in this thread's queue as the program's loops
// do (keys through their form's dialog manager), then returns.
void PumpPendingMessages();

// The application title used for message boxes.
inline constexpr const wchar_t* kAppTitle = L"Sweepora";

// Runs the message loop until no form is left (the program's main loop).
int RunMessageLoop();
}  // namespace ui
