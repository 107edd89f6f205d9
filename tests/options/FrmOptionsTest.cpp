// The options window driven as a real hidden window: what opening shows, what
// Accept writes and applies, what Cancel leaves alone, and the tab editors.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/FrmMain.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"
#include "options/FrmOptions.h"
#include "options/UserLists.h"

using testing_support::Exists;
using testing_support::MakeDirs;
using testing_support::Narrow;
using testing_support::ReadBytes;
using testing_support::RegistrySandbox;
using testing_support::TestHost;
using testing_support::WriteBytes;

namespace {

// The per-user shell folders key. The cookie tests set its "Cookies" value, inside the registry
// sandbox, to a folder under the test directory.
constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Every test runs on a sandboxed HKEY_CURRENT_USER and a fixed clock. Opened forms and expected
// messages are held here until TearDown.
class FrmOptionsTest : public testing_support::SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    // The sandbox lasts for the whole test and is dropped in TearDown, after the windows are gone.
    registry_ = std::make_unique<RegistrySandbox>(std::vector<HKEY>{HKEY_CURRENT_USER});
    SYSTEMTIME now{2009, 3, 0, 1, 14, 30, 0, 0};
    // The fixed clock gives the date pickers and LastAutoClean a known "now" that the tests
    // compare against.
    SetNowForTest(now);
  }
  void TearDown() override {
    // Both windows are destroyed before the registry sandbox is undone, and the base TearDown runs
    // last.
    form_.reset();
    ui::FormInstance<FrmMain>::Release();
    registry_.reset();
    SweeporaTest::TearDown();
  }
  FrmOptions& Open() {
    // Assigning a new form destroys the previous one. A reference returned by an earlier Open is
    // dead once Open is called again.
    form_ = std::make_unique<FrmOptions>();
    form_->Load();
    return *form_;
  }
  // Every settings and list file the tests touch lives directly in the program directory.
  std::wstring P(const std::wstring& name) { return ProgramDir() + L"\\" + name; }
  void Put(const std::wstring& name, const std::string& bytes) { WriteBytes(P(name), bytes); }
  std::string Get(const std::wstring& name) { return ReadBytes(P(name)); }
  // Expects one information message with exactly this text.
  void ExpectInfo(const std::wstring& text) {
    // The answer is queued before the action that shows the box. One queued answer is needed per
    // expected message, in the order the messages appear.
    TestHost().msgBoxAnswers.push_back(IDOK);
    expected_.push_back(text);
  }
  void CheckMessages() {
    const auto& shown = TestHost().messages;
    // The count is asserted first, so indexing both vectors is in range. With nothing expected,
    // this asserts that no message appeared at all.
    ASSERT_EQ(shown.size(), expected_.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(Narrow(shown[i].text), Narrow(expected_[i]));
      EXPECT_EQ(shown[i].title, L"Sweepora");
      EXPECT_EQ(shown[i].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    }
  }
  std::wstring RunValue() {
    wchar_t buf[1024] = {};
    // RegGetValueW takes the size in bytes. Leaving one wchar_t spare keeps buf null-terminated
    // even when the value fills it. A value that is absent or not REG_SZ reads as "<missing>".
    DWORD size = sizeof buf - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
      return L"<missing>";
    return buf;
  }

  std::unique_ptr<FrmOptions> form_;
  std::unique_ptr<RegistrySandbox> registry_;
  std::vector<std::wstring> expected_;
};

std::vector<std::wstring> Items(const ui::ListBox& list) { return list.Items(); }

// ------------------------------------------------------------------ opening

TEST_F(FrmOptionsTest, OpeningWithoutFilesShowsTheDefaults) {
  // Only the shipped Def*.txt lists exist, so they fill the lists. Each UNFI line is check state,
  // pattern and description, separated by \x01, and the description may be empty.
  Put(L"DefIFI.txt", "thumbs.db\r\n");
  Put(L"DefIE.txt", "tmp\r\nbak\r\n");
  Put(L"DefUNFI.txt", "1\x01*.tmp\x01Temporary files\r\n0\x01*.old\x01\r\n");
  FrmOptions& f = Open();
  EXPECT_EQ(f.Caption(), L"Options");
  const wchar_t* tabs[] = {L"General", L"Search", L"Ignore folders", L"Ignore files", L"Unnecessary files",
                           L"User-defined folders", L"User-defined files", L"Cookies", L"Backups"};
  ASSERT_EQ(f.tabOptions.TabCount(), 9);
  // The tests use the kGeneral and kSearch tab indexes, so this caption order is fixed.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.tabOptions.TabCaption(i), tabs[i]);
  // General
  EXPECT_EQ(f.chkStartWWindows.Value(), 0);
  EXPECT_EQ(f.chkCleanStartup.Value(), 0);
  EXPECT_EQ(f.chkAutoClean.Value(), 0);
  // The duration list holds 60 entries starting at "1". The Accept test therefore selects a
  // duration d with ListIndex(d - 1).
  EXPECT_EQ(f.cmbAutoCleanDuration.ListCount(), 60);
  EXPECT_EQ(f.cmbAutoCleanDuration.Text(), L"1");
  EXPECT_EQ(f.cmbAutoClean.Text(), L"Hour(s)");
  EXPECT_TRUE(f.optDelete.Value());
  EXPECT_FALSE(f.optRecyclebin.Value() || f.optWipe.Value() || f.optZip.Value());
  EXPECT_EQ(f.chkExtraSecurity.Value() + f.chkRename.Value() + f.chkEmptyFilesEnabled.Value() +
                f.chkDeadLinksEnabled.Value(),
            0);
  EXPECT_EQ(f.chkTipBox.Value(), 1);
  // Both backup boxes start from the same default folder under the program directory.
  EXPECT_EQ(f.txtGenerealBackup.Text(), ProgramDir() + L"\\Backup\\");
  EXPECT_EQ(f.txtBackup.Text(), ProgramDir() + L"\\Backup\\");
  EXPECT_TRUE(f.optBackupAlways.Value());
  // Search: only the Windows drive, the attribute boxes ticked, "A minimum" 1000, today
  int selected = 0;
  for (int i = 0; i < f.lstSearch.ListCount(); ++i)
    if (f.lstSearch.Selected(i)) {
      ++selected;
      EXPECT_EQ(f.lstSearch.List(i).substr(0, 3), L"C: ");
    }
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(f.optSearchSizeAtleast.Value());
  EXPECT_EQ(f.txtSearchSize.Text(), L"1000");
  EXPECT_EQ(f.chkSearchReadOnly.Value() + f.chkSearchHidden.Value() + f.chkSearchSystem.Value(), 3);
  // Both date pickers start at the fixed clock's day.
  EXPECT_EQ(f.dtpSearchFirst.Value().wDay, 1);
  EXPECT_EQ(f.dtpSearchSecond.Value().wMonth, 3);
  // Lists: the shipped defaults where there are some
  EXPECT_EQ(Items(f.lstIFI), (std::vector<std::wstring>{L"thumbs.db"}));
  EXPECT_EQ(Items(f.lstIE), (std::vector<std::wstring>{L"tmp", L"bak"}));
  EXPECT_TRUE(Items(f.lstUDIFO).empty());
  EXPECT_TRUE(Items(f.lstUDFI).empty());
  ASSERT_EQ(f.lstvUnnecessaryFiles.ListItems.Count(), 2);
  EXPECT_EQ(f.lstvUnnecessaryFiles.SubItem(0, 1), L"Temporary files");
  EXPECT_TRUE(f.lstvUnnecessaryFiles.Checked(0));
  EXPECT_FALSE(f.lstvUnnecessaryFiles.Checked(1));
  // The sandbox holds no Cookies shell folder, so the cookie box and its list start empty.
  EXPECT_EQ(f.txtCookies.Text(), L"");
  EXPECT_EQ(f.lstvCurrentCookies.ListItems.Count(), 0);
}

