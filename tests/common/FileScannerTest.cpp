// The folder scanner: found lists, walk order, exclusions, the stop path, links,
// the review checks and their rows, the own-list walk and the dead-shortcut rule.
#include <windows.h>
#include <objbase.h>
#include <winioctl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/ExclusionLists.h"
#include "common/FileScanner.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextHelpers.h"

using testing_support::Exists;
using testing_support::MakeDirs;
using testing_support::Narrow;
using testing_support::TestHost;
using testing_support::WriteBytes;

namespace {

// A fake main link that only records what the scanner sends it. Tests read back the status texts,
// stop messages, review rows and the count of review-window releases after each scan.
class RecordingLink final : public IMainLink {
 public:
  std::vector<std::wstring> statuses;
  std::vector<std::wstring> stops;
  std::vector<ReviewRow> rows;
  // The stop tests expect this to reach exactly one per ended scan, however deep the walk was.
  int releases = 0;
  // Each override only appends or counts, so the recorded vectors keep the calls in the order the
  // scanner made them.
  void SetStatus(const std::wstring& text) override { statuses.push_back(text); }
  void stopOperation(const std::wstring& message) override { stops.push_back(message); }
  void AddReviewRow(const ReviewRow& row) override { rows.push_back(row); }
  void ReleaseReviewWindow() override { ++releases; }
};

// The names of `folder`'s entries in the order the platform lists them.
std::vector<std::wstring> Listing(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  // The pattern is folder plus "*", so folder must end in a backslash. A failed search returns an
  // empty list, which leaves every name unplaced in InListingOrder.
  HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

// `items` (names inside `folder`, or groups keyed by such a name) in listing order.
template <class T>
std::vector<T> InListingOrder(const std::wstring& folder, std::vector<std::pair<std::wstring, T>> items) {
  std::vector<std::wstring> order = Listing(folder);
  // pos gives a name's index in the listing, or the listing's size when the name is absent. Absent
  // names therefore compare equal, and stable_sort keeps them in their given order.
  auto pos = [&](const std::wstring& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  // Sorting by listing position rather than alphabetically lets expectations follow whatever order
  // FindFirstFileW and FindNextFileW return on this volume.
  std::stable_sort(items.begin(), items.end(), [&](auto& a, auto& b) { return pos(a.first) < pos(b.first); });
  std::vector<T> out;
  for (auto& i : items) out.push_back(i.second);
  return out;
}

// Flattens a list of vectors into one, keeping each part's order. Expected walk orders are built
// from per-folder groups this way.
template <class T>
std::vector<T> Concat(std::vector<std::vector<T>> parts) {
  std::vector<T> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}


// Writes a .lnk file through the shell link COM object. An empty target or working folder leaves
// that field unset, so tests can make shortcuts lacking either. Returns false when
// CoCreateInstance fails, for instance if COM is not initialised on the thread.
bool MakeShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& workingDir) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  if (!target.empty()) link->SetPath(target.c_str());
  if (!workingDir.empty()) link->SetWorkingDirectory(workingDir.c_str());
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Save(path.c_str(), TRUE));
  // file stays null when QueryInterface failed, hence the check before Release.
  if (file) file->Release();
  link->Release();
  return ok;
}

// Sets a file's last-write time to a local date and time.
void SetLocalWriteTime(const std::wstring& path, WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  // Day of week and milliseconds stay zero; SystemTimeToFileTime ignores the day of week.
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  FILETIME local, utc;
  // ASSERT_* in a void helper returns only from this helper, not from the calling test, which goes
  // on.
  ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
  // Converting local time to UTC here means a scanner that turns the file time back into local
  // time sees the same wall-clock date and time the test wrote.
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  // FILE_WRITE_ATTRIBUTES is enough access for SetFileTime. The null creation and access times
  // leave those two stamps unchanged.
  HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  SetFileTime(f, nullptr, nullptr, &utc);
  CloseHandle(f);
}

// A file of the given length without writing its bytes (sparse on the host).
bool MakeLongFile(const std::wstring& path, long long length) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD ret = 0;
  // Marking the file sparse first keeps a multi-gigabyte length cheap. The result is ignored, so a
  // volume without sparse files still gets a file of the right length, only allocated in full.
  DeviceIoControl(f, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ret, nullptr);
  LARGE_INTEGER li;
  li.QuadPart = length;
  // Moving the pointer to length and calling SetEndOfFile sets the size. For example, 3LL << 30
  // gives 3221225472 bytes.
  bool ok = SetFilePointerEx(f, li, nullptr, FILE_BEGIN) && SetEndOfFile(f);
  CloseHandle(f);
  return ok;
}

