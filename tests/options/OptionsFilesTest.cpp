// The options window's files as plain models: settings, Run value, list
// files, search options, cookies to keep and unnecessary file types.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/AppEnv.h"
#include "common/ExclusionLists.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "options/BackupOptions.h"
#include "options/CookieLists.h"
#include "options/GeneralOptions.h"
#include "options/SearchSettings.h"
#include "options/UnnecessaryTypes.h"
#include "options/UserLists.h"

using testing_support::Exists;
using testing_support::MakeDirs;
using testing_support::ReadBytes;
using testing_support::RegistrySandbox;
using testing_support::WriteBytes;

namespace {

class OptionsFilesTest : public testing_support::SweeporaTest {
 protected:
  // P joins a name to the program folder. Put and Get write and read raw bytes there, so the tests
  // see the exact CR LF and \x01 bytes the files hold, with no text conversion.
  std::wstring P(const std::wstring& name) { return ProgramDir() + L"\\" + name; }
  void Put(const std::wstring& name, const std::string& bytes) { WriteBytes(P(name), bytes); }
  std::string Get(const std::wstring& name) { return ReadBytes(P(name)); }
  // Each test gets its own RegistrySandbox over HKEY_CURRENT_USER; the Run-key and Shell Folders
  // values written below go through it.
  RegistrySandbox registry_{{HKEY_CURRENT_USER}};
};

// Reads the Run value the program writes, or returns the marker text "<missing>" when the read
// fails, so a removed value can be compared like any string.
std::wstring RunValue() {
  wchar_t buf[2048] = {};
  // RegGetValueW takes the size in bytes; one wchar_t of the 4096 bytes is held back, so the
  // zero-filled buffer keeps a terminating null at its end.
  DWORD size = sizeof buf - sizeof(wchar_t);
  // RRF_RT_REG_SZ accepts only a REG_SZ value; a value of another type, or one too long for the
  // buffer, fails the call and also reads as "<missing>".
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return L"<missing>";
  return buf;
}

// ------------------------------------------------------------------ General

// A backup folder is read whole, however long: one cut short would be another folder.
TEST_F(OptionsFilesTest, ABackupFolderOfAnyLengthIsReadWhole) {
  // The lengths fall on both sides of 255/256 and 511/512 and go far past them, so any fixed-size
  // read shows up as a shorter path. Each folder is "D:\" plus that many f's plus "\", so it is
  // length + 4 characters.
  for (size_t length : {10u, 254u, 255u, 511u, 512u, 1500u, 5000u}) {
    const std::wstring folder = L"D:\\" + std::wstring(length, L'f') + L"\\";
    Put(L"settings.ini", "[Backup]\r\nPath=" + testing_support::Narrow(folder) + "\r\nMethod=Newer\r\n");
    // Load, save and load again, so the saving side must also keep the whole path.
    BackupOptions read = LoadBackupSettings();
    EXPECT_EQ(read.path, folder) << length;
    EXPECT_EQ(read.method, L"Newer") << length;
    ASSERT_TRUE(SaveBackupSettings(read));
    EXPECT_EQ(LoadBackupSettings().path, folder) << length;
  }
}

// With no settings.ini every field takes its default; note that delMethod defaults to 'D', not to
// the 'B' fallback that unknown letters get.
TEST_F(OptionsFilesTest, GeneralDefaultsWithoutSettingsFile) {
  GeneralOptions o = LoadGeneralOptions();
  EXPECT_FALSE(o.startWithWindows);
  EXPECT_EQ(o.startupClean, 0);
  EXPECT_EQ(o.autoClean, 0);
  EXPECT_EQ(o.duration, 1);
  EXPECT_EQ(o.hm, 1);
  EXPECT_EQ(o.delMethod, L'D');
  EXPECT_EQ(o.extraS, 0);
  EXPECT_EQ(o.rename, 0);
  EXPECT_EQ(o.protect1, 0);
  EXPECT_EQ(o.protect2, 0);
  EXPECT_EQ(o.tipBox, 1);
}

TEST_F(OptionsFilesTest, EachGeneralKeyIsReadOnItsOwn) {
  // Every damaged key falls back to its own default; the keys after it keep their values.
  Put(L"settings.ini",
      "[General]\r\nStartupClean=1\r\nAutoClean=x\r\nHM=0\r\nDuration=abc\r\nDelMethod=W\r\nExtraS=1\r\n"
      "Rename=7\r\nProtect1=1\r\nProtect2=2\r\nTipBox=0\r\n");
  GeneralOptions o = LoadGeneralOptions();
  EXPECT_EQ(o.startupClean, 1);
  // "AutoClean=x" falls back to 0 while the HM=0 after it is still read.
  EXPECT_EQ(o.autoClean, 0);
  EXPECT_EQ(o.hm, 0);
  EXPECT_EQ(o.duration, 1);
  EXPECT_EQ(o.delMethod, L'W');
  EXPECT_EQ(o.extraS, 1);
  // Rename=7 reads as 0 but Protect2=2 keeps 2, so each key has its own accepted range.
  EXPECT_EQ(o.rename, 0);
  EXPECT_EQ(o.protect1, 1);
  EXPECT_EQ(o.protect2, 2);
  EXPECT_EQ(o.tipBox, 0);

  // Traced: 60 and 1 are both kept; 61 with 2, and 0 with -1, fall back to 1 and 1; 7 and 0 are
  // both kept. Each case rewrites the whole file.
  struct Case {
    const char* text;
    int duration, hm;
  } cases[] = {{"Duration=60\r\nHM=1", 60, 1}, {"Duration=61\r\nHM=2", 1, 1}, {"Duration=0\r\nHM=-1", 1, 1},
               {"Duration=7\r\nHM=0", 7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Put(L"settings.ini", std::string("[General]\r\n") + c.text + "\r\nDelMethod=R\r\n");
    o = LoadGeneralOptions();
    EXPECT_EQ(o.duration, c.duration);
    EXPECT_EQ(o.hm, c.hm);
    EXPECT_EQ(o.delMethod, L'R');  // a bad interval never turns the method into permanent delete
  }
}

// Stored letter, loaded letter, running method number. The unknown 'Z' and the lowercase 'r' both
// load as 'B' (method 4), so the letters are matched case-sensitively.
TEST_F(OptionsFilesTest, DelMethodLettersAndTheirRunningValues) {
  struct Case {
    const char* stored;
    wchar_t letter;
    uint8_t method;
  } cases[] = {{"R", L'R', 2}, {"D", L'D', 1}, {"W", L'W', 3}, {"B", L'B', 4}, {"Z", L'B', 4}, {"r", L'B', 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Put(L"settings.ini", std::string("[General]\r\nDelMethod=") + c.stored + "\r\n");
    GeneralOptions o = LoadGeneralOptions();
    EXPECT_EQ(o.delMethod, c.letter);
    EXPECT_EQ(DeleteMethodForLetter(o.delMethod), c.method);
  }
  // AutoCleanMinutesFor multiplies by 60 when hm is 1: 60 with 1 gives 3600, and 60 with 0 stays
  // 60.
  EXPECT_EQ(AutoCleanMinutesFor(60, 1), 3600);
  EXPECT_EQ(AutoCleanMinutesFor(60, 0), 60);
}

// rename, protect1 and protect2 keep their GeneralOptions defaults and are written as 0. The
// expected text fixes the key order and a CR LF after every line, the last one included;
// startWithWindows is not among the keys written.
TEST_F(OptionsFilesTest, SaveWritesEveryKeyInOrder) {
  GeneralOptions o;
  o.startupClean = 1;
  o.autoClean = 1;
  o.hm = 0;
  o.duration = 15;
  o.delMethod = L'B';
  o.extraS = 1;
  o.tipBox = 0;
  ASSERT_TRUE(SaveGeneralOptions(o));
  EXPECT_EQ(Get(L"settings.ini"),
            "[General]\r\nStartupClean=1\r\nAutoClean=1\r\nHM=0\r\nDuration=15\r\nDelMethod=B\r\nExtraS=1\r\n"
            "Rename=0\r\nProtect1=0\r\nProtect2=0\r\nTipBox=0\r\n");
  GeneralOptions back = LoadGeneralOptions();
  EXPECT_EQ(back.duration, 15);
  EXPECT_EQ(back.hm, 0);
  EXPECT_EQ(back.delMethod, L'B');
}

TEST_F(OptionsFilesTest, StartWithWindowsByPresenceAndFullQuotedPath) {
  // Only the presence of the Run value decides startWithWindows; its text is never checked against
  // the program path.
  EXPECT_FALSE(StartWithWindowsValueExists());
  // Any text counts, also one longer than the usual 260-character read.
  RegistrySandbox::SetString(HKEY_CURRENT_USER, kRunKey, kRunValueName, std::wstring(400, L'x'));
  EXPECT_TRUE(StartWithWindowsValueExists());
  EXPECT_TRUE(LoadGeneralOptions().startWithWindows);

  ASSERT_TRUE(SetStartWithWindows(true));
  // The command is the full exe path in double quotes followed by " -S".
  EXPECT_EQ(RunValue(), L"\"" + ProgramDir() + L"\\sweepora.exe\" -S");
  ASSERT_TRUE(SetStartWithWindows(false));
  EXPECT_EQ(RunValue(), L"<missing>");
  EXPECT_TRUE(SetStartWithWindows(false));  // nothing to remove is no failure

  // A program folder reached through a relative part is written as its full path.
  SetAppPathForTest(ProgramDir() + L"\\..\\app");
  EXPECT_EQ(StartWithWindowsCommand(), L"\"" + ProgramDir() + L"\\sweepora.exe\" -S");

  // A program folder of 2,000 characters (a copy run from a very deep folder)
  // is written as it is, without a long-name query on it.
  std::wstring deep = ProgramDir();
  while (deep.size() < 2000) deep += L"\\" + std::wstring(90, L'd');
  SetAppPathForTest(deep);
  EXPECT_EQ(StartWithWindowsCommand(), L"\"" + deep + L"\\sweepora.exe\" -S");
}

// The default is the program's Backup folder, with a final backslash, and the method "Always". The
// save writes just the [Backup] section, with the path exactly as given and no backslash added; no
// settings.ini exists before it.
TEST_F(OptionsFilesTest, BackupSection) {
  BackupOptions o = LoadBackupSettings();
  EXPECT_EQ(o.path, ProgramDir() + L"\\Backup\\");
  EXPECT_EQ(o.method, L"Always");
  ASSERT_TRUE(SaveBackupSettings({L"D:\\Saved", L"Newer"}));
  EXPECT_EQ(Get(L"settings.ini"), "[Backup]\r\nPath=D:\\Saved\r\nMethod=Newer\r\n");
}

// The folder the backups go to: a full path as given, anything else (it would
// mean wherever the current folder happens to be) the program's own.
TEST_F(OptionsFilesTest, BackupsGoToAFullPathOrTheProgramsOwnFolder) {
  // The fallback folder, ending in a backslash like every result in the table.
  const std::wstring own = ProgramDir() + L"\\Backup\\";
  const struct {
    const wchar_t* configured;
    std::wstring used;
  } cases[] = {
      {L"D:\\Saved", L"D:\\Saved\\"}, {L"D:\\Saved\\", L"D:\\Saved\\"}, {L"\\\\srv\\share\\b", L"\\\\srv\\share\\b\\"},
      {L"", own},                     {L"Backup", own},               {L"..\\b", own},
      {L"D:b", own},                  {L"\\b", own},
  };
  for (const auto& c : cases) EXPECT_EQ(UsableBackupFolder(c.configured), c.used) << testing_support::Narrow(c.configured);
}

// ------------------------------------------------------------------ plain lists

TEST_F(OptionsFilesTest, ListFilesRoundTripWithTheirBlankLineRules) {
  // The last line has no CR LF; empty and all-blank lines are kept as entries of their own.
  Put(L"IFI.txt", "a.txt\r\n\r\n  \r\nlast");
  std::vector<std::wstring> list;
  ASSERT_TRUE(LoadListFile(P(L"IFI.txt"), list));
  EXPECT_EQ(list, (std::vector<std::wstring>{L"a.txt", L"", L"  ", L"last"}));
  ASSERT_TRUE(SaveListFile(P(L"IFI.txt"), list));
  // The save ends every line with CR LF, so the last line gains one.
  EXPECT_EQ(Get(L"IFI.txt"), "a.txt\r\n\r\n  \r\nlast\r\n");
  ASSERT_TRUE(SaveListFile(P(L"IFI.txt"), {}));
  // An empty list writes an empty file rather than removing it.
  EXPECT_EQ(Get(L"IFI.txt"), "");
  std::vector<std::wstring> none;
  // A missing file is reported as false instead of loading as an empty list.
  EXPECT_FALSE(LoadListFile(P(L"missing.txt"), none));

  // Folder lists skip blank lines, mark missing folders and never save the mark.
  std::wstring real = Dir() + L"real\\";
  MakeDirs(real);
  std::wstring gone = Dir() + L"gone\\";
  // Both folders end in a backslash, and an empty line sits between them.
  WriteAnsiFile(P(L"UDIFO.txt"), real + L"\r\n\r\n" + gone + L"\r\n");
  std::vector<std::wstring> folders = LoadFolderList(L"UDIFO.txt", false);
  // The empty line is dropped, and the folder that does not exist comes back prefixed with
  // kInvalidPathMarker.
  EXPECT_EQ(folders, (std::vector<std::wstring>{real, std::wstring(kInvalidPathMarker) + gone}));
  ASSERT_TRUE(SaveFolderList(L"UDIFO.txt", folders));
  std::vector<std::wstring> lines;
  ReadAnsiLines(P(L"UDIFO.txt"), lines);
  // The saved file holds the plain paths again, with the marker stripped.
  EXPECT_EQ(lines, (std::vector<std::wstring>{real, gone}));
}

// With only the Def files present, the scans read those. Once IE.txt exists it takes over, and an
// empty IE.txt gives no ignored extensions at all.
TEST_F(OptionsFilesTest, DefaultListFilesAreWhatTheScansUse) {
  Put(L"DefIFI.txt", "thumbs.db\r\n");
  Put(L"DefIE.txt", "tmp\r\nbak\r\n");
  EXPECT_EQ(IgnoredFilesFile(), P(L"DefIFI.txt"));
  EXPECT_EQ(IgnoredExtensionsFile(), P(L"DefIE.txt"));
  LoadIgnoredExtensions();
  EXPECT_EQ(State().lists.IgnoredExtensions, (std::vector<std::wstring>{L"tmp", L"bak"}));
  Put(L"IE.txt", "");
  EXPECT_EQ(IgnoredExtensionsFile(), P(L"IE.txt"));
  LoadIgnoredExtensions();
  EXPECT_TRUE(State().lists.IgnoredExtensions.empty());
}

// The folder comes from the AppData value under Shell Folders and ends in a backslash. It is
// offered only while UDFO.txt does not exist and only with true; an empty UDFO.txt stops the
// offer.
TEST_F(OptionsFilesTest, OfficeRecentFolderOfferedWithoutUdfo) {
  std::wstring appData = Dir() + L"AppData";
  MakeDirs(appData + L"\\Microsoft\\Office\\Recent");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             L"AppData", appData);
  EXPECT_EQ(LoadFolderList(L"UDFO.txt", true),
            (std::vector<std::wstring>{appData + L"\\Microsoft\\Office\\Recent\\"}));
  EXPECT_TRUE(LoadFolderList(L"UDIFO.txt", false).empty());
  Put(L"UDFO.txt", "");
  EXPECT_TRUE(LoadFolderList(L"UDFO.txt", true).empty());
}

TEST_F(OptionsFilesTest, EntriesThatTheFilesCannotHold) {
  EXPECT_TRUE(IsStorableEntry(L"a b.txt"));
  EXPECT_TRUE(IsStorableEntry(L" "));
  // \x01 is the files' field separator and CR or LF their line end, so an entry holding any of
  // them is refused, as is the empty entry, while a single blank is allowed. "\x01" and "b" are
  // split into two literals because b is a hex digit that the escape would swallow.
  for (const wchar_t* bad : {L"", L"a\x01" L"b", L"a\r\nb", L"a\nb", L"a\r"}) EXPECT_FALSE(IsStorableEntry(bad));
}

// ------------------------------------------------------------------ unnecessary file types

TEST_F(OptionsFilesTest, UnnecessaryTypesTickedAndUnticked) {
  // Each line is tick flag, pattern and description, each followed by the \x01 separator.
  Put(L"DefUNFI.txt", "1\x01*.tmp\x01Temporary\r\n");
  std::vector<UnnecessaryType> types = LoadUnnecessaryFileTypes();
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].pattern, L"*.tmp");

