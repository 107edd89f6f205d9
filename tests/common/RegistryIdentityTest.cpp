// The registry layer judges a key by what it is, not by how a path spells it:
// a root, a root's first level and the keys that hold the whole system's
// registrations are refused under every name that reaches them, and no delete
// acts through a registry link. The spellings are tried on the prefix's real
// keys (each with a canary subkey of the test's own); the links are made in a
// sandbox, so a fault there empties only the sandbox.
#include "common/RegistryHelpers.h"

#include <memory>

#include "TestSupport.h"

namespace {

using testing_support::Narrow;
using testing_support::RegistrySandbox;
using testing_support::SweeporaTest;

using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);

bool HasKey(HKEY root, const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

bool HasValue(HKEY root, const std::wstring& key, const std::wstring& name) {
  return RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void SetText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text) {
  RegistrySandbox::SetString(root, key, name, text);
}

// The kernel's name of the key at root\path ("\REGISTRY\..."), as the layer sees it.
std::wstring CanonicalName(HKEY root, const std::wstring& path) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  std::wstring name = reg::KeyIdentity(h);
  RegCloseKey(h);
  return name;
}

// A registry link at root\path to the key of the canonical name `target`,
// removed as a link (by its own handle) when it goes.
class RegistryLink {
 public:
  RegistryLink(HKEY root, const std::wstring& path, const std::wstring& target) : root_(root), path_(path) {
    EXPECT_FALSE(target.empty());
    HKEY link = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr),
              ERROR_SUCCESS)
        << Narrow(path);
    if (!link) return;
    EXPECT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                             static_cast<DWORD>(target.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(link);
  }
  ~RegistryLink() {
    HKEY link = nullptr;
    if (RegOpenKeyExW(root_, path_.c_str(), REG_OPTION_OPEN_LINK, DELETE, &link) != ERROR_SUCCESS) return;
    reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")))(link);
    RegCloseKey(link);
  }
  RegistryLink(const RegistryLink&) = delete;
  RegistryLink& operator=(const RegistryLink&) = delete;

 private:
  HKEY root_;
  std::wstring path_;
};

// True while root\path is there as a link (opened as itself).
bool LinkIsThere(HKEY root, const std::wstring& path) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  const bool link = RegQueryValueExW(h, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
                    type == REG_LINK;
  RegCloseKey(h);
  return link;
}

// A key the test makes on the prefix's real registry, with a subkey `below`
// that holds a value, taken away again (with everything below it) however the
// test ends; a key that was there before is left as it was found.
class RealKey {
 public:
  RealKey(HKEY root, const std::wstring& path, const std::wstring& below = L"") : root_(root), path_(path) {
    HKEY h = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, &disposition),
              ERROR_SUCCESS)
        << Narrow(path);
    made_ = disposition == REG_CREATED_NEW_KEY;
    if (h) RegCloseKey(h);
    if (made_ && !below.empty()) SetText(root, path + L"\\" + below, L"SweeporaCanary", L"canary");
  }
  ~RealKey() {
    if (!made_) return;
    RegDeleteTreeW(root_, path_.c_str());
    RegDeleteKeyW(root_, path_.c_str());
  }
  RealKey(const RealKey&) = delete;
  RealKey& operator=(const RealKey&) = delete;

 private:
  HKEY root_;
  std::wstring path_;
  bool made_ = false;
};

const std::wstring kCanary = L"SweeporaCanary" + std::to_wstring(GetCurrentProcessId());

// ---------------------------------------------------------------- every spelling of a protected key
// Each row spells a key that is a root, a root's first level or a system-wide
// key through another root, the other view, the per-user classes, a link in
// the path or another letter case. Each is refused by the plug-ins' emptying
// and by the scanners' whole-key delete, and a canary subkey below it stays.
class RegistrySpellingTest : public SweeporaTest {};

