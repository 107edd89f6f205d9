/*
 * Lists the entries of the WinINet URL cache, filtered by entry type, previews a chosen entry in
 * an embedded browser, and deletes all or the ticked entries. ListCacheEntries fills one row per
 * entry, and LoadFiltered adds the count to the status label. DeleteRows yields to the message
 * loop between entries. While it runs, deleting_ blocks every command that would change the rows,
 * and closeWhenDone_ holds a close request until the loop ends. The preview browser wbCache is
 * created in Form_Load and released in Form_Unload.
 */
#include "ietools/FrmIECache.h"

#include <wininet.h>

#include "common/TextHelpers.h"
#include "common/UrlCache.h"
#include "ietools/WebAddress.h"
#include "ui/UiHost.h"

namespace {
constexpr COLORREF kRed = RGB(255, 0, 0);  // 255
// How often a deletion draws the list again.
constexpr ULONGLONG kRedrawEveryMs = 500;

// Layout, twips.
constexpr int kWidth = 11400, kHeight = 7560;
constexpr int kMargin = 120;
// kStep is one button plus a 120-twip gap, so the bottom buttons are spaced 1335 apart.
constexpr int kButtonW = 1215, kButtonH = 375, kStep = kButtonW + 120;
constexpr int kListHeight = 3480;
// kFilterTop is 120 + 3480 + 150 = 3750, kFrameTop is 4170, and the frame ends at 6870.
constexpr int kFilterTop = kMargin + kListHeight + 150;
constexpr int kFrameTop = kFilterTop + 420;
constexpr int kFrameHeight = 2700;
// kBottomTop is 7560 - 120 - 375 = 7065, so the bottom row clears the frame by 195.
constexpr int kBottomTop = kHeight - kMargin - kButtonH;
constexpr int kRight = kWidth - kMargin;

// The local file's name and folder, split at its last "\"; both empty when the
// name is shorter than two characters or has no "\".
void SplitLocalFile(const wchar_t* local, std::wstring& name, std::wstring& folder) {
  // Both outputs are cleared first because the caller reuses the same strings for every entry.
  name.clear();
  folder.clear();
  if (!local) return;
  const std::wstring path(local);
  const size_t slash = path.rfind(L'\\');
  if (path.size() < 2 || slash == std::wstring::npos) return;
  // For "C:\Cache\a.htm" this gives name "a.htm" and folder "C:\Cache". A path ending in "\" gives
  // an empty name.
  name = path.substr(slash + 1);
  folder = path.substr(0, slash);
}

// A time the entry does not have (zero: no expiry, never modified) shows as an
// empty cell, not as the first day of 1601.
std::wstring CacheTimeText(const FILETIME& ft) {
  if (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0) return {};
  return FormatFileTime(ft);
}
}  // namespace

FrmIECache& frmIECache() { return ui::FormInstance<FrmIECache>::Get(); }

void ShowIECache(HWND over) {
  const bool isNew = !ui::FormInstance<FrmIECache>::Exists();
  FrmIECache& viewer = frmIECache();
  if (isNew) ui::CenterWindow(viewer.hwnd(), over);
  viewer.Show();
  SetForegroundWindow(viewer.hwnd());
}

// ------------------------------------------------------------------ layout
ui::FormSpec FrmIECache::Spec() {
  return {L"Temporary Internet Files (Cache)", kWidth, kHeight, WS_OVERLAPPEDWINDOW, 0, true};
}

