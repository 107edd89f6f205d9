#pragma once
// The frame every category cleaner of the main window runs in: the step starts
// with the marker beside the category's box (and, for most cleaners, the
// category counters from 0) and ends in one of three ways: done, with the
// category's line in the cleanup log; failed, with an error message and no
// line; or stopped, with the stop text in the status line.
#include <string>

#include "ui/Controls.h"

class FrmMain;

class CategoryStep {
 public:
  enum Counters { kResetCounters, kKeepCounters };

  // Starts the step beside `box`; kResetCounters sets the category's file and
  // byte counters to 0 first thing.
  CategoryStep(FrmMain& main, ui::CheckBox& box, Counters counters = kResetCounters);

  // The category is done: the step ends (the last-cleaned time is saved), then
  // the category's line in one of the log's three forms, or none.
  void Done();
  void DoneWithCounts(const std::wstring& label);  // the category counters
  void DoneWithCounts(const std::wstring& label, long long files, double bytes);
  void DoneCountOnly(const std::wstring& label, long long files);
  void DoneLabelOnly(const std::wstring& label);

  // The category failed: `message` followed by `description` in an error box;
  // no log line, and the step stays open for the run to go on from.
  void Fail(const std::wstring& message, const std::wstring& description);

  // A stop was seen inside the step: it ends with `text` in the status line.
  void Stop(const std::wstring& text = L"Aborted by user");

 private:
  FrmMain& main_;
};
