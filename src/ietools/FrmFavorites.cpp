/*
 * Lists every Internet shortcut under the user's Favorites folder and acts on the rows.
 * LoadFavorites finds the folder through the registry, FindURL collects the ".url" files, and
 * AddFavorite adds one row per file: a display name, a folder relative to FavoritesFolder, the
 * address from ReadShortcutAddress, and the full path in a hidden column. RowFile reads that
 * hidden column, so deletion and Properties act on the file a row came from even after sorting.
 * DeleteRows uses each row's tick as a mark and removes deleted rows in one pass at the end.
 */
#include "ietools/FrmFavorites.h"

#include <vector>

#include "common/FileLayer.h"
#include "common/FileScanner.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "ietools/WebAddress.h"
#include "ui/UiHost.h"

namespace {
// Per-user Shell Folders key; its Favorites value names the folder that LoadFavorites lists.
constexpr wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);  // 255
// Longest address read from a shortcut.
constexpr DWORD kLongestAddress = 65536;

constexpr int kWidth = 9000, kHeight = 6000, kMargin = 120;
constexpr int kButtonW = 1335, kButtonH = 375, kGap = 120;

// The file name with every ".url" taken out, in any letter case.
std::wstring DisplayName(std::wstring name) {
  // Each match is erased and the search resumes at the same index, so "News.URL" becomes "News".
  for (size_t at = 0; (at = FindNoCase(name, L".url", at)) != std::wstring::npos;) name.erase(at, 4);
  return name;
}
}  // namespace

std::wstring ReadShortcutAddress(const std::wstring& path) {
  // GetPrivateProfileStringW returns size - 1 when the value was cut short, so n + 1 < size means
  // the value fit. The buffer doubles from 2048 to 4096, 8192 and so on. Once it reaches
  // kLongestAddress and the value still does not fit, the result is empty rather than a truncated
  // address.
  for (DWORD size = 2048;; size *= 2) {
    std::wstring buffer(size, L'\0');
    DWORD n = GetPrivateProfileStringW(L"InternetShortcut", L"URL", L"", buffer.data(), size, path.c_str());
    if (n + 1 < size || size >= kLongestAddress) return buffer.substr(0, n + 1 < size ? n : 0);
  }
}

FrmFavorites& frmFavorites() { return ui::FormInstance<FrmFavorites>::Get(); }

void ShowFavorites(HWND over) {
  // Checked before frmFavorites(), which creates the window; only a new window is centred, so one
  // already shown or moved stays where it is.
  const bool isNew = !ui::FormInstance<FrmFavorites>::Exists();
  FrmFavorites& window = frmFavorites();
  if (isNew) ui::CenterWindow(window.hwnd(), over);
  window.Show();
  SetForegroundWindow(window.hwnd());
}

// ------------------------------------------------------------------ layout
ui::FormSpec FrmFavorites::Spec() {
  return {L"Internet Explorer Favorites", kWidth, kHeight, WS_OVERLAPPEDWINDOW, 0, true};
}

std::vector<ui::ControlDef> FrmFavorites::Layout() {
  const int buttonTop = kHeight - kMargin - kButtonH;
  const int listTop = 480;
  // With the constants, buttonTop is 6000 - 120 - 375 = 5505 and listHeight is 5505 - 420 - 480 =
  // 4605. lblTotalFiles then sits at 5175 to 5430, between the list and the buttons.
  const int listHeight = buttonTop - 420 - listTop;
  // The two right buttons end at the right margin: 6090 + 1335 + 120 + 1335 = 8880, which is
  // kWidth - kMargin.
  const int rightButtons = kWidth - kMargin - 2 * kButtonW - kGap;
  return {
      {&lblHeading, L"lblHeading", L"Internet Explorer Favorites", kMargin, 120, 6000, 285},
      {&lstvFavorites, L"lstvFavorites", L"", kMargin, listTop, kWidth - 2 * kMargin, listHeight},
      {&lblTotalFiles, L"lblTotalFiles", L"", kMargin, listTop + listHeight + 90, kWidth - 2 * kMargin, 255},
      {&cmdSelectAll, L"cmdSelectAll", L"&Select all", kMargin, buttonTop, kButtonW, kButtonH},
      {&cmdDeselectAll, L"cmdDeselectAll", L"Dese&lect all", kMargin + kButtonW + kGap, buttonTop, kButtonW, kButtonH},
      {&cmdDeleteSelected, L"cmdDeleteSelected", L"&Delete", rightButtons, buttonTop, kButtonW, kButtonH},
      {&cmdExit, L"cmdExit", L"&Close", rightButtons + kButtonW + kGap, buttonTop, kButtonW, kButtonH},
  };
}