std::vector<ui::ControlDef> FrmIECache::Layout() {
  const int browserLeft = kMargin + 120;
  return {
      {&lstvCache, L"lstvCache", L"", kMargin, kMargin, kWidth - 2 * kMargin, kListHeight},
      {&optAll, L"optAll", L"All", kMargin, kFilterTop + 45, 900, 285, WS_GROUP},
      {&optCookies, L"optCookies", L"Cookies", kMargin + 960, kFilterTop + 45, 1100, 285},
      {&optHistory, L"optHistory", L"History", kMargin + 2120, kFilterTop + 45, 1100, 285},
      {&optURL, L"optURL", L"URL", kMargin + 3280, kFilterTop + 45, 900, 285},
      {&cmdSelectAll, L"cmdSelectAll", L"&Select all", kRight - 2 * kButtonW - 120, kFilterTop, kButtonW, kButtonH,
       WS_GROUP},
      {&cmdDeselectAll, L"cmdDeselectAll", L"Deselect &all", kRight - kButtonW, kFilterTop, kButtonW, kButtonH},
      {&fraDisplay, L"fraDisplay", L"Display", kMargin, kFrameTop, kWidth - 2 * kMargin, kFrameHeight},
      {&lblDisplaying, L"lblDisplaying", L"Displaying: None", browserLeft, kFrameTop + 270,
       kWidth - 2 * browserLeft, 255},
      {&picPreview, L"picPreview", L"", browserLeft, kFrameTop + 600, kWidth - 2 * browserLeft, kFrameHeight - 720},
      {&lblStatus, L"lblStatus", L"", kMargin, kBottomTop + 60, kRight - 5 * kStep - kMargin, 255},
      {&cmdView, L"cmdView", L"&View", kRight - 5 * kStep + 120, kBottomTop, kButtonW, kButtonH},
      {&cmdRefresh, L"cmdRefresh", L"&Refresh", kRight - 4 * kStep + 120, kBottomTop, kButtonW, kButtonH},
      {&cmdClear, L"cmdClear", L"D&elete all", kRight - 3 * kStep + 120, kBottomTop, kButtonW, kButtonH},
      {&cmdDelete, L"cmdDelete", L"&Delete", kRight - 2 * kStep + 120, kBottomTop, kButtonW, kButtonH},
      {&cmdClose, L"cmdClose", L"&Close", kRight - kButtonW, kBottomTop, kButtonW, kButtonH},
  };
}

std::vector<ui::MenuDef> FrmIECache::Menus() {
  return {
      {&mnuOptions, L"mnuOptions", L"&Options", 0},
      {&mnuDeleteAll, L"mnuDeleteAll", L"&Delete all", 1},
      {&mnuDeleteSelected, L"mnuDeleteSelected", L"D&elete selected", 1},
      {&mnuSep1, L"mnuSep1", L"-", 1},
      {&mnuSelectAll, L"mnuSelectAll", L"&Select all", 1},
      {&mnuDeselectAll, L"mnuDeselectAll", L"De&select all", 1},
  };
}

void FrmIECache::BindEvents() {
  optAll.onClick.Bind<&FrmIECache::optAll_Click>(this);
  optCookies.onClick.Bind<&FrmIECache::optCookies_Click>(this);
  optHistory.onClick.Bind<&FrmIECache::optHistory_Click>(this);
  optURL.onClick.Bind<&FrmIECache::optURL_Click>(this);
  cmdSelectAll.onClick.Bind<&FrmIECache::cmdSelectAll_Click>(this);
  cmdDeselectAll.onClick.Bind<&FrmIECache::cmdDeselectAll_Click>(this);
  cmdView.onClick.Bind<&FrmIECache::cmdView_Click>(this);
  cmdRefresh.onClick.Bind<&FrmIECache::cmdRefresh_Click>(this);
  cmdClear.onClick.Bind<&FrmIECache::cmdClear_Click>(this);
  cmdDelete.onClick.Bind<&FrmIECache::cmdDelete_Click>(this);
  cmdClose.onClick.Bind<&FrmIECache::cmdClose_Click>(this);
  CancelButton(&cmdClose);
  lstvCache.onDblClick.Bind<&FrmIECache::lstvCache_DblClick>(this);
  lstvCache.onColumnClick.Bind<&FrmIECache::lstvCache_ColumnClick>(this);
  mnuDeleteAll.onClick.Bind<&FrmIECache::mnuDeleteAll_Click>(this);
  mnuDeleteSelected.onClick.Bind<&FrmIECache::mnuDeleteSelected_Click>(this);
  mnuSelectAll.onClick.Bind<&FrmIECache::mnuSelectAll_Click>(this);
  mnuDeselectAll.onClick.Bind<&FrmIECache::mnuDeselectAll_Click>(this);
}

void FrmIECache::Form_Load() {
  lstvCache.CheckBoxes(true);
  lstvCache.FullRowSelect(true);
  lstvCache.AddColumn(L"Source", 3000);
  lstvCache.AddColumn(L"Local filename", 1500);
  lstvCache.AddColumn(L"Local file path", 2200);
  lstvCache.AddColumn(L"Size", 800);
  lstvCache.AddColumn(L"Hit rate", 800);
  lstvCache.AddColumn(L"Last accessed", 1900);
  lstvCache.AddColumn(L"Last modified", 1900);
  lstvCache.AddColumn(L"Expires", 1900);
  // The All option is selected before loading, so ChosenMask matches what is listed.
  optAll.Value(true);
  LoadFiltered(kMaskAll);

  wbCache = ietools::CreatePreviewBrowser(picPreview.hwnd());
  // The browser is set offline while the window is open and set back online in Form_Unload before
  // it is released.
  wbCache->Offline(true);
  wbCache->Navigate(L"about:blank");

  using namespace ui;
  Anchor(lstvCache, kAnchorAll);
  for (Control* c : std::initializer_list<Control*>{&optAll, &optCookies, &optHistory, &optURL, &lblStatus})
    Anchor(*c, kAnchorLeft | kAnchorBottom);
  for (Control* c : std::initializer_list<Control*>{&cmdSelectAll, &cmdDeselectAll, &cmdView, &cmdRefresh, &cmdClear,
                                                    &cmdDelete, &cmdClose})
    Anchor(*c, kAnchorRight | kAnchorBottom);
  for (Control* c : std::initializer_list<Control*>{&fraDisplay, &lblDisplaying, &picPreview})
    Anchor(*c, kAnchorLeft | kAnchorRight | kAnchorBottom);
}