  // UNFI.txt is read instead of DefUNFI.txt once it exists. An empty description is allowed, the
  // line without a separator is skipped, and the reading goes on past it. The flag 2 loads as
  // ticked. "\x01" "Backups" is split so that B is not read as a hex digit of the escape.
  Put(L"UNFI.txt", "1\x01*.tmp\x01\r\nno separator here\r\n0\x01*.bak\x01" "Backups\r\n2\x01*.old\x01x\r\n");
  types = LoadUnnecessaryFileTypes();
  ASSERT_EQ(types.size(), 3u);
  EXPECT_TRUE(types[0].ticked);
  EXPECT_EQ(types[0].description, L"");
  EXPECT_FALSE(types[1].ticked);
  EXPECT_EQ(types[1].description, L"Backups");
  EXPECT_TRUE(types[2].ticked);
  ASSERT_TRUE(SaveUnnecessaryFileTypes(types));
  // The save rewrites the ticked flag 2 as 1 and leaves out the skipped line.
  EXPECT_EQ(Get(L"UNFI.txt"), "1\x01*.tmp\x01\r\n0\x01*.bak\x01" "Backups\r\n1\x01*.old\x01x\r\n");
  // The scans take the ticked ones only.
  LoadUnnecessaryPatterns();
  // Only the ticked patterns reach the scans, in file order.
  EXPECT_EQ(State().lists.UnnecessaryPatterns, (std::vector<std::wstring>{L"*.tmp", L"*.old"}));

