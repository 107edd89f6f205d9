#include "ui/PageContainer.h"

namespace ui {

void PageContainer::Pages(int count) {
  pages_.assign(count > 0 ? static_cast<size_t>(count) : 0, {});
  current_ = 0;
}

void PageContainer::AddToPage(int index, Control& control) {
  if (index < 0 || index >= PageCount()) return;
  pages_[index].push_back(&control);
  control.PageHidden(index != current_);
}

const std::vector<Control*>& PageContainer::PageControls(int index) const {
  static const std::vector<Control*> none;
  return index >= 0 && index < PageCount() ? pages_[index] : none;
}

void PageContainer::Tab(int index) {
  if (index < 0 || index >= PageCount()) return;
  current_ = index;
  // Hide first, then show, so no two pages ever stand on screen together. A
  // control keeps its own visibility: one hidden on its page stays hidden.
  for (int i = 0; i < PageCount(); ++i)
    if (i != index)
      for (Control* c : pages_[i]) c->PageHidden(true);
  for (Control* c : pages_[index]) c->PageHidden(false);
}

}  // namespace ui
