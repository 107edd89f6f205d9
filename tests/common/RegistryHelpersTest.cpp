// Registry read, list, write and delete on sandboxed HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE roots.
#include "common/RegistryHelpers.h"

#include <winternl.h>

#include <algorithm>
#include <memory>

#include "TestSupport.h"

namespace {

using testing_support::Narrow;
using testing_support::NulNamedKey;
using testing_support::RegistrySandbox;
using testing_support::SweeporaTest;

// The helpers below reach the registry only through the plain Win32 API, never through the
// functions under test, so a check does not lean on the code it checks. Each test gets a fresh
// RegistrySandbox built after the base SetUp.
class RegistryHelpersTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    sandbox_ = std::make_unique<RegistrySandbox>();
  }
  void TearDown() override {
    // The sandbox goes before the base fixture's teardown, the reverse of the order SetUp builds
    // them in.
    sandbox_.reset();
    SweeporaTest::TearDown();
  }

  static void Set(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
    RegistrySandbox::SetString(HKEY_CURRENT_USER, key, name, value);
  }

  // Stores any type and byte count as given, so a test can plant data the string writers would
  // never produce, such as a REG_MULTI_SZ.
  static void SetRaw(const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD bytes) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(h);
  }

  static void MakeKey(HKEY root, const std::wstring& key) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
    RegCloseKey(h);
  }

  // Any failure to open for reading counts as absent, not only a missing key.
  static bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
  }

  // RRF_RT_ANY accepts every value type, and the null buffers only ask whether the value is there.
  static bool ValueExists(HKEY root, const std::wstring& key, const std::wstring& name) {
    return RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }

  // Gives 0 both for a missing key and for a key with no subkeys, so callers that need the
  // difference also check KeyExists, as the tree-emptying test does.
  static DWORD SubKeyCount(HKEY root, const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return 0;
    DWORD count = 0;
    RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(h);
    return count;
  }

  // Cuts a list at every NUL and sorts the pieces, so the enumeration order does not matter. For
  // example "a\0c" gives the pieces "a" and "c". An empty list gives one empty piece, which is
  // also how the default value's empty name shows up.
  static std::vector<std::wstring> Split(const std::wstring& list) {
    std::vector<std::wstring> names;
    size_t start = 0;
    for (;;) {
      size_t nul = list.find(L'\0', start);
      // For the last piece the length passed is npos, which takes the rest of the string.
      names.push_back(list.substr(start, nul == std::wstring::npos ? nul : nul - start));
      if (nul == std::wstring::npos) break;
      start = nul + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::unique_ptr<RegistrySandbox> sandbox_;
};

const std::wstring kKey = L"Software\\SwTest";

// Looks up an ntdll export by name and casts it to the caller's function type; going through void*
// avoids a direct cast from FARPROC.
template <class Fn>
Fn Ntdll(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// A registry link at `path` to the key at `target`, as the 32-bit twins of
// some keys are; removed as a link (deleting it by name would delete the target).
class KeyLink {
 public:
  // The link's value must be the target's kernel name, so the target is opened and asked for it
  // through reg::KeyIdentity. EXPECT rather than ASSERT is used, so a failure is recorded and
  // construction carries on.
  KeyLink(HKEY root, const std::wstring& path, const std::wstring& target) : root_(root), path_(path) {
    HKEY targetKey = nullptr;
    EXPECT_EQ(RegOpenKeyExW(root, target.c_str(), 0, KEY_READ, &targetKey), ERROR_SUCCESS);
    const std::wstring name = reg::KeyIdentity(targetKey);
    RegCloseKey(targetKey);
    EXPECT_FALSE(name.empty());
    HKEY link = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr),
              ERROR_SUCCESS);
    // The byte count is size() * sizeof(wchar_t), so the name is stored without a terminating NUL.
    EXPECT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(name.data()),
                             static_cast<DWORD>(name.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(link);
  }
  // REG_OPTION_OPEN_LINK gives a handle to the link itself rather than to its target, and
  // NtDeleteKey on that handle removes only the link. If the link cannot be opened, nothing is
  // deleted.
  ~KeyLink() {
    HKEY link = nullptr;
    if (RegOpenKeyExW(root_, path_.c_str(), REG_OPTION_OPEN_LINK, DELETE, &link) != ERROR_SUCCESS) return;
    Ntdll<LONG(WINAPI*)(HANDLE)>("NtDeleteKey")(link);
    RegCloseKey(link);
  }
  KeyLink(const KeyLink&) = delete;
  KeyLink& operator=(const KeyLink&) = delete;

 private:
  HKEY root_;
  std::wstring path_;
};

TEST_F(RegistryHelpersTest, ReadStringGivesTheTextOrEmpty) {
  Set(kKey, L"Path", L"C:\\Data");
  Set(kKey, L"", L"default text");
  // Reads are capped by length: 259 characters come back whole, while 260 and 300 read as empty,
  // as the cases below expect.
  Set(kKey, L"Fits", std::wstring(259, L'f'));
  Set(kKey, L"TooLong", std::wstring(260, L't'));
  Set(kKey, L"Long", std::wstring(300, L'l'));
  // 14 bytes are 7 wide characters, the six written plus the literal's own terminating NUL, so the
  // data ends in the double NUL of a multi-string. Only its first string, "ab", is read back.
  SetRaw(kKey, L"Multi", REG_MULTI_SZ, L"ab\0cd\0", 14);

  struct Case {
    const wchar_t* key;
    const wchar_t* name;
    std::wstring expected;
  } cases[] = {
      {L"Software\\SwTest", L"Path", L"C:\\Data"},
      {L"Software\\SwTest", L"", L"default text"},
      {L"Software\\SwTest", L"Fits", std::wstring(259, L'f')},
      {L"Software\\SwTest", L"TooLong", L""},
      {L"Software\\SwTest", L"Long", L""},
      {L"Software\\SwTest", L"Multi", L"ab"},
      {L"Software\\SwTest", L"Missing", L""},
      {L"Software\\NoSuchKey", L"Path", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, c.key, c.name), c.expected) << Narrow(c.key) << " " << Narrow(c.name);
}

TEST_F(RegistryHelpersTest, EnumValueNamesJoinsNamesWithSingleNuls) {
  Set(L"Software\\Two", L"a", L"1");
  Set(L"Software\\Two", L"b", L"2");
  // Names are joined by single NULs with none at the end, so two names give three characters.
  EXPECT_EQ(RegEnumValueNames(HKEY_CURRENT_USER, L"Software\\Two"), std::wstring(L"a\0b", 3));

  MakeKey(HKEY_CURRENT_USER, L"Software\\None");
  EXPECT_EQ(RegEnumValueNames(HKEY_CURRENT_USER, L"Software\\None"), L"");
  EXPECT_EQ(RegEnumValueNames(HKEY_CURRENT_USER, L"Software\\Missing"), L"");

  Set(L"Software\\DefaultOnly", L"", L"x");
  // A key holding only the default value lists as empty, just like a key with no values or a
  // missing key.
  EXPECT_EQ(RegEnumValueNames(HKEY_CURRENT_USER, L"Software\\DefaultOnly"), L"");

  const std::wstring longest(254, L'n');
  Set(L"Software\\Mixed", L"", L"x");
  Set(L"Software\\Mixed", L"z", L"y");
  Set(L"Software\\Mixed", longest, L"w");
  // Beside other names, the default value appears as an empty piece.
  EXPECT_EQ(Split(RegEnumValueNames(HKEY_CURRENT_USER, L"Software\\Mixed")),
            (std::vector<std::wstring>{L"", longest, L"z"}));
}

TEST_F(RegistryHelpersTest, DeleteValuesTakesOneNameOrANulSeparatedList) {
  const std::wstring key = L"Software\\Del";
  // Each case refills all four values first, so no case depends on what an earlier one deleted.
  auto fill = [&] {
    for (const wchar_t* n : {L"", L"a", L"b", L"c"}) Set(key, n, L"v");
  };
  struct Case {
    std::wstring names;
    std::vector<std::wstring> left;
  } cases[] = {
      {L"b", {L"", L"a", L"c"}},
      {std::wstring(L"a\0c", 3), {L"", L"b"}},
      {std::wstring(L"a\0missing\0c", 11), {L"", L"b"}},  // a missing name does not stop the list
      {L"", {L"a", L"b", L"c"}},                            // empty name: the default value
      {L"missing", {L"", L"a", L"b", L"c"}},
  };
  for (const auto& c : cases) {
    fill();
    // Unlike the other helpers, the names come before the key path.
    RegDeleteValues(HKEY_CURRENT_USER, c.names, key);
    EXPECT_EQ(Split(RegEnumValueNames(HKEY_CURRENT_USER, key)), c.left) << Narrow(c.names);
  }
  RegDeleteValues(HKEY_CURRENT_USER, L"a", L"Software\\NoSuchKey");  // nothing to do, no failure
  // Deleting from a missing key must not create it.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\NoSuchKey"));
}

TEST_F(RegistryHelpersTest, DeleteSubKeyRemovesOnlyALeafKeyAtThePath) {
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\App\\Leaf");
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\App\\Branch\\Child");

  RegDeleteSubKey(HKEY_LOCAL_MACHINE, L"Software\\App\\Leaf");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\App\\Leaf"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\App"));

  // A key that still has a subkey is not deleted: only a leaf goes.
  RegDeleteSubKey(HKEY_LOCAL_MACHINE, L"Software\\App\\Branch");  // still has a subkey
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\App\\Branch\\Child"));

  RegDeleteSubKey(HKEY_LOCAL_MACHINE, L"Software\\App\\Missing");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\App\\Branch"));
}