  // Unlike the line without a separator, each of these lines ends the reading, so only the line
  // before it is kept. A pattern that differs only in letter case counts as already loaded.
  struct Stop {
    const char* label;
    const char* file;
    size_t loaded;
  } stops[] = {{"fewer than three fields", "1\x01*.a\x01\r\n1\x01*.b\r\n1\x01*.c\x01\r\n", 1},
               {"a first field that is no number", "1\x01*.a\x01\r\nx\x01*.b\x01\r\n1\x01*.c\x01\r\n", 1},
               {"a pattern already loaded, in other case", "1\x01*.a\x01\r\n0\x01*.A\x01\r\n1\x01*.c\x01\r\n", 1}};
  for (const auto& s : stops) {
    SCOPED_TRACE(s.label);
    Put(L"UNFI.txt", s.file);
    EXPECT_EQ(LoadUnnecessaryFileTypes().size(), s.loaded);
  }
}

TEST_F(OptionsFilesTest, AddingAnUnnecessaryTypeIsChecked) {
  // Keys come from UnnecessaryTypeKey, and "*.TMP" is reported as existing against the key of
  // "*.tmp", so the key ignores letter case.
  std::unordered_set<std::wstring> keys{UnnecessaryTypeKey(L"*.tmp")};
  struct Case {
    const wchar_t* pattern;
    const wchar_t* description;
    const wchar_t* message;
  } cases[] = {{L"tmp", L"", kTypeFormatMessage},
               {L"", L"", kTypeFormatMessage},
               {L"*.TMP", L"", kTypeExistsMessage},
               {L"*.a\x01" L"b", L"", kUnstorableEntryMessage},
               {L"*.log", L"two\r\nlines", kUnstorableEntryMessage},
               {L"*.log", L"sep\x01", kUnstorableEntryMessage},
               {L"*.log", L"", L""},
               {L"*.log", L"Log files", L""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing_support::Narrow(c.pattern));
    EXPECT_EQ(CheckNewUnnecessaryType(c.pattern, c.description, keys), c.message);
  }
  // Only the last extension of the file name is taken. The dot in the folder "x.y" is not used, so
  // a name without an extension gives an empty type.
  EXPECT_EQ(TypeFromChosenFile(L"C:\\x\\report.old.bak"), L"*.bak");
  EXPECT_EQ(TypeFromChosenFile(L"C:\\x.y\\Makefile"), L"");
}

