// The cleanup summary and the detailed log, driven through the real main window.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "app/FrmLog.h"
#include "app/FrmLogDetails.h"
#include "app/FrmMain.h"

namespace {

using testing_support::Exists;
using testing_support::Narrow;
using testing_support::ReadBytes;
using testing_support::TestHost;
using testing_support::WriteBytes;

// SendMessageW is synchronous, so the button's click handler runs to its end before Click returns,
// including any modal window it opens and any queued modal script that answers it.
void Click(ui::CommandButton& button) { SendMessageW(button.hwnd(), BM_CLICK, 0, 0); }

// Each test begins and ends with no summary and no main window, so the first frmLog() or frmMain()
// call in a test builds a new window from the current state.
class FrmLogTest : public testing_support::SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    // The summary works out its rows when it is created, so one left over from an earlier test
    // would show stale rows.
    ReleaseFrmLog();
    ui::FormInstance<FrmMain>::Release();
  }
  void TearDown() override {
    ReleaseFrmLog();
    ui::FormInstance<FrmMain>::Release();
    SweeporaTest::TearDown();
  }

  // The main window with every category box, option box and group flag clear.
  FrmMain& CleanMain() {
    FrmMain& m = frmMain();
    // A category whose box is not found is skipped here; unknown names fail only through Box().
    for (const CategoryInfo& c : Categories()) {
      ui::CheckBox* box = m.BoxByName(c.box);
      if (box) box->Value(0);
    }
    // The three option boxes are not category boxes, so they are cleared by member rather than
    // through the category list.
    for (ui::CheckBox* box : {&m.chkShutDownWhenDone, &m.chkNoConfirmation, &m.chkSelectAllFolderFiles}) box->Value(0);
    // Any set group flag replaces the ticked boxes as the source of the rows, so all five flags
    // are cleared to let the boxes decide.
    for (GroupFlag f : {GroupFlag::FoFi, GroupFlag::Misc, GroupFlag::IE, GroupFlag::FF, GroupFlag::PLG})
      m.GroupFlagBox(f).Value(0);
    return m;
  }

  ui::CheckBox& Box(const wchar_t* name) {
    ui::CheckBox* box = frmMain().BoxByName(name);
    // Reports the unknown name but still returns a real check box, so the calling case runs on and
    // reports its other mismatches.
    if (!box) {
      ADD_FAILURE() << "no main-window box " << Narrow(name);
      return frmMain().chkShutDownWhenDone;
    }
    return *box;
  }

  // Rows 1..5 read "Cleaned" with the cleaned mark exactly where expected;
  // row 6 stays hidden and untouched.
  static void ExpectRows(FrmLog& f, const std::array<bool, 5>& cleaned) {
    // References to the live controls, so each check reads the summary as it is now.
    struct Row {
      const char* name;
      ui::Label& label;
      ui::Label& status;
      ui::Image& cleanedMark;
      ui::Image& notCleanedMark;
    };
    // Row order matches the index into cleaned: 0 Folders and Files, 1 Miscellaneous, 2 Internet
    // Explorer, 3 Firefox, 4 Plugins.
    Row rows[5] = {{"Folders and Files", f.lblFolders, f.lblFoldersStatus, f.imgFoldersCleaned, f.imgFoldersNotCleaned},
                   {"Miscellaneous", f.lblMisc, f.lblMiscStatus, f.imgMiscCleaned, f.imgMiscNotCleaned},
                   {"Internet Explorer", f.lblIE, f.lblIEStatus, f.imgIECleaned, f.imgIENotCleaned},
                   {"Firefox", f.lblFirefox, f.lblFirefoxStatus, f.imgFirefoxCleaned, f.imgFirefoxNotCleaned},
                   {"Plugins", f.lblPlugins, f.lblPluginsStatus, f.imgPluginsCleaned, f.imgPluginsNotCleaned}};
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(rows[i].name);
      EXPECT_EQ(Narrow(rows[i].label.Caption()), rows[i].name);
      EXPECT_TRUE(rows[i].label.Visible());
      EXPECT_TRUE(rows[i].status.Visible());
      // For example, cleaned {true, false, ...} expects row 0 to read "Cleaned" with only its
      // cleaned mark visible, and row 1 to read "Not Cleaned" with only its not-cleaned mark.
      EXPECT_EQ(rows[i].status.Caption(), cleaned[i] ? L"Cleaned" : L"Not Cleaned");
      EXPECT_EQ(rows[i].cleanedMark.Visible(), cleaned[i]);
      EXPECT_EQ(rows[i].notCleanedMark.Visible(), !cleaned[i]);
    }
    // The registry row keeps fixed texts, but all four of its controls stay hidden whatever was
    // ticked.
    EXPECT_EQ(f.lblRegistry.Caption(), L"System Registry");
    EXPECT_EQ(f.lblRegistryStatus.Caption(), L"Cleaned");
    for (ui::Control* c : std::initializer_list<ui::Control*>{&f.lblRegistry, &f.lblRegistryStatus,
                                                              &f.imgRegistryCleaned, &f.imgRegistryNotCleaned})
      EXPECT_FALSE(c->Visible()) << Narrow(c->Name());
  }
};

