/*
 * Lists the programs registered under the UnInstall key of HKLM, in each view KeyAndTwin gives,
 * and lets the user start an uninstaller, edit its command in a dialog, or delete the registration
 * key. As in the startup list, each row's item data indexes entries_, which holds the root, the
 * key path, whether the command is REG_EXPAND_SZ and the view. Sorting therefore never changes
 * what a button acts on. The edit dialog writes the command and reloads its owning list through
 * GetUnInstallFiles. A failed deletion is kept by key path in failed_ and coloured on each load.
 */
#include "regtools/FrmUninstall.h"

#include <cwctype>

#include "common/RegistryHelpers.h"
#include "common/TextHelpers.h"
#include "regtools/PathCheck.h"
#include "regtools/ScanList.h"
#include "ui/UiHost.h"

namespace regtools {

using namespace reg;

namespace {
constexpr int kMargin = 120, kButtonW = 1215, kButtonH = 375, kGap = 120;

// The program an uninstall command names when no part of it names an existing
// file: a quoted program is the text inside its quotes; otherwise the shortest
// part before a blank whose last name has an extension ("C:\Gone\un.exe" of
// "C:\Gone\un.exe /x"), or the whole command when no part has one.
std::wstring NamedProgram(const std::wstring& command) {
  const size_t start = command.find_first_not_of(L' ');
  if (start == std::wstring::npos) return {};
  const std::wstring text = command.substr(start);
  if (text[0] == L'"') {
    const size_t close = text.find(L'"', 1);
    // With no closing quote, everything after the opening quote is the program.
    return text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
  }
  for (size_t end = text.find(L' '); end != std::wstring::npos; end = text.find(L' ', end + 1)) {
    const std::wstring part = text.substr(0, end);
    const size_t slash = part.find_last_of(L"\\/");
    if (part.find(L'.', slash == std::wstring::npos ? 0 : slash + 1) != std::wstring::npos) return part;
  }
  const size_t last = text.find_last_not_of(L' ');
  // last is never npos here, since text starts with a non-blank.
  return text.substr(0, last + 1);
}

}  // namespace

ui::FormSpec FrmUninstall::Spec() { return {L"Uninstall Programs", 9600, 5400, WS_OVERLAPPEDWINDOW}; }

std::vector<ui::ControlDef> FrmUninstall::Layout() {
  return {
      {&lblHeading, L"lblHeading", L"Uninstall Programs", kMargin, 90, 5000, 285},
      {&imgLine, L"imgLine", L"", kMargin, 400, 9000, 15},
      {&lstvUninstall, L"lstvUninstall", L"", kMargin, 480, 9000, 3900},
      {&lblStatus, L"lblStatus", L"0 program(s)", kMargin, 0, 3000, 255},
      {&cmdUnInstall, L"cmdUnInstall", L"&Uninstall", 0, 0, kButtonW, kButtonH},
      {&cmdEdit, L"cmdEdit", L"&Edit", 0, 0, kButtonW, kButtonH},
      {&cmdDelete, L"cmdDelete", L"&Delete", 0, 0, kButtonW, kButtonH},
      {&cmdOk, L"cmdOk", L"&Close", 0, 0, kButtonW, kButtonH},
  };
}

// Buttons run right to left: Close, Delete, Edit, Uninstall. E.g. width 9600: x = 8265, 6930,
// 5595, 4260, and the status width = 9360-4860-480 = 4020 (never below 600).
void FrmUninstall::Arrange(int width, int height) {
  const int buttonTop = height - kMargin - kButtonH;
  const int inner = width - 2 * kMargin;
  imgLine.Move(kMargin, 400, inner, 15);
  lstvUninstall.Move(kMargin, 480, inner, std::max(600, buttonTop - kGap - 480));
  lblStatus.Move(kMargin, buttonTop + 60, std::max(600, inner - 4 * kButtonW - 4 * kGap), 255);
  int x = width - kMargin - kButtonW;
  for (ui::CommandButton* b : {&cmdOk, &cmdDelete, &cmdEdit, &cmdUnInstall}) {
    b->Move(x, buttonTop, kButtonW, kButtonH);
    x -= kButtonW + kGap;
  }
}

void FrmUninstall::BindEvents() {
  cmdUnInstall.onClick.Bind<&FrmUninstall::cmdUnInstall_Click>(this);
  cmdEdit.onClick.Bind<&FrmUninstall::cmdEdit_Click>(this);
  cmdDelete.onClick.Bind<&FrmUninstall::cmdDelete_Click>(this);
  cmdOk.onClick.Bind<&FrmUninstall::cmdOk_Click>(this);
  CancelButton(&cmdOk);
  lstvUninstall.onColumnClick.Bind<&FrmUninstall::lstvUninstall_ColumnClick>(this);
  // A double-click opens the same edit dialog as Edit.
  lstvUninstall.onDblClick.Bind<&FrmUninstall::cmdEdit_Click>(this);
}

void FrmUninstall::Form_Load() {
  lblHeading.Bold(true);
  imgLine.Color(GetSysColor(COLOR_BTNSHADOW));
  // No checkboxes: every action works on the selected row.
  lstvUninstall.CheckBoxes(false);
  lstvUninstall.FullRowSelect(true);
  lstvUninstall.AddColumn(L"Application", 2600);
  lstvUninstall.AddColumn(L"Version", 1000);
  lstvUninstall.AddColumn(L"UnInstall Command", 2800);
  lstvUninstall.AddColumn(L"Registry Key", 1500);
  lstvUninstall.AddColumn(L"Install Path", 2200);
  InstallResize();
  GetUnInstallFiles();
}

void FrmUninstall::ShowCount() {
  lblStatus.Caption(
      WithSkippedNames(std::to_wstring(lstvUninstall.ListItems.Count()) + L" program(s) found", skippedNames_));
}

void FrmUninstall::GetUnInstallFiles() {
  lstvUninstall.BeginUpdate();
  lstvUninstall.ListItems.Clear();
  entries_.clear();
  TakeSkippedNames();
  for (const KeyRef& key : KeyAndTwin(HKEY_LOCAL_MACHINE, kUninstallKey)) {
    for (const std::wstring& name : SubKeyNames(key.root, key.path)) {
      const std::wstring entry = key.path + L"\\" + name;
      const std::wstring display = ReadTextOrEmpty(key.root, entry, L"DisplayName");
      // A subkey without a DisplayName is not listed.
      if (display.empty()) continue;
      int row = lstvUninstall.ListItems.Add(display);
      if (row < 0) continue;
      lstvUninstall.SubItem(row, 1, ReadTextOrEmpty(key.root, entry, L"DisplayVersion"));
      // The value is read raw, so its type is known; the row shows the stored text unexpanded, and
      // a value that is not text shows as empty.
      auto command = ReadValue(key.root, entry, L"UnInstallString");
      lstvUninstall.SubItem(row, 2, command ? TextOf(*command).value_or(std::wstring()) : std::wstring());
      lstvUninstall.SubItem(row, 3, name);
      lstvUninstall.SubItem(row, 4, ReadTextOrEmpty(key.root, entry, L"InstallLocation"));
      lstvUninstall.Data(row, static_cast<LPARAM>(entries_.size()));
      if (failed_.count(entry)) lstvUninstall.ForeColor(row, ScanList::kFailedColor);
      entries_.push_back({key.root, entry, command && command->type == REG_EXPAND_SZ, key.wow32});
    }
  }
  // The count is stored because Delete updates the caption without reloading.
  skippedNames_ = TakeSkippedNames();
  lstvUninstall.Sort(0, false);
  lstvUninstall.EndUpdate();
  ShowCount();
}

const FrmUninstall::Entry* FrmUninstall::EntryOf(int row) const {
  if (row < 0 || row >= lstvUninstall.ListItems.Count()) return nullptr;
  auto index = static_cast<size_t>(lstvUninstall.Data(row));
  return index < entries_.size() ? &entries_[index] : nullptr;
}

void FrmUninstall::cmdUnInstall_Click() {
  const int row = lstvUninstall.SelectedIndex();
  const Entry* e = EntryOf(row);
  if (!e) return;
  // The row shows the command as stored; an expandable one is expanded (as the
  // view it was found in sees it) before it is split and started.
  std::wstring command = lstvUninstall.SubItem(row, 2);
  // Expansion takes the view into account through ExpandRegistryText, so in the 32-bit view
  // %ProgramFiles% becomes %ProgramFiles(x86)% when that variable exists.
  if (e->expandable) command = ExpandRegistryText(command, e->wow32);
  const std::wstring app = lstvUninstall.Text(row);
  if (command.find_first_not_of(L' ') == std::wstring::npos) {
    ui::Host().MsgBox(hwnd(), app + L" has no uninstall command.", ui::kAppTitle, MB_OK | MB_ICONINFORMATION);
    return;
  }
  CommandSplit split = SplitCommandLine(command, &FindProgramFile);
  if (split.program.empty()) {
    // Clicking Uninstall must never do nothing without a word: the program
    // that would remove it is gone (often the program itself was removed by hand).
    ui::Host().MsgBox(hwnd(),
                      L"The uninstall program of " + app + L" was not found:\r\n" + NamedProgram(command) +
                          L"\r\n\r\nIf the program is gone, Delete removes its entry from this list.",
                      ui::kAppTitle, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Started directly, never through a command interpreter.
  if (EndsWithNoCase(split.program, L".bat") || EndsWithNoCase(split.program, L".cmd")) {
    ui::Host().MsgBox(hwnd(),
                      L"The uninstall command of " + app + L" runs a batch file, which is not started from here:\r\n" +
                          split.program,
                      ui::kAppTitle, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The program and its parameters are passed apart, as SplitCommandLine divided them.
  ui::Host().ShellRun(hwnd(), L"open", split.program, split.parameters, L"", SW_SHOWNORMAL);
}

void FrmUninstall::cmdEdit_Click() {
  const int row = lstvUninstall.SelectedIndex();
  const Entry* e = EntryOf(row);
  // Nothing happens without a selection or with an empty command.
  if (!e || lstvUninstall.SubItem(row, 2).empty()) return;
  FrmEditUnInstall dialog;
  dialog.Load(hwnd());
  dialog.setUnInstall(lstvUninstall.Text(row), lstvUninstall.SubItem(row, 2), lstvUninstall.SubItem(row, 3));
  // Root and KeyPath are set after setUnInstall, replacing the path it built from kUninstallKey
  // with the key in the view the row was found in; the reverse order would write the native view's
  // key.
  dialog.Root = e->root;
  dialog.KeyPath = e->keyPath;
  dialog.List = this;
  ShowDialogOver(dialog, *this);
}

void FrmUninstall::cmdDelete_Click() {
  const int row = lstvUninstall.SelectedIndex();
  const Entry* e = EntryOf(row);
  if (!e) return;
  if (DeleteKey(e->root, e->keyPath)) {
    failed_.erase(e->keyPath);
    // The row goes without a reload; its record stays in entries_ but no row points at it any
    // more.
    lstvUninstall.ListItems.Remove(row);
  } else {
    // A registration with subkeys of its own stays, and says so.
    failed_.insert(e->keyPath);
    lstvUninstall.ForeColor(row, ScanList::kFailedColor);
  }
  // The caption reuses the skip count of the last load.
  ShowCount();
}

// ---------------------------------------------------------------- edit dialog
ui::FormSpec FrmEditUnInstall::Spec() {
  return {L"Edit UnInstall Command", 7200, 1560, WS_POPUP | WS_CAPTION | WS_SYSMENU};
}

std::vector<ui::ControlDef> FrmEditUnInstall::Layout() {
  return {
      {&lblApp, L"lblApp", L"Program:", 120, 180, 1800, 255},
      {&lblAppName, L"lblAppName", L"", 2000, 180, 5080, 255},
      {&lblUninstall, L"lblUninstall", L"Uninstall command:", 120, 600, 1800, 255},
      {&txtUnInstall, L"txtUnInstall", L"", 2000, 555, 5080, 315},
      {&cmdOk, L"cmdOk", L"&Save", 4560, 1050, 1200, 375, BS_DEFPUSHBUTTON},
      {&cmdClose, L"cmdClose", L"&Close", 5880, 1050, 1200, 375},
  };
}

void FrmEditUnInstall::BindEvents() {
  cmdOk.onClick.Bind<&FrmEditUnInstall::cmdOk_Click>(this);
  cmdClose.onClick.Bind<&FrmEditUnInstall::cmdClose_Click>(this);
  DefaultButton(&cmdOk);
  CancelButton(&cmdClose);
}

void FrmEditUnInstall::setUnInstall(const std::wstring& name, const std::wstring& command,
                                    const std::wstring& subkey) {
  lblAppName.Caption(name);
  txtUnInstall.Text(command);
  // Kept so that Save writes only when the text was changed.
  OriginalCommand = command;
  EditedUnInstallKey = subkey;
  KeyPath = std::wstring(kUninstallKey) + L"\\" + subkey;
}

void FrmEditUnInstall::cmdOk_Click() {
  const std::wstring text = txtUnInstall.Text();
  // Saved holds the result of the write and stays false when nothing changed.
  if (text != OriginalCommand) Saved = WriteTextKeepingType(Root, KeyPath, L"UnInstallString", text);
  // The list is reloaded even when nothing was written, and only while it is still loaded.
  if (List && List->IsLoaded()) List->GetUnInstallFiles();
  Unload();
}

}  // namespace regtools