// ------------------------------------------------------------------ search options

TEST_F(OptionsFilesTest, UntouchedSearchOptionsWriteTheFiveLines) {
  SYSTEMTIME now{};
  now.wYear = 2009;
  now.wMonth = 3;
  now.wDay = 1;
  now.wHour = 14;
  // The clock is pinned so that the default dates written below are the same on every run.
  SetNowForTest(now);
  SearchSettings s = LoadSearchSettings();
  ASSERT_FALSE(s.drives.empty());
  ASSERT_TRUE(SaveSearchSettings(s));
  std::vector<std::wstring> lines;
  ASSERT_TRUE(ReadAnsiLines(P(L"srch.txt"), lines));
  ASSERT_EQ(lines.size(), 5u);
  // The first line names the drive chosen by default, C:, after a leading blank and followed by
  // its drive type name.
  EXPECT_EQ(lines[0], L" C: " + GetDriveTypeName(L"C:\\"));
  EXPECT_EQ(lines[1], L"0 0");
  EXPECT_EQ(lines[2], L"0 3/1/2009 3/1/2009");  // the pinned locale's order and separator
  EXPECT_EQ(lines[3], L"0 False True False 1000");
  EXPECT_EQ(lines[4], L"1 1 1");
  // The file ends with CR LF after the fifth line.
  EXPECT_EQ(Get(L"srch.txt").substr(Get(L"srch.txt").size() - 2), "\r\n");
}

