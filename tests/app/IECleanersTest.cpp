// The Internet Explorer cleaners: the real URL cache of the test prefix, cookie
// files with the keep list, the history store through its seam, and the
// downloaded controls' folder.
#include <windows.h>
#include <wininet.h>
#include <objbase.h>
#include <shlguid.h>
#include <urlhist.h>

#include "AppTestSupport.h"
#include "app/UrlHistorySeam.h"
#include "common/ProgramState.h"
#include "common/TextHelpers.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

// The per-user Shell Folders key; its "Cookies" value is pointed at the test's own folder, so the
// cookie cleaner works there.
constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The machine-wide key whose "0" value names the downloaded controls' folder for the ActiveX
// cleaner.
constexpr wchar_t kActiveXCache[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ActiveX Cache";
// The start of every history failure message; the system's reason follows the trailing space.
constexpr wchar_t kHistoryError[] = L"There was an error in cleaning the History. ";

// Adds an entry with a small file to the URL cache.
void AddCacheEntry(const std::wstring& url, DWORD type, const wchar_t* extension) {
  // Receives the local path the cache chooses for the entry's file.
  wchar_t file[MAX_PATH] = {};
  // Expected size 0 leaves the size open. The entry exists only after the commit below, and it
  // then points at the file written in between.
  ASSERT_TRUE(CreateUrlCacheEntryW(url.c_str(), 0, extension, file, 0)) << GetLastError();
  WriteBytes(file, "cached");
  // Zeroed times give the entry no expiry and no last-modified time.
  FILETIME none{};
  ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), file, none, none, type, nullptr, 0, nullptr, nullptr))
      << GetLastError();
}

