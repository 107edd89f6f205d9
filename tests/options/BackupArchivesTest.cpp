#include "options/BackupArchives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "TestSupport.h"
#include "ZipCraft.h"
#include "common/FileIcons.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "common/RestoreWriter.h"
#include "common/TextHelpers.h"
#include "common/ZipArchive.h"
#include "common/ZipReader.h"
#include "options/CUnZip.h"
#include "options/FrmOptions.h"
#include "options/FrmOverwrite.h"
#include "options/FrmRestoreFailures.h"
#include "options/FrmRestoreProgress.h"
#include "options/FrmUnzip.h"
#include "ui/Form.h"

using namespace testing_support;

namespace {

FILETIME Ft(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0}, utc{};
  FILETIME ft{};
  TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
  SystemTimeToFileTime(&utc, &ft);
  return ft;
}

void SetModified(const std::wstring& path, const FILETIME& ft) {
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
}

FILETIME Modified(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d);
  return d.ftLastWriteTime;
}

int64_t Seconds(const FILETIME& ft) {
  return static_cast<int64_t>(((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000000ull);
}

uint16_t DosDate(int year, int month, int day) { return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day); }

// Drives the real options window's Backups tab: its list as the window fills
// it, its buttons, its overwrite options.
class BackupArchivesTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    name_ = std::wstring(info->name(), info->name() + strlen(info->name()));
    // Restores go under D:\ (the test prefix's drive D:), into this test's folder.
    drive_ = L"D:\\swtests\\options_tests\\" + name_ + L"\\";
    RemoveTree(drive_);
    MakeDirs(drive_);
    ASSERT_TRUE(Exists(drive_)) << "the test prefix has no drive D:";
    backup_ = Dir() + L"backup\\";
    MakeDirs(backup_);
    State().removal.BackupFolder = backup_;  // the applied folder, as the main window sets it
    tab_.Load();
    ASSERT_NE(tab_.hwnd(), nullptr) << "the options window was not made: " << GetLastError();
  }
  void TearDown() override {
    tab_.Discard();
    RemoveTree(drive_);
    SweeporaTest::TearDown();
  }
  // An entry name below D:\ that lands in this test's folder.
  std::string Entry(const std::string& rest) const {
    return "swtests/options_tests/" + std::string(name_.begin(), name_.end()) + "/" + rest;
  }
  // Writes a crafted archive into the backup folder, lists the folder and selects it.
  void Offer(const std::wstring& archive, const std::vector<zipcraft::Entry>& entries) {
    WriteBytes(backup_ + archive, zipcraft::Build(entries));
    Select(archive);
  }
  // Opens the options window again (its list is filled as it opens) and selects the archive.
  void Select(const std::wstring& archive) {
    Reopen();
    for (int i = 0; i < tab_.lstvZip.ListItems.Count(); ++i)
      if (tab_.lstvZip.SubItem(i, 1) == archive) tab_.lstvZip.Selected(i, true);
    ASSERT_GE(tab_.lstvZip.SelectedIndex(), 0);
  }
  void Reopen() {
    tab_.Discard();
    tab_.Load();
  }
  // The tab's overwrite options set for the policy (None: all four off), then Restore.
  void Restore(OverwritePolicy policy) {
    tab_.optBackupAlways.Value(policy == OverwritePolicy::Always);
    tab_.optBackupNewer.Value(policy == OverwritePolicy::Newer);
    tab_.optBackupPrompt.Value(policy == OverwritePolicy::Prompt);
    tab_.optBackupNever.Value(policy == OverwritePolicy::Never);
    tab_.cmdBackupRestore.Click();
  }
  std::wstring LastMessage() const {
    return TestHost().messages.empty() ? std::wstring() : TestHost().messages.back().text;
  }
  // The first line of the last message: what happened, in a few words.
  std::wstring Headline() const {
    std::wstring m = LastMessage();
    return m.substr(0, m.find(L'\r'));
  }
  // The counts lines of a closing message.
  static std::wstring Counts(int restored, int failed) {
    return L"\r\n\r\nRestored: " + std::to_wstring(restored) + L"\r\nFailed: " + std::to_wstring(failed);
  }
  static zipcraft::Entry Make(const std::string& name, const std::string& data) {
    zipcraft::Entry e;
    e.name = name;
    e.data = data;
    return e;
  }

  std::wstring name_, drive_, backup_;
  FrmOptions tab_;
};

TEST_F(BackupArchivesTest, ListsTheZipFilesOfTheFolder) {
  WriteBytes(backup_ + L"C_05032009847.zip", std::string(1234, 'x'));
  WriteBytes(backup_ + L"D_1.ZIP", "abc");
  WriteBytes(backup_ + L"notes.txt", "not an archive");
  MakeDirs(backup_ + L"folder.zip\\");
  SetModified(backup_ + L"D_1.ZIP", Ft(2009, 3, 5, 8, 4, 7));
  Reopen();
  ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 2);
  std::map<std::wstring, int> rows;
  for (int i = 0; i < 2; ++i) rows[tab_.lstvZip.SubItem(i, 1)] = i;
  ASSERT_EQ(rows.count(L"C_05032009847.zip"), 1u);
  ASSERT_EQ(rows.count(L"D_1.ZIP"), 1u);
  EXPECT_EQ(tab_.lstvZip.SubItem(rows[L"C_05032009847.zip"], 2), L"1234");
  EXPECT_EQ(tab_.lstvZip.SubItem(rows[L"D_1.ZIP"], 2), L"3");
  // The whole date and time, seconds included.
  SYSTEMTIME st{2009, 3, 0, 5, 8, 4, 7, 0};
  EXPECT_EQ(tab_.lstvZip.Text(rows[L"D_1.ZIP"]), BackupDateText(st));
  EXPECT_NE(tab_.lstvZip.Text(rows[L"D_1.ZIP"]).find(L"2009"), std::wstring::npos);
  EXPECT_NE(tab_.lstvZip.Text(rows[L"D_1.ZIP"]).find(L"8:04:07"), std::wstring::npos);
  // Midnight is a time like any other.
  SYSTEMTIME midnight{2009, 3, 0, 5, 0, 0, 0, 0};
  EXPECT_NE(BackupDateText(midnight).find(L"12:00:00"), std::wstring::npos) << Narrow(BackupDateText(midnight));
  EXPECT_EQ(tab_.lstvZip.ColumnHeader(0), L"Date");
  EXPECT_EQ(tab_.lstvZip.ColumnHeader(1), L"File Name");
  EXPECT_EQ(tab_.lstvZip.ColumnHeader(2), L"Bytes");

  // A missing folder: no rows, no message.
  State().removal.BackupFolder = Dir() + L"nowhere\\";
  Reopen();
  EXPECT_EQ(tab_.lstvZip.ListItems.Count(), 0);
  EXPECT_TRUE(TestHost().messages.empty());
}