std::vector<ui::MenuDef> FrmFavorites::Menus() {
  return {
      {&mnuOptions, L"mnuOptions", L"&Options", 0},
      {&mnuDeleteAll, L"mnuDeleteAll", L"&Delete all", 1},
      {&mnuDeleteSelected, L"mnuDeleteSelected", L"D&elete selected", 1},
      {&mnuProperties, L"mnuProperties", L"&Properties", 1},
      {&mnuSep1, L"mnuSep1", L"-", 1},
      {&mnuSelectAll, L"mnuSelectAll", L"&Select all", 1},
      {&mnuDeselectAll, L"mnuDeselectAll", L"Dese&lect all", 1},
      {&mnuSep2, L"mnuSep2", L"-", 1},
      {&mnuExit, L"mnuExit", L"E&xit", 1},
  };
}

void FrmFavorites::BindEvents() {
  cmdSelectAll.onClick.Bind<&FrmFavorites::cmdSelectAll_Click>(this);
  cmdDeselectAll.onClick.Bind<&FrmFavorites::cmdDeselectAll_Click>(this);
  cmdDeleteSelected.onClick.Bind<&FrmFavorites::cmdDeleteSelected_Click>(this);
  cmdExit.onClick.Bind<&FrmFavorites::cmdExit_Click>(this);
  CancelButton(&cmdExit);
  mnuDeleteAll.onClick.Bind<&FrmFavorites::mnuDeleteAll_Click>(this);
  mnuDeleteSelected.onClick.Bind<&FrmFavorites::mnuDeleteSelected_Click>(this);
  mnuProperties.onClick.Bind<&FrmFavorites::mnuProperties_Click>(this);
  mnuSelectAll.onClick.Bind<&FrmFavorites::mnuSelectAll_Click>(this);
  mnuDeselectAll.onClick.Bind<&FrmFavorites::mnuDeselectAll_Click>(this);
  mnuExit.onClick.Bind<&FrmFavorites::mnuExit_Click>(this);
  lstvFavorites.onDblClick.Bind<&FrmFavorites::lstvFavorites_DblClick>(this);
  lstvFavorites.onColumnClick.Bind<&FrmFavorites::lstvFavorites_ColumnClick>(this);
}

void FrmFavorites::Form_Load() {
  lblHeading.Bold(true);
  lstvFavorites.CheckBoxes(true);
  lstvFavorites.FullRowSelect(true);
  lstvFavorites.AddColumn(L"Name", 2600);
  lstvFavorites.AddColumn(L"Folder", 1800);
  lstvFavorites.AddColumn(L"URL", 4200);
  LoadFavorites();
  // Set after LoadFavorites so the count is the number of rows actually listed.
  lblTotalFiles.Caption(std::wstring(L"Total number of Favorites") + L": " +
                        std::to_wstring(lstvFavorites.ListItems.Count()));
  using namespace ui;
  // The list grows in both directions, the count label stretches along the bottom, and the button
  // pairs follow the bottom-left and bottom-right corners.
  Anchor(lstvFavorites, kAnchorAll);
  Anchor(lblTotalFiles, kAnchorLeft | kAnchorRight | kAnchorBottom);
  Anchor(cmdSelectAll, kAnchorLeft | kAnchorBottom);
  Anchor(cmdDeselectAll, kAnchorLeft | kAnchorBottom);
  Anchor(cmdDeleteSelected, kAnchorRight | kAnchorBottom);
  Anchor(cmdExit, kAnchorRight | kAnchorBottom);
}

// ------------------------------------------------------------------ listing
void FrmFavorites::LoadFavorites() {
  // Cleared first so that any failed step below leaves it empty and the list empty.
  FavoritesFolder.clear();
  std::wstring folder = RegReadString(HKEY_CURRENT_USER, kShellFoldersKey, L"Favorites");
  // An empty or one-character registry value is not treated as a folder.
  if (folder.size() <= 1) return;
  // The backslash is added before expansion so FavoritesFolder always ends in "\", which
  // AddFavorite relies on when it strips the prefix.
  if (folder.back() != L'\\') folder += L'\\';
  if (folder.find(L'%') != std::wstring::npos) ExpandSystemRoot(folder);
  // Listing happens only when both the path check and the existence check succeed.
  if (!files::CheckPath(folder, files::PathUse::List) || !PathExists(folder)) return;
  FavoritesFolder = folder;
  // Drawing is held off for the whole scan instead of repainting after each added row.
  lstvFavorites.BeginUpdate();
  FindURL(folder);
  lstvFavorites.EndUpdate();
}

void FrmFavorites::FindURL(const std::wstring& folder) {
  std::vector<std::wstring> shortcuts;
  // All matching paths are collected first and then added in the scanner's order.
  ScanFolderOwnList(folder, L"*.url", shortcuts);
  for (const std::wstring& path : shortcuts) AddFavorite(path);
}

