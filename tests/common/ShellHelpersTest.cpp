// Windows folders, drives, the recycle bin, the folder picker and the shell
// seam, as seen inside the test prefix (drives C: and D:, no Z:).
#include "common/ShellHelpers.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "TestSupport.h"

namespace {

using testing_support::Exists;
using testing_support::Narrow;
using testing_support::SweeporaTest;
using testing_support::TestHost;
using testing_support::WriteBytes;

// Adds nothing of its own to SweeporaTest; every test here uses the base fixture and the scripted
// TestHost().
class ShellHelpersTest : public SweeporaTest {};

// GetEnvironmentVariableW gives 0 for an unset name, the length without the NUL on success, or the
// size it needs when the buffer is too small. So only n in 1..1023 is a whole value. A
// 1500-character value returns 1501 and yields an empty string, just as an unset name does.
std::wstring Env(const wchar_t* name) {
  wchar_t buf[1024] = {};
  DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  return n && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

// A missing path gives INVALID_FILE_ATTRIBUTES, so it reads as no folder, as does an existing file
// without the directory bit.
bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(ShellHelpersTest, WindowsFoldersAgreeWithTheEnvironment) {
  std::wstring windows = GetWindowsDir();
  ASSERT_FALSE(windows.empty());
  // Compared without case because the environment value and the helper's result may differ only in
  // letter case.
  EXPECT_EQ(_wcsicmp(windows.c_str(), Env(L"SystemRoot").c_str()), 0) << Narrow(windows);
  // The Windows folder comes without a trailing backslash, which is why the system folder is
  // expected as windows + "\system32". The temp folder below keeps its backslash.
  EXPECT_NE(windows.back(), L'\\');

  std::wstring system = GetSystemDir();
  EXPECT_EQ(_wcsicmp(system.c_str(), (windows + L"\\system32").c_str()), 0) << Narrow(system);

  std::wstring temp = GetTempDir();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), L'\\');
  EXPECT_TRUE(IsFolder(temp)) << Narrow(temp);

  std::wstring programFiles = GetProgramFilesDir(nullptr);
  EXPECT_EQ(_wcsicmp(programFiles.c_str(), Env(L"ProgramFiles").c_str()), 0) << Narrow(programFiles);
  EXPECT_TRUE(IsFolder(programFiles)) << Narrow(programFiles);
}

TEST_F(ShellHelpersTest, DriveListHoldsEveryLogicalDriveAsItsRoot) {
  std::vector<std::wstring> expected;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) expected.push_back(std::wstring(1, wchar_t(L'A' + i)) + L":\\");

  std::vector<std::wstring> drives = GetDriveList();
  ASSERT_EQ(drives.size(), expected.size());
  for (size_t i = 0; i < drives.size(); ++i) EXPECT_EQ(_wcsicmp(drives[i].c_str(), expected[i].c_str()), 0);
  auto has = [&](const wchar_t* root) {
    return std::any_of(drives.begin(), drives.end(), [&](const std::wstring& d) { return _wcsicmp(d.c_str(), root) == 0; });
  };
  EXPECT_TRUE(has(L"C:\\"));
  EXPECT_FALSE(has(L"Z:\\"));  // the host's root must never be scanned
}

