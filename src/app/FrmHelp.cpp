#include "app/FrmHelp.h"

#include "app/DialogKeys.h"
#include "app/FrmMain.h"
#include "common/AppEnv.h"
#include "common/TextFile.h"

FrmHelp& frmHelp() { return ui::FormInstance<FrmHelp>::Get(); }
bool frmHelpExists() { return ui::FormInstance<FrmHelp>::Exists(); }
void ReleaseFrmHelp() { ui::FormInstance<FrmHelp>::Release(); }

std::wstring HelpStartPage() { return AppPath() + L"\\Help\\help.htm"; }

ui::FormSpec FrmHelp::Spec() { return {L"Help Center", 9600, 7560, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX}; }

std::vector<ui::ControlDef> FrmHelp::Layout() {
  return {
      {&lblHeading, L"lblHeading", L"Help Center", 240, 180, 6000, 300},
      {&cmdGoBack, L"cmdGoBack", L"<<", 6960, 120, 600, 375},
      {&cmdGoForward, L"cmdGoForward", L">>", 7620, 120, 600, 375},
      {&cmdClose, L"cmdClose", L"&Close", 8340, 120, 1020, 375},
      {&webHelp, L"webHelp", L"", 240, 660, 9120, 6660},
  };
}

void FrmHelp::BindEvents() {
  cmdGoBack.onClick.Bind<&FrmHelp::cmdGoBack_Click>(this);
  cmdGoForward.onClick.Bind<&FrmHelp::cmdGoForward_Click>(this);
  cmdClose.onClick.Bind<&FrmHelp::cmdClose_Click>(this);
  CancelButton(&cmdClose);
}

// A missing help file is not looked for first: the browser shows its own page.
// Where the browser renders nothing, the pages' text is shown instead, and the
// window's keys reach the text as they reach any other control.
void FrmHelp::Form_Load() {
  lblHeading.Bold(true);
  CenterOn(frmMainExists() ? frmMain().hwnd() : nullptr);
  webHelp.SetPageSource(&ReadLocalPage);
  EnableDialogKeys(hwnd(), webHelp.RendersPages() ? webHelp.hwnd() : nullptr);
  webHelp.Navigate(HelpStartPage());
}

void FrmHelp::Form_Unload() { DisableDialogKeys(hwnd()); }

// With nothing to go back or forward to the browser refuses; that is not worth a word.
void FrmHelp::cmdGoBack_Click() { webHelp.GoBack(); }
void FrmHelp::cmdGoForward_Click() { webHelp.GoForward(); }
void FrmHelp::cmdClose_Click() { Unload(); }
