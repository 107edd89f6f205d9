// The categories that work from the user's own lists: user-defined folders,
// user-defined files and plug-ins.
#include "AppTestSupport.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/ExclusionLists.h"
#include "common/Handle.h"
#include "common/RegistryHelpers.h"
#include "common/TextFile.h"
#include "plugins/PluginFile.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

// Fixture over MainWindowTest. Its helpers write the program's list files and read back the
// cleanup log, to which each category adds one summary line.
class UserCleanersTest : public MainWindowTest {
 protected:
  // Returns the live log by reference, so a check made after a clean sees everything the run
  // wrote.
  const std::wstring& Log() { return State().run.CleanupLog; }
  // Lists are written through AppFile into the program's own folder, which is where these tests
  // place UDFO.txt, UDFI.txt, IE.txt, UDIFO.txt, IFI.txt and plg.txt.
  void WriteList(const wchar_t* name, const std::string& text) { WriteBytes(AppFile(name), text); }
  // Narrows a wide path so it can be joined into the byte contents of a list file.
  std::string A(const std::wstring& s) { return Narrow(s); }
  // Writes a plug-in that collects every file of `folder` into the Plugins folder.
  void WritePlugin(const std::wstring& name, const std::wstring& folder) {
    // The Plugins folder may not exist yet in a fresh test folder, so it is made before the
    // plug-in is saved.
    MakeDirs(plugins::PluginsFolder());
    ASSERT_TRUE(plugins::SavePlugin(plugins::PluginsFolder() + name,
                                    {L"desc", {{L"No", L"No", folder + L"\\*.*"}}, {}, {}}));
  }
};

// Worked numbers: a.txt (100 bytes), sub\b.txt (24) and c.txt (1) give the 3 files and 125 bytes
// in the expected log. keep.ign stays because ign is in IE.txt, and skipme\d.txt stays because
// skipme is in UDIFO.txt.
TEST_F(UserCleanersTest, UserFoldersFromTheList) {
  const std::wstring one = Dir() + L"one", two = Dir() + L"two", skip = Dir() + L"skipme";
  WriteBytes(one + L"\\a.txt", std::string(100, 'a'));
  WriteBytes(one + L"\\sub\\b.txt", std::string(24, 'b'));
  WriteBytes(one + L"\\keep.ign", "x");
  WriteBytes(two + L"\\c.txt", "c");
  WriteBytes(skip + L"\\d.txt", "d");
  WriteList(L"IE.txt", "ign\r\n");
  WriteList(L"UDIFO.txt", "skipme\r\n");
  WriteList(L"UDFO.txt", "   " + A(one) + "  \r\n   \r\n\r\n" + A(two) + "\\\r\n" + A(skip) + "\r\nC:\\\r\n");
  WriteBytes(L"C:\\user-folders-root-probe.txt", "x");
  FrmMain& m = StartMain();
  m.CleanUserFolders();
  // The result is read before the probe is deleted, so the probe is removed even when the check
  // fails.
  const bool rootProbeKept = Exists(L"C:\\user-folders-root-probe.txt");
  DeleteFileW(L"C:\\user-folders-root-probe.txt");
  EXPECT_TRUE(rootProbeKept);  // a drive root is never emptied
  EXPECT_FALSE(Exists(one + L"\\a.txt"));
  EXPECT_FALSE(Exists(one + L"\\sub\\b.txt"));
  EXPECT_TRUE(Exists(one + L"\\sub"));  // files only
  EXPECT_TRUE(Exists(one + L"\\keep.ign"));
  EXPECT_FALSE(Exists(two + L"\\c.txt"));
  EXPECT_TRUE(Exists(skip + L"\\d.txt"));
  EXPECT_EQ(Log(), L"User-defined folders... Files Deleted: 3 Space Gained: 125 Bytes\r\n");
}