TEST_F(ShellHelpersTest, DriveTypeNames) {
  EXPECT_EQ(GetDriveTypeName(L"C:\\"), L"Hard drive");
  // Q: is not a drive in the prefix, so the live lookup reports a missing root rather than an
  // unknown type.
  EXPECT_EQ(GetDriveTypeName(L"Q:\\"), L"The root directory does not exist");

  // DriveTypeText looks at the root only for DRIVE_REMOVABLE. A: and B:, in either case, read as
  // floppy and any other letter as removable. DRIVE_CDROM on A: still reads as CD-ROM, and type 7,
  // past the listed constants, gives empty text.
  struct Case {
    UINT type;
    const wchar_t* root;
    const wchar_t* expected;
  } cases[] = {
      {DRIVE_UNKNOWN, L"C:\\", L"The drive type cannot be determined"},
      {DRIVE_NO_ROOT_DIR, L"C:\\", L"The root directory does not exist"},
      {DRIVE_REMOVABLE, L"a:\\", L"Floppy drive"},
      {DRIVE_REMOVABLE, L"B:\\", L"Floppy drive"},
      {DRIVE_REMOVABLE, L"E:\\", L"Removable drive"},
      {DRIVE_FIXED, L"C:\\", L"Hard drive"},
      {DRIVE_REMOTE, L"N:\\", L"Remote (network) drive"},
      {DRIVE_CDROM, L"A:\\", L"CD-ROM drive"},
      {DRIVE_RAMDISK, L"R:\\", L"RAM disk"},
      {7, L"C:\\", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveTypeText(c.type, c.root), c.expected) << c.type << " " << Narrow(c.root);
}

// Moves a file to the recycle bin the way the recycle-bin deletion method does.
void Recycle(const std::wstring& path) {
  // pFrom is a list that ends with two NULs. The added L'\0' is one and c_str() supplies the
  // other; without it the shell would read past the path.
  std::wstring from = path + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FOF_ALLOWUNDO sends the file to the recycle bin rather than deleting it outright, and the
  // other three flags keep any dialog from blocking the test.
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  ASSERT_EQ(SHFileOperationW(&op), 0) << Narrow(path);
}

TEST_F(ShellHelpersTest, RecycleBinIsCountedAndEmptied) {
  int64_t sizeBefore = -1, itemsBefore = -1;
  // The bin may already hold items, so the counts are read first and the test checks only the
  // change: one more item and at least the 5000 bytes written.
  ASSERT_TRUE(QueryRecycleBin(L"", sizeBefore, itemsBefore));

  std::wstring file = Dir() + L"junk.bin";
  WriteBytes(file, std::string(5000, 'x'));
  Recycle(file);
  ASSERT_FALSE(Exists(file));

  int64_t size = 0, items = 0;
  ASSERT_TRUE(QueryRecycleBin(L"", size, items));
  EXPECT_EQ(items, itemsBefore + 1);
  EXPECT_GE(size, sizeBefore + 5000);

  // After emptying, both counts must be exactly zero, whatever the bin held before the test.
  EXPECT_EQ(EmptyRecycleBin(L"", true, true, true), S_OK);
  ASSERT_TRUE(QueryRecycleBin(L"", size, items));
  EXPECT_EQ(items, 0);
  EXPECT_EQ(size, 0);
}

TEST_F(ShellHelpersTest, BrowseForFolderGivesThePickedFolderWithoutTrailingBackslash) {
  struct Case {
    const wchar_t* answer;
    const wchar_t* expected;
  } cases[] = {
      {L"", L""},  // cancelled
      {L"C:\\Data", L"C:\\Data"},
      {L"C:\\Data\\", L"C:\\Data"},
      {L"C:\\", L"C:\\"},
  };
  // Each case queues one scripted answer that BrowseForFolder consumes. The empty queue afterwards
  // shows every call took exactly one. A trailing backslash is dropped except on a drive root,
  // where "C:\" stays whole.
  for (const auto& c : cases) {
    TestHost().folderAnswers.push_back(c.answer);
    EXPECT_EQ(BrowseForFolder(), c.expected) << Narrow(c.answer);
  }
  EXPECT_TRUE(TestHost().folderAnswers.empty());
}

// The letters come in the fixed order R, A, S, H whatever bits are set, and the directory and
// temporary bits add nothing.
TEST_F(ShellHelpersTest, AttributesToStringListsReadOnlyArchiveSystemHidden) {
  struct Case {
    DWORD attributes;
    const wchar_t* expected;
  } cases[] = {
      {0, L""},
      {FILE_ATTRIBUTE_DIRECTORY, L""},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, L"RAH"},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, L"SH"},
      {0x27, L"RASH"},
      {FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_ARCHIVE, L"A"},
  };
  for (const auto& c : cases) EXPECT_EQ(AttributesToString(c.attributes), c.expected) << c.attributes;
}

