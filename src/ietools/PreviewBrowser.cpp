/*
 * Makes the cache viewer's preview. A factory set by a test, when there is one, makes it;
 * otherwise the system's web browser engine is made inside the container, or, when no engine can
 * be created, a plain text view that shows the cached copy of an address. A link followed in that
 * plain view is navigated again by the same path.
 */
#include "ietools/PreviewBrowser.h"

#include "common/TextFile.h"
#include "common/UrlCache.h"
#include "ui/BrowserView.h"
#include "ui/HtmlText.h"
#include "ui/PlainPageView.h"

namespace ietools {
namespace {
// Null until a test sets one; CreatePreviewBrowser checks it on every call.
PreviewBrowserFactory gFactory = nullptr;

class SystemPreviewBrowser final : public IPreviewBrowser {
 public:
  explicit SystemPreviewBrowser(HWND container) : container_(container) {
    // With no container neither engine nor plain view exists, so every call does nothing and
    // PlainText stays empty.
    if (!container_) return;
    engine_ = ui::CreateWebBrowserEngine(container_);
    // Where the browser would render nothing, the cached copy's text is shown.
    if (!engine_) {
      plain_ = std::make_unique<ui::PlainPageView>(container_);
      plain_->onFollow = [this](const std::wstring& target) { Navigate(target); };
    }
  }

  void Navigate(const std::wstring& address) override {
    if (engine_) engine_->Navigate(address);
    // At most one of engine_ and plain_ is set, because plain_ is made only when engine_ is null.
    if (plain_) ShowPlain(address);
  }
  // The plain view has no refresh or offline mode of its own; it reads only the cache anyway.
  void Refresh() override {
    if (engine_) engine_->Refresh();
  }
  void Offline(bool on) override {
    if (engine_) engine_->Offline(on);
  }
  HWND Window() const override { return container_; }
  std::wstring PlainText() const override { return plain_ ? plain_->Text() : std::wstring(); }

 private:
  // Only the cache's own copy is read, as the browser does offline.
  void ShowPlain(const std::wstring& address) {
    // A blank page empties the view instead of being looked up in the cache.
    if (address == L"about:blank") {
      plain_->Clear();
      return;
    }
    const std::wstring file = CachedFileFor(address);
    if (file.empty()) {
      plain_->ShowMessage(address, L"The cache holds no copy of " + address + L".");
      return;
    }
    std::string bytes;
    std::wstring why;
    if (!ReadLocalPage(file, bytes, why)) {
      plain_->ShowMessage(address, L"The cached copy of " + address + L" could not be read: " + why + L".");
      return;
    }
    plain_->ShowPage(address, ui::DecodePageBytes(bytes));
  }

  HWND container_ = nullptr;
  std::unique_ptr<ui::IBrowserEngine> engine_;
  std::unique_ptr<ui::PlainPageView> plain_;
};
}  // namespace

std::unique_ptr<IPreviewBrowser> CreatePreviewBrowser(HWND container) {
  if (gFactory) return gFactory(container);
  return std::make_unique<SystemPreviewBrowser>(container);
}

void SetPreviewBrowserFactoryForTest(PreviewBrowserFactory factory) { gFactory = factory; }

}  // namespace ietools
