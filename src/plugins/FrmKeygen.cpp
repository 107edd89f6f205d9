/*
 * Builds the "Generate keys" window, a modal helper of the plugin editor. Before showing it, the
 * caller sets KeygenForSubkeys and Inputs and clears Generated. Generate reads the range and
 * padding choices, combines them with those inputs and asks plugins::GenerateRegistryEntries for
 * the entries. A refusal is shown and leaves the window open. On success the entries are appended
 * to Generated and the window unloads, so the caller reads Generated after ShowModal returns.
 */
#include "plugins/FrmKeygen.h"

#include "ui/UiHost.h"

// One shared instance, made on first use.
FrmKeygen& frmKeygen() { return ui::FormInstance<FrmKeygen>::Get(); }

ui::FormSpec FrmKeygen::Spec() { return {L"Generate keys", 5400, 3600, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU}; }

std::vector<ui::ControlDef> FrmKeygen::Layout() {
  return {
      {&lblExplanation, L"lblExplanation",
       L"This option allows you to generate keys or values with numbers attached eg: Software\\MyProg\\OpenFile01,  "
       L"Software\\MyProg\\OpenFile01 etc.    Number can range from 0 to 255 and be zero padded",
       120, 120, 5160, 900},
      {&lblAppendTo, L"lblAppendTo", L"Append numbers to:", 120, 1140, 1800, 255},
      {&lblKeyValue, L"lblKeyValue", L"", 1980, 1140, 3300, 255},
      {&lblFrom, L"lblFrom", L"Generate numbers from", 120, 1560, 2160, 255},
      {&cmbFrom, L"cmbFrom", L"", 2340, 1500, 900, 2400},
      {&lblTo, L"lblTo", L"to", 3360, 1560, 300, 255},
      {&cmbTo, L"cmbTo", L"", 3720, 1500, 900, 2400},
      {&chkPad, L"chkPad", L"Pad with leading zeros", 120, 2040, 2400, 285},
      {&cmbPad, L"cmbPad", L"", 2580, 2000, 700, 1200},
      {&cmdMake, L"cmdMake", L"&Generate", 2760, 3000, 1215, 375},
      {&cmdClose, L"cmdClose", L"&Close", 4065, 3000, 1215, 375},
  };
}

void FrmKeygen::BindEvents() {
  cmdMake.onClick.Bind<&FrmKeygen::cmdMake_Click>(this);
  cmdClose.onClick.Bind<&FrmKeygen::cmdClose_Click>(this);
  DefaultButton(&cmdMake);
  CancelButton(&cmdClose);
}

void FrmKeygen::Form_Load() {
  // Item n holds the number n, so a list index is the number itself.
  for (int n = 0; n <= 255; ++n) {
    cmbFrom.AddItem(std::to_wstring(n));
    cmbTo.AddItem(std::to_wstring(n));
  }
  cmbFrom.ListIndex(0);
  cmbTo.ListIndex(0);
  // The padding choice offers one or two zeros.
  cmbPad.AddItem(L"1");
  cmbPad.AddItem(L"2");
  cmbPad.ListIndex(0);
}

void FrmKeygen::cmdMake_Click() {
  plugins::KeygenInput in;
  in.registry = Inputs;
  in.forSubkeys = KeygenForSubkeys;
  // Reading the index works only because the items are 0 to 255 in order; From 3, To 7 gives from
  // = 3, to = 7.
  in.from = cmbFrom.ListIndex();
  in.to = cmbTo.ListIndex();
  in.pad = chkPad.Value() == 1;
  // Any text but "1" counts as 2.
  in.padZeros = cmbPad.Text() == L"1" ? 1 : 2;
  std::vector<plugins::RegistryEntry> made;
  std::wstring refusal = plugins::GenerateRegistryEntries(in, made);
  if (!refusal.empty()) {
    ui::Host().MsgBox(hwnd(), refusal, ui::kAppTitle, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Generated is appended to, not replaced, which is why the caller clears it before showing the
  // window.
  Generated.insert(Generated.end(), made.begin(), made.end());
  // The window unloads only after a successful generation; a refusal returned above keeps it open
  // for another try.
  Unload();
}
