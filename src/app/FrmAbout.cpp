#include "app/FrmAbout.h"

#include "app/FrmUpdates.h"
#include "app/ProgramVersion.h"

void ShowAboutBox(ui::Form* owner) {
  FrmAbout about;
  about.Load(owner ? owner->hwnd() : nullptr);
  about.ShowModal(owner);
}

ui::FormSpec FrmAbout::Spec() { return {L"About...", 5400, 3120, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU}; }

std::vector<ui::ControlDef> FrmAbout::Layout() {
  return {
      {&Label1, L"Label1", L"Sweepora", 360, 240, 4680, 330},
      {&lblVersion, L"lblVersion", L"Version:", 360, 660, 900, 255},
      {&Label2, L"Label2", L"0.0.0", 1320, 660, 2400, 255},
      {&lblNotice, L"lblNotice",
       L"Copyright \x00A9 Quorvent. This program removes files and registry entries; "
       L"keep backups of what matters to you.",
       360, 1020, 4680, 720},
      {&lblCredits, L"lblCredits", L"Zip archives use the zlib compression library.", 360, 1800, 4680, 255},
      {&cmdCheckUpdates, L"cmdCheckUpdates", L"Check for &Updates...", 360, 2460, 2100, 375},
      {&OK, L"OK", L"&Close", 3720, 2460, 1320, 375, BS_DEFPUSHBUTTON},
  };
}

void FrmAbout::BindEvents() {
  OK.onClick.Bind<&FrmAbout::OK_Click>(this);
  cmdCheckUpdates.onClick.Bind<&FrmAbout::cmdCheckUpdates_Click>(this);
}

void FrmAbout::Form_Load() {
  Label1.Bold(true);
  Label2.Caption(ProgramVersionText());
  CenterOn(GetWindow(hwnd(), GW_OWNER));
}

void FrmAbout::OK_Click() { Unload(); }

// The Updates window runs its check on its own; the about box closes first so
// the two never wait on each other.
void FrmAbout::cmdCheckUpdates_Click() {
  HWND owner = GetWindow(hwnd(), GW_OWNER);
  Unload();
  ShowUpdatesWindow(owner);
}