TEST_F(RegistrySpellingTest, EverySpellingOfARootOrASystemWideKeyIsRefused) {
  // The per-user classes (HKCU\Software\Classes) are not there in a fresh prefix.
  RealKey userClasses(HKEY_CURRENT_USER, L"Software\\Classes");
  RealKey userClsid(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID");
  // The user's hive as HKEY_USERS names it.
  const std::wstring user = CanonicalName(HKEY_CURRENT_USER, L"Software");
  ASSERT_TRUE(user.ends_with(L"\\Software")) << Narrow(user);
  const std::wstring hive = user.substr(0, user.size() - 9);
  const std::wstring sid = hive.substr(hive.rfind(L'\\') + 1);
  // A link of the test's own that leads to the machine's classes root.
  const std::wstring links = L"Software\\SweeporaLinks" + std::to_wstring(GetCurrentProcessId());
  RealKey linkParent(HKEY_CURRENT_USER, links);
  RegistryLink toClasses(HKEY_CURRENT_USER, links + L"\\ToClasses", CanonicalName(HKEY_LOCAL_MACHINE, L"Software\\Classes"));

  struct Case {
    HKEY root;
    std::wstring path;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, L"Software\\Classes"},
      {HKEY_LOCAL_MACHINE, L"software\\CLASSES\\"},
      {HKEY_LOCAL_MACHINE, L"Software\\\\Classes"},
      {HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID"},
      {HKEY_CLASSES_ROOT, L"CLSID"},
      {HKEY_CLASSES_ROOT, L"clsid"},
      {HKEY_CLASSES_ROOT, L"Interface"},
      {HKEY_CLASSES_ROOT, L"TypeLib"},
      {HKEY_CLASSES_ROOT, L"MediaFoundation"},
      {HKEY_LOCAL_MACHINE, L"Software\\Classes\\MediaFoundation"},
      {HKEY_CURRENT_USER, L"Software\\Classes"},
      {HKEY_CURRENT_USER, L"Software\\Classes\\CLSID"},
      {HKEY_USERS, sid + L"\\Software\\Classes"},
      {HKEY_USERS, sid + L"\\Software"},
      {HKEY_CLASSES_ROOT, L"Wow6432Node"},
      {HKEY_CLASSES_ROOT, L"Wow6432Node\\CLSID"},
      {HKEY_LOCAL_MACHINE, L"Software\\Classes\\Wow6432Node\\CLSID"},
      {HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node"},
      {HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Classes"},
      {HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Classes\\CLSID"},
      {HKEY_CURRENT_CONFIG, L"Software"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Hardware Profiles\\Current"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet"},
      {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services"},
      {HKEY_CURRENT_USER, links + L"\\ToClasses\\CLSID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(reg::RootName(c.root) + L"\\" + c.path));
    ASSERT_TRUE(HasKey(c.root, c.path)) << "the key the row spells is there";
    const std::wstring canary = c.path + (c.path.ends_with(L"\\") ? L"" : L"\\") + kCanary;
    RealKey made(c.root, canary, L"Below");
    reg::TakeRefusals();
    std::wstring why;
    EXPECT_TRUE(reg::IsProtectedKey(c.root, c.path, &why));
    EXPECT_FALSE(DeleteSubKeysTree(c.root, c.path));
    EXPECT_FALSE(reg::DeleteBelow(c.root, c.path));
    EXPECT_FALSE(reg::DeleteKeyTree(c.root, c.path));
    EXPECT_FALSE(reg::DeleteKey(c.root, c.path));
    EXPECT_EQ(reg::TakeRefusals().size(), 4u) << "each refusal is reported";
    EXPECT_TRUE(HasValue(c.root, canary + L"\\Below", L"SweeporaCanary"));
  }
  // The same keys are told apart from their neighbours: a key of the test's
  // own under each classes root is still emptied and deleted whole.
  for (const Case& c : {Case{HKEY_CLASSES_ROOT, L"CLSID\\" + kCanary}, Case{HKEY_CLASSES_ROOT, kCanary + L".ext"},
                        Case{HKEY_CURRENT_USER, L"Software\\Classes\\" + kCanary},
                        Case{HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Classes\\CLSID\\" + kCanary}}) {
    SCOPED_TRACE(Narrow(c.path));
    RealKey key(c.root, c.path, L"A\\B");
    EXPECT_FALSE(reg::IsProtectedKey(c.root, c.path));
    EXPECT_TRUE(DeleteSubKeysTree(c.root, c.path));
    EXPECT_FALSE(HasKey(c.root, c.path + L"\\A"));
    EXPECT_TRUE(reg::DeleteKeyTree(c.root, c.path));
    EXPECT_FALSE(HasKey(c.root, c.path));
  }
}

// ---------------------------------------------------------------- links
class RegistryLinkTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    sandbox_ = std::make_unique<RegistrySandbox>();
    // The sandbox's own HKCU: the root a test's HKEY_CURRENT_USER stands for.
    SetText(HKEY_CURRENT_USER, L"Software\\Canary\\Deep", L"keep", L"1");
    SetText(HKEY_CURRENT_USER, L"", L"rootValue", L"1");
    SetText(HKEY_CURRENT_USER, L"Software\\Vendor", L"own", L"1");
    const std::wstring software = CanonicalName(HKEY_CURRENT_USER, L"Software");
    ASSERT_TRUE(software.ends_with(L"\\Software"));
    rootName_ = software.substr(0, software.size() - 9);
  }
  void TearDown() override {
    sandbox_.reset();
    SweeporaTest::TearDown();
  }
  // What every case below must leave: the keys and values the links lead to.
  static void ExpectTargetsWhole() {
    EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, L"Software\\Canary\\Deep", L"keep"));
    EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, L"", L"rootValue"));
    EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, L"Software\\Vendor", L"own"));
  }
  std::wstring rootName_;

 private:
  std::unique_ptr<RegistrySandbox> sandbox_;
};

