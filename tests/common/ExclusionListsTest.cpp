// The list loaders, the search-option loader and the four tests over the lists.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/ExclusionLists.h"
#include "common/ProgramState.h"
#include "common/TextHelpers.h"

using testing_support::Narrow;
using testing_support::WriteBytes;

namespace {

// ProgramFile writes raw bytes into the program folder, where the loaders look for their list
// files.
class ExclusionListsTest : public testing_support::SweeporaTest {
 protected:
  void ProgramFile(const std::wstring& name, const std::string& bytes) {
    WriteBytes(ProgramDir() + L"\\" + name, bytes);
  }
};

using ListMember = std::vector<std::wstring> ListState::*;

// One loader case: the files to write, the loader, the ListState member it fills (as a pointer to
// member) and the entries expected.
struct PlainListCase {
  const char* label;
  std::vector<std::pair<std::wstring, std::string>> files;
  void (*load)();
  ListMember list;
  std::vector<std::wstring> expected;
};

TEST_F(ExclusionListsTest, PlainListsTakeTheirFileOrDefaultAndKeepLinesAsRead) {
  // A list file that exists, even an empty one, takes precedence over its Def file. A byte above
  // 0x7F is turned into a wide character through the ANSI code page. UDIFO.txt has no default
  // file.
  const PlainListCase cases[] = {
      {"no IFI.txt: the default names", {{L"DefIFI.txt", "thumbs.db\r\ndesktop.ini\r\n"}}, LoadIgnoredFiles,
       &ListState::IgnoredFiles, {L"thumbs.db", L"desktop.ini"}},
      {"an empty IFI.txt ignores nothing and hides the default",
       {{L"IFI.txt", ""}, {L"DefIFI.txt", "thumbs.db\r\n"}}, LoadIgnoredFiles, &ListState::IgnoredFiles, {}},
      {"IFI.txt before the default", {{L"IFI.txt", "x.txt\r\n"}, {L"DefIFI.txt", "thumbs.db\r\n"}},
       LoadIgnoredFiles, &ListState::IgnoredFiles, {L"x.txt"}},
      {"empty lines skipped, blank lines, blanks and case kept, last line without CR LF",
       {{L"IFI.txt", "A.TXT\r\n\r\n  \r\n b.Txt \r\n\r\nlast"}}, LoadIgnoredFiles, &ListState::IgnoredFiles,
       {L"A.TXT", L"  ", L" b.Txt ", L"last"}},
      {"text in the ANSI code page", {{L"IFI.txt", "caf\xE9.txt\r\n"}}, LoadIgnoredFiles,
       &ListState::IgnoredFiles, {L"caf\u00E9.txt"}},
      {"no file at all", {}, LoadIgnoredFiles, &ListState::IgnoredFiles, {}},
      {"IE.txt read", {{L"IE.txt", "tmp\r\nlog\r\n"}}, LoadIgnoredExtensions, &ListState::IgnoredExtensions,
       {L"tmp", L"log"}},
      {"DefIE.txt is the default for the scans too", {{L"DefIE.txt", "tmp\r\n"}}, LoadIgnoredExtensions,
       &ListState::IgnoredExtensions, {L"tmp"}},
      {"an empty IE.txt hides DefIE.txt", {{L"IE.txt", ""}, {L"DefIE.txt", "tmp\r\n"}}, LoadIgnoredExtensions,
       &ListState::IgnoredExtensions, {}},
      {"UDIFO.txt read", {{L"UDIFO.txt", "C:\\Temp\\\r\n\r\nD:\\Old files\\\r\n"}}, LoadExcludedFolders,
       &ListState::ExcludedFolders, {L"C:\\Temp\\", L"D:\\Old files\\"}},
      {"no UDIFO.txt", {}, LoadExcludedFolders, &ListState::ExcludedFolders, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // All five list files are removed before each case, so a file from an earlier case cannot act
    // as the list or its default.
    for (const wchar_t* n : {L"IFI.txt", L"DefIFI.txt", L"IE.txt", L"DefIE.txt", L"UDIFO.txt"})
      DeleteFileW((ProgramDir() + L"\\" + n).c_str());
    for (const auto& f : c.files) ProgramFile(f.first, f.second);
    // A sentinel entry shows that the loader replaces the list instead of appending to it, and
    // empties it when there is no file.
    State().lists.*c.list = {L"left from the last load"};
    c.load();
    EXPECT_EQ(State().lists.*c.list, c.expected);
  }
}

// 40000 lines are written, and entries 0 through 32767 are kept. The count is therefore 32768 and
// the last entry is f32767.
TEST_F(ExclusionListsTest, ListStopsAt32768Entries) {
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    text += "f";
    text += std::to_string(i);
    text += "\r\n";
  }
  ProgramFile(L"IE.txt", text);
  LoadIgnoredExtensions();
  ASSERT_EQ(State().lists.IgnoredExtensions.size(), 32768u);
  EXPECT_EQ(State().lists.IgnoredExtensions.back(), L"f32767");
}

TEST_F(ExclusionListsTest, BinaryFilesLoseNothingAndCrashNothing) {
  // NULs, control characters, bytes above 0x7F and lone CR / LF line ends.
  const std::string binary("a\0b\r\n\x1A\x01\x02\r\n\xFF\xFE\rmid\nend", 20);
  ProgramFile(L"IFI.txt", binary);
  LoadIgnoredFiles();
  const std::vector<std::wstring> expected = {std::wstring(L"a\0b", 3), L"\x1A\x01\x02", L"\u00FF\u00FE", L"mid",
                                              L"end"};
  EXPECT_EQ(State().lists.IgnoredFiles, expected);
  // END matches the entry end, so ignored names are compared without regard to case.
  EXPECT_TRUE(IsIgnoredFile(L"END"));

  // Patterns: the damaged second line ends the loading, the first stays.
  ProgramFile(L"UNFI.txt", std::string("1\x01*.tmp\x01Temp\r\n\xFF\0garbage\r\n1\x01*.bak\x01\r\n", 35));
  LoadUnnecessaryPatterns();
  EXPECT_EQ(State().lists.UnnecessaryPatterns, std::vector<std::wstring>{L"*.tmp"});

  // Search options: a binary file gives the defaults.
  State().lists.SkipHidden = false;
  State().lists.IgnoreEmptyTarget = false;
  ProgramFile(L"srch.txt", binary);
  LoadSearchOptions();
  EXPECT_TRUE(State().lists.SkipHidden);
  EXPECT_TRUE(State().lists.IgnoreEmptyTarget);
}

// For both files, nullopt means the file is absent, while an empty string means it exists but is
// empty.
struct PatternFileCase {
  const char* label;
  std::optional<std::string> unfi;
  std::optional<std::string> defUnfi;
  std::vector<std::wstring> expected;
};

TEST_F(ExclusionListsTest, UnnecessaryPatternsTakeTickedLinesUntilDamage) {
  const PatternFileCase cases[] = {
      {"ticked lines only; other numbers are not ticked",
       "1\x01*.tmp\x01Temp files\r\n0\x01*.bak\x01" "Backups\r\n2\x01*.old\x01\r\n1\x01~*\x01\r\n", std::nullopt,
       {L"*.tmp", L"~*"}},
      {"empty lines skipped, description optional", "\r\n1\x01*.a\x01\r\n\r\n1\x01*.b", std::nullopt,
       {L"*.a", L"*.b"}},
      {"a ticked line without a pattern ends the loading", "1\x01*.a\x01\r\n1\r\n1\x01*.b\x01\r\n", std::nullopt,
       {L"*.a"}},
      {"an unticked line without a pattern is only skipped", "0\r\n1\x01*.a\x01\r\n", std::nullopt, {L"*.a"}},
      {"a first field that is no number ends the loading", "1\x01*.a\x01\r\nyes\x01*.b\x01\r\n1\x01*.c\x01\r\n",
       std::nullopt, {L"*.a"}},
      {"a line without separators is no number either", "1\x01*.a\x01\r\n*.b\r\n1\x01*.c\x01\r\n", std::nullopt,
       {L"*.a"}},
      {"the pattern is kept as written", "1\x01 *.X y\x01\r\n", std::nullopt, {L" *.X y"}},
      {"no UNFI.txt: the ticked default patterns", std::nullopt, "0\x01*.x\x01\r\n1\x01*.def\x01\r\n",
       {L"*.def"}},
      {"an empty UNFI.txt hides the default", "", "1\x01*.def\x01\r\n", {}},
      {"neither file", std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both files are removed before each case, so only the case's own files count.
    DeleteFileW((ProgramDir() + L"\\UNFI.txt").c_str());
    DeleteFileW((ProgramDir() + L"\\DefUNFI.txt").c_str());
    if (c.unfi) ProgramFile(L"UNFI.txt", *c.unfi);
    if (c.defUnfi) ProgramFile(L"DefUNFI.txt", *c.defUnfi);
    State().lists.UnnecessaryPatterns = {L"left from the last load"};
    LoadUnnecessaryPatterns();
    EXPECT_EQ(State().lists.UnnecessaryPatterns, c.expected);
  }
}

// Builds the date value for midnight of the given day, for comparison with the m/d/yyyy dates the
// loader reads.
double Ole(WORD y, WORD m, WORD d) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = m;
  st.wDay = d;
  return SystemTimeToOleDate(st);
}

// target and workingDir are the expected IgnoreEmptyTarget and IgnoreEmptyWorkingDir; first and
// second are the two filter dates.
struct SearchOptionsCase {
  const char* label;
  std::optional<std::string> file;  // nullopt: no srch.txt
  bool target, workingDir, dateOn;
  double first, second;
  bool readOnly, hidden, system;
};

TEST_F(ExclusionListsTest, SearchOptionsReadLinesTwoToFive) {
  // Before each load every option holds the opposite of its default and the
  // dates hold 100 and 200, so each case shows what the loader set.
  const double k1 = Ole(2009, 3, 1), k2 = Ole(2009, 6, 30);
  const SearchOptionsCase cases[] = {
      {"no file: the defaults, dates untouched", std::nullopt, true, true, false, 100, 200, true, true, true},
      {"a full file", " C: Hard drive\r\n0 1\r\n1 3/1/2009 6/30/2009\r\n1 False True False 1000\r\n1 1 0\r\n", false,
       true, true, k1, k2, true, true, false},
      {"line 2 counts only 1 as on, line 5 every value but 0", "\r\n2 1\r\n0\r\n0\r\n2 0 0\r\n", false, true, false,
       100, 200, true, false, false},
      {"line 2 with one field: only the missing one takes its default",
       "\r\n1\r\n1 3/1/2009 6/30/2009\r\n0\r\n0 0 0\r\n", true, true, true, k1, k2, false, false, false},
      {"a size that is not a number changes no other option",
       "\r\n0 0\r\n1 3/1/2009 6/30/2009\r\n1 False True False abc\r\n0 0 0\r\n", false, false, true, k1, k2, false,
       false, false},
      {"a size flag that is not True/False changes nothing", "\r\n0 0\r\n0\r\n1 Yes True False 1000\r\n0 0 0\r\n",
       false, false, false, 100, 200, false, false, false},
      {"a size of more than 32 bits changes nothing", "\r\n0 0\r\n0\r\n1 False True False 99999999999\r\n0 0 0\r\n",
       false, false, false, 100, 200, false, false, false},
      {"True/False in any case; an unused size line needs no fields",
       "\r\n0 0\r\n0\r\n1 false TRUE False 5\r\n0 0 0\r\n", false, false, false, 100, 200, false, false, false},
      {"size off with no more fields", "\r\n0 0\r\n0\r\n0\r\n0 1 0\r\n", false, false, false, 100, 200, false, true,
       false},
      {"a date that cannot be read: only the date filter is off, dates untouched",
       "\r\n0 0\r\n1 31/31/2009 6/30/2009\r\n0\r\n0 0 0\r\n", false, false, false, 100, 200, false, false, false},
      {"a second date missing: only the date filter is off", "\r\n0 0\r\n1 3/1/2009\r\n0\r\n0 0 0\r\n", false,
       false, false, 100, 200, false, false, false},
      {"two blanks in a row leave an empty field, which takes its default", "\r\n0  1\r\n0\r\n0\r\n0 0 0\r\n",
       false, true, false, 100, 200, false, false, false},
      {"line 5 with two fields: the third takes its default", "\r\n0 0\r\n0\r\n0\r\n0 0\r\n", false, false, false,
       100, 200, false, false, true},
      {"later lines are ignored", "\r\n0 0\r\n0\r\n0\r\n0 0 0\r\ngarbage here\r\n", false, false, false, 100, 200,
       false, false, false},
      {"an empty file changes nothing", "", false, false, true, 100, 200, false, false, false},
      {"a short file sets only what it holds", "\r\n1 1\r\n", true, true, true, 100, 200, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteFileW((ProgramDir() + L"\\srch.txt").c_str());
    if (c.file) ProgramFile(L"srch.txt", *c.file);
    ListState& l = State().lists;
    // Opposites of the defaults, which are on for both ignore options and the three skip options
    // and off for the date filter. An empty srch.txt, unlike a missing one, keeps these values.
    l.IgnoreEmptyTarget = l.IgnoreEmptyWorkingDir = false;
    l.DateFilterOn = true;
    l.DateFilterFirst = 100;
    l.DateFilterSecond = 200;
    l.SkipReadOnly = l.SkipHidden = l.SkipSystem = false;
    LoadSearchOptions();
    EXPECT_EQ(l.IgnoreEmptyTarget, c.target);
    EXPECT_EQ(l.IgnoreEmptyWorkingDir, c.workingDir);
    EXPECT_EQ(l.DateFilterOn, c.dateOn);
    EXPECT_DOUBLE_EQ(l.DateFilterFirst, c.first);
    EXPECT_DOUBLE_EQ(l.DateFilterSecond, c.second);
    EXPECT_EQ(l.SkipReadOnly, c.readOnly);
    EXPECT_EQ(l.SkipHidden, c.hidden);
    EXPECT_EQ(l.SkipSystem, c.system);
  }
}

// One membership check: the function, the list it reads, the list's entries, the name to test and
// the expected answer.
struct MembershipCase {
  bool (*test)(std::wstring_view);
  ListMember list;
  std::vector<std::wstring> entries;
  std::wstring input;
  bool expected;
};

TEST_F(ExclusionListsTest, IgnoredFilesExtensionsAndExcludedFolders) {
  const MembershipCase cases[] = {
      {IsIgnoredFile, &ListState::IgnoredFiles, {L"THUMBS.DB"}, L"Thumbs.db", true},
      {IsIgnoredFile, &ListState::IgnoredFiles, {L"THUMBS.DB"}, L"Thumbs.db.bak", false},
      {IsIgnoredFile, &ListState::IgnoredFiles, {L"THUMBS.DB"}, L"humbs.db", false},
      {IsIgnoredFile, &ListState::IgnoredFiles, {L"x", L"\u00C4PFEL.TXT"}, L"\u00E4pfel.txt", true},
      {IsIgnoredFile, &ListState::IgnoredFiles, {}, L"Thumbs.db", false},
      {IsIgnoredExtension, &ListState::IgnoredExtensions, {L"log"}, L"report.LOG", true},
      {IsIgnoredExtension, &ListState::IgnoredExtensions, {L"log"}, L"report.log.gz", false},
      {IsIgnoredExtension, &ListState::IgnoredExtensions, {L"gz"}, L"report.log.gz", true},
      {IsIgnoredExtension, &ListState::IgnoredExtensions, {L"log"}, L".log", true},
      {IsIgnoredExtension, &ListState::IgnoredExtensions, {L".log"}, L"report.log", false},
      {IsIgnoredExtension, &ListState::IgnoredExtensions, {L"*.log"}, L"report.log", false},
      {IsIgnoredExtension, &ListState::IgnoredExtensions, {L"Makefile"}, L"Makefile", false},
      {IsIgnoredExtension, &ListState::IgnoredExtensions, {L"log"}, L"log", false},
      {IsExcludedFolder, &ListState::ExcludedFolders, {L"c:\\temp\\"}, L"C:\\Temp\\Sub\\", true},
      {IsExcludedFolder, &ListState::ExcludedFolders, {L"c:\\temp\\"}, L"C:\\Temp\\", true},
      {IsExcludedFolder, &ListState::ExcludedFolders, {L"c:\\temp\\"}, L"C:\\Temp2\\", false},
      {IsExcludedFolder, &ListState::ExcludedFolders, {L"d:\\x\\", L"\\cache\\"}, L"C:\\Users\\u\\CACHE\\y\\",
       true},
      {IsExcludedFolder, &ListState::ExcludedFolders, {}, L"C:\\Temp\\", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.input));
    // The list is set directly, without a load, so only the test function is exercised.
    State().lists.*c.list = c.entries;
    EXPECT_EQ(c.test(c.input), c.expected);
  }
}

struct WildcardCase {
  std::vector<std::wstring> patterns;
  std::wstring name;
  bool expected;
};

TEST_F(ExclusionListsTest, UnnecessaryFilePatterns) {
  // longA gives a 20000-character name. "*A*A*A*B" must fail on it, since it holds no B, and "*A"
  // must match.
  const std::wstring longA(20000, L'A');
  // * matches any run, ? one character, # one digit, and [..] a set or range with [!..] as its
  // complement. A hyphen first or last in a set is literal, as are *, ?, # and [ inside brackets
  // and a lone ]. Case is ignored, ä included.
  const WildcardCase cases[] = {
      {{L"~*"}, L"~WRL0001.TMP", true},
      {{L"*.?~?"}, L"DOC.$~$", true},
      {{L"FILE#.BAK"}, L"FILE1.BAK", true},
      {{L"FILE#.BAK"}, L"FILEX.BAK", false},
      {{L"FILE#.BAK"}, L"FILE12.BAK", false},
      {{L"*.tmp"}, L"a.TMP", true},
      {{L"*.TMP"}, L"A.B.TMP", true},
      {{L"*.TMP"}, L".TMP", true},
      {{L"*.TMP"}, L"a.tmpx", false},
      {{L"*.TMP"}, L"TMP", false},
      {{L"?"}, L"", false},
      {{L"?"}, L"a", true},
      {{L"??"}, L"a", false},
      {{L"*"}, L"", true},
      {{L""}, L"", true},
      {{L""}, L"a", false},
      {{L"*a*b"}, L"xaxxb", true},
      {{L"*a*b"}, L"xbxa", false},
      {{L"[A-C]*.log"}, L"b1.log", true},
      {{L"[A-C]*.log"}, L"d1.log", false},
      {{L"[!A-C]*"}, L"d", true},
      {{L"[!A-C]*"}, L"a", false},
      {{L"[-_]x"}, L"-x", true},
      {{L"[-_]x"}, L"_x", true},
      {{L"[-_]x"}, L"ax", false},
      {{L"[a-]x"}, L"-x", true},
      {{L"[a-]x"}, L"bx", false},
      {{L"[!-]x"}, L"-x", false},
      {{L"[!-]x"}, L"bx", true},
      {{L"[*]x"}, L"*x", true},
      {{L"[*]x"}, L"ax", false},
      {{L"[?]"}, L"?", true},
      {{L"[?]"}, L"a", false},
      {{L"[#]1"}, L"#1", true},
      {{L"[#]1"}, L"11", false},
      {{L"[[]"}, L"[", true},
      {{L"a]b"}, L"a]b", true},
      {{L"*.\u00E4"}, L"x.\u00C4", true},
      {{L"*A*A*A*B"}, longA, false},
      {{L"*A"}, longA, true},
      // Patterns in list order; the first match decides, a malformed one ends the test.
      {{L"*.bak", L"a[", L"*.tmp"}, L"x.bak", true},
      {{L"*.bak", L"a[", L"*.tmp"}, L"x.tmp", false},
      {{L"[b-a]"}, L"a", false},
      {{}, L"x.tmp", false},
  };
  for (const auto& c : cases) {
    // The name is cut to 40 characters so the 20000-character name does not flood the trace.
    SCOPED_TRACE(Narrow(c.name.substr(0, 40)) + " / " + (c.patterns.empty() ? "" : Narrow(c.patterns.front())));
    State().lists.UnnecessaryPatterns = c.patterns;
    EXPECT_EQ(IsUnnecessaryFile(c.name), c.expected);
  }
}

TEST_F(ExclusionListsTest, PatternTestFollowsTheListAfterALoad) {
  ProgramFile(L"UNFI.txt", "1\x01*.tmp\x01\r\n");
  LoadUnnecessaryPatterns();
  EXPECT_TRUE(IsUnnecessaryFile(L"x.tmp"));
  // Changing UnnecessaryPatterns after a load changes the result at once, and an empty list
  // matches nothing.
  State().lists.UnnecessaryPatterns = {L"*.bak"};
  EXPECT_TRUE(IsUnnecessaryFile(L"x.bak"));
  EXPECT_FALSE(IsUnnecessaryFile(L"x.tmp"));
  State().lists.UnnecessaryPatterns.clear();
  EXPECT_FALSE(IsUnnecessaryFile(L"x.bak"));
}

}  // namespace

