// The registry history cleaners, each against its keys in a registry sandbox.
#include <windows.h>
#include <sddl.h>

#include "AppTestSupport.h"
#include "common/ProgramState.h"

namespace {
using namespace testing_support;
using app_tests::MainWindowTest;

// All paths are relative to HKEY_CURRENT_USER. kExplorer and kSearchBar end in a backslash so
// subkey names can be appended directly.
constexpr wchar_t kExplorer[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
constexpr wchar_t kSearchBar[] =
    L"Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}\\";
constexpr wchar_t kRunMRU[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
constexpr wchar_t kTypedURLs[] = L"Software\\Microsoft\\Internet Explorer\\TypedURLs";
constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr wchar_t kRecentDocs[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs";

// Opens the key read-only and queries the value with null buffers, which only tests whether it
// exists. A missing key or a missing value both give false.
bool HasValue(const std::wstring& key, const std::wstring& name) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  bool found = RegQueryValueExW(h, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(h);
  return found;
}

// True only if the key can be opened for reading. A key that exists but denies KEY_READ also gives
// false.
bool KeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Gives the key a DACL from SDDL text.
void SetKeyDacl(const std::wstring& key, const wchar_t* sddl) {
  // Opening with WRITE_DAC is enough because only the DACL is replaced. The owner and SACL are
  // left as they were.
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, WRITE_DAC, &h), ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr));
  EXPECT_EQ(RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS);
  LocalFree(sd);
  RegCloseKey(h);
}

// Each test gets a RegistrySandbox over HKEY_CURRENT_USER, and Log() reads the cleanup log that
// the cleaners append to.
class RegistryCleanersTest : public MainWindowTest {
 protected:
  const std::wstring& Log() { return State().run.CleanupLog; }
  RegistrySandbox sandbox_{{HKEY_CURRENT_USER}};
};

// Table-driven: each case names a cleaner member, its key, the values to plant and the exact log
// line expected. The expected count equals the number of values planted, and 0 for a missing key.
TEST_F(RegistryCleanersTest, RunAndTypedAddressHistoriesCountTheValuesTheyDeleted) {
  struct Case {
    void (FrmMain::*cleaner)();
    const wchar_t* key;
    std::vector<const wchar_t*> values;  // empty: the key is missing
    std::wstring line;
  } cases[] = {
      {&FrmMain::CleanRunMRU, kRunMRU, {L"a", L"b", L"MRUList"}, L"Windows run history... Files Deleted: 3\r\n"},
      {&FrmMain::CleanRunMRU, kRunMRU, {}, L"Windows run history... Files Deleted: 0\r\n"},
      {&FrmMain::CleanTypedURL, kTypedURLs, {L"url1", L"url2"}, L"Typed URLs... Files Deleted: 2\r\n"},
      {&FrmMain::CleanTypedURL, kTypedURLs, {}, L"Typed URLs... Files Deleted: 0\r\n"},
  };
  FrmMain& m = StartMain();
  for (const Case& c : cases) {
    // The key is deleted first so that values left by an earlier case cannot inflate this case's
    // count.
    RegDeleteTreeW(HKEY_CURRENT_USER, c.key);
    for (const wchar_t* v : c.values) RegistrySandbox::SetString(HKEY_CURRENT_USER, c.key, v, L"x");
    State().run.CleanupLog.clear();
    (m.*c.cleaner)();
    EXPECT_EQ(Log(), c.line);
    for (const wchar_t* v : c.values) EXPECT_FALSE(HasValue(c.key, v)) << Narrow(v);
    // After cleaning, a key that held values still exists, and a key that was absent stays absent.
    EXPECT_EQ(KeyExists(c.key), !c.values.empty());  // a missing key is not created
  }
  // None of the cases may show a message box.
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(RegistryCleanersTest, RunHistoryDoesNotCountValuesThatCouldNotBeDeleted) {
  // Three values are planted, so a count of 3 would mean every deletion was counted even though
  // each one fails.
  for (const wchar_t* v : {L"a", L"b", L"MRUList"}) RegistrySandbox::SetString(HKEY_CURRENT_USER, kRunMRU, v, L"x");
  // Nobody may change the key's values.
  SetKeyDacl(kRunMRU, L"D:(D;;0x2;;;WD)(A;;KA;;;WD)");
  FrmMain& m = StartMain();
  m.CleanRunMRU();
  EXPECT_EQ(Log(), L"Windows run history... Files Deleted: 0\r\n");
  EXPECT_TRUE(HasValue(kRunMRU, L"a"));
  EXPECT_TRUE(HasValue(kRunMRU, L"MRUList"));
  // Puts back an allow-all DACL so the key can be changed again once the test ends.
  SetKeyDacl(kRunMRU, L"D:(A;;KA;;;WD)");
}

// valueKeys should lose only their values, while treeKeys should also lose their subkeys.
// Find\Menu is in both lists and lies below Find, so it vanishes entirely.
TEST_F(RegistryCleanersTest, FindHistoryClearsValuesAndSubkeysButKeepsTheKeys) {
  const std::wstring e = kExplorer, bar = kSearchBar;
  const std::wstring acMru = L"Software\\Microsoft\\Search Assistant\\ACMru";
  const std::vector<std::wstring> valueKeys = {
      e + L"Doc Find Spec MRU", e + L"FindComputerMRU", e + L"PrnPortsMRU", e + L"MenuOrder\\Start Menu\\Find\\Menu",
      e + L"MenuOrder\\Start Menu\\Find", bar + L"ContainingTextMRU", bar + L"FilesNamedMRU", acMru};
  const std::vector<std::wstring> treeKeys = {e + L"MenuOrder\\Start Menu\\Find\\Menu",
                                              e + L"MenuOrder\\Start Menu\\Find", bar + L"ContainingTextMRU",
                                              bar + L"FilesNamedMRU", acMru};
  for (const std::wstring& k : valueKeys) RegistrySandbox::SetString(HKEY_CURRENT_USER, k, L"a", L"x");
  // Creates the nested subkey "5603\deep" under each tree key; the check later expects "5603"
  // itself to be gone.
  for (const std::wstring& k : treeKeys) RegistrySandbox::SetString(HKEY_CURRENT_USER, k + L"\\5603\\deep", L"v", L"x");
  // Subkeys of the keys that only lose their values stay.
  RegistrySandbox::SetString(HKEY_CURRENT_USER, e + L"Doc Find Spec MRU\\sub", L"v", L"x");
  FrmMain& m = StartMain();
  m.CleanFindHistory();
  for (const std::wstring& k : valueKeys) {
    EXPECT_FALSE(HasValue(k, L"a")) << Narrow(k);
    // Find\Menu is itself a subkey of Find, so it goes with Find's subkeys.
    if (k != e + L"MenuOrder\\Start Menu\\Find\\Menu") {
      EXPECT_TRUE(KeyExists(k)) << Narrow(k);
    }
  }
  EXPECT_FALSE(KeyExists(e + L"MenuOrder\\Start Menu\\Find\\Menu"));
  for (const std::wstring& k : treeKeys) EXPECT_FALSE(KeyExists(k + L"\\5603")) << Narrow(k);
  EXPECT_TRUE(HasValue(e + L"Doc Find Spec MRU\\sub", L"v"));
  // This cleaner writes no log line at all.
  EXPECT_EQ(Log(), L"");
  EXPECT_TRUE(TestHost().messages.empty());
}

// Versions 10.0 and 8.0 are planted and 9.0 is not. notAList ("Options") is not a list key, and
// the child of Recent Files is a subkey; both must keep their values. The log gets a single line
// with no counts.
TEST_F(RegistryCleanersTest, OfficeHistoryClearsEachInstalledVersionAndLogsOnce) {
  const std::wstring first10 =
      L"Software\\Microsoft\\Office\\10.0\\Common\\Open Find\\Microsoft Access\\Settings\\Backup Database\\File Name MRU";
  const std::wstring last10 = L"Software\\Microsoft\\Office\\10.0\\Word\\Recent Files";
  const std::wstring excel8 =
      L"Software\\Microsoft\\Office\\8.0\\Common\\Open Find\\Microsoft Excel\\Settings\\Save As\\File Name MRU";
  const std::wstring frontPage8 = L"Software\\Microsoft\\Office\\8.0\\FrontPage\\Recent Files";
  const std::wstring notAList = L"Software\\Microsoft\\Office\\10.0\\Word\\Options";
  for (const std::wstring& k : {first10, last10, excel8, frontPage8, notAList})
    RegistrySandbox::SetString(HKEY_CURRENT_USER, k, L"Value1", L"C:\\doc.txt");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, last10 + L"\\child", L"Value1", L"x");
  FrmMain& m = StartMain();
  m.CleanOfficeHistory();
  for (const std::wstring& k : {first10, last10, excel8, frontPage8}) EXPECT_FALSE(HasValue(k, L"Value1")) << Narrow(k);
  EXPECT_TRUE(HasValue(notAList, L"Value1"));
  EXPECT_TRUE(HasValue(last10 + L"\\child", L"Value1"));
  EXPECT_FALSE(KeyExists(L"Software\\Microsoft\\Office\\9.0"));  // a missing version is not created
  EXPECT_EQ(Log(), L"MS Office history...\r\n");
}

// The Recent folder comes from the Shell Folders "Recent" value. Its three files hold 10 + 5 + 3 =
// 18 bytes, including one in a subfolder, and the subfolder itself is kept.
TEST_F(RegistryCleanersTest, RecentDocumentsRemovesTheFolderFilesAndTheListValues) {
  const std::wstring recent = Dir() + L"Recent";
  RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Recent", recent);
  WriteBytes(recent + L"\\report.lnk", std::string(10, 'l'));
  WriteBytes(recent + L"\\notes.txt", std::string(5, 't'));
  WriteBytes(recent + L"\\sub\\old.lnk", std::string(3, 'o'));
  for (const wchar_t* v : {L"MRUListEx", L"0"}) RegistrySandbox::SetString(HKEY_CURRENT_USER, kRecentDocs, v, L"x");
  // Values of a per-extension subkey such as RecentDocs\.txt are expected to remain.
  const std::wstring perExtension = std::wstring(kRecentDocs) + L"\\.txt";
  RegistrySandbox::SetString(HKEY_CURRENT_USER, perExtension, L"MRUListEx", L"x");
  FrmMain& m = StartMain();
  // The counter is preset to 9, so a log showing 3 rather than 12 proves the category is reset
  // before counting.
  State().run.CategoryFilesDeleted = 9;  // the category starts from zero
  m.CleanRecentDocs();
  EXPECT_FALSE(Exists(recent + L"\\report.lnk"));
  EXPECT_FALSE(Exists(recent + L"\\notes.txt"));
  EXPECT_FALSE(Exists(recent + L"\\sub\\old.lnk"));
  EXPECT_TRUE(Exists(recent + L"\\sub"));
  EXPECT_FALSE(HasValue(kRecentDocs, L"MRUListEx"));
  EXPECT_FALSE(HasValue(kRecentDocs, L"0"));
  EXPECT_TRUE(HasValue(perExtension, L"MRUListEx"));
  EXPECT_EQ(State().run.TotalFilesDeleted, 3);
  EXPECT_EQ(Log(), L"Recent documents... Files Deleted: 3 Space Gained: 18 Bytes\r\n");
}

// Each case resets Shell Folders, plants MRUListEx, and writes D:\rootdoc.lnk as a sentinel that
// must survive every case.
TEST_F(RegistryCleanersTest, RecentDocumentsFolderValues) {
  struct Case {
    std::wstring value;  // the Shell Folders "Recent" value; none when empty
    bool error;          // refused: message, no line, the list values stay
  } cases[] = {
      {L"", false},            // no Recent folder: only the list values go
      {L"D", false},           // one character: not a folder
      {L"D:", true},           // a drive root is never emptied
      {L"D:\\", true},
  };
  for (const Case& c : cases) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kShellFolders);
    if (!c.value.empty()) RegistrySandbox::SetString(HKEY_CURRENT_USER, kShellFolders, L"Recent", c.value);
    RegistrySandbox::SetString(HKEY_CURRENT_USER, kRecentDocs, L"MRUListEx", L"x");
    WriteBytes(L"D:\\rootdoc.lnk", "precious");
    State().run.CleanupLog.clear();
    TestHost().messages.clear();
    // An error case expects one message box, so an IDOK answer is queued for it.
    if (c.error) TestHost().msgBoxAnswers.push_back(IDOK);
    FrmMain& m = StartMain();
    m.CleanRecentDocs();
    EXPECT_TRUE(Exists(L"D:\\rootdoc.lnk")) << Narrow(c.value);
    if (c.error) {
      ASSERT_EQ(TestHost().messages.size(), 1u) << Narrow(c.value);
      // rfind with position 0 returns 0 only when the text starts with the given prefix.
      EXPECT_EQ(TestHost().messages[0].text.rfind(L"There was an error in cleaning Recent Documents. ", 0), 0u);
      // Only the icon bits of the flags are compared, and they must name the error icon.
      EXPECT_EQ(TestHost().messages[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
      EXPECT_EQ(Log(), L"");
      EXPECT_TRUE(HasValue(kRecentDocs, L"MRUListEx"));
    } else {
      EXPECT_TRUE(TestHost().messages.empty()) << Narrow(c.value);
      EXPECT_EQ(Log(), L"Recent documents... Files Deleted: 0 Space Gained: 0 Bytes\r\n") << Narrow(c.value);
      EXPECT_FALSE(HasValue(kRecentDocs, L"MRUListEx")) << Narrow(c.value);
    }
    // Removes the sentinel so the next case writes it afresh.
    DeleteFileW(L"D:\\rootdoc.lnk");
  }
}

// Only the InstallLocationsMRU key directly under HKEY_CURRENT_USER is cleared. The key of the
// same name under Software keeps its value.
TEST_F(RegistryCleanersTest, InstallFromHistoryIsTheKeyDirectlyBelowTheUserRoot) {
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"InstallLocationsMRU", L"a", L"D:\\setup");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"InstallLocationsMRU", L"MRUList", L"a");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\InstallLocationsMRU", L"a", L"D:\\setup");
  FrmMain& m = StartMain();
  m.CleanInstallMRU();
  EXPECT_FALSE(HasValue(L"InstallLocationsMRU", L"a"));
  EXPECT_FALSE(HasValue(L"InstallLocationsMRU", L"MRUList"));
  EXPECT_TRUE(HasValue(L"Software\\InstallLocationsMRU", L"a"));
  EXPECT_EQ(Log(), L"Install from history...\r\n");
}

}  // namespace
