/*
 * Asks whether one restored file may overwrite an existing one. The caller sets the caption before
 * the window loads, then reads Response and ApplyToAll after it unloads. Form_Load resets both, so
 * each showing starts as Cancel without apply-to-all.
 */
#include "options/FrmOverwrite.h"

ui::FormSpec FrmOverwrite::Spec() {
  return {L"Overwrite Confirmation", 5400, 1980, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME};
}

std::vector<ui::ControlDef> FrmOverwrite::Layout() {
  return {
      {&imgIcon, L"imgIcon", L"", 180, 180, 480, 480, SS_ICON},
      {&lblCaption, L"lblCaption", L"", 840, 180, 4380, 780},
      {&chkAllFiles, L"chkAllFiles", L"&Apply to All Files", 840, 1020, 4380, 300},
      {&cmdYes, L"cmdYes", L"&Yes", 1440, 1440, 1170, 375, BS_DEFPUSHBUTTON},
      {&cmdNo, L"cmdNo", L"&No", 2730, 1440, 1170, 375},
      {&cmdCancel, L"cmdCancel", L"Cancel", 4020, 1440, 1170, 375},
  };
}

void FrmOverwrite::BindEvents() {
  cmdYes.onClick.Bind<&FrmOverwrite::cmdYes_Click>(this);
  cmdNo.onClick.Bind<&FrmOverwrite::cmdNo_Click>(this);
  cmdCancel.onClick.Bind<&FrmOverwrite::cmdCancel_Click>(this);
  // Enter answers Yes (or the focused button), Esc answers Cancel.
  DefaultButton(&cmdYes);
  CancelButton(&cmdCancel);
}

void FrmOverwrite::Form_Load() {
  // Starting at IDCANCEL makes any close other than Yes or No report Cancel; cmdCancel_Click sets
  // no response of its own and relies on this.
  response_ = IDCANCEL;
  applyToAll_ = false;
  lblCaption.Caption(caption_);
  if (imgIcon.hwnd())
    SendMessageW(imgIcon.hwnd(), STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_QUESTION)), 0);
  cmdYes.SetFocus();
}

void FrmOverwrite::cmdYes_Click() {
  response_ = IDYES;
  // Only a check-box value of 1 counts; 0 or a grayed 2 read as false.
  applyToAll_ = chkAllFiles.Value() == 1;
  Unload();
}

void FrmOverwrite::cmdNo_Click() {
  response_ = IDNO;
  applyToAll_ = chkAllFiles.Value() == 1;
  Unload();
}

// Cancel means: no to this file and to every later one of this restore.
void FrmOverwrite::cmdCancel_Click() {
  // response_ keeps the IDCANCEL that Form_Load set, and the check box is not consulted.
  applyToAll_ = true;
  Unload();
}
