// The folder and file category cleaners with registry fixtures in a sandbox.
#include "AppTestSupport.h"
#include "app/CleanerSupport.h"
#include "app/RecycleBinSeam.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextHelpers.h"
#include <shellapi.h>
#include <shlobj.h>

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

constexpr wchar_t kActiveSetupKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VolumeCaches\\Active Setup Temp Folders";
constexpr wchar_t kIndexerKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VolumeCaches\\Content Indexer Cleaner";
constexpr wchar_t kPrinterKey[] = L"System\\CurrentControlSet\\Control\\Print\\Printers";
constexpr wchar_t kCrashKey[] = L"System\\CurrentControlSet\\Control\\CrashControl";

class CleanersTest : public MainWindowTest {
 protected:
  const std::wstring& Log() { return State().run.CleanupLog; }
};

TEST_F(CleanersTest, PrinterCleansSpoolFilesInSubfoldersButKeepsFolders) {
  RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
  std::wstring spool = Dir() + L"spool";
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kPrinterKey, L"DefaultspoolDirectory", spool);
  WriteBytes(spool + L"\\job1.spl", std::string(100, 'x'));
  WriteBytes(spool + L"\\sub\\job2.SPL", std::string(28, 'x'));
  WriteBytes(spool + L"\\keep.shd", "x");
  FrmMain& m = StartMain();
  m.CleanPrinter();
  EXPECT_FALSE(Exists(spool + L"\\job1.spl"));
  EXPECT_FALSE(Exists(spool + L"\\sub\\job2.SPL"));
  EXPECT_TRUE(Exists(spool + L"\\sub"));
  EXPECT_TRUE(Exists(spool + L"\\keep.shd"));
  EXPECT_EQ(Log(), L"Residual printer files... Files Deleted: 2 Space Gained: 128 Bytes\r\n");
}

// A temporary or spool folder that is a drive root or not a full path is
// refused with its reason: nothing in it is touched and no line is logged.
// (The offline pages' folder is the Windows folder's, which a test cannot
// move, and the platform gives a relative TMP a full name of its own from the
// current folder; both go through the same refusal.)
TEST_F(CleanersTest, TempAndPrinterFoldersThatAreDriveRootsOrRelativeAreRefused) {
  const std::wstring sentinelTmp = L"D:\\sweepora-refusal-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  const std::wstring sentinelSpl = L"D:\\sweepora-refusal-" + std::to_wstring(GetCurrentProcessId()) + L".spl";
  WriteBytes(sentinelTmp, "keep");
  WriteBytes(sentinelSpl, "keep");
  ASSERT_TRUE(Exists(sentinelTmp)) << "the test prefix has no drive D:";
  struct Case {
    const char* what;
    bool printer;               // false: the temporary folder
    std::wstring value;         // TMP and TEMP, or the spool value
    std::wstring message;
  } cases[] = {
      {"temp, drive root", false, L"D:\\",
       L"There was an error in cleaning Temporary Files. The folder \"D:\\\" is a drive root."},
      {"printer, drive root", true, L"D:",
       L"There was an error in cleaning Residual Printer Files. The folder \"D:\\\" is a drive root."},
      {"printer, relative", true, L"spool\\printers",
       L"There was an error in cleaning Residual Printer Files. The folder \"spool\\printers\\\" is not a full "
       L"path."},
  };
  FrmMain& m = StartMain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
    if (c.printer) {
      RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kPrinterKey, L"DefaultspoolDirectory", c.value);
    } else {
      SetEnvironmentVariableW(L"TMP", c.value.c_str());
      SetEnvironmentVariableW(L"TEMP", c.value.c_str());
    }
    State().run.CleanupLog.clear();
    TestHost().messages.clear();
    TestHost().msgBoxAnswers.push_back(IDOK);
    if (c.printer) {
      m.CleanPrinter();
    } else {
      m.CleanTempFiles();
    }
    UseTempFolder();
    ASSERT_EQ(TestHost().messages.size(), 1u);
    EXPECT_EQ(TestHost().messages[0].text, c.message);
    EXPECT_EQ(Log(), L"");
    EXPECT_TRUE(Exists(sentinelTmp));
    EXPECT_TRUE(Exists(sentinelSpl));
  }
  DeleteFileW(sentinelTmp.c_str());
  DeleteFileW(sentinelSpl.c_str());
}

