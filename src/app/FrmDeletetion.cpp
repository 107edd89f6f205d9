/*
 * Shows the review window for files found by the drive scans. Rows come in one by one while the
 * window is hidden, then get icons and ticks in batches before it is shown. The delete commands
 * remove all rows or only ticked ones through RemoveFiles and keep per-category counts and bytes.
 * When the run marks the review as unshown, rows go to a compact list of path, seen state and
 * category index instead of the list view, and all of them are removed. Closing the window records
 * the rows the user kept and, unless a stop was requested, appends the category lines to the
 * cleanup log.
 */
#include "app/FrmDeletetion.h"

#include <shellapi.h>

#include <algorithm>

#include "app/FrmMain.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "ui/UiHost.h"

namespace {
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);  // 255

constexpr wchar_t kUnnecessary[] = L"Unnecessary Files";
constexpr wchar_t kEmpty[] = L"Empty Files";
constexpr wchar_t kDead[] = L"Dead Shortcuts";

// Layout, twips.
constexpr int kWidth = 10800;
constexpr int kHeight = 5700;
constexpr int kMargin = 120;
constexpr int kListTop = 420;
constexpr int kListHeight = 3900;
constexpr int kButtonW = 1335, kButtonH = 375, kButtonGap = 120;

// Rows ticked between two yields while the list is made ready to be shown.
constexpr int kTickBatch = 256;

std::wstring SizeText(int64_t bytes) { return FormatByteSize(static_cast<double>(bytes), 2, true); }

// A category with nothing removed adds no line; the label carries its own dots, e.g. "Empty
// (zero-byte) files....Files Deleted: 3 Space Gained: " followed by the size.
void AppendCategoryLine(const wchar_t* label, int64_t count, int64_t bytes) {
  if (count <= 0) return;
  State().run.CleanupLog += std::wstring(label) + L"Files Deleted: " + std::to_wstring(count) + L" Space Gained: " +
                            SizeText(bytes) + L"\r\n";
}
}  // namespace

FrmDeletetion& frmDeletetion() { return ui::FormInstance<FrmDeletetion>::Get(); }
bool frmDeletetionExists() { return ui::FormInstance<FrmDeletetion>::Exists(); }
// Exists is checked first, so the count is 0 when there is no review window.
int ReviewRowCount() { return frmDeletetionExists() ? frmDeletetion().RowCount() : 0; }

void ReviewAddRow(const ReviewRow& row) { frmDeletetion().AddRow(row); }
void ReviewDiscard() { ui::FormInstance<FrmDeletetion>::Release(); }

// Returns false when a stop is requested or the window goes during a yield, so the caller does not
// show it. With 600 rows and batches of 256, the loop ticks rows 0–255, 256–511 and 512–599,
// yielding after each batch, and then ends the hidden fill. With rows unshown the list is empty
// and the loop ends at once.
bool ReviewPrepareToShow(const std::wstring& countLabel) {
  if (!frmDeletetionExists()) return false;
  frmDeletetion().lblTotalFiles.Caption(countLabel);
  frmDeletetion().GiveIcons();
  // The window is looked up again after every yield: nothing may act on one
  // that went meanwhile.
  for (int first = 0;; first += kTickBatch) {
    if (State().found.StopRequested || !frmDeletetionExists()) return false;
    if (first >= frmDeletetion().lstvDeletion.ListItems.Count()) break;
    frmDeletetion().TickRows(first, kTickBatch);
    ui::DoEvents();
  }
  frmDeletetion().EndHiddenFill();
  return true;
}

// ------------------------------------------------------------------ layout
ui::FormSpec FrmDeletetion::Spec() {
  return {L"Unnecessary files found", kWidth, kHeight, ui::kResizableFormStyle, 0, true};
}

