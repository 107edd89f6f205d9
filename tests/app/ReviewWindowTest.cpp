// The review window: its rows, Delete all and Delete with files that cannot be
// removed, the totals and the category log lines, Abort, sorting and icons.
#include <algorithm>

#include "AppTestSupport.h"
#include "app/FrmDeletetion.h"
#include "app/FrmLog.h"
#include "common/ProgramState.h"
#include "common/TextHelpers.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

// Category names as the review window shows them in its seventh column; the window's per-category
// totals and log lines are keyed on these exact strings, so a misspelt one lands in no category.
constexpr wchar_t kUnnecessary[] = L"Unnecessary Files";
constexpr wchar_t kEmpty[] = L"Empty Files";
constexpr wchar_t kDead[] = L"Dead Shortcuts";

class ReviewWindowTest : public MainWindowTest {
 protected:
  // The review window outlives a test unless discarded here; left open, its rows and counts would
  // carry into the next test's first ReviewAddRow.
  void TearDown() override {
    ReviewDiscard();
    MainWindowTest::TearDown();
  }

  // A file of `size` bytes in this test's folder, listed as a review row.
  ReviewRow File(const std::wstring& name, size_t size, const wchar_t* category = kUnnecessary) {
    // A real file is written so that removal has something to remove; for example, a size of 1000
    // gives a file of 1000 'x' bytes.
    WriteBytes(Dir() + name, std::string(size, 'x'));
    ReviewRow row = Row(Dir(), name, category);
    // Row() leaves the Bytes column at "0"; here it carries the written size as text, e.g. 500
    // becomes "500".
    row.Bytes = std::to_wstring(size);
    return row;
  }
  static ReviewRow Row(const std::wstring& folder, const std::wstring& name, const wchar_t* category) {
    // The file type is the text after the last dot, upper-cased: "a.tmp" gives "TMP", and a name
    // without a dot gives an empty type.
    size_t dot = name.rfind(L'.');
    std::wstring type = dot == std::wstring::npos ? L"" : name.substr(dot + 1);
    for (auto& c : type) c = static_cast<wchar_t>(towupper(c));
    // The date and the attribute "A" are fixed, because no test checks them against the file.
    return {name, L"0", L"1/2/2024 3:04:05 PM", L"A", folder, type, category};
  }

  static FrmDeletetion& Review() { return frmDeletetion(); }
  static ui::ListView& List() { return frmDeletetion().lstvDeletion; }
  static std::wstring Names() {
    std::wstring out;
    // Joins the Name column of every row with commas in the list's current order, e.g.
    // "c.txt,b.txt,a.txt" after a sort.
    for (int i = 0; i < List().ListItems.Count(); ++i) out += (i ? L"," : L"") + List().Text(i);
    return out;
  }
  // The cleanup log the review window writes to when it closes; it starts empty for each test.
  static const std::wstring& Log() { return State().run.CleanupLog; }
};

