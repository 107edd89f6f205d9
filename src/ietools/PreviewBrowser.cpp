#include "ietools/PreviewBrowser.h"

#include "ui/BrowserView.h"

namespace ietools {
namespace {
PreviewBrowserFactory gFactory = nullptr;

// The system's browser in a plain child window of its own, which the form
// places and sizes; the browser follows that window's size.
class SystemPreviewBrowser final : public IPreviewBrowser {
 public:
  SystemPreviewBrowser(HWND parent, const RECT& area) {
    container_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, area.left, area.top,
                                 area.right - area.left, area.bottom - area.top, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (container_) engine_ = ui::CreateWebBrowserEngine(container_);
  }

  ~SystemPreviewBrowser() override {
    engine_.reset();
    if (container_) DestroyWindow(container_);
  }

  void Navigate(const std::wstring& address) override {
    if (engine_) engine_->Navigate(address);
  }
  void Refresh() override {
    if (engine_) engine_->Refresh();
  }
  void Offline(bool on) override {
    if (engine_) engine_->Offline(on);
  }
  HWND Window() const override { return container_; }

 private:
  HWND container_ = nullptr;
  std::unique_ptr<ui::IBrowserEngine> engine_;
};
}  // namespace

std::unique_ptr<IPreviewBrowser> CreatePreviewBrowser(HWND parent, const RECT& area) {
  if (gFactory) return gFactory(parent, area);
  return std::make_unique<SystemPreviewBrowser>(parent, area);
}

void SetPreviewBrowserFactoryForTest(PreviewBrowserFactory factory) { gFactory = factory; }

}  // namespace ietools