// With an empty or a relative backup path the zip method writes into the
// program's Backup folder; the tab lists that folder, and its buttons act on it.
TEST_F(BackupArchivesTest, TheListShowsTheFolderTheZipMethodWritesTo) {
  auto& r = State().removal;
  for (const wchar_t* configured : {L"", L"relative\\folder", L"relative\\folder\\"}) {
    SCOPED_TRACE(Narrow(configured));
    const std::wstring used = ProgramDir() + L"\\Backup\\";
    RemoveTree(used);
    MakeDirs(used);
    WriteBytes(ProgramDir() + L"\\settings.ini", "[Backup]\r\nPath=" + Narrow(configured) + "\r\n");
    r.BackupFolder = configured;  // as the settings give it
    r.DeleteMethod = 4;
    r.BackupDrive.clear();
    WriteBytes(drive_ + L"gone.txt", "deleted into an archive");
    ASSERT_TRUE(RemoveFile(drive_ + L"gone.txt"));
    ASSERT_FALSE(Exists(drive_ + L"gone.txt"));
    const std::wstring archive = r.ZipFileName.substr(r.ZipFileName.find_last_of(L'\\') + 1);
    ASSERT_TRUE(Exists(used + archive));

    Reopen();
    EXPECT_EQ(tab_.txtBackup.Text(), configured);  // the box shows the setting as it is
    ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 1);
    EXPECT_EQ(tab_.lstvZip.SubItem(0, 1), archive);
    tab_.lstvZip.Selected(0, true);
    TestHost().msgBoxAnswers.push_back(IDOK);
    Restore(OverwritePolicy::Always);
    EXPECT_EQ(LastMessage(), std::wstring(kRestoreOk) + Counts(1, 0));
    EXPECT_EQ(ReadBytes(drive_ + L"gone.txt"), "deleted into an archive");
    tab_.cmdBackupDelete.Click();
    EXPECT_FALSE(Exists(used + archive));
    EXPECT_EQ(tab_.lstvZip.ListItems.Count(), 0);
    TestHost().messages.clear();
  }
}

TEST_F(BackupArchivesTest, DeleteRemovesTheArchiveOrSaysWhyNot) {
  WriteBytes(backup_ + L"C_1.zip", "one");
  WriteBytes(backup_ + L"C_2.zip", "two");
  Reopen();
  // No selection: nothing happens.
  tab_.cmdBackupDelete.Click();
  EXPECT_EQ(tab_.lstvZip.ListItems.Count(), 2);
  EXPECT_TRUE(Exists(backup_ + L"C_1.zip"));

  Select(L"C_1.zip");
  tab_.cmdBackupDelete.Click();
  EXPECT_FALSE(Exists(backup_ + L"C_1.zip"));
  ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 1);
  EXPECT_TRUE(TestHost().messages.empty());

  // Held open by another program that does not share deletion: the row stays.
  HANDLE other = CreateFileW((backup_ + L"C_2.zip").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  Select(L"C_2.zip");
  TestHost().msgBoxAnswers.push_back(IDOK);
  tab_.cmdBackupDelete.Click();
  CloseHandle(other);
  EXPECT_TRUE(Exists(backup_ + L"C_2.zip"));
  EXPECT_EQ(tab_.lstvZip.ListItems.Count(), 1);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text, L"File cannot be deleted");
  EXPECT_EQ(TestHost().messages[0].title, ui::kAppTitle);
  EXPECT_EQ(TestHost().messages[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

// Each policy against a new file, an existing older file and an existing newer one.
TEST_F(BackupArchivesTest, EachPolicyReplacesWhatItShould) {
  struct Case {
    OverwritePolicy policy;
    bool older, younger;  // replaced?
  };
  const Case cases[] = {
      {OverwritePolicy::Always, true, true},
      {OverwritePolicy::Newer, true, false},
      {OverwritePolicy::Never, false, false},
      {OverwritePolicy::None, false, false},  // a settings value that names no policy
  };
  std::vector<zipcraft::Entry> entries = {Make(Entry("new.txt"), "archived new"), Make(Entry("older.txt"), "archived older"),
                                          Make(Entry("younger.txt"), "archived younger")};
  for (auto& e : entries) e.dosDate = DosDate(2009, 3, 5);
  Offer(L"D_1412200994512.zip", entries);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.policy));
    RemoveTree(drive_);
    MakeDirs(drive_);
    WriteBytes(drive_ + L"older.txt", "on disk older");
    SetModified(drive_ + L"older.txt", Ft(2001, 1, 1, 0, 0, 0));
    SetFileAttributesW((drive_ + L"older.txt").c_str(), FILE_ATTRIBUTE_READONLY);  // replaced all the same
    WriteBytes(drive_ + L"younger.txt", "on disk younger");
    SetModified(drive_ + L"younger.txt", Ft(2020, 1, 1, 0, 0, 0));
    TestHost().messages.clear();
    TestHost().msgBoxAnswers.push_back(IDOK);
    Restore(c.policy);
    EXPECT_EQ(ReadBytes(drive_ + L"new.txt"), "archived new");
    EXPECT_EQ(ReadBytes(drive_ + L"older.txt"), c.older ? "archived older" : "on disk older");
    EXPECT_EQ(ReadBytes(drive_ + L"younger.txt"), c.younger ? "archived younger" : "on disk younger");
    EXPECT_EQ(Headline(), kRestoreOk);
    EXPECT_TRUE(tab_.cmdBackupRestore.Enabled());
    SetFileAttributesW((drive_ + L"older.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(OverwritePolicyFromText(L"Newer"), OverwritePolicy::Newer);
  EXPECT_EQ(OverwritePolicyFromText(L"always"), OverwritePolicy::None);
}

// The question's buttons give the replace answers; apply-to-all answers are
// given again for the rest of the restore without asking.
TEST_F(BackupArchivesTest, OverwriteQuestionAnswersAndApplyToAll) {
  struct Answer {
    int button;  // IDYES, IDNO, IDCANCEL, 0 closed, -1 Esc key, -2 Enter key, -3 Enter on No
    bool all;
    int32_t reply;
  };
  for (const Answer& a : {Answer{IDYES, false, 102}, Answer{IDYES, true, 103}, Answer{IDNO, false, 100},
                          Answer{IDNO, true, 104}, Answer{IDCANCEL, false, 104}, Answer{0, false, 104},
                          Answer{-1, false, 104}, Answer{-2, false, 102}, Answer{-2, true, 103},
                          Answer{-3, false, 100}}) {
    std::wstring caption;
    TestHost().modalScript.push_back([&](ui::Form& f) {
      auto& q = dynamic_cast<FrmOverwrite&>(f);
      caption = q.lblCaption.Caption();
      q.chkAllFiles.Value(a.all ? 1 : 0);
      if (a.button == IDYES) q.cmdYes.Click();
      if (a.button == IDNO) q.cmdNo.Click();
      if (a.button == IDCANCEL) q.cmdCancel.Click();
      // The keys, pressed on the shown window: Enter from the check box is the
      // default button's, Enter on a focused button is that button's.
      if (a.button < 0) {
        q.Show();
        (a.button == -3 ? static_cast<ui::Control&>(q.cmdNo) : q.chkAllFiles).SetFocus();
        PressKey(a.button == -1 ? VK_ESCAPE : VK_RETURN);
        EXPECT_FALSE(q.IsLoaded()) << a.button;
      }
    });
    EXPECT_EQ(AskOverwrite(L"D:\\x\\a.txt", &tab_), a.reply) << a.button << " " << a.all;
    EXPECT_EQ(caption, L"Do you want to overwrite the existing copy of D:\\x\\a.txt?");
  }

  // In a restore: No for a, Yes for b, then Yes with apply-to-all for c: d and e
  // are replaced without a question.
  std::vector<zipcraft::Entry> entries;
  for (const char* n : {"a", "b", "c", "d", "e"}) {
    entries.push_back(Make(Entry(std::string(n) + ".txt"), std::string("archived ") + n));
    WriteBytes(drive_ + std::wstring(1, static_cast<wchar_t>(n[0])) + L".txt", "old");
  }
  Offer(L"D_2.zip", entries);
  std::vector<std::wstring> asked;
  auto answer = [&](int button, bool all) {
    TestHost().modalScript.push_back([&asked, button, all](ui::Form& f) {
      auto& q = dynamic_cast<FrmOverwrite&>(f);
      asked.push_back(q.lblCaption.Caption());
      q.chkAllFiles.Value(all ? 1 : 0);
      button == IDYES ? q.cmdYes.Click() : button == IDNO ? q.cmdNo.Click() : q.cmdCancel.Click();
    });
  };
  answer(IDNO, false);
  answer(IDYES, false);
  answer(IDYES, true);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Prompt);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], L"Do you want to overwrite the existing copy of " + drive_ + L"a.txt?");
  EXPECT_EQ(ReadBytes(drive_ + L"a.txt"), "old");
  for (const wchar_t* n : {L"b", L"c", L"d", L"e"})
    EXPECT_EQ(ReadBytes(drive_ + n + L".txt"), "archived " + Narrow(n));
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreOk) +
                               L"\r\n\r\nRestored: 4\r\nKept (the file exists already): 1 (by your answer)\r\nFailed: 0");

  // A new restore asks again; Cancel keeps this file and every later existing
  // one without asking, while a file not there yet is still restored.
  for (const wchar_t* n : {L"a", L"b", L"c", L"e"}) WriteBytes(drive_ + n + L".txt", "old");
  DeleteFileW((drive_ + L"d.txt").c_str());
  asked.clear();
  answer(IDYES, false);
  answer(IDCANCEL, false);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Prompt);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(ReadBytes(drive_ + L"a.txt"), "archived a");
  EXPECT_EQ(ReadBytes(drive_ + L"d.txt"), "archived d");
  for (const wchar_t* n : {L"b", L"c", L"e"}) EXPECT_EQ(ReadBytes(drive_ + n + L".txt"), "old");
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreOk) +
                               L"\r\n\r\nRestored: 2\r\nKept (the file exists already): 3 (by your answer)\r\nFailed: 0");
}