TEST_F(UserCleanersTest, AnEmptyFolderListScansNothingNotEvenTheDefaults) {
  const std::wstring tmp = Dir() + L"tmp\\";
  WriteBytes(tmp + L"t.tmp", "x");
  // An existing but empty UDFO.txt differs from a missing one: the default folders, which include
  // the tmp folder here, are not used.
  WriteList(L"UDFO.txt", "");
  FrmMain& m = StartMain();
  m.CleanUserFolders();
  EXPECT_TRUE(Exists(tmp + L"t.tmp"));
  EXPECT_EQ(Log(), L"User-defined folders... Files Deleted: 0 Space Gained: 0 Bytes\r\n");
}

TEST_F(UserCleanersTest, WithoutAFolderListTheDefaultFoldersLoseTheirFiles) {
  // The sandbox keeps the HKCU change below from outliving the test.
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  const std::wstring appData = Dir() + L"AppData";
  // Pointing the AppData shell folder into the test folder makes the default Office Recent folder
  // resolve there, so its file can be watched.
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             L"AppData", appData);
  const std::wstring recent = appData + L"\\Microsoft\\Office\\Recent\\";
  WriteBytes(recent + L"doc.lnk", "l");
  const std::wstring tmp = Dir() + L"tmp\\";
  WriteBytes(tmp + L"t.tmp", "x");
  WriteBytes(tmp + L"sub\\u.tmp", "x");
  FrmMain& m = StartMain();
  m.CleanUserFolders();
  EXPECT_FALSE(Exists(tmp + L"t.tmp"));
  EXPECT_FALSE(Exists(tmp + L"sub\\u.tmp"));
  // The default folders lose their files but keep their subfolders, as the listed folders do.
  EXPECT_TRUE(Exists(tmp + L"sub"));
  EXPECT_FALSE(Exists(recent + L"doc.lnk"));
  // rfind at position 0 is a starts-with check. The counts depend on what the default folders
  // hold, so only the start of the line is compared.
  EXPECT_EQ(Log().rfind(L"User-defined folders... Files Deleted: ", 0), 0u);
}

TEST_F(UserCleanersTest, StopBetweenListedFoldersRemovesNothingAndWritesNoLine) {
  const std::wstring one = Dir() + L"one", two = Dir() + L"two", three = Dir() + L"three";
  WriteBytes(one + L"\\a.txt", "a");
  WriteBytes(two + L"\\b.txt", "b");
  WriteBytes(three + L"\\c.txt", "c");
  WriteList(L"UDFO.txt", A(one) + "\r\n" + A(two) + "\r\n" + A(three) + "\r\n");
  FrmMain& m = StartMain();
  // Runs at each DoEvents during the scan and asks to stop as soon as a file of the second folder
  // has been found. The expectations show that nothing is deleted by then, not even in the first
  // folder.
  TestHost().onDoEvents = [&] {
    for (const std::wstring& f : State().found.FoundFiles)
      if (f.find(L"\\two\\") != std::wstring::npos) State().found.StopRequested = true;
  };
  m.CleanUserFolders();
  // Cleared so the hook does not fire during later steps.
  TestHost().onDoEvents = nullptr;
  EXPECT_TRUE(Exists(one + L"\\a.txt"));
  EXPECT_TRUE(Exists(two + L"\\b.txt"));
  EXPECT_TRUE(Exists(three + L"\\c.txt"));
  // After the stop the third folder is never scanned.
  for (const std::wstring& f : State().found.FoundFiles) EXPECT_EQ(f.find(L"\\three\\"), std::wstring::npos);
  EXPECT_EQ(m.lblStatus.Caption(), L"Aborted by user");
  // A stopped category writes no log line at all, not even a line with zero counts.
  EXPECT_EQ(Log(), L"");
}