TEST_F(ReviewWindowTest, TheFirstRowCreatesAHiddenWindowWithTheScannersColumns) {
  EXPECT_FALSE(frmDeletetionExists());
  EXPECT_EQ(ReviewRowCount(), 0);
  // A byte count above the 32-bit range is passed as text and shown unchanged in the Bytes column.
  ReviewAddRow({L"a.tmp", L"3221225472", L"1/2/2024", L"RA", L"C:\\x\\", L"TMP", kUnnecessary});
  ReviewAddRow({L"b", L"0", L"1/3/2024", L"A", L"C:\\y\\", L"", kEmpty});
  ASSERT_TRUE(frmDeletetionExists());
  EXPECT_FALSE(Review().Visible());
  EXPECT_EQ(Review().Caption(), L"Unnecessary files found");
  ui::ListView& l = List();
  ASSERT_EQ(l.ColumnCount(), 7);
  const wchar_t* headers[] = {L"Name", L"Bytes", L"Date/Time", L"Attribute", L"Path", L"File Type", L"Category"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(l.ColumnHeader(c), headers[c]);
  ASSERT_EQ(l.ListItems.Count(), 2);
  EXPECT_EQ(l.Text(0), L"a.tmp");
  EXPECT_EQ(l.SubItem(0, 1), L"3221225472");
  EXPECT_EQ(l.SubItem(0, 3), L"RA");
  EXPECT_EQ(l.SubItem(0, 6), kUnnecessary);
  // RowPath joins the Path and Name columns, so "C:\\y\\" and "b" give "C:\\y\\b".
  EXPECT_EQ(Review().RowPath(1), L"C:\\y\\b");
  EXPECT_FALSE(l.Checked(0));
  EXPECT_FALSE(Review().lblRed.Visible());

  // Discarded: rows gone, no log line, the next row starts a fresh window.
  Review().DeletedCount = 5;
  Review().UnnecessaryCount = 5;
  ReviewDiscard();
  EXPECT_FALSE(frmDeletetionExists());
  EXPECT_EQ(Log(), L"");
  ReviewAddRow(Row(Dir(), L"c.tmp", kUnnecessary));
  EXPECT_EQ(ReviewRowCount(), 1);
  EXPECT_EQ(Review().DeletedCount, 0);
  EXPECT_EQ(Review().UnnecessaryCount, 0);
}

// A row in the middle whose file cannot be removed, for several reasons. The
// command marks it and goes on; the totals count exactly the two files removed.
TEST_F(ReviewWindowTest, DeleteAllMarksAFailingRowRedAndGoesOn) {
  // Four ways the middle row can fail while both rows around it succeed.
  enum class Middle { Locked, Missing, SameFileTwice, NoFolder };
  const struct {
    Middle kind;
    const char* what;
  } cases[] = {{Middle::Locked, "locked"},
               {Middle::Missing, "missing"},
               {Middle::SameFileTwice, "same file twice"},
               {Middle::NoFolder, "no folder"}};
  // A file the row without a folder would name relative to the current folder.
  const std::wstring cwd = Dir() + L"cwd\\";
  // The NoFolder row has an empty path, so its bare name could resolve against the current folder;
  // a "keep" file is placed there and the current folder is moved onto it, and the check at the
  // end of each case shows it is left alone.
  WriteBytes(cwd + L"b.tmp", "keep");
  wchar_t oldCwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, oldCwd);
  SetCurrentDirectoryW(cwd.c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReviewDiscard();
    // Run totals and the failure flag are reset for each case, so each case's counts start from
    // zero.
    State().run = {};
    State().removal.DeleteFailed = false;
    ReviewRow a = File(L"a.tmp", 1000), b = File(L"b.tmp", 500), last = File(L"c.tmp", 2000);
    HANDLE lock = INVALID_HANDLE_VALUE;
    switch (c.kind) {
      case Middle::Locked:
        // Share mode 0 lets no other handle open the file, so removing it fails until the handle
        // closes after Delete all.
        lock = CreateFileW((Dir() + L"b.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        break;
      case Middle::Missing:
        DeleteFileW((Dir() + L"b.tmp").c_str());
        break;
      case Middle::SameFileTwice:
        // The middle row names a.tmp again; the first row has already removed it, so this row
        // fails as well.
        b = a;
        break;
      case Middle::NoFolder:
        b.Path.clear();
        break;
    }
    ReviewAddRow(a);
    ReviewAddRow(b);
    ReviewAddRow(last);
    Review().mnuDeleteAll_Click();
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);

    EXPECT_FALSE(Exists(Dir() + L"a.tmp"));
    EXPECT_FALSE(Exists(Dir() + L"c.tmp"));
    ASSERT_EQ(List().ListItems.Count(), 1);
    EXPECT_EQ(List().Text(0), b.Name);
    EXPECT_EQ(List().ForeColor(0), RGB(255, 0, 0));
    EXPECT_FALSE(List().Checked(0));
    EXPECT_TRUE(Review().lblRed.Visible());
    // Only a.tmp and c.tmp go: 1000 + 2000 = 3000 bytes, and 3000 / 1024 = 2.93 KB.
    EXPECT_EQ(Review().lblTotalFiles.Caption(), L"Files Found: 2 Space Gained: 2.93 KB\r\n");
    EXPECT_EQ(State().run.TotalFilesDeleted, 2);
    EXPECT_EQ(State().run.TotalSpaceGained, 3000.0);
    EXPECT_EQ(Review().DeletedCount, 2);
    EXPECT_EQ(Review().DeletedBytes, 3000);
    EXPECT_TRUE(Review().IsLoaded());  // Delete all leaves the window open
    // Of the four causes, only the open handle is expected to raise the delete-failed flag.
    if (c.kind == Middle::Locked) {
      EXPECT_TRUE(State().removal.DeleteFailed);
    }
    EXPECT_EQ(ReadBytes(cwd + L"b.tmp"), "keep");

    // Closing logs what was removed, nothing more.
    Review().mnuExit_Click();
    EXPECT_FALSE(frmDeletetionExists());
    EXPECT_EQ(Log(), L"Unnecessary files....Files Deleted: 2 Space Gained: 2.93 KB\r\n");
    // The Locked case leaves b.tmp behind; it is removed so the next case writes it afresh.
    RemoveTree(Dir() + L"b.tmp");
  }
  SetCurrentDirectoryW(oldCwd);
}

TEST_F(ReviewWindowTest, DeleteRemovesTheTickedRowsOnlyThenCloses) {
  ReviewAddRow(File(L"a.tmp", 100));
  ReviewAddRow(File(L"b.tmp", 200));
  ReviewAddRow(File(L"c.tmp", 300));
  ReviewAddRow(File(L"d.tmp", 400));
  HANDLE lock = CreateFileW((Dir() + L"b.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  // Rows a, b and c are ticked, but b is locked: only a and c go, for 100 + 300 = 400 bytes.
  for (int i = 0; i < 3; ++i) List().Checked(i, true);  // d.tmp stays unticked
  Review().cmdDeleteSelected_Click();
  CloseHandle(lock);
  EXPECT_FALSE(frmDeletetionExists());
  EXPECT_FALSE(Exists(Dir() + L"a.tmp"));
  EXPECT_TRUE(Exists(Dir() + L"b.tmp"));
  EXPECT_FALSE(Exists(Dir() + L"c.tmp"));
  EXPECT_TRUE(Exists(Dir() + L"d.tmp"));
  EXPECT_EQ(State().run.TotalFilesDeleted, 2);
  EXPECT_EQ(State().run.TotalSpaceGained, 400.0);
  // d.tmp was kept by the user; b.tmp could not be removed, which is not theirs.
  EXPECT_EQ(Log(),
            L"Unnecessary files....Files Deleted: 2 Space Gained: 400 Bytes\r\n"
            L"Review: 1 of 4 file(s) kept by you, not deleted\r\n");
  // Only the unticked d.tmp counts as kept; the failed b.tmp counts as neither kept nor deleted,
  // although all 4 rows were offered.
  EXPECT_EQ(State().run.ReviewKept, 1);
  EXPECT_EQ(State().run.ReviewOffered, 4);
  // After the window closes, the found list reports -1.
  EXPECT_EQ(State().found.FoundCount(), -1);
}

TEST_F(ReviewWindowTest, DeleteWithNothingTickedRemovesNothingAndLogsItAsKept) {
  ReviewAddRow(File(L"a.tmp", 100));
  Review().mnuDeleteSelected_Click();
  EXPECT_FALSE(frmDeletetionExists());
  EXPECT_TRUE(Exists(Dir() + L"a.tmp"));
  EXPECT_EQ(State().run.TotalFilesDeleted, 0);
  EXPECT_EQ(Log(), L"Review: 1 of 1 file(s) kept by you, not deleted\r\n");
}

// Closing the review by any way but Delete keeps every row left; the summary
// then says so instead of "Cleaned".
TEST_F(ReviewWindowTest, ADeclinedReviewIsSummarisedAsKeptByYou) {
  // Three ways of declining, one partial Delete and one full Delete, each with the Folders and
  // Files status and mark it should give the summary.
  enum class How { Esc, CloseButton, ExitMenu, DeleteSomeTicked, AllDeleted };
  struct Case {
    const char* what;
    How how;
    const wchar_t* status;
    bool cleanedMark;
    const wchar_t* logLine;  // nullptr: none
  };
  const Case cases[] = {
      {"Esc", How::Esc, L"Not Cleaned", false, L"Review: 3 of 3 file(s) kept by you, not deleted\r\n"},
      {"Close button", How::CloseButton, L"Not Cleaned", false, L"Review: 3 of 3 file(s) kept by you, not deleted\r\n"},
      {"Exit menu", How::ExitMenu, L"Not Cleaned", false, L"Review: 3 of 3 file(s) kept by you, not deleted\r\n"},
      {"one of three deleted", How::DeleteSomeTicked, L"2 of 3 kept by you", true,
       L"Review: 2 of 3 file(s) kept by you, not deleted\r\n"},
      {"all deleted", How::AllDeleted, L"Cleaned", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    State().run = {};
    State().found.StopRequested = false;
    StartMain();
    Tick({L"chkUnNecessaryFiles"});
    for (const wchar_t* name : {L"a.tmp", L"b.tmp", L"c.tmp"}) ReviewAddRow(File(name, 10));
    FrmDeletetion& r = Review();
    r.Show();
    switch (c.how) {
      case How::Esc:
        // Esc reaches the window only as a key press, so the list needs focus and the window must
        // be in its modal state.
        r.lstvDeletion.SetFocus();
        r.SetModal(true);
        PressKey(VK_ESCAPE);
        break;
      case How::CloseButton:
        r.cmdExit_Click();
        break;
      case How::ExitMenu:
        r.mnuExit_Click();
        break;
      case How::DeleteSomeTicked:
        // Only a.tmp is ticked, so 2 of the 3 rows are kept.
        List().Checked(0, true);
        r.cmdDeleteSelected_Click();
        break;
      case How::AllDeleted:
        // Delete all removes every row, so the close that follows keeps nothing and writes no
        // "kept by you" line.
        r.mnuDeleteAll_Click();
        r.cmdExit_Click();
        break;
    }
    ASSERT_FALSE(frmDeletetionExists());
    if (c.logLine)
      EXPECT_NE(Log().find(c.logLine), std::wstring::npos) << Narrow(Log());
    else
      EXPECT_EQ(Log().find(L"kept by you"), std::wstring::npos) << Narrow(Log());
    // The summary's Folders and Files row.
    FrmLog& summary = frmLog();
    EXPECT_EQ(summary.lblFoldersStatus.Caption(), c.status);
    EXPECT_EQ(summary.imgFoldersCleaned.Visible(), c.cleanedMark);
    EXPECT_EQ(summary.imgFoldersNotCleaned.Visible(), !c.cleanedMark);
    // The summary is released so the next case reads a freshly made one.
    ReleaseFrmLog();
  }
}

// One line per category when the window closes, in a fixed order whatever the
// order of the rows; none after Abort.
TEST_F(ReviewWindowTest, ClosingLogsEachCategoryOnceAndAbortLogsNothing) {
  // Two ordinary closes, the button and the window's close box, are set against Abort.
  enum class Close { CloseButton, CloseBox, Abort };
  for (Close how : {Close::CloseButton, Close::CloseBox, Close::Abort}) {
    SCOPED_TRACE(static_cast<int>(how));
    State().run = {};
    State().found.StopRequested = false;
    FrmMain& m = StartMain();
    // A scanning status is set first so the Abort case can show that it is cleared.
    m.lblStatus.Caption(L"Scanning system... D:\\x\\");
    ReviewAddRow(File(L"dead.lnk", 1024, kDead));
    ReviewAddRow(File(L"one.tmp", 1024));
    ReviewAddRow(File(L"zero.txt", 0, kEmpty));
    ReviewAddRow(File(L"two.tmp", 2048));
    Review().mnuDeleteAll_Click();
    // 1024 + 1024 + 0 + 2048 = 4096 bytes, shown as 4.00 KB; the two unnecessary files make 3072
    // bytes.
    EXPECT_EQ(Review().lblTotalFiles.Caption(), L"Files Found: 4 Space Gained: 4.00 KB\r\n");
    EXPECT_EQ(Review().UnnecessaryCount, 2);
    EXPECT_EQ(Review().UnnecessaryBytes, 3072);
    EXPECT_EQ(Review().EmptyCount, 1);
    EXPECT_EQ(Review().DeadBytes, 1024);
    switch (how) {
      case Close::CloseButton:
        Review().cmdExit_Click();
        break;
      case Close::CloseBox:
        SendMessageW(Review().hwnd(), WM_CLOSE, 0, 0);
        break;
      case Close::Abort:
        Review().mnuAbort_Click();
        break;
    }
    EXPECT_FALSE(frmDeletetionExists());
    if (how == Close::Abort) {
      // Abort writes no category line and sets the stop flag, ending the scan as a stopped one.
      EXPECT_EQ(Log(), L"");
      EXPECT_TRUE(State().found.StopRequested);
      EXPECT_EQ(m.lblStatus.Caption(), L"");
    } else {
      // The lines come in the order Unnecessary, Empty, Dead, although the dead shortcut was added
      // first.
      EXPECT_EQ(Log(),
                L"Unnecessary files....Files Deleted: 2 Space Gained: 3.00 KB\r\n"
                L"Empty (zero-byte) files....Files Deleted: 1 Space Gained: 0 Bytes\r\n"
                L"Dead (shortcut) links....Files Deleted: 1 Space Gained: 1.00 KB\r\n");
      EXPECT_FALSE(State().found.StopRequested);
    }
    // The files removed stay counted in the run either way.
    EXPECT_EQ(State().run.TotalFilesDeleted, 4);
  }
}

// No Empty row is added, so that category removes nothing and writes no line between the other
// two.
TEST_F(ReviewWindowTest, ACategoryWithNothingRemovedWritesNoLine) {
  ReviewAddRow(File(L"one.tmp", 1024));
  ReviewAddRow(File(L"two.tmp", 2048));
  ReviewAddRow(File(L"dead.lnk", 1024, kDead));
  Review().mnuDeleteAll_Click();
  Review().mnuExit_Click();
  EXPECT_EQ(Log(),
            L"Unnecessary files....Files Deleted: 2 Space Gained: 3.00 KB\r\n"
            L"Dead (shortcut) links....Files Deleted: 1 Space Gained: 1.00 KB\r\n");
}

TEST_F(ReviewWindowTest, ASparseFileBeyondFourGigabytesCountsTheSpaceItHeld) {
  // Space gained is what the disk gets back: a sparse file of 5 GiB that holds a
  // few bytes frees its allocation, not its length.
  const std::wstring path = Dir() + L"big.tmp";
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  bool sized = WriteFile(h, "data", 4, &put, nullptr) && put == 4;
  LARGE_INTEGER size;
  // 5LL << 30 is 5 GiB; only 4 bytes are written, and the end of the file is then moved out to
  // that length.
  size.QuadPart = 5LL << 30;
  sized = sized && SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  FILE_STANDARD_INFO standard{};
  sized = sized && GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
  CloseHandle(h);
  ASSERT_TRUE(sized);
  // The allocation is read from the handle and checked to be under 1 MiB, so the expected gain can
  // only match the allocation, never the 5 GiB length.
  const long long held = standard.AllocationSize.QuadPart;
  ASSERT_GT(held, 0);
  ASSERT_LT(held, 1LL << 20);
  ReviewAddRow(Row(Dir(), L"big.tmp", kUnnecessary));
  Review().mnuDeleteAll_Click();
  EXPECT_FALSE(Exists(path));
  // The expected text is built with the same formatter and precision the window uses, so the test
  // does not depend on how a small allocation rounds.
  const std::wstring gained = FormatByteSize(static_cast<double>(held), 2, true);
  EXPECT_EQ(Review().lblTotalFiles.Caption(), L"Files Found: 1 Space Gained: " + gained + L"\r\n");
  EXPECT_EQ(State().run.TotalSpaceGained, static_cast<double>(held));
  EXPECT_EQ(Review().UnnecessaryBytes, held);
  Review().mnuExit_Click();
  EXPECT_EQ(Log(), L"Unnecessary files....Files Deleted: 1 Space Gained: " + gained + L"\r\n");
}

TEST_F(ReviewWindowTest, SelectDeselectIconsAndSortingByHeader) {
  ReviewAddRow(File(L"b.txt", 900));
  ReviewAddRow(File(L"a.txt", 1024));
  ReviewAddRow(File(L"c.txt", 30));
  // Select all and Deselect all tick and untick every row; this is checked before addIcons ticks
  // them again.
  Review().cmdSelectAll_Click();
  EXPECT_TRUE(List().Checked(0) && List().Checked(1) && List().Checked(2));
  Review().cmdDeselectAll_Click();
  EXPECT_FALSE(List().Checked(0) || List().Checked(1) || List().Checked(2));

  Review().addIcons();  // ticks every row and gives it its shell icon
  EXPECT_NE(List().SmallIcons(), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(List().Checked(i));
    // An icon index of 0 or more means the row has an image in the small icon list.
    EXPECT_GE(List().Icon(i), 0);
  }

  auto bytes = [] {
    std::wstring out;
    for (int i = 0; i < List().ListItems.Count(); ++i) out += (i ? L"," : L"") + List().SubItem(i, 1);
    return out;
  };
  // Bytes sort as text, not as numbers, and the first click sorts descending: "900" > "30" >
  // "1024".
  Review().lstvDeletion_ColumnClick(FrmDeletetion::kColBytes);
  EXPECT_EQ(bytes(), L"900,30,1024");  // text order, descending first
  // A second click on the same column reverses the order to ascending text order.
  Review().lstvDeletion_ColumnClick(FrmDeletetion::kColBytes);
  EXPECT_EQ(bytes(), L"1024,30,900");
  // A click on another column starts again at descending, giving c, b, a.
  Review().lstvDeletion_ColumnClick(FrmDeletetion::kColName);
  EXPECT_EQ(Names(), L"c.txt,b.txt,a.txt");
  // Rows keep their files after sorting: Delete all removes what they name.
  Review().mnuDeleteAll_Click();
  EXPECT_FALSE(Exists(Dir() + L"a.txt") || Exists(Dir() + L"b.txt") || Exists(Dir() + L"c.txt"));
  // 900 + 1024 + 30 = 1954 bytes, and 1954 / 1024 = 1.91 KB.
  EXPECT_EQ(Review().lblTotalFiles.Caption(), L"Files Found: 3 Space Gained: 1.91 KB\r\n");
}

TEST_F(ReviewWindowTest, PropertiesOpensTheFilesPropertiesOrSaysWhyNot) {
  ReviewAddRow(File(L"a.tmp", 10));
  ReviewAddRow(File(L"b.tmp", 10));
  struct Case {
    const char* what;
    int selected;             // -1: none
    const wchar_t* refusal;   // what the shell answers
    const wchar_t* message;   // nullptr: no message
  };
  const std::wstring b = Dir() + L"b.tmp";
  // The refusal text from the shell is appended to the path, as in the expected message.
  const std::wstring cannot = L"The properties of " + b + L" cannot be shown: Access denied.";
  const Case cases[] = {
      {"nothing selected", -1, L"", L"Select a file in the list to see its properties."},
      {"shown", 1, L"", nullptr},
      {"refused", 1, L"Access denied.", cannot.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost().messages.clear();
    TestHost().propertiesShown.clear();
    TestHost().propertiesRefusal = c.refusal;
    // Only the row at index c.selected is selected; -1 leaves every row unselected.
    for (int i = 0; i < List().ListItems.Count(); ++i) List().Selected(i, i == c.selected);
    // An answer is queued only when a message box is expected, so an unexpected box finds no
    // answer waiting.
    if (c.message) TestHost().msgBoxAnswers.push_back(IDOK);
    Review().mnuProperties_Click();
    if (c.selected >= 0) {
      // Index 1 is b.tmp, so the full path of b is what goes to the properties call.
      EXPECT_EQ(TestHost().propertiesShown, std::vector<std::wstring>{b});
    } else {
      EXPECT_TRUE(TestHost().propertiesShown.empty());
    }
    if (c.message) {
      ASSERT_EQ(TestHost().messages.size(), 1u);
      EXPECT_EQ(TestHost().messages[0].text, c.message);
    } else {
      EXPECT_TRUE(TestHost().messages.empty());
    }
  }
}

TEST_F(ReviewWindowTest, MenuItemsHaveDistinctAccessKeys) {
  ReviewAddRow(File(L"a.tmp", 10));
  HMENU bar = GetMenu(Review().hwnd());
  ASSERT_NE(bar, nullptr);
  // The first menu on the bar is the one whose items are checked.
  HMENU options = GetSubMenu(bar, 0);
  ASSERT_NE(options, nullptr);
  std::vector<wchar_t> keys;
  for (int i = 0; i < GetMenuItemCount(options); ++i) {
    wchar_t text[128] = {};
    // Items with no text, such as separators, give a length of 0 or less and are skipped.
    if (GetMenuStringW(options, static_cast<UINT>(i), text, 128, MF_BYPOSITION) <= 0) continue;
    const wchar_t* amp = wcschr(text, L'&');
    ASSERT_NE(amp, nullptr) << Narrow(text) << " has no access key";
    // The key after '&' is upper-cased, so "&a" and "&A" count as the same key.
    const wchar_t key = static_cast<wchar_t>(towupper(amp[1]));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << Narrow(text);
    keys.push_back(key);
  }
  // At least seven items with text are expected, so a menu that lost its items would not pass with
  // no clashes.
  EXPECT_GE(keys.size(), 7u);
}

}  // namespace