TEST_F(FrmLogTest, SummaryStartsWithItsInitialTexts) {
  FrmLog& f = frmLog();
  ASSERT_TRUE(f.IsLoaded());
  EXPECT_EQ(f.Caption(), L"Cleanup Summary");
  // Each control paired with the caption it has straight after creation; the log box starts empty.
  const std::pair<ui::Control*, const wchar_t*> texts[] = {
      {&f.lblHeading, L"Cleanup Summary"},
      {&f.lblNotice, L"The cleanup process has been completed. Read below for details."},
      {&f.lblFilesDeletedCaption, L"Files Deleted:"},
      {&f.lblFilesDeleted, L"0"},
      {&f.lblSpaceGainedCaption, L"Space Gained:"},
      {&f.lblSpaceGained, L"0 Bytes"},
      {&f.lblTasksHeading, L"Maintenance tasks"},
      {&f.lblStatusHeading, L"Status"},
      {&f.txtLog, L""},
      {&f.cmdExit, L"&Exit"},
      {&f.cmdClose, L"&Close"},
      {&f.cmdSave, L"&View Details..."},
      {&f.lblStatus, L"..."},
  };
  for (const auto& [control, text] : texts) EXPECT_EQ(control->Caption(), text) << Narrow(control->Name());
  EXPECT_FALSE(f.lblStatus.Visible());
  // Without a main window nothing was selected for cleaning.
  ExpectRows(f, {false, false, false, false, false});
}

// In boxes, 1 ticks a box and 2 greys it. disabled lists boxes turned off after ticking. Each
// listed flag is set to 1.
struct RowCase {
  const char* what;
  std::vector<std::pair<const wchar_t*, int>> boxes;
  std::vector<const wchar_t*> disabled;
  std::vector<GroupFlag> flags;
  std::array<bool, 5> cleaned;
};

