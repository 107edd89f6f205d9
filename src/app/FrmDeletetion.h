#pragma once
// The review window: what the drive scans for unnecessary files, empty files
// and dead shortcuts found, for the user to remove all of it or the ticked
// rows before the run goes on. One program-wide instance, created hidden by
// the first row and discarded when it closes (or when a stop drops it).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/MainLink.h"
#include "ui/Form.h"
#include "ui/ListView.h"

class FrmDeletetion final : public ui::Form {
 public:
  // Columns of lstvDeletion.
  enum Column { kColName, kColBytes, kColDateTime, kColAttribute, kColPath, kColFileType, kColCategory };

  const wchar_t* FormName() const override { return L"FrmDeletetion"; }

  ui::Label lblHeading;
  ui::ListView lstvDeletion;
  ui::Label lblTotalFiles, lblRed;
  ui::CommandButton cmdSelectAll, cmdDeselectAll, cmdDeleteSelected, cmdExit;
  ui::MenuItem mnuOptions, mnuDeleteAll, mnuDeleteSelected, mnuProperties, mnuSep1, mnuSelectAll, mnuDeselectAll,
      mnuSep2, mnuAbort, mnuExit;

  // Files removed through this window, all categories, and per category.
  int64_t DeletedCount = 0, DeletedBytes = 0;
  int64_t UnnecessaryCount = 0, UnnecessaryBytes = 0;
  int64_t EmptyCount = 0, EmptyBytes = 0;
  int64_t DeadCount = 0, DeadBytes = 0;

  // Adds one row in the scanner's column order.
  void AddRow(const ReviewRow& row);
  // The full path of a row's file: its folder column followed by its text.
  std::wstring RowPath(int index) const;

  // Removes the file of every row. A row whose file cannot be removed (locked,
  // missing, unreadable) turns red and unticked, and the command goes on; the
  // totals count exactly the files removed. The window stays open.
  void mnuDeleteAll_Click();
  // The same for the ticked rows only; then the window closes.
  void mnuDeleteSelected_Click();
  void mnuAbort_Click();
  void mnuExit_Click();
  void mnuSelectAll_Click();
  void mnuDeselectAll_Click();
  void mnuProperties_Click();
  void cmdDeleteSelected_Click() { mnuDeleteSelected_Click(); }
  void cmdSelectAll_Click() { mnuSelectAll_Click(); }
  void cmdDeselectAll_Click() { mnuDeselectAll_Click(); }
  void cmdExit_Click() { mnuExit_Click(); }
  void lstvDeletion_ColumnClick(int column);
  void lstvDeletion_DblClick() { mnuProperties_Click(); }
  // A row's icon: the small shell icon of its file.
  void lstvDeletion_IconNeeded(int row, int& image);
  // Gives every row its file's small shell icon and ticks every row.
  void addIcons();
  // The two halves of addIcons. The icons are asked for as rows are drawn (the
  // shell's answer costs milliseconds per file; a list of tens of thousands
  // would otherwise hold the window for minutes before it is shown) ...
  void GiveIcons();
  // ... and the ticks go to `count` rows from `first` on, as many as there are.
  void TickRows(int first, int count);
  // The window fills its list while hidden without drawing it; call this
  // before showing the window, so the list draws from then on.
  void EndHiddenFill();
  // True when the rows are kept out of the list (a run that removes them
  // unattended, see FoundState::ReviewUnshown): nobody will see them.
  bool RowsUnshown() const { return unshown_; }
  // Number of rows, in the list or kept out of it.
  int RowCount() const;

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  std::vector<ui::MenuDef> Menus() override;
  void BindEvents() override;
  void Form_Load() override;
  void Form_Unload() override;

 private:
  // Removes the files of all rows, or of the ticked ones; see mnuDeleteAll_Click.
  void RemoveRows(bool tickedOnly);
  void AddToCategoryTotals(int64_t size, const std::wstring& category);

  // True while a delete command runs: a removal may yield to the message loop
  // (overwrite-and-delete), and a second command must not start meanwhile.
  bool busy_ = false;
  int64_t failedRows_ = 0;   // rows a removal left (red): not kept by the user
  bool keptNoted_ = false;
  int64_t keptRows_ = 0, offeredRows_ = 0;
  // Counts the rows still in the list, not red, as kept by the user (once).
  void NoteKeptRows();
  bool hiddenFill_ = false;
  // What the scan saw of each row's file; a row's data is its place here plus one.
  std::vector<files::Seen> seen_;

  // The rows of a run nobody watches: each found path held once, with what the
  // scan saw of it and its category, instead of seven texts in the list.
  struct UnshownRow {
    std::wstring path;
    files::Seen seen;
    uint8_t category;  // 0 unnecessary, 1 empty, 2 dead shortcut, 3 other
  };
  bool unshown_ = false;
  std::vector<UnshownRow> unshownRows_;
  void RemoveUnshownRows();
  // Adds what one removal pass took to the run's and the window's totals and shows them.
  void CountRemoved(int64_t count, int64_t bytes, bool failed);
};

// The program-wide review window, created (loaded, hidden) on first use.
FrmDeletetion& frmDeletetion();
bool frmDeletetionExists();
// Number of rows in the review window; 0 when there is none.
int ReviewRowCount();

// What the folder scanner's review checks need of the main window:
// adds a row, creating the hidden window on first use ...
void ReviewAddRow(const ReviewRow& row);
// ... and drops the window with its rows, without its unload handler, so no
// log line is written.
void ReviewDiscard();

// Makes the hidden review list ready to be shown, as the drive scans do before
// they show it: its count label, every row's icon and tick (addIcons), and
// columns fitted to their texts. The rows are ticked in batches with a yield to
// the message loop after each, so the main window answers meanwhile and its
// Stop is honoured. False when a stop was asked for meanwhile (or the window
// went away): the caller drops the window.
bool ReviewPrepareToShow(const std::wstring& countLabel);

// The drive roots the review scans walk: from line 1 of the program folder's
// "srch.txt" (the drive items with their type texts), or the Windows drive
// alone when that file does not exist. `fromFile` tells which. False when the
// file exists but cannot be read.
bool ReviewScanRoots(std::vector<std::wstring>& roots, bool& fromFile);
// The drive roots named by a "srch.txt" drive line, in the order of the line.
std::vector<std::wstring> DriveRootsFromSearchLine(const std::wstring& line);