TEST_F(RegistryHelpersTest, DeleteSubKeyWithAnEmptyPathLeavesTheRootAlone) {
  // The root holds only a value, so a delete aimed at the root itself would succeed.
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, L"", L"keep", L"1");
  RegDeleteSubKey(HKEY_LOCAL_MACHINE, L"");
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, L"", L"keep"), L"1");
}

// Writing twice overwrites the value.
TEST_F(RegistryHelpersTest, WriteStringSetsTerminatedTextOnlyInAnExistingKey) {
  MakeKey(HKEY_CURRENT_USER, kKey);
  RegWriteString(HKEY_CURRENT_USER, kKey, L"Name", L"first");
  RegWriteString(HKEY_CURRENT_USER, kKey, L"Name", L"C:\\Program Files\\app.exe");

  DWORD type = 0, bytes = 0;
  // RRF_NOEXPAND keeps an expandable string reported as its own type, so the type check sees
  // exactly what was stored.
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kKey.c_str(), L"Name", RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The size counts the terminating NUL: the path has 24 characters, so 25 * 2 = 50 bytes.
  EXPECT_EQ(bytes, (wcslen(L"C:\\Program Files\\app.exe") + 1) * sizeof(wchar_t));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, L"Name"), L"C:\\Program Files\\app.exe");

  RegWriteString(HKEY_CURRENT_USER, kKey, L"", L"default");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, L""), L"default");

  // Unlike reg::WriteText, this writer does not create a missing key, so nothing appears on the
  // path.
  RegWriteString(HKEY_CURRENT_USER, L"Software\\NotThere\\Deeper", L"Name", L"x");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\NotThere"));
}