// Entry names that could land anywhere but below the drive's folder are refused
// and nothing of them is written; the restore says it failed, with the counts.
TEST_F(BackupArchivesTest, MaliciousEntryNamesAreRefusedWithNothingWritten) {
  const std::string self = Entry("");
  const std::vector<std::string> bad = {
      "../escape.txt",         self + "../escape.txt",    self + "a/../../escape.txt", "C:/escape.txt",
      "C:escape.txt",          "/escape.txt",             "\\escape.txt",              "\\\\server\\share\\escape.txt",
      "//server/share/x.txt",  self + "a:stream.txt",     self + "a//b.txt",           self + "./b.txt",
      self + "dots./b.txt",    self + "CON",              self + "nul.txt",            "",
  };
  std::vector<zipcraft::Entry> entries;
  for (const auto& n : bad) entries.push_back(Make(n, "evil"));
  entries.push_back(Make(Entry("good.txt"), "good"));
  Offer(L"D_3.zip", entries);
  // More failures than the message holds: it offers the whole list, which shows every one.
  TestHost().msgBoxAnswers.push_back(IDYES);
  int listed = 0;
  std::wstring firstReason;
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& details = dynamic_cast<FrmRestoreFailures&>(f);
    listed = details.lvwFailures.ListItems.Count();
    firstReason = details.lvwFailures.SubItem(0, 1);
    SendMessageW(details.hwnd(), WM_COMMAND, IDCANCEL, 0);  // Esc closes it
    EXPECT_FALSE(details.IsLoaded());
  });
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(listed, static_cast<int>(bad.size() - 1));
  EXPECT_EQ(firstReason, L"its name is not a plain path below the drive");
  // Each refused name is listed with its reason (the empty name is not listed at all).
  EXPECT_EQ(Headline(), kRestoreError);
  EXPECT_NE(LastMessage().find(Counts(1, static_cast<int>(bad.size() - 1))), std::wstring::npos) << Narrow(LastMessage());
  EXPECT_NE(LastMessage().find(drive_ + L"a:stream.txt: its name is not a plain path below the drive"),
            std::wstring::npos)
      << Narrow(LastMessage());
  EXPECT_NE(LastMessage().find(L"... and 5 more."), std::wstring::npos) << Narrow(LastMessage());
  ASSERT_FALSE(TestHost().messages.empty());
  EXPECT_EQ(TestHost().messages.back().flags & 0xF, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(ReadBytes(drive_ + L"good.txt"), "good");
  for (const wchar_t* p : {L"D:\\escape.txt", L"C:\\escape.txt", L"D:\\swtests\\escape.txt",
                           L"D:\\swtests\\options_tests\\escape.txt"})
    EXPECT_FALSE(Exists(p)) << Narrow(p);
  WIN32_FIND_DATAW fd;
  int count = 0;
  HANDLE h = FindFirstFileW((drive_ + L"*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) ++count;
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  EXPECT_EQ(count, 1) << "only good.txt";

  // Only an archive named "<letter>_<digits>.zip" says where to restore.
  for (const wchar_t* name : {L"backup.zip", L"D_12a.zip", L"1_2.zip", L"DD_1.zip"}) {
    WriteBytes(backup_ + name, zipcraft::Build({Make(Entry("named.txt"), "x")}));
    Select(name);
    TestHost().msgBoxAnswers.push_back(IDOK);
    Restore(OverwritePolicy::Always);
    EXPECT_EQ(LastMessage(), std::wstring(kRestoreRefused) +
                                 L" its name does not say which drive its files belong to (a backup is named like "
                                 L"C_05032009847.zip).\r\n\r\n1 file(s) were not restored.")
        << Narrow(name);
    EXPECT_FALSE(Exists(drive_ + L"named.txt"));
  }
}

// A link on the way (a folder link, a file link) is never written through.
TEST_F(BackupArchivesTest, RestoreNeverWritesThroughALink) {
  MakeDirs(Dir() + L"elsewhere\\");
  WriteBytes(Dir() + L"victim.txt", "victim");
  ASSERT_TRUE(MakeLink(drive_ + L"linked", Dir() + L"elsewhere", true));
  ASSERT_TRUE(MakeLink(drive_ + L"file.txt", Dir() + L"victim.txt", false));
  Offer(L"D_4.zip", {Make(Entry("linked/x.txt"), "through folder link"), Make(Entry("linked/sub/y.txt"), "deeper"),
                     Make(Entry("file.txt"), "through file link")});
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  RemoveLink(drive_ + L"linked");
  RemoveLink(drive_ + L"file.txt");
  EXPECT_EQ(Headline(), kRestoreError);
  EXPECT_NE(LastMessage().find(Counts(0, 3)), std::wstring::npos);
  EXPECT_NE(LastMessage().find(drive_ + L"file.txt: a link lies on its way"), std::wstring::npos)
      << Narrow(LastMessage());
  EXPECT_FALSE(Exists(Dir() + L"elsewhere\\x.txt"));
  EXPECT_FALSE(Exists(Dir() + L"elsewhere\\sub"));
  EXPECT_EQ(ReadBytes(Dir() + L"victim.txt"), "victim");
}

// A link put on the way while a restore runs (here while it asks its question)
// does not lead the later entries of that folder anywhere else.
TEST_F(BackupArchivesTest, ALinkPutOnTheWayDuringTheRestoreIsNotFollowed) {
  MakeDirs(drive_ + L"dir\\");
  MakeDirs(Dir() + L"elsewhere\\");
  WriteBytes(drive_ + L"dir\\a.txt", "existing");
  Offer(L"D_8.zip", {Make(Entry("dir/a.txt"), "archived a"), Make(Entry("dir/b.txt"), "archived b"),
                     Make(Entry("dir/sub/c.txt"), "archived c")});
  TestHost().modalScript.push_back([&](ui::Form& f) {
    ASSERT_TRUE(MoveFileW((drive_ + L"dir").c_str(), (drive_ + L"moved").c_str()));
    ASSERT_TRUE(MakeLink(drive_ + L"dir", Dir() + L"elsewhere", true));
    dynamic_cast<FrmOverwrite&>(f).cmdNo.Click();
  });
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Prompt);
  RemoveLink(drive_ + L"dir");
  EXPECT_FALSE(Exists(Dir() + L"elsewhere\\b.txt"));
  EXPECT_FALSE(Exists(Dir() + L"elsewhere\\sub"));
  EXPECT_EQ(ReadBytes(drive_ + L"moved\\a.txt"), "existing");
}

// A damaged entry never destroys the good file in its place, leaves no temporary
// file, and encrypted or unknown-method entries are not written.
TEST_F(BackupArchivesTest, DamagedEntriesLeaveExistingFilesIntact) {
  WriteBytes(drive_ + L"crc.txt", "good crc");
  WriteBytes(drive_ + L"bomb.txt", "good bomb");
  WriteBytes(drive_ + L"short.txt", "good short");
  std::vector<zipcraft::Entry> entries = {Make(Entry("crc.txt"), "changed"), Make(Entry("bomb.txt"), std::string(1 << 20, 'A')),
                                          Make(Entry("short.txt"), "too short"), Make(Entry("secret.txt"), "secret"),
                                          Make(Entry("bzip.txt"), "bzip")};
  entries[0].declaredCrc = 1;
  entries[1].declaredSize = 100;
  entries[2].declaredSize = 100000;
  entries[3].flags = 1;
  entries[3].method = 0;
  entries[4].method = 12;
  Offer(L"D_5.zip", entries);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreError) + Counts(0, 5) + L"\r\n\r\nNot restored:\r\n" + drive_ +
                               L"crc.txt: its data in the archive is damaged\r\n" + drive_ +
                               L"bomb.txt: its data in the archive is damaged\r\n" + drive_ +
                               L"short.txt: its data in the archive is damaged\r\n" + drive_ +
                               L"secret.txt: it is encrypted\r\n" + drive_ +
                               L"bzip.txt: it is stored by a method this program cannot read");
  EXPECT_EQ(ReadBytes(drive_ + L"crc.txt"), "good crc");
  EXPECT_EQ(ReadBytes(drive_ + L"bomb.txt"), "good bomb");
  EXPECT_EQ(ReadBytes(drive_ + L"short.txt"), "good short");
  EXPECT_FALSE(Exists(drive_ + L"secret.txt"));
  EXPECT_FALSE(Exists(drive_ + L"bzip.txt"));
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((drive_ + L"~swr*").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "a temporary file was left";
  if (h != INVALID_HANDLE_VALUE) FindClose(h);

  // An unreadable archive is refused whole, with the cause.
  WriteBytes(backup_ + L"D_6.zip", "not a zip at all");
  Select(L"D_6.zip");
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreRefused) +
                               L" it is not a zip archive, or its directory and entries are damaged.");
}