// A list holding a line longer than any path is refused when it is loaded: it
// protects everything, and the run names it in its message.
TEST_F(ExclusionListsTest, AListLineLongerThanAnyPathRefusesTheList) {
  // A line of more than 70000 characters exceeds the 32767-character limit of the longest Windows
  // path.
  const std::string longLine = "C:\\kept\\" + std::string(70000, 'x');
  // The long line sits in a different place in each list: after a usable entry, before one, and as
  // a last line without CR LF.
  ProgramFile(L"UDIFO.txt", "C:\\kept\r\n" + longLine + "\r\n");
  ProgramFile(L"IFI.txt", longLine + "\r\nnotes.txt\r\n");
  ProgramFile(L"IE.txt", "tmp\r\n" + longLine);
  LoadIgnoredFiles();
  LoadExcludedFolders();
  LoadIgnoredExtensions();
  // A refused list protects everything: every folder is excluded and every name and extension is
  // ignored.
  EXPECT_TRUE(IsExcludedFolder(L"C:\\other\\folder\\"));
  EXPECT_TRUE(IsIgnoredFile(L"anything.dat"));
  EXPECT_TRUE(IsIgnoredExtension(L"anything.dat"));
  // The expected order IFI, IE, UDIFO differs from the load order above, so UnreadableLists
  // reports in an order of its own rather than in load order.
  const std::vector<std::wstring> refused = UnreadableLists();
  EXPECT_EQ(refused, (std::vector<std::wstring>{ProgramDir() + L"\\IFI.txt", ProgramDir() + L"\\IE.txt",
                                                ProgramDir() + L"\\UDIFO.txt"}));
}
