#pragma once
// Helpers for the Internet Explorer tools' tests: a preview browser that
// records what it was asked to do, and a UI host that records shell starts
// (every other prompt goes to the scripted test host).
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ietools/PreviewBrowser.h"

namespace ietools_tests {

// What the recording browser was asked, in order: "offline:1", "navigate:ADDRESS", "refresh".
std::vector<std::wstring>& BrowserCalls();
std::unique_ptr<ietools::IPreviewBrowser> MakeRecordingBrowser(HWND container);

struct ShellStart {
  std::wstring operation, file;
  int show;
};

// Forwards everything to the test host except ShellRun, which it records.
class ShellRecordingHost final : public ui::IUiHost {
 public:
  std::vector<ShellStart> starts;
  int MsgBox(HWND o, const std::wstring& t, const std::wstring& c, UINT f) override {
    return testing_support::TestHost().MsgBox(o, t, c, f);
  }
  void ShowModal(ui::Form& f, ui::Form* o) override { testing_support::TestHost().ShowModal(f, o); }
  bool SaveFileDialog(ui::FileDialogRequest& r) override { return testing_support::TestHost().SaveFileDialog(r); }
  bool OpenFileDialog(ui::FileDialogRequest& r) override { return testing_support::TestHost().OpenFileDialog(r); }
  std::wstring BrowseForFolder(const std::wstring& t) override { return testing_support::TestHost().BrowseForFolder(t); }
  std::wstring InputBox(const std::wstring& p, const std::wstring& t, const std::wstring& s, bool& c) override {
    return testing_support::TestHost().InputBox(p, t, s, c);
  }
  UINT PopupMenu(HWND o, HMENU m, POINT p) override { return testing_support::TestHost().PopupMenu(o, m, p); }
  INT_PTR ShellRun(HWND, const std::wstring& operation, const std::wstring& file, const std::wstring&,
                   const std::wstring&, int show) override {
    starts.push_back({operation, file, show});
    return 42;
  }
  bool TurnOffWindows(UINT f, DWORD r) override { return testing_support::TestHost().TurnOffWindows(f, r); }
  void DoEvents() override { testing_support::TestHost().DoEvents(); }
  void EndProgram(int code) override { testing_support::TestHost().EndProgram(code); }
};

}  // namespace ietools_tests
