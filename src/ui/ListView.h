#pragma once
// A report-view list view: columns with headers, rows with sub-items, a check
// box and a text colour per row, selection, an image list for small icons, and
// sorting by a column as text.
//
// The row texts live in this wrapper (the control asks for them when it paints),
// so a sort only reorders our own rows and repaints; the control's own sort is
// quadratic on some platforms. Check and selection state live in the control,
// where the user changes them. Setting a value from code never raises an event.
// In-place editing of row texts is always cancelled.
//
// Adding a row and reading or setting a cell, a check, a colour or an icon cost
// the same whatever the number of rows; Remove, Clear and RemoveChecked are
// linear, Sort is n log n. Wrap bulk fills in BeginUpdate()/EndUpdate(), so
// the control neither repaints nor recomputes its scroll bars for each row
// (many times the cost of the row itself).
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/Controls.h"

namespace ui {

class ListView : public Control {
 public:
  // The rows, as the classic control's ListItems collection.
  class Items {
   public:
    explicit Items(ListView& view) : view_(view) {}
    // Appends a row with this text (column 0), unticked, default colour, no
    // icon. Returns its index, or -1 when the control has no window.
    int Add(const std::wstring& text);
    int Count() const;
    void Remove(int index);
    void Clear();

   private:
    ListView& view_;
  };

  ListView() = default;

  const wchar_t* WindowClass() const override { return WC_LISTVIEWW; }
  DWORD BaseStyle() const override {
    return LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_TABSTOP;
  }
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
  void AfterCreate() override;
  bool OnNotify(NMHDR* header, LRESULT& result) override;

  Items ListItems{*this};

  // --- look (may be set before or after the window exists; kept for a new window)
  void CheckBoxes(bool on);
  bool CheckBoxes() const { return checkBoxes_; }
  void FullRowSelect(bool on);
  bool FullRowSelect() const { return fullRowSelect_; }
  // Small icons for the rows (Icon() indexes into it). The list view never
  // destroys an image list given to it: whoever made it keeps it (the system
  // image list is never destroyed). Like columns, it belongs to the window.
  void SmallIcons(HIMAGELIST list);
  HIMAGELIST SmallIcons() const { return smallIcons_; }

  // --- columns (widths in twips); a form adds them when it loads. Columns,
  // rows, icons and the sort order belong to the window: a new window of this
  // wrapper starts without.
  // Returns the column's index, or -1 when the control has no window.
  int AddColumn(const std::wstring& header, int widthTwips);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  std::wstring ColumnHeader(int column) const;
  int ColumnWidth(int column) const;  // twips, as the control shows it now
  // Gives every column the width of its header or its widest text, whichever
  // is wider (no column wider than the list itself, unless wider columns are
  // asked for: a list too narrow for its texts then scrolls to show them
  // whole). Call it when a fill is done. The widest texts are looked for among
  // the longest ones, so its cost grows with the rows only by a length
  // comparison per cell.
  void FitColumnsToContent(bool widerThanList = false);

  // --- rows (index 0 is the first row shown)
  std::wstring Text(int index) const { return SubItem(index, 0); }
  void Text(int index, const std::wstring& text) { SubItem(index, 0, text); }
  // Column 0 is the row's text; columns 1 and up its sub-items.
  std::wstring SubItem(int index, int column) const;
  void SubItem(int index, int column, const std::wstring& text);
  bool Checked(int index) const;
  void Checked(int index, bool on);
  void CheckAll(bool on);
  // CLR_DEFAULT: the control's own text colour.
  COLORREF ForeColor(int index) const;
  void ForeColor(int index, COLORREF color);
  // A number of the caller's own kept with the row (0 until set): it moves with
  // the row when the list is sorted, so it can name the row's own record.
  LPARAM Data(int index) const;
  void Data(int index, LPARAM value);
  // Image index in SmallIcons(), or I_IMAGENONE. A row whose icon is given on
  // demand gets it here, or when it is drawn, whichever comes first.
  int Icon(int index) const;
  void Icon(int index, int image);
  // Every row without an icon gets its icon on demand: onIconNeeded is raised
  // for it once, when the row is first drawn or its icon first read. For icons
  // that cost a query each (the shell's icon of a file): only the rows that
  // are looked at pay for theirs, however many rows the list holds.
  void IconsOnDemand();
  bool Selected(int index) const;
  void Selected(int index, bool on);
  int SelectedIndex() const;  // first selected row, or -1

  // Removes every ticked row, keeping the order of the others. Returns how many went.
  int RemoveChecked();

  // --- sorting, as text, letter case ignored; equal texts keep their order
  void Sort(int column, bool descending);
  // What a click on a column header does: sorts by that column in the order
  // opposite to the last sort (whichever column that was), so the first click
  // sorts descending.
  void SortByHeaderClick(int column);
  // Records a sort order the rows already have (a fill sorted before it was
  // added): what Sort would leave, without its comparisons.
  void SortedBy(int column, bool descending) {
    sortKey_ = column;
    sortDescending_ = descending;
  }
  int SortKey() const { return sortKey_; }
  bool SortDescending() const { return sortDescending_; }

  // --- bulk changes: no repaint and no scroll-bar work until the last EndUpdate
  void BeginUpdate();
  void EndUpdate();

  // --- events (raised by the user only)
  Event<int> onColumnClick;  // column index
  Event<int> onItemCheck;    // row index whose check box the user changed
  Event<int> onSelect;       // row index the user selected (a click or the arrow keys)
  Event<> onDblClick;
  // Row index and its image (I_IMAGENONE on entry): see IconsOnDemand().
  Event<int, int&> onIconNeeded;

 private:
  struct Row {
    std::vector<std::wstring> texts;  // column 0 first; missing columns are empty
    COLORREF color = CLR_DEFAULT;
    mutable int image = I_IMAGENONE;  // kIconOnDemand until asked for
    LPARAM data = 0;
    UINT state = 0;  // check and selection, kept only while rows are reordered
  };
  struct Column {
    std::wstring header;
    int widthTwips;
  };

  // A row's image not yet asked for (I_IMAGECALLBACK and I_IMAGENONE are the
  // control's own values).
  static constexpr int kIconOnDemand = -100;
  int ResolvedIcon(size_t index) const;

  int Count() const { return hwnd_ ? static_cast<int>(rows_.size()) : 0; }
  bool ValidRow(int index) const { return index >= 0 && index < Count(); }
  int InsertRowItem(int index);
  void InsertColumnItem(int column);
  void ApplyExtendedStyle();
  void SetState(int index, UINT state, UINT mask);
  UINT SavedState(int index) const;
  void Rebuild();  // re-inserts every row of rows_ into an emptied control
  void RedrawRow(int index);
  void RedrawAll();
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) const;

  std::vector<Row> rows_;
  std::vector<Column> columns_;
  HIMAGELIST smallIcons_ = nullptr;
  WNDPROC controlProc_ = nullptr;  // the list-view class's own window procedure
  bool checkBoxes_ = true;
  bool fullRowSelect_ = true;
  int sortKey_ = 0;
  bool sortDescending_ = false;
  int updateDepth_ = 0;
  int quiet_ = 0;  // >0 while code changes state: no events
};

}  // namespace ui
