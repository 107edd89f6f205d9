#pragma once
// The detailed log: the summary's log text with a one-line totals summary, and
// Save As to a text file of the user's choice.
#include "ui/Form.h"

class FrmLogDetails final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmLogDetails"; }

  ui::Label lblHeading;  // heading
  ui::MultiLineTextBox txtLog;
  ui::Label lblStatus;  // totals line
  ui::CommandButton cmdSave, cmdClose;

  void cmdSave_Click();
  void cmdClose_Click();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
};