TEST_F(OptionsFilesTest, SearchOptionsReadBackAndDamageStaysInItsField) {
  SearchSettings s = LoadSearchSettings();
  // Deselecting every drive must survive the round trip, which an empty first line has to carry.
  s.selected.assign(s.drives.size(), false);
  s.fileReference = 1;
  s.dateReference = 1;
  s.first = SYSTEMTIME{2009, 3, 0, 1, 0, 0, 0, 0};
  s.second = SYSTEMTIME{2009, 6, 0, 30, 0, 0, 0, 0};
  s.sizeOn = 1;
  s.sizeEquals = true;
  s.sizeAtLeast = false;
  s.sizeText = L"250";
  s.hidden = 0;
  ASSERT_TRUE(SaveSearchSettings(s));
  SearchSettings back = LoadSearchSettings();
  EXPECT_EQ(SearchFileLines(back), SearchFileLines(s));
  for (bool sel : back.selected) EXPECT_FALSE(sel);  // no drive selected stays so

  // A size that is no number keeps its initial text; every other field is read.
  SearchSettings base;
  base.drives = {L"C: Hard drive", L"D: CD-ROM drive"};
  base.selected = {false, false};
  // Each line fills its own fields. "abc" in the size field leaves base.sizeText at its initial
  // "1000", and the last line "0 1 0" gives readOnly 0, hidden 1 and system 0.
  ApplySearchLines({L" C: Hard drive", L"1 1", L"1 3/1/2009 6/30/2009", L"1 True False False abc", L"0 1 0"}, base);
  EXPECT_EQ(base.selected, (std::vector<bool>{true, false}));
  EXPECT_EQ(base.pathReference, 1);
  EXPECT_EQ(base.dateReference, 1);
  EXPECT_EQ(base.first.wMonth, 3);
  EXPECT_EQ(base.second.wDay, 30);
  EXPECT_TRUE(base.sizeEquals);
  EXPECT_FALSE(base.sizeAtLeast);
  EXPECT_EQ(base.sizeText, L"1000");
  EXPECT_EQ(base.readOnly, 0);
  EXPECT_EQ(base.hidden, 1);
  EXPECT_EQ(base.system, 0);
  // and the scans' loader reads the same file with only that field lost
  WriteAnsiFile(P(L"srch.txt"), L"\r\n0 1\r\n1 3/1/2009 6/30/2009\r\n1 True False False abc\r\n0 1 0\r\n");
  LoadSearchOptions();
  const ListState& l = State().lists;
  EXPECT_FALSE(l.IgnoreEmptyTarget);
  EXPECT_TRUE(l.IgnoreEmptyWorkingDir);
  EXPECT_TRUE(l.DateFilterOn);
  EXPECT_FALSE(l.SkipReadOnly);
  EXPECT_TRUE(l.SkipHidden);
  EXPECT_FALSE(l.SkipSystem);

  // Only plain decimal digits up to 2147483647, the largest int, are accepted; a sign, a blank, a
  // point, the empty text and 2147483648 all fail.
  EXPECT_TRUE(IsWholeSizeText(L"0"));
  EXPECT_TRUE(IsWholeSizeText(L"2147483647"));
  for (const wchar_t* bad : {L"", L"12a", L"-5", L" 5", L"1.5", L"2147483648", L"99999999999"})
    EXPECT_FALSE(IsWholeSizeText(bad)) << testing_support::Narrow(bad);
}

