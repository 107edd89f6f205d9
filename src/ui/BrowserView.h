#pragma once
// The embedded web browser: the system's WebBrowser control, in-place active in
// a small OLE site of our own inside a plain child window. What the view is
// asked to show goes through an engine interface, so a test (or a platform
// whose browser renders nothing) can put its own engine in place and see the
// requested pages and the back/forward history.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/Controls.h"

namespace ui {

class IBrowserEngine {
 public:
  virtual ~IBrowserEngine() = default;
  // False when the browser refused the request.
  virtual bool Navigate(const std::wstring& url) = 0;
  virtual bool GoBack() = 0;
  virtual bool GoForward() = 0;
  virtual void Refresh() {}
  // Offline: pages come only from the cache, never from the network.
  virtual void Offline(bool /*on*/) {}
};

// Makes the engine of a new view inside its container window.
using BrowserEngineFactory = std::function<std::unique_ptr<IBrowserEngine>(HWND container)>;
// Replaces the engine of every view created afterwards; empty: the real browser.
void SetBrowserEngineFactoryForTest(BrowserEngineFactory factory);
// The real one: the WebBrowser control, filling the container's client area
// and following its size (nullptr when it cannot be created).
std::unique_ptr<IBrowserEngine> CreateWebBrowserEngine(HWND container);

class BrowserView : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_STATICW; }
  DWORD BaseStyle() const override { return WS_CLIPCHILDREN | WS_TABSTOP; }
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }

  // Each returns false when there is no browser or it refused.
  bool Navigate(const std::wstring& url);
  bool GoBack();
  bool GoForward();
  // The last address the view was asked to navigate to.
  const std::wstring& LocationRequested() const { return requested_; }
  bool HasEngine() const { return engine_ != nullptr; }

 private:
  IBrowserEngine* Engine();
  std::unique_ptr<IBrowserEngine> engine_;
  bool engineTried_ = false;
  std::wstring requested_;
};

}  // namespace ui