std::vector<ui::ControlDef> FrmDeletetion::Layout() {
  // From the twip constants: the list is 10,560 wide, the info text sits at 4,410, the buttons at
  // 5,205, and the right-hand pair starts at 7,890.
  const int listWidth = kWidth - 2 * kMargin;
  const int infoTop = kListTop + kListHeight + 90;
  const int buttonTop = kHeight - kButtonH - kMargin;
  const int rightButtons = kWidth - kMargin - 2 * kButtonW - kButtonGap;
  // lblRed is shown only by CountRemoved, after a pass in which some removal failed.
  return {
      {&lblHeading, L"lblHeading", L"Unnecessary files found", kMargin, 90, 6000, 285},
      {&lstvDeletion, L"lstvDeletion", L"", kMargin, kListTop, listWidth, kListHeight},
      {&lblTotalFiles, L"lblTotalFiles", L"", kMargin, infoTop, listWidth, 255},
      {&lblRed, L"lblRed", L"Files marked in red could not be deleted.", kMargin, infoTop + 285, listWidth, 255, 0,
       false},
      {&cmdSelectAll, L"cmdSelectAll", L"&Select All", kMargin, buttonTop, kButtonW, kButtonH},
      {&cmdDeselectAll, L"cmdDeselectAll", L"Deselect &All", kMargin + kButtonW + kButtonGap, buttonTop, kButtonW,
       kButtonH},
      {&cmdDeleteSelected, L"cmdDeleteSelected", L"&Delete", rightButtons, buttonTop, kButtonW, kButtonH},
      {&cmdExit, L"cmdExit", L"&Close", rightButtons + kButtonW + kButtonGap, buttonTop, kButtonW, kButtonH},
  };
}

std::vector<ui::MenuDef> FrmDeletetion::Menus() {
  return {
      {&mnuOptions, L"mnuOptions", L"&Options", 0},
      {&mnuDeleteAll, L"mnuDeleteAll", L"&Delete all", 1},
      {&mnuDeleteSelected, L"mnuDeleteSelected", L"D&elete selected", 1},
      {&mnuProperties, L"mnuProperties", L"&Properties", 1},
      {&mnuSep1, L"mnuSep1", L"-", 1},
      {&mnuSelectAll, L"mnuSelectAll", L"&Select all", 1},
      {&mnuDeselectAll, L"mnuDeselectAll", L"Dese&lect all", 1},
      {&mnuSep2, L"mnuSep2", L"-", 1},
      {&mnuAbort, L"mnuAbort", L"&Abort clean", 1},
      {&mnuExit, L"mnuExit", L"E&xit", 1},
  };
}

void FrmDeletetion::BindEvents() {
  mnuDeleteAll.onClick.Bind<&FrmDeletetion::mnuDeleteAll_Click>(this);
  mnuDeleteSelected.onClick.Bind<&FrmDeletetion::mnuDeleteSelected_Click>(this);
  mnuProperties.onClick.Bind<&FrmDeletetion::mnuProperties_Click>(this);
  mnuSelectAll.onClick.Bind<&FrmDeletetion::mnuSelectAll_Click>(this);
  mnuDeselectAll.onClick.Bind<&FrmDeletetion::mnuDeselectAll_Click>(this);
  mnuAbort.onClick.Bind<&FrmDeletetion::mnuAbort_Click>(this);
  mnuExit.onClick.Bind<&FrmDeletetion::mnuExit_Click>(this);
  cmdSelectAll.onClick.Bind<&FrmDeletetion::cmdSelectAll_Click>(this);
  cmdDeselectAll.onClick.Bind<&FrmDeletetion::cmdDeselectAll_Click>(this);
  cmdDeleteSelected.onClick.Bind<&FrmDeletetion::cmdDeleteSelected_Click>(this);
  cmdExit.onClick.Bind<&FrmDeletetion::cmdExit_Click>(this);
  lstvDeletion.onColumnClick.Bind<&FrmDeletetion::lstvDeletion_ColumnClick>(this);
  lstvDeletion.onDblClick.Bind<&FrmDeletetion::lstvDeletion_DblClick>(this);
  lstvDeletion.onIconNeeded.Bind<&FrmDeletetion::lstvDeletion_IconNeeded>(this);
  // The list takes what a larger window gains; the texts and buttons under it keep to the bottom.
  Anchor(lstvDeletion, ui::kAnchorAll);
  Anchor(lblTotalFiles, ui::kAnchorLeft | ui::kAnchorRight | ui::kAnchorBottom);
  Anchor(lblRed, ui::kAnchorLeft | ui::kAnchorRight | ui::kAnchorBottom);
  Anchor(cmdSelectAll, ui::kAnchorLeft | ui::kAnchorBottom);
  Anchor(cmdDeselectAll, ui::kAnchorLeft | ui::kAnchorBottom);
  Anchor(cmdDeleteSelected, ui::kAnchorRight | ui::kAnchorBottom);
  Anchor(cmdExit, ui::kAnchorRight | ui::kAnchorBottom);
}