// Returns the find data of one path, or a zeroed record when nothing matches. Rows are compared
// with a file's own size and write time through it.
WIN32_FIND_DATAW FindData(const std::wstring& path) {
  WIN32_FIND_DATAW fd{};
  HANDLE h = FindFirstFileW(path.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  return fd;
}

// Sorted so tests compare against a fixed list whatever order the scanner emitted rows in.
// std::sort is ordinal, so upper case comes first: "Makefile" before "archive.tar.gz",
// "Hidden.LNK" before "dead.lnk".
std::vector<std::wstring> RowNames(const std::vector<ReviewRow>& rows) {
  std::vector<std::wstring> names;
  for (const auto& r : rows) names.push_back(r.Name);
  std::sort(names.begin(), names.end());
  return names;
}

class FileScannerTest : public testing_support::SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    // Every scan in these tests reports to link, so its fields can be read after each call.
    SetMainLink(&link);
  }
  void TearDown() override {
    // Turns the shortcut reader off after each test, because the shortcut tests switch it on and
    // IsDeadShortcut's answer depends on it.
    InitShortcutShell(false);
    SweeporaTest::TearDown();
  }
  // A file below Dir(), its folders made as needed.
  std::wstring File(const std::wstring& rel, const std::string& bytes = "") {
    WriteBytes(Dir() + rel, bytes);
    return Dir() + rel;
  }
  // rel is given with a trailing backslash, and the returned path keeps it.
  std::wstring Folder(const std::wstring& rel) {
    MakeDirs(Dir() + rel);
    return Dir() + rel;
  }
  // Direct references to the scanner's found lists, so tests can preload leftovers or read
  // results.
  std::vector<std::wstring>& Files() { return State().found.FoundFiles; }
  std::vector<std::wstring>& Folders() { return State().found.FoundFolders; }

  RecordingLink link;
};

// ------------------------------------------------------------------ collecting

TEST_F(FileScannerTest, ModeZeroCollectsEachFoldersFilesThenItsSubfoldersDepthFirst) {
  const std::wstring a = Dir() + L"A\\";
  File(L"A\\a1");
  File(L"A\\a2.txt");
  File(L"A\\B\\b1");
  File(L"A\\B\\C\\c1");
  File(L"A\\D\\d1");
  Folder(L"A\\E\\");
  // Leftover entries check that ClearFoundLists empties both lists. It also sets both counts to
  // -1.
  Files() = {L"left over"};
  Folders() = {L"left over\\"};
  ClearFoundLists();
  EXPECT_EQ(State().found.FoundCount(), -1);
  EXPECT_EQ(State().found.FolderCount(), -1);

  ScanFolder(a, L"*.*", 0);

  std::vector<std::wstring> expectedFiles =
      Concat<std::wstring>({InListingOrder<std::wstring>(a, {{L"a1", a + L"a1"}, {L"a2.txt", a + L"a2.txt"}}),
                            Concat(InListingOrder<std::vector<std::wstring>>(
                                a, {{L"B", {a + L"B\\b1", a + L"B\\C\\c1"}}, {L"D", {a + L"D\\d1"}}, {L"E", {}}}))});
  std::vector<std::wstring> expectedFolders = Concat(InListingOrder<std::vector<std::wstring>>(
      a, {{L"B", {a + L"B\\", a + L"B\\C\\"}}, {L"D", {a + L"D\\"}}, {L"E", {a + L"E\\"}}}));
  EXPECT_EQ(Files(), expectedFiles);
  EXPECT_EQ(Folders(), expectedFolders);
  // The counts are list size minus one: five files give 4, four folders give 3, and the cleared
  // lists gave -1.
  EXPECT_EQ(State().found.FoundCount(), 4);
  EXPECT_EQ(State().found.FolderCount(), 3);
  EXPECT_TRUE(link.statuses.empty());
  EXPECT_TRUE(link.rows.empty());
  EXPECT_TRUE(link.stops.empty());

  // The own-list walk finds the same files in the same order and leaves the found lists alone.
  std::vector<std::wstring> own;
  // ScanFolderOwnList appends to the vector the caller passes in.
  ScanFolderOwnList(a, L"*.*", own);
  EXPECT_EQ(own, expectedFiles);
  EXPECT_EQ(Files(), expectedFiles);
}

TEST_F(FileScannerTest, ModeZeroAppliesNoExclusionsAndNoIgnoreLists) {
  File(L"R\\Temp\\t.log");
  File(L"R\\Thumbs.db");
  // Each list the other modes honour is set here. Mode 0 still takes both files and still walks
  // into Temp\.
  State().lists.ExcludedFolders = {Dir() + L"R\\Temp\\"};
  State().lists.IgnoredFiles = {L"thumbs.db"};
  State().lists.IgnoredExtensions = {L"log"};
  ScanFolder(Dir() + L"R\\", L"*.*", 0);
  std::set<std::wstring> files(Files().begin(), Files().end());
  EXPECT_EQ(files, (std::set<std::wstring>{Dir() + L"R\\Temp\\t.log", Dir() + L"R\\Thumbs.db"}));
  EXPECT_EQ(Folders(), std::vector<std::wstring>{Dir() + L"R\\Temp\\"});
  EXPECT_TRUE(link.statuses.empty());
}