TEST_F(FrmLogTest, GroupRowsComeFromTheFlagsElseFromTheTickedBoxes) {
  // Ticks every category box; used below to show that a set flag wins over the boxes.
  std::vector<std::pair<const wchar_t*, int>> everyBox;
  for (const CategoryInfo& c : Categories()) everyBox.push_back({c.box, 1});
  // In the last two cases, chkCache alone would light Internet Explorer, yet FoFi and FF light
  // only rows 0 and 3. Likewise every box ticked with Misc set lights only row 1. So once a flag
  // is set, the boxes no longer count.
  const RowCase cases[] = {
      {"nothing ticked", {}, {}, {}, {false, false, false, false, false}},
      {"temporary files and IE cookies", {{L"chkTemp", 1}, {L"chkCookies", 1}}, {}, {}, {true, false, true, false, false}},
      {"a ticked but disabled box counts", {{L"chkEmptyFiles", 1}}, {L"chkEmptyFiles"}, {},
       {true, false, false, false, false}},
      {"greyed boxes do not count", {{L"chkTemp", 2}, {L"chkClipBoard", 2}, {L"chkPlugins", 2}}, {}, {},
       {false, false, false, false, false}},
      {"the option boxes belong to no group", {{L"chkShutDownWhenDone", 1}, {L"chkNoConfirmation", 1}, {L"chkSelectAllFolderFiles", 1}}, {}, {},
       {false, false, false, false, false}},
      {"a single clipboard run, every box ticked", everyBox, {}, {GroupFlag::Misc},
       {false, true, false, false, false}},
      {"the plug-ins run", {{L"chkTemp", 1}}, {}, {GroupFlag::PLG}, {false, false, false, false, true}},
      {"each flag decides its own row", {{L"chkCache", 1}}, {}, {GroupFlag::FoFi, GroupFlag::FF},
       {true, false, false, true, false}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    FrmMain& m = CleanMain();
    for (const auto& [name, value] : c.boxes) {
      std::wstring n = name;
      // The option boxes are named members of the main window, so they are taken directly instead
      // of being looked up by name.
      ui::CheckBox& box = n == L"chkShutDownWhenDone"       ? m.chkShutDownWhenDone
                          : n == L"chkNoConfirmation"       ? m.chkNoConfirmation
                          : n == L"chkSelectAllFolderFiles" ? m.chkSelectAllFolderFiles
                                                            : Box(name);
      box.Value(value);
    }
    // Disabling happens after the tick, so the box stays ticked while it is disabled.
    for (const wchar_t* name : c.disabled) Box(name).Enabled(false);
    for (GroupFlag f : c.flags) m.GroupFlagBox(f).Value(1);
    ExpectRows(frmLog(), c.cleaned);
    // Released after each case so that the next frmLog() works out its rows again.
    ReleaseFrmLog();
  }
}

TEST_F(FrmLogTest, EveryCategoryBoxLightsExactlyItsOwnGroup) {
  // The index in this array is the row index in ExpectRows; every box should light only its own
  // row.
  const std::vector<const wchar_t*> groups[5] = {
      {L"chkRecycleBin", L"chkActiveSetup", L"chkIndexer", L"chkTemp", L"chkRecentDocument", L"chkPrinter",
       L"chkUnNecessaryFiles", L"chkUserDefinedFiles", L"chkUserDefinedFolders", L"chkDump", L"chkEmptyFiles",
       L"chkDeadShortcut"},
      {L"chkOffice", L"chkInstallFrom", L"chkClipBoard", L"chkRunMRU", L"chkFindHistory"},
      {L"chkCache", L"chkCookies", L"chkURLHistory", L"chkHistory", L"chkOffline", L"chkActiveX"},
      {L"chkCleanMozillaCache", L"chkCleanMozillaCookies", L"chkCleanMozillaHistory", L"chkCleanMozillaForms",
       L"chkCleanMozillaPasswords", L"chkCleanMozillaDownloads"},
      {L"chkPlugins"},
  };
  size_t total = 0;
  for (int g = 0; g < 5; ++g) {
    for (const wchar_t* name : groups[g]) {
      SCOPED_TRACE(Narrow(name));
      // Clearing the whole main window before each box leaves only that one box ticked.
      CleanMain();
      Box(name).Value(1);
      std::array<bool, 5> expected{};
      expected[g] = true;
      ExpectRows(frmLog(), expected);
      ReleaseFrmLog();
      ++total;
    }
  }
  // The count matching Categories().size() means the five lists together name as many boxes as
  // there are categories.
  EXPECT_EQ(total, Categories().size());
}

TEST_F(FrmLogTest, RowsAreWorkedOutOnceWhenTheWindowIsCreated) {
  FrmMain& m = CleanMain();
  m.chkTemp.Value(1);
  // Created while only chkTemp is ticked, so row 0 is fixed from then on; the later box changes
  // and edited texts must not alter it.
  FrmLog& first = frmLog();
  first.lblFilesDeleted.Caption(L"7");
  first.txtLog.Text(L"log\r\n");
  m.chkTemp.Value(0);
  m.chkCookies.Value(1);
  ExpectRows(first, {true, false, false, false, false});

  // The Close button destroys and releases the summary, so the next frmLog() builds a new one that
  // reads chkCookies (row 2) and starts again from "0" and an empty log.
  Click(first.cmdClose);
  ASSERT_FALSE(frmLogExists());
  FrmLog& second = frmLog();
  ExpectRows(second, {false, false, true, false, false});
  EXPECT_EQ(second.lblFilesDeleted.Caption(), L"0");
  EXPECT_EQ(second.txtLog.Text(), L"");
}

TEST_F(FrmLogTest, CloseResetsTheMainProgressButTheCloseBoxDoesNot) {
  struct Case {
    const char* how;
    bool closeButton;
    int progressAfter;
  };
  for (const Case& c : {Case{"Close button", true, 0}, Case{"close box", false, 4}}) {
    SCOPED_TRACE(c.how);
    FrmMain& m = CleanMain();
    // Max is set first so that a value of 4 lies within the range.
    ASSERT_TRUE(m.pgClean.Max(10));
    ASSERT_TRUE(m.pgClean.Value(4));
    // Shown as a run shows it: modally, owned by the main window.
    TestHost().modalScript.push_back([&](ui::Form& form) {
      auto& f = static_cast<FrmLog&>(form);
      if (c.closeButton)
        Click(f.cmdClose);
      else
        SendMessageW(f.hwnd(), WM_CLOSE, 0, 0);
      EXPECT_FALSE(f.IsLoaded()) << "the window is destroyed on close";
    });
    frmLog().ShowModal(&m);
    EXPECT_EQ(m.pgClean.Value(), c.progressAfter);
    EXPECT_FALSE(frmLogExists());
    // Neither way of closing ends the program.
    EXPECT_FALSE(TestHost().programEnded);
  }
}

TEST_F(FrmLogTest, ExitEndsTheProgramWithoutTheMainWindowsClosingWork) {
  FrmMain& m = CleanMain();
  m.chkTemp.Value(1);
  ASSERT_TRUE(m.pgClean.Max(10));
  ASSERT_TRUE(m.pgClean.Value(4));
  // Exit reports a program end with code 0 but runs none of the main window's closing steps, so
  // both windows still exist and the progress bar keeps 4.
  Click(frmLog().cmdExit);
  EXPECT_TRUE(TestHost().programEnded);
  EXPECT_EQ(TestHost().exitCode, 0);
  // Neither window was closed and the check-box states were not saved.
  EXPECT_TRUE(frmMainExists());
  EXPECT_TRUE(frmLogExists());
  EXPECT_EQ(m.pgClean.Value(), 4);
  EXPECT_FALSE(Exists(ProgramDir() + L"\\chkItems.txt"));
}

TEST_F(FrmLogTest, ViewDetailsShowsTheLogAndTotalsModallyOverTheSummary) {
  struct Case {
    const char* what;
    const wchar_t* files;  // nullptr: the labels keep their initial texts
    const wchar_t* space;
    const wchar_t* totals;
  };
  const Case cases[] = {
      {"a full run", L"12", L"1.50 KB", L"Files Deleted: 12, Space Gained: 1.50 KB"},
      {"the plug-ins run leaves the totals alone", nullptr, nullptr, L"Files Deleted: 0, Space Gained: 0 Bytes"},
  };
  // Three CRLFs make four lines: the first totals line, an empty line, the dashes and the final
  // totals. Both edit boxes must report 4, which shows that the CRLFs survive the copy.
  const std::wstring log =
      L"Temporary files... Files Deleted: 12 Space Gained: 1.50 KB\r\n\r\n"
      L"-------------------------------------------------------------------\r\n"
      L"Files Deleted:  12   Space Gained:  1.50 KB";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost().modalShown.clear();
    FrmLog& summary = frmLog();
    if (c.files) summary.lblFilesDeleted.Caption(c.files);
    if (c.space) summary.lblSpaceGained.Caption(c.space);
    summary.txtLog.Text(log);
    EXPECT_EQ(SendMessageW(summary.txtLog.hwnd(), EM_GETLINECOUNT, 0, 0), 4);

    bool stepRan = false;
    TestHost().modalScript.push_back([&](ui::Form& form) {
      stepRan = true;
      // A failed ASSERT here leaves only the script, not the whole test.
      ASSERT_EQ(std::wstring(form.FormName()), L"FrmLogDetails");
      auto& d = static_cast<FrmLogDetails&>(form);
      EXPECT_EQ(GetWindow(d.hwnd(), GW_OWNER), summary.hwnd());
      EXPECT_EQ(d.Caption(), L"Detailed Log");
      EXPECT_EQ(d.lblHeading.Caption(), L"Detailed Log");
      EXPECT_EQ(d.cmdSave.Caption(), L"&Save As...");
      EXPECT_EQ(d.cmdClose.Caption(), L"&Close");
      EXPECT_EQ(d.txtLog.Text(), log);
      EXPECT_EQ(SendMessageW(d.txtLog.hwnd(), EM_GETLINECOUNT, 0, 0), 4);
      // The details window builds this from the summary's two labels. With no text set, the labels
      // keep their initial "0" and "0 Bytes".
      EXPECT_EQ(d.lblStatus.Caption(), c.totals);
      Click(d.cmdClose);
      EXPECT_FALSE(d.IsLoaded());
      EXPECT_TRUE(summary.IsLoaded()) << "the summary stays open";
    });
    // The summary's cmdSave is its "View Details..." button; the click returns only after the
    // scripted details window has closed.
    Click(summary.cmdSave);
    EXPECT_TRUE(stepRan);
    // Exactly one modal window opened, and it was the details window.
    EXPECT_EQ(TestHost().modalShown, std::vector<std::wstring>{L"FrmLogDetails"});
    EXPECT_TRUE(frmLogExists());
    ReleaseFrmLog();
  }
}