// The program's own values (the Run entry, the last tip) make their key when
// it is missing; a path or name holding a NUL, or no key at all, is refused.
TEST_F(RegistryHelpersTest, WriteTextMakesTheKeyAndRefusesNulsAndTheRoot) {
  const std::wstring deep = L"Software\\Made\\Here";
  // Both missing keys on the path are created by the write.
  ASSERT_TRUE(reg::WriteText(HKEY_CURRENT_USER, deep, L"Name", L"12"));
  EXPECT_EQ(reg::ValueType(HKEY_CURRENT_USER, deep, L"Name"), static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, deep, L"Name"), L"12");

  EXPECT_FALSE(reg::WriteText(HKEY_CURRENT_USER, deep, std::wstring(L"a\0b", 3), L"x"));
  // "Software\\" is 9 characters, so the length of 11 keeps the NUL and the "x" inside the path.
  EXPECT_FALSE(reg::WriteText(HKEY_CURRENT_USER, std::wstring(L"Software\\\0x", 11), L"Name", L"x"));
  EXPECT_FALSE(reg::WriteText(HKEY_CURRENT_USER, L"", L"Name", L"x"));
  // ValueType answers REG_NONE when there is no value to report.
  EXPECT_EQ(reg::ValueType(HKEY_CURRENT_USER, L"", L"Name"), static_cast<DWORD>(REG_NONE));
  EXPECT_EQ(reg::ValueType(HKEY_CURRENT_USER, deep, L"a"), static_cast<DWORD>(REG_NONE));
}

