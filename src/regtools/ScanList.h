#pragma once
// The list model the five registry scanners share: what each scan found, why
// it is an orphan, whether it starts ticked, and how to delete it. Every row
// of the window's list names its record through the row's data, so sorting
// or removing rows can never make a row act on another row's entry.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "ui/ListView.h"

namespace regtools {

struct Finding {
  enum class Kind { Value, Key, KeyTree };
  std::vector<std::wstring> columns;  // row text first
  bool orphan = false;                // its target is definitely missing
  bool tick = false;                  // starts ticked (an orphan not on a removable or network drive)
  HKEY root = nullptr;
  std::wstring keyPath;               // the key holding the entry, in the view where it was found
  std::wstring valueName;             // Kind::Value: the value's name
  Kind kind = Kind::Value;
  std::wstring file;                  // the file a "delete the file also" would delete; empty: none

  // Root, key and value: the same entry in a later scan has the same identity.
  std::wstring Identity() const;
};

class ScanList {
 public:
  static constexpr COLORREF kFailedColor = RGB(255, 0, 0);

  void Clear() { records_.clear(); }
  // Records a finding in the order found; returns its record number.
  size_t Add(Finding finding);
  size_t Size() const { return records_.size(); }
  int OrphanCount() const;
  const Finding& Record(size_t index) const { return records_[index]; }

  // Fills the (emptied) list with every record: orphans on top in reverse
  // order of finding, then the others in order found; or all in order found.
  // Icons: orphanIcon / presentIcon (image indexes), or none when negative.
  void Show(ui::ListView& view, bool orphansOnTop, int orphanIcon, int presentIcon) const;
  // Appends one record's row (for lists that grow while the scan runs).
  int AppendRow(ui::ListView& view, size_t index, int icon = -1) const;

  // The record behind a row, or nullptr.
  const Finding* RecordOf(const ui::ListView& view, int row) const;

  // Rows whose entry could not be deleted: red and unticked, now and in the
  // next scan of the same window.
  void MarkFailed(ui::ListView& view, int row);
  void ApplyFailedMarks(ui::ListView& view) const;
  void ForgetFailed() { failed_.clear(); }

 private:
  std::vector<Finding> records_;
  std::set<std::wstring> failed_;
};

}  // namespace regtools