void FrmIECache::Form_Unload() {
  // The browser may be absent, for example if the window unloads before Form_Load has created it.
  if (wbCache) {
    wbCache->Offline(false);
    wbCache.reset();
  }
}

// ------------------------------------------------------------------ listing
void FrmIECache::ListCacheEntries(DWORD mask) {
  lblStatus.Caption(L"Obtaining information, please wait");
  lstvCache.ListItems.Clear();
  lstvCache.BeginUpdate();
  std::wstring name, folder;
  ForEachUrlCacheEntry([&](const INTERNET_CACHE_ENTRY_INFOW& entry) {
    // An entry is kept only when it has every bit of mask, so a mask with more bits lists fewer
    // entries.
    if ((entry.CacheEntryType & mask) != mask) return;
    // A missing source name gives a row with empty text rather than skipping the entry.
    const int i = lstvCache.ListItems.Add(entry.lpszSourceUrlName ? entry.lpszSourceUrlName : L"");
    if (i < 0) return;
    SplitLocalFile(entry.lpszLocalFileName, name, folder);
    lstvCache.SubItem(i, kColLocalName, name);
    lstvCache.SubItem(i, kColLocalPath, folder);
    // The size is built from two 32-bit halves: high 1 and low 0 gives 4294967296.
    const ULONGLONG size = (static_cast<ULONGLONG>(entry.dwSizeHigh) << 32) | entry.dwSizeLow;
    lstvCache.SubItem(i, kColSize, std::to_wstring(size));
    lstvCache.SubItem(i, kColHitRate, std::to_wstring(entry.dwHitRate));
    lstvCache.SubItem(i, kColAccessed, CacheTimeText(entry.LastAccessTime));
    lstvCache.SubItem(i, kColModified, CacheTimeText(entry.LastModifiedTime));
    lstvCache.SubItem(i, kColExpires, CacheTimeText(entry.ExpireTime));
  });
  lstvCache.EndUpdate();
}

void FrmIECache::ShowEntryCount() {
  lblStatus.Caption(std::to_wstring(lstvCache.ListItems.Count()) + L" " + L"entries");
}

void FrmIECache::LoadFiltered(DWORD mask) {
  // While a deletion runs, reloading would replace the rows the loop is walking, so the request is
  // ignored.
  if (deleting_) return;
  ListCacheEntries(mask);
  ShowEntryCount();
}

DWORD FrmIECache::ChosenMask() const {
  if (optAll.Value()) return kMaskAll;
  if (optCookies.Value()) return kMaskCookies;
  if (optHistory.Value()) return kMaskHistory;
  // When none of the first three options is selected, the URL filter is used.
  return kMaskUrl;
}

void FrmIECache::optAll_Click() { LoadFiltered(kMaskAll); }
void FrmIECache::optCookies_Click() { LoadFiltered(kMaskCookies); }
void FrmIECache::optHistory_Click() { LoadFiltered(kMaskHistory); }
void FrmIECache::optURL_Click() { LoadFiltered(kMaskUrl); }
void FrmIECache::cmdRefresh_Click() { LoadFiltered(ChosenMask()); }

// ------------------------------------------------------------------ deletion
// Every command that changes which rows there are, or their order, waits for
// the deletion: the loop yields to the message loop, and a filter, a refresh,
// a sort or a second deletion in the middle of it would make it delete rows
// the user never chose.
void FrmIECache::EnableListCommands(bool on) {
  for (ui::Control* c : std::initializer_list<ui::Control*>{&optAll, &optCookies, &optHistory, &optURL, &cmdRefresh,
                                                            &cmdClear, &cmdDelete, &cmdSelectAll, &cmdDeselectAll})
    c->Enabled(on);
  // cmdView and cmdClose stay enabled; a close during the deletion is postponed through
  // closeWhenDone_.
  for (ui::MenuItem* m : {&mnuDeleteAll, &mnuDeleteSelected, &mnuSelectAll, &mnuDeselectAll}) m->Enabled(on);
}