TEST_F(OptionsFilesTest, SearchDatesHaveNoBlankAndReadBackInOtherLocales) {
  SYSTEMTIME d{2009, 12, 0, 31, 0, 0, 0, 0};
  // English (US), German, Japanese, Lithuanian, Hungarian: other orders, separators with blanks.
  for (WORD language : {0x0409, 0x0407, 0x0411, 0x0427, 0x040E}) {
    LCID lcid = MAKELCID(language, SORT_DEFAULT);
    std::wstring text = SearchDateText(d, lcid);
    SCOPED_TRACE(testing_support::Narrow(text));
    EXPECT_EQ(text.find(L' '), std::wstring::npos);
    DATE back = 0;
    ASSERT_TRUE(SUCCEEDED(VarDateFromStr(text.data(), lcid, 0, &back)));
    SYSTEMTIME st{};
    ASSERT_TRUE(VariantTimeToSystemTime(back, &st));
    EXPECT_EQ(st.wYear, 2009);
    EXPECT_EQ(st.wMonth, 12);
    EXPECT_EQ(st.wDay, 31);
  }
  SYSTEMTIME back{};
  // Without an LCID the default locale is used, and ParseLocaleDate reads the text back.
  ASSERT_TRUE(ParseLocaleDate(SearchDateText(d), back));
  EXPECT_EQ(back.wDay, 31);
}

