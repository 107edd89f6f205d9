#include "ui/ListView.h"

#include <algorithm>
#include <cwchar>

namespace ui {
namespace {
constexpr UINT kCheckMask = LVIS_STATEIMAGEMASK;
constexpr UINT kKeptStateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED;
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);

// Above this many rows to remove at once, emptying the control and adding the
// kept rows again is cheaper than deleting them one by one (each delete moves
// every row behind it).
constexpr int kRebuildAbove = 32;

// The user's text order, letter case ignored.
int CompareText(const std::wstring& a, const std::wstring& b) {
  int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                         static_cast<int>(b.size()));
  if (r == 0) return a.compare(b);  // the call failed: fall back to ordinal order
  return r - CSTR_EQUAL;
}

const std::wstring& EmptyText() {
  static const std::wstring empty;
  return empty;
}
}  // namespace

// ---------------------------------------------------------------- Items
int ListView::Items::Add(const std::wstring& text) {
  ListView& v = view_;
  if (!v.hwnd_) return -1;
  Row row;
  row.texts.push_back(text);
  v.rows_.push_back(std::move(row));
  int index = static_cast<int>(v.rows_.size()) - 1;
  if (v.InsertRowItem(index) != index) {
    v.rows_.pop_back();
    return -1;
  }
  return index;
}

int ListView::Items::Count() const { return view_.Count(); }

void ListView::Items::Remove(int index) {
  ListView& v = view_;
  if (!v.ValidRow(index)) return;
  ++v.quiet_;
  v.Send(LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  --v.quiet_;
  v.rows_.erase(v.rows_.begin() + index);
}

void ListView::Items::Clear() {
  ListView& v = view_;
  v.rows_.clear();
  if (!v.hwnd_) return;
  ++v.quiet_;
  v.Send(LVM_DELETEALLITEMS, 0, 0);
  --v.quiet_;
}

// ---------------------------------------------------------------- the control
void ListView::AfterCreate() {
  // A new window has no rows, columns or icons, whatever an earlier window of
  // this wrapper held.
  rows_.clear();
  columns_.clear();
  smallIcons_ = nullptr;
  updateDepth_ = 0;
  sortKey_ = 0;
  sortDescending_ = false;
  controlProc_ = reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd_, GCLP_WNDPROC));
  ApplyExtendedStyle();
}

void ListView::ApplyExtendedStyle() {
  if (!hwnd_) return;
  DWORD mask = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
  DWORD value = (checkBoxes_ ? LVS_EX_CHECKBOXES : 0) | (fullRowSelect_ ? LVS_EX_FULLROWSELECT : 0);
  ++quiet_;
  Send(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, value);
  --quiet_;
}

void ListView::CheckBoxes(bool on) {
  checkBoxes_ = on;
  ApplyExtendedStyle();
}

void ListView::FullRowSelect(bool on) {
  fullRowSelect_ = on;
  ApplyExtendedStyle();
}

void ListView::SmallIcons(HIMAGELIST list) {
  if (!hwnd_) return;
  smallIcons_ = list;
  Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list));
}

// ---------------------------------------------------------------- columns
int ListView::AddColumn(const std::wstring& header, int widthTwips) {
  if (!hwnd_) return -1;
  columns_.push_back({header, widthTwips});
  int column = ColumnCount() - 1;
  InsertColumnItem(column);
  if (Count() > 0) RedrawAll();
  return column;
}

void ListView::InsertColumnItem(int column) {
  const Column& c = columns_[column];
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  col.pszText = const_cast<wchar_t*>(c.header.c_str());
  col.cx = TwipsToPixelsX(c.widthTwips);
  col.iSubItem = column;
  Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
}

std::wstring ListView::ColumnHeader(int column) const {
  if (column < 0 || column >= ColumnCount()) return {};
  return columns_[column].header;
}