TEST_F(FileScannerTest, PatternMatchesTheLongNameOnly) {
  // The file system also matches "*.txt" against the 8.3 name NOTES~1.TXT of
  // "notes.txtx"; the scanner must not take that file for a .txt file.
  const std::wstring r = Dir() + L"R\\";
  File(L"R\\a.txt");
  File(L"R\\B.TXT");
  File(L"R\\notes.txtx");
  File(L"R\\d.log");
  // A folder whose name matches the pattern is still walked. Only its matching file is taken, not
  // inner.log.
  File(L"R\\x.txt\\inner.txt");
  File(L"R\\x.txt\\inner.log");
  // The match ignores case: B.TXT is taken for *.txt.
  ScanFolder(r, L"*.txt", 0);
  std::vector<std::wstring> expected = Concat<std::wstring>(
      {InListingOrder<std::wstring>(r, {{L"a.txt", r + L"a.txt"}, {L"B.TXT", r + L"B.TXT"}}),
       {r + L"x.txt\\inner.txt"}});
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(Folders(), std::vector<std::wstring>{r + L"x.txt\\"});

  std::vector<std::wstring> own;
  ScanFolderOwnList(r, L"*.txt", own);
  EXPECT_EQ(own, expected);
}

TEST_F(FileScannerTest, OtherModesSkipExcludedFoldersAndIgnoredFilesAndAnnounceFolders) {
  const std::wstring r = Dir() + L"R\\";
  File(L"R\\f1.txt");
  File(L"R\\skip.me");
  File(L"R\\x.bak");
  File(L"R\\Temp\\t1");
  File(L"R\\Temp\\Sub\\t2");
  File(L"R\\Keep\\k1");
  File(L"R\\Keep\\Temp2\\k2");
  std::wstring excluded = r + L"temp\\";
  CharLowerBuffW(excluded.data(), static_cast<DWORD>(excluded.size()));
  State().lists.ExcludedFolders = {excluded};
  // Names and extensions are also compared without case: SKIP.ME drops skip.me and BAK drops
  // x.bak. The extension is listed without its dot.
  State().lists.IgnoredFiles = {L"SKIP.ME"};
  State().lists.IgnoredExtensions = {L"BAK"};

  // Every non-zero mode acts alike here, including negative and maximum int16 values. None records
  // folders; each sends one status line per subfolder entered, and none for the start folder.
  for (int16_t mode : {int16_t(4), int16_t(7), int16_t(-1), int16_t(32767)}) {
    SCOPED_TRACE(mode);
    ClearFoundLists();
    link.statuses.clear();
    ScanFolder(r, L"*.*", mode);
    std::set<std::wstring> files(Files().begin(), Files().end());
    EXPECT_EQ(files, (std::set<std::wstring>{r + L"f1.txt", r + L"Keep\\k1", r + L"Keep\\Temp2\\k2"}));
    EXPECT_TRUE(Folders().empty());
    EXPECT_EQ(link.statuses, (std::vector<std::wstring>{L"Scanning system... " + r + L"Keep\\",
                                                        L"Scanning system... " + r + L"Keep\\Temp2\\"}));
  }

  // The folder passed in is never tested itself: its own files are taken, nothing below.
  ClearFoundLists();
  ScanFolder(r + L"Temp\\", L"*.*", 4);
  EXPECT_EQ(Files(), std::vector<std::wstring>{r + L"Temp\\t1"});
}

TEST_F(FileScannerTest, EmptyRelativeOrUnterminatedFolderAddsNothing) {
  // The current folder holds files: a scan of "" or "sub\" must not take them.
  const std::wstring cur = Folder(L"cur\\");
  File(L"cur\\victim.txt");
  File(L"cur\\sub\\victim2.txt");
  // The current folder is saved for restoring. The scan then runs from inside cur\, so any
  // relative input would reach its files.
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(cur.c_str()));
  // "", "sub\" and ".\" are relative, "C:" is drive-relative, and the last is absolute but lacks
  // its trailing backslash. No input may yield files or folders in either mode or in the own-list
  // walk.
  for (const std::wstring& folder : std::vector<std::wstring>{L"", L"sub\\", L".\\", L"C:", Dir() + L"cur"}) {
    SCOPED_TRACE(Narrow(folder));
    for (int16_t mode : {int16_t(0), int16_t(4)}) {
      ClearFoundLists();
      ScanFolder(folder, L"*.*", mode);
      EXPECT_TRUE(Files().empty());
      EXPECT_TRUE(Folders().empty());
    }
    std::vector<std::wstring> own;
    ScanFolderOwnList(folder, L"*.*", own);
    EXPECT_TRUE(own.empty());
  }
  // Restores the folder saved above. The ASSERT before the switch returns before anything has
  // changed.
  SetCurrentDirectoryW(saved);
}

TEST_F(FileScannerTest, NamesOutsideTheAnsiCodePageAreFound) {
  const std::wstring r = Dir() + L"R\\";
  // These names use characters outside any single-byte code page, so they are found only if the
  // scanner keeps wide paths throughout.
  const std::wstring n1 = L"\u03A9\u03BC\u03AD\u03B3\u03B1_\u6587\u4EF6.txt";
  // n2 holds a backslash, so it names a file in a subfolder of R\, which File creates. It comes
  // after n1 because a folder's own files precede its subfolders.
  const std::wstring n2 = L"\u0416\\\u0436.log";
  File(L"R\\" + n1);
  File(L"R\\" + n2);
  ScanFolder(r, L"*.*", 0);
  EXPECT_EQ(Files(), (std::vector<std::wstring>{r + n1, r + n2}));
  // Each reported path still opens, so no character was lost on the way.
  for (const auto& f : Files()) EXPECT_TRUE(Exists(f)) << Narrow(f);
}