// Of the seven UDFI.txt lines, only gone.txt (1000 bytes) and also.dat (24 bytes) are deleted.
// Together they make 1024 bytes, shown as 1.00 KB.
TEST_F(UserCleanersTest, UserFilesSkipIgnoredExcludedMissingAndRelativeEntries) {
  const std::wstring d = Dir();
  WriteBytes(d + L"gone.txt", std::string(1000, 'x'));
  WriteBytes(d + L"also.dat", std::string(24, 'x'));
  WriteBytes(d + L"keep.bak", "x");
  WriteBytes(d + L"private\\secret.txt", "x");
  WriteBytes(d + L"named.txt", "x");
  WriteList(L"IE.txt", "bak\r\n");
  WriteList(L"UDIFO.txt", "private\r\n");
  WriteList(L"IFI.txt", "named.txt\r\n");
  // The other lines cover an ignored extension, an excluded folder, a file that does not exist, a
  // name listed in IFI.txt and a relative name without a folder.
  WriteList(L"UDFI.txt", A(d) + "gone.txt\r\n" + A(d) + "keep.bak\r\n" + A(d) + "private\\secret.txt\r\n" + A(d) +
                             "missing.txt\r\n" + A(d) + "named.txt\r\nrelative.txt\r\n" + A(d) + "also.dat\r\n");
  FrmMain& m = StartMain();
  // Starting the total at 5 shows that the category adds its 2 deletions to the running total
  // instead of resetting it.
  State().run.TotalFilesDeleted = 5;
  m.CleanUserFiles();
  EXPECT_FALSE(Exists(d + L"gone.txt"));
  EXPECT_FALSE(Exists(d + L"also.dat"));
  EXPECT_TRUE(Exists(d + L"keep.bak"));
  EXPECT_TRUE(Exists(d + L"private\\secret.txt"));
  EXPECT_TRUE(Exists(d + L"named.txt"));
  EXPECT_EQ(State().run.TotalFilesDeleted, 7);
  EXPECT_EQ(Log(), L"User-defined files... Files Deleted: 2 Space Gained: 1.00 KB\r\n");
}