// ------------------------------------------------------------------ cookies to keep

TEST_F(OptionsFilesTest, KeepListRoundTripAndDeletionWhenEmpty) {
  // ck.txt is one line: each cookie's folder and name joined into a full path, each followed by
  // \x01, with one CR LF at the end.
  std::vector<KeptCookie> kept{{L"user@a.txt", L"C:\\Cookies\\"}, {L"user@b.txt", L"C:\\Cookies\\Sub\\"}};
  ASSERT_TRUE(SaveKeepCookies(kept));
  EXPECT_EQ(Get(L"ck.txt"), "C:\\Cookies\\user@a.txt\x01" "C:\\Cookies\\Sub\\user@b.txt\x01\r\n");
  std::vector<KeptCookie> back = LoadKeepCookies();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].name, L"user@b.txt");
  EXPECT_EQ(back[1].path, L"C:\\Cookies\\Sub\\");
  ASSERT_TRUE(SaveKeepCookies({}));
  // An empty list deletes ck.txt instead of writing an empty file.
  EXPECT_FALSE(Exists(P(L"ck.txt")));
  EXPECT_TRUE(SaveKeepCookies({}));  // nothing to delete

  Put(L"ck.txt", "no separator\r\n");
  EXPECT_TRUE(LoadKeepCookies().empty());
  // "a.txt" with no folder loads with an empty path. "C:\y\A.TXT" matches the first name when
  // letter case is ignored, although its folder differs, and ends the reading there. The strings
  // are split so that C and c are not taken as hex digits after \x01.
  Put(L"ck.txt", "a.txt\x01" "C:\\x\\b.txt\x01" "C:\\y\\A.TXT\x01" "c.txt\x01\r\n");
  back = LoadKeepCookies();  // the second "a.txt" ends the reading
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, L"a.txt");
  EXPECT_EQ(back[0].path, L"");
}