void FrmIECache::DeleteRows(bool tickedOnly) {
  // A second call from inside the DoEvents yields returns here instead of nesting a deletion.
  if (deleting_) return;
  deleting_ = true;
  EnableListCommands(false);
  // The list and its count are drawn again twice a second, not after every
  // row: a repaint of the list costs more than deleting an entry.
  lstvCache.BeginUpdate();
  ULONGLONG drawn = GetTickCount64();
  // The loop runs from the last row down, so Remove(i) shifts only rows already visited. It stops
  // early if the window unloads.
  for (int i = lstvCache.ListItems.Count() - 1; i >= 0 && IsLoaded(); --i) {
    if (tickedOnly && !lstvCache.Checked(i)) continue;
    ui::DoEvents();
    // The user may close the window or rows may disappear while the loop yields, so it checks
    // again before reading row i.
    if (!IsLoaded() || i >= lstvCache.ListItems.Count()) break;
    if (tickedOnly && !lstvCache.Checked(i)) continue;  // unticked while we yielded
    const std::wstring source = lstvCache.Text(i);
    if (DeleteUrlCacheEntryW(source.c_str())) {
      lstvCache.ListItems.Remove(i);
      // Removed rows are painted about twice a second. For example, 3000 removals over three
      // seconds repaint roughly six times instead of 3000.
      if (GetTickCount64() - drawn >= kRedrawEveryMs) {
        ShowEntryCount();
        lstvCache.EndUpdate();
        lstvCache.BeginUpdate();
        drawn = GetTickCount64();
      }
      ui::DoEvents();
    } else {
      // A failed entry stays in the list, unticked and red, so a later ticked-only delete skips
      // it.
      lstvCache.Checked(i, false);
      lstvCache.ForeColor(i, kRed);
    }
  }
  // The flag is cleared even when the window has gone.
  deleting_ = false;
  if (!IsLoaded()) return;
  lstvCache.EndUpdate();
  ShowEntryCount();
  EnableListCommands(true);
  if (closeWhenDone_) {
    // The flag is reset before Unload so the request is acted on only once.
    closeWhenDone_ = false;
    Unload();
  }
}

void FrmIECache::cmdClear_Click() { DeleteRows(false); }
void FrmIECache::cmdDelete_Click() { DeleteRows(true); }

void FrmIECache::cmdSelectAll_Click() {
  // The guard matches the disabled buttons and applies even if the handler is reached another way.
  if (!deleting_) lstvCache.CheckAll(true);
}
void FrmIECache::cmdDeselectAll_Click() {
  if (!deleting_) lstvCache.CheckAll(false);
}

void FrmIECache::lstvCache_ColumnClick(int column) {
  if (!deleting_) lstvCache.SortByHeaderClick(column);
}

void FrmIECache::cmdClose_Click() {
  if (deleting_) {
    // Closing mid-deletion is deferred; DeleteRows unloads the window when its loop ends.
    closeWhenDone_ = true;
    return;
  }
  Unload();
}

// ------------------------------------------------------------------ preview
// Only web addresses are shown: a cache entry's source can name a local file
// or a script as well.
void FrmIECache::cmdView_Click() {
  if (lstvCache.ListItems.Count() == 0 || !wbCache) return;
  const int i = lstvCache.SelectedIndex();
  if (i < 0) return;
  const std::wstring source = lstvCache.Text(i);
  // Cookie entries are never previewed.
  if (source.find(L"Cookie:") != std::wstring::npos) return;
  if (source.find(L"Visited:") != std::wstring::npos) {
    // For a history entry of the form "Visited: user@address", the address is the text after the
    // first "@". An entry without "@" is checked as a whole.
    const size_t at = source.find(L'@');
    const std::wstring address = at == std::wstring::npos ? source : source.substr(at + 1);
    if (!IsWebAddress(address)) return;
    // A blank page is loaded before each preview.
    wbCache->Navigate(L"about:blank");
    wbCache->Navigate(address);
    lblDisplaying.Caption(L"Displaying: " + address);
    return;
  }
  if (!IsWebAddress(source)) return;
  wbCache->Navigate(L"about:blank");
  // For plain entries the browser is also refreshed between the blank page and the source.
  wbCache->Refresh();
  wbCache->Navigate(source);
  lblDisplaying.Caption(L"Displaying: " + source);
}
