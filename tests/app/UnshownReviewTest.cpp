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

  // The unattended run's Delete all, with `fillers` more junk files of one byte
  // each: a short list goes file by file, a long one several files at once.
  void DeleteAllKeepsWhatStays(int fillers) {
    const std::wstring dir = Dir();
    State().found.ReviewUnshown = true;
    const ReviewRow junk = Found(L"a.tmp", 1000, L"Unnecessary Files");
    const ReviewRow locked = Found(L"b.tmp", 500, L"Unnecessary Files");
    const ReviewRow grown = Found(L"empty.txt", 0, L"Empty Files");
    const ReviewRow empty = Found(L"e2.txt", 0, L"Empty Files");
    ASSERT_TRUE(junk.Seen.known && grown.Seen.known);
    for (const ReviewRow& r : {junk, locked, grown, empty}) ReviewAddRow(r);
    for (int i = 0; i < fillers; ++i) ReviewAddRow(Found(L"f" + std::to_wstring(i) + L".tmp", 1, L"Unnecessary Files"));
    ASSERT_TRUE(frmDeletetionExists());
    EXPECT_TRUE(frmDeletetion().RowsUnshown());
    EXPECT_EQ(frmDeletetion().lstvDeletion.ListItems.Count(), 0);
    EXPECT_EQ(ReviewRowCount(), 4 + fillers);

    // After the scan: one file is held open elsewhere, the empty one is written to.
    HANDLE lock = CreateFileW((dir + L"b.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    WriteBytes(dir + L"empty.txt", "written after the scan");
    frmDeletetion().mnuDeleteAll_Click();
    CloseHandle(lock);

    EXPECT_FALSE(Exists(dir + L"a.tmp"));
    EXPECT_FALSE(Exists(dir + L"e2.txt"));
    for (int i = 0; i < fillers; ++i) EXPECT_FALSE(Exists(dir + L"f" + std::to_wstring(i) + L".tmp")) << i;
    EXPECT_EQ(ReadBytes(dir + L"b.tmp"), std::string(500, 'x'));
    EXPECT_EQ(ReadBytes(dir + L"empty.txt"), "written after the scan");
    EXPECT_EQ(ReviewRowCount(), 2);  // what stayed is kept, as red rows are
    EXPECT_TRUE(frmDeletetion().lblRed.Visible());
    EXPECT_EQ(State().run.TotalFilesDeleted, 2 + fillers);
    EXPECT_EQ(State().run.TotalSpaceGained, 1000.0 + fillers);
    EXPECT_EQ(State().run.NotCleaned.size(), 2u);
    frmDeletetion().Unload();
    EXPECT_EQ(State().run.CleanupLog, L"Unnecessary files....Files Deleted: " + std::to_wstring(1 + fillers) +
                                          L" Space Gained: " + (fillers ? L"1.27 KB" : L"1,000 Bytes") +
                                          L"\r\nEmpty (zero-byte) files....Files Deleted: 1 Space Gained: 0 Bytes\r\n");
  }
};

TEST_F(UnshownReviewTest, RowsStayOutOfTheListAndDeleteAllRemovesThemByCategory) { DeleteAllKeepsWhatStays(0); }

TEST_F(UnshownReviewTest, ALongListGoesTogetherAndKeepsWhatStays) { DeleteAllKeepsWhatStays(300); }

// The list a user watches, long enough to go several files at once: the rows
// that went leave the list, the one that stayed turns red.
TEST_F(UnshownReviewTest, AWatchedLongListKeepsOnlyTheRowThatStayed) {
  State().found.ReviewUnshown = false;
  const ReviewRow locked = Found(L"locked.tmp", 5, L"Unnecessary Files");
  ReviewAddRow(locked);
  for (int i = 0; i < 300; ++i) ReviewAddRow(Found(L"f" + std::to_wstring(i) + L".tmp", 2, L"Unnecessary Files"));
  ui::ListView& list = frmDeletetion().lstvDeletion;
  ASSERT_EQ(list.ListItems.Count(), 301);
  HANDLE lock = CreateFileW((Dir() + L"locked.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  frmDeletetion().mnuDeleteAll_Click();
  CloseHandle(lock);
  ASSERT_EQ(list.ListItems.Count(), 1);
  EXPECT_EQ(list.Text(0), L"locked.tmp");
  EXPECT_FALSE(list.Checked(0));
  EXPECT_TRUE(Exists(Dir() + L"locked.tmp"));
  for (int i = 0; i < 300; ++i) EXPECT_FALSE(Exists(Dir() + L"f" + std::to_wstring(i) + L".tmp")) << i;
  EXPECT_EQ(State().run.TotalFilesDeleted, 300);
  EXPECT_EQ(State().run.TotalSpaceGained, 600.0);
}

TEST_F(UnshownReviewTest, AWatchedRunStillListsEveryRow) {
  State().found.ReviewUnshown = false;
  ReviewAddRow(Found(L"a.tmp", 10, L"Unnecessary Files"));
  EXPECT_FALSE(frmDeletetion().RowsUnshown());
  EXPECT_EQ(frmDeletetion().lstvDeletion.ListItems.Count(), 1);
}

}  // namespace