// A list of names to leave alone that exists but cannot be read leaves
// everything alone, and the summary says which list it was.
TEST_F(UserCleanersTest, AListThatCannotBeReadProtectsEverythingAndSaysSo) {
  const std::wstring d = Dir();
  WriteList(L"UDFI.txt", A(d) + "gone.txt\r\n");
  FrmMain& m = StartMain();
  // Only this category is ticked, so a clean run touches gone.txt alone.
  Tick({L"chkUserDefinedFiles"});
  // Reloads the three protective lists after each change, since the loaders read their files only
  // when they are called.
  auto reload = [] {
    LoadIgnoredFiles();
    LoadExcludedFolders();
    LoadIgnoredExtensions();
  };
  // Each list is made unreadable in two ways: a folder in its place, or an exclusive open (share
  // mode 0) held by this test.
  for (const wchar_t* list : {L"IFI.txt", L"IE.txt", L"UDIFO.txt"}) {
    for (const bool folderInPlace : {true, false}) {
      const std::wstring path = AppFile(list);
      SCOPED_TRACE(Narrow(path) + (folderInPlace ? " is a folder" : " is held open by another"));
      // Rewritten each round, so a round that wrongly deleted it cannot hide the outcome of the
      // next round.
      WriteBytes(d + L"gone.txt", "x");
      if (folderInPlace)
        MakeDirs(path + L"\\");
      else
        WriteList(list, "other\r\n");
      // The folder case needs no handle. INVALID_HANDLE_VALUE leaves held with nothing to close.
      Handle held(folderInPlace ? INVALID_HANDLE_VALUE
                                : CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      // In the open-file case the exclusive handle must exist, or the list would still be
      // readable.
      ASSERT_TRUE(folderInPlace || held.valid());
      reload();
      ExpectSummary();
      m.cmdClean_Click();
      ASSERT_TRUE(summaryShown);
      EXPECT_TRUE(Exists(d + L"gone.txt"));
      EXPECT_NE(summaryLog.find(L"Message: The list " + path + L" could not be read"), std::wstring::npos)
          << Narrow(summaryLog);
      // The handle is closed first so the file can be deleted.
      held.Close();
      if (folderInPlace) RemoveDirectoryW(path.c_str()); else DeleteFileW(path.c_str());
    }
  }
  // Readable (here: gone) again, the lists protect only what they name.
  reload();
  ExpectSummary();
  m.cmdClean_Click();
  EXPECT_FALSE(Exists(d + L"gone.txt"));
  EXPECT_EQ(summaryLog.find(L"could not be read"), std::wstring::npos) << Narrow(summaryLog);
}

// Worked numbers: a.spg removes 1000 plus 24 bytes and b.spg removes one byte. That is 3 files and
// 1025 bytes, shown as 1.00 KB.
TEST_F(UserCleanersTest, PluginsRunOnlyWhenEnabledAndListedInsideThePluginsFolder) {
  const std::wstring a = Dir() + L"a", b = Dir() + L"b", off = Dir() + L"off", outside = Dir() + L"outside";
  WriteBytes(a + L"\\1.txt", std::string(1000, 'x'));
  WriteBytes(a + L"\\2.txt", std::string(24, 'x'));
  WriteBytes(b + L"\\3.txt", "x");
  WriteBytes(off + L"\\4.txt", "x");
  WriteBytes(outside + L"\\5.txt", "x");
  WritePlugin(L"a.spg", a);
  WritePlugin(L"b.spg", b);
  WritePlugin(L"off.spg", off);
  // A plug-in outside the Plugins folder that a crafted list line would reach.
  ASSERT_TRUE(plugins::SavePlugin(AppFile(L"evil.spg"), {L"", {{L"No", L"No", outside + L"\\*.*"}}, {}, {}}));
  // Each plg.txt line holds a flag, a file name and a label, separated by 0x01, and only flag 1
  // runs. b.spg comes after the skipped lines and still runs. The literal is split after \x01
  // wherever the next character is a hex digit, since \x takes every hex digit that follows.
  WriteList(L"plg.txt",
            "1\x01" "a.spg\x01" "A\r\n"
            "0\x01off.spg\x01Off\r\n"
            "1\x01missing.spg\x01Gone\r\n"
            "\r\nno separator\r\n"
            "1\x01..\\evil.spg\x01" "Evil\r\n"
            "1\x01" "b.spg\x01" "B\r\n");
  FrmMain& m = StartMain();
  m.CleanPlugins();
  EXPECT_FALSE(Exists(a + L"\\1.txt"));
  EXPECT_FALSE(Exists(a + L"\\2.txt"));
  EXPECT_FALSE(Exists(b + L"\\3.txt"));
  EXPECT_TRUE(Exists(off + L"\\4.txt"));
  EXPECT_TRUE(Exists(outside + L"\\5.txt"));
  EXPECT_EQ(Log(), L"Plugins... Files Deleted: 3 Space Gained: 1.00 KB\r\n");
}

TEST_F(UserCleanersTest, APluginEmptiesNestedSubfoldersWholeButNeverItsOwnFolder) {
  const std::wstring top = Dir() + L"hx\\T";
  struct Entry {
    const wchar_t* path;  // below top
    bool stays;
  };
  const Entry entries[] = {
      {L"\\A\\B\\C\\deep.tmp", false},
      {L"\\A\\B\\C", false},
      {L"\\A\\B", false},
      {L"\\A", false},
      {L"\\A B\\side.tmp", false},
      {L"\\A B", false},
      {L"\\keep\\file.txt", true},  // not matched by the entry's pattern
      {L"\\keep", true},
      {L"", true},  // the entry's own folder
  };
  WriteBytes(top + L"\\A\\B\\C\\deep.tmp", "x");
  WriteBytes(top + L"\\A B\\side.tmp", "x");
  WriteBytes(top + L"\\keep\\file.txt", "x");
  MakeDirs(plugins::PluginsFolder());
  // Unlike WritePlugin's entries, both flags here are Yes and the pattern is *.tmp. Subfolders
  // holding matching files, including A B with its space, are expected to go whole, while keep and
  // top itself stay.
  ASSERT_TRUE(plugins::SavePlugin(plugins::PluginsFolder() + L"t.spg",
                                  {L"desc", {{L"Yes", L"Yes", top + L"\\*.tmp"}}, {}, {}}));
  WriteList(L"plg.txt", "1\x01t.spg\x01T\r\n");
  FrmMain& m = StartMain();
  m.CleanPlugins();
  for (const Entry& e : entries)
    EXPECT_EQ(Exists(top + e.path), e.stays) << Narrow(top + e.path);
}

TEST_F(UserCleanersTest, APluginFlagThatIsNotANumberEndsTheCategoryWithItsMessage) {
  const std::wstring a = Dir() + L"a";
  WriteBytes(a + L"\\1.txt", "x");
  WritePlugin(L"a.spg", a);
  // The flag yes is not a number, which ends the whole category instead of skipping the line.
  WriteList(L"plg.txt", "yes\x01" "a.spg\x01" "A\r\n");
  FrmMain& m = StartMain();
  // Queues the answer for the error box the category raises, so the run does not wait for input.
  TestHost().msgBoxAnswers.push_back(IDOK);
  m.CleanPlugins();
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text.rfind(L"There was an error in cleaning the plugins. . ", 0), 0u);
  EXPECT_EQ(TestHost().messages[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(Exists(a + L"\\1.txt"));
  // A category that ends in error writes no log line.
  EXPECT_EQ(Log(), L"");
}

TEST_F(UserCleanersTest, AFullRunCleansEveryListCategory) {
  const std::wstring folder = Dir() + L"folder", files = Dir() + L"files", plug = Dir() + L"plug";
  WriteBytes(folder + L"\\f.txt", "x");
  WriteBytes(files + L"\\g.txt", "x");
  WriteBytes(plug + L"\\h.txt", "x");
  WriteList(L"UDFO.txt", A(folder) + "\r\n");
  WriteList(L"UDFI.txt", A(files) + "\\g.txt\r\n");
  WritePlugin(L"p.spg", plug);
  WriteList(L"plg.txt", "1\x01p.spg\x01P\r\n");
  FrmMain& m = StartMain();
  // The ticked boxes select the categories that cmdClean_Click runs before it shows the summary.
  Tick({L"chkUserDefinedFolders", L"chkUserDefinedFiles", L"chkPlugins"});
  ExpectSummary();
  m.cmdClean_Click();
  ASSERT_TRUE(summaryShown);
  EXPECT_FALSE(Exists(folder + L"\\f.txt"));
  EXPECT_FALSE(Exists(files + L"\\g.txt"));
  EXPECT_FALSE(Exists(plug + L"\\h.txt"));
  // A find result of 0 requires the three lines at the very start, in this order. summaryFiles
  // then totals 3, one file per category.
  EXPECT_EQ(summaryLog.find(L"User-defined folders... Files Deleted: 1 Space Gained: 1 Bytes\r\n"
                            L"User-defined files... Files Deleted: 1 Space Gained: 1 Bytes\r\n"
                            L"Plugins... Files Deleted: 1 Space Gained: 1 Bytes\r\n"),
            0u)
      << Narrow(summaryLog);
  EXPECT_EQ(summaryFiles, L"3");
}

TEST_F(UserCleanersTest, PluginsMenuProcessRunsThePluginsAloneWithItsOwnTotalsLine) {
  const std::wstring a = Dir() + L"a";
  WriteBytes(a + L"\\1.txt", std::string(1024, 'x'));
  WriteBytes(a + L"\\2.txt", std::string(512, 'x'));
  WritePlugin(L"a.spg", a);
  WriteList(L"plg.txt", "1\x01" "a.spg\x01" "A\r\n");
  FrmMain& m = StartMain();
  // chkTemp is ticked to show that the menu item ignores the ticked categories.
  Tick({L"chkTemp"});
  ExpectSummary();
  m.mnuProcessPlugin_Click();
  ASSERT_TRUE(summaryShown);
  // 1024 plus 512 bytes gives 1536. That is 1.50 KB in the category line and 1.5 KB in the menu
  // run's own totals line.
  EXPECT_EQ(summaryLog, L"Plugins... Files Deleted: 2 Space Gained: 1.50 KB\r\n"
                        L"\r\n\r\nFiles Deleted:  2  Files Space Gained 1.5  KB");
  EXPECT_EQ(summaryFiles, L"0");
  // After the run, the progress value, the run flag, the buttons and the status are all back to
  // idle.
  EXPECT_EQ(m.PLGValue.Value(), 0);
  EXPECT_FALSE(State().run.RunInProgress);
  EXPECT_TRUE(m.cmdClean.Enabled());
  EXPECT_TRUE(m.mnuPlugins.Enabled());
  EXPECT_EQ(m.lblStatus.Caption(), L"");
}

// A single-category run and Plugins > Process, stopped: no summary; the status
// line says what was already removed, or stays empty when nothing was.
TEST_F(UserCleanersTest, StoppedSingleRunsSayWhatWasAlreadyRemoved) {
  struct Case {
    const char* what;
    bool plugins;
    int stopAfter;  // files gone when Stop is pressed
    const wchar_t* status;
  };
  // Each file is one byte, so stopping after two removals reports 2 Bytes. Stopping before any
  // removal leaves the status empty.
  const Case cases[] = {
      {"temporary files alone", false, 2, L"Aborted by user: 2 file(s) (2 Bytes) already removed."},
      {"temporary files alone, stopped at once", false, 0, L""},
      {"Plugins > Process", true, 2, L"Aborted by user: 2 file(s) (2 Bytes) already removed."},
      {"Plugins > Process, stopped at once", true, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring folder = c.plugins ? Dir() + L"a\\" : Dir() + L"tmp\\";
    for (int i = 0; i < 6; ++i) WriteBytes(folder + L"f" + std::to_wstring(i) + L".tmp", "x");
    if (c.plugins) {
      WritePlugin(L"a.spg", Dir() + L"a");
      WriteList(L"plg.txt", "1\x01" "a.spg\x01" "A\r\n");
    }
    FrmMain& m = StartMain();
    auto gone = [&] {
      int n = 0;
      for (int i = 0; i < 6; ++i) n += !Exists(folder + L"f" + std::to_wstring(i) + L".tmp");
      return n;
    };
    // Presses Stop once the count of removed files reaches stopAfter. The checks on StopRequested
    // and on cmdStop being enabled keep it from pressing twice or before the run enables the
    // button.
    TestHost().onDoEvents = [&] {
      if (gone() >= c.stopAfter && !State().found.StopRequested && m.cmdStop.Enabled()) m.cmdStop_Click();
    };
    if (c.plugins) {
      m.mnuProcessPlugin_Click();
    } else {
      // The popup's Tag selects the single category that mnuPopup_Click runs.
      m.mnuPopup.Tag = L"CleanTempFiles";
      m.mnuPopup_Click();
    }
    TestHost().onDoEvents = nullptr;
    EXPECT_EQ(gone(), c.stopAfter);
    EXPECT_TRUE(TestHost().modalShown.empty());  // no summary
    EXPECT_EQ(m.lblStatus.Caption(), c.status);
    EXPECT_FALSE(State().run.RunInProgress);
    EXPECT_TRUE(m.cmdClean.Enabled());
    // The leftover files are deleted so the next case starts with six fresh files.
    for (int i = 0; i < 6; ++i) DeleteFileW((folder + L"f" + std::to_wstring(i) + L".tmp").c_str());
  }
}

TEST_F(UserCleanersTest, PluginsMenuProcessIsRefusedDuringARun) {
  const std::wstring a = Dir() + L"a";
  WriteBytes(a + L"\\1.txt", "x");
  WritePlugin(L"a.spg", a);
  WriteList(L"plg.txt", "1\x01" "a.spg\x01" "A\r\n");
  FrmMain& m = StartMain();
  // Marks a run as in progress so the menu item has to refuse. The flag is reset right after so it
  // does not stay set.
  State().run.RunInProgress = true;
  m.mnuProcessPlugin_Click();
  State().run.RunInProgress = false;
  EXPECT_TRUE(Exists(a + L"\\1.txt"));
  EXPECT_TRUE(TestHost().modalShown.empty());
}

}  // namespace
