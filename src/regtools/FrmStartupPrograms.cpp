/*
 * Fills a checkbox list with what starts at logon: the Run values of HKLM and HKCU (each key and
 * the twin KeyAndTwin gives) and the .lnk files of the user's and the common Startup folder. The
 * checked entries can then be deleted. Each row stores in its item data an index into entries_, so
 * a sort never separates a row from the record it deletes. LoadStartupPrograms always rebuilds the
 * list and entries_ together. A failed deletion is remembered by Identity in failed_ and coloured
 * on the next load.
 */
#include "regtools/FrmStartupPrograms.h"

#include "common/FileLayer.h"
#include "common/FileScanner.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "regtools/PathCheck.h"
#include "regtools/ScanList.h"
#include "ui/UiHost.h"

namespace regtools {

using namespace reg;

namespace {
constexpr int kMargin = 120, kButtonW = 1215, kButtonH = 375, kGap = 120;
}

// Joins the root handle's value, the key path, the name and, for a shortcut only (null root), its
// full path. A Run value's command text is left out, so a value whose data changed still matches
// its failed_ record after a reload.
std::wstring FrmStartupPrograms::Entry::Identity() const {
  return std::to_wstring(reinterpret_cast<uintptr_t>(root)) + L"|" + keyPath + L"|" + name + L"|" +
         (root ? L"" : file);
}

ui::FormSpec FrmStartupPrograms::Spec() { return {L"Startup Programs", 8400, 4800, WS_OVERLAPPEDWINDOW}; }

std::vector<ui::ControlDef> FrmStartupPrograms::Layout() {
  return {
      {&lblHeading, L"lblHeading", L"Startup Programs", kMargin, 90, 5000, 285},
      {&imgLine, L"imgLine", L"", kMargin, 400, 8000, 15},
      {&lstvStartup, L"lstvStartup", L"", kMargin, 480, 8000, 3300},
      {&lblStatus, L"lblStatus", L"0 program(s)", kMargin, 0, 4000, 255},
      {&cmdDelete, L"cmdDelete", L"&Delete", 0, 0, kButtonW, kButtonH},
      {&cmdOk, L"cmdOk", L"&Close", 0, 0, kButtonW, kButtonH},
  };
}

// The buttons sit at the bottom right, Close rightmost and Delete one button and gap to its left,
// and the list fills the space above them, at least 600 high. E.g. height 4800: buttonTop =
// 4800-120-375 = 4305 and the list height = 4305-120-480 = 3705.
void FrmStartupPrograms::Arrange(int width, int height) {
  const int buttonTop = height - kMargin - kButtonH;
  const int inner = width - 2 * kMargin;
  imgLine.Move(kMargin, 400, inner, 15);
  lstvStartup.Move(kMargin, 480, inner, std::max(600, buttonTop - kGap - 480));
  lblStatus.Move(kMargin, buttonTop + 60, inner - 2 * kButtonW - 2 * kGap, 255);
  cmdOk.Move(width - kMargin - kButtonW, buttonTop, kButtonW, kButtonH);
  cmdDelete.Move(width - kMargin - 2 * kButtonW - kGap, buttonTop, kButtonW, kButtonH);
}

void FrmStartupPrograms::BindEvents() {
  cmdDelete.onClick.Bind<&FrmStartupPrograms::cmdDelete_Click>(this);
  cmdOk.onClick.Bind<&FrmStartupPrograms::cmdOk_Click>(this);
  CancelButton(&cmdOk);
  lstvStartup.onColumnClick.Bind<&FrmStartupPrograms::lstvStartup_ColumnClick>(this);
}

void FrmStartupPrograms::Form_Load() {
  lblHeading.Bold(true);
  imgLine.Color(GetSysColor(COLOR_BTNSHADOW));
  lstvStartup.CheckBoxes(true);
  lstvStartup.FullRowSelect(true);
  lstvStartup.AddColumn(L"Name", 2200);
  lstvStartup.AddColumn(L"Key", 1500);
  lstvStartup.AddColumn(L"File", 4200);
  InstallResize();
  // The columns exist before the first load, so SubItem 1 and 2 have somewhere to go.
  LoadStartupPrograms();
}

void FrmStartupPrograms::AddRow(Entry entry, const std::wstring& keyText) {
  int row = lstvStartup.ListItems.Add(entry.name);
  if (row < 0) return;
  lstvStartup.SubItem(row, 1, keyText);
  lstvStartup.SubItem(row, 2, entry.file);
  // The index is the one the entry gets from the push_back below, so it is taken first; when Add
  // fails the entry is not kept at all.
  lstvStartup.Data(row, static_cast<LPARAM>(entries_.size()));
  if (failed_.count(entry.Identity())) lstvStartup.ForeColor(row, ScanList::kFailedColor);
  entries_.push_back(std::move(entry));
}

void FrmStartupPrograms::LoadRunKey(HKEY root) {
  for (const KeyRef& key : KeyAndTwin(root, kRunKey)) {
    // The label marks the 32-bit view, so the two views' rows can be told apart.
    const std::wstring keyText = GetRootLabel(root) + L":Run" + (key.wow32 ? L" (32-bit)" : L"");
    for (const std::wstring& name : ValueNames(key.root, key.path))
      AddRow({key.root, key.path, name, ReadTextOrEmpty(key.root, key.path, name)}, keyText);
  }
}

void FrmStartupPrograms::LoadShortcuts(HKEY root, const wchar_t* valueName, const wchar_t* keyText) {
  std::wstring folder = ReadTextOrEmpty(root, kShellFoldersKey, valueName);
  // Nothing is listed when the folder value is empty, fails the list check, or is not known to
  // exist (Unknown skips as well as Missing).
  if (folder.empty() || !files::CheckPath(folder, files::PathUse::List) || ProbePath(folder) != PathState::Exists) return;
  if (folder.back() != L'\\') folder += L'\\';
  // A list of this window's own: a cleaning run in progress is not disturbed.
  std::vector<std::wstring> found;
  ScanFolderOwnList(folder, L"*.lnk", found);
  // A shortcut keeps a null root, its folder as keyPath and its full path as file, which is what
  // Delete removes.
  for (std::wstring& path : found) AddRow({nullptr, folder, GetFileNameFromPath(path), path}, keyText);
}

const FrmStartupPrograms::Entry* FrmStartupPrograms::EntryOf(int row) const {
  if (row < 0 || row >= lstvStartup.ListItems.Count()) return nullptr;
  auto index = static_cast<size_t>(lstvStartup.Data(row));
  return index < entries_.size() ? &entries_[index] : nullptr;
}

// The first TakeSkippedNames drops any count left from earlier, so the second one reports only the
// names this load passed over.
void FrmStartupPrograms::LoadStartupPrograms() {
  lstvStartup.BeginUpdate();
  lstvStartup.ListItems.Clear();
  entries_.clear();
  TakeSkippedNames();
  LoadRunKey(HKEY_LOCAL_MACHINE);
  LoadRunKey(HKEY_CURRENT_USER);
  LoadShortcuts(HKEY_CURRENT_USER, L"Startup", L"Startup User");
  LoadShortcuts(HKEY_LOCAL_MACHINE, L"Common Startup", L"Startup Common");
  lstvStartup.Sort(0, false);
  lstvStartup.EndUpdate();
  lblStatus.Caption(
      WithSkippedNames(std::to_wstring(lstvStartup.ListItems.Count()) + L" program(s) found", TakeSkippedNames()));
}

void FrmStartupPrograms::cmdDelete_Click() {
  const int n = lstvStartup.ListItems.Count();
  // n is taken before the loop; the list is not rebuilt until every checked row has been handled.
  if (n == 0) return;
  if (ui::Host().MsgBox(hwnd(), L"Are you sure you want to delete the checked startup program(s)", ui::kAppTitle,
                        MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // Answering No still reloads, which clears every check.
    LoadStartupPrograms();
    return;
  }
  // Only this run's failures are coloured after the reload.
  failed_.clear();
  for (int row = 0; row < n; ++row) {
    if (!lstvStartup.Checked(row)) continue;
    const Entry* e = EntryOf(row);
    if (!e) continue;
    // The root chooses between deleting the Run value and deleting the shortcut file.
    const bool gone = e->root ? DeleteValue(e->root, e->keyPath, e->name) : files::DeleteFileNow(e->file);
    if (!gone) failed_.insert(e->Identity());
  }
  LoadStartupPrograms();
}

void FrmStartupPrograms::lstvStartup_ColumnClick(int column) {
  // The "Key" column sorts by the file, as it always has.
  const int key = column == 1 ? 2 : column;
  lstvStartup.Sort(key, !lstvStartup.SortDescending());
}

}  // namespace regtools
