#pragma once
// The about box: product name, version and a notice.
#include "ui/Form.h"

class FrmAbout final : public ui::Form {
 public:
  ~FrmAbout() override { Discard(); }
  const wchar_t* FormName() const override { return L"FrmAbout"; }

  ui::Label lblProductName;
  ui::Label lblVersion, lblVersionNumber;  // "Version:" and the version
  ui::Label lblNotice, lblCredits;
  ui::CommandButton OK;

  void OK_Click();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
};

// Shows the about box modally, owned by the given window's form (may be null).
void ShowAboutBox(ui::Form* owner);
