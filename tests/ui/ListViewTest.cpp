// The list-view wrapper on a real (hidden) window.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Form.h"
#include "ui/ListView.h"

namespace {

// ListForm appends each event's argument in order, so a test can compare the whole sequence of
// events. Form_Load adds the same three columns after every Load.
class ListForm : public ui::Form {
 public:
  ui::ListView lst;
  std::vector<int> columnClicks, itemChecks;
  int dblClicks = 0;

  const wchar_t* FormName() const override { return L"ListForm"; }
  void lst_ColumnClick(int column) { columnClicks.push_back(column); }
  void lst_ItemCheck(int index) { itemChecks.push_back(index); }
  void lst_DblClick() { ++dblClicks; }

 protected:
  ui::FormSpec Spec() override { return {L"List", 6000, 4000}; }
  std::vector<ui::ControlDef> Layout() override { return {{&lst, L"lst", L"", 120, 120, 5700, 3700}}; }
  void BindEvents() override {
    lst.onColumnClick.Bind<&ListForm::lst_ColumnClick>(this);
    lst.onItemCheck.Bind<&ListForm::lst_ItemCheck>(this);
    lst.onDblClick.Bind<&ListForm::lst_DblClick>(this);
  }
  void Form_Load() override {
    lst.AddColumn(L"Name", 1500);
    lst.AddColumn(L"Bytes", 900);
    lst.AddColumn(L"Kind", 900);
  }
};

// The text the control itself reports for a cell (through its own item query).
std::wstring ControlText(const ui::ListView& lst, int index, int column) {
  // The zeroed buffer makes an empty cell come back as "". LVM_GETITEMTEXTW copies at most 255
  // characters plus the terminator, so longer text would be cut.
  wchar_t buf[256] = {};
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = buf;
  it.cchTextMax = 256;
  SendMessageW(lst.hwnd(), LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
  return buf;
}

// Every cell as the control shows it, one row per line, cells separated by "|".
std::wstring Shown(const ui::ListView& lst) {
  std::wstring out;
  // The row count comes from the window itself, not from ListItems, so the result shows what the
  // control really holds.
  int n = static_cast<int>(SendMessageW(lst.hwnd(), LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // The separator goes only between cells. Three cells give "a|b|c", and a row with only a name
    // gives "c||".
    for (int c = 0; c < lst.ColumnCount(); ++c) out += (c ? L"|" : L"") + ControlText(lst, i, c);
    out += L"\n";
  }
  return out;
}

// Sub-items 1 and 2 need the Bytes and Kind columns, which Form_Load adds.
int AddRow(ui::ListView& lst, const std::wstring& name, const std::wstring& bytes, const std::wstring& kind) {
  int i = lst.ListItems.Add(name);
  lst.SubItem(i, 1, bytes);
  lst.SubItem(i, 2, kind);
  return i;
}

class ListViewTest : public testing_support::SweeporaTest {
 protected:
  // Each test gets a freshly loaded form. The ASSERT stops the test if the list window was not
  // created.
  void SetUp() override {
    SweeporaTest::SetUp();
    form.Load();
    ASSERT_TRUE(form.lst.hwnd());
  }
  ListForm form;
};

TEST_F(ListViewTest, ColumnsRowsAndSubItemsAsTheControlShowsThem) {
  ui::ListView& lst = form.lst;
  EXPECT_EQ(lst.ColumnCount(), 3);
  EXPECT_EQ(lst.ColumnHeader(1), L"Bytes");
  // Widths are given in twips but kept in pixels by the control, so the value read back can be off
  // by rounding.
  EXPECT_NEAR(lst.ColumnWidth(0), 1500, 30);  // twips, round trip through pixels
  EXPECT_EQ(AddRow(lst, L"a.tmp", L"12", L"TMP"), 0);
  EXPECT_EQ(AddRow(lst, L"b.log", L"3", L"LOG"), 1);
  EXPECT_EQ(lst.ListItems.Add(L"c"), 2);  // no sub-items: empty cells
  EXPECT_EQ(lst.ListItems.Count(), 3);
  EXPECT_EQ(Shown(lst), L"a.tmp|12|TMP\nb.log|3|LOG\nc||\n");
  lst.SubItem(2, 1, L"99");
  lst.Text(2, L"c.dat");
  EXPECT_EQ(lst.SubItem(2, 1), L"99");
  EXPECT_EQ(ControlText(lst, 2, 0), L"c.dat");
  // A column added later is there for the rows already listed.
  lst.AddColumn(L"More", 600);
  lst.SubItem(0, 3, L"x");
  EXPECT_EQ(ControlText(lst, 0, 3), L"x");
  EXPECT_EQ(ControlText(lst, 1, 3), L"");

  lst.ListItems.Remove(1);
  EXPECT_EQ(Shown(lst), L"a.tmp|12|TMP|x\nc.dat|99||\n");
  // An index past the end removes nothing and does not fail.
  lst.ListItems.Remove(5);  // out of range: nothing
  EXPECT_EQ(lst.ListItems.Count(), 2);
  lst.ListItems.Clear();
  EXPECT_EQ(lst.ListItems.Count(), 0);
  EXPECT_EQ(SendMessageW(lst.hwnd(), LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, ChecksFromCodeRaiseNoEventButTheUsersDo) {
  ui::ListView& lst = form.lst;
  for (int i = 0; i < 3; ++i) lst.ListItems.Add(L"r" + std::to_wstring(i));
  EXPECT_FALSE(lst.Checked(0));
  lst.Checked(1, true);
  EXPECT_TRUE(lst.Checked(1));
  lst.CheckAll(true);
  EXPECT_TRUE(lst.Checked(0) && lst.Checked(2));
  lst.CheckAll(false);
  EXPECT_FALSE(lst.Checked(1));
  lst.Selected(2, true);
  EXPECT_EQ(lst.SelectedIndex(), 2);
  // Checked, CheckAll and Selected set from code never raise onItemCheck.
  EXPECT_TRUE(form.itemChecks.empty());

  // The user presses the space bar on the focused row.
  LVITEMW focus{};
  // Setting both state and stateMask to LVIS_FOCUSED gives row 2 the focus. The space key then
  // toggles that row's check box, just as a user's press would. This raises onItemCheck once, with
  // index 2.
  focus.state = focus.stateMask = LVIS_FOCUSED;
  SendMessageW(lst.hwnd(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&focus));
  SendMessageW(lst.hwnd(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(lst.Checked(2));
  EXPECT_EQ(form.itemChecks, std::vector<int>{2});
}

TEST_F(ListViewTest, HeaderClicksSortAsTextFirstDescendingThenReversing) {
  ui::ListView& lst = form.lst;
  AddRow(lst, L"b", L"900", L"x");
  AddRow(lst, L"a", L"1024", L"y");
  AddRow(lst, L"C", L"30", L"z");
  lst.Checked(1, true);           // "1024" is ticked
  lst.ForeColor(2, RGB(255, 0, 0));  // "30" is red
  lst.Selected(0, true);          // "900" is selected

  // A real header click from the control.
  NMLISTVIEW click{};
  click.hdr.hwndFrom = lst.hwnd();
  click.hdr.idFrom = GetDlgCtrlID(lst.hwnd());
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = 1;
  // This is the LVN_COLUMNCLICK notification that the control sends to its parent. The form turns
  // it into onColumnClick with the clicked column's index.
  SendMessageW(form.hwnd(), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(form.columnClicks, std::vector<int>{1});

  lst.SortByHeaderClick(1);
  EXPECT_TRUE(lst.SortDescending());
  // The comparison is by text, so the first characters 9 > 3 > 1 decide the order. As numbers,
  // 1024 would come first.
  EXPECT_EQ(Shown(lst), L"b|900|x\nC|30|z\na|1024|y\n");  // as text, not as numbers
  // Check, colour and selection stay with their rows.
  EXPECT_FALSE(lst.Checked(0));
  EXPECT_TRUE(lst.Checked(2));
  EXPECT_EQ(lst.ForeColor(1), RGB(255, 0, 0));
  EXPECT_EQ(lst.SelectedIndex(), 0);

  // A second click on the same column reverses the order to ascending.
  lst.SortByHeaderClick(1);
  EXPECT_EQ(Shown(lst), L"a|1024|y\nC|30|z\nb|900|x\n");
  EXPECT_TRUE(lst.Checked(0));
  EXPECT_EQ(lst.SelectedIndex(), 2);
  // Another column reverses the last order too; letter case is ignored.
  lst.SortByHeaderClick(0);
  EXPECT_EQ(lst.SortKey(), 0);
  // The last order was ascending, so column 0 sorts descending. Case is ignored, so "C" ranks
  // above "b" and "a".
  EXPECT_EQ(Shown(lst), L"C|30|z\nb|900|x\na|1024|y\n");
  EXPECT_TRUE(form.itemChecks.empty());
}

TEST_F(ListViewTest, RemoveCheckedKeepsTheOthersInOrderWithTheirState) {
  // Few rows go one by one; many go by rebuilding the list: both paths.
  for (int total : {10, 200}) {
    ui::ListView& lst = form.lst;
    lst.ListItems.Clear();
    for (int i = 0; i < total; ++i) lst.ListItems.Add(std::to_wstring(i));
    for (int i = 0; i < total; ++i) {
      if (i % 3 != 0) lst.Checked(i, true);  // two of three go
      if (i % 3 == 0 && i % 2 == 0) lst.ForeColor(i, RGB(255, 0, 0));
    }
    lst.Selected(3, true);
    // Only rows with i divisible by 3 stay. With 10 rows that is 0, 3, 6 and 9, which is 4 =
    // (10+2)/3, so 6 go. With 200 rows, 67 stay and 133 go. Kept row k was row 3k.
    int expectRemoved = total - (total + 2) / 3;
    EXPECT_EQ(lst.RemoveChecked(), expectRemoved) << total;
    ASSERT_EQ(lst.ListItems.Count(), (total + 2) / 3) << total;
    for (int k = 0; k < lst.ListItems.Count(); ++k) {
      int was = 3 * k;
      EXPECT_EQ(ControlText(lst, k, 0), std::to_wstring(was)) << total;
      EXPECT_FALSE(lst.Checked(k));
      // Red was set only where i is divisible by 6, so among the kept rows only the even ones are
      // red.
      EXPECT_EQ(lst.ForeColor(k), was % 2 == 0 ? RGB(255, 0, 0) : CLR_DEFAULT) << total << " " << was;
    }
    // Row "3" is now at index 1, and its selection moved with it.
    EXPECT_EQ(lst.SelectedIndex(), 1) << total;  // row "3" kept its selection
    lst.Selected(1, false);
  }
  EXPECT_TRUE(form.itemChecks.empty());
  // Nothing ticked: nothing goes; everything ticked: all go.
  form.lst.CheckAll(false);
  EXPECT_EQ(form.lst.RemoveChecked(), 0);
  form.lst.CheckAll(true);
  // The list still holds the 67 rows left by the 200-row pass. Once all are ticked, RemoveChecked
  // removes every one of them.
  EXPECT_EQ(form.lst.RemoveChecked(), 67);
  EXPECT_EQ(form.lst.ListItems.Count(), 0);
}

TEST_F(ListViewTest, RedRowsAreDrawnRedAndLabelEditsAreCancelled) {
  ui::ListView& lst = form.lst;
  lst.ListItems.Add(L"plain");
  lst.ListItems.Add(L"red");
  lst.ForeColor(1, RGB(255, 0, 0));
  // The lambda builds the custom-draw notification the control would send and returns the form's
  // answer. clrText starts as RGB(1, 2, 3), so a colour the handler leaves alone shows up
  // unchanged.
  auto draw = [&](DWORD stage, int item, COLORREF& text) {
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdr.hwndFrom = lst.hwnd();
    cd.nmcd.hdr.idFrom = GetDlgCtrlID(lst.hwnd());
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
    cd.clrText = RGB(1, 2, 3);
    LRESULT r = SendMessageW(form.hwnd(), WM_NOTIFY, cd.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
    text = cd.clrText;
    return r;
  };
  COLORREF text;
  // Answering CDRF_NOTIFYITEMDRAW at prepaint asks for one notification per item. The red row gets
  // red text with CDRF_NEWFONT, and the plain row keeps the marker colour with CDRF_DODEFAULT.
  EXPECT_EQ(draw(CDDS_PREPAINT, 0, text), CDRF_NOTIFYITEMDRAW);
  EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 1, text), CDRF_NEWFONT);
  EXPECT_EQ(text, RGB(255, 0, 0));
  EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 0, text), CDRF_DODEFAULT);
  EXPECT_EQ(text, RGB(1, 2, 3));

  // LVM_EDITLABELW returns the edit box's handle, so 0 means no edit box was opened, and the text
  // stays as it was.
  EXPECT_EQ(SendMessageW(lst.hwnd(), LVM_EDITLABELW, 0, 0), 0);  // no edit box
  EXPECT_EQ(ControlText(lst, 0, 0), L"plain");
}

TEST_F(ListViewTest, BulkFillInsideAnUpdateShowsEveryRowAfterwards) {
  ui::ListView& lst = form.lst;
  lst.BeginUpdate();
  // The nested calls need two EndUpdate calls. The third has nothing left to end, and all 1000
  // rows are in the control afterwards.
  lst.BeginUpdate();  // nested
  for (int i = 0; i < 1000; ++i) AddRow(lst, L"n" + std::to_wstring(i), std::to_wstring(i), L"");
  lst.EndUpdate();
  lst.EndUpdate();
  lst.EndUpdate();  // one too many: ignored
  EXPECT_EQ(SendMessageW(lst.hwnd(), LVM_GETITEMCOUNT, 0, 0), 1000);
  EXPECT_EQ(ControlText(lst, 999, 1), L"999");
}

TEST_F(ListViewTest, ANewWindowStartsEmpty) {
  form.lst.ListItems.Add(L"x");
  // Unload destroys the window, so rows cannot be added until the next Load. The new window starts
  // empty, and the column refused while unloaded is not added later.
  form.Unload();
  EXPECT_EQ(form.lst.ListItems.Count(), 0);
  EXPECT_EQ(form.lst.ListItems.Add(L"y"), -1);  // no window, no row
  EXPECT_EQ(form.lst.AddColumn(L"z", 100), -1);
  form.Load();
  EXPECT_EQ(form.lst.ListItems.Count(), 0);
  EXPECT_EQ(form.lst.ColumnCount(), 3);  // the columns of the new window only
}

}  // namespace