// ------------------------------------------------------------------ stop

TEST_F(FileScannerTest, ScanStartedAfterStopCollectsNothingAndReportsOnce) {
  File(L"R\\f");
  File(L"R\\S\\g");
  // The flag is raised before the scan starts. In both collecting and review modes nothing is
  // taken, and the link gets one release and one "Aborted by User" message.
  State().found.StopRequested = true;
  for (int16_t mode : {int16_t(0), int16_t(1), int16_t(4)}) {
    SCOPED_TRACE(mode);
    // A fresh link for each mode keeps the counts per scan.
    link = RecordingLink{};
    ScanFolder(Dir() + L"R\\", L"*.*", mode);
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Folders().empty());
    EXPECT_EQ(link.releases, 1);
    EXPECT_EQ(link.stops, std::vector<std::wstring>{L"Aborted by User"});
  }
}

TEST_F(FileScannerTest, StopIsSeenAtTheNextFolderEntryAndReportedOnce) {
  // R\ holds L1\ and a file, L1\ holds L2\ and a file; L2\ holds two files and L3\ with one.
  const std::wstring r = Dir() + L"R\\";
  File(L"R\\r");
  File(L"R\\L1\\l");
  File(L"R\\L1\\L2\\f1");
  File(L"R\\L1\\L2\\f2");
  File(L"R\\L1\\L2\\L3\\g");
  // The walk sees the flag at the next folder entry (L3\) and ends the whole
  // scan there, reporting the stop once.
  const int levels = 1;
  // The outcome must not depend on which files matched. With "f*" only f1 and f2 are taken, and
  // the stop still falls in the same place.
  for (const wchar_t* spec : {L"*.*", L"f*"}) {
    SCOPED_TRACE(Narrow(spec));
    ClearFoundLists();
    link = RecordingLink{};
    // Cleared because the previous pass left the flag raised.
    State().found.StopRequested = false;
    // Stop is pressed while the first file of L2\ is being taken.
    TestHost().onDoEvents = [&] {
      if (!Files().empty() && Files().back().find(L"\\L2\\f") != std::wstring::npos)
        State().found.StopRequested = true;
    };
    ScanFolder(r, spec, 0);
    // Removed so later scans in this test are not stopped by it.
    TestHost().onDoEvents = nullptr;
    // Both files of L2\ are taken (no stop between two files of a folder), L3\ is never entered.
    EXPECT_NE(std::find(Files().begin(), Files().end(), r + L"L1\\L2\\f1"), Files().end());
    EXPECT_NE(std::find(Files().begin(), Files().end(), r + L"L1\\L2\\f2"), Files().end());
    EXPECT_EQ(std::find(Files().begin(), Files().end(), r + L"L1\\L2\\L3\\g"), Files().end());
    EXPECT_EQ(std::find(Folders().begin(), Folders().end(), r + L"L1\\L2\\L3\\"), Folders().end());
    EXPECT_EQ(link.releases, levels);
    EXPECT_EQ(link.stops, std::vector<std::wstring>(levels, L"Aborted by User"));
  }
}

TEST_F(FileScannerTest, OwnListWalkLeavesTheRunAlone) {
  const std::wstring r = Dir() + L"R\\";
  File(L"R\\a.txt");
  File(L"R\\S\\b.txt");
  // Everything a normal scan reads or writes is primed: the stop flag raised, the found lists
  // preloaded, the DoEvents counter zeroed. The own-list walk must leave all of them as they were.
  State().found.StopRequested = true;
  Files() = {L"C:\\run\\file"};
  Folders() = {L"C:\\run\\"};
  TestHost().doEventsCount = 0;
  std::vector<std::wstring> own = {L"kept"};
  ScanFolderOwnList(r, L"*.txt", own);
  // Results follow the entry already in own, again R\'s files before S\'s. The raised stop flag
  // did not end this walk.
  EXPECT_EQ(own, (std::vector<std::wstring>{L"kept", r + L"a.txt", r + L"S\\b.txt"}));
  EXPECT_EQ(Files(), std::vector<std::wstring>{L"C:\\run\\file"});
  EXPECT_EQ(Folders(), std::vector<std::wstring>{L"C:\\run\\"});
  EXPECT_TRUE(State().found.StopRequested);
  EXPECT_TRUE(link.statuses.empty());
  EXPECT_TRUE(link.stops.empty());
  EXPECT_EQ(link.releases, 0);
  // No DoEvents call at all, so this walk never hands control to the host.
  EXPECT_EQ(TestHost().doEventsCount, 0);
}

// ------------------------------------------------------------------ links