TEST_F(BackupArchivesTest, AnArchiveWithoutEntriesRestoresNothingAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Offer(L"D_10.zip", {}));
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(Headline(), kRestoreOk);
  ASSERT_FALSE(TestHost().messages.empty());
  EXPECT_EQ(TestHost().messages.back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(BackupArchivesTest, RestoreWithNoSelectionDoesNothing) {
  WriteBytes(backup_ + L"D_7.zip", zipcraft::Build({Make(Entry("x.txt"), "x")}));
  Reopen();
  ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 1);
  Restore(OverwritePolicy::Always);
  tab_.cmdBackupView.Click();
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_TRUE(TestHost().modalShown.empty());
  EXPECT_FALSE(Exists(drive_ + L"x.txt"));
  EXPECT_TRUE(tab_.cmdBackupRestore.Enabled());
}

// From the keyboard: Enter on Restore restores, Enter on the message answers it,
// and the next Enter is the window's Accept. It must not start the same restore
// again (that left a second message waiting, so the File > Exit typed after it
// never reached the main window).
TEST_F(BackupArchivesTest, EnterAfterARestoreAcceptsInsteadOfRestoringAgain) {
  RegistrySandbox registry({HKEY_CURRENT_USER});  // Accept writes the settings
  ASSERT_NO_FATAL_FAILURE(Offer(L"D_11.zip", {Make(Entry("again.txt"), "archived")}));
  tab_.optBackupAlways.Value(true);
  tab_.Show();
  SetForegroundWindow(tab_.hwnd());
  PressKey(VK_TAB, kCtrl | kShift);  // back from the first page to the last: Backups
  ASSERT_TRUE(IsWindowVisible(tab_.cmdBackupRestore.hwnd()));
  tab_.cmdBackupRestore.SetFocus();
  ASSERT_EQ(GetFocus(), tab_.cmdBackupRestore.hwnd());

  TestHost().msgBoxAnswers.push_back(IDOK);
  PressKey(VK_RETURN);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(Headline(), kRestoreOk);
  EXPECT_EQ(ReadBytes(drive_ + L"again.txt"), "archived");
  EXPECT_TRUE(tab_.cmdBackupRestore.Enabled());
  EXPECT_EQ(GetFocus(), tab_.lstvZip.hwnd());

  DeleteFileW((drive_ + L"again.txt").c_str());
  PressKey(VK_RETURN);
  EXPECT_FALSE(tab_.IsLoaded()) << "Enter did not accept the window";
  EXPECT_EQ(TestHost().messages.size(), 1u) << "a second restore ran";
  EXPECT_FALSE(Exists(drive_ + L"again.txt"));
}

