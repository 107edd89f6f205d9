// Icons given on demand: a row's icon is asked for once, when the control first
// needs it (to draw the row or answer for it) or code reads it, never for every
// row up front; the answer stays with its row through a sort.
#include <gtest/gtest.h>

#include <map>

#include "TestSupport.h"
#include "ui/Form.h"
#include "ui/ListView.h"

namespace {

constexpr int kRows = 2000;

class IconForm : public ui::Form {
 public:
  ui::ListView lst;
  std::map<int, int> asked;  // row text number -> times asked

  const wchar_t* FormName() const override { return L"IconForm"; }
  // Each row's icon is its number modulo 3 (its text is "n" and the number).
  void lst_IconNeeded(int row, int& image) {
    const int number = std::stoi(lst.Text(row).substr(1));
    ++asked[number];
    image = number % 3;
  }

 protected:
  ui::FormSpec Spec() override { return {L"Icons", 6000, 4000}; }
  std::vector<ui::ControlDef> Layout() override { return {{&lst, L"lst", L"", 120, 120, 5700, 3700}}; }
  void BindEvents() override { lst.onIconNeeded.Bind<&IconForm::lst_IconNeeded>(this); }
  void Form_Load() override { lst.AddColumn(L"Name", 1500); }
};

// The image the control reports for a row (it asks its owner for a callback image).
int ControlImage(const ui::ListView& lst, int row) {
  LVITEMW it{};
  it.mask = LVIF_IMAGE;
  it.iItem = row;
  SendMessageW(lst.hwnd(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return it.iImage;
}

class ListViewIconsTest : public testing_support::SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    form.Load();
    ASSERT_TRUE(form.lst.hwnd());
    images = ImageList_Create(16, 16, ILC_COLOR32, 3, 0);
    for (int i = 0; i < 3; ++i) ImageList_AddIcon(images, LoadIconW(nullptr, IDI_APPLICATION));
    form.lst.SmallIcons(images);
  }
  void TearDown() override {
    form.Unload();
    ImageList_Destroy(images);
    SweeporaTest::TearDown();
  }
  IconForm form;
  HIMAGELIST images = nullptr;
};

TEST_F(ListViewIconsTest, OnlyTheRowsLookedAtAskForTheirIconOnceEach) {
  ui::ListView& lst = form.lst;
  lst.BeginUpdate();
  for (int i = 0; i < kRows; ++i) lst.ListItems.Add(L"n" + std::to_wstring(i));
  lst.EndUpdate();
  lst.Icon(7, 2);  // a row given its icon by code keeps it
  lst.IconsOnDemand();
  EXPECT_TRUE(form.asked.empty()) << "icons were asked for up front";

  // Shown and drawn: the rows on screen ask, the others do not.
  form.Show();
  UpdateWindow(form.hwnd());
  UpdateWindow(lst.hwnd());
  EXPECT_FALSE(form.asked.empty()) << "the drawn rows never asked";
  EXPECT_LT(form.asked.size(), 100u);
  EXPECT_EQ(form.asked.count(7), 0u);
  EXPECT_EQ(form.asked.count(kRows - 1), 0u);

  // The control's own question about a row far down, and code reading one.
  EXPECT_EQ(ControlImage(lst, 1500), 0);
  EXPECT_EQ(lst.Icon(kRows - 1), (kRows - 1) % 3);
  EXPECT_EQ(lst.Icon(kRows - 1), (kRows - 1) % 3);
  EXPECT_EQ(ControlImage(lst, 1500), 0);
  EXPECT_EQ(lst.Icon(7), 2);
  EXPECT_EQ(form.asked[1500], 1);
  EXPECT_EQ(form.asked[kRows - 1], 1);
  EXPECT_EQ(form.asked.count(7), 0u);

  // Sorted (as text, descending: "n999" comes first), every answer stays with its row.
  const size_t askedBefore = form.asked.size();
  lst.Sort(0, true);
  ASSERT_EQ(lst.Text(0), L"n999");
  for (int row = 0; row < kRows; ++row) {
    const int number = std::stoi(lst.Text(row).substr(1));
    if (number == 7) {
      EXPECT_EQ(lst.Icon(row), 2);
    } else if (number == 1500 || number == kRows - 1) {
      EXPECT_EQ(lst.Icon(row), number % 3);
    }
  }
  EXPECT_EQ(form.asked.size(), askedBefore);
  EXPECT_EQ(form.asked[1500], 1);
}

}  // namespace
