#pragma once
// The input box: a prompt, one line of text, OK and Cancel. The real UI host
// shows it modally, centred on the window that asked; Enter is OK and Esc
// Cancel, Tab walks the text box and the two buttons.
#include <string>

#include "ui/Form.h"

namespace ui {

class InputDialog final : public Form {
 public:
  const wchar_t* FormName() const override { return L"InputDialog"; }

  Label lblPrompt;
  TextBox txtAnswer;
  CommandButton cmdOK, cmdCancel;

  // Set before the dialog is loaded.
  std::wstring title, prompt, preset;
  // After it has closed: OK was chosen, and the text it held then.
  bool accepted = false;
  std::wstring answer;

  void cmdOK_Click();
  void cmdCancel_Click() { Unload(); }

 protected:
  FormSpec Spec() override;
  std::vector<ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
};

}  // namespace ui
