/*
 * The about box is a modal form whose single Close button also answers Enter and Esc. Its version
 * label is filled from ProgramVersionText when the form loads.
 */
#include "app/FrmAbout.h"

#include "app/ProgramVersion.h"

void ShowAboutBox(ui::Form* owner) {
  FrmAbout about;
  about.Load(owner ? owner->hwnd() : nullptr);
  about.ShowModal(owner);
}

ui::FormSpec FrmAbout::Spec() { return {L"About...", 5400, 3120, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU}; }

std::vector<ui::ControlDef> FrmAbout::Layout() {
  return {
      {&lblProductName, L"lblProductName", L"Sweepora", 360, 240, 4680, 330},
      {&lblVersion, L"lblVersion", L"Version:", 360, 660, 900, 255},
      {&lblVersionNumber, L"lblVersionNumber", L"0.0.0", 1320, 660, 2400, 255},
      {&lblNotice, L"lblNotice",
       L"Copyright \x00A9 Quorvent. This program removes files and registry entries; "
       L"keep backups of what matters to you.",
       360, 1020, 4680, 720},
      {&lblCredits, L"lblCredits", L"Zip archives use the zlib compression library.", 360, 1800, 4680, 255},
      {&OK, L"OK", L"&Close", 3720, 2460, 1320, 375, BS_DEFPUSHBUTTON},
  };
}

void FrmAbout::BindEvents() {
  OK.onClick.Bind<&FrmAbout::OK_Click>(this);
  // The same button is both the default and the cancel button, so Enter and Esc both unload the
  // form.
  DefaultButton(&OK);
  CancelButton(&OK);
}

void FrmAbout::Form_Load() {
  lblProductName.Bold(true);
  // The version text replaces the 0.0.0 placeholder set in the layout.
  lblVersionNumber.Caption(ProgramVersionText());
}

void FrmAbout::OK_Click() { Unload(); }