TEST_F(OptionsFilesTest, CookieFilesOfTheFolderAndItsSubfolders) {
  std::wstring folder = Dir() + L"Cookies";
  MakeDirs(folder + L"\\Sub");
  WriteBytes(folder + L"\\user@a.txt", "12345");
  WriteBytes(folder + L"\\index.dat", "x");
  WriteBytes(folder + L"\\Sub\\user@b.txt", "");
  // Without a Cookies value under Shell Folders there is no cookie folder.
  EXPECT_EQ(CookieFolder(), L"");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             L"Cookies", folder);
  // The folder read from the registry gets a final backslash.
  ASSERT_EQ(CookieFolder(), folder + L"\\");
  std::vector<CookieFileRow> rows = ListCookieFiles(CookieFolder());
  // Only .txt files are listed, subfolders included: index.dat is left out and the empty file is
  // kept. bytes is the size as decimal text, and path is the file's own folder with a final
  // backslash.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, L"user@a.txt");
  EXPECT_EQ(rows[0].bytes, L"5");
  EXPECT_EQ(rows[0].path, folder + L"\\");
  EXPECT_FALSE(rows[0].date.empty());
  EXPECT_EQ(rows[1].name, L"user@b.txt");
  EXPECT_EQ(rows[1].path, folder + L"\\Sub\\");
}

// The list takes the rows in the order it would sort them itself: the order of
// CompareStringW with letter case ignored, equal names kept in their order.
TEST_F(OptionsFilesTest, CookieRowsAreSortedAsTheListSortsAColumn) {
  // Case variants, punctuation, digits, accented letters, an empty name and a second "a.txt".
  // bytes holds each row's first index, so the order of equal names can be checked.
  const wchar_t* names[] = {L"b.txt",   L"A.txt",       L"a.txt",      L"_x.txt",  L"-y.txt",   L"Z10.txt",
                            L"z2.txt",  L"\u00e4.txt",  L"\u00e9.txt", L"co-op.txt", L"coop.txt", L"user@site.txt",
                            L"user@Site.txt", L"10.txt", L"9.txt",     L"1.txt",   L"'q.txt",   L"\u00df.txt",
                            L"ss.txt",  L"",            L"B.TXT",      L"a b.txt", L"a.txt"};
  std::vector<CookieFileRow> rows;
  for (size_t i = 0; i < std::size(names); ++i) rows.push_back({names[i], std::to_wstring(i), L"", L""});
  std::vector<CookieFileRow> expected = rows;
  std::stable_sort(expected.begin(), expected.end(), [](const CookieFileRow& x, const CookieFileRow& y) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, x.name.data(), static_cast<int>(x.name.size()),
                          y.name.data(), static_cast<int>(y.name.size())) == CSTR_LESS_THAN;
  });
  SortCookieRowsByName(rows);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].name) << i;
    EXPECT_EQ(rows[i].bytes, expected[i].bytes) << i;  // equal names keep their order
  }

  // The files of a folder come out in that order whatever order the walk meets them in.
  std::wstring folder = Dir() + L"Jar";
  MakeDirs(folder + L"\\Sub");
  WriteBytes(folder + L"\\zeta.txt", "1");
  WriteBytes(folder + L"\\Sub\\Alpha.txt", "22");
  WriteBytes(folder + L"\\beta.txt", "333");
  WriteBytes(folder + L"\\Sub\\gamma.dat", "4");
  // Files from the subfolder and the top folder are merged into one name order: Alpha.txt from Sub
  // comes first, and gamma.dat is not listed. bytes is the size, "2" for the two-byte file.
  std::vector<CookieFileRow> listed = ListCookieFiles(folder + L"\\");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, L"Alpha.txt");
  EXPECT_EQ(listed[0].bytes, L"2");
  EXPECT_EQ(listed[0].path, folder + L"\\Sub\\");
  EXPECT_EQ(listed[1].name, L"beta.txt");
  EXPECT_EQ(listed[1].bytes, L"3");
  EXPECT_EQ(listed[2].name, L"zeta.txt");
  EXPECT_FALSE(listed[2].date.empty());
  EXPECT_TRUE(ListCookieFiles(folder).empty());  // a folder is named with its final backslash
}

}  // namespace