TEST_F(FrmOptionsTest, StoredValuesAreShownAndAnUntouchedAcceptKeepsThem) {
  std::wstring real = Dir() + L"real\\";
  MakeDirs(real);
  // Duration=abc is not a number and Method=Odd is no known backup method. Each of the two fixes
  // only its own value.
  Put(L"settings.ini",
      "[General]\r\nStartupClean=1\r\nAutoClean=1\r\nHM=0\r\nDuration=abc\r\nDelMethod=R\r\nExtraS=1\r\n"
      "Rename=1\r\nProtect1=1\r\nProtect2=0\r\nTipBox=0\r\n[Backup]\r\nPath=D:\\Saved\r\nMethod=Odd\r\n");
  // The blank middle line is kept as an empty item and written back as one.
  Put(L"IFI.txt", "a.txt\r\n\r\nb.txt\r\n");
  // An empty IE.txt still counts as the user's list, so DefIE.txt is not used.
  Put(L"IE.txt", "");
  Put(L"DefIE.txt", "tmp\r\n");
  Put(L"UNFI.txt", "0\x01*.bak\x01\r\n1\x01*.tmp\x01Temporary\r\n");
  WriteAnsiFile(P(L"UDIFO.txt"), real + L"\r\n");
  FrmOptions& f = Open();
  // A bad Duration takes its own default and nothing else changes.
  EXPECT_EQ(f.cmbAutoCleanDuration.Text(), L"1");
  EXPECT_EQ(f.cmbAutoClean.Text(), L"Minute(s)");
  EXPECT_TRUE(f.optRecyclebin.Value());
  EXPECT_EQ(f.chkExtraSecurity.Value(), 1);
  EXPECT_EQ(f.chkTipBox.Value(), 0);
  EXPECT_EQ(f.txtBackup.Text(), L"D:\\Saved");
  // With an unknown Method no backup option is selected. After Accept the file reads
  // Method=Prompt.
  EXPECT_FALSE(f.optBackupAlways.Value() || f.optBackupNewer.Value() || f.optBackupPrompt.Value() ||
               f.optBackupNever.Value());
  EXPECT_EQ(Items(f.lstIFI), (std::vector<std::wstring>{L"a.txt", L"", L"b.txt"}));
  EXPECT_TRUE(Items(f.lstIE).empty());  // an empty IE.txt hides the default

  // Accept closes the window and rewrites each list byte for byte. In settings.ini only Duration
  // and Method change.
  f.cmdAccept_Click();
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(Get(L"IFI.txt"), "a.txt\r\n\r\nb.txt\r\n");
  EXPECT_EQ(Get(L"IE.txt"), "");
  EXPECT_EQ(Get(L"UNFI.txt"), "0\x01*.bak\x01\r\n1\x01*.tmp\x01Temporary\r\n");
  EXPECT_EQ(ReadBytes(P(L"UDIFO.txt")), Narrow(real) + "\r\n");
  // No keep list was loaded or edited, so ck.txt is not created.
  EXPECT_FALSE(Exists(P(L"ck.txt")));
  EXPECT_EQ(Get(L"settings.ini"),
            "[General]\r\nStartupClean=1\r\nAutoClean=1\r\nHM=0\r\nDuration=1\r\nDelMethod=R\r\nExtraS=1\r\n"
            "Rename=1\r\nProtect1=1\r\nProtect2=0\r\nTipBox=0\r\n[Backup]\r\nPath=D:\\Saved\r\nMethod=Prompt\r\n");
  std::vector<std::wstring> lines;
  ASSERT_TRUE(ReadAnsiLines(P(L"srch.txt"), lines));
  // srch.txt gets five lines. The first is a space followed by the selected drive, the third holds
  // both pickers' dates, and the fourth ends with the size box's value.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].substr(0, 4), L" C: ");
  EXPECT_EQ(lines[1], L"0 0");
  EXPECT_EQ(lines[2], L"0 3/1/2009 3/1/2009");
  EXPECT_EQ(lines[3], L"0 False True False 1000");
  EXPECT_EQ(lines[4], L"1 1 1");
  CheckMessages();
}

// ------------------------------------------------------------------ Accept on the running program