// The whole road: files cleaned with the zip method come back from the Backups
// tab with their bytes, folders, times and attributes.
TEST_F(BackupArchivesTest, FilesCleanedWithTheZipMethodComeBack) {
  auto& r = State().removal;
  r.DeleteMethod = 4;
  r.BackupFolder = backup_;
  struct File {
    std::wstring rel;
    std::string data;
    DWORD attributes;
  };
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "row " + std::to_string(i) + "\r\n";
  const std::vector<File> files = {{L"a.txt", "alpha", 0},
                                   {L"sub\\deep\\b.bin", big, 0},
                                   {L"sub\\hidden.txt", "hidden", FILE_ATTRIBUTE_HIDDEN},
                                   {L"\u00e9t\u00e9\\\u6771\u4eac.txt", "non-ANSI", 0},
                                   {L"empty.txt", "", 0}};
  for (const File& f : files) {
    MakeDirs(drive_ + f.rel.substr(0, f.rel.find_last_of(L'\\') + 1));
    WriteBytes(drive_ + f.rel, f.data);
    SetModified(drive_ + f.rel, Ft(2009, 3, 5, 8, 4, 6));
    if (f.attributes) SetFileAttributesW((drive_ + f.rel).c_str(), f.attributes);
  }
  for (const File& f : files) ASSERT_TRUE(RemoveFile(drive_ + f.rel)) << Narrow(f.rel);
  for (const File& f : files) ASSERT_FALSE(Exists(drive_ + f.rel));
  EXPECT_EQ(r.BackedUpCount, static_cast<int>(files.size()));

  Reopen();
  ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 1);
  tab_.lstvZip.Selected(0, true);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(Headline(), kRestoreOk);
  for (const File& f : files) {
    SCOPED_TRACE(Narrow(f.rel));
    EXPECT_TRUE(ReadBytes(drive_ + f.rel) == f.data);
    EXPECT_LE(std::abs(Seconds(Modified(drive_ + f.rel)) - Seconds(Ft(2009, 3, 5, 8, 4, 6))), 1);
    EXPECT_EQ(GetFileAttributesW((drive_ + f.rel).c_str()) & FILE_ATTRIBUTE_HIDDEN, f.attributes);
  }
  SetFileAttributesW((drive_ + L"sub\\hidden.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A run killed while it backed files up leaves its archive without a directory:
// the Backups tab restores every file from it, and from the same archive once a
// later run has repaired it. An entry that would leave its folder stays refused.
TEST_F(BackupArchivesTest, ArchivesOfAKilledRunRestoreEveryFile) {
  auto& r = State().removal;
  r.DeleteMethod = 4;
  r.BackupFolder = backup_;
  std::vector<std::pair<std::wstring, std::string>> files;
  for (int i = 0; i < 100; ++i)
    files.emplace_back(L"k\\f" + std::to_wstring(i) + L".txt", "file " + std::to_string(i) + std::string(i * 10, 'x'));
  MakeDirs(drive_ + L"k\\");
  for (const auto& [rel, data] : files) WriteBytes(drive_ + rel, data);
  State().run.RunInProgress = true;  // as in a run: the archive stays open between files
  for (const auto& [rel, data] : files) ASSERT_TRUE(RemoveFile(drive_ + rel)) << Narrow(rel);
  const std::string left = ReadBytes(r.ZipFileName);  // all that a kill now would leave
  ASSERT_TRUE(FinishBackupArchive());
  State().run.RunInProgress = false;

  for (bool repaired : {false, true}) {
    SCOPED_TRACE(repaired ? "repaired" : "as the kill left it");
    const std::wstring name = repaired ? L"D_2.zip" : L"D_1.zip";
    WriteBytes(backup_ + name, left);
    if (repaired) {
      ZipWriter w;
      ASSERT_TRUE(w.Open(backup_ + name));
      EXPECT_TRUE(w.Repaired());
      ASSERT_TRUE(w.Finish());
    }
    RemoveTree(drive_ + L"k\\");
    ASSERT_NO_FATAL_FAILURE(Select(name));
    TestHost().msgBoxAnswers.push_back(IDOK);
    Restore(OverwritePolicy::Always);
    // Every file is back; the archive without its directory is still called damaged.
    if (repaired) {
      EXPECT_EQ(LastMessage(), std::wstring(kRestoreOk) + Counts(100, 0));
    } else {
      // (The bytes after the last entry are what is left of a directory written
      // before the last entries went over it.)
      EXPECT_EQ(Headline().find(std::wstring(kRestoreDamaged) +
                                L" its directory is missing or damaged; the files were found by their own headers"),
                0u)
          << Narrow(LastMessage());
      EXPECT_NE(LastMessage().find(Counts(100, 0) + L"\r\nNot restored in all: 0 (and whatever the damaged part held)"),
                std::wstring::npos);
    }
    for (const auto& [rel, data] : files) EXPECT_EQ(ReadBytes(drive_ + rel), data) << Narrow(rel);
  }

  std::string crafted = zipcraft::Build({Make(Entry("ok.txt"), "ok"), Make(Entry("../escape.txt"), "out")});
  crafted.resize(crafted.find(std::string("PK\x01\x02", 4)));  // no directory
  ASSERT_NO_FATAL_FAILURE(Offer(L"D_3.zip", {}));
  WriteBytes(backup_ + L"D_3.zip", crafted);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(Headline(), std::wstring(kRestoreDamaged) +
                            L" its directory is missing or damaged; the files were found by their own headers.");
  EXPECT_NE(LastMessage().find(Counts(1, 1) + L"\r\nNot restored in all: 1"), std::wstring::npos)
      << Narrow(LastMessage());
  EXPECT_EQ(ReadBytes(drive_ + L"ok.txt"), "ok");
  EXPECT_FALSE(Exists(L"D:\\swtests\\options_tests\\escape.txt"));
}

// The contents window: one row per file entry with its size, packed size, date,
// the folder a restore would use, "+" for an encrypted entry, shared icons.
TEST_F(BackupArchivesTest, ContentsWindowListsTheEntries) {
  std::vector<zipcraft::Entry> entries = {Make("a/b/c.txt", std::string(5000, 'c')), Make("x.TXT", "x"), Make("noext", "n"),
                                          Make("setup.exe", "MZ"), Make("lock.txt", "l"), Make("dir/", "")};
  entries[4].flags = 1;
  entries[4].method = 0;
  entries[5].method = 0;
  Offer(L"D_1412200994512.zip", entries);
  bool seen = false;
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& w = dynamic_cast<FrmUnzip&>(f);
    seen = true;
    EXPECT_EQ(w.Caption(), L"Zip Information");
    ASSERT_EQ(w.lvwZip.ListItems.Count(), 5);
    EXPECT_EQ(w.lblStatus.Caption(), L"5 files(s) - 1 would not be restored (see Restore)");
    EXPECT_EQ(w.lvwZip.ColumnHeader(5), L"Restore");
    EXPECT_EQ(w.lvwZip.SubItem(0, 5), L"");
    EXPECT_EQ(w.lvwZip.SubItem(4, 5), L"refused: it is encrypted");
    EXPECT_EQ(w.lvwZip.Text(0), L"c.txt");
    EXPECT_EQ(w.lvwZip.SubItem(0, 1), L"5000");  // uncompressed
    EXPECT_LT(std::stoi(w.lvwZip.SubItem(0, 3)), 100);  // compressed
    EXPECT_NE(w.lvwZip.SubItem(0, 2).find(L"2009"), std::wstring::npos);
    EXPECT_EQ(w.lvwZip.SubItem(0, 4), L"D:\\a\\b");
    EXPECT_EQ(w.lvwZip.SubItem(1, 4), L"D:\\");
    EXPECT_EQ(w.lvwZip.Text(4), L"lock.txt+");
    const int def = w.ilsIcons16.IndexOf(L"DEFAULT");
    EXPECT_EQ(w.lvwZip.Icon(0), w.lvwZip.Icon(1));  // .txt and .TXT share one image
    EXPECT_EQ(w.lvwZip.Icon(2), def);
    EXPECT_EQ(w.lvwZip.Icon(3), def);
    w.lvwZip_ColumnClick(0);
    EXPECT_EQ(w.lvwZip.Text(0), L"x.TXT");  // first click: descending
    // The list follows the window's size; the status line sits at the bottom.
    SetWindowPos(w.hwnd(), nullptr, 0, 0, 900, 640, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r{};
    GetClientRect(w.hwnd(), &r);
    const int width = ui::PixelsToTwipsX(r.right), height = ui::PixelsToTwipsY(r.bottom);
    EXPECT_NEAR(w.lvwZip.Width(), width - 100, 30);
    EXPECT_NEAR(w.lblStatus.Top() + w.lblStatus.Height(), height, 30);
    EXPECT_GT(w.lvwZip.Height(), 5000);
  });
  tab_.cmdBackupView.Click();
  EXPECT_TRUE(seen);

  // Entries a restore refuses are marked with the reason.
  struct Refused {
    const char* name;
    const wchar_t* shown;  // the restore column
  };
  const Refused refused[] = {
      {"a.txt:ads", L"refused: its name is not a plain path below the drive"},
      {"COM1.txt", L"refused: its name is not a plain path below the drive"},
      {"sub/../../../../x.txt", L"refused: its name is not a plain path below the drive"},
      {"ok/fine.txt", L""},
  };
  std::vector<zipcraft::Entry> odd;
  for (const Refused& r : refused) odd.push_back(Make(r.name, "data"));
  Offer(L"D_8.zip", odd);
  TestHost().modalScript.push_back([&](ui::Form& f) {
    auto& w = dynamic_cast<FrmUnzip&>(f);
    ASSERT_EQ(w.lvwZip.ListItems.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.lvwZip.SubItem(i, 5), refused[i].shown) << refused[i].name;
    EXPECT_EQ(w.lblStatus.Caption(), L"4 files(s) - 3 would not be restored (see Restore)");
  });
  tab_.cmdBackupView.Click();

  // A truncated archive (its directory and the end of an entry cut off) says it is damaged.
  std::string cut = zipcraft::Build({Make("one.txt", std::string(300, '1')), Make("two.txt", std::string(300, '2'))});
  cut.resize(cut.find(std::string("PK\x01\x02", 4)) - 20);
  WriteBytes(backup_ + L"D_10.zip", cut);
  Select(L"D_10.zip");
  TestHost().modalScript.push_back([](ui::Form& f) {
    auto& w = dynamic_cast<FrmUnzip&>(f);
    ASSERT_EQ(w.lvwZip.ListItems.Count(), 1);
    EXPECT_EQ(w.lvwZip.Text(0), L"one.txt");
    const std::wstring status = w.lblStatus.Caption();
    EXPECT_EQ(status.find(L"1 files(s) - the archive is damaged: its directory is missing or damaged; the files were "
                          L"found by their own headers, and the last "),
              0u)
        << Narrow(status);
    EXPECT_NE(status.find(L"bytes hold no complete file (cut off or damaged)"), std::wstring::npos);
  });
  tab_.cmdBackupView.Click();

  // An archive that cannot be read: no rows, and the status says why.
  WriteBytes(backup_ + L"D_9.zip", "garbage");
  Select(L"D_9.zip");
  TestHost().modalScript.push_back([](ui::Form& f) {
    auto& w = dynamic_cast<FrmUnzip&>(f);
    EXPECT_EQ(w.lvwZip.ListItems.Count(), 0);
    EXPECT_EQ(w.lblStatus.Caption(), L"0 files(s) - the archive cannot be read: it is not a zip archive, or its "
                                     L"directory and entries are damaged");
    SendMessageW(w.hwnd(), WM_COMMAND, IDCANCEL, 0);  // Esc, as the dialog manager sends it
    EXPECT_FALSE(w.IsLoaded());
  });
  tab_.cmdBackupView.Click();
}

// The closing message says what happened, for each way a restore can end.
TEST_F(BackupArchivesTest, TheClosingMessageTellsWhatHappened) {
  std::vector<zipcraft::Entry> three = {Make(Entry("one.txt"), "archived one"), Make(Entry("two.txt"), "archived two"),
                                        Make(Entry("three.txt"), "archived three")};
  struct Case {
    const char* what;
    OverwritePolicy policy;
    bool existing;   // the three files exist before the restore
    int answer;      // the overwrite question's button (Prompt), 0 none
    std::wstring message;
  };
  const std::wstring kept = L"\r\n\r\nRestored: 0\r\nKept (the file exists already): 3";
  const Case cases[] = {
      {"kept by the method", OverwritePolicy::Never, true, 0,
       std::wstring(kRestoreNothing) + kept + L" (by the overwrite method)\r\nFailed: 0"},
      {"kept by the answer", OverwritePolicy::Prompt, true, IDNO,
       std::wstring(kRestoreNothing) + kept + L" (by your answer)\r\nFailed: 0"},
      {"cancelled at the question", OverwritePolicy::Prompt, true, IDCANCEL,
       std::wstring(kRestoreNothing) + kept + L" (by your answer)\r\nFailed: 0"},
      {"all restored", OverwritePolicy::Always, false, 0, std::wstring(kRestoreOk) + Counts(3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(drive_);
    MakeDirs(drive_);
    if (c.existing)
      for (const wchar_t* n : {L"one", L"two", L"three"}) WriteBytes(drive_ + n + L".txt", "on disk");
    Offer(L"D_1.zip", three);
    if (c.answer) {
      TestHost().modalScript.push_back([&c](ui::Form& f) {
        auto& q = dynamic_cast<FrmOverwrite&>(f);
        q.chkAllFiles.Value(1);
        c.answer == IDNO ? q.cmdNo.Click() : q.cmdCancel.Click();
      });
    }
    TestHost().msgBoxAnswers.push_back(IDOK);
    Restore(c.policy);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(TestHost().messages.back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    if (c.existing) {
      EXPECT_EQ(ReadBytes(drive_ + L"two.txt"), "on disk");
    }
  }

  // Truncated: the directory and the last entry's end are gone.
  RemoveTree(drive_);
  MakeDirs(drive_);
  std::string cut = zipcraft::Build(three);
  cut.resize(cut.find(std::string("PK\x01\x02", 4)) - 5);
  WriteBytes(backup_ + L"D_2.zip", cut);
  Select(L"D_2.zip");
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  const std::wstring truncated = LastMessage();
  EXPECT_EQ(Headline().find(std::wstring(kRestoreDamaged) + L" its directory is missing or damaged; the files were "
                            L"found by their own headers, and the last "),
            0u)
      << Narrow(truncated);
  EXPECT_NE(truncated.find(Counts(2, 0) + L"\r\nNot restored in all: 0 (and whatever the damaged part held)"),
            std::wstring::npos)
      << Narrow(truncated);
  EXPECT_EQ(TestHost().messages.back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(ReadBytes(drive_ + L"two.txt"), "archived two");
  EXPECT_FALSE(Exists(drive_ + L"three.txt"));

  // Refused whole: a name that names no drive, and an archive that cannot be opened.
  WriteBytes(backup_ + L"stray.zip", zipcraft::Build(three));
  Select(L"stray.zip");
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreRefused) +
                               L" its name does not say which drive its files belong to (a backup is named like "
                               L"C_05032009847.zip).\r\n\r\n3 file(s) were not restored.");
  WriteBytes(backup_ + L"D_3.zip", zipcraft::Build(three));
  Select(L"D_3.zip");
  HANDLE locked = CreateFileW((backup_ + L"D_3.zip").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  CloseHandle(locked);
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreRefused) + L" the archive cannot be opened.");
  EXPECT_EQ(TestHost().messages.back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

// The progress window runs over the whole restore; its Cancel (a real click on
// its button) ends the restore once the current entry is done, and the closing
// message gives the counts so far.
TEST_F(BackupArchivesTest, CancelInTheProgressWindowStopsAfterTheCurrentFile) {
  std::vector<zipcraft::Entry> entries;
  for (const char* n : {"0", "1", "2", "3", "4", "5"})
    entries.push_back(Make(Entry(std::string("f") + n + ".txt"), std::string("file ") + n));
  Offer(L"D_1.zip", entries);
  int yields = 0;
  HWND progress = nullptr;
  bool ownerWaited = false;
  int barAtCancel = -1;
  std::wstring firstShown;
  TestHost().onDoEvents = [&] {
    progress = FindWindowW(nullptr, L"Restoring files");
    if (!progress) return;
    if (++yields == 1) {
      wchar_t text[MAX_PATH] = {};
      GetWindowTextW(FindWindowExW(progress, nullptr, L"Static", nullptr), text, MAX_PATH);
      firstShown = text;
    }
    if (yields != 3) return;
    ownerWaited = !IsWindowEnabled(tab_.hwnd()) && GetWindow(progress, GW_OWNER) == tab_.hwnd();
    barAtCancel = static_cast<int>(SendMessageW(FindWindowExW(progress, nullptr, PROGRESS_CLASSW, nullptr), PBM_GETPOS, 0, 0));
    HWND cancel = FindWindowExW(progress, nullptr, L"Button", L"Cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(GetFocus(), cancel);
    // The button's own click notification, as the control sends it.
    SendMessageW(progress, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(cancel), BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
  };
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  TestHost().onDoEvents = nullptr;
  EXPECT_TRUE(ownerWaited);
  EXPECT_EQ(firstShown, drive_ + L"f0.txt");  // the file about to be restored, where it goes
  // Pressed while the third file was about to begin: two were done, the rest never started.
  EXPECT_EQ(barAtCancel, 2);
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreCancelled) + Counts(2, 0) + L"\r\nNot restored because of the cancel: 4");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Exists(drive_ + L"f" + std::to_wstring(i) + L".txt"), i < 2) << i;
  EXPECT_FALSE(IsWindow(progress));
  EXPECT_TRUE(IsWindowEnabled(tab_.hwnd()));
  EXPECT_TRUE(tab_.cmdBackupRestore.Enabled());

  // Esc in the progress window is its Cancel.
  RemoveTree(drive_);
  MakeDirs(drive_);
  yields = 0;
  TestHost().onDoEvents = [&] {
    HWND p = FindWindowW(nullptr, L"Restoring files");
    if (p && ++yields == 1) SendMessageW(p, WM_COMMAND, IDCANCEL, 0);
  };
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  TestHost().onDoEvents = nullptr;
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreCancelled) + Counts(0, 0) + L"\r\nNot restored because of the cancel: 6");
}

// Files deleted into an archive come back with their modification, access and
// creation times exactly, an odd second included.
TEST_F(BackupArchivesTest, TimesComeBackExactly) {
  auto& r = State().removal;
  r.DeleteMethod = 4;
  r.BackupFolder = backup_;
  struct Times {
    FILETIME modified, accessed, created;
  };
  auto exact = [](WORD year, WORD month, WORD day, WORD h, WORD m, WORD s, WORD ms) {
    FILETIME ft = Ft(year, month, day, h, m, s);
    uint64_t t = ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) + ms * 10000ull + 1234;
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
  };
  const std::vector<std::pair<std::wstring, Times>> files = {
      {L"odd.txt", {exact(2009, 3, 5, 8, 4, 7, 250), exact(2010, 1, 2, 3, 4, 5, 0), exact(2008, 7, 9, 10, 11, 13, 500)}},
      {L"t\\even.txt", {exact(2021, 12, 31, 23, 59, 58, 0), exact(2022, 1, 1, 0, 0, 1, 999), exact(2001, 1, 1, 1, 1, 1, 1)}},
  };
  auto get = [](const std::wstring& path) {
    Times t{};
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, &t.created, &t.accessed, &t.modified);
    CloseHandle(h);
    return t;
  };
  auto ticks = [](const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; };
  MakeDirs(drive_ + L"t\\");
  bool createdKept = true;  // whether the platform keeps a creation time it is given
  for (const auto& [rel, t] : files) {
    WriteBytes(drive_ + rel, "content of " + Narrow(rel));
    HANDLE h = CreateFileW((drive_ + rel).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, &t.created, &t.accessed, &t.modified));
    CloseHandle(h);
    createdKept = createdKept && ticks(get(drive_ + rel).created) == ticks(t.created);
  }
  for (const auto& [rel, t] : files) ASSERT_TRUE(RemoveFile(drive_ + rel)) << Narrow(rel);
  Reopen();
  ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 1);
  tab_.lstvZip.Selected(0, true);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreOk) + Counts(2, 0));
  for (const auto& [rel, t] : files) {
    SCOPED_TRACE(Narrow(rel));
    const Times back = get(drive_ + rel);  // before the content is read, which may touch the access time
    EXPECT_EQ(ticks(back.modified), ticks(t.modified));
    EXPECT_EQ(ticks(back.accessed), ticks(t.accessed));
    if (createdKept) {
      EXPECT_EQ(ticks(back.created), ticks(t.created));
    }
    EXPECT_EQ(ReadBytes(drive_ + rel), "content of " + Narrow(rel));
  }
  // The times are in the archive itself, in its directory and in each entry's
  // own header (an archive that lost its directory keeps them).
  std::string cut = ReadBytes(r.ZipFileName);
  cut.resize(cut.find(std::string("PK\x01\x02", 4)));
  WriteBytes(Dir() + L"cut.zip", cut);
  for (const std::wstring& archive : {r.ZipFileName, Dir() + L"cut.zip"}) {
    ZipReader reader;
    ASSERT_TRUE(reader.Open(archive));
    EXPECT_EQ(reader.FromLocalHeaders(), archive != r.ZipFileName);
    ASSERT_EQ(reader.Entries().size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      const ZipReaderEntry& e = reader.Entries()[i];
      EXPECT_TRUE(e.haveFileTime);
      EXPECT_EQ(ticks(e.modified), ticks(files[i].second.modified));
      EXPECT_EQ(ticks(e.accessed), ticks(files[i].second.accessed));
      if (createdKept) {
        EXPECT_EQ(ticks(e.created), ticks(files[i].second.created));
      }
    }
  }
}