void FrmDeletetion::Form_Load() {
  lblHeading.Bold(true);
  // A label shows its own text colour only on a background of its own.
  lblRed.ForeColor(kRed);
  lblRed.BackColor(GetSysColor(COLOR_BTNFACE));
  // Check boxes on every row: the delete commands read and set them, and the ticks decide what
  // Delete selected removes.
  lstvDeletion.CheckBoxes(true);
  lstvDeletion.FullRowSelect(true);
  lstvDeletion.AddColumn(L"Name", 1800);
  lstvDeletion.AddColumn(L"Bytes", 850);
  lstvDeletion.AddColumn(L"Date/Time", 1900);
  lstvDeletion.AddColumn(L"Attribute", 800);
  lstvDeletion.AddColumn(L"Path", 2500);
  lstvDeletion.AddColumn(L"File Type", 850);
  lstvDeletion.AddColumn(L"Category", 1500);
  // Rows arrive one by one while the window is hidden: a list that repaints
  // and recomputes its scroll bars for every row is many times slower.
  lstvDeletion.BeginUpdate();
  // hiddenFill_ pairs this BeginUpdate with the single EndUpdate in EndHiddenFill, so a second
  // call to EndHiddenFill ends nothing.
  hiddenFill_ = true;
  // A run that removes every row unattended keeps its rows out of the list: the
  // list would hold seven texts per row that nobody reads.
  unshown_ = State().found.ReviewUnshown;
}

// Ends the update opened in Form_Load, once only, then sizes the columns to the rows now present.
void FrmDeletetion::EndHiddenFill() {
  if (!hiddenFill_) return;
  hiddenFill_ = false;
  lstvDeletion.EndUpdate();
  lstvDeletion.FitColumnsToContent();
}

// ------------------------------------------------------------------ rows
int FrmDeletetion::RowCount() const {
  // Counts list rows and unshown rows together, since AddRow puts each row into only one of the
  // two.
  return lstvDeletion.ListItems.Count() + static_cast<int>(unshownRows_.size());
}

void FrmDeletetion::AddRow(const ReviewRow& row) {
  if (unshown_) {
    // The three category names map to 0, 1 and 2, in the order of the kCategories table in
    // RemoveUnshownRows; any other name maps to 3, which adds to no total.
    const uint8_t category = row.Category == kUnnecessary ? 0 : row.Category == kEmpty ? 1 : row.Category == kDead ? 2 : 3;
    std::wstring path;
    path.reserve(row.Path.size() + row.Name.size());
    // The full path is stored once, as the folder text followed by the name, joined the same way
    // RowPath joins them for a shown row.
    path.append(row.Path).append(row.Name);
    unshownRows_.push_back({std::move(path), row.Seen, category});
    return;
  }
  int i = lstvDeletion.ListItems.Add(row.Name);
  // A failed insert (a negative index) stores nothing, not even a seen entry.
  if (i < 0) return;
  lstvDeletion.SubItem(i, kColBytes, row.Bytes);
  lstvDeletion.SubItem(i, kColDateTime, row.DateTime);
  lstvDeletion.SubItem(i, kColAttribute, row.Attribute);
  lstvDeletion.SubItem(i, kColPath, row.Path);
  lstvDeletion.SubItem(i, kColFileType, row.FileType);
  lstvDeletion.SubItem(i, kColCategory, row.Category);
  // What the scan saw goes with the row (sorting moves it along): the file is
  // removed only while it is that same file, with the size and time shown.
  seen_.push_back(row.Seen);
  // The row data is a 1-based slot into seen_, so 0 can mean no slot; RemoveRows turns slot 3 back
  // into seen_[2].
  lstvDeletion.Data(i, static_cast<LPARAM>(seen_.size()));
}