TEST_F(FileScannerTest, LinksAreNeverWalkedInto) {
  const std::wstring r = Dir() + L"R\\";
  const std::wstring outside = Dir() + L"Outside\\";
  File(L"R\\real\\r1");
  File(L"Outside\\o1");
  File(L"Outside\\sub\\o2");
  // The destructor removes the links, so they go even when the test skips or an assertion returns
  // early.
  struct LinkGuard {
    std::vector<std::wstring> links;
    ~LinkGuard() {
      for (const auto& l : links) testing_support::RemoveLink(l);
    }
  } guard{{r + L"toOutside", r + L"loop", r + L"fileLink"}};
  // Creating symbolic links may need a privilege this run lacks, hence a skip rather than a
  // failure.
  if (!testing_support::MakeLink(r + L"toOutside", outside, true) || !testing_support::MakeLink(r + L"loop", r, true) ||
      !testing_support::MakeLink(r + L"fileLink", outside + L"o1", false))
    GTEST_SKIP() << "symbolic links cannot be made here";

  ScanFolder(r, L"*.*", 0);
  std::set<std::wstring> files(Files().begin(), Files().end());
  // The file link counts as an ordinary file and is taken. Nothing behind toOutside or loop is
  // taken.
  EXPECT_EQ(files, (std::set<std::wstring>{r + L"real\\r1", r + L"fileLink"}));
  // The folder links are recorded, so they can be removed as links, but not walked.
  std::set<std::wstring> folders(Folders().begin(), Folders().end());
  EXPECT_EQ(folders, (std::set<std::wstring>{r + L"real\\", r + L"toOutside\\", r + L"loop\\"}));

  for (int16_t mode : {int16_t(2), int16_t(4)}) {
    SCOPED_TRACE(mode);
    ClearFoundLists();
    link = RecordingLink{};
    ScanFolder(r, L"*.*", mode);
    EXPECT_EQ(link.statuses, std::vector<std::wstring>{L"Scanning system... " + r + L"real\\"});
    for (const auto& f : Files()) EXPECT_EQ(f.find(L"toOutside"), std::wstring::npos) << Narrow(f);
    for (const auto& row : link.rows) EXPECT_EQ(row.Path.find(L"toOutside"), std::wstring::npos);
    EXPECT_TRUE(Folders().empty());
  }

  std::vector<std::wstring> own;
  ScanFolderOwnList(r, L"*.*", own);
  std::set<std::wstring> ownSet(own.begin(), own.end());
  EXPECT_EQ(ownSet, (std::set<std::wstring>{r + L"real\\r1", r + L"fileLink"}));

  // Scanning the link's parent through a path that is itself a link still stops at inner links.
  ClearFoundLists();
  ScanFolder(r + L"toOutside\\", L"*.*", 0);
  files = std::set<std::wstring>(Files().begin(), Files().end());
  EXPECT_EQ(files, (std::set<std::wstring>{r + L"toOutside\\o1", r + L"toOutside\\sub\\o2"}));
}

// ------------------------------------------------------------------ review checks

TEST_F(FileScannerTest, UnnecessaryFileRowHoldsTheSevenColumns) {
  const std::wstring r = Dir() + L"R\\";
  // Five bytes and a name with two dots and an upper-case extension. The row should show Bytes "5"
  // and FileType "BAK", the text after the last dot as written.
  const std::wstring path = File(L"R\\sub\\Report.Old.BAK", "12345");
  File(L"R\\sub\\keep.bak", "1");
  File(L"R\\sub\\other.txt", "1");
  SetLocalWriteTime(path, 2009, 3, 4, 13, 5, 7);
  // keep.bak matches the pattern but is on the ignore list, compared without case. other.txt does
  // not match, so exactly one row results.
  State().lists.UnnecessaryPatterns = {L"*.bak"};
  State().lists.IgnoredFiles = {L"KEEP.BAK"};

  // Mode 1 sends matches to the link as review rows and leaves the found list empty, as the last
  // check shows.
  ScanFolder(r, L"*.*", 1);
  ASSERT_EQ(link.rows.size(), 1u);
  const ReviewRow& row = link.rows[0];
  SYSTEMTIME st{};
  st.wYear = 2009;
  st.wMonth = 3;
  st.wDay = 4;
  st.wHour = 13;
  st.wMinute = 5;
  st.wSecond = 7;
  EXPECT_EQ(row.Name, L"Report.Old.BAK");
  EXPECT_EQ(row.Bytes, L"5");
  // The expected text is the same local wall-clock time written above, passed through the
  // program's own formatter.
  EXPECT_EQ(row.DateTime, FormatGeneralDate(st));
  EXPECT_EQ(row.Attribute, AttributesToString(GetFileAttributesW(path.c_str())));
  // Path is the containing folder with its trailing backslash; the name is kept apart.
  EXPECT_EQ(row.Path, r + L"sub\\");
  EXPECT_EQ(row.FileType, L"BAK");
  EXPECT_EQ(row.Category, L"Unnecessary Files");
  EXPECT_EQ(link.statuses, std::vector<std::wstring>{L"Scanning system... " + r + L"sub\\"});
  EXPECT_TRUE(Files().empty());
}

