/*
 * Builds the input box: a captioned popup whose prompt, text box and buttons are placed from the
 * size constants. Form_Load focuses the text box; OK stores its text in answer and sets accepted
 * before unloading.
 */
#include "ui/InputDialog.h"

namespace ui {
namespace {
constexpr int kWidth = 5400, kHeight = 1740, kButtonW = 1100, kButtonH = 375;
}

FormSpec InputDialog::Spec() { return {title, kWidth, kHeight, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME}; }

std::vector<ControlDef> InputDialog::Layout() {
  // Buttons sit 120 from the bottom and right edges and 120 apart: OK's left is 5400 - 2200 - 240
  // = 2960 and Cancel's is 4180, ending at 5280.
  return {
      {&lblPrompt, L"lblPrompt", prompt, 120, 120, kWidth - 240, 480},
      {&txtAnswer, L"txtAnswer", preset, 120, 720, kWidth - 240, 315},
      {&cmdOK, L"cmdOK", L"OK", kWidth - 2 * kButtonW - 240, kHeight - kButtonH - 120, kButtonW, kButtonH},
      {&cmdCancel, L"cmdCancel", L"Cancel", kWidth - kButtonW - 120, kHeight - kButtonH - 120, kButtonW, kButtonH},
  };
}

void InputDialog::BindEvents() {
  cmdOK.onClick.Bind<&InputDialog::cmdOK_Click>(this);
  cmdCancel.onClick.Bind<&InputDialog::cmdCancel_Click>(this);
  DefaultButton(&cmdOK);
  CancelButton(&cmdCancel);
}

void InputDialog::Form_Load() {
  // The text box has the focus with its text selected, ready to be typed over.
  txtAnswer.SetFocus();
  SendMessageW(txtAnswer.hwnd(), EM_SETSEL, 0, -1);
}

void InputDialog::cmdOK_Click() {
  answer = txtAnswer.Text();
  accepted = true;
  Unload();
}

}  // namespace ui
