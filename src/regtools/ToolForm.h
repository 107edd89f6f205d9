#pragma once
// What the registry tool windows share as windows: they open modeless and
// unowned (windows of their own, beside the main window), centred over the
// window that asked for them, and lay their controls out again when the user
// resizes them.
#include <windows.h>

#include <string>

#include "ui/Form.h"

namespace regtools {

// A name holding a NUL cannot be read as itself (it would name another key or
// value), so the registry layer passes it over. How many it passed over since
// the last call; call once before a load to forget earlier work's.
size_t TakeSkippedNames();
// `status`, and how many names were skipped as unreadable when there were any.
std::wstring WithSkippedNames(const std::wstring& status, size_t skipped);

class ToolForm : public ui::Form {
 public:
  // Centre over `over`, show and bring to the front.
  void ShowOver(HWND over);

 protected:
  // Lays the controls out for a client area of this size (twips).
  virtual void Arrange(int width, int height) {}
  // The smallest client area the layout still fits (twips).
  virtual SIZE MinimumSize() { return {0, 0}; }
  // Call from Form_Load: hooks sizing and lays the controls out once.
  void InstallResize();

 private:
  // Sits in front of the form's own window procedure. Not a comctl32
  // subclass: that looks up a window property for every message, a round trip
  // to the window server under Wine, and a list view sends its window several
  // notices per row.
  static LRESULT CALLBACK SizeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

// The program-wide instance of a tool window: an open one only comes to the
// front, a closed one is created afresh.
template <class F>
F& OpenToolWindow(HWND over) {
  const bool existed = ui::FormInstance<F>::Exists();
  F& form = ui::FormInstance<F>::Get();
  if (existed) {
    if (IsIconic(form.hwnd())) ShowWindow(form.hwnd(), SW_RESTORE);
    SetForegroundWindow(form.hwnd());
  } else {
    form.ShowOver(over);
  }
  return form;
}

// The dialogs: modal over `owner`, centred on it.
void ShowDialogOver(ui::Form& dialog, ui::Form& owner);

}  // namespace regtools