TEST_F(FileScannerTest, EmptyFileCheckUsesTheFull64BitSize) {
  const std::wstring r = Dir() + L"R\\";
  File(L"R\\empty.dat");
  File(L"R\\one.dat", "x");
  // Makefile has no dot, so its type is empty. archive.tar.gz takes only the last extension, GZ.
  File(L"R\\Makefile");
  File(L"R\\archive.tar.gz");
  // 4LL << 30 is 4294967296, whose low 32 bits are all zero, so reading only nFileSizeLow would
  // call it empty. 3LL << 30 is 3221225472, above the signed 32-bit maximum.
  if (!MakeLongFile(r + L"big3.dat", 3LL << 30) || !MakeLongFile(r + L"big4.dat", 4LL << 30))
    GTEST_SKIP() << "large files cannot be made here";

  // Mode 2 lists empty files. File writes no bytes by default, so empty.dat, Makefile and
  // archive.tar.gz qualify, while one.dat and the large files do not.
  ScanFolder(r, L"*.*", 2);
  std::map<std::wstring, ReviewRow> rows;
  for (const auto& row : link.rows) rows[row.Name] = row;
  EXPECT_EQ(RowNames(link.rows), (std::vector<std::wstring>{L"Makefile", L"archive.tar.gz", L"empty.dat"}));
  EXPECT_EQ(rows[L"Makefile"].FileType, L"");
  EXPECT_EQ(rows[L"archive.tar.gz"].FileType, L"GZ");
  EXPECT_EQ(rows[L"empty.dat"].Bytes, L"0");
  EXPECT_EQ(rows[L"empty.dat"].Category, L"Empty Files");

  link.rows.clear();
  // The upper-case pattern still matches big3.dat and big4.dat. Their rows show the full 64-bit
  // sizes as decimal text.
  State().lists.UnnecessaryPatterns = {L"BIG*"};
  ScanFolder(r, L"*.*", 1);
  rows.clear();
  for (const auto& row : link.rows) rows[row.Name] = row;
  EXPECT_EQ(rows[L"big3.dat"].Bytes, L"3221225472");
  EXPECT_EQ(rows[L"big4.dat"].Bytes, L"4294967296");
}

TEST_F(FileScannerTest, DateFilterComparesCalendarDaysOnly) {
  const std::wstring r = Dir() + L"R\\";
  struct Stamp {
    const wchar_t* name;
    WORD day, h, m, s;
  };
  const Stamp stamps[] = {{L"d3_0000", 3, 0, 0, 0},    {L"d3_2359", 3, 23, 59, 59}, {L"d4_0000", 4, 0, 0, 0},
                          {L"d4_1200", 4, 12, 0, 0},   {L"d5_2359", 5, 23, 59, 59}, {L"d6_0000", 6, 0, 0, 0}};
  for (const auto& s : stamps) SetLocalWriteTime(File(std::wstring(L"R\\") + s.name), 2009, 3, s.day, s.h, s.m, s.s);
  // Times of day in the range play no part.
  SYSTEMTIME first{2009, 3, 0, 3, 15, 0, 0, 0}, second{2009, 3, 0, 5, 8, 0, 0, 0};
  State().lists.DateFilterFirst = SystemTimeToOleDate(first);
  State().lists.DateFilterSecond = SystemTimeToOleDate(second);

  State().lists.DateFilterOn = true;
  ScanFolder(r, L"*.*", 2);
  EXPECT_EQ(RowNames(link.rows), (std::vector<std::wstring>{L"d4_0000", L"d4_1200", L"d5_2359"}));

  link.rows.clear();
  State().lists.UnnecessaryPatterns = {L"D*"};
  ScanFolder(r, L"*.*", 1);
  EXPECT_EQ(RowNames(link.rows), (std::vector<std::wstring>{L"d4_0000", L"d4_1200", L"d5_2359"}));

  link.rows.clear();
  State().lists.DateFilterOn = false;
  ScanFolder(r, L"*.*", 2);
  // With the filter off, all six zero-byte files become rows in mode 2.
  EXPECT_EQ(link.rows.size(), 6u);
}