// Opens the detailed log from the summary and presses Save As in it.
class FrmLogSaveTest : public FrmLogTest {
 protected:
  // Queues a script that changes the summary's log after the details window has opened, saves and
  // then closes. The file must therefore hold the log passed in, not the changed text.
  void SaveFromDetails(const std::wstring& log) {
    frmLog().txtLog.Text(log);
    TestHost().modalScript.push_back([](ui::Form& form) {
      auto& d = static_cast<FrmLogDetails&>(form);
      // The detailed log keeps what it copied when it opened.
      frmLog().txtLog.Text(L"changed after the details opened");
      Click(d.cmdSave);
      EXPECT_TRUE(d.IsLoaded()) << "Save As leaves the window open";
      Click(d.cmdClose);
    });
    // Opens the details window modally over the summary, which runs the queued script.
    Click(frmLog().cmdSave);
  }
};

TEST_F(FrmLogSaveTest, SaveAsReplacesTheFileWithTheLogAndCrLfInTheAnsiCodePage) {
  struct Case {
    const char* what;
    std::wstring log;
    std::string bytes;
  };
  // A CRLF is added after the log, so even an empty log writes two bytes. é and ü each become the
  // one byte shown in their case.
  const Case cases[] = {
      {"log lines", L"Cookies Files Deleted: 3\r\nFiles Deleted:  3", "Cookies Files Deleted: 3\r\nFiles Deleted:  3\r\n"},
      {"empty log", L"", "\r\n"},
      {"ANSI code page", L"Caf\u00e9 \u00fc", "Caf\xe9 \xfc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = Dir() + L"saved log.txt";
    WriteBytes(path, std::string(300, 'x'));  // longer than anything written: must not survive
    // Answers the Save As dialog: it checks the request the details window built, sets the chosen
    // path and returns true to accept it.
    TestHost().saveDialogs.push_back([&](ui::FileDialogRequest& r) {
      EXPECT_TRUE(r.overwritePrompt);
      EXPECT_NE(r.owner, nullptr);
      EXPECT_EQ(r.filter, L"Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
      EXPECT_EQ(r.defaultExt, L"txt");
      r.fileName = path;
      return true;
    });
    SaveFromDetails(c.log);
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

TEST_F(FrmLogSaveTest, CancelledSaveWritesNothingAndAFailedOneNamesTheFileAndTheCause) {
  const std::wstring cancelled = Dir() + L"cancelled.txt";
  // Returning false cancels the dialog, so the path it set must not be written.
  TestHost().saveDialogs.push_back([&](ui::FileDialogRequest& r) {
    r.fileName = cancelled;
    return false;
  });
  SaveFromDetails(L"some log");
  EXPECT_FALSE(Exists(cancelled));
  // An unexpected message box would have failed the test through the host.
  EXPECT_TRUE(TestHost().messages.empty());

  const std::wstring readOnly = Dir() + L"read only.txt";
  WriteBytes(readOnly, "kept");
  // Read-only makes opening the file for writing fail, which gives the second failing case.
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* what;
    std::wstring path;
  };
  const Case cases[] = {
      {"missing folder", Dir() + L"no such folder\\log.txt"},
      {"read-only file", readOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost().messages.clear();
    TestHost().saveDialogs.push_back([&](ui::FileDialogRequest& r) {
      r.fileName = c.path;
      return true;
    });
    // Answers the one error message box; its text must start with the lead below and carry a cause
    // of more than two further characters.
    TestHost().msgBoxAnswers.push_back(IDOK);
    SaveFromDetails(L"some log");
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const std::wstring& text = TestHost().messages[0].text;
    const std::wstring lead = L"The log could not be saved to " + c.path + L": ";
    EXPECT_EQ(text.substr(0, lead.size()), lead) << Narrow(text);
    EXPECT_GT(text.size(), lead.size() + 2) << "the cause is given: " << Narrow(text);
  }
  // A failed save neither creates the missing folder's file nor changes the read-only file.
  EXPECT_FALSE(Exists(cases[0].path));
  EXPECT_EQ(ReadBytes(readOnly), "kept");
  // Read-only files resist deletion, so the attribute is cleared before the test ends.
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
