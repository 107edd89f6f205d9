// A plug-in's registry entries never reach past the key they name: not through
// another spelling of a protected key, not through a registry link.
#include <algorithm>

#include "TestSupport.h"
#include "common/ProgramState.h"
#include "common/RegistryHelpers.h"
#include "plugins/PluginFile.h"
#include "plugins/PluginProcessing.h"

namespace {
using namespace testing_support;
using namespace plugins;

bool HasKey(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool HasValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  return RegGetValueW(root, path.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring CanonicalName(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::wstring name = reg::KeyIdentity(key);
  RegCloseKey(key);
  return name;
}

// A registry link at HKCU\path to the key of the canonical name `target`,
// removed as a link when it goes.
class UserLink {
 public:
  UserLink(const std::wstring& path, const std::wstring& target) : path_(path) {
    HKEY link = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr),
              ERROR_SUCCESS);
    if (!link) return;
    EXPECT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                             static_cast<DWORD>(target.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(link);
  }
  ~UserLink() {
    HKEY link = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), REG_OPTION_OPEN_LINK, DELETE, &link) != ERROR_SUCCESS) return;
    reinterpret_cast<LONG(WINAPI*)(HANDLE)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")))(link);
    RegCloseKey(link);
  }
  UserLink(const UserLink&) = delete;
  UserLink& operator=(const UserLink&) = delete;

 private:
  std::wstring path_;
};

class PluginRegistryReachTest : public SweeporaTest {
 protected:
  bool Run(const Plugin& p) {
    const std::wstring path = Dir() + L"reach.spg";
    EXPECT_TRUE(SavePlugin(path, p));
    return ProcessPlugin(path);
  }
  static bool Logged(const std::wstring& text) {
    const auto& log = State().run.NotCleaned;
    return std::any_of(log.begin(), log.end(), [&](const auto& e) { return e.second.find(text) != std::wstring::npos; });
  }
};

// Entries naming a link, for its subkeys or for a value: the keys and values
// the links lead to (the mapped HKCU's Software and its root) stay, and so do
// the links; the refusals are in the run's log.
TEST_F(PluginRegistryReachTest, AnEntryNamingALinkDeletesNothingItLeadsTo) {
  RegistrySandbox sandbox({HKEY_CURRENT_USER});
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Canary\\Deep", L"keep", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"", L"rootValue", L"1");
  RegistrySandbox::SetString(HKEY_CURRENT_USER, L"Software\\Vendor\\Old", L"v", L"1");
  const std::wstring software = CanonicalName(HKEY_CURRENT_USER, L"Software");
  ASSERT_TRUE(software.ends_with(L"\\Software"));
  UserLink toSoftware(L"Software\\Vendor\\ToSoftware", software);
  UserLink toRoot(L"Software\\Vendor\\ToRoot", software.substr(0, software.size() - 9));
  ASSERT_TRUE(HasValue(HKEY_CURRENT_USER, L"Software\\Vendor\\ToRoot", L"rootValue")) << "the link leads to the root";

  EXPECT_TRUE(Run({L"",
                   {},
                   {{L"Yes", L"No", L"HKEY_CURRENT_USER\\Software\\Vendor\\ToSoftware", L""},
                    {L"No", L"No", L"HKEY_CURRENT_USER\\Software\\Vendor\\ToRoot", L"rootValue"},
                    {L"Yes", L"No", L"HKEY_CURRENT_USER\\Software\\Vendor\\ToRoot\\Software", L""},
                    {L"Yes", L"No", L"HKEY_CURRENT_USER\\Software\\Vendor", L""}},
                   {}}));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, L"Software\\Canary\\Deep", L"keep"));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, L"", L"rootValue"));
  EXPECT_TRUE(Logged(L"HKEY_CURRENT_USER\\Software\\Vendor\\ToSoftware is a registry link"));
  EXPECT_TRUE(Logged(L"HKEY_CURRENT_USER\\Software\\Vendor\\ToRoot is a registry link"));
  EXPECT_TRUE(Logged(L"HKEY_CURRENT_USER\\Software\\Vendor\\ToRoot\\Software is a registry root or a key on its first level"));
  // Emptying the key that holds the links takes the links themselves, by their own names.
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, L"Software\\Vendor\\Old"));
  HKEY link = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Vendor\\ToSoftware", REG_OPTION_OPEN_LINK, KEY_READ, &link),
            ERROR_SUCCESS);
  if (link) RegCloseKey(link);
}

// The machine's classes under the names that reach them, on the prefix's real
// registry: nothing below them goes, and a canary of the test's own stays.
TEST_F(PluginRegistryReachTest, EntriesNamingTheClassesUnderAnyNameEmptyNothing) {
  const std::wstring canary = L"CLSID\\SweeporaPluginCanary" + std::to_wstring(GetCurrentProcessId());
  RegistrySandbox::SetString(HKEY_CLASSES_ROOT, canary + L"\\Below", L"keep", L"1");
  Plugin p{L"", {}, {}, {}};
  for (const wchar_t* key : {L"HKEY_LOCAL_MACHINE\\Software\\Classes", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\classes\\",
                             L"HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID", L"HKEY_CLASSES_ROOT\\CLSID"})
    p.registry.push_back({L"Yes", L"No", key, L""});
  EXPECT_TRUE(Run(p));
  const bool kept = HasValue(HKEY_CLASSES_ROOT, canary + L"\\Below", L"keep");
  RegDeleteTreeW(HKEY_CLASSES_ROOT, canary.c_str());
  RegDeleteKeyW(HKEY_CLASSES_ROOT, canary.c_str());
  EXPECT_TRUE(kept);
  EXPECT_TRUE(Logged(L"HKEY_LOCAL_MACHINE\\Software\\Classes is a registry root or a key on its first level"));
  EXPECT_TRUE(Logged(L"HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID holds registrations for the whole system"));
}

}  // namespace