// A temporary folder taken from a missing or odd TMP can be the profile (the
// platform's fallback), the Windows folder or a folder holding the program's
// own: none of them is ever emptied, and the category says why.
TEST_F(CleanersTest, TempFolderThatIsASystemProfileOrProgramFolderIsRefused) {
  wchar_t profile[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)));
  FrmMain& m = StartMain();
  // The test's own folders first: should the rule ever fail, the test stops
  // there, before the profile or the Windows folder of its prefix.
  for (const std::wstring& folder :
       std::vector<std::wstring>{Dir(), WithSlash(ProgramDir()), WithSlash(profile), WithSlash(GetWindowsDir())}) {
    SCOPED_TRACE(Narrow(folder));
    const std::wstring sentinel = folder + L"sweepora-protected-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    WriteBytes(sentinel, "keep");
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    SetEnvironmentVariableW(L"TEMP", folder.c_str());
    State().run.CleanupLog.clear();
    TestHost().messages.clear();
    TestHost().msgBoxAnswers.push_back(IDOK);
    m.CleanTempFiles();
    UseTempFolder();
    ASSERT_EQ(TestHost().messages.size(), 1u);
    EXPECT_EQ(TestHost().messages[0].text, L"There was an error in cleaning Temporary Files. The folder \"" + folder +
                                               L"\" is a system, program or profile folder, or holds one.");
    EXPECT_EQ(Log(), L"");
    EXPECT_TRUE(Exists(sentinel));
    DeleteFileW(sentinel.c_str());
  }
}

TEST_F(CleanersTest, PrinterWithoutSpoolValueLogsZeroWhateverCameBefore) {
  RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
  FrmMain& m = StartMain();
  State().run.CategoryFilesDeleted = 7;
  State().run.CategoryBytesDeleted = 7000;
  m.CleanPrinter();
  EXPECT_EQ(Log(), L"Residual printer files... Files Deleted: 0 Space Gained: 0 Bytes\r\n");
}