TEST_F(FileScannerTest, AttributeFilterOfTheUnnecessaryAndEmptyChecks) {
  const std::wstring r = Dir() + L"R\\";
  const std::pair<const wchar_t*, DWORD> files[] = {{L"plain.tmp", FILE_ATTRIBUTE_NORMAL},
                                                    {L"ro.tmp", FILE_ATTRIBUTE_READONLY},
                                                    {L"hid.tmp", FILE_ATTRIBUTE_HIDDEN},
                                                    {L"sys.tmp", FILE_ATTRIBUTE_SYSTEM}};
  for (const auto& f : files) {
    std::wstring p = File(std::wstring(L"R\\") + f.first);
    SetFileAttributesW(p.c_str(), f.second);
    // If the file system refuses the attribute, the cases below could not tell the files apart, so
    // the test skips.
    if (f.second != FILE_ATTRIBUTE_NORMAL && !(GetFileAttributesW(p.c_str()) & f.second))
      GTEST_SKIP() << "attribute cannot be set here: " << Narrow(f.first);
  }
  State().lists.UnnecessaryPatterns = {L"*.tmp"};
  struct Case {
    bool readOnly, hidden, system;
    std::vector<std::wstring> expected;
  };
  // A file is left out when it carries an attribute whose Skip flag is on, so plain.tmp stays in
  // every case. For example, skipping read-only and system keeps hid.tmp and plain.tmp.
  const Case cases[] = {
      {true, true, true, {L"plain.tmp"}},
      {false, false, false, {L"hid.tmp", L"plain.tmp", L"ro.tmp", L"sys.tmp"}},
      {false, true, false, {L"plain.tmp", L"ro.tmp", L"sys.tmp"}},
      {true, false, true, {L"hid.tmp", L"plain.tmp"}},
  };
  for (const auto& c : cases) {
    // All four files are empty and match *.tmp, so the unnecessary check (1) and the empty check
    // (2) must filter them the same way.
    for (int16_t mode : {int16_t(1), int16_t(2)}) {
      SCOPED_TRACE(std::to_string(c.readOnly) + std::to_string(c.hidden) + std::to_string(c.system) + " mode " +
                   std::to_string(mode));
      State().lists.SkipReadOnly = c.readOnly;
      State().lists.SkipHidden = c.hidden;
      State().lists.SkipSystem = c.system;
      link.rows.clear();
      ScanFolder(r, L"*.*", mode);
      EXPECT_EQ(RowNames(link.rows), c.expected);
    }
  }
  // With no search options file the defaults skip all three kinds.
  LoadSearchOptions();
  link.rows.clear();
  ScanFolder(r, L"*.*", 2);
  EXPECT_EQ(RowNames(link.rows), std::vector<std::wstring>{L"plain.tmp"});
  // Reset to normal so the read-only file is left deletable.
  for (const auto& f : files) SetFileAttributesW((r + f.first).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileScannerTest, AnEmptyUnnecessaryFileGivesOneRowPerCategory) {
  File(L"R\\x.tmp");
  State().lists.UnnecessaryPatterns = {L"*.tmp"};
  // The same empty file matching an unnecessary pattern is reported once by each check, in the
  // order the scans run. Nothing merges the two rows.
  ScanFolder(Dir() + L"R\\", L"*.*", 2);
  ScanFolder(Dir() + L"R\\", L"*.*", 1);
  ASSERT_EQ(link.rows.size(), 2u);
  EXPECT_EQ(link.rows[0].Category, L"Empty Files");
  EXPECT_EQ(link.rows[1].Category, L"Unnecessary Files");
  EXPECT_EQ(link.rows[0].Name, L"x.tmp");
  EXPECT_EQ(link.rows[1].Name, L"x.tmp");
}

// ------------------------------------------------------------------ shortcuts

struct ShortcutCase {
  const char* label;
  // "!" is also used, for a file path that does not exist.
  std::wstring target;  // "@" stands for an existing file, "#" for an existing folder
  std::wstring workingDir;
  // Copied into the program's IgnoreEmptyTarget and IgnoreEmptyWorkingDir options before each
  // check.
  bool ignoreEmptyTarget, ignoreEmptyWorkingDir;
  bool dead;
};

TEST_F(FileScannerTest, DeadShortcutRule) {
  const std::wstring file = File(L"targets\\app.exe", "x");
  const std::wstring folder = Folder(L"targets\\work\\");
  const std::wstring missing = Dir() + L"gone\\app.exe";
  auto resolve = [&](const std::wstring& s) {
    if (s == L"@") return file;
    // The working folder is given without its trailing backslash.
    if (s == L"#") return folder.substr(0, folder.size() - 1);
    if (s == L"!") return missing;
    return s;
  };
  const ShortcutCase cases[] = {
      {"existing target", L"@", L"#", false, false, false},
      {"missing target", L"!", L"#", false, false, true},
      {"missing target, no working folder, empty working folder ignored", L"!", L"", false, true, false},
      {"missing target, no working folder", L"!", L"", false, false, true},
      {"floppy root", L"a:\\", L"#", false, false, false},
      {"a file on an empty floppy drive", L"A:\\setup.exe", L"#", false, false, true},
      {"no target, existing working folder", L"", L"#", false, false, true},
      {"no target, existing working folder, empty target ignored", L"", L"#", true, false, false},
      {"neither, both options off", L"", L"", false, false, true},
      {"neither, empty target ignored", L"", L"", true, false, false},
      {"existing file, no working folder, option on", L"@", L"", false, true, false},
  };
  // The shortcut reader must be on for IsDeadShortcut to report anything, as the last checks show.
  InitShortcutShell(true);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own file, so nothing carries over from an earlier shortcut.
    std::wstring lnk = Dir() + L"s" + std::to_wstring(n++) + L".lnk";
    ASSERT_TRUE(MakeShortcut(lnk, resolve(c.target), resolve(c.workingDir)));
    State().lists.IgnoreEmptyTarget = c.ignoreEmptyTarget;
    State().lists.IgnoreEmptyWorkingDir = c.ignoreEmptyWorkingDir;
    EXPECT_EQ(IsDeadShortcut(lnk), c.dead);
  }

  // A damaged shortcut and a missing one are not dead.
  State().lists.IgnoreEmptyTarget = State().lists.IgnoreEmptyWorkingDir = false;
  // A file with a .lnk name whose bytes do not form a valid shortcut.
  const std::wstring damaged = File(L"damaged.lnk", std::string("L\0\0\0garbage", 11));
  EXPECT_FALSE(IsDeadShortcut(damaged));
  EXPECT_FALSE(IsDeadShortcut(Dir() + L"nothing.lnk"));
  // Without the reader nothing is dead.
  const std::wstring dead = Dir() + L"dead.lnk";
  ASSERT_TRUE(MakeShortcut(dead, missing, folder));
  EXPECT_TRUE(IsDeadShortcut(dead));
  InitShortcutShell(false);
  EXPECT_FALSE(IsDeadShortcut(dead));
}

