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
class ShellRecordingHost final : public testing_support::ForwardingHost {
 public:
  std::vector<ShellStart> starts;
  INT_PTR ShellRun(HWND, const std::wstring& operation, const std::wstring& file, const std::wstring&,
                   const std::wstring&, int show) override {
    starts.push_back({operation, file, show});
    return 42;
  }
};

}  // namespace ietools_tests
