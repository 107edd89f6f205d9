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
#include "options/CUnZip.h"
#include "options/FrmOverwrite.h"
#include "options/FrmUnzip.h"
#include "ui/Form.h"

using namespace testing_support;

namespace {

// A stand-in for the options window's Backups tab: the archive list and the
// Restore button, as the tab's handlers hand them to the operations.
class BackupsTab final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"BackupsTab"; }
  ui::ListView lstvZip;
  ui::CommandButton cmdBackupRestore;

 protected:
  ui::FormSpec Spec() override { return {L"Backups", 6000, 4000}; }
  std::vector<ui::ControlDef> Layout() override {
    return {{&lstvZip, L"lstvZip", L"", 100, 100, 5800, 3000},
            {&cmdBackupRestore, L"cmdBackupRestore", L"Restore", 100, 3300, 1200, 375}};
  }
  void Form_Load() override {
    lstvZip.CheckBoxes(false);
    AddBackupColumns(lstvZip);
  }
};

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
    tab_.Load();
    ASSERT_NE(tab_.hwnd(), nullptr) << "the tab's window was not made: " << GetLastError();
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
  void Select(const std::wstring& archive) {
    tab_.lstvZip.ListItems.Clear();
    ListBackups(tab_.lstvZip, backup_);
    for (int i = 0; i < tab_.lstvZip.ListItems.Count(); ++i)
      if (tab_.lstvZip.SubItem(i, 1) == archive) tab_.lstvZip.Selected(i, true);
    ASSERT_GE(tab_.lstvZip.SelectedIndex(), 0);
  }
  void Restore(OverwritePolicy policy) {
    RestoreSelectedBackup(tab_.lstvZip, backup_, policy, &tab_, &tab_.cmdBackupRestore);
  }
  std::wstring LastMessage() const {
    return TestHost().messages.empty() ? std::wstring() : TestHost().messages.back().text;
  }
  static zipcraft::Entry Make(const std::string& name, const std::string& data) {
    zipcraft::Entry e;
    e.name = name;
    e.data = data;
    return e;
  }

  std::wstring name_, drive_, backup_;
  BackupsTab tab_;
};

