// The review rows of a run nobody watches: kept as one path each with what the
// scan saw, out of the list, and removed by Delete all as the list's rows are.
#include "AppTestSupport.h"
#include "app/FrmDeletetion.h"
#include "common/FileLayer.h"
#include "common/ProgramState.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

class UnshownReviewTest : public MainWindowTest {
 protected:
  void TearDown() override {
    ReviewDiscard();
    MainWindowTest::TearDown();
  }
  // A file of `size` bytes, as the scanner hands it on in an unattended run.
  ReviewRow Found(const std::wstring& name, size_t size, const wchar_t* category) {
    WriteBytes(Dir() + name, std::string(size, 'x'));
    ReviewRow row;
    row.Name = name;
    row.Path = Dir();
    row.Category = category;
    files::WalkTree(Dir(), [&](const files::Listed& e) {
      if (e.path == Dir() + name) row.Seen = e.seen;
      return files::Visit::Continue;
    });
    return row;
  }
};

TEST_F(UnshownReviewTest, RowsStayOutOfTheListAndDeleteAllRemovesThemByCategory) {
  State().found.ReviewUnshown = true;
  const ReviewRow junk = Found(L"a.tmp", 1000, L"Unnecessary Files");
  const ReviewRow locked = Found(L"b.tmp", 500, L"Unnecessary Files");
  const ReviewRow grown = Found(L"empty.txt", 0, L"Empty Files");
  const ReviewRow empty = Found(L"e2.txt", 0, L"Empty Files");
  ASSERT_TRUE(junk.Seen.known && grown.Seen.known);
  for (const ReviewRow& r : {junk, locked, grown, empty}) ReviewAddRow(r);
  ASSERT_TRUE(frmDeletetionExists());
  EXPECT_TRUE(frmDeletetion().RowsUnshown());
  EXPECT_EQ(frmDeletetion().lstvDeletion.ListItems.Count(), 0);
  EXPECT_EQ(ReviewRowCount(), 4);

  // After the scan: one file is held open elsewhere, the empty one is written to.
  HANDLE lock = CreateFileW((Dir() + L"b.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  WriteBytes(Dir() + L"empty.txt", "written after the scan");
  frmDeletetion().mnuDeleteAll_Click();
  CloseHandle(lock);

  EXPECT_FALSE(Exists(Dir() + L"a.tmp"));
  EXPECT_FALSE(Exists(Dir() + L"e2.txt"));
  EXPECT_EQ(ReadBytes(Dir() + L"b.tmp"), std::string(500, 'x'));
  EXPECT_EQ(ReadBytes(Dir() + L"empty.txt"), "written after the scan");
  EXPECT_EQ(ReviewRowCount(), 2);  // what stayed is kept, as red rows are
  EXPECT_TRUE(frmDeletetion().lblRed.Visible());
  EXPECT_EQ(State().run.TotalFilesDeleted, 2);
  EXPECT_EQ(State().run.TotalSpaceGained, 1000.0);
  EXPECT_EQ(State().run.NotCleaned.size(), 2u);
  frmDeletetion().Unload();
  EXPECT_EQ(State().run.CleanupLog,
            L"Unnecessary files....Files Deleted: 1 Space Gained: 1,000 Bytes\r\n"
            L"Empty (zero-byte) files....Files Deleted: 1 Space Gained: 0 Bytes\r\n");
}

TEST_F(UnshownReviewTest, AWatchedRunStillListsEveryRow) {
  State().found.ReviewUnshown = false;
  ReviewAddRow(Found(L"a.tmp", 10, L"Unnecessary Files"));
  EXPECT_FALSE(frmDeletetion().RowsUnshown());
  EXPECT_EQ(frmDeletetion().lstvDeletion.ListItems.Count(), 1);
}

}  // namespace