int ListView::ColumnWidth(int column) const {
  if (column < 0 || column >= ColumnCount()) return 0;
  if (!hwnd_) return columns_[column].widthTwips;
  return PixelsToTwipsX(static_cast<int>(Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)));
}

void ListView::FitColumnsToContent(bool widerThanList) {
  if (!hwnd_) return;
  // Only the longest texts of a column are measured: in the list's font a
  // text of fewer characters is not wider by more than a few characters'
  // difference, which the sample size leaves room for.
  constexpr size_t kMeasured = 48;
  const int cellPadding = 14;    // the gaps the control leaves either side of a cell's text
  const int headerPadding = 20;  // the same for a header, with room for its divider
  int firstColumnExtra = 0;      // check box and icon in front of column 0's text
  if (checkBoxes_) firstColumnExtra += GetSystemMetrics(SM_CXSMICON) + 4;
  if (smallIcons_) firstColumnExtra += GetSystemMetrics(SM_CXSMICON) + 4;
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int widest = client.right - client.left > 0 ? client.right - client.left : 0;
  auto textWidth = [this](const std::wstring& text) {
    return static_cast<int>(Send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
  };
  std::vector<std::pair<size_t, int>> lengths;
  for (int column = 0; column < ColumnCount(); ++column) {
    int width = textWidth(columns_[column].header) + headerPadding;
    lengths.clear();
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      const auto& texts = rows_[i].texts;
      size_t n = static_cast<size_t>(column) < texts.size() ? texts[column].size() : 0;
      if (n) lengths.push_back({n, i});
    }
    if (lengths.size() > kMeasured) {
      std::nth_element(lengths.begin(), lengths.begin() + kMeasured, lengths.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      lengths.resize(kMeasured);
    }
    for (const auto& [n, i] : lengths) {
      int w = textWidth(rows_[i].texts[column]) + cellPadding + (column == 0 ? firstColumnExtra : 0);
      if (w > width) width = w;
    }
    if (!widerThanList && widest > 0 && width > widest) width = widest;
    Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
    columns_[column].widthTwips = PixelsToTwipsX(width);
  }
}

// ---------------------------------------------------------------- rows
// Inserts the control's item for rows_[index]. A callback item: the control
// asks for its text, its sub-items' texts and its icon when it paints them
// (sub-items never set on a callback item are asked for too). Its state is
// the row's saved one (or unticked).
int ListView::InsertRowItem(int index) {
  Row& row = rows_[index];
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
  it.iItem = index;
  it.pszText = LPSTR_TEXTCALLBACKW;
  it.iImage = I_IMAGECALLBACK;
  it.state = row.state;
  if (checkBoxes_ && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= kUnchecked;
  it.stateMask = kKeptStateMask;
  ++quiet_;
  int at = static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  --quiet_;
  row.state = 0;
  return at;
}

void ListView::RedrawRow(int index) {
  if (hwnd_ && updateDepth_ == 0) Send(LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
}

void ListView::RedrawAll() {
  if (hwnd_ && updateDepth_ == 0) InvalidateRect(hwnd_, nullptr, TRUE);
}

// Messages to the control go straight to its own window procedure. The
// control layer's subclass handles only mouse input and destruction, and
// passing through it costs two window-property lookups per message (round
// trips to the window server under Wine), which would dominate a fill or a
// delete of many rows.
LRESULT ListView::Send(UINT msg, WPARAM wp, LPARAM lp) const {
  if (!controlProc_) return SendMessageW(hwnd_, msg, wp, lp);
  return CallWindowProcW(controlProc_, hwnd_, msg, wp, lp);
}

std::wstring ListView::SubItem(int index, int column) const {
  if (!ValidRow(index) || column < 0) return {};
  const auto& texts = rows_[index].texts;
  return static_cast<size_t>(column) < texts.size() ? texts[column] : std::wstring();
}

void ListView::SubItem(int index, int column, const std::wstring& text) {
  if (!ValidRow(index) || column < 0) return;
  auto& texts = rows_[index].texts;
  if (texts.size() <= static_cast<size_t>(column)) texts.resize(static_cast<size_t>(column) + 1);
  texts[column] = text;
  RedrawRow(index);
}

void ListView::SetState(int index, UINT state, UINT mask) {
  LVITEMW it{};
  it.state = state;
  it.stateMask = mask;
  ++quiet_;
  Send(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
  --quiet_;
}

UINT ListView::SavedState(int index) const {
  return static_cast<UINT>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(index), kKeptStateMask));
}

bool ListView::Checked(int index) const {
  if (!ValidRow(index)) return false;
  UINT s = static_cast<UINT>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(index), kCheckMask));
  return (s & kCheckMask) == kChecked;
}

