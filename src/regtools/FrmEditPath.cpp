/*
 * Shared layout and event wiring of the two path-editing dialogs; each subclass supplies only its
 * captions, the text to compare with and how a chosen file becomes the path box's text. Browse
 * only fills the box, Save writes only when the box differs from Original(), and both Save and
 * Close unload the dialog.
 */
#include "regtools/FrmEditPath.h"

#include "common/RegistryHelpers.h"
#include "ui/UiHost.h"

namespace regtools {

using namespace reg;

ui::FormSpec FrmEditPathBase::Spec() { return {L"", 6600, 1740, WS_POPUP | WS_CAPTION | WS_SYSMENU}; }
ui::FormSpec FrmEditAppPath::Spec() {
  ui::FormSpec s = FrmEditPathBase::Spec();
  s.caption = L"Edit application path";
  return s;
}
ui::FormSpec FrmEditHelp::Spec() {
  ui::FormSpec s = FrmEditPathBase::Spec();
  s.caption = L"Edit help file path";
  return s;
}

std::vector<ui::ControlDef> FrmEditPathBase::Layout() {
  return {
      {&lblName, L"lblName", NameCaption(), 120, 180, 1500, 255},
      {&lblNameValue, L"lblNameValue", L"", 1680, 180, 4800, 255},
      {&lblPath, L"lblPath", PathCaption(), 120, 600, 1500, 255},
      {&txtPath, L"txtPath", L"", 1680, 555, 3480, 315},
      {&cmdBrowse, L"cmdBrowse", L"&Browse...", 5280, 540, 1200, 345},
      {&cmdOk, L"cmdOk", L"&Save", 3960, 1200, 1200, 375, BS_DEFPUSHBUTTON},
      {&cmdClose, L"cmdClose", L"&Close", 5280, 1200, 1200, 375},
  };
}

void FrmEditPathBase::BindEvents() {
  cmdBrowse.onClick.Bind<&FrmEditPathBase::cmdBrowse_Click>(this);
  cmdOk.onClick.Bind<&FrmEditPathBase::cmdOk_Click>(this);
  cmdClose.onClick.Bind<&FrmEditPathBase::cmdClose_Click>(this);
  DefaultButton(&cmdOk);
  CancelButton(&cmdClose);
}

void FrmEditPathBase::cmdBrowse_Click() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  const std::wstring name = lblNameValue.Caption();
  // The filter starts at the first dot: for "app.exe" the extension is ".exe" and the filter
  // "*.exe|*.exe"; a name without a dot leaves the filter unset.
  size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) {
    const std::wstring ext = name.substr(dot);
    request.filter = L"*" + ext + L"|*" + ext;
  }
  request.fileName = name;
  // A cancelled dialog or an empty choice leaves the path box as it was.
  if (!ui::Host().OpenFileDialog(request) || request.fileName.empty()) return;
  txtPath.Text(FromChosenFile(request.fileName));
}

void FrmEditPathBase::cmdOk_Click() {
  const std::wstring text = txtPath.Text();
  if (text != Original()) Saved = WriteTextKeepingType(Root, KeyPath, ValueName, text);
  Unload();
}

void FrmEditPathBase::cmdClose_Click() { Unload(); }

}  // namespace regtools