TEST_F(ShellHelpersTest, GetFileNameFromPathTakesTheTextAfterTheLastBackslash) {
  struct Case {
    const wchar_t* path;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\a\\b.txt", L"b.txt"},
      {L"b.txt", L"b.txt"},
      {L"C:\\a\\", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileNameFromPath(c.path), c.expected) << Narrow(c.path);
}

// Only %SystemRoot% is replaced, in any letter case and at every place it occurs. %WINDIR% and a
// "%SystemRoot" without its closing percent sign stay untouched, and the path is changed in place.
TEST_F(ShellHelpersTest, ExpandSystemRootReplacesEveryOccurrenceInAnyCase) {
  const std::wstring win = GetWindowsDir();
  ASSERT_FALSE(win.empty());
  struct Case {
    std::wstring path, expected;
  } cases[] = {
      {L"%SystemRoot%\\Minidump", win + L"\\Minidump"},
      {L"%SYSTEMROOT%\\a;%systemroot%\\b", win + L"\\a;" + win + L"\\b"},
      {L"x%sYsTeMrOoT%", L"x" + win},
      {L"C:\\Windows\\Minidump", L"C:\\Windows\\Minidump"},
      {L"%WINDIR%\\Minidump", L"%WINDIR%\\Minidump"},
      {L"%SystemRoot\\Minidump", L"%SystemRoot\\Minidump"},
      {L"", L""},
  };
  for (auto& c : cases) {
    std::wstring path = c.path;
    ExpandSystemRoot(path);
    EXPECT_EQ(path, c.expected) << Narrow(c.path);
  }
}

// The columns start 2 pixels wide, so a width above 20 afterwards shows AutoSizeColumns widened
// each one to its header or item text.
TEST_F(ShellHelpersTest, AutoSizeColumnsSizesEveryColumnToItsContent) {
  HWND lv = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 600, 200, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(lv, nullptr);
  const wchar_t* headers[] = {L"Name", L"Folder", L"Size"};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<wchar_t*>(headers[i]);
    col.cx = 2;
    ListView_InsertColumn(lv, i, &col);
  }
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<wchar_t*>(L"a rather long file name.txt");
  ListView_InsertItem(lv, &item);
  ListView_SetItemText(lv, 0, 1, const_cast<wchar_t*>(L"C:\\some\\long\\folder\\path"));
  ListView_SetItemText(lv, 0, 2, const_cast<wchar_t*>(L"123,456 KB"));

  AutoSizeColumns(lv);
  for (int i = 0; i < 3; ++i) EXPECT_GT(ListView_GetColumnWidth(lv, i), 20) << "column " << i;
  DestroyWindow(lv);
}

// Records shell starts instead of failing on them; everything else goes to the
// scripted test host.
class RecordingHost final : public testing_support::ForwardingHost {
 public:
  struct Run {
    HWND owner;
    std::wstring operation, file, parameters, folder;
    int show;
  };
  std::vector<Run> runs;
  // Every recorded start returns this value, so the test can see OpenDocument pass the host's
  // result straight back.
  INT_PTR result = 42;

  INT_PTR ShellRun(HWND owner, const std::wstring& op, const std::wstring& file, const std::wstring& params,
                   const std::wstring& folder, int show) override {
    runs.push_back({owner, op, file, params, folder, show});
    return result;
  }
};

TEST_F(ShellHelpersTest, ShellStartsGoThroughTheUiHost) {
  RecordingHost host;
  ui::SetHost(&host);

  OpenInternetOptions();
  ShellExecuteFile(L"Open", L"Explorer", L"/e,C:\\Data", L"", SW_SHOWNORMAL);
  EXPECT_EQ(OpenDocument(L"http://example.invalid/help.htm"), 42);
  // The real host is restored before any ASSERT can return early. Otherwise later tests would
  // reach this local host after it is destroyed.
  ui::SetHost(&TestHost());

  ASSERT_EQ(host.runs.size(), 3u);
  const auto& inet = host.runs[0];
  // File and parameters are joined with one space, so the check leaves open how the command line
  // is split between them; the joined text ends in that space.
  EXPECT_EQ(inet.file + L" " + inet.parameters, L"rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl ");
  EXPECT_EQ(inet.show, SW_SHOWMINIMIZED);

  const auto& explorer = host.runs[1];
  // ShellExecuteFile runs with the desktop window as owner, while OpenDocument below passes no
  // owner and an empty operation.
  EXPECT_EQ(explorer.owner, GetDesktopWindow());
  EXPECT_EQ(explorer.operation, L"Open");
  EXPECT_EQ(explorer.file, L"Explorer");
  EXPECT_EQ(explorer.parameters, L"/e,C:\\Data");
  EXPECT_EQ(explorer.show, SW_SHOWNORMAL);

  const auto& doc = host.runs[2];
  EXPECT_EQ(doc.owner, nullptr);
  EXPECT_EQ(doc.operation, L"");
  EXPECT_EQ(doc.file, L"http://example.invalid/help.htm");
  EXPECT_EQ(doc.show, SW_SHOWNORMAL);
}

}  // namespace
