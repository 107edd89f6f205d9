#pragma once
// The cache viewer's preview: the system's embedded web browser behind a small
// interface, so a test can see what it was asked to show (some platforms,
// Wine among them, create the control but render nothing).
#include <windows.h>

#include <memory>
#include <string>

namespace ietools {

class IPreviewBrowser {
 public:
  virtual ~IPreviewBrowser() = default;
  virtual void Navigate(const std::wstring& address) = 0;
  virtual void Refresh() = 0;
  // Offline: pages come only from the cache, never from the network.
  virtual void Offline(bool on) = 0;
  // The browser's own window (null when there is none), for placing it.
  virtual HWND Window() const = 0;
};

// Creates the browser as a child of `parent` over `area` (client pixels).
// When the system's browser cannot be created, the object does nothing.
std::unique_ptr<IPreviewBrowser> CreatePreviewBrowser(HWND parent, const RECT& area);

using PreviewBrowserFactory = std::unique_ptr<IPreviewBrowser> (*)(HWND parent, const RECT& area);
// Replaces what CreatePreviewBrowser makes; null restores the real browser.
void SetPreviewBrowserFactoryForTest(PreviewBrowserFactory factory);

}  // namespace ietools