std::wstring FrmDeletetion::RowPath(int index) const {
  // The folder text and the name are joined with nothing between them.
  return lstvDeletion.SubItem(index, kColPath) + lstvDeletion.Text(index);
}

// Names other than the three categories add to no total.
void FrmDeletetion::AddToCategoryTotals(int64_t size, const std::wstring& category) {
  if (category == kUnnecessary) {
    ++UnnecessaryCount;
    UnnecessaryBytes += size;
  } else if (category == kEmpty) {
    ++EmptyCount;
    EmptyBytes += size;
  } else if (category == kDead) {
    ++DeadCount;
    DeadBytes += size;
  }
}

// Every unshown row counts as ticked (an unattended run ticks them all). A row
// whose file stays is kept, as a red row would be.
void FrmDeletetion::RemoveUnshownRows() {
  const size_t n = unshownRows_.size();
  std::vector<char> named(n);
  // Every path is checked before any file is removed; a path that fails the name check goes to
  // RemoveFiles as an empty RemovalItem.
  for (size_t i = 0; i < n; ++i) named[i] = static_cast<bool>(files::CheckPath(unshownRows_[i].path, files::PathUse::Name));
  const auto results = RemoveFiles(
      n,
      [&](size_t i) {
        const UnshownRow& row = unshownRows_[i];
        return named[i] ? RemovalItem{&row.path, &row.seen} : RemovalItem{};
      },
      [&](size_t) { return IsLoaded(); }, true);
  int64_t count = 0, bytes = 0;
  bool failed = false;
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    UnshownRow& row = unshownRows_[i];
    const BatchRemoval& r = results[i];
    // A row not reached (the window was closed meanwhile) stays as it is.
    if (r.done && r.removed) {
      const int64_t size = static_cast<int64_t>(r.outcome.bytes);
      ++count;
      bytes += size;
      static const wchar_t* const kCategories[] = {kUnnecessary, kEmpty, kDead, L""};
      AddToCategoryTotals(size, kCategories[row.category]);
      continue;
    }
    if (r.done) {
      if (r.outcome.why != files::Refusal::None) NoteNotCleaned(row.path, files::RefusalText(r.outcome.why));
      failed = true;
    }
    // Compacts in place, keeping order: with rows 0 to 3 and row 1 removed, row 2 moves to 1 and
    // row 3 to 2, and the resize leaves 3 rows.
    if (kept != i) unshownRows_[kept] = std::move(row);
    ++kept;
  }
  unshownRows_.resize(kept);
  CountRemoved(count, bytes, failed);
}

void FrmDeletetion::CountRemoved(int64_t count, int64_t bytes, bool failed) {
  auto& run = State().run;
  // The run totals add up over the program's whole run, and DeletedCount and DeletedBytes over
  // this window; the caption shows only this call's figures.
  run.TotalFilesDeleted += static_cast<int32_t>(count);
  run.TotalSpaceGained += static_cast<double>(bytes);
  DeletedCount += count;
  DeletedBytes += bytes;
  lblTotalFiles.Caption(L"Files Found: " + std::to_wstring(count) + L" Space Gained: " + SizeText(bytes) + L"\r\n");
  // A pass in which every file went hides the red note again.
  lblRed.Visible(failed);
}

