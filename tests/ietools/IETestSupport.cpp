/*
 * Supplies a preview browser that only appends each call, as text, to one shared list; tests
 * install MakeRecordingBrowser as the factory and read BrowserCalls back in order.
 */
#include "IETestSupport.h"

namespace ietools_tests {
namespace {
class RecordingBrowser final : public ietools::IPreviewBrowser {
 public:
  void Navigate(const std::wstring& address) override { BrowserCalls().push_back(L"navigate:" + address); }
  void Refresh() override { BrowserCalls().push_back(L"refresh"); }
  void Offline(bool on) override { BrowserCalls().push_back(on ? L"offline:1" : L"offline:0"); }
  HWND Window() const override { return nullptr; }
};
}  // namespace

std::vector<std::wstring>& BrowserCalls() {
  // Function-local static, made on first use and shared by every recording browser; nothing here
  // clears it.
  static std::vector<std::wstring> calls;
  return calls;
}

std::unique_ptr<ietools::IPreviewBrowser> MakeRecordingBrowser(HWND) {
  return std::make_unique<RecordingBrowser>();
}

}  // namespace ietools_tests