// A link named for emptying, for a value delete or for a walk leads nowhere:
// what it leads to stays; the link alone may go, deleted by its own name.
TEST_F(RegistryLinkTest, NoDeleteActsThroughALink) {
  const std::wstring toSoftware = L"Software\\Vendor\\ToSoftware", toRoot = L"Software\\Vendor\\ToRoot";
  RegistryLink a(HKEY_CURRENT_USER, toSoftware, rootName_ + L"\\Software");
  RegistryLink b(HKEY_CURRENT_USER, toRoot, rootName_);
  ASSERT_TRUE(HasKey(HKEY_CURRENT_USER, toSoftware + L"\\Canary\\Deep")) << "the link leads to the key";
  ASSERT_TRUE(HasValue(HKEY_CURRENT_USER, toRoot, L"rootValue"));
  reg::TakeRefusals();

  EXPECT_FALSE(DeleteSubKeysTree(HKEY_CURRENT_USER, toSoftware));
  EXPECT_FALSE(reg::DeleteBelow(HKEY_CURRENT_USER, toRoot));
  RegDeleteValues(HKEY_CURRENT_USER, L"rootValue", toRoot);
  RegDeleteValues(HKEY_CURRENT_USER, std::wstring(L"x\0rootValue", 11), toRoot);
  EXPECT_FALSE(reg::DeleteValue(HKEY_CURRENT_USER, toRoot, L"rootValue"));
  int walked = 0;
  EXPECT_FALSE(reg::WalkKeys(HKEY_CURRENT_USER, toSoftware, [&](HKEY, const std::wstring&) {
    ++walked;
    return reg::WalkStep::Continue;
  }));
  EXPECT_EQ(walked, 0);
  EXPECT_EQ(reg::TakeRefusals().size(), 6u) << "each refusal is reported";
  ExpectTargetsWhole();
  EXPECT_TRUE(LinkIsThere(HKEY_CURRENT_USER, toSoftware));

  // Deleted whole, a link goes as itself.
  EXPECT_TRUE(reg::DeleteKeyTree(HKEY_CURRENT_USER, toSoftware));
  EXPECT_FALSE(LinkIsThere(HKEY_CURRENT_USER, toSoftware));
  EXPECT_TRUE(reg::DeleteKey(HKEY_CURRENT_USER, toRoot));
  EXPECT_FALSE(LinkIsThere(HKEY_CURRENT_USER, toRoot));
  ExpectTargetsWhole();
}

// A link further down a tree being deleted goes as a link, so the tree goes
// whole; a walk passes it over; a link in the middle of a path leads to a key
// judged by its own name (here the first level of the mapped root).
TEST_F(RegistryLinkTest, ALinkInsideATreeIsRemovedAsItselfAndALinkOnThePathIsJudgedByWhereItLeads) {
  SetText(HKEY_CURRENT_USER, L"Software\\Gone\\Sub", L"v", L"1");
  RegistryLink inside(HKEY_CURRENT_USER, L"Software\\Gone\\Sub\\ToSoftware", rootName_ + L"\\Software");
  RegistryLink up(HKEY_CURRENT_USER, L"Software\\Vendor\\ToRoot", rootName_);
  std::vector<std::wstring> walked;
  EXPECT_TRUE(reg::WalkKeys(HKEY_CURRENT_USER, L"Software\\Gone", [&](HKEY, const std::wstring& path) {
    walked.push_back(path);
    return reg::WalkStep::Continue;
  }));
  EXPECT_EQ(walked, (std::vector<std::wstring>{L"Software\\Gone", L"Software\\Gone\\Sub"}));

  // Through the link, "Software\Vendor\ToRoot\Software" is the root's first level.
  const std::wstring viaLink = L"Software\\Vendor\\ToRoot\\Software";
  ASSERT_TRUE(HasKey(HKEY_CURRENT_USER, viaLink + L"\\Canary\\Deep"));
  EXPECT_TRUE(reg::IsProtectedKey(HKEY_CURRENT_USER, viaLink));
  EXPECT_FALSE(DeleteSubKeysTree(HKEY_CURRENT_USER, viaLink));
  EXPECT_FALSE(reg::DeleteKeyTree(HKEY_CURRENT_USER, viaLink));

  EXPECT_TRUE(reg::DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Gone"));
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, L"Software\\Gone"));
  ExpectTargetsWhole();
}

}  // namespace