// Collects the targets first, with path, seen state and category, and removes them in one batch.
// It then applies the results in one list update: removed rows are ticked and black, failed rows
// unticked and red, and RemoveChecked drops the ticked rows, leaving the red ones listed.
void FrmDeletetion::RemoveRows(bool tickedOnly) {
  if (unshown_) {
    RemoveUnshownRows();
    return;
  }
  ui::ListView& list = lstvDeletion;
  const int n = list.ListItems.Count();
  if (n == 0) return;
  // The rows to remove, each with its own folder and name; a row without a
  // full folder never names a file relative to the current folder.
  struct Target {
    int row;
    std::wstring path;
    const files::Seen* seen;
    bool named;
    std::wstring category;
  };
  std::vector<Target> targets;
  for (int i = 0; i < n; ++i) {
    if (tickedOnly && !list.Checked(i)) continue;
    std::wstring path = RowPath(i);
    const LPARAM slot = list.Data(i);
    // A slot of 0 or beyond the size of seen_ gives no seen state instead of an index into the
    // vector.
    const files::Seen* seen = slot > 0 && static_cast<size_t>(slot) <= seen_.size() ? &seen_[slot - 1] : nullptr;
    const bool named = static_cast<bool>(files::CheckPath(path, files::PathUse::Name));
    targets.push_back({i, std::move(path), seen, named, list.SubItem(i, kColCategory)});
  }
  const auto results = RemoveFiles(
      targets.size(),
      [&](size_t k) { return targets[k].named ? RemovalItem{&targets[k].path, targets[k].seen} : RemovalItem{}; },
      [&](size_t) { return IsLoaded(); }, true);
  int64_t count = 0, bytes = 0;
  bool failed = false;
  // Every file begun counts, also when the window was closed meanwhile (an
  // overwrite lets messages through); only the rows need the window.
  const bool shown = IsLoaded();
  if (shown) list.BeginUpdate();
  for (size_t k = 0; k < targets.size(); ++k) {
    const BatchRemoval& r = results[k];
    if (!r.done) continue;
    const int i = targets[k].row;
    if (!r.removed && r.outcome.why != files::Refusal::None)
      NoteNotCleaned(targets[k].path, files::RefusalText(r.outcome.why));
    if (r.removed) {
      ++count;
      bytes += static_cast<int64_t>(r.outcome.bytes);
      AddToCategoryTotals(static_cast<int64_t>(r.outcome.bytes), targets[k].category);
    } else {
      failed = true;
      // failedRows_ adds up over passes, and NoteKeptRows subtracts it from the rows still listed,
      // since red rows stay in the list.
      ++failedRows_;
    }
    if (shown) {
      list.Checked(i, r.removed);
      list.ForeColor(i, r.removed ? kBlack : kRed);
    }
  }
  if (shown) {
    list.RemoveChecked();
    list.EndUpdate();
  }

  CountRemoved(count, bytes, failed);
}

// ------------------------------------------------------------------ commands
void FrmDeletetion::mnuDeleteAll_Click() {
  // busy_ stops a second delete from starting when a click arrives while RemoveFiles lets messages
  // through.
  if (busy_) return;
  busy_ = true;
  RemoveRows(false);
  busy_ = false;
}

// Delete selected also ends the review: the rows left are counted as kept, the list is emptied and
// the window unloads.
void FrmDeletetion::mnuDeleteSelected_Click() {
  if (busy_) return;
  busy_ = true;
  RemoveRows(true);
  busy_ = false;
  NoteKeptRows();
  lstvDeletion.ListItems.Clear();
  Unload();
}

void FrmDeletetion::mnuAbort_Click() {
  // With the stop request set, NoteKeptRows and Form_Unload skip the kept count and the log lines.
  State().found.StopRequested = true;
  lstvDeletion.ListItems.Clear();
  if (frmMainExists()) frmMain().lblStatus.Caption(L"");
  Unload();
}

void FrmDeletetion::mnuExit_Click() {
  NoteKeptRows();
  lstvDeletion.ListItems.Clear();
  Unload();
}

void FrmDeletetion::mnuSelectAll_Click() { lstvDeletion.CheckAll(true); }
void FrmDeletetion::mnuDeselectAll_Click() { lstvDeletion.CheckAll(false); }

