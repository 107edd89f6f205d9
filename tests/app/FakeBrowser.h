#pragma once
// A browser engine that renders nothing and keeps a history of its own, so a
// test sees what a view was asked to show and where back and forward lead.
#include <memory>
#include <string>
#include <vector>

#include "ui/BrowserView.h"

namespace app_tests {

class FakeBrowser final : public ui::IBrowserEngine {
 public:
  // Every navigation of every fake browser, in order.
  static std::vector<std::wstring>& Navigations() {
    static std::vector<std::wstring> all;
    return all;
  }
  // The page each fake shows now, most recent fake last.
  static FakeBrowser*& Last() {
    static FakeBrowser* last = nullptr;
    return last;
  }
  // Makes every new view use a fake.
  static void Install() {
    Navigations().clear();
    Last() = nullptr;
    ui::SetBrowserEngineFactoryForTest([](HWND) {
      auto f = std::make_unique<FakeBrowser>();
      Last() = f.get();
      return f;
    });
  }
  static void Uninstall() {
    ui::SetBrowserEngineFactoryForTest(nullptr);
    Last() = nullptr;
  }
  ~FakeBrowser() override {
    if (Last() == this) Last() = nullptr;
  }

  bool Navigate(const std::wstring& url) override {
    Navigations().push_back(url);
    history_.resize(at_ + 1);
    history_.push_back(url);
    at_ = static_cast<int>(history_.size()) - 1;
    return true;
  }
  bool GoBack() override {
    if (at_ <= 0) return false;
    --at_;
    return true;
  }
  bool GoForward() override {
    if (at_ + 1 >= static_cast<int>(history_.size())) return false;
    ++at_;
    return true;
  }
  std::wstring Current() const { return at_ >= 0 ? history_[at_] : std::wstring(); }

 private:
  std::vector<std::wstring> history_;
  int at_ = -1;
};

}  // namespace app_tests