void FrmFavorites::AddFavorite(const std::wstring& path) {
  // FileLength returning zero or less means the shortcut is missing or empty, so no row is added.
  if (FileLength(path) <= 0) return;  // missing or empty
  const size_t slash = path.rfind(L'\\');
  // A path without any backslash has no folder part and is skipped.
  if (slash == std::wstring::npos) return;
  std::wstring folder = path.substr(0, slash + 1);
  const std::wstring& base = FavoritesFolder;
  // The folder is made relative to FavoritesFolder. With base "C:\Fav\", the path
  // "C:\Fav\Tech\a.url" gives "Tech\", then "Tech" after the trim below. A shortcut directly in
  // the base folder gets an empty folder cell.
  if (StartsWithNoCase(folder, base))
    folder.erase(0, base.size());
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  const int i = lstvFavorites.ListItems.Add(DisplayName(path.substr(slash + 1)));
  // A negative index means no row was added, so no cells are filled.
  if (i < 0) return;
  lstvFavorites.SubItem(i, kColFolder, folder);
  lstvFavorites.SubItem(i, kColURL, ReadShortcutAddress(path));
  // The hidden path cell moves with its row when the list is sorted, which keeps RowFile correct.
  lstvFavorites.SubItem(i, kColPath, path);
}

std::wstring FrmFavorites::RowFile(int index) const { return lstvFavorites.SubItem(index, kColPath); }

// ------------------------------------------------------------------ commands
void FrmFavorites::DeleteRows(bool tickedOnly) {
  ui::ListView& list = lstvFavorites;
  const int n = list.ListItems.Count();
  int deleted = 0;
  bool failed = false;
  list.BeginUpdate();
  // Rows are not removed inside this loop, so the indices stay valid. The tick becomes the result
  // mark, and RemoveChecked below acts on it.
  for (int i = 0; i < n; ++i) {
    if (tickedOnly && !list.Checked(i)) continue;
    const std::wstring path = RowFile(i);
    // A read-only shortcut is one the user protected: it stays.
    const DWORD attributes = GetFileAttributesW(files::Literal(path).c_str());
    // A file whose attributes cannot be read (for example, one that is gone) or a folder counts as
    // a failure. The && chain stops before any deletion is attempted in those cases.
    const bool removed = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY) &&
                         !(attributes & FILE_ATTRIBUTE_DIRECTORY) && files::DeleteFileNow(path);
    if (removed) {
      // Ticked means "deleted": RemoveChecked drops exactly these rows.
      list.Checked(i, true);
      list.ForeColor(i, kBlack);
      ++deleted;
    } else {
      // Unticking keeps a failed row through RemoveChecked; in ticked-only mode the rows that were
      // skipped also stay, because they are unticked.
      list.Checked(i, false);
      list.ForeColor(i, kRed);
      failed = true;
    }
  }
  list.RemoveChecked();
  list.EndUpdate();
  // The caption now reports deletions instead of the total. For example, 7 of 9 removed reads
  // "Deleted 7 favorites".
  lblTotalFiles.Caption(std::wstring(L"Deleted") + L" " + std::to_wstring(deleted) + L" " + L"favorites");
  // One message for all failures rather than one per file.
  if (failed) ui::Host().MsgBox(hwnd(), L"The files marked in red could not be deleted.", ui::kAppTitle, MB_OK);
}

void FrmFavorites::mnuDeleteAll_Click() { DeleteRows(false); }
void FrmFavorites::mnuDeleteSelected_Click() { DeleteRows(true); }

void FrmFavorites::mnuSelectAll_Click() { lstvFavorites.CheckAll(true); }
void FrmFavorites::mnuDeselectAll_Click() { lstvFavorites.CheckAll(false); }

void FrmFavorites::mnuProperties_Click() {
  const int i = lstvFavorites.SelectedIndex();
  // SelectedIndex is negative when no row is selected.
  if (i < 0) {
    ui::Host().MsgBox(hwnd(), L"Select a favorite in the list to see its properties.", ui::kAppTitle,
                      MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::wstring why;
  const std::wstring path = RowFile(i);
  // ShowProperties fills why when it fails, and the message includes that reason.
  if (!ui::Host().ShowProperties(hwnd(), path, why))
    ui::Host().MsgBox(hwnd(), L"The properties of " + path + L" cannot be shown: " + why, ui::kAppTitle,
                      MB_OK | MB_ICONEXCLAMATION);
}

// A shortcut can hold any address; only web addresses are handed to the shell.
void FrmFavorites::lstvFavorites_DblClick() {
  const int i = lstvFavorites.SelectedIndex();
  // Double-clicking with no row selected does nothing.
  if (i < 0) return;
  const std::wstring address = lstvFavorites.SubItem(i, kColURL);
  if (!IsWebAddress(address)) return;
  ui::Host().ShellRun(hwnd(), L"Open", address, L"", L"", SW_SHOWNORMAL);
}

// The sort only reorders rows; each row keeps its hidden path cell.
void FrmFavorites::lstvFavorites_ColumnClick(int column) { lstvFavorites.SortByHeaderClick(column); }
