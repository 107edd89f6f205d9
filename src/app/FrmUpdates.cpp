/*
 * Keeps a single FrmUpdates through ui::FormInstance and lays the Updates panel's controls above a
 * Close button. It binds the panel's events and turns dialog keys on for the panel's web page;
 * Unload turns them off and cancels the panel.
 */
#include "app/FrmUpdates.h"

#include "app/DialogKeys.h"
#include "app/FormPlacement.h"

FrmUpdates& ShowUpdatesWindow(HWND over) {
  bool existed = ui::FormInstance<FrmUpdates>::Exists();
  FrmUpdates& f = ui::FormInstance<FrmUpdates>::Get();
  // Centred only when first created, so a window the user has moved keeps its place when shown
  // again.
  if (!existed) CenterWindowOver(f.hwnd(), over);
  f.Show();
  f.page.Open();
  return f;
}
bool frmUpdatesExists() { return ui::FormInstance<FrmUpdates>::Exists(); }
void ReleaseFrmUpdates() { ui::FormInstance<FrmUpdates>::Release(); }

ui::FormSpec FrmUpdates::Spec() { return {L"Updates", 7320, 5640, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX}; }

std::vector<ui::ControlDef> FrmUpdates::Layout() {
  std::vector<ui::ControlDef> d = page.Controls(240, 180);
  d.push_back({&cmdClose, L"cmdClose", L"&Close", 240, 4800, 1320, 375});
  return d;
}

void FrmUpdates::BindEvents() {
  page.Bind(*this);
  cmdClose.onClick.Bind<&FrmUpdates::cmdClose_Click>(this);
}

void FrmUpdates::Form_Load() { EnableDialogKeys(hwnd(), page.webUpdatePage.hwnd()); }
void FrmUpdates::Form_Unload() {
  DisableDialogKeys(hwnd());
  page.Cancel();
}
void FrmUpdates::cmdClose_Click() { Unload(); }