TEST_F(CleanersTest, ActiveSetupFolderValues) {
  struct Case {
    std::wstring value;      // %F% is replaced by the test's folder (no trailing "\")
    bool cleaned;            // the folder's files are removed
    bool error;              // the error box is shown and no line is written
  } cases[] = {
      {L"%F% ?:\\Temp", true, false},     // folder, one separator, "?:" drive part
      {L"%F%", true, false},               // a plain folder
      {L"?:\\x", false, true},             // nothing before the "?:" part
      {L"x?:\\y", false, true},            // one character before it: an empty folder
      {L"C:", false, true},                // a drive, not a folder below it
      {L"relative\\dir", false, false},    // not found: nothing to clean
  };
  for (const Case& c : cases) {
    RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
    std::wstring folder = Dir() + L"as";
    WriteBytes(folder + L"\\f.tmp", "x");
    std::wstring value = c.value;
    if (size_t p = value.find(L"%F%"); p != std::wstring::npos) value.replace(p, 3, folder);
    RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kActiveSetupKey, L"Folder", value);
    State().run.CleanupLog.clear();
    TestHost().messages.clear();
    if (c.error) TestHost().msgBoxAnswers.push_back(IDOK);
    FrmMain& m = StartMain();
    m.ActiveSetupClean();
    EXPECT_EQ(!Exists(folder + L"\\f.tmp"), c.cleaned) << Narrow(c.value);
    EXPECT_TRUE(Exists(folder)) << Narrow(c.value);
    if (c.error) {
      ASSERT_EQ(TestHost().messages.size(), 1u) << Narrow(c.value);
      EXPECT_EQ(TestHost().messages[0].text.rfind(L"There was an error in cleaning Active Setup Temporary Folders. . ", 0),
                0u);
      EXPECT_EQ(TestHost().messages[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
      EXPECT_EQ(Log(), L"");
    } else {
      EXPECT_EQ(Log().rfind(L"Active setup temporary folders... Files Deleted: ", 0), 0u) << Narrow(c.value);
    }
    RemoveTree(folder);
  }
}

TEST_F(CleanersTest, ActiveSetupVisitsEveryHardDrivesDownloadFolders) {
  RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
  WriteBytes(L"C:\\msdownld.tmp\\a.cab", "ab");
  WriteBytes(L"D:\\Windows\\msdownld.tmp\\sub\\b.cab", "b");
  FrmMain& m = StartMain();
  m.ActiveSetupClean();
  EXPECT_FALSE(Exists(L"C:\\msdownld.tmp\\a.cab"));
  EXPECT_FALSE(Exists(L"D:\\Windows\\msdownld.tmp\\sub"));
  EXPECT_TRUE(Exists(L"C:\\msdownld.tmp"));
  EXPECT_EQ(Log(), L"Active setup temporary folders... Files Deleted: 2 Space Gained: 3 Bytes\r\n");
  RemoveTree(L"C:\\msdownld.tmp");
  RemoveTree(L"D:\\Windows");
}

TEST_F(CleanersTest, IndexerNeverCleansADriveRoot) {
  RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
  // "?:\" with nothing after it would name every drive's root.
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kIndexerKey, L"Folder", L"?:\\");
  WriteBytes(L"D:\\rootfile.txt", "precious");
  FrmMain& m = StartMain();
  m.CleanIndexer();
  EXPECT_TRUE(Exists(L"D:\\rootfile.txt"));
  EXPECT_EQ(Log(), L"");  // ends as on an error: no line, no message
  EXPECT_TRUE(TestHost().messages.empty());
  DeleteFileW(L"D:\\rootfile.txt");
}

TEST_F(CleanersTest, IndexerCleansItsFolderOnEveryHardDrive) {
  RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kIndexerKey, L"Folder", L"?:\\swidx");
  WriteBytes(L"C:\\swidx\\a", "1");
  WriteBytes(L"D:\\swidx\\b\\c", "22");
  FrmMain& m = StartMain();
  m.CleanIndexer();
  EXPECT_FALSE(Exists(L"C:\\swidx\\a"));
  EXPECT_FALSE(Exists(L"D:\\swidx\\b"));
  EXPECT_TRUE(Exists(L"D:\\swidx"));
  EXPECT_EQ(Log(), L"Content indexer folder... Files Deleted: 2 Space Gained: 3 Bytes\r\n");
  RemoveTree(L"C:\\swidx");
  RemoveTree(L"D:\\swidx");
}

TEST_F(CleanersTest, MemoryDumpDeletesTheDumpOutrightAndCountsMinidumps) {
  RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
  std::wstring d = Dir() + L"dumps";
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kCrashKey, L"DumpFile", d + L"\\MEMORY.DMP");
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kCrashKey, L"MinidumpDir", d + L"\\Minidump");
  WriteBytes(d + L"\\MEMORY.DMP", std::string(5000, 'm'));
  WriteBytes(d + L"\\Minidump\\a.dmp", std::string(10, 'a'));
  WriteBytes(d + L"\\Minidump\\notes.txt", "keep");
  FrmMain& m = StartMain();
  m.CleanMemDump();
  EXPECT_FALSE(Exists(d + L"\\MEMORY.DMP"));
  EXPECT_FALSE(Exists(d + L"\\Minidump\\a.dmp"));
  EXPECT_TRUE(Exists(d + L"\\Minidump\\notes.txt"));
  EXPECT_EQ(Log(), L"Memory dump files... Files Deleted: 1 Space Gained: 10 Bytes\r\n");
}

