#pragma once
// A tab control whose pages are sets of the form's own controls: choosing a tab
// shows the controls of its page and hides those of every other page. The
// controls stay children of the form (so the form's one control table and its
// handlers work as everywhere else); the strip only decides what shows.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/Controls.h"

namespace ui {

class TabStrip : public Control {
 public:
  const wchar_t* WindowClass() const override { return WC_TABCONTROLW; }
  DWORD BaseStyle() const override { return WS_TABSTOP | TCS_TABS; }
  void AfterCreate() override;
  bool OnNotify(NMHDR* header, LRESULT& result) override;

  // Appends a tab with this caption; returns its index (-1 without a window).
  int AddTab(const std::wstring& caption);
  int TabCount() const { return static_cast<int>(pages_.size()); }
  std::wstring TabCaption(int index) const;
  // Puts a control on a page. A control on no page is always shown.
  void AddToPage(int index, Control& control);
  const std::vector<Control*>& PageControls(int index) const;

  // The chosen tab; setting it shows that page (never raises onChange).
  int Tab() const { return current_; }
  void Tab(int index);

  // Ctrl+Tab and Ctrl+Shift+Tab: the next (or previous) tab, round the end,
  // chosen as by the user (onChange is raised). A focus left on a page that
  // went away moves to the strip.
  void Step(bool previous);

  // Keeps the strip behind the controls of its pages.
  void SendToBack();

  // The user chose another tab (by mouse or keyboard).
  Event<> onChange;

  // The background of the strip's pages, as the strip paints it (a themed page
  // is not the dialog colour), for the static controls and boxes on them; sets
  // it as the DC's back colour. Null without a window.
  HBRUSH PageBrush(HDC dc);
  ~TabStrip() override;

 private:
  HBRUSH pageBrush_ = nullptr;
  COLORREF pageColor_ = CLR_INVALID;
  void ShowPage(int index);
  std::vector<std::vector<Control*>> pages_;
  int current_ = -1;
};

}  // namespace ui