void FrmDeletetion::mnuProperties_Click() {
  int i = lstvDeletion.SelectedIndex();
  if (i < 0) {
    ui::Host().MsgBox(hwnd(), L"Select a file in the list to see its properties.", ui::kAppTitle,
                      MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::wstring why;
  const std::wstring path = RowPath(i);
  // When the properties cannot be shown, why receives the host's reason, and it is quoted in the
  // message box.
  if (!ui::Host().ShowProperties(hwnd(), path, why))
    ui::Host().MsgBox(hwnd(), L"The properties of " + path + L" cannot be shown: " + why, ui::kAppTitle,
                      MB_OK | MB_ICONEXCLAMATION);
}

void FrmDeletetion::lstvDeletion_ColumnClick(int column) { lstvDeletion.SortByHeaderClick(column); }

// Gives icons and then ticks every row in one call; an empty list is left as it is.
void FrmDeletetion::addIcons() {
  if (lstvDeletion.ListItems.Count() == 0) return;
  GiveIcons();
  TickRows(0, lstvDeletion.ListItems.Count());
}

void FrmDeletetion::GiveIcons() {
  ui::ListView& list = lstvDeletion;
  if (list.ListItems.Count() == 0) return;
  // The system's small-icon list: every file shows the icon the shell gives
  // it, and files of one kind share one image.
  SHFILEINFOW info{};
  // With SHGFI_SYSICONINDEX the call returns the handle of the system's small-icon list; the drive
  // root is asked only to obtain that handle.
  auto system = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (!system) return;
  list.SmallIcons(system);
  list.IconsOnDemand();
}

// A file the shell cannot describe keeps the image index it was handed.
void FrmDeletetion::lstvDeletion_IconNeeded(int row, int& image) {
  SHFILEINFOW fi{};
  if (SHGetFileInfoW(RowPath(row).c_str(), 0, &fi, sizeof fi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
    image = fi.iIcon;
}

void FrmDeletetion::TickRows(int first, int count) {
  ui::ListView& list = lstvDeletion;
  // The range is clamped to the list: 600 rows, first 512 and count 256 give end 600, while a
  // negative count ticks nothing.
  const int end = std::min(list.ListItems.Count(), first + std::max(0, count));
  // A range covering the whole list is ticked with CheckAll instead of row by row.
  if (first <= 0 && end >= list.ListItems.Count()) {
    list.CheckAll(true);
    return;
  }
  list.BeginUpdate();
  for (int i = std::max(0, first); i < end; ++i) list.Checked(i, true);
  list.EndUpdate();
}

void FrmDeletetion::NoteKeptRows() {
  // Runs once per window, and not at all for unshown rows or after a stop. The rows still listed,
  // less the red ones, are kept: 10 listed with 2 failed and 5 deleted give 8 kept of 15 offered.
  if (keptNoted_ || unshown_ || State().found.StopRequested) return;
  keptNoted_ = true;
  keptRows_ = lstvDeletion.ListItems.Count() - failedRows_;
  if (keptRows_ <= 0) return;
  offeredRows_ = keptRows_ + failedRows_ + DeletedCount;
  auto& run = State().run;
  run.ReviewKept += keptRows_;
  run.ReviewOffered += offeredRows_;
}

void FrmDeletetion::Form_Unload() {
  NoteKeptRows();  // closed with Esc or the close box: every row left is kept
  // After a stop nothing goes to the log, but the found lists are still cleared.
  if (!State().found.StopRequested) {
    AppendCategoryLine(L"Unnecessary files....", UnnecessaryCount, UnnecessaryBytes);
    AppendCategoryLine(L"Empty (zero-byte) files....", EmptyCount, EmptyBytes);
    AppendCategoryLine(L"Dead (shortcut) links....", DeadCount, DeadBytes);
    // The line reads, for example, "Review: 8 of 15 file(s) kept by you, not deleted".
    if (keptRows_ > 0)
      State().run.CleanupLog += L"Review: " + std::to_wstring(keptRows_) + L" of " + std::to_wstring(offeredRows_) +
                                L" file(s) kept by you, not deleted\r\n";
  }
  ClearFoundLists();
}