TEST_F(CleanersTest, MemoryDumpIgnoresRelativeValues) {
  RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kCrashKey, L"MinidumpDir", L"\\");
  WriteBytes(L"C:\\swroot.dmp", "x");
  FrmMain& m = StartMain();
  m.CleanMemDump();
  EXPECT_TRUE(Exists(L"C:\\swroot.dmp"));
  EXPECT_EQ(Log(), L"");
  DeleteFileW(L"C:\\swroot.dmp");
}

TEST_F(CleanersTest, ClipboardIsEmptiedWithALabelOnlyLine) {
  FrmMain& m = StartMain();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 8);
  memcpy(GlobalLock(mem), L"abc", 8);
  GlobalUnlock(mem);
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  m.CleanClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(Log(), L"Windows Clipboard...\r\n");
}

TEST_F(CleanersTest, RecycleBinCountsOnlyWhatEmptyingRemoved) {
  FrmMain& m = StartMain();
  // Put two files in the (test prefix's) recycle bin.
  for (const wchar_t* n : {L"r1.txt", L"r2.txt"}) {
    std::wstring p = Dir() + n;
    WriteBytes(p, std::string(500, 'r'));
    std::wstring from = p + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
    ASSERT_EQ(SHFileOperationW(&op), 0);
  }
  int64_t size = 0, items = 0;
  QueryRecycleBin(L"", size, items);
  ASSERT_GE(items, 2);
  m.CleanRecycleBin();
  int64_t sizeAfter = 0, itemsAfter = 0;
  QueryRecycleBin(L"", sizeAfter, itemsAfter);
  EXPECT_EQ(itemsAfter, 0);
  EXPECT_EQ(State().run.TotalFilesDeleted, items);
  EXPECT_EQ(Log(), L"Recycle Bin... Files Deleted: " + std::to_wstring(items) + L" Space Gained: " +
                       FormatByteSize(static_cast<double>(size), 2, true) + L"\r\n");
  EXPECT_FALSE(State().removal.DeleteFailed);
  // An already empty bin is nothing to do, not a failure.
  State().run.CleanupLog.clear();
  m.CleanRecycleBin();
  EXPECT_EQ(Log(), L"Recycle Bin... Files Deleted: 0 Space Gained: 0 Bytes\r\n");
  EXPECT_FALSE(State().removal.DeleteFailed);
}

TEST_F(CleanersTest, RecycleBinIsEmptiedEvenWhenTheQueryReportsNothing) {
  FrmMain& m = StartMain();
  for (const wchar_t* n : {L"q1.txt", L"q2.txt"}) {
    std::wstring p = Dir() + n;
    WriteBytes(p, std::string(300, 'q'));
    std::wstring from = p + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
    ASSERT_EQ(SHFileOperationW(&op), 0);
  }
  int64_t size = 0, items = 0;
  QueryRecycleBin(L"", size, items);
  ASSERT_GE(items, 2);
  // The first query reports an empty bin, as some platforms' queries do; the
  // second one tells the truth.
  int queries = 0;
  SetRecycleBinQueryForTest([&queries](int64_t& n, int64_t& bytes) {
    if (++queries > 1) QueryRecycleBin(L"", bytes, n);
  });
  m.CleanRecycleBin();
  SetRecycleBinQueryForTest(nullptr);
  EXPECT_EQ(queries, 2);
  int64_t sizeAfter = 0, itemsAfter = 0;
  QueryRecycleBin(L"", sizeAfter, itemsAfter);
  EXPECT_EQ(itemsAfter, 0);
  // Nothing is counted that the queries did not show gone.
  EXPECT_EQ(State().run.TotalFilesDeleted, 0);
  EXPECT_EQ(Log(), L"Recycle Bin... Files Deleted: 0 Space Gained: 0 Bytes\r\n");
  EXPECT_FALSE(State().removal.DeleteFailed);
}

}  // namespace