TEST_F(BackupArchivesTest, ListsTheZipFilesOfTheFolder) {
  WriteBytes(backup_ + L"C_05032009847.zip", std::string(1234, 'x'));
  WriteBytes(backup_ + L"D_1.ZIP", "abc");
  WriteBytes(backup_ + L"notes.txt", "not an archive");
  MakeDirs(backup_ + L"folder.zip\\");
  SetModified(backup_ + L"D_1.ZIP", Ft(2009, 3, 5, 8, 4, 7));
  ListBackups(tab_.lstvZip, backup_);
  ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 2);
  std::map<std::wstring, int> rows;
  for (int i = 0; i < 2; ++i) rows[tab_.lstvZip.SubItem(i, 1)] = i;
  ASSERT_EQ(rows.count(L"C_05032009847.zip"), 1u);
  ASSERT_EQ(rows.count(L"D_1.ZIP"), 1u);
  EXPECT_EQ(tab_.lstvZip.SubItem(rows[L"C_05032009847.zip"], 2), L"1234");
  EXPECT_EQ(tab_.lstvZip.SubItem(rows[L"D_1.ZIP"], 2), L"3");
  SYSTEMTIME st{2009, 3, 0, 5, 8, 4, 7, 0};
  EXPECT_EQ(tab_.lstvZip.Text(rows[L"D_1.ZIP"]), FormatGeneralDate(st));
  EXPECT_EQ(tab_.lstvZip.ColumnHeader(0), L"Date");
  EXPECT_EQ(tab_.lstvZip.ColumnHeader(1), L"File Name");
  EXPECT_EQ(tab_.lstvZip.ColumnHeader(2), L"Bytes");

  // A missing folder: no rows, no message.
  tab_.lstvZip.ListItems.Clear();
  ListBackups(tab_.lstvZip, Dir() + L"nowhere\\");
  EXPECT_EQ(tab_.lstvZip.ListItems.Count(), 0);
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(BackupArchivesTest, DeleteRemovesTheArchiveOrSaysWhyNot) {
  WriteBytes(backup_ + L"C_1.zip", "one");
  WriteBytes(backup_ + L"C_2.zip", "two");
  ListBackups(tab_.lstvZip, backup_);
  // No selection: nothing happens.
  DeleteSelectedBackup(tab_.lstvZip, backup_, &tab_);
  EXPECT_EQ(tab_.lstvZip.ListItems.Count(), 2);
  EXPECT_TRUE(Exists(backup_ + L"C_1.zip"));

  Select(L"C_1.zip");
  DeleteSelectedBackup(tab_.lstvZip, backup_, &tab_);
  EXPECT_FALSE(Exists(backup_ + L"C_1.zip"));
  ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 1);
  EXPECT_TRUE(TestHost().messages.empty());

  // Held open by another program that does not share deletion: the row stays.
  HANDLE other = CreateFileW((backup_ + L"C_2.zip").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  Select(L"C_2.zip");
  TestHost().msgBoxAnswers.push_back(IDOK);
  DeleteSelectedBackup(tab_.lstvZip, backup_, &tab_);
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
    EXPECT_EQ(LastMessage(), kRestoreOk);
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
    int button;  // IDYES, IDNO, IDCANCEL, 0 closed, -1 Esc key, -2 Enter key
    bool all;
    int32_t reply;
  };
  for (const Answer& a : {Answer{IDYES, false, 102}, Answer{IDYES, true, 103}, Answer{IDNO, false, 100},
                          Answer{IDNO, true, 104}, Answer{IDCANCEL, false, 104}, Answer{0, false, 104},
                          Answer{-1, false, 104}, Answer{-2, false, 102}}) {
    std::wstring caption;
    TestHost().modalScript.push_back([&](ui::Form& f) {
      auto& q = dynamic_cast<FrmOverwrite&>(f);
      caption = q.lblCaption.Caption();
      q.chkAllFiles.Value(a.all ? 1 : 0);
      if (a.button == IDYES) q.cmdYes.Click();
      if (a.button == IDNO) q.cmdNo.Click();
      if (a.button == IDCANCEL) q.cmdCancel.Click();
      // The keys, as the dialog manager turns them into commands.
      if (a.button == -1) SendMessageW(q.hwnd(), WM_COMMAND, IDCANCEL, 0);
      if (a.button == -2) SendMessageW(q.hwnd(), WM_COMMAND, IDOK, 0);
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
  EXPECT_EQ(LastMessage(), kRestoreOk);

  // A new restore asks again; Cancel keeps this file and every later one.
  for (const wchar_t* n : {L"a", L"b", L"c", L"d", L"e"}) WriteBytes(drive_ + n + L".txt", "old");
  asked.clear();
  answer(IDYES, false);
  answer(IDCANCEL, false);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Prompt);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(ReadBytes(drive_ + L"a.txt"), "archived a");
  for (const wchar_t* n : {L"b", L"c", L"d", L"e"}) EXPECT_EQ(ReadBytes(drive_ + n + L".txt"), "old");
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
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreError) + L"\r\n\r\nRestored: 1\r\nSkipped: 0\r\nFailed: " +
                               std::to_wstring(bad.size() - 1));  // the empty name is not listed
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
    EXPECT_EQ(LastMessage().find(kRestoreError), 0u) << Narrow(name);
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
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreError) + L"\r\n\r\nRestored: 0\r\nSkipped: 0\r\nFailed: 3");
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
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreError) + L"\r\n\r\nRestored: 0\r\nSkipped: 0\r\nFailed: 5");
  EXPECT_EQ(ReadBytes(drive_ + L"crc.txt"), "good crc");
  EXPECT_EQ(ReadBytes(drive_ + L"bomb.txt"), "good bomb");
  EXPECT_EQ(ReadBytes(drive_ + L"short.txt"), "good short");
  EXPECT_FALSE(Exists(drive_ + L"secret.txt"));
  EXPECT_FALSE(Exists(drive_ + L"bzip.txt"));
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((drive_ + L"~swr*").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "a temporary file was left";
  if (h != INVALID_HANDLE_VALUE) FindClose(h);

  // An unreadable archive is an error, never a success.
  WriteBytes(backup_ + L"D_6.zip", "not a zip at all");
  Select(L"D_6.zip");
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage().find(kRestoreError), 0u);
}