TEST_F(FrmOptionsTest, AcceptAppliesTheSettingsToTheRunningProgram) {
  FrmMain& m = frmMain();
  // Each case is applied with one Accept on the same main window, in order. minutes is the
  // duration times 60 for hours (hm 1) or times 1 for minutes (hm 0). So 60 hours gives 3600, and
  // the "off" case keeps the 60 left by the case before it.
  struct Case {
    const char* label;
    int autoClean, duration, hm;
    bool timer;
    int minutes;  // expected AutoCleanMinutes afterwards
    int check1, check2, tip;
    // A pointer to member selects which delete-method option button the case clicks.
    ui::OptionButton FrmOptions::*method;
    int extra, rename;
    // The expected numbers are 1 for optDelete, 2 for optRecyclebin, 3 for optWipe and 4 for
    // optZip.
    uint8_t deleteMethod;
    bool startWithWindows;
  } cases[] = {
      {"an hour", 1, 1, 1, true, 60, 1, 0, 1, &FrmOptions::optWipe, 1, 1, 3, true},
      {"sixty hours", 1, 60, 1, true, 3600, 0, 1, 0, &FrmOptions::optRecyclebin, 0, 0, 2, false},
      {"sixty minutes", 1, 60, 0, true, 60, 1, 1, 1, &FrmOptions::optZip, 0, 1, 4, true},
      {"off keeps the interval", 0, 5, 0, false, 60, 0, 0, 0, &FrmOptions::optDelete, 1, 0, 1, false},
  };
  // LastAutoClean is reset to an earlier month before each case, so an update to now is visible.
  SYSTEMTIME earlier{2009, 2, 0, 1, 0, 0, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    m.LastAutoClean = earlier;
    FrmOptions& f = Open();
    f.chkAutoClean.Value(c.autoClean);
    // The index is one below the duration, because the list starts at 1.
    f.cmbAutoCleanDuration.ListIndex(c.duration - 1);
    f.cmbAutoClean.ListIndex(c.hm);
    f.chkEmptyFilesEnabled.Value(c.check1);
    f.chkDeadLinksEnabled.Value(c.check2);
    f.chkTipBox.Value(c.tip);
    (f.*c.method).Click();
    f.chkExtraSecurity.Value(c.extra);
    f.chkRename.Value(c.rename);
    f.chkStartWWindows.Value(c.startWithWindows ? 1 : 0);
    // The folder is typed without a trailing backslash. The applied BackupFolder gets one
    // appended.
    f.txtBackup.Text(Dir() + L"Archive");
    f.cmdAccept_Click();
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_EQ(m.tmrClean.Enabled(), c.timer);
    EXPECT_EQ(m.AutoCleanMinutes, c.minutes);
    // Turning the timer on restarts the interval from now. With auto clean off, LastAutoClean
    // stays as it was.
    if (c.timer) {
      EXPECT_EQ(m.LastAutoClean.wMonth, 3);  // now
      EXPECT_EQ(m.LastAutoClean.wHour, 14);
    } else {
      EXPECT_EQ(m.LastAutoClean.wMonth, 2);  // untouched
    }
    EXPECT_EQ(m.chkEmptyFiles.Enabled(), c.check1 == 1);
    EXPECT_EQ(m.chkDeadShortcut.Enabled(), c.check2 == 1);
    for (ui::Control* tipPart : std::initializer_list<ui::Control*>{&m.shpTipBox, &m.imgTipIcon, &m.imgTipCornerTop, &m.imgTipCornerBottom,
                                                                    &m.linTipRule, &m.lblTipHeading, &m.lblTip})
      EXPECT_EQ(tipPart->Visible(), c.tip == 1);
    const RemovalState& r = State().removal;
    EXPECT_EQ(r.DeleteMethod, c.deleteMethod);
    EXPECT_EQ(r.WipeRandom, c.extra);
    EXPECT_EQ(r.WipeRename, c.rename);
    EXPECT_EQ(r.BackupFolder, Dir() + L"Archive\\");
    // The Run value is the quoted program path plus " -S". Cases alternate on and off, so this
    // also checks that unticking removes a value an earlier case wrote.
    EXPECT_EQ(RunValue(), c.startWithWindows ? L"\"" + ProgramDir() + L"\\sweepora.exe\" -S" : L"<missing>");
    // What the main window reads at its next start is what was applied now.
    GeneralOptions stored = LoadGeneralOptions();
    EXPECT_EQ(stored.duration, c.duration);
    EXPECT_EQ(stored.hm, c.hm);
    EXPECT_EQ(DeleteMethodForLetter(stored.delMethod), c.deleteMethod);
  }
}

// ------------------------------------------------------------------ Cancel and failures

TEST_F(FrmOptionsTest, CancelAfterEditsOnEveryTabChangesNothing) {
  std::wstring cookies = Dir() + L"Cookies";
  MakeDirs(cookies);
  WriteBytes(cookies + L"\\user@site.txt", "cookie");
  // Points the cookie folder at a test folder with one cookie, so the current-cookie list has a
  // row to add.
  RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Cookies", cookies);
  std::wstring real = Dir() + L"real";
  MakeDirs(real);
  // After Cancel, each of these files must still hold exactly these bytes.
  const std::vector<std::pair<std::wstring, std::string>> files = {
      {L"settings.ini", "[General]\r\nDelMethod=W\r\nAutoClean=0\r\n[Backup]\r\nPath=C:\\B\\\r\nMethod=Never\r\n"},
      {L"IFI.txt", "a.txt\r\n"},
      {L"IE.txt", "log\r\n"},
      {L"UDIFO.txt", ""},
      {L"UDFO.txt", ""},
      {L"UDFI.txt", ""},
      {L"UNFI.txt", "1\x01*.tmp\x01\r\n"},
      {L"srch.txt", "\r\n0 0\r\n0 3/1/2009 3/1/2009\r\n0 False True False 1000\r\n1 1 1\r\n"},
  };
  for (const auto& [name, bytes] : files) Put(name, bytes);
  // The running state is set to match settings.ini. Cancel must leave it at these values.
  State().removal.DeleteMethod = 3;
  State().removal.BackupFolder = L"C:\\B\\";
  FrmOptions& f = Open();
  f.chkAutoClean.Value(1);
  f.optDelete.Click();
  f.chkStartWWindows.Value(1);
  f.txtGenerealBackup.Text(L"D:\\Other");
  f.optBackupAlways.Click();
  // Flips the first drive's selection, whatever it was.
  f.lstSearch.Selected(0, !f.lstSearch.Selected(0));
  f.chkSearchSize.Value(1);
  f.txtSearchSize.Text(L"5");
  f.txtUDIFO.Text(real);
  f.cmdUDIFOAdd_Click();
  f.txtUDFOFolder.Text(real);
  f.cmdUDFOAdd_Click();
  f.txtUDFI.Text(real);
  f.cmdUDFIAdd_Click();
  f.txtIE.Text(L"bak");
  f.cmdIEAdd_Click();
  f.lstIFI.ListIndex(0);
  f.cmdIFIRemove_Click();
  f.txtUnnecessaryFilesFileType.Text(L"*.old");
  f.cmdUnnecessaryFilesAdd_Click();
  f.lstvCurrentCookies.Selected(0, true);
  f.cmdAddCookie_Click();
  // Confirms that the edits reached the window, so the unchanged files really show what Cancel
  // did.
  EXPECT_EQ(f.lstvKeepCookies.ListItems.Count(), 1);
  f.cmdCancel_Click();
  EXPECT_FALSE(f.IsLoaded());
  for (const auto& [name, bytes] : files) EXPECT_EQ(Get(name), bytes) << Narrow(name);
  EXPECT_FALSE(Exists(P(L"ck.txt")));
  EXPECT_EQ(RunValue(), L"<missing>");
  EXPECT_EQ(State().removal.DeleteMethod, 3);
  EXPECT_EQ(State().removal.BackupFolder, L"C:\\B\\");
  CheckMessages();
}

