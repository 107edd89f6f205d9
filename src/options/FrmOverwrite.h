#pragma once
// The overwrite question of a restore: Yes, No or Cancel, with "Apply to All Files".
#include <cstdint>
#include <string>

#include "ui/Form.h"

class FrmOverwrite final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmOverwrite"; }

  ui::Label lblCaption;
  ui::Image imgIcon;
  ui::CheckBox chkAllFiles;
  ui::CommandButton cmdYes, cmdNo, cmdCancel;

  // Set before the window loads: the question shown.
  void TheCaption(const std::wstring& text) { caption_ = text; }
  const std::wstring& TheCaption() const { return caption_; }
  // 6 Yes, 7 No, 2 Cancel (also when the window was closed otherwise).
  int32_t Response() const { return response_; }
  bool ApplyToAll() const { return applyToAll_; }

  void cmdYes_Click();
  void cmdNo_Click();
  void cmdCancel_Click();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;

 private:
  std::wstring caption_;
  int32_t response_ = IDCANCEL;
  bool applyToAll_ = false;
};
