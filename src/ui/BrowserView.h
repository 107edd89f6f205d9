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
#include <vector>

#include "ui/Controls.h"

namespace ui {

class PlainPageView;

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
// and following its size. nullptr when it cannot be created, and when the
// system has no HTML engine it may use (none installed, or switched off): the
// control would then be made but render nothing.
std::unique_ptr<IBrowserEngine> CreateWebBrowserEngine(HWND container);

// Reads the page at a local address for the plain view: its bytes, or false
// with the reason in words.
using PageSource = std::function<bool(const std::wstring& address, std::string& bytes, std::wstring& why)>;

class BrowserView : public Control {
 public:
  BrowserView();
  ~BrowserView() override;
  const wchar_t* WindowClass() const override { return WC_STATICW; }
  DWORD BaseStyle() const override { return WS_CLIPCHILDREN | WS_TABSTOP; }
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }

  // Each returns false when there is no browser or it refused. Where the
  // system's browser renders nothing, the view shows the page's text instead
  // (read through the page source) and keeps a history of its own.
  bool Navigate(const std::wstring& url);
  bool GoBack();
  bool GoForward();
  // The last address the view was asked to navigate to.
  const std::wstring& LocationRequested() const { return requested_; }
  bool HasEngine() const { return engine_ != nullptr; }

  // Where the plain view reads local pages from (nothing is read without one).
  void SetPageSource(PageSource source) { source_ = std::move(source); }
  // True when the browser shows the pages; false when the plain view does.
  bool RendersPages();
  // A page whose body the caller already fetched: the browser navigates to the
  // address, the plain view shows the body's text (nothing in it is run).
  bool ShowFetched(const std::wstring& url, const std::string& body);
  // The plain view's text; empty while the browser shows the pages.
  std::wstring PlainText() const;
  // The plain view's edit control (null while the browser shows the pages).
  HWND PlainWindow() const;

 private:
  struct PlainEntry {
    std::wstring address;
    std::string body;  // for a fetched page; local pages are read again
    bool fetched = false;
  };
  IBrowserEngine* Engine();
  void ShowPlain(const PlainEntry& entry);
  void Follow(const std::wstring& target);
  std::unique_ptr<IBrowserEngine> engine_;
  bool engineTried_ = false;
  std::wstring requested_;
  PageSource source_;
  std::unique_ptr<PlainPageView> plain_;
  std::vector<PlainEntry> history_;
  int at_ = -1;
};

}  // namespace ui
