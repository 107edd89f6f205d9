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
  // The window the browser sits in (null when there is none).
  virtual HWND Window() const = 0;
  // Where the system's browser renders nothing, the text of the cached copy
  // shown in its place; empty otherwise.
  virtual std::wstring PlainText() const { return {}; }
};

// Creates the browser inside `container`, a child window of the form that the
// form places and sizes; the browser fills it and follows its size.
// When the system's browser cannot be created, the object does nothing.
std::unique_ptr<IPreviewBrowser> CreatePreviewBrowser(HWND container);

using PreviewBrowserFactory = std::unique_ptr<IPreviewBrowser> (*)(HWND container);
// Replaces what CreatePreviewBrowser makes; null restores the real browser.
void SetPreviewBrowserFactoryForTest(PreviewBrowserFactory factory);

}  // namespace ietools
