#pragma once
// A page area without tab headers: a coloured block behind several sets of the
// form's own controls, of which one set shows at a time. The page is chosen only
// from code (the form's own page buttons); the controls stay children of the
// form, so its one control table and its handlers work as everywhere else.
#include <vector>

#include "ui/Controls.h"

namespace ui {

class PageContainer : public Image {
 public:
  // Makes `count` empty pages; page 0 is the chosen one.
  void Pages(int count);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Puts a control on a page: it shows only while that page is chosen, and
  // then only when its own Visible flag is set.
  void AddToPage(int index, Control& control);
  const std::vector<Control*>& PageControls(int index) const;
  // The chosen page; setting it shows that page's controls and hides the others'.
  int Tab() const { return current_; }
  void Tab(int index);

 private:
  std::vector<std::vector<Control*>> pages_;
  int current_ = 0;
};

}  // namespace ui
