/*
 * Shows the plug-ins listed in "plg.txt" in a checkable two-column list and runs the File and View
 * menu commands on the highlighted rows. Form_Load subclasses the window, builds the columns and
 * reads the list file; Form_Unload writes the rows back, unless the file could not be read when
 * the window opened. Edit and New open the plug-in editor modally over this window. Process runs
 * the highlighted plug-ins through the shared run state, and the found files and folders are
 * deleted after each one.
 */
#include "plugins/FrmPluginManager.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "common/AppEnv.h"
#include "common/FileLayer.h"
#include "common/FileScanner.h"
#include "common/FileRemoval.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "plugins/FrmPlugin.h"
#include "plugins/PluginFile.h"
#include "plugins/PluginProcessing.h"
#include "ui/UiHost.h"

namespace {
// Sizes are in twips, as Arrange shows by converting pixels to twips before moving controls;
// kMargin is shared by Layout and Arrange so both place controls alike.
constexpr int kWidth = 7800, kHeight = 5400, kMargin = 120;
constexpr wchar_t kListFile[] = L"plg.txt";
constexpr wchar_t kListed[] = L"plugin(s) listed";

}  // namespace

// Both go through the form layer's single instance of this form.
FrmPluginManager& frmPluginManager() { return ui::FormInstance<FrmPluginManager>::Get(); }
bool frmPluginManagerExists() { return ui::FormInstance<FrmPluginManager>::Exists(); }

ui::FormSpec FrmPluginManager::Spec() {
  return {L"Plugins Manager", kWidth, kHeight,
          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, true};
}

