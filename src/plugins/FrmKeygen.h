#pragma once
// "Generate keys": adds a run of registry entries whose subkey or value name
// ends in a number. The editor hands over its registry inputs and takes back the
// generated entries; the two windows never touch each other's controls.
#include <vector>

#include "plugins/PluginControls.h"
#include "plugins/PluginEditing.h"
#include "ui/Form.h"

class FrmKeygen final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmKeygen"; }

  // Set by the editor before showing the window.
  bool KeygenForSubkeys = true;
  plugins::RegistryInput Inputs;
  // The entries made by Generate, for the editor to append.
  std::vector<plugins::RegistryEntry> Generated;

  ui::Label lblExplanation, lblAppendTo, lblKeyValue, lblFrom, lblTo;
  plugins::ComboBox cmbFrom, cmbTo, cmbPad;
  ui::CheckBox chkPad;
  ui::CommandButton cmdMake, cmdClose;

  void cmdMake_Click();
  void cmdClose_Click() { Unload(); }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
};

FrmKeygen& frmKeygen();
