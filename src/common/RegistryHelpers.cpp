#include "common/RegistryHelpers.h"

#include <vector>

#include "common/TextHelpers.h"

namespace {

constexpr DWORD kStringChars = 260;     // a longer value counts as too long
constexpr DWORD kValueNameChars = 255;  // value names up to 254 characters
constexpr DWORD kSubKeyNameChars = 256;

// Closes the key on every path out of a helper.
class OpenKey {
 public:
  OpenKey(HKEY root, const std::wstring& subkey, REGSAM access) {
    if (RegOpenKeyExW(root, subkey.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// An empty path (or one of separators only) names the root itself: deleting
// "below" it would reach the whole root.
bool NamesRoot(const std::wstring& path) { return path.find_first_not_of(L'\\') == std::wstring::npos; }

}  // namespace

std::wstring RegReadString(HKEY root, const std::wstring& subkey, const std::wstring& name) {
  OpenKey key(root, subkey, KEY_READ);
  if (!key) return {};
  // One spare character stays zero, so the text is terminated whatever was stored.
  wchar_t buf[kStringChars + 1] = {};
  DWORD bytes = kStringChars * sizeof(wchar_t);
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &bytes) !=
      ERROR_SUCCESS)
    return {};
  // The value's type is not looked at; an odd byte count keeps its last half character.
  return TrimAtNull(std::wstring(buf, (bytes + 1) / sizeof(wchar_t)));
}

std::wstring RegEnumValueNames(HKEY root, const std::wstring& subkey) {
  OpenKey key(root, subkey, KEY_READ);
  if (!key) return {};
  std::wstring list;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kValueNameChars];
    DWORD len = kValueNameChars;
    if (RegEnumValueW(key.get(), index, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    list.append(name, len);
    list.push_back(L'\0');
  }
  if (!list.empty()) list.pop_back();
  return list;
}

void RegDeleteValues(HKEY root, const std::wstring& names, const std::wstring& subkey) {
  OpenKey key(root, subkey, KEY_WRITE);
  if (!key) return;
  size_t start = 0;
  for (;;) {
    size_t nul = names.find(L'\0', start);
    std::wstring name = names.substr(start, nul == std::wstring::npos ? std::wstring::npos : nul - start);
    RegDeleteValueW(key.get(), name.c_str());  // a failure moves on to the next name
    if (nul == std::wstring::npos) break;
    start = nul + 1;
  }
}

void RegDeleteSubKey(HKEY root, const std::wstring& subkey) {
  // An empty path would make the delete act on the opened root key itself.
  if (NamesRoot(subkey)) return;
  OpenKey key(root, L"", KEY_WRITE);
  if (!key) return;
  RegDeleteKeyW(key.get(), subkey.c_str());
}

void RegWriteString(HKEY root, const std::wstring& subkey, const std::wstring& name, const std::wstring& text) {
  OpenKey key(root, subkey, KEY_WRITE);
  if (!key) return;
  RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool DeleteSubKeysTree(HKEY root, const std::wstring& path) {
  // Plug-in entries and list rows build this path from user text; an empty one
  // would otherwise empty the whole root.
  if (NamesRoot(path)) return false;
  OpenKey key(root, path, KEY_ALL_ACCESS);
  if (!key) return false;
  // Collect first: deleting while enumerating would shift the indexes.
  std::vector<std::wstring> names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kSubKeyNameChars] = {};
    if (RegEnumKeyW(key.get(), index, name, kSubKeyNameChars) != ERROR_SUCCESS) break;
    names.push_back(TrimAtNull(std::wstring(name, kSubKeyNameChars)));
  }
  for (const auto& name : names) {
    DeleteSubKeysTree(root, path + L"\\" + name);
    RegDeleteKeyW(key.get(), name.c_str());
  }
  return true;
}

HKEY RegRootFromName(const std::wstring& name) {
  static const struct {
    const wchar_t* name;
    HKEY root;
  } kRoots[] = {
      {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},         {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},       {L"HKEY_USERS", HKEY_USERS},
      {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA}, {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
  };
  for (const auto& r : kRoots)
    if (name == r.name) return r.root;
  return nullptr;
}