TEST_F(RegistryHelpersTest, DeleteSubKeysTreeEmptiesTheKeyButKeepsItAndItsValues) {
  const std::wstring key = L"Software\\Classes\\ext";
  Set(key, L"", L"type");
  Set(key + L"\\A\\B\\C", L"deep", L"1");
  Set(key + L"\\A", L"mid", L"2");
  Set(key + L"\\D", L"", L"3");
  Set(L"Software\\Classes\\sibling\\Sub", L"v", L"4");

  // Subkeys at every depth go, but the key's own default value and the sibling key stay.
  EXPECT_TRUE(DeleteSubKeysTree(HKEY_CURRENT_USER, key));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key));
  EXPECT_EQ(SubKeyCount(HKEY_CURRENT_USER, key), 0u);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, L""), L"type");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\sibling\\Sub"));

  // A key that already has no subkeys still counts as success.
  EXPECT_TRUE(DeleteSubKeysTree(HKEY_CURRENT_USER, key));  // already empty
}

TEST_F(RegistryHelpersTest, DeleteSubKeysTreeRefusesAMissingKeyAndTheRootItself) {
  Set(L"Software\\Keep\\Sub", L"v", L"1");
  MakeKey(HKEY_CURRENT_USER, L"Leaf");
  EXPECT_FALSE(DeleteSubKeysTree(HKEY_CURRENT_USER, L"Software\\Missing"));
  EXPECT_FALSE(DeleteSubKeysTree(HKEY_CURRENT_USER, L""));
  // A lone backslash names the root just as the empty path does, and is refused the same way.
  EXPECT_FALSE(DeleteSubKeysTree(HKEY_CURRENT_USER, L"\\"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Leaf"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Keep\\Sub"));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, L"Software\\Keep\\Sub", L"v"), L"1");
}

TEST_F(RegistryHelpersTest, RootNamesMapExactlyToThePredefinedRoots) {
  struct Case {
    const wchar_t* name;
    HKEY root;
  } cases[] = {
      {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {L"HKEY_USERS", HKEY_USERS},
      {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
      {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
      {L"HKEY_Current_User", nullptr},
      {L"HKCU", nullptr},
      {L"HKEY_CURRENT_USER\\", nullptr},
      {L"", nullptr},
  };
  // Only the exact upper-case full names map; other letter case, short forms, a trailing backslash
  // and the empty string all give nullptr.
  for (const auto& c : cases) EXPECT_EQ(RegRootFromName(c.name), c.root) << Narrow(c.name);
}

TEST_F(RegistryHelpersTest, ANameHoldingANulIsPassedOverAndNeverJoinedIntoAPath) {
  const std::wstring key = L"Software\\Vendor\\K";
  Set(key + L"\\a\\deep", L"v", L"1");
  Set(key, L"keep", L"1");
  Set(L"", L"x", L"a value of the root itself");
  // The subkey's name starts with a NUL, so it is two characters long and cannot be written as a
  // plain C string.
  NulNamedKey nulLed(HKEY_CURRENT_USER, key, std::wstring(L"\0x", 2));
  // Clears reports left by earlier calls, so the count below holds only this test's refusals.
  reg::TakeRefusals();

  EXPECT_EQ(reg::SubKeyNames(HKEY_CURRENT_USER, key), std::vector<std::wstring>{L"a"});
  EXPECT_EQ(reg::TakeRefusals().size(), 1u) << "the passed-over name is reported";
  std::vector<std::wstring> walked;
  EXPECT_TRUE(reg::WalkKeys(HKEY_CURRENT_USER, key, [&](HKEY, const std::wstring& path) {
    walked.push_back(path);
    return reg::WalkStep::Continue;
  }));
  // The NUL-led key appears neither on its own nor as a path cut short at its NUL.
  EXPECT_EQ(walked, (std::vector<std::wstring>{key, key + L"\\a", key + L"\\a\\deep"})) << "each key once";

  // Emptying the key takes what can be named and ends; the NUL-led key stays,
  // and so does the key that holds it.
  EXPECT_TRUE(DeleteSubKeysTree(HKEY_CURRENT_USER, key));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + L"\\a"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, key, L"keep"));
  EXPECT_EQ(SubKeyCount(HKEY_CURRENT_USER, key), 1u);
  // The whole-key delete fails because the NUL-led subkey cannot be removed, and the key itself is
  // left in place.
  EXPECT_FALSE(reg::DeleteKeyTree(HKEY_CURRENT_USER, key));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key));

  // A path holding a NUL is never opened: cut at the NUL it would name the root.
  const std::wstring nulPath(L"\0x", 2);
  // Cut at its NUL, this path would be empty and would name the root, where a value "x" lives;
  // that value must survive all three calls.
  RegDeleteValues(HKEY_CURRENT_USER, L"x", nulPath);
  EXPECT_FALSE(reg::DeleteValue(HKEY_CURRENT_USER, nulPath, L"x"));
  EXPECT_FALSE(DeleteSubKeysTree(HKEY_CURRENT_USER, key + nulPath));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, L"", L"x"));
}

