#include "app/FrmLogDetails.h"

#include <algorithm>

#include "app/FrmLog.h"
#include "common/TextFile.h"
#include "ui/UiHost.h"

ui::FormSpec FrmLogDetails::Spec() { return {L"Detailed Log", 7800, 6300, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU}; }

std::vector<ui::ControlDef> FrmLogDetails::Layout() {
  return {
      {&lblHeading, L"lblHeading", L"Detailed Log", 240, 180, 7320, 300},
      {&txtLog, L"txtLog", L"", 240, 600, 7320, 4620},
      {&lblStatus, L"lblStatus", L"", 240, 5340, 7320, 255},
      {&cmdSave, L"cmdSave", L"&Save As...", 4680, 5760, 1350, 375},
      {&cmdClose, L"cmdClose", L"&Close", 6210, 5760, 1350, 375},
  };
}

void FrmLogDetails::BindEvents() {
  cmdSave.onClick.Bind<&FrmLogDetails::cmdSave_Click>(this);
  cmdClose.onClick.Bind<&FrmLogDetails::cmdClose_Click>(this);
  DefaultButton(&cmdClose);
  CancelButton(&cmdClose);
}

// Reads the summary once, as it stands now; later changes to it do not show here.
void FrmLogDetails::Form_Load() {
  lblHeading.Bold(true);
  FrmLog& summary = frmLog();
  txtLog.Text(summary.txtLog.Text());
  lblStatus.Caption(L"Files Deleted: " + summary.lblFilesDeleted.Caption() + L", Space Gained: " +
                    summary.lblSpaceGained.Caption());
}

// A cancelled dialog writes nothing. A file that cannot be written keeps what
// it held, and the user is told which file it was and why.
void FrmLogDetails::cmdSave_Click() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.overwritePrompt = true;
  request.filter = L"Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
  request.defaultExt = L"txt";
  if (!ui::Host().SaveFileDialog(request)) return;
  // A file marked read-only is left as it is (the platform would not always refuse it).
  const DWORD attributes = GetFileAttributesW(request.fileName.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    ui::Host().MsgBox(hwnd(), L"The log could not be saved to " + request.fileName + L": the file is read-only.",
                      ui::kAppTitle, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  SetLastError(ERROR_SUCCESS);
  if (WriteAnsiFile(request.fileName, txtLog.Text() + L"\r\n")) return;
  const DWORD error = GetLastError();
  std::wstring cause = L"the file could not be written";
  wchar_t* text = nullptr;
  if (error != ERROR_SUCCESS &&
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr) &&
      text) {
    cause = text;
    while (!cause.empty() && (cause.back() == L'\n' || cause.back() == L'\r' || cause.back() == L' ' ||
                              cause.back() == L'.'))
      cause.pop_back();
  }
  if (text) LocalFree(text);
  ui::Host().MsgBox(hwnd(), L"The log could not be saved to " + request.fileName + L": " + cause + L".", ui::kAppTitle,
                    MB_OK | MB_ICONEXCLAMATION);
}

void FrmLogDetails::cmdClose_Click() { Unload(); }