// An entry that fails after its folders were made takes those folders away
// again; folders that were there before, or that a good entry uses, stay.
TEST_F(BackupArchivesTest, AFailedEntryRemovesTheFoldersItMade) {
  MakeDirs(drive_ + L"was\\");
  std::vector<zipcraft::Entry> entries = {
      Make(Entry("n1/n2/n3/bad.txt"), "damaged"),       // all three folders made, then its CRC fails
      Make(Entry("k1/good.txt"), "good"),               // k1 stays
      Make(Entry("k1/k2/k3/bad.txt"), "damaged"),       // k2 and k3 go, k1 stays
      Make(Entry("was/w1/bad.txt"), "damaged"),         // w1 goes, was stays
      Make(Entry("r1/r2/" + std::string(300, 'x') + ".txt"), "too long"),  // folders made, the file refused
  };
  entries[0].declaredCrc = 1;
  entries[2].declaredCrc = 1;
  entries[3].declaredCrc = 1;
  Offer(L"D_1.zip", entries);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(Headline(), kRestoreError);
  EXPECT_NE(LastMessage().find(Counts(1, 4)), std::wstring::npos) << Narrow(LastMessage());
  EXPECT_FALSE(Exists(drive_ + L"n1"));
  EXPECT_EQ(ReadBytes(drive_ + L"k1\\good.txt"), "good");
  EXPECT_FALSE(Exists(drive_ + L"k1\\k2"));
  EXPECT_TRUE(Exists(drive_ + L"was"));
  EXPECT_FALSE(Exists(drive_ + L"was\\w1"));
  EXPECT_FALSE(Exists(drive_ + L"r1"));
}

