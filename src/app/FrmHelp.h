#pragma once
// The help viewer: the program's help pages (HTML files in the Help subfolder
// of the program folder) in the embedded browser, with back, forward and close.
#include "ui/BrowserView.h"
#include "ui/Form.h"

class FrmHelp final : public ui::Form {
 public:
  ~FrmHelp() override { Discard(); }
  const wchar_t* FormName() const override { return L"FrmHelp"; }

  ui::Label lblHeading;  // heading
  ui::BrowserView webHelp;
  ui::CommandButton cmdGoBack, cmdGoForward, cmdClose;

  void cmdGoBack_Click();
  void cmdGoForward_Click();
  void cmdClose_Click();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
  void Form_Unload() override;
};

// The program's single help window, created on first use.
FrmHelp& frmHelp();
bool frmHelpExists();
void ReleaseFrmHelp();
// Where the help starts: the program folder's "Help\help.htm".
std::wstring HelpStartPage();