TEST_F(FrmOptionsTest, ASizeThatIsNoWholeNumberKeepsTheWindowOpen) {
  FrmOptions& f = Open();
  // Letters, an empty box, a negative number and a decimal are each refused.
  for (const wchar_t* bad : {L"12a", L"", L"-1", L"1.5"}) {
    SCOPED_TRACE(Narrow(bad));
    // The window starts on General. The check on the tab after Accept shows that the refusal
    // switches to the Search tab, where the size box is.
    f.tabOptions.Tab(FrmOptions::kGeneral);
    f.txtSearchSize.Text(bad);
    ExpectInfo(kSizeMessage);
    f.cmdAccept_Click();
    EXPECT_TRUE(f.IsLoaded());
    EXPECT_EQ(f.tabOptions.Tab(), FrmOptions::kSearch);
    // Nothing is written until the size is valid: neither srch.txt nor settings.ini exists.
    EXPECT_FALSE(Exists(P(L"srch.txt")));
    EXPECT_FALSE(Exists(P(L"settings.ini")));
  }
  // Once the size is valid, Accept closes the window and the value ends the fourth line of
  // srch.txt.
  f.txtSearchSize.Text(L"250");
  f.cmdAccept_Click();
  EXPECT_FALSE(f.IsLoaded());
  std::vector<std::wstring> lines;
  ASSERT_TRUE(ReadAnsiLines(P(L"srch.txt"), lines));
  EXPECT_EQ(lines[3], L"0 False True False 250");
  CheckMessages();
}

TEST_F(FrmOptionsTest, AFileThatCannotBeSavedIsNamedAndTheWindowStaysOpen) {
  Put(L"UNFI.txt", "1\x01*.tmp\x01\r\n");
  FrmOptions& f = Open();
  // A folder now stands where the list file was: the replacing write must fail.
  DeleteFileW(P(L"UNFI.txt").c_str());
  MakeDirs(P(L"UNFI.txt"));
  // The message is a header line, CRLF, then the path of each file that failed.
  ExpectInfo(L"These files could not be saved:\r\n" + P(L"UNFI.txt"));
  f.cmdAccept_Click();
  EXPECT_TRUE(f.IsLoaded());
  // One failed file does not stop the others from being written, but the window stays open.
  EXPECT_TRUE(Exists(P(L"srch.txt")));  // the others were written
  EXPECT_TRUE(Exists(P(L"IFI.txt")));
  RemoveDirectoryW(P(L"UNFI.txt").c_str());
  // With the folder gone, the same Accept succeeds and writes the list as it was loaded.
  f.cmdAccept_Click();
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(Get(L"UNFI.txt"), "1\x01*.tmp\x01\r\n");
  CheckMessages();
}