// The form layer raises no event when a menu opens or the window is resized:
// the manager watches for both on its own window.
LRESULT CALLBACK FrmPluginManager::WindowHook(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                              DWORD_PTR self) {
  // `self` is the `this` passed to SetWindowSubclass in Form_Load, so the hook only lives as long
  // as the form.
  auto* form = reinterpret_cast<FrmPluginManager*>(self);
  switch (msg) {
    // Recomputes which items are enabled just before a menu drops down, since the selection may
    // have changed since the last command.
    case WM_INITMENUPOPUP:
      form->mnuFile_Click();
      form->mnuView_Click();
      break;
    case WM_SIZE:
      // A minimized window reports a zero client size, which would squeeze every control down to
      // its 600-twip floor.
      if (wp != SIZE_MINIMIZED) form->Arrange(LOWORD(lp), HIWORD(lp));
      break;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      // 4800 by 3600 twips, converted to pixels because the system expects pixel sizes here.
      mm->ptMinTrackSize.x = ui::TwipsToPixelsX(4800);
      mm->ptMinTrackSize.y = ui::TwipsToPixelsY(3600);
      break;
    }
    case WM_NCDESTROY:
      // Removed on the last message the window gets, so the hook is never called on a destroyed
      // form.
      RemoveWindowSubclass(hwnd, &FrmPluginManager::WindowHook, id);
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

void FrmPluginManager::Arrange(int widthPx, int heightPx) {
  // Works in twips like Layout. For a 7800-twip-wide client the list gets 7800 - 240 = 7560 and
  // Close sits at 7800 - 120 - 1215 = 6465.
  const int w = ui::PixelsToTwipsX(widthPx), h = ui::PixelsToTwipsY(heightPx);
  const int listTop = 480, buttonW = 1215, buttonH = 375;
  const int buttonTop = h - buttonH - kMargin;
  // The 600-twip floors keep widths and heights positive when the window is shrunk below what the
  // fixed parts need.
  lstvPlugin.Move(kMargin, listTop, std::max(600, w - 2 * kMargin), std::max(600, buttonTop - listTop - 120));
  lblStatus.Move(kMargin, buttonTop + 60, std::max(600, w - 3 * kMargin - buttonW), 255);
  cmdClose.Move(std::max(kMargin, w - kMargin - buttonW), buttonTop, buttonW, buttonH);
}

std::vector<ui::ControlDef> FrmPluginManager::Layout() {
  const int listTop = 480;
  // 5400 - 375 - 120 = 4905, giving the list 4905 - 480 - 120 = 4305 twips of height in the first
  // layout.
  const int buttonTop = kHeight - 375 - kMargin;
  return {
      {&lblHeading, L"lblHeading", L"Plugins Manager", kMargin, 120, 4000, 285},
      {&lstvPlugin, L"lstvPlugin", L"", kMargin, listTop, kWidth - 2 * kMargin, buttonTop - listTop - 120},
      {&lblStatus, L"lblStatus", L"", kMargin, buttonTop + 60, kWidth - 3 * kMargin - 1215, 255},
      {&cmdClose, L"cmdClose", L"&Close", kWidth - kMargin - 1215, buttonTop, 1215, 375},
  };
}

std::vector<ui::MenuDef> FrmPluginManager::Menus() {
  return {
      {&mnuFile, L"mnuFile", L"&File", 0},
      {&mnuCreate, L"mnuCreate", L"&New...", 1},
      {&mnuAdd, L"mnuAdd", L"&Add...", 1},
      {&mnuEdit, L"mnuEdit", L"&Edit highlighted", 1},
      {&mnuDelete, L"mnuDelete", L"&Delete highlighted", 1},
      {&mnuProcess, L"mnuProcess", L"&Process highlighted plug-in(s)", 1},
      {&mnuSep1, L"mnuSep1", L"-", 1},
      {&mnuExit, L"mnuExit", L"&Close", 1},
      {&mnuView, L"mnuView", L"&View", 0},
      {&mnuSelectAll, L"mnuSelectAll", L"Select &all", 1},
      {&mnuDeselectAll, L"mnuDeselectAll", L"&Deselect all", 1},
      {&mnuSep2, L"mnuSep2", L"-", 1},
      {&mnuCheckAll, L"mnuCheckAll", L"&Check all", 1},
      {&mnuUncheckAll, L"mnuUncheckAll", L"&Uncheck all", 1},
  };
}

void FrmPluginManager::BindEvents() {
  mnuFile.onClick.Bind<&FrmPluginManager::mnuFile_Click>(this);
  mnuView.onClick.Bind<&FrmPluginManager::mnuView_Click>(this);
  mnuCreate.onClick.Bind<&FrmPluginManager::mnuCreate_Click>(this);
  mnuAdd.onClick.Bind<&FrmPluginManager::mnuAdd_Click>(this);
  mnuEdit.onClick.Bind<&FrmPluginManager::mnuEdit_Click>(this);
  mnuDelete.onClick.Bind<&FrmPluginManager::mnuDelete_Click>(this);
  mnuProcess.onClick.Bind<&FrmPluginManager::mnuProcess_Click>(this);
  mnuExit.onClick.Bind<&FrmPluginManager::mnuExit_Click>(this);
  mnuSelectAll.onClick.Bind<&FrmPluginManager::mnuSelectAll_Click>(this);
  mnuDeselectAll.onClick.Bind<&FrmPluginManager::mnuDeselectAll_Click>(this);
  mnuCheckAll.onClick.Bind<&FrmPluginManager::mnuCheckAll_Click>(this);
  mnuUncheckAll.onClick.Bind<&FrmPluginManager::mnuUncheckAll_Click>(this);
  cmdClose.onClick.Bind<&FrmPluginManager::cmdClose_Click>(this);
  // Esc then acts as Close.
  CancelButton(&cmdClose);
  lstvPlugin.onDblClick.Bind<&FrmPluginManager::lstvPlugin_DblClick>(this);
  lstvPlugin.onColumnClick.Bind<&FrmPluginManager::lstvPlugin_ColumnClick>(this);
}

void FrmPluginManager::Form_Load() {
  // Subclass id 1 is the id WindowHook receives and passes back to RemoveWindowSubclass.
  SetWindowSubclass(hwnd(), &FrmPluginManager::WindowHook, 1, reinterpret_cast<DWORD_PTR>(this));
  lblHeading.Bold(true);
  lstvPlugin.CheckBoxes(true);
  lstvPlugin.FullRowSelect(true);
  lstvPlugin.AddColumn(L"Plug-in", 2200);
  lstvPlugin.AddColumn(L"Description", 5000);
  LoadPluginList();
  ShowCount(kListed);
  // Sets the enabled states once at load, before any menu has opened.
  mnuFile_Click();
  mnuView_Click();
}

void FrmPluginManager::Form_Unload() { SavePluginList(); }

void FrmPluginManager::ShowCount(const wchar_t* wording) {
  // For example, three rows with kListed show "3 plugin(s) listed".
  lblStatus.Caption(std::to_wstring(lstvPlugin.ListItems.Count()) + L" " + wording);
}

bool FrmPluginManager::HasSelection() const { return lstvPlugin.SelectedIndex() >= 0; }

int FrmPluginManager::AddPluginRow(const std::wstring& name, bool enabled, const std::wstring& description) {
  // On a negative index the row was not added, so neither the check box nor the description is
  // set.
  int i = lstvPlugin.ListItems.Add(name);
  if (i < 0) return i;
  lstvPlugin.Checked(i, enabled);
  lstvPlugin.SubItem(i, 1, description);
  return i;
}

int FrmPluginManager::RowOf(const std::wstring& name) const {
  // Exact, case-sensitive comparison; the first matching row wins.
  for (int i = 0; i < lstvPlugin.ListItems.Count(); ++i)
    if (lstvPlugin.Text(i) == name) return i;
  return -1;
}

void FrmPluginManager::LoadPluginList() {
  const std::wstring list = AppFile(kListFile);
  std::vector<std::wstring> lines;
  listUnreadable_ = false;
  // An empty or missing file is not an error; only a non-empty file that ReadAnsiLines rejects
  // marks the list as unreadable, and then no rows are loaded.
  if (PathExists(list) && FileLength(list) > 0 && !ReadAnsiLines(list, lines)) listUnreadable_ = true;
  if (!lines.empty()) {
    for (const std::wstring& line : lines) {
      // Lines without the field separator, such as blank lines, are skipped.
      if (line.find(plugins::kFieldSeparator) == std::wstring::npos) continue;
      std::vector<std::wstring> f = plugins::SplitFields(line);
      const std::wstring& name = f[1];
      // A row's name becomes a path for Process, Edit and Delete: only plain
      // file names of the Plugins folder are taken.
      if (!plugins::IsPlainPluginName(name) || !PathExists(plugins::PluginsFolder() + name)) continue;
      long long enabled = 0;
      // Only a flag that parses and equals 1 checks the row; anything else, including an
      // unparsable field, leaves it unchecked. A missing third field gives an empty description.
      AddPluginRow(name, plugins::ReadEnabledFlag(f[0], enabled) && enabled == 1, f.size() > 2 ? f[2] : L"");
    }
  }
  // Sorted by the file-name column once every row is in.
  lstvPlugin.Sort(0, false);
}

void FrmPluginManager::SavePluginList() {
  // Writing now would replace a file that was never read with whatever few rows were added here.
  if (listUnreadable_) {
    ui::Host().MsgBox(hwnd(),
                      L"The plug-in list " + AppFile(kListFile) +
                          L" could not be read when this window opened, so it was left as it is and the "
                          L"changes made here were not saved.",
                      ui::kAppTitle, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::wstring text;
  for (int i = 0; i < lstvPlugin.ListItems.Count(); ++i) {
    // Each row is written in the same field order LoadPluginList reads: flag, name, description,
    // then CRLF.
    text += lstvPlugin.Checked(i) ? L"1" : L"0";
    text += plugins::kFieldSeparator;
    text += lstvPlugin.Text(i);
    text += plugins::kFieldSeparator;
    text += lstvPlugin.SubItem(i, 1);
    text += L"\r\n";
  }
  WriteAnsiFile(AppFile(kListFile), text);
}

void FrmPluginManager::mnuFile_Click() {
  bool any = HasSelection();
  mnuEdit.Enabled(any);
  mnuDelete.Enabled(any);
  mnuProcess.Enabled(any);
}

void FrmPluginManager::mnuView_Click() { mnuDeselectAll.Enabled(HasSelection()); }

void FrmPluginManager::mnuSelectAll_Click() {
  for (int i = 0; i < lstvPlugin.ListItems.Count(); ++i) lstvPlugin.Selected(i, true);
}

void FrmPluginManager::mnuDeselectAll_Click() {
  for (int i = 0; i < lstvPlugin.ListItems.Count(); ++i) lstvPlugin.Selected(i, false);
}

void FrmPluginManager::lstvPlugin_DblClick() {
  if (HasSelection()) mnuEdit_Click();
}

void FrmPluginManager::mnuCreate_Click() {
  FrmPlugin& editor = frmPlugin();
  // The editor's current caption is kept and "NoName" appended.
  editor.Caption(editor.Caption() + L"NoName");
  editor.PluginFile = L"NoName";
  editor.IsNewPlugin = true;
  editor.ShowModal(this);
}

void FrmPluginManager::mnuEdit_Click() {
  int row = lstvPlugin.SelectedIndex();
  if (row < 0) return;
  const std::wstring name = lstvPlugin.Text(row);
  if (!plugins::IsPlainPluginName(name)) return;
  FrmPlugin& editor = frmPlugin();
  editor.PluginFile = plugins::PluginsFolder() + name;
  editor.IsNewPlugin = false;
  // When getPlugin refuses the file it has already told the user, so the editor is not shown.
  if (!editor.getPlugin(hwnd())) return;
  editor.ShowModal(this);
}

void FrmPluginManager::mnuAdd_Click() {
  ui::FileDialogRequest request;
  request.owner = hwnd();
  request.filter = L"Sweepora plugins ( *.spg )|*.spg";
  if (!ui::Host().OpenFileDialog(request)) return;
  const std::wstring& chosen = request.fileName;
  const std::wstring folder = plugins::PluginsFolder();
  size_t slash = chosen.rfind(L'\\');
  std::wstring chosenFolder = slash == std::wstring::npos ? L"" : chosen.substr(0, slash + 1);
  // A case-insensitive comparison of the chosen file's folder, including its trailing backslash,
  // with the Plugins folder, since rows hold bare file names resolved against that folder.
  if (!SameTextNoCase(chosenFolder, folder)) {
    ui::Host().MsgBox(hwnd(), L"The plugin should be in Plugin Folder\r\n" + folder, ui::kAppTitle,
                      MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!PathExists(chosen)) return;
  std::vector<std::wstring> lines;
  std::wstring name = chosen.substr(slash + 1);
  // The file must read as ANSI text, its first line must contain 'D', and its name must be plain.
  // The description is taken from the first line's second field.
  if (ReadAnsiLines(chosen, lines) && !lines.empty() && lines[0].find(L'D') != std::wstring::npos &&
      plugins::IsPlainPluginName(name)) {
    std::vector<std::wstring> f = plugins::SplitFields(lines[0]);
    AddPluginRow(name, true, f.size() > 1 ? f[1] : L"");
  } else {
    ui::Host().MsgBox(hwnd(), L"There was an error in loading the Plugin.", ui::kAppTitle,
                      MB_OK | MB_ICONINFORMATION);
  }
}

void FrmPluginManager::mnuDelete_Click() {
  if (ui::Host().MsgBox(hwnd(), L"Are you sure you want to delete selected Plugin(s)?", ui::kAppTitle,
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Walks from the last row down, so removing a row leaves the indices of rows not yet visited
  // unchanged.
  for (int i = lstvPlugin.ListItems.Count() - 1; i >= 0; --i) {
    if (!lstvPlugin.Selected(i)) continue;
    const std::wstring name = lstvPlugin.Text(i);
    // A row whose name is not plain is taken off the list but no file is deleted.
    if (plugins::IsPlainPluginName(name)) files::DeleteFileNow(plugins::PluginsFolder() + name);
    lstvPlugin.ListItems.Remove(i);
  }
  ShowCount(kListed);
}

// Runs the highlighted plug-ins now. It counts as a run of its own: refused
// while another run is in progress, and no run can start inside it.
void FrmPluginManager::mnuProcess_Click() {
  auto& s = State();
  if (s.run.RunInProgress) {
    MainLink().RunRefused(hwnd());
    return;
  }
  s.run.RunInProgress = true;
  // Resets the backup and deletion totals so the final status counts only this run.
  s.removal.BackupDrive.clear();
  s.removal.BackedUpCount = 0;
  s.found.StopRequested = false;
  s.run.CategoryFilesDeleted = 0;
  s.run.CategoryBytesDeleted = 0;
  for (int i = 0; i < lstvPlugin.ListItems.Count(); ++i) {
    if (!lstvPlugin.Selected(i)) continue;
    const std::wstring name = lstvPlugin.Text(i);
    // The found lists are cleared per plug-in so each delete pass acts only on what that plug-in
    // found.
    ClearFoundLists();
    lblStatus.Caption(L"Processing plugin " + name);
    if (plugins::IsPlainPluginName(name)) plugins::ProcessPlugin(plugins::PluginsFolder() + name);
    MainLink().DeleteFoundFiles();
    MainLink().DeleteFoundFolders();
    // Stops early if the window was unloaded while a plug-in ran; the backup archive is still
    // finished and the run flag cleared.
    if (!IsLoaded()) break;
  }
  FinishBackupArchive();
  s.run.RunInProgress = false;
  if (!IsLoaded()) return;
  // Kilobytes rounded to two decimals: 1000 bytes gives 0.9765625 * 100 = 97.65625, rounded to 98,
  // then 0.98.
  double kb = std::nearbyint(s.run.CategoryBytesDeleted / 1024.0 * 100.0) / 100.0;
  lblStatus.Caption(L"Processed selected plugin(s) Total Files Deleted:  " +
                    std::to_wstring(s.run.CategoryFilesDeleted) + L"  none none  " + ShortestDecimalText(kb) +
                    L"  KB");
}
