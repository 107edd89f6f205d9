/*
 * Lists the files a restore left out, one row each with its reason, taken from Failures, which the
 * caller fills before the window loads.
 */
#include "options/FrmRestoreFailures.h"

ui::FormSpec FrmRestoreFailures::Spec() {
  return {L"Files not restored", 9000, 4800, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME};
}

std::vector<ui::ControlDef> FrmRestoreFailures::Layout() {
  return {
      {&lvwFailures, L"lvwFailures", L"", 120, 120, 8760, 4020},
      {&cmdClose, L"cmdClose", L"Close", 7710, 4290, 1170, 375, BS_DEFPUSHBUTTON},
  };
}

void FrmRestoreFailures::BindEvents() { cmdClose.onClick.Bind<&FrmRestoreFailures::cmdClose_Click>(this); }

void FrmRestoreFailures::Form_Load() {
  lvwFailures.CheckBoxes(false);
  lvwFailures.AddColumn(L"File", 4800);
  lvwFailures.AddColumn(L"Reason", 3700);
  lvwFailures.BeginUpdate();
  for (const RestoreFailure& f : Failures) {
    int row = lvwFailures.ListItems.Add(f.file);
    // A negative row means the item was not added, so the loop stops rather than set a sub-item on
    // a missing row.
    if (row < 0) break;
    lvwFailures.SubItem(row, 1, f.reason);
  }
  lvwFailures.EndUpdate();
  // Enter and Esc both press Close.
  DefaultButton(&cmdClose);
  CancelButton(&cmdClose);
  lvwFailures.SetFocus();
}