// A list that cannot be read when the window opens shows empty; Accept must not
// then replace the stored list with the empty one.
TEST_F(FrmOptionsTest, ListsThatCouldNotBeReadAreLeftAsTheyAre) {
  Put(L"ck.txt", "C:\\Cookies\\me@site.txt\x01\r\n");
  Put(L"UDFO.txt", "C:\\Keep\\\r\n");
  Put(L"IFI.txt", "pagefile.sys\r\n");
  std::vector<HANDLE> locks;
  // A share mode of 0 opens the file exclusively, so reading it during Open fails. The handles
  // close before Accept, so only the form's own rule keeps the files unchanged.
  for (const wchar_t* name : {L"ck.txt", L"UDFO.txt"})
    locks.push_back(CreateFileW(P(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  for (HANDLE h : locks) ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Both unreadable files appear in one message, ck.txt first, each on its own line.
  ExpectInfo(L"These files could not be read, so their lists show empty and will be left as they are:\r\n" +
             P(L"ck.txt") + L"\r\n" + P(L"UDFO.txt"));
  FrmOptions& f = Open();
  for (HANDLE h : locks) CloseHandle(h);
  EXPECT_EQ(f.lstvKeepCookies.ListItems.Count(), 0);
  EXPECT_TRUE(Items(f.lstUDFO).empty());
  EXPECT_EQ(Items(f.lstIFI), std::vector<std::wstring>{L"pagefile.sys"});
  // IFI.txt was readable, so its edit is saved as usual.
  f.lstIFI.AddItem(L"hiberfil.sys");
  f.cmdAccept_Click();
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(Get(L"ck.txt"), "C:\\Cookies\\me@site.txt\x01\r\n");
  EXPECT_EQ(Get(L"UDFO.txt"), "C:\\Keep\\\r\n");
  EXPECT_EQ(Get(L"IFI.txt"), "pagefile.sys\r\nhiberfil.sys\r\n");  // the readable lists are saved as ever
  CheckMessages();
}

// A list whose loading ends at a damaged line shows the lines before it; Accept
// must not then replace the stored list with those lines alone.
TEST_F(FrmOptionsTest, ListsWithADamagedLineAreLeftAsTheyAre) {
  // The second UNFI line has "x" where the check state belongs. Loading stops there, so only *.tmp
  // shows.
  const std::string unfi = "1\x01*.tmp\x01Temporary\r\nx\x01*.bak\x01" "Backups\r\n1\x01*.old\x01Old\r\n";
  // The second entry repeats the first in other case. The keep list shows one entry and the file
  // is not rewritten.
  const std::string ck = "C:\\Cookies\\me@site.txt\x01" "C:\\Cookies\\ME@SITE.txt\x01" "C:\\Cookies\\you@b.txt\x01\r\n";
  Put(L"UNFI.txt", unfi);
  Put(L"ck.txt", ck);
  ExpectInfo(L"These files hold a line that could not be read, so their lists show the lines before it and the "
             L"files will be left as they are:\r\n" +
             P(L"ck.txt") + L"\r\n" + P(L"UNFI.txt"));
  FrmOptions& f = Open();
  ASSERT_EQ(f.lstvUnnecessaryFiles.ListItems.Count(), 1);
  EXPECT_EQ(f.lstvUnnecessaryFiles.Text(0), L"*.tmp");
  EXPECT_EQ(f.lstvKeepCookies.ListItems.Count(), 1);
  f.cmdAccept_Click();
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_EQ(Get(L"UNFI.txt"), unfi);
  EXPECT_EQ(Get(L"ck.txt"), ck);
  CheckMessages();
  // A keep list with text after its last separator is no list this window wrote either.
  Put(L"ck.txt", "C:\\Cookies\\me@site.txt\x01" "C:\\Cookies\\you@b.txt\r\n");
  ExpectInfo(L"These files hold a line that could not be read, so their lists show the lines before it and the "
             L"files will be left as they are:\r\n" +
             P(L"ck.txt") + L"\r\n" + P(L"UNFI.txt"));
  // This Open destroys f, and g is the new window.
  FrmOptions& g = Open();
  g.cmdAccept_Click();
  EXPECT_EQ(Get(L"ck.txt"), "C:\\Cookies\\me@site.txt\x01" "C:\\Cookies\\you@b.txt\r\n");
  CheckMessages();
}

// A list unreadable at opening is saved again once its Defaults button has
// replaced it: what the user then sees and edits is what Accept stores.
TEST_F(FrmOptionsTest, DefaultsLetAnUnreadableListBeSavedAgain) {
  const struct {
    const wchar_t* file;
    // Each case presses Defaults and maybe edits further. Afterwards the file must contain
    // expectedPart.
    std::function<void(FrmOptions&)> defaultsThenEdit;
    const char* expectedPart;
  } cases[] = {
      {L"UDFO.txt",
       [](FrmOptions& f) {
         f.cmdUDFODefaults_Click();
         f.lstUDFO.AddItem(L"C:\\New\\");
       },
       "C:\\New\\"},
      {L"UNFI.txt", [](FrmOptions& f) { f.cmdUnnecessaryFilesDefaults_Click(); }, "*.old"},
  };
  // The UNFI Defaults button brings in *.old, which then shows up in the saved file.
  Put(L"DefUNFI.txt", "0\x01*.old\x01\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    // The content does not matter. The file only has to be unreadable while the window opens.
    Put(c.file, "locked at opening\r\n");
    HANDLE lock = CreateFileW(P(c.file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ExpectInfo(L"These files could not be read, so their lists show empty and will be left as they are:\r\n" +
               P(c.file));
    FrmOptions& f = Open();
    // The lock is released before Defaults, so the later write can succeed.
    CloseHandle(lock);
    c.defaultsThenEdit(f);
    f.cmdAccept_Click();
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_NE(Get(c.file).find(c.expectedPart), std::string::npos) << Get(c.file);
    CheckMessages();
  }
}

// ------------------------------------------------------------------ backup folder

TEST_F(FrmOptionsTest, TheTwoBackupFolderBoxesShowOneValue) {
  FrmOptions& f = Open();
  f.txtGenerealBackup.Text(L"E:\\One");
  EXPECT_EQ(f.txtBackup.Text(), L"E:\\One");
  f.txtBackup.Text(L"E:\\Two");
  EXPECT_EQ(f.txtGenerealBackup.Text(), L"E:\\Two");
  // Both browse buttons show the picker once; a cancelled picker changes nothing.
  TestHost().folderAnswers = {L"F:\\Picked", L""};
  f.cmdBrowseBackup_Click();
  EXPECT_EQ(f.txtBackup.Text(), L"F:\\Picked");
  EXPECT_EQ(f.txtGenerealBackup.Text(), L"F:\\Picked");
  // The second button gets the cancelled answer, so both boxes keep F:\Picked.
  f.cmdBackupBrowse_Click();
  EXPECT_EQ(f.txtGenerealBackup.Text(), L"F:\\Picked");
  f.cmdAccept_Click();
  // The applied folder gains a trailing backslash, while the stored path keeps the text without
  // one.
  EXPECT_EQ(State().removal.BackupFolder, L"F:\\Picked\\");
  EXPECT_EQ(BackupOptions(LoadBackupSettings()).path, L"F:\\Picked");
}

// ------------------------------------------------------------------ list editors

TEST_F(FrmOptionsTest, ListEditorsAddRemoveAndRefuse) {
  Put(L"DefIE.txt", "tmp\r\n");
  Put(L"IE.txt", "log\r\n");
  std::wstring folder = Dir() + L"Some Folder";
  MakeDirs(folder);
  std::wstring file = Dir() + L"x.dat";
  WriteBytes(file, "x");
  FrmOptions& f = Open();

  // Extensions: "*" and "." go, the case of an entry already there does not matter.
  f.txtIE.Text(L" *.Bak ");
  f.cmdIEAdd_Click();
  EXPECT_EQ(Items(f.lstIE), (std::vector<std::wstring>{L"log", L"Bak"}));
  EXPECT_EQ(f.lstIE.ListIndex(), 1);
  EXPECT_EQ(f.txtIE.Text(), L"");
  // "LOG" repeats "log" in other case and is refused, and the refused text stays in the box.
  f.txtIE.Text(L"LOG");
  ExpectInfo(L"The file extension is already in the list.");
  f.cmdIEAdd_Click();
  EXPECT_EQ(f.txtIE.Text(), L"LOG");
  // Blanks and a bare "*." both come down to an empty extension.
  for (const wchar_t* empty : {L"   ", L"*."}) {
    f.txtIE.Text(empty);
    ExpectInfo(L"Please enter a file extension.");
    f.cmdIEAdd_Click();
  }
  // \x01 is refused as an entry, and the list keeps its two items.
  f.txtIE.Text(L"a\x01" L"b");
  ExpectInfo(kUnstorableEntryMessage);
  f.cmdIEAdd_Click();
  EXPECT_EQ(f.lstIE.ListCount(), 2);
  f.lstIE.ListIndex(0);
  f.cmdIERemove_Click();
  EXPECT_EQ(Items(f.lstIE), (std::vector<std::wstring>{L"Bak"}));
  // Removing an item leaves no selection.
  EXPECT_EQ(f.lstIE.ListIndex(), -1);

  // File names come from the open dialog.
  TestHost().openDialogs.push_back([&](ui::FileDialogRequest& r) {
    EXPECT_EQ(r.filter, L"All Files (*.*)|*.*");
    EXPECT_EQ(r.fileName, L"");
    r.fileName = file;
    return true;
  });
  f.cmdAdd_Click();
  EXPECT_EQ(Items(f.lstIFI), (std::vector<std::wstring>{L"x.dat"}));
  TestHost().openDialogs.push_back([&](ui::FileDialogRequest& r) {
    // A different folder, but the same name in other case, is refused as a duplicate.
    r.fileName = L"C:\\elsewhere\\X.DAT";
    return true;
  });
  ExpectInfo(L"The file is already in the list.");
  f.cmdAdd_Click();
  // Returning false is a cancelled dialog, and nothing is added.
  TestHost().openDialogs.push_back([](ui::FileDialogRequest&) { return false; });
  f.cmdAdd_Click();
  EXPECT_EQ(f.lstIFI.ListCount(), 1);

  // Folders: "\" appended; the same folder in other case, with or without "\", is refused.
  f.txtUDIFO.Text(folder);
  f.cmdUDIFOAdd_Click();
  EXPECT_EQ(Items(f.lstUDIFO), (std::vector<std::wstring>{folder + L"\\"}));
  // Upper-cased copies, with and without a trailing backslash, are both refused. The box then
  // shows the text with a backslash appended.
  for (std::wstring again : {folder, folder + L"\\"}) {
    CharUpperBuffW(again.data(), static_cast<DWORD>(again.size()));
    f.txtUDIFO.Text(again);
    ExpectInfo(L"The folder path is already in the list.");
    f.cmdUDIFOAdd_Click();
    EXPECT_EQ(f.txtUDIFO.Text(), again.back() == L'\\' ? again : again + L"\\");
  }
  f.txtUDFOFolder.Text(L"");
  ExpectInfo(L"Please enter a folder path.");
  f.cmdUDFOAdd_Click();
  // A missing folder is refused by name, and unlike a duplicate it also clears the box.
  f.txtUDFOFolder.Text(Dir() + L"missing");
  ExpectInfo(L"The path entered is not correct. There is no folder \"" + Dir() + L"missing\".");
  f.cmdUDFOAdd_Click();
  EXPECT_EQ(f.txtUDFOFolder.Text(), L"");
  EXPECT_EQ(f.lstUDFO.ListCount(), 0);
  // For this browse button a cancelled picker does not keep the old text. The second, empty answer
  // clears the box.
  TestHost().folderAnswers = {folder, L""};
  f.cmdUDFOBrowse_Click();
  EXPECT_EQ(f.txtUDFOFolder.Text(), folder);
  f.cmdUDFOBrowse_Click();
  EXPECT_EQ(f.txtUDFOFolder.Text(), L"");

  // Files: must exist; a refused duplicate keeps the text.
  f.txtUDFI.Text(L"  ");
  ExpectInfo(L"Please enter a file path.");
  f.cmdUDFIAdd_Click();
  f.txtUDFI.Text(file);
  f.cmdUDFIAdd_Click();
  f.txtUDFI.Text(file);
  ExpectInfo(L"The file is already in the list.");
  f.cmdUDFIAdd_Click();
  EXPECT_EQ(f.txtUDFI.Text(), file);
  // A CRLF inside the text would split the entry into two lines, so it is refused.
  f.txtUDFI.Text(file + L"\r\nsecond line");
  ExpectInfo(kUnstorableEntryMessage);
  f.cmdUDFIAdd_Click();
  EXPECT_EQ(Items(f.lstUDFI), (std::vector<std::wstring>{file}));

  // Each saved list holds its items, each ending in CRLF. The empty UDFO list is written as an
  // empty file.
  f.cmdAccept_Click();
  EXPECT_EQ(Get(L"IE.txt"), "Bak\r\n");
  EXPECT_EQ(Get(L"IFI.txt"), "x.dat\r\n");
  EXPECT_EQ(ReadBytes(P(L"UDIFO.txt")), Narrow(folder) + "\\\r\n");
  EXPECT_EQ(Get(L"UDFO.txt"), "");
  EXPECT_EQ(ReadBytes(P(L"UDFI.txt")), Narrow(file) + "\r\n");
  CheckMessages();
}

TEST_F(FrmOptionsTest, DefaultsButtonsDeleteTheUserFileAtOnce) {
  Put(L"IE.txt", "log\r\n");
  Put(L"DefIE.txt", "tmp\r\n");
  Put(L"IFI.txt", "a.txt\r\n");
  Put(L"DefIFI.txt", "thumbs.db\r\n");
  Put(L"UNFI.txt", "1\x01*.a\x01\r\n");
  Put(L"DefUNFI.txt", "1\x01*.tmp\x01\r\n");
  FrmOptions& f = Open();
  // Each Defaults button deletes the user's file at once and shows the Def list. The Cancel below
  // does not bring the files back.
  f.cmdIEDefaults_Click();
  f.cmdIFIDefaults_Click();
  f.cmdUnnecessaryFilesDefaults_Click();
  EXPECT_FALSE(Exists(P(L"IE.txt")));
  EXPECT_FALSE(Exists(P(L"IFI.txt")));
  EXPECT_FALSE(Exists(P(L"UNFI.txt")));
  EXPECT_EQ(Items(f.lstIE), (std::vector<std::wstring>{L"tmp"}));
  EXPECT_EQ(Items(f.lstIFI), (std::vector<std::wstring>{L"thumbs.db"}));
  ASSERT_EQ(f.lstvUnnecessaryFiles.ListItems.Count(), 1);
  EXPECT_EQ(f.lstvUnnecessaryFiles.Text(0), L"*.tmp");
  f.cmdCancel_Click();
  EXPECT_FALSE(Exists(P(L"IE.txt")));
  EXPECT_FALSE(Exists(P(L"UNFI.txt")));
}

TEST_F(FrmOptionsTest, UnnecessaryFileTypesTab) {
  Put(L"UNFI.txt", "1\x01*.tmp\x01Temporary\r\n1\x01*.bak\x01" "Backups\r\n");
  FrmOptions& f = Open();
  // A type without the leading "*." is refused with the format message.
  f.txtUnnecessaryFilesFileType.Text(L"tmp");
  ExpectInfo(kTypeFormatMessage);
  f.cmdUnnecessaryFilesAdd_Click();
  // "*.TMP" repeats "*.tmp" in other case. Both boxes keep their text.
  f.txtUnnecessaryFilesFileType.Text(L"*.TMP");
  f.txtUnnecessaryFilesDescription.Text(L"again");
  ExpectInfo(kTypeExistsMessage);
  f.cmdUnnecessaryFilesAdd_Click();
  EXPECT_EQ(f.txtUnnecessaryFilesFileType.Text(), L"*.TMP");
  EXPECT_EQ(f.txtUnnecessaryFilesDescription.Text(), L"again");
  f.txtUnnecessaryFilesFileType.Text(L"*.old");
  // \x01 in the description is refused in the same way as in the type.
  f.txtUnnecessaryFilesDescription.Text(L"Old\x01" L"files");
  ExpectInfo(kUnstorableEntryMessage);
  f.cmdUnnecessaryFilesAdd_Click();
  f.txtUnnecessaryFilesDescription.Text(L"Antiques");
  // The new type is added checked, and both boxes are cleared.
  f.cmdUnnecessaryFilesAdd_Click();
  EXPECT_EQ(f.txtUnnecessaryFilesFileType.Text(), L"");
  EXPECT_EQ(f.txtUnnecessaryFilesDescription.Text(), L"");
  ASSERT_EQ(f.lstvUnnecessaryFiles.ListItems.Count(), 3);
  EXPECT_TRUE(f.lstvUnnecessaryFiles.Checked(2));
  // The unticked *.tmp is saved with check state 0.
  f.lstvUnnecessaryFiles.Checked(0, false);
  // Browse fills the type box only.
  TestHost().openDialogs.push_back([](ui::FileDialogRequest& r) {
    // Only the last extension is used, so report.old.log gives "*.log". No row is added.
    r.fileName = L"C:\\x\\report.old.log";
    return true;
  });
  f.cmdUnnecessaryFilesBrowse_Click();
  EXPECT_EQ(f.txtUnnecessaryFilesFileType.Text(), L"*.log");
  EXPECT_EQ(f.lstvUnnecessaryFiles.ListItems.Count(), 3);
  // Removing frees the key; the description header sorts descending, then ascending.
  f.lstvUnnecessaryFiles.Selected(1, true);
  f.cmdUnnecessaryFilesRemove_Click();
  f.txtUnnecessaryFilesFileType.Text(L"*.BAK");
  f.cmdUnnecessaryFilesAdd_Click();
  // The first click sorts descriptions descending, putting Temporary (*.tmp) first. The second
  // sorts them ascending, and UNFI.txt is saved in that shown order: empty, Antiques, Temporary.
  f.lstvUnnecessaryFiles_ColumnClick(1);
  EXPECT_EQ(f.lstvUnnecessaryFiles.Text(0), L"*.tmp");
  f.lstvUnnecessaryFiles_ColumnClick(1);
  f.cmdAccept_Click();
  EXPECT_EQ(Get(L"UNFI.txt"), "1\x01*.BAK\x01\r\n1\x01*.old\x01" "Antiques\r\n0\x01*.tmp\x01Temporary\r\n");
  CheckMessages();
}

// ------------------------------------------------------------------ cookies

TEST_F(FrmOptionsTest, CookiesToKeep) {
  std::wstring folder = Dir() + L"Cookies";
  // Three cookies, one in a subfolder, with sizes of 2, 1 and 3 bytes.
  MakeDirs(folder + L"\\Sub");
  WriteBytes(folder + L"\\b@site.txt", "bb");
  WriteBytes(folder + L"\\Sub\\a@site.txt", "a");
  WriteBytes(folder + L"\\c@site.txt", "ccc");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Cookies", folder);
  FrmOptions& f = Open();
  EXPECT_EQ(f.txtCookies.Text(), folder + L"\\");
  ui::ListView& current = f.lstvCurrentCookies;
  ASSERT_EQ(current.ListItems.Count(), 3);
  EXPECT_EQ(current.Text(0), L"a@site.txt");  // sorted by name
  EXPECT_EQ(current.SubItem(0, 3), folder + L"\\Sub\\");
  EXPECT_EQ(current.SubItem(2, 1), L"3");
  // The list is narrower than its four columns: each column is still wide
  // enough for its widest text, so scrolling shows every path whole.
  ASSERT_NE(current.hwnd(), nullptr);
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 3; ++row) {
      std::wstring text = current.SubItem(row, column);
      // LVM_GETSTRINGWIDTHW measures in the list's own font. The column must be strictly wider
      // than that width.
      int needed = static_cast<int>(
          SendMessageW(current.hwnd(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
      EXPECT_GT(SendMessageW(current.hwnd(), LVM_GETCOLUMNWIDTH, column, 0), needed) << column << L" " << text;
    }
  // Nothing selected: the buttons do nothing.
  f.cmdAddCookie_Click();
  f.cmdDeleteCookie_Click();
  f.cmdViewCookie_Click();
  EXPECT_EQ(f.lstvKeepCookies.ListItems.Count(), 0);
  EXPECT_EQ(f.SelectedCookiePath(), L"");
  current.Selected(0, true);
  EXPECT_EQ(f.SelectedCookiePath(), folder + L"\\Sub\\a@site.txt");
  f.cmdAddCookie_Click();
  // Adding the same cookie twice keeps only one entry.
  f.cmdAddCookie_Click();
  current.Selected(0, false);
  current.Selected(1, true);
  f.cmdAddCookie_Click();
  EXPECT_EQ(f.lstvKeepCookies.ListItems.Count(), 2);
  EXPECT_EQ(current.ListItems.Count(), 3);  // kept rows stay in the current list
  f.cmdAccept_Click();
  // ck.txt is a single line, with every kept path followed by \x01.
  EXPECT_EQ(ReadBytes(P(L"ck.txt")),
            Narrow(folder) + "\\Sub\\a@site.txt\x01" + Narrow(folder) + "\\b@site.txt\x01\r\n");

  FrmOptions& g = Open();
  ASSERT_EQ(g.lstvKeepCookies.ListItems.Count(), 2);
  EXPECT_EQ(g.lstvKeepCookies.SubItem(1, 1), folder + L"\\");
  // Delete removes the file at once; the keep list is read again and still shows it.
  g.lstvCurrentCookies.Selected(1, true);
  g.cmdDeleteCookie_Click();
  EXPECT_FALSE(Exists(folder + L"\\b@site.txt"));
  EXPECT_EQ(g.lstvCurrentCookies.ListItems.Count(), 2);
  EXPECT_EQ(g.lstvKeepCookies.ListItems.Count(), 2);
  // Refresh undoes an unaccepted change of the keep list.
  g.cmdResetCookies_Click();
  EXPECT_EQ(g.lstvKeepCookies.ListItems.Count(), 0);
  g.cmdRefreshCookie_Click();
  EXPECT_EQ(g.lstvKeepCookies.ListItems.Count(), 2);
  g.lstvKeepCookies.Selected(0, true);
  g.cmdRemoveCookie_Click();
  EXPECT_EQ(g.lstvKeepCookies.Text(0), L"b@site.txt");
  // An emptied keep list deletes ck.txt at Accept.
  g.cmdResetCookies_Click();
  g.cmdAccept_Click();
  EXPECT_FALSE(Exists(P(L"ck.txt")));
}

// ------------------------------------------------------------------ from the main window

TEST_F(FrmOptionsTest, FileOptionsShowsTheWindowAndReloadsTheLists) {
  Put(L"IE.txt", "log\r\n");
  Put(L"DefIE.txt", "tmp\r\n");
  FrmMain& m = frmMain();
  EXPECT_TRUE(m.mnuOptions.Enabled());
  EXPECT_EQ(State().lists.IgnoredExtensions, (std::vector<std::wstring>{L"log"}));
  // The script runs against the form while it is shown modally. After the window closes, the menu
  // handler reads the lists again, whether Accept or Cancel closed it.
  TestHost().modalScript.push_back([](ui::Form& form) {
    auto& f = dynamic_cast<FrmOptions&>(form);
    f.txtIE.Text(L"bak");
    f.cmdIEAdd_Click();
    f.cmdAccept_Click();
  });
  m.mnuOptions_Click();
  EXPECT_EQ(State().lists.IgnoredExtensions, (std::vector<std::wstring>{L"log", L"bak"}));
  // Cancelled, the lists are read again all the same: Defaults has already removed IE.txt.
  TestHost().modalScript.push_back([](ui::Form& form) {
    auto& f = dynamic_cast<FrmOptions&>(form);
    f.cmdIEDefaults_Click();
    f.cmdCancel_Click();
  });
  m.mnuOptions_Click();
  EXPECT_EQ(State().lists.IgnoredExtensions, (std::vector<std::wstring>{L"tmp"}));
  // Each menu click showed the options window once.
  EXPECT_EQ(TestHost().modalShown, (std::vector<std::wstring>{L"FrmOptions", L"FrmOptions"}));
}

// ------------------------------------------------------------------ Explore

// The scripted host with the shell calls recorded instead of refused.
class ExplorerHost final : public testing_support::ForwardingHost {
 public:
  struct Run {
    std::wstring operation, file, parameters;
  };
  // Each shell call is recorded in order, and a fixed value is returned instead of running
  // anything.
  std::vector<Run> runs;
  INT_PTR ShellRun(HWND, const std::wstring& op, const std::wstring& file, const std::wstring& params,
                   const std::wstring&, int) override {
    runs.push_back({op, file, params});
    return 42;
  }
};

TEST_F(FrmOptionsTest, ExploreOpensTheSelectedFolderOrAChosenOne) {
  Put(L"UDFO.txt", "C:\\One\\\r\nC:\\Two\\\r\n");
  Put(L"UDIFO.txt", "C:\\Three\\\r\nC:\\Four\\\r\n");
  FrmOptions& f = Open();
  ExplorerHost host;
  // The recording host replaces the test host only for the Explore clicks. It is restored before
  // the checks, so a failing ASSERT leaves the test host in place.
  ui::SetHost(&host);
  f.lstUDFO.ListIndex(-1);
  f.cmdExploreUDFO_Click();  // none selected: the last one
  f.lstUDIFO.ListIndex(-1);
  f.cmdUDIFOExplore_Click();  // none selected: the first one
  f.lstUDIFO.ListIndex(1);
  f.cmdUDIFOExplore_Click();
  f.lstUDFO.Clear();
  f.cmdExploreUDFO_Click();  // an empty list: nothing
  ui::SetHost(&TestHost());
  ASSERT_EQ(host.runs.size(), 3u);
  EXPECT_EQ(host.runs[0].operation, L"Open");
  EXPECT_EQ(host.runs[0].file, L"Explorer");
  // The parameters are "/e," plus the item's text as the list shows it. The folders do not exist,
  // so each item carries the "[Invalid Path] " mark.
  EXPECT_EQ(host.runs[0].parameters, L"/e,[Invalid Path] C:\\Two\\");  // the item as shown
  EXPECT_EQ(host.runs[1].parameters, L"/e,[Invalid Path] C:\\Three\\");
  EXPECT_EQ(host.runs[2].parameters, L"/e,[Invalid Path] C:\\Four\\");
}

TEST_F(FrmOptionsTest, ARefusedFolderSaysWhyAndAProtectedFolderToEmptyIsQuestioned) {
  FrmOptions& f = Open();
  const std::wstring file = Dir() + L"a file.txt";
  WriteBytes(file, "x");
  struct Refused {
    std::wstring typed;
    std::wstring why;
  };
  // Three different reasons for refusing a folder: a relative path, a missing folder and a path
  // that names a file.
  const Refused refused[] = {
      {L"relative\\folder", L"The path \"relative\\folder\" is not a full path."},
      {Dir() + L"missing", L"There is no folder \"" + Dir() + L"missing\"."},
      {file, L"\"" + file + L"\" is a file, not a folder."},
  };
  for (const Refused& r : refused) {
    // Clearing the messages each time makes index 0 the message from this attempt.
    TestHost().messages.clear();
    TestHost().msgBoxAnswers.push_back(IDOK);
    f.txtUDFOFolder.Text(r.typed);
    f.cmdUDFOAdd_Click();
    ASSERT_EQ(TestHost().messages.size(), 1u);
    EXPECT_EQ(Narrow(TestHost().messages[0].text), Narrow(L"The path entered is not correct. " + r.why));
  }
  EXPECT_EQ(f.lstUDFO.ListCount(), 0);

  // The Windows folder (or one above it) as a folder to empty: asked first,
  // with No as the default; only Yes lists it. As a folder to ignore it is no news.
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  struct Asked {
    int answer;
    size_t listed;
  };
  // listed counts up: No leaves the list empty, and Yes then adds the folder, making 1.
  for (const Asked& a : {Asked{IDNO, 0}, Asked{IDYES, 1}}) {
    TestHost().messages.clear();
    TestHost().msgBoxAnswers.push_back(a.answer);
    f.txtUDFOFolder.Text(windows);
    f.cmdUDFOAdd_Click();
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const testing_support::ShownMessage& m = TestHost().messages[0];
    EXPECT_NE(m.text.find(L"No run will ever empty it."), std::wstring::npos) << Narrow(m.text);
    EXPECT_NE(m.text.find(std::wstring(windows)), std::wstring::npos) << Narrow(m.text);
    // Yes/No with an exclamation icon, and No as the default button.
    EXPECT_EQ(m.flags, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    EXPECT_EQ(static_cast<size_t>(f.lstUDFO.ListCount()), a.listed);
  }
  // The same Windows folder as a folder to ignore is added without a question.
  TestHost().messages.clear();
  f.txtUDIFO.Text(windows);
  f.cmdUDIFOAdd_Click();
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(f.lstUDIFO.ListCount(), 1);
}

}  // namespace
