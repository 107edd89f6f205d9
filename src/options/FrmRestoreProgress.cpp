/*
 * Shows a restore's progress while it runs. The restore calls Start once, then Step before each
 * entry, and polls CancelPressed. Cancel only raises a flag, so the restore alone decides when to
 * stop.
 */
#include "options/FrmRestoreProgress.h"

#include <algorithm>

ui::FormSpec FrmRestoreProgress::Spec() {
  return {L"Restoring files", 6000, 1980, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME};
}

std::vector<ui::ControlDef> FrmRestoreProgress::Layout() {
  return {
      {&lblFile, L"lblFile", L"", 180, 150, 5640, 285, SS_PATHELLIPSIS},
      {&prgRestore, L"prgRestore", L"", 180, 510, 5640, 300},
      {&lblCounts, L"lblCounts", L"", 180, 900, 5640, 285},
      {&cmdCancel, L"cmdCancel", L"Cancel", 4650, 1380, 1170, 375, BS_DEFPUSHBUTTON},
  };
}

void FrmRestoreProgress::BindEvents() { cmdCancel.onClick.Bind<&FrmRestoreProgress::cmdCancel_Click>(this); }

void FrmRestoreProgress::Form_Load() {
  cancelPressed_ = false;
  CancelButton(&cmdCancel);
  cmdCancel.SetFocus();
}

void FrmRestoreProgress::Start(int total) {
  prgRestore.Min(0);
  // A total of 0 still gives a range of one: Start(0) sets Max to 1.
  prgRestore.Max(std::max(total, 1));
  prgRestore.Value(0);
}

// Clamped to Max, so Position(12) after Start(10) shows a full bar instead of a value past the
// range.
void FrmRestoreProgress::Position(int done) { prgRestore.Value(std::min(done, prgRestore.Max())); }

void FrmRestoreProgress::Step(int done, const std::wstring& counts, const std::wstring& file) {
  Position(done);
  lblCounts.Caption(counts);
  lblFile.Caption(file);
}

// The restore sees it before its next entry.
void FrmRestoreProgress::cmdCancel_Click() {
  cancelPressed_ = true;
  // Disabled so further presses do nothing; the flag stays set until the next Form_Load.
  cmdCancel.Enabled(false);
  lblCounts.Caption(L"Cancelling after this file...");
}
