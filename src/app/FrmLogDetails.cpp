#include "app/FrmLogDetails.h"

#include <algorithm>

#include "app/FrmLog.h"
#include "common/TextFile.h"
#include "ui/UiHost.h"

ui::FormSpec FrmLogDetails::Spec() { return {L"Detailed Log", 7800, 6300, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU}; }

std::vector<ui::ControlDef> FrmLogDetails::Layout() {
  return {
      {&lblHeading, L"lblHeading", L"Detailed Log", 240, 180, 7320, 300},
      {&txtLog, L"txtLog", L"", 240, 600, 7320, 4620},
      {&lblStatus, L"lblStatus", L"", 240, 5340, 7320, 255},
      {&cmdSave, L"cmdSave", L"&Save As...", 4680, 5760, 1350, 375},
      {&cmdClose, L"cmdClose", L"&Close", 6210, 5760, 1350, 375},
  };
}

void FrmLogDetails::BindEvents() {
  cmdSave.onClick.Bind<&FrmLogDetails::cmdSave_Click>(this);
  cmdClose.onClick.Bind<&FrmLogDetails::cmdClose_Click>(this);
}

// Reads the summary once, as it stands now; later changes to it do not show here.
void FrmLogDetails::Form_Load() {
  lblHeading.Bold(true);
  FrmLog& summary = frmLog();
  txtLog.Text(summary.txtLog.Text());
  lblStatus.Caption(L"Files Deleted: " + summary.lblFilesDeleted.Caption() + L", Space Gained: " +
                    summary.lblSpaceGained.Caption());
}

// Nothing is ever reported here: a cancelled dialog writes nothing, and a file
// that cannot be written is left as far as it got.
void FrmLogDetails::cmdSave_Click() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.overwritePrompt = true;
  if (!ui::Host().SaveFileDialog(request)) return;
  WriteAnsiFile(request.fileName, txtLog.Text() + L"\r\n");
}

void FrmLogDetails::cmdClose_Click() { Unload(); }