TEST_F(BackupArchivesTest, AnArchiveWithoutEntriesRestoresNothingAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Offer(L"D_10.zip", {}));
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage(), kRestoreOk);
  ASSERT_FALSE(TestHost().messages.empty());
  EXPECT_EQ(TestHost().messages.back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(BackupArchivesTest, RestoreWithNoSelectionDoesNothing) {
  WriteBytes(backup_ + L"D_7.zip", zipcraft::Build({Make(Entry("x.txt"), "x")}));
  ListBackups(tab_.lstvZip, backup_);
  Restore(OverwritePolicy::Always);
  ViewSelectedBackup(tab_.lstvZip, backup_, &tab_);
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_TRUE(TestHost().modalShown.empty());
  EXPECT_FALSE(Exists(drive_ + L"x.txt"));
  EXPECT_TRUE(tab_.cmdBackupRestore.Enabled());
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

  ListBackups(tab_.lstvZip, backup_);
  ASSERT_EQ(tab_.lstvZip.ListItems.Count(), 1);
  tab_.lstvZip.Selected(0, true);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage(), kRestoreOk);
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
    EXPECT_EQ(LastMessage(), kRestoreOk);
    for (const auto& [rel, data] : files) EXPECT_EQ(ReadBytes(drive_ + rel), data) << Narrow(rel);
  }

  std::string crafted = zipcraft::Build({Make(Entry("ok.txt"), "ok"), Make(Entry("../escape.txt"), "out")});
  crafted.resize(crafted.find(std::string("PK\x01\x02", 4)));  // no directory
  ASSERT_NO_FATAL_FAILURE(Offer(L"D_3.zip", {}));
  WriteBytes(backup_ + L"D_3.zip", crafted);
  TestHost().msgBoxAnswers.push_back(IDOK);
  Restore(OverwritePolicy::Always);
  EXPECT_EQ(LastMessage(), std::wstring(kRestoreError) + L"\r\n\r\nRestored: 1\r\nSkipped: 0\r\nFailed: 1");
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
    EXPECT_EQ(w.lblStatus.Caption(), L"5 files(s)");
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
  ViewSelectedBackup(tab_.lstvZip, backup_, &tab_);
  EXPECT_TRUE(seen);

  // An archive that cannot be read: no rows.
  WriteBytes(backup_ + L"D_9.zip", "garbage");
  Select(L"D_9.zip");
  TestHost().modalScript.push_back([](ui::Form& f) {
    auto& w = dynamic_cast<FrmUnzip&>(f);
    EXPECT_EQ(w.lvwZip.ListItems.Count(), 0);
    EXPECT_EQ(w.lblStatus.Caption(), L"0 files(s)");
    SendMessageW(w.hwnd(), WM_COMMAND, IDCANCEL, 0);  // Esc, as the dialog manager sends it
    EXPECT_FALSE(w.IsLoaded());
  });
  ViewSelectedBackup(tab_.lstvZip, backup_, &tab_);
}

TEST_F(BackupArchivesTest, IconKeysByExtension) {
  KeyedImageList images;
  ASSERT_TRUE(images.Create());
  struct Case {
    const wchar_t* name;
    const wchar_t* key;
  };
  for (const Case& c : {Case{L"readme.txt", L".TXT"}, Case{L"NOTES.TXT", L".TXT"}, Case{L"setup.exe", L"DEFAULT"},
                        Case{L"Makefile", L"DEFAULT"}, Case{L"archive.tar.gz", L".GZ"}})
    EXPECT_EQ(GetIconKey(c.name, images, L"DEFAULT"), c.key) << Narrow(c.name);
  EXPECT_EQ(images.Count(), 2);  // .TXT once, .GZ
  EXPECT_FALSE(Exists(GetTempPathChecked() + L"VBUZTEMP.TXT"));
  EXPECT_FALSE(Exists(GetTempPathChecked() + L"VBUZTEMP.GZ"));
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
