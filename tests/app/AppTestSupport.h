#pragma once
// Helpers for main-window tests: a fresh main window per test, released
// without its unload handlers so a test ends nothing.
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/FrmMain.h"

namespace app_tests {

class MainWindowTest : public testing_support::SweeporaTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Points the process's temporary folder at a folder of this test (ends in "\").
  std::wstring UseTempFolder();
  // Loads the main window as a start would (runs its load handler).
  FrmMain& StartMain();
  // Ticks exactly the named boxes.
  void Tick(std::initializer_list<const wchar_t*> boxes);
  // Answers the next summary window: runs `atShow` (if given) while it shows,
  // keeps its log text and totals, then closes it.
  void ExpectSummary(std::function<void()> atShow = {});
  std::wstring summaryLog, summaryFiles, summarySpace;
  bool summaryShown = false;

 private:
  std::wstring oldTmp_, oldTemp_;
};

// An environment variable's value; empty when it is not set.
std::wstring GetEnv(const wchar_t* name);
// The build tree's sweepora.exe (SWEEPORA_BIN, or the folder above the test
// program's). The build tree is outside the prefix's drives, so it is reached
// through Wine's path for host files.
std::wstring BuiltExe();
std::wstring SettingsFile();
void WriteSettings(const std::wstring& text);

// The running test's own folder on drive D: ("D:\swtests\app_tests\<test>\"),
// made empty: drive scans of D: meet only it (see ExcludeAllBeside).
std::wstring FreshDriveFolder();
// The excluded-folders list that limits a scan of `folder`'s drive to `folder`:
// every folder beside it, or beside one of the folders above it.
std::vector<std::wstring> ExcludeAllBeside(const std::wstring& folder);

}  // namespace app_tests
