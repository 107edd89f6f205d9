#include "ietools/PreviewBrowser.h"

#include "ui/BrowserView.h"

namespace ietools {
namespace {
PreviewBrowserFactory gFactory = nullptr;

class SystemPreviewBrowser final : public IPreviewBrowser {
 public:
  explicit SystemPreviewBrowser(HWND container) : container_(container) {
    if (container_) engine_ = ui::CreateWebBrowserEngine(container_);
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

std::unique_ptr<IPreviewBrowser> CreatePreviewBrowser(HWND container) {
  if (gFactory) return gFactory(container);
  return std::make_unique<SystemPreviewBrowser>(container);
}

void SetPreviewBrowserFactoryForTest(PreviewBrowserFactory factory) { gFactory = factory; }

}  // namespace ietools
