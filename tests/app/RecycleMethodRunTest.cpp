// The recycle-bin method in a run: what the bin took is counted, what stayed is
// reported with its reason, and a run over files the shell cannot take ends by
// itself, with a bin that works and with one that does not.
#include "AppTestSupport.h"
#include "WineUnix.h"
#include "common/ProgramState.h"

namespace {
using namespace testing_support;
using app_tests::BuiltExe;
using app_tests::MainWindowTest;

// Every name below `folder` (relative, "\" between parts), sorted.
void NamesBelow(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((L"\\\\?\\" + folder + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    out.push_back(prefix + name);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) NamesBelow(folder + name + L"\\", prefix + name + L"\\", out);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}
std::vector<std::wstring> NamesBelow(const std::wstring& folder) {
  std::vector<std::wstring> out;
  NamesBelow(folder, L"", out);
  std::sort(out.begin(), out.end());
  return out;
}

class RecycleMethodRunTest : public MainWindowTest {};

// Case twins beside a plain file: the plain file goes to the bin and is the
// only one counted; each twin stays, as it was, with its own line in the log.
TEST_F(RecycleMethodRunTest, TwinsStayAndAreReportedWhileTheirNeighbourIsCounted) {
  FrmMain& m = StartMain();
  State().removal.DeleteMethod = 2;
  const std::wstring folder = Dir() + L"twins\\";
  WriteBytes(folder + L"x.tmp", "lower");
  ASSERT_TRUE(MakeUnixEntry(folder, "X.tmp", true));
  WriteBytes(folder + L"plain.tmp", "1234567");
  auto& found = State().found;
  found.FoundFiles = {folder + L"x.tmp", folder + L"X.tmp", folder + L"plain.tmp"};
  found.FoundSeen.clear();

  m.deleteFiles();

  EXPECT_EQ(ReadBytes(folder + L"x.tmp"), "lower");
  EXPECT_TRUE(Exists(folder + L"X.tmp"));
  EXPECT_EQ(NamesBelow(folder), (std::vector<std::wstring>{L"X.tmp", L"x.tmp"}));
  EXPECT_EQ(State().run.TotalFilesDeleted, 1);
  EXPECT_EQ(State().run.TotalSpaceGained, 7.0);
  EXPECT_TRUE(State().removal.DeleteFailed);
  const std::wstring why = files::RefusalText(files::Refusal::CaseTwin);
  EXPECT_EQ(State().run.NotCleaned, (std::vector<std::pair<std::wstring, std::wstring>>{
                                        {folder + L"x.tmp", why}, {folder + L"X.tmp", why}}));
}

// The program itself, started with "-h" and the recycle-bin method on a
// temporary folder, with a bin of its own (the host trash below a data folder
// of this test).
class RecycleMethodEndToEndTest : public testing_support::SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    prog_ = Dir() + L"prog\\";
    MakeDirs(prog_);
    ASSERT_TRUE(CopyFileW(BuiltExe().c_str(), (prog_ + L"sweepora.exe").c_str(), FALSE)) << Narrow(BuiltExe());
    // Only the temporary-files box (position 22) is ticked.
    std::string states;
    for (int pos = 1; pos <= 30; ++pos) states += std::string(pos > 1 ? "," : "") + (pos == 22 ? "1" : "0");
    WriteBytes(prog_ + L"chkItems.txt", states + "\r\n");
    WriteBytes(prog_ + L"settings.ini", "[General]\r\nDelMethod=R\r\n");
  }
  // Runs "-h" with `tmp` as the temporary folder and `data` as the data folder
  // that holds the bin; the exit code, or 998 when it did not end.
  DWORD RunHidden(const std::wstring& tmp, const std::wstring& data) {
    const std::string unixData = wine_unix::UnixName(data);
    EXPECT_FALSE(unixData.empty());
    std::wstring env;
    for (const wchar_t* e = GetEnvironmentStringsW(); *e; e += wcslen(e) + 1) {
      if (_wcsnicmp(e, L"TMP=", 4) == 0 || _wcsnicmp(e, L"TEMP=", 5) == 0 || _wcsnicmp(e, L"XDG_DATA_HOME=", 14) == 0)
        continue;
      env += e;
      env += L'\0';
    }
    env += L"TMP=" + tmp + L'\0' + L"TEMP=" + tmp + L'\0';
    env += L"XDG_DATA_HOME=" + std::wstring(unixData.begin(), unixData.end()) + L'\0' + L'\0';
    std::wstring cmd = L"\"" + prog_ + L"sweepora.exe\" -h";
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                        prog_.c_str(), &si, &pi)) {
      ADD_FAILURE() << "CreateProcess failed " << GetLastError();
      return 999;
    }
    CloseHandle(pi.hThread);
    DWORD code = 998;
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 998);
    CloseHandle(pi.hProcess);
    return code;
  }
  std::wstring prog_;
};

// A file 600 characters deep, case twins and a plain file, with the bin of the
// program's own data folder working and with a file standing where that bin's
// folder should be. In both the run ends by itself, the long file and both
// twins stay as they were, the plain file is either still in place or in the
// bin (never lost), and no other name appears beside any of them.
TEST_F(RecycleMethodEndToEndTest, ARunOverLongPathsAndTwinsEndsAndLosesNothing) {
  struct Case {
    const char* what;
    bool binWorks;
  };
  for (const Case& c : {Case{"a working bin", true}, Case{"a bin that cannot be used", false}}) {
    SCOPED_TRACE(c.what);
    const std::wstring root = Dir() + (c.binWorks ? L"works\\" : L"broken\\");
    const std::wstring tmp = root + L"tmp\\", data = root + L"data\\";
    MakeDirs(data);
    if (!c.binWorks) WriteBytes(data + L"Trash", "not a folder");
    std::wstring deep = tmp;
    while (deep.size() + 100 + 20 < 600) deep += std::wstring(99, L'd') + L"\\";  // leaves a name of 20 to 120
    const std::wstring longFile = deep + std::wstring(600 - deep.size() - 4, L'f') + L".tmp";
    ASSERT_EQ(longFile.size(), 600u);
    WriteBytes(L"\\\\?\\" + longFile, "long");
    WriteBytes(tmp + L"x.tmp", "lower");
    ASSERT_TRUE(MakeUnixEntry(tmp, "X.tmp", true));
    WriteBytes(tmp + L"plain.tmp", "plain");
    std::vector<std::wstring> before = NamesBelow(tmp);

    EXPECT_EQ(RunHidden(tmp, data), 0u);

    EXPECT_EQ(ReadBytes(L"\\\\?\\" + longFile), "long");
    EXPECT_EQ(ReadBytes(tmp + L"x.tmp"), "lower");
    EXPECT_TRUE(Exists(tmp + L"X.tmp"));
    if (!Exists(tmp + L"plain.tmp")) {
      EXPECT_TRUE(c.binWorks) << "the plain file went although the bin could not take it";
      EXPECT_EQ(ReadBytes(data + L"Trash\\files\\plain.tmp"), "plain");
      before.erase(std::find(before.begin(), before.end(), L"plain.tmp"));
    } else {
      EXPECT_EQ(ReadBytes(tmp + L"plain.tmp"), "plain");
    }
    if (!c.binWorks) {
      EXPECT_EQ(ReadBytes(data + L"Trash"), "not a folder");
    }
    EXPECT_EQ(NamesBelow(tmp), before);
  }
}

}  // namespace
