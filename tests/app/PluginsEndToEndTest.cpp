// The Plugins category in a hidden run of sweepora.exe itself.
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "common/TextFile.h"

namespace {
using namespace testing_support;
using app_tests::BuiltExe;

// Copies this process's environment block without its TMP and TEMP entries, adds both pointing at
// `tmp`, and starts the copied sweepora.exe with "-h" from `prog` as its working folder. It
// returns the child's exit code, or 999 when the process could not be started. After 120 seconds
// without an end the child is terminated with code 998 and a failure is recorded.
DWORD RunHidden(const std::wstring& prog, const std::wstring& tmp) {
  std::wstring env;
  // Each entry ends with its own null and the block ends with an empty entry, so the loop stops on
  // the first empty string.
  for (const wchar_t* e = GetEnvironmentStringsW(); *e; e += wcslen(e) + 1) {
    // The prefix match ignores case, so an entry named "Temp=" is dropped as well.
    if (_wcsnicmp(e, L"TMP=", 4) == 0 || _wcsnicmp(e, L"TEMP=", 5) == 0) continue;
    env += e;
    env += L'\0';
  }
  // The final extra null closes the block. The block is wide, which is why
  // CREATE_UNICODE_ENVIRONMENT is passed below.
  env += L"TMP=" + tmp + L'\0' + L"TEMP=" + tmp + L'\0' + L'\0';
  // A mutable buffer (`cmd.data()`) is passed because CreateProcessW may write into its
  // command-line argument.
  std::wstring cmd = L"\"" + prog + L"sweepora.exe\" -h";
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                      prog.c_str(), &si, &pi)) {
    ADD_FAILURE() << "CreateProcess failed " << GetLastError();
    return 999;
  }
  CloseHandle(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 998);
    ADD_FAILURE() << "sweepora.exe did not end";
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return code;
}

class PluginsEndToEndTest : public SweeporaTest {};

TEST_F(PluginsEndToEndTest, HiddenRunProcessesTheEnabledPluginsOnly) {
  const std::wstring prog = Dir() + L"prog\\";
  MakeDirs(prog + L"Plugins");
  ASSERT_TRUE(CopyFileW(BuiltExe().c_str(), (prog + L"sweepora.exe").c_str(), FALSE)) << Narrow(BuiltExe());
  const std::wstring one = Dir() + L"one", two = Dir() + L"two", off = Dir() + L"off";
  WriteBytes(one + L"\\a.log", "x");
  WriteBytes(one + L"\\keep.txt", "x");
  WriteBytes(two + L"\\sub\\b.tmp", "x");
  WriteBytes(off + L"\\c.log", "x");
  // Builds a plugin body with a D line and an F line. The F line holds the recurse flag, the
  // subfolders flag and the location, separated by \x01.
  auto plugin = [](const std::wstring& location, const char* recurse, const char* subfolders) {
    return "D\x01test\r\nF\x01" + std::string(recurse) + "\x01" + subfolders + "\x01" + Narrow(location) + "\r\n";
  };
  WriteBytes(prog + L"Plugins\\one.spg", plugin(one + L"\\*.log", "No", "No"));
  WriteBytes(prog + L"Plugins\\two.spg", plugin(two + L"\\*.*", "Yes", "Yes"));
  WriteBytes(prog + L"Plugins\\off.spg", plugin(off + L"\\*.*", "No", "No"));
  // Each line is an enabled flag, a file name and a label. off.spg is disabled and missing.spg
  // does not exist, so the run must skip both and still process two.spg.
  WriteBytes(prog + L"plg.txt",
             "1\x01one.spg\x01One\r\n0\x01off.spg\x01Off\r\n1\x01missing.spg\x01Missing\r\n1\x01two.spg\x01Two\r\n");
  // Position 21 of the saved states is the Plugins box.
  std::string states;
  // Makes 30 comma-separated flags with only the 21st set to "1", for example "0,0,…,1,…,0".
  for (int pos = 1; pos <= 30; ++pos) states += std::string(pos > 1 ? "," : "") + (pos == 21 ? "1" : "0");
  WriteBytes(prog + L"chkItems.txt", states + "\r\n");
  // The settings select delete method D.
  WriteBytes(prog + L"settings.ini", "[General]\r\nDelMethod=D\r\n");
  const std::wstring tmp = Dir() + L"tmp\\";
  MakeDirs(tmp);

  EXPECT_EQ(RunHidden(prog, tmp), 0u);
  // one.spg matches only *.log without recursion, so a.log goes and keep.txt stays.
  EXPECT_FALSE(Exists(one + L"\\a.log"));
  EXPECT_TRUE(Exists(one + L"\\keep.txt"));
  EXPECT_FALSE(Exists(two + L"\\sub\\b.tmp"));
  EXPECT_FALSE(Exists(two + L"\\sub"));  // an emptied subfolder goes too
  EXPECT_TRUE(Exists(two));              // never the entry's own folder
  // The disabled plugin's file is untouched.
  EXPECT_TRUE(Exists(off + L"\\c.log"));
}

}  // namespace