// Asks for the entry's record into a zero-sized buffer. A present entry always needs more room, so
// it fails with ERROR_INSUFFICIENT_BUFFER; a missing one fails with another code. The call's
// return value is ignored for that reason.
bool InCache(const std::wstring& url) {
  DWORD size = 0;
  GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// Upper-cases a copy in place; the keep list is written with the upper-cased path.
std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

class IECleanersTest : public MainWindowTest {
 protected:
  // Clears the history fake before the base teardown, so a fake set by one test never answers in a
  // later one.
  void TearDown() override {
    SetClearHistoryForTest(nullptr);
    MainWindowTest::TearDown();
  }
  const std::wstring& Log() { return State().run.CleanupLog; }
};

TEST_F(IECleanersTest, CacheDeletesEveryEntryButTheCookies) {
  // The process id keeps these entries apart from those of any other test process using the same
  // cache at once.
  const std::wstring base = L"http://sweepora.test/" + std::to_wstring(GetCurrentProcessId()) + L"/";
  const std::wstring page = base + L"page.html";
  const std::wstring image = base + L"image.png";
  // Its record is larger than a first guess at a record's size.
  const std::wstring longPage = base + std::wstring(1500, L'a') + L".html";
  // A cookie entry, committed with COOKIE_CACHE_ENTRY below; the cache cleaner must leave it.
  const std::wstring cookie = L"Cookie:tester@sweepora.test/" + std::to_wstring(GetCurrentProcessId()) + L"/";
  AddCacheEntry(page, NORMAL_CACHE_ENTRY, L"html");
  AddCacheEntry(cookie, COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY, L"txt");
  AddCacheEntry(image, NORMAL_CACHE_ENTRY, L"png");
  AddCacheEntry(longPage, NORMAL_CACHE_ENTRY, L"html");
  // All four must be present first; otherwise their absence after the clean would prove nothing.
  for (const std::wstring& url : {page, image, longPage, cookie}) ASSERT_TRUE(InCache(url));
  FrmMain& m = StartMain();
  m.CleanCache();
  EXPECT_FALSE(InCache(page));
  EXPECT_FALSE(InCache(image));
  EXPECT_FALSE(InCache(longPage));
  EXPECT_TRUE(InCache(cookie));
  // The cache category writes only its heading, with no counts.
  EXPECT_EQ(Log(), L"Temporary Internet Files (Cache)...\r\n");
  EXPECT_EQ(State().run.TotalFilesDeleted, 0);  // cache entries are never counted as files
  // With nothing left but cookies the category still ends with its line.
  m.CleanCache();
  EXPECT_TRUE(InCache(cookie));
  // A second run appends the same line again, although only the cookie is left.
  EXPECT_EQ(Log(), L"Temporary Internet Files (Cache)...\r\nTemporary Internet Files (Cache)...\r\n");
  // The cleaner keeps the cookie, so the test removes it itself.
  DeleteUrlCacheEntryW(cookie.c_str());
}

TEST_F(IECleanersTest, CookieFilesGoUnlessKept) {
  // No keep list, a list naming b.txt, or a list that exists but is held open so it cannot be
  // read.
  enum KeepList { kNone, kKeepsB, kUnreadable };
  struct Case {
    KeepList list;
    bool aGoes, bGoes;
    int files;
    double bytes;
    const wchar_t* log;
  } const cases[] = {
      {kNone, true, true, 3, 9, L"Cookies... Files Deleted: 3 Space Gained: 9 Bytes\r\n"},
      {kKeepsB, true, false, 2, 7, L"Cookies... Files Deleted: 2 Space Gained: 7 Bytes\r\n"},
      // A keep list that exists but cannot be read keeps every cookie, and says so.
      {kUnreadable, false, false, 0, 0, L"Cookies... Files Deleted: 0 Space Gained: 0 Bytes\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.list));
    // Each case gets fresh HKCU values, undone when the sandbox leaves scope.
    RegistrySandbox sandbox({HKEY_CURRENT_USER});
    const std::wstring cookies = Dir() + L"Cookies\\";
    RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Cookies", Dir() + L"Cookies");
    WriteBytes(cookies + L"a.txt", "aaa");
    WriteBytes(cookies + L"b.txt", "bb");
    WriteBytes(cookies + L"sub\\c.txt", "cccc");
    WriteBytes(cookies + L"index.dat", "d");
    const std::wstring keepList = ProgramDir() + L"\\ck.txt";
    // Removes any list left by the previous case, so kNone really has none.
    DeleteFileW(keepList.c_str());
    // The options window writes each kept path followed by the character of code 1.
    if (c.list != kNone) WriteBytes(keepList, Narrow(Upper(cookies + L"b.txt")) + "\x01\r\n");
    // Share mode 0 holds the list exclusively, so the cleaner's attempt to read it fails.
    HANDLE held = c.list == kUnreadable
                      ? CreateFileW(keepList.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                      : INVALID_HANDLE_VALUE;
    // Totals are reset so they count this case alone.
    State().run = RunState{};
    FrmMain& m = StartMain();
    m.CleanCookies();
    // Closed only after the clean; the handle had to stay open through it.
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(Exists(cookies + L"a.txt"), !c.aGoes);
    EXPECT_EQ(Exists(cookies + L"sub\\c.txt"), !c.aGoes);
    EXPECT_EQ(Exists(cookies + L"b.txt"), !c.bGoes);
    // Emptied subfolders of the cookie folder are kept.
    EXPECT_TRUE(Exists(cookies + L"sub"));
    EXPECT_TRUE(Exists(cookies + L"index.dat"));
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(State().run.TotalFilesDeleted, c.files);
    EXPECT_EQ(State().run.TotalSpaceGained, c.bytes);
    // Only the unreadable list raises a message.
    EXPECT_EQ(State().run.Messages.size(), c.list == kUnreadable ? 1u : 0u);
    RemoveTree(Dir() + L"Cookies");
  }
}

TEST_F(IECleanersTest, ASparseCookieFileCountsTheSpaceItHeldNotItsLength) {
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Cookies", Dir() + L"Cookies");
  const std::wstring big = Dir() + L"Cookies\\big.txt";
  WriteBytes(big, "x");
  // A sparse file: its length is 5 GiB + 1 without the disk space.
  HANDLE h = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER length;
  // 5 GiB + 1 is 5368709121 bytes, more than 32 bits can hold.
  length.QuadPart = 5LL * 1024 * 1024 * 1024 + 1;
  ASSERT_TRUE(SetFilePointerEx(h, length, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  FILE_STANDARD_INFO standard{};
  ASSERT_TRUE(GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard));
  CloseHandle(h);
  // The space the file holds on disk, read before deletion; the cleaner's totals must equal this,
  // not the length.
  const double held = static_cast<double>(standard.AllocationSize.QuadPart);
  ASSERT_GT(held, 0.0);
  // The bound is 1 MiB (1 << 20), far below the length, so counting the length would fail the
  // checks below.
  ASSERT_LT(held, static_cast<double>(1 << 20));
  FrmMain& m = StartMain();
  m.CleanCookies();
  EXPECT_FALSE(Exists(big));
  EXPECT_EQ(State().run.CategoryBytesDeleted, held);
  EXPECT_EQ(State().run.TotalSpaceGained, held);
  // The size text is built with the same formatter the log uses.
  EXPECT_EQ(Log(), L"Cookies... Files Deleted: 1 Space Gained: " + FormatByteSize(held, 2, true) + L"\r\n");
}

TEST_F(IECleanersTest, CookieFolderThatIsNoSafeTargetHoldsNothing) {
  // An unset value, a bare drive, a drive root, a relative name and a lone backslash: none of them
  // may lead to a deletion.
  for (const wchar_t* value : {L"", L"D:", L"D:\\", L"Cookies", L"\\"}) {
    RegistrySandbox sandbox({HKEY_CURRENT_USER});
    // The empty case writes no value at all.
    if (*value) RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Cookies", value);
    // A decoy at the drive root that must survive every case.
    WriteBytes(L"D:\\rootcookie.txt", "precious");
    State().run.CleanupLog.clear();
    FrmMain& m = StartMain();
    m.CleanCookies();
    EXPECT_TRUE(Exists(L"D:\\rootcookie.txt")) << Narrow(value);
    EXPECT_EQ(Log(), L"Cookies... Files Deleted: 0 Space Gained: 0 Bytes\r\n") << Narrow(value);
    // These values are passed over silently, with no message.
    EXPECT_TRUE(TestHost().messages.empty()) << Narrow(value);
    DeleteFileW(L"D:\\rootcookie.txt");
  }
}

TEST_F(IECleanersTest, HistoryThroughTheSeam) {
  struct Case {
    HRESULT result;
    std::wstring message;  // empty: no message, the line is written
  } cases[] = {
      {S_OK, L""},
      {S_FALSE, L""},
      {E_ACCESSDENIED, std::wstring(kHistoryError) + L"Access denied."},
      {E_NOTIMPL, std::wstring(kHistoryError) + L"Not implemented."},
  };
  FrmMain& m = StartMain();
  for (const Case& c : cases) {
    int calls = 0;
    // The fake counts its calls and returns the case's result; it captures `c` by reference, which
    // stays valid until the call ends.
    SetClearHistoryForTest([&calls, &c] {
      ++calls;
      return c.result;
    });
    State().run.CleanupLog.clear();
    TestHost().messages.clear();
    // Blanked first, so a "Working..." afterwards can only come from this step.
    m.lblStatus.Caption(L"");
    // The error box needs a queued answer, so one is queued only when a message is expected.
    if (!c.message.empty()) TestHost().msgBoxAnswers.push_back(IDOK);
    m.CleanHistory();
    EXPECT_EQ(calls, 1);
    if (c.message.empty()) {
      EXPECT_TRUE(TestHost().messages.empty());
      EXPECT_EQ(Log(), L"History...\r\n");
      EXPECT_EQ(m.lblStatus.Caption(), L"");  // the step ended normally
    } else {
      ASSERT_EQ(TestHost().messages.size(), 1u);
      EXPECT_EQ(TestHost().messages[0].text, c.message);
      EXPECT_EQ(TestHost().messages[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
      EXPECT_EQ(Log(), L"");
      EXPECT_EQ(m.lblStatus.Caption(), L"Working...");  // the step was not ended
    }
  }
}

// The real history store, on whatever platform runs the test: where it clears,
// an address put in the history is gone and the step is logged; where it
// cannot (Wine answers "not implemented"), the failure is shown with the
// system's reason and nothing is logged as done.
TEST_F(IECleanersTest, HistoryWithTheRealStoreClearsItOrSaysWhyNot) {
  const wchar_t kUrl[] = L"http://sweepora.test/history-probe";
  bool probeAdded = false;
  // Its result is kept so CoUninitialize runs only after a successful initialisation.
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IUrlHistoryStg2* history = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER, IID_IUrlHistoryStg2,
                                 reinterpret_cast<void**>(&history)))) {
    // The probe counts as added only when the store both takes it and finds it again with S_OK;
    // otherwise the final check is skipped.
    probeAdded = SUCCEEDED(history->AddUrl(kUrl, L"probe", ADDURL_ADDTOHISTORYANDCACHE)) &&
                 history->QueryUrl(kUrl, 0, nullptr) == S_OK;
  }
  // What the store answers here decides which outcome is right.
  const HRESULT answer = ClearUrlHistory();
  // That call has just cleared the probe, so it is added again before the cleaner runs.
  if (probeAdded) history->AddUrl(kUrl, L"probe", ADDURL_ADDTOHISTORYANDCACHE);
  if (FAILED(answer)) TestHost().msgBoxAnswers.push_back(IDOK);
  FrmMain& m = StartMain();
  m.CleanHistory();
  if (SUCCEEDED(answer)) {
    EXPECT_TRUE(TestHost().messages.empty());
    EXPECT_EQ(Log(), L"History...\r\n");
    if (probeAdded) {
      EXPECT_NE(history->QueryUrl(kUrl, 0, nullptr), S_OK);
    }
  } else {
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const std::wstring& text = TestHost().messages[0].text;
    // rfind at position 0 returning 0 is a starts-with test.
    EXPECT_EQ(text.rfind(kHistoryError, 0), 0u);
    EXPECT_GT(text.size(), wcslen(kHistoryError)) << "the reason is missing";
    EXPECT_EQ(Log(), L"");
  }
  if (history) history->Release();
  // Balanced only against a successful initialisation.
  if (SUCCEEDED(init)) CoUninitialize();
}

TEST_F(IECleanersTest, ActiveXFolderValues) {
  struct Case {
    std::wstring value;  // %F% stands for the test's controls folder; none when empty
    int files;           // removed and counted; -1: refused with the error message
  } cases[] = {
      {L"", 0},
      {L"C", 0},        // one character
      {L"%F%", 2},
      {L"%F%\\", 2},
      {L"D:", -1},      // a drive root is never emptied
      {L"D:\\", -1},
  };
  const std::wstring folder = Dir() + L"Downloaded Program Files";
  for (const Case& c : cases) {
    // HKLM values are restored after each case.
    RegistrySandbox sandbox({HKEY_LOCAL_MACHINE});
    std::wstring value = c.value;
    // Puts the real folder in place of the marker, keeping any trailing backslash.
    if (size_t p = value.find(L"%F%"); p != std::wstring::npos) value.replace(p, 3, folder);
    if (!value.empty()) RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, kActiveXCache, L"0", value);
    WriteBytes(folder + L"\\ctl.ocx", "1234");
    // Worked totals: 4 + 6 bytes in 2 files, which gives the "Files Deleted: 2 Space Gained: 10
    // Bytes" line below.
    WriteBytes(folder + L"\\CONFLICT.1\\ctl.dll", "123456");
    WriteBytes(L"D:\\rootctl.ocx", "precious");
    State().run.CleanupLog.clear();
    TestHost().messages.clear();
    // Only a refused folder shows the error box, which needs an answer.
    if (c.files < 0) TestHost().msgBoxAnswers.push_back(IDOK);
    FrmMain& m = StartMain();
    m.CleanActiveX();
    EXPECT_TRUE(Exists(L"D:\\rootctl.ocx")) << Narrow(c.value);
    // The controls folder itself always stays, even once it is emptied.
    EXPECT_TRUE(Exists(folder)) << Narrow(c.value);
    if (c.files < 0) {
      ASSERT_EQ(TestHost().messages.size(), 1u) << Narrow(c.value);
      EXPECT_EQ(TestHost().messages[0].text.rfind(L"There was an error in cleaning Downloaded ActiveX & OCX. ", 0), 0u);
      EXPECT_EQ(Log(), L"");
    } else {
      EXPECT_TRUE(TestHost().messages.empty()) << Narrow(c.value);
      EXPECT_EQ(!Exists(folder + L"\\ctl.ocx"), c.files > 0) << Narrow(c.value);
      EXPECT_EQ(!Exists(folder + L"\\CONFLICT.1"), c.files > 0) << Narrow(c.value);  // emptied subfolders go
      EXPECT_EQ(Log(), c.files ? L"Downloaded ActiveX & OCX...Files Deleted: 2 Space Gained: 10 Bytes\r\n"
                               : L"Downloaded ActiveX & OCX...Files Deleted: 0 Space Gained: 0 Bytes\r\n")
          << Narrow(c.value);
    }
    DeleteFileW(L"D:\\rootctl.ocx");
    // Rebuilt from scratch by the next case.
    RemoveTree(folder);
  }
}

}  // namespace
