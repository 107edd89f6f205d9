/*
 * Helpers that write and read registry keys and values for the tests, change a key's access list,
 * plant registry links and files that remove themselves, and give each RegToolsTest its own
 * registry sandbox. If a key cannot be created, the writers fail the test through gtest
 * assertions. The readers instead report absence as a return value (false, REG_NONE or a marker
 * text), so tests can assert on it. KeyLink and PlantedFile undo their change in their
 * destructors. RegToolsTest builds the sandbox after the base SetUp and removes it before the base
 * TearDown, so the sandbox's lifetime sits inside the base fixture's.
 */
#include "RegToolsTestSupport.h"

#include <sddl.h>

namespace regtools_tests {

void SetValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
              DWORD size) {
  HKEY h = nullptr;
  // RegCreateKeyExW opens the key if it exists and otherwise creates it and any missing parents. A
  // failed ASSERT_EQ returns from this void function, so no value is written under a key that
  // could not be made.
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS)
      << testing_support::Narrow(key);
  EXPECT_EQ(RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(h);
}

void SetDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value) {
  SetValue(root, key, name, REG_DWORD, &value, sizeof value);
}

void SetText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text, DWORD type) {
  // The size counts the terminating NUL: "ab" is stored as (2 + 1) * 2 = 6 bytes.
  SetValue(root, key, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void MakeKey(HKEY root, const std::wstring& key) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
  RegCloseKey(h);
}

bool HasKey(HKEY root, const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Any failure to open the key or query the value counts as absent, and so does a value really
// stored with type REG_NONE.
bool HasValue(HKEY root, const std::wstring& key, const std::wstring& name) { return TypeOf(root, key, name) != REG_NONE; }

DWORD TypeOf(HKEY root, const std::wstring& key, const std::wstring& name) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return REG_NONE;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) type = REG_NONE;
  RegCloseKey(h);
  return type;
}

std::wstring TextOf(HKEY root, const std::wstring& key, const std::wstring& name) {
  HKEY h = nullptr;
  // The two marker texts keep a missing key apart from a missing value when a comparison fails.
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return L"<no key>";
  DWORD size = 0;
  if (RegQueryValueExW(h, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    RegCloseKey(h);
    return L"<no value>";
  }
  // The first query only asked for the byte size. One extra character makes sure a terminator is
  // present even if the stored data has none. For example, "abc" stored with its NUL is 8 bytes,
  // which gives a 5-character buffer, and cutting at the first NUL leaves "abc".
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  RegQueryValueExW(h, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(h);
  text.resize(text.find(L'\0'));
  return text;
}

namespace {
// Converts the SDDL text and applies it as the key's DACL. It returns false if the conversion, the
// open or the set fails, and it frees the converted descriptor on every path once conversion has
// succeeded.
bool SetDacl(HKEY root, const std::wstring& key, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return false;
  HKEY h = nullptr;
  bool ok = RegOpenKeyExW(root, key.c_str(), 0, WRITE_DAC | READ_CONTROL, &h) == ERROR_SUCCESS;
  if (ok) {
    ok = RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, sd) == ERROR_SUCCESS;
    RegCloseKey(h);
  }
  LocalFree(sd);
  return ok;
}
}  // namespace

// "P" protects the DACL from inherited entries, and the single entry allows KR (key read) to WD
// (Everyone). MakeWritable's entry grants KA (all key access) instead.
bool MakeReadOnly(HKEY root, const std::wstring& key) { return SetDacl(root, key, L"D:P(A;;KR;;;WD)"); }
void MakeWritable(HKEY root, const std::wstring& key) { SetDacl(root, key, L"D:P(A;;KA;;;WD)"); }

KeyLink::KeyLink(HKEY root, const std::wstring& path, const std::wstring& target) : root_(root), path_(path) {
  HKEY targetKey = nullptr;
  EXPECT_EQ(RegOpenKeyExW(root, target.c_str(), 0, KEY_READ, &targetKey), ERROR_SUCCESS) << testing_support::Narrow(target);
  // The link names its target by the platform's full name of the key.
  using NtQueryKeyFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<NtQueryKeyFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryKey")));
  BYTE info[4096] = {};
  ULONG got = 0;
  EXPECT_EQ(query(targetKey, 3 /* KeyNameInformation */, info, sizeof info, &got), 0);
  RegCloseKey(targetKey);
  // The buffer holds KEY_NAME_INFORMATION: a ULONG byte count followed by the name without a
  // terminator. That count is read here and then stored, as exactly that many bytes, as the link's
  // REG_LINK data.
  ULONG bytes = 0;
  memcpy(&bytes, info, sizeof bytes);
  HKEY link = nullptr;
  // REG_OPTION_CREATE_LINK makes the new key a link rather than an ordinary key, and
  // REG_OPTION_VOLATILE keeps it from being saved to disk.
  EXPECT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, info + sizeof(ULONG), bytes), ERROR_SUCCESS);
  RegCloseKey(link);
}

KeyLink::~KeyLink() {
  HKEY link = nullptr;
  // REG_OPTION_OPEN_LINK opens the link itself instead of following it to the target. If it cannot
  // be opened, nothing is deleted. NtDeleteKey removes the key behind the open handle.
  if (RegOpenKeyExW(root_, path_.c_str(), REG_OPTION_OPEN_LINK, DELETE, &link) != ERROR_SUCCESS) return;
  auto ntDeleteKey = reinterpret_cast<LONG(WINAPI*)(HANDLE)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
  ntDeleteKey(link);
  RegCloseKey(link);
}

PlantedFile::PlantedFile(const std::wstring& folder, const std::wstring& name, const std::string& bytes)
    : path_(folder + L"\\" + name) {
  testing_support::WriteBytes(path_, bytes);
}

PlantedFile::~PlantedFile() { DeleteFileW(path_.c_str()); }

std::wstring Wow64SystemDir() {
  wchar_t buf[MAX_PATH] = {};
  UINT n = GetSystemWow64DirectoryW(buf, MAX_PATH);
  // A return of 0 means the call failed, as it does on 32-bit Windows, and n >= MAX_PATH means the
  // buffer was too small. Both cases give an empty string.
  return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

void RegToolsTest::SetUp() {
  SweeporaTest::SetUp();
  sandbox_ = new testing_support::RegistrySandbox({HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT});
}

void RegToolsTest::TearDown() {
  delete sandbox_;
  sandbox_ = nullptr;
  SweeporaTest::TearDown();
}

}  // namespace regtools_tests
