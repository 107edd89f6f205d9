#pragma once
// The files a restore did not put back, each with its reason, when there are
// more than its closing message can hold.
#include <vector>

#include "options/CUnZip.h"
#include "ui/Form.h"
#include "ui/ListView.h"

class FrmRestoreFailures final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmRestoreFailures"; }

  // Set before the window loads.
  std::vector<RestoreFailure> Failures;

  ui::ListView lvwFailures;
  ui::CommandButton cmdClose;

  void cmdClose_Click() { Unload(); }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
};
