/*
 * Supplies the helpers the main-window tests share: reading environment variables, finding the
 * built program, pointing TMP and TEMP at the test's folder, ticking category boxes and scripting
 * the summary window. MainWindowTest saves TMP and TEMP in SetUp before redirecting them, and
 * restores them in TearDown after releasing the log and main forms. FreshDriveFolder and
 * ExcludeAllBeside together limit a drive scan to one emptied folder on D:.
 */
#include "AppTestSupport.h"

#include "app/FrmLog.h"
#include "common/AppEnv.h"
#include "common/MainLink.h"
#include "common/TextFile.h"

namespace app_tests {

using namespace testing_support;

std::wstring GetEnv(const wchar_t* name) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  // An unset or empty variable returns 0, and a value too long for the buffer returns its needed
  // size (at least 32768), so both cases give an empty string.
  return n && n < 32768 ? std::wstring(buf, n) : std::wstring();
}

std::wstring BuiltExe() {
  std::wstring p = GetEnv(L"SWEEPORA_BIN");
  if (!p.empty()) {
    p = L"\\\\?\\unix" + p;
    for (auto& c : p)
      if (c == L'/') c = L'\\';
  } else {
    wchar_t buf[4096];
    GetModuleFileNameW(nullptr, buf, 4096);
    p = buf;
    if (p.rfind(L"unix\\", 0) == 0) p = L"\\\\?\\" + p;
    // The first cut drops the program's file name and the second its folder.
    p.resize(p.find_last_of(L'\\'));  // .../build/tests
    p.resize(p.find_last_of(L'\\'));  // .../build
  }
  return p + L"\\sweepora.exe";
}

void MainWindowTest::SetUp() {
  SweeporaTest::SetUp();
  oldTmp_ = GetEnv(L"TMP");
  oldTemp_ = GetEnv(L"TEMP");
  // Never clean the prefix's own temporary folder by accident.
  UseTempFolder();
}

void MainWindowTest::TearDown() {
  ui::FormInstance<FrmLog>::Release();
  ui::FormInstance<FrmMain>::Release();
  // An empty saved value means the variable was unset, so nullptr deletes it instead of setting it
  // to an empty string.
  SetEnvironmentVariableW(L"TMP", oldTmp_.empty() ? nullptr : oldTmp_.c_str());
  SetEnvironmentVariableW(L"TEMP", oldTemp_.empty() ? nullptr : oldTemp_.c_str());
  SweeporaTest::TearDown();
}

std::wstring MainWindowTest::UseTempFolder() {
  std::wstring tmp = Dir() + L"tmp\\";
  MakeDirs(tmp);
  SetEnvironmentVariableW(L"TMP", tmp.c_str());
  SetEnvironmentVariableW(L"TEMP", tmp.c_str());
  return tmp;
}

FrmMain& MainWindowTest::StartMain() { return frmMain(); }

void MainWindowTest::Tick(std::initializer_list<const wchar_t*> boxes) {
  FrmMain& m = frmMain();
  // Every box is cleared first, so only the named ones end up ticked; an unknown name fails the
  // test and leaves the later names unticked.
  for (int r = 0; r < kCategoryCount; ++r) m.CategoryBox(r)->Value(0);
  for (const wchar_t* b : boxes) {
    ui::CheckBox* box = m.BoxByName(b);
    ASSERT_NE(box, nullptr) << Narrow(b);
    box->Value(1);
  }
}

void MainWindowTest::ExpectSummary(std::function<void()> atShow) {
  TestHost().modalScript.push_back([this, atShow](ui::Form& f) {
    if (atShow) atShow();
    // Throws std::bad_cast if the next modal form is not the log window.
    auto& log = dynamic_cast<FrmLog&>(f);
    summaryShown = true;
    summaryLog = log.txtLog.Text();
    summaryFiles = log.lblFilesDeleted.Caption();
    summarySpace = log.lblSpaceGained.Caption();
    log.cmdClose_Click();
  });
}

std::wstring FreshDriveFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  const std::wstring folder = L"D:\\swtests\\app_tests\\" + std::wstring(name.begin(), name.end()) + L"\\";
  RemoveTree(folder);
  MakeDirs(folder);
  return folder;
}

std::vector<std::wstring> ExcludeAllBeside(const std::wstring& folder) {
  std::vector<std::wstring> excluded;
  std::wstring level = folder.substr(0, 3);
  for (std::wstring rest = folder.substr(3); !rest.empty();) {
    const std::wstring part = rest.substr(0, rest.find(L'\\'));
    rest.erase(0, part.size() + 1);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((level + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring n = fd.cFileName;
        // The name is compared without regard to case, as the file system does.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && n != L"." && n != L".." &&
            _wcsicmp(n.c_str(), part.c_str()) != 0)
          excluded.push_back(level + n + L"\\");
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
    level += part + L"\\";
  }
  return excluded;
}

std::wstring SettingsFile() { return AppFile(L"settings.ini"); }

void WriteSettings(const std::wstring& text) { ASSERT_TRUE(WriteAnsiFile(SettingsFile(), text)); }

}  // namespace app_tests