// Icons come from the extension alone: no file is made (a temporary folder that
// does not exist changes nothing), and each extension is asked once.
TEST_F(BackupArchivesTest, IconKeysByExtension) {
  wchar_t savedTmp[MAX_PATH] = {};
  const DWORD hadTmp = GetEnvironmentVariableW(L"TMP", savedTmp, MAX_PATH);
  const std::wstring nowhere = Dir() + L"no temp folder";
  SetEnvironmentVariableW(L"TMP", nowhere.c_str());
  KeyedImageList images;
  ASSERT_TRUE(images.Create());
  struct Case {
    const wchar_t* name;
    const wchar_t* key;
    long asked;  // shell queries this name adds
  };
  for (const Case& c : {Case{L"readme.txt", L".TXT", 1}, Case{L"NOTES.TXT", L".TXT", 0}, Case{L"setup.exe", L"DEFAULT", 0},
                        Case{L"Makefile", L"DEFAULT", 0}, Case{L"archive.tar.gz", L".GZ", 1},
                        Case{L"again.gz", L".GZ", 0}, Case{L"odd.a|b", L"DEFAULT", 0}, Case{L"odd2.a|b", L"DEFAULT", 0}}) {
    const long before = ShellIconQueryCount();
    EXPECT_EQ(GetIconKey(c.name, images, L"DEFAULT"), c.key) << Narrow(c.name);
    EXPECT_EQ(ShellIconQueryCount() - before, c.asked) << Narrow(c.name);
  }
  EXPECT_EQ(images.Count(), 2);  // .TXT once, .GZ
  EXPECT_FALSE(images.Tag(L".TXT").empty());  // the type name comes with the icon
  EXPECT_FALSE(Exists(nowhere));
  SetEnvironmentVariableW(L"TMP", hadTmp ? savedTmp : nullptr);
}

}  // namespace