TEST_F(RegistryHelpersTest, ALinkedTwinIsReadOnceAndNeverWalkedTwice) {
  const std::wstring real = L"Software\\Vendor\\App Paths";
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, real + L"\\a.exe", L"", L"C:\\a.exe");
  MakeKey(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Vendor");
  const std::wstring twin = L"Software\\Wow6432Node\\Vendor\\App Paths";
  {
    KeyLink link(HKEY_LOCAL_MACHINE, twin, real);
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, twin + L"\\a.exe")) << "the link leads to the key";
    EXPECT_TRUE(reg::SameKey(HKEY_LOCAL_MACHINE, real, HKEY_LOCAL_MACHINE, twin));
    // A twin that is a link to the same key is not listed a second time.
    EXPECT_EQ(reg::KeyAndTwin(HKEY_LOCAL_MACHINE, real).size(), 1u);
    int visits = 0;
    reg::WalkKeys(HKEY_LOCAL_MACHINE, L"", [&](HKEY, const std::wstring& path) {
      // Adds 1 for each walked path ending in "a.exe"; a walk that followed the link would count
      // 2.
      visits += path.size() >= 5 && path.substr(path.size() - 5) == L"a.exe";
      return reg::WalkStep::Continue;
    });
    EXPECT_EQ(visits, 1);
  }
  // A twin of its own is a key of its own, read in the 32-bit view.
  RegistrySandbox::SetString(HKEY_LOCAL_MACHINE, twin + L"\\b.exe", L"", L"C:\\b.exe");
  EXPECT_FALSE(reg::SameKey(HKEY_LOCAL_MACHINE, real, HKEY_LOCAL_MACHINE, twin));
  const auto keys = reg::KeyAndTwin(HKEY_LOCAL_MACHINE, real);
  ASSERT_EQ(keys.size(), 2u);
  // The second entry is marked as the 32-bit view's key.
  EXPECT_TRUE(keys[1].wow32);
}

TEST_F(RegistryHelpersTest, ARootAndItsFirstLevelAreNeverDeletedWhole) {
  struct Case {
    HKEY root;
    const wchar_t* path;
    bool refused;
  } cases[] = {
      {HKEY_CURRENT_USER, L"", true},
      {HKEY_CURRENT_USER, L"Software", true},
      {HKEY_CURRENT_USER, L"\\Software\\", true},
      {HKEY_CURRENT_USER, L" Software \\\\", true},
      {HKEY_CURRENT_USER, L"Software\\Vendor", false},
      {HKEY_LOCAL_MACHINE, L"System", true},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE", true},
      {HKEY_LOCAL_MACHINE, L"Software\\Vendor", false},
      {HKEY_USERS, L".DEFAULT", true},
      {HKEY_USERS, L".DEFAULT\\Software", true},
      {HKEY_USERS, L".DEFAULT\\Software\\Vendor", false},
      {HKEY_CLASSES_ROOT, L"CLSID", true},
      {HKEY_CLASSES_ROOT, L".txt", false},
      {HKEY_CLASSES_ROOT, L"txtfile", false},
  };
  for (const Case& c : cases) EXPECT_EQ(reg::IsProtectedKey(c.root, c.path), c.refused) << Narrow(c.path);

  Set(L"Software\\Vendor\\Sub", L"v", L"1");
  // Clears earlier reports so that the two refusals below are counted alone.
  reg::TakeRefusals();
  EXPECT_FALSE(DeleteSubKeysTree(HKEY_CURRENT_USER, L"Software"));
  EXPECT_FALSE(reg::DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Vendor\\Sub"));
  EXPECT_EQ(reg::TakeRefusals().size(), 2u) << "each refusal is reported";
  EXPECT_TRUE(DeleteSubKeysTree(HKEY_CURRENT_USER, L"Software\\Vendor"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Vendor\\Sub"));
}

}  // namespace
