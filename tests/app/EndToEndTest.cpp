// Starts sweepora.exe itself on a prepared program folder.
#include <shlwapi.h>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "common/TextFile.h"

namespace {
using namespace testing_support;
using app_tests::BuiltExe;

class EndToEndTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    prog_ = Dir() + L"prog\\";
    MakeDirs(prog_);
    // Each test runs its own copy of the built program, so the files the program reads and writes
    // beside itself (chkItems.txt, settings.ini, Backup) stay inside this test's folder; FALSE
    // lets the copy overwrite an existing file.
    ASSERT_TRUE(CopyFileW(BuiltExe().c_str(), (prog_ + L"sweepora.exe").c_str(), FALSE)) << Narrow(BuiltExe());
  }
  // Starts the program with its own temporary folder; returns the process.
  HANDLE Start(const std::wstring& args, const std::wstring& tmp) {
    std::wstring env;
    // The environment block is a run of null-terminated strings ended by an empty one, so each
    // step skips a string plus its null; any TMP or TEMP is dropped so only the values added below
    // are seen.
    for (const wchar_t* e = GetEnvironmentStringsW(); *e; e += wcslen(e) + 1) {
      if (_wcsnicmp(e, L"TMP=", 4) == 0 || _wcsnicmp(e, L"TEMP=", 5) == 0) continue;
      env += e;
      env += L'\0';
    }
    // The final extra null ends the block; with CREATE_UNICODE_ENVIRONMENT the block is read as
    // wide characters.
    env += L"TMP=" + tmp + L'\0' + L"TEMP=" + tmp + L'\0' + L'\0';
    // The quotes keep a path with spaces as one program name; cmd.data() gives CreateProcessW the
    // writable buffer it may change.
    std::wstring cmd = L"\"" + prog_ + L"sweepora.exe\" " + args;
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                        prog_.c_str(), &si, &pi)) {
      ADD_FAILURE() << "CreateProcess failed " << GetLastError();
      return nullptr;
    }
    // Only the process handle is needed for waiting and the exit code.
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }
  // Waits for the process to end; returns its exit code.
  static DWORD Finish(HANDLE process, DWORD timeoutMs = 120000) {
    // A failed start has already been reported; 999 keeps any expected exit code of 0 from
    // matching.
    if (!process) return 999;
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
      // The killed process then reports 998, so the caller's exit code check fails too.
      TerminateProcess(process, 998);
      ADD_FAILURE() << "sweepora.exe did not end";
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }
  DWORD Run(const std::wstring& args, const std::wstring& tmp) { return Finish(Start(args, tmp)); }
  std::wstring prog_;
};

TEST_F(EndToEndTest, HiddenRunCleansTheTickedCategoriesAndEnds) {
  std::wstring tmp = Dir() + L"tmp\\";
  WriteBytes(tmp + L"junk1.tmp", std::string(300, 'j'));
  WriteBytes(tmp + L"nested\\junk2.tmp", "j");
  WriteBytes(Dir() + L"elsewhere\\keep.tmp", "keep");
  // Position 22 is the temporary files box; position 19 the clipboard.
  std::string states;
  // Thirty comma-separated states with only position 22 ticked, e.g. 21 zeros, a 1, then 8 zeros.
  for (int pos = 1; pos <= 30; ++pos) states += std::string(pos > 1 ? "," : "") + (pos == 22 ? "1" : "0");
  WriteBytes(prog_ + L"chkItems.txt", states + "\r\n");
  WriteBytes(prog_ + L"settings.ini", "[General]\r\nDelMethod=D\r\n");

  DWORD code = Run(L"-h", tmp);
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(Exists(tmp + L"junk1.tmp"));
  // The nested folder goes, but the temporary folder itself must remain.
  EXPECT_FALSE(Exists(tmp + L"nested"));
  EXPECT_TRUE(Exists(tmp));
  EXPECT_TRUE(Exists(Dir() + L"elsewhere\\keep.tmp"));
  EXPECT_EQ(ReadBytes(prog_ + L"chkItems.txt"), states + "\r\n");
  std::string ini = ReadBytes(prog_ + L"settings.ini");
  EXPECT_NE(ini.find("[CleanUp]"), std::string::npos);
  EXPECT_NE(ini.find("LastCleaned="), std::string::npos);
  EXPECT_TRUE(Exists(prog_ + L"Backup"));
}

TEST_F(EndToEndTest, UntickedCategoriesAreLeftAlone) {
  std::wstring tmp = Dir() + L"tmp\\";
  WriteBytes(tmp + L"stays.tmp", "x");
  std::string states;
  for (int pos = 1; pos <= 30; ++pos) states += std::string(pos > 1 ? "," : "") + "0";
  WriteBytes(prog_ + L"chkItems.txt", states + "\r\n");
  EXPECT_EQ(Run(L"-h", tmp), 0u);
  EXPECT_TRUE(Exists(tmp + L"stays.tmp"));
}

TEST_F(EndToEndTest, SecondStartBringsTheFirstWindowBackAndRunsNothing) {
  std::wstring tmp = Dir() + L"tmp\\";
  WriteBytes(tmp + L"stays.tmp", "x");
  std::string states;
  for (int pos = 1; pos <= 30; ++pos) states += std::string(pos > 1 ? "," : "") + (pos == 22 ? "1" : "0");
  WriteBytes(prog_ + L"chkItems.txt", states + "\r\n");
  HANDLE first = Start(L"", tmp);
  ASSERT_NE(first, nullptr);
  HWND main = nullptr;
  // Polls up to 600 times at 50 ms, about 30 seconds, for the first instance's visible window.
  for (int i = 0; i < 600 && !main; ++i) {
    Sleep(50);
    HWND w = FindWindowW(L"SweeporaForm", L"Sweepora");
    if (w && IsWindowVisible(w)) main = w;
  }
  ASSERT_NE(main, nullptr) << "the first instance never showed its window";
  // Minimizing first lets the test see that the second start restored the window.
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(main));
  // The switch of a second start is ignored: no run in either instance.
  EXPECT_EQ(Run(L"-c", tmp), 0u);
  EXPECT_FALSE(IsIconic(main));
  EXPECT_TRUE(IsWindowVisible(main));
  // A zero timeout only checks the first process has not ended.
  EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still running
  EXPECT_TRUE(Exists(tmp + L"stays.tmp"));
  // Closing the window ends the first instance and saves the box states.
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(Finish(first), 0u);
  EXPECT_EQ(ReadBytes(prog_ + L"chkItems.txt"), states + "\r\n");
}

}  // namespace