TEST_F(FileScannerTest, DeadShortcutScanAddsRowsWithoutDateOrAttributeFilter) {
  const std::wstring r = Dir() + L"R\\";
  const std::wstring missing = Dir() + L"gone.exe";
  const std::wstring existing = File(L"there.exe", "x");
  Folder(L"R\\");
  // dead.lnk and Hidden.LNK point at a missing file and fine.lnk at an existing one. notes.lnkx is
  // dead too, but its long name does not end in .lnk.
  ASSERT_TRUE(MakeShortcut(r + L"dead.lnk", missing, Dir()));
  ASSERT_TRUE(MakeShortcut(r + L"fine.lnk", existing, Dir()));
  ASSERT_TRUE(MakeShortcut(r + L"Hidden.LNK", missing, Dir()));
  ASSERT_TRUE(MakeShortcut(r + L"notes.lnkx", missing, Dir()));
  SetFileAttributesW((r + L"Hidden.LNK").c_str(), FILE_ATTRIBUTE_HIDDEN);
  // SkipHidden and a range no file falls in would drop every row in the other checks. Hidden.LNK
  // still appearing shows that mode 3 applies neither filter.
  State().lists.SkipHidden = true;
  State().lists.DateFilterOn = true;  // a range no file is in
  State().lists.DateFilterFirst = 1;
  State().lists.DateFilterSecond = 2;
  State().lists.IgnoreEmptyTarget = State().lists.IgnoreEmptyWorkingDir = false;

  InitShortcutShell(true);
  // "*.lnk" has to take Hidden.LNK regardless of case and leave notes.lnkx out, as in the
  // long-name-only pattern test.
  ScanFolder(r, L"*.lnk", 3);
  InitShortcutShell(false);
  EXPECT_EQ(RowNames(link.rows), (std::vector<std::wstring>{L"Hidden.LNK", L"dead.lnk"}));
  for (const auto& row : link.rows) {
    WIN32_FIND_DATAW fd = FindData(r + row.Name);
    EXPECT_EQ(row.DateTime, FormatFileTime(fd.ftLastWriteTime));
    EXPECT_EQ(row.Category, L"Dead Shortcuts");
    EXPECT_EQ(row.FileType, L"LNK");
    EXPECT_EQ(row.Path, r);
    // Bytes is checked against the low 32 bits of the size, which for a small shortcut is the
    // whole size.
    EXPECT_EQ(row.Bytes, std::to_wstring(fd.nFileSizeLow));
  }
  SetFileAttributesW((r + L"Hidden.LNK").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

// The drive scans offer files for removal: the program's own folder (its lists,
// where an empty file means something else than none, its backups, plug-ins and
// help) is passed over, whether the scan meets it below a drive or starts in it.
TEST_F(FileScannerTest, DriveScansNeverOfferTheProgramsOwnFiles) {
  // ProgramDir() is used without a trailing backslash, so one is added.
  const std::wstring app = ProgramDir() + L"\\";
  // Each file is empty and matches an unnecessary pattern, so modes 1 and 2 would both offer it if
  // the program folder were scanned.
  for (const wchar_t* own : {L"UDFI.txt", L"UDFO.txt", L"UDIFO.txt", L"Backup\\C_0101202012345.zip",
                             L"Plugins\\empty.ini", L"Help\\blank.htm"})
    WriteBytes(app + own, "");
  // The one file outside the program folder, empty and matching *.TXT, must still be offered.
  File(L"other\\empty.txt");
  State().lists.UnnecessaryPatterns = {L"*.TXT", L"*.ZIP", L"*.INI", L"*.HTM"};
  struct Case {
    std::wstring root;
    std::vector<std::wstring> offered;
  };
  const std::vector<Case> cases = {
      {Dir(), {Dir() + L"other\\empty.txt"}},
      {app, {}},
      {app + L"Backup\\", {}},
  };
  for (int16_t mode : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Narrow(c.root) + " mode " + std::to_string(mode));
      link.rows.clear();
      ScanFolder(c.root, L"*.*", mode);
      std::vector<std::wstring> offered;
      // Path ends in a backslash, so Path plus Name gives the full file path.
      for (const auto& row : link.rows) offered.push_back(row.Path + row.Name);
      EXPECT_EQ(offered, c.offered);
    }
  }
}