namespace {

class UnZipClassTest : public SweeporaTest {};

// The listing appends until ZipFile is set again; an archive without entries
// restores nothing and Unzip says so, while the tab calls that a success.
TEST_F(UnZipClassTest, ListingAndAnEmptyArchive) {
  zipcraft::Entry a;
  a.name = "dir/sub/a.txt";
  a.data = std::string(1000, 'a');
  zipcraft::Entry b;
  b.name = "b.txt";
  b.data = "b";
  const std::wstring path = Dir() + L"C_1.zip";
  WriteBytes(path, zipcraft::Build({a, b}));
  cUnZip u;
  u.ZipFile(path);
  u.Directory();
  ASSERT_EQ(u.FileCount(), 2);
  EXPECT_EQ(u.FileDirectory(1), L"dir\\sub");
  EXPECT_EQ(u.Filename(1), L"a.txt");
  EXPECT_EQ(u.FileDirectory(2), L"");
  EXPECT_EQ(u.FileSize(1), 1000u);
  EXPECT_LT(u.FilePackedSize(1), 100u);
  EXPECT_EQ(u.FileDate(1).wYear, 2009);
  EXPECT_TRUE(u.FileSelected(1));
  EXPECT_EQ(u.FileCompressionMethod(1), L"Defl:N");
  EXPECT_EQ(u.Filename(3), L"");  // out of range: empty, no crash
  u.Directory();
  EXPECT_EQ(u.FileCount(), 4);
  u.ZipFile(path);
  EXPECT_EQ(u.FileCount(), 0);

  WriteBytes(Dir() + L"C_2.zip", zipcraft::Build({}));
  u.ZipFile(Dir() + L"C_2.zip");
  u.Directory();
  EXPECT_TRUE(u.DirectoryRead());
  EXPECT_EQ(u.FileCount(), 0);
  EXPECT_FALSE(u.Unzip());
}

}  // namespace