void ListView::Checked(int index, bool on) {
  if (ValidRow(index)) SetState(index, on ? kChecked : kUnchecked, kCheckMask);
}

void ListView::CheckAll(bool on) {
  if (Count() == 0) return;
  // Drawn once when all are set: a shown list repaints each row as it changes,
  // which for tens of thousands of rows holds the window for seconds.
  BeginUpdate();
  SetState(-1, on ? kChecked : kUnchecked, kCheckMask);
  EndUpdate();
}

COLORREF ListView::ForeColor(int index) const { return ValidRow(index) ? rows_[index].color : CLR_DEFAULT; }

void ListView::ForeColor(int index, COLORREF color) {
  if (!ValidRow(index)) return;
  rows_[index].color = color;
  RedrawRow(index);
}

LPARAM ListView::Data(int index) const { return ValidRow(index) ? rows_[index].data : 0; }

void ListView::Data(int index, LPARAM value) {
  if (ValidRow(index)) rows_[index].data = value;
}

int ListView::Icon(int index) const {
  return ValidRow(index) ? ResolvedIcon(static_cast<size_t>(index)) : I_IMAGENONE;
}

int ListView::ResolvedIcon(size_t index) const {
  const Row& row = rows_[index];
  if (row.image == kIconOnDemand) {
    int image = I_IMAGENONE;
    onIconNeeded(static_cast<int>(index), image);
    // The handler may have changed the rows (it should not): the row is looked up again.
    if (index < rows_.size() && rows_[index].image == kIconOnDemand) rows_[index].image = image;
    return index < rows_.size() ? rows_[index].image : I_IMAGENONE;
  }
  return row.image;
}

void ListView::IconsOnDemand() {
  for (Row& row : rows_)
    if (row.image == I_IMAGENONE) row.image = kIconOnDemand;
  RedrawAll();
}

void ListView::Icon(int index, int image) {
  if (!ValidRow(index)) return;
  rows_[index].image = image;
  RedrawRow(index);
}

