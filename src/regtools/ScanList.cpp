/*
 * Keeps findings in a vector in the order found and links each list row to its record through the
 * row's data, which holds the record's index, so RecordOf resolves a row wherever sorting has
 * moved it. Entries whose deletion failed are remembered by Identity in a set that Clear leaves
 * alone, so a later scan that rebuilds the records paints the same entries red and unticked again.
 */
#include "regtools/ScanList.h"

namespace regtools {

// Example: root, "Software\Run", Kind::Key and an empty value name give "<handle
// number>|Software\Run|1". The key path is compared as written, so a different letter case gives a
// different identity.
std::wstring Finding::Identity() const {
  std::wstring id = std::to_wstring(reinterpret_cast<uintptr_t>(root));
  id += L'|';
  id += keyPath;
  id += L'|';
  id += static_cast<wchar_t>(L'0' + static_cast<int>(kind));
  id += valueName;
  return id;
}

size_t ScanList::Add(Finding finding) {
  records_.push_back(std::move(finding));
  return records_.size() - 1;
}

int ScanList::OrphanCount() const {
  int n = 0;
  for (const Finding& f : records_) n += f.orphan;
  return n;
}

int ScanList::AppendRow(ui::ListView& view, size_t index, int icon) const {
  const Finding& f = records_[index];
  int row = view.ListItems.Add(f.columns.empty() ? std::wstring() : f.columns[0]);
  // A negative row means the list did not add the item; it is passed back unchanged, and no data
  // is set on it.
  if (row < 0) return row;
  for (size_t c = 1; c < f.columns.size(); ++c) view.SubItem(row, static_cast<int>(c), f.columns[c]);
  view.Data(row, static_cast<LPARAM>(index));
  if (icon >= 0) view.Icon(row, icon);
  if (f.tick) view.Checked(row, true);
  return row;
}

void ScanList::Show(ui::ListView& view, bool orphansOnTop, int orphanIcon, int presentIcon) const {
  view.BeginUpdate();
  auto icon = [&](const Finding& f) { return f.orphan ? orphanIcon : presentIcon; };
  if (orphansOnTop) {
    // `i-- > 0` walks from the last record to the first, so orphans appear newest first.
    for (size_t i = records_.size(); i-- > 0;)
      if (records_[i].orphan) AppendRow(view, i, icon(records_[i]));
    for (size_t i = 0; i < records_.size(); ++i)
      if (!records_[i].orphan) AppendRow(view, i, icon(records_[i]));
  } else {
    for (size_t i = 0; i < records_.size(); ++i) AppendRow(view, i, icon(records_[i]));
  }
  ApplyFailedMarks(view);
  view.EndUpdate();
}

const Finding* ScanList::RecordOf(const ui::ListView& view, int row) const {
  // A row outside the list, or one whose stored index lies past the current records, yields
  // nullptr rather than another row's entry.
  if (row < 0 || row >= view.ListItems.Count()) return nullptr;
  auto index = static_cast<size_t>(view.Data(row));
  return index < records_.size() ? &records_[index] : nullptr;
}

void ScanList::MarkFailed(ui::ListView& view, int row) {
  view.Checked(row, false);
  view.ForeColor(row, kFailedColor);
  if (const Finding* f = RecordOf(view, row)) failed_.insert(f->Identity());
}

void ScanList::ApplyFailedMarks(ui::ListView& view) const {
  if (failed_.empty()) return;
  for (int row = 0; row < view.ListItems.Count(); ++row) {
    const Finding* f = RecordOf(view, row);
    if (f && failed_.count(f->Identity())) {
      view.Checked(row, false);
      view.ForeColor(row, kFailedColor);
    }
  }
}

}  // namespace regtools