bool ListView::Selected(int index) const {
  if (!ValidRow(index)) return false;
  return (Send(LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void ListView::Selected(int index, bool on) {
  if (ValidRow(index)) SetState(index, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

int ListView::SelectedIndex() const {
  if (Count() == 0) return -1;
  return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int ListView::RemoveChecked() {
  const int n = Count();
  std::vector<char> checked(static_cast<size_t>(n));
  int removed = 0;
  for (int i = 0; i < n; ++i) removed += checked[i] = Checked(i);
  if (removed == 0) return 0;
  if (removed == n) {
    ListItems.Clear();
    return removed;
  }
  if (removed <= kRebuildAbove) {
    for (int i = n - 1; i >= 0; --i)
      if (checked[i]) ListItems.Remove(i);
    return removed;
  }
  std::vector<Row> kept;
  kept.reserve(static_cast<size_t>(n - removed));
  for (int i = 0; i < n; ++i) {
    if (checked[i]) continue;
    rows_[i].state = SavedState(i);
    kept.push_back(std::move(rows_[i]));
  }
  rows_ = std::move(kept);
  Rebuild();
  return removed;
}

void ListView::Rebuild() {
  BeginUpdate();
  ++quiet_;
  Send(LVM_DELETEALLITEMS, 0, 0);
  --quiet_;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (InsertRowItem(i) != i) {  // out of memory: keep the wrapper in step with the control
      rows_.resize(static_cast<size_t>(i));
      break;
    }
  }
  EndUpdate();
}

// ---------------------------------------------------------------- sorting
void ListView::Sort(int column, bool descending) {
  sortKey_ = column;
  sortDescending_ = descending;
  const int n = Count();
  if (n < 2 || column < 0) return;
  std::vector<UINT> before(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rows_[i].state = before[i] = SavedState(i);
  auto key = [column](const Row& r) -> const std::wstring& {
    return static_cast<size_t>(column) < r.texts.size() ? r.texts[column] : EmptyText();
  };
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    int c = CompareText(key(a), key(b));
    return descending ? c > 0 : c < 0;
  });
  BeginUpdate();
  for (int i = 0; i < n; ++i) {
    if (rows_[i].state != before[i]) SetState(i, rows_[i].state, kKeptStateMask);
    rows_[i].state = 0;
  }
  EndUpdate();
}

void ListView::SortByHeaderClick(int column) { Sort(column, !sortDescending_); }

// ---------------------------------------------------------------- updates
void ListView::BeginUpdate() {
  if (updateDepth_++ == 0 && hwnd_) Send(WM_SETREDRAW, FALSE, 0);
}

void ListView::EndUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0 && hwnd_) {
    Send(WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

// ---------------------------------------------------------------- notifications
bool ListView::OnNotify(NMHDR* header, LRESULT& result) {
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      auto* d = reinterpret_cast<NMLVDISPINFOW*>(header);
      LVITEMW& it = d->item;
      if (it.iItem < 0 || it.iItem >= static_cast<int>(rows_.size())) return false;
      const Row& row = rows_[it.iItem];
      if ((it.mask & LVIF_TEXT) && it.pszText && it.cchTextMax > 0) {
        const std::wstring& text =
            it.iSubItem >= 0 && static_cast<size_t>(it.iSubItem) < row.texts.size() ? row.texts[it.iSubItem]
                                                                                    : EmptyText();
        size_t n = std::min(text.size(), static_cast<size_t>(it.cchTextMax - 1));
        wmemcpy(it.pszText, text.data(), n);
        it.pszText[n] = L'\0';
      }
      if ((it.mask & LVIF_IMAGE) && it.iSubItem == 0) it.iImage = ResolvedIcon(static_cast<size_t>(it.iItem));
      result = 0;
      return true;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        result = CDRF_NOTIFYITEMDRAW;
        return true;
      }
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        size_t i = static_cast<size_t>(cd->nmcd.dwItemSpec);
        result = CDRF_DODEFAULT;
        if (i < rows_.size() && rows_[i].color != CLR_DEFAULT) {
          cd->clrText = rows_[i].color;
          result = CDRF_NEWFONT;
        }
        return true;
      }
      return false;
    }
    case LVN_COLUMNCLICK: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
      onColumnClick(nm->iSubItem);
      return false;
    }
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
      if (quiet_ == 0 && nm->iItem >= 0 && (nm->uChanged & LVIF_STATE)) {
        UINT before = nm->uOldState & LVIS_STATEIMAGEMASK, after = nm->uNewState & LVIS_STATEIMAGEMASK;
        // A change from "no check box" is the control setting up a new row.
        if (before != after && before != 0) onItemCheck(nm->iItem);
        if ((nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED)) onSelect(nm->iItem);
      }
      return false;
    }
    case NM_DBLCLK:
      onDblClick();
      return false;
    case LVN_BEGINLABELEDITW:
    case LVN_BEGINLABELEDITA:
      result = TRUE;  // row texts are never edited in place
      return true;
    case LVN_DELETEALLITEMS:
      result = TRUE;  // no notice per row
      return true;
    default:
      return false;
  }
}

}  // namespace ui
