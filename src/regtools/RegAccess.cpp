/*
 * Wraps the registry calls the tools use. A scoped key handle opens a key for one function and
 * closes it on leaving, so no handle outlives the call that opened it. Reads take their size from
 * a first query and ask again when the value grows in between. Enumerations walk indexes until the
 * first error. Deletions report whether the key or value is gone afterwards, not whether the call
 * itself succeeded. DeleteKeyTree removes subkeys deepest first, and KeyAndTwin builds the
 * Wow6432Node path from the key's own text.
 */
#include "regtools/RegAccess.h"

#include <cwctype>

#include "common/TextHelpers.h"

namespace regtools {
namespace {

// The program is 64-bit: its own view is the 64-bit one, so no view flag is
// given (under Wine a view flag on HKEY_CLASSES_ROOT bypasses a redirected root).
constexpr REGSAM kView = 0;

// Owns one open key handle for the object's lifetime; a failed open leaves it null, which operator
// bool reports, and copying is deleted so the handle is closed exactly once.
class Key {
 public:
  Key(HKEY root, const std::wstring& path, REGSAM access) {
    // The handle is reset to null on failure so the destructor never closes a handle that was
    // never opened.
    if (RegOpenKeyExW(root, path.c_str(), 0, access | kView, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// True for an empty path or one of backslashes only, such as "" or "\\"; either addresses the root
// itself.
bool NamesRoot(const std::wstring& path) { return path.find_first_not_of(L'\\') == std::wstring::npos; }

}  // namespace

// Example: HKLM with "Software\Foo" gives that key, followed by "Software\Wow6432Node\Foo" only
// when that key exists. HKCU keys, and paths already below Wow6432Node, get no twin.
std::vector<KeyRef> KeyAndTwin(HKEY root, const std::wstring& path) {
  std::vector<KeyRef> keys{{root, path, false}};
  static const std::wstring kSoftware = L"Software\\";
  if (root == HKEY_LOCAL_MACHINE && StartsWithNoCase(path, kSoftware) &&
      !StartsWithNoCase(path, L"Software\\Wow6432Node\\")) {
    std::wstring twin = L"Software\\Wow6432Node\\" + path.substr(kSoftware.size());
    if (KeyExists(root, twin)) keys.push_back({root, twin, true});
  }
  return keys;
}

bool KeyExists(HKEY root, const std::wstring& path) {
  Key key(root, path, KEY_READ);
  return static_cast<bool>(key);
}

std::vector<std::wstring> SubKeyNames(HKEY root, const std::wstring& path) {
  std::vector<std::wstring> names;
  Key key(root, path, KEY_READ);
  if (!key) return names;
  for (DWORD index = 0;; ++index) {
    // Key names are limited to 255 characters, so 256 holds any name with its terminator.
    wchar_t name[256];
    DWORD len = 256;
    LONG r = RegEnumKeyExW(key.get(), index, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;  // a name longer than the registry allows
    if (r != ERROR_SUCCESS) break;
    // On success `len` is the name's length without the terminator, so no trailing NUL enters the
    // string.
    names.emplace_back(name, len);
  }
  return names;
}

std::vector<std::wstring> ValueNames(HKEY key) {
  std::vector<std::wstring> names;
  DWORD maxLen = 0;
  // Asks only for the longest value name, which excludes its terminator; the buffer gets two spare
  // characters.
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxLen, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return names;
  std::vector<wchar_t> name(maxLen + 2);
  for (DWORD index = 0;; ++index) {
    DWORD len = static_cast<DWORD>(name.size());
    LONG r = RegEnumValueW(key, index, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) {  // a value added meanwhile with a longer name
      name.resize(name.size() * 2 + 256);
      // The index is stepped back so that the loop's ++ asks for the same value again with the
      // larger buffer.
      --index;
      continue;
    }
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(name.data(), len);
  }
  return names;
}

std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& path) {
  Key key(root, path, KEY_READ);
  if (!key) return {};
  return ValueNames(key.get());
}

std::optional<RawValue> ReadValue(HKEY key, const std::wstring& name) {
  RawValue value;
  DWORD size = 0;
  // A missing value fails this size query, and the function returns nothing without reading any
  // data.
  LONG r = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
  // At most six reads with data: each ERROR_MORE_DATA puts the new size in `got` for the next try,
  // and after the sixth try the value counts as unreadable.
  for (int tries = 0; r == ERROR_SUCCESS || r == ERROR_MORE_DATA; ++tries) {
    value.data.resize(size + sizeof(wchar_t));
    DWORD got = size;
    r = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &got);
    if (r == ERROR_SUCCESS) {
      value.data.resize(got);
      return value;
    }
    if (r != ERROR_MORE_DATA || tries > 4) break;  // it grew meanwhile: ask again
    size = got;
  }
  return std::nullopt;
}

std::optional<RawValue> ReadValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  Key key(root, path, KEY_READ);
  if (!key) return std::nullopt;
  return ReadValue(key.get(), name);
}

std::optional<std::wstring> TextOf(const RawValue& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return std::nullopt;
  // The byte count is halved, so an odd last byte is dropped. Cutting at the first NUL turns
  // "a\0b" into "a"; text stored without a terminator is kept whole.
  std::wstring text(reinterpret_cast<const wchar_t*>(value.data.data()), value.data.size() / sizeof(wchar_t));
  size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

std::optional<std::wstring> ReadText(HKEY root, const std::wstring& path, const std::wstring& name) {
  auto value = ReadValue(root, path, name);
  if (!value) return std::nullopt;
  return TextOf(*value);
}

std::wstring ReadTextOrEmpty(HKEY root, const std::wstring& path, const std::wstring& name) {
  return ReadText(root, path, name).value_or(std::wstring());
}

DWORD ValueType(HKEY root, const std::wstring& path, const std::wstring& name) {
  Key key(root, path, KEY_READ);
  if (!key) return REG_NONE;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return REG_NONE;
  return type;
}

bool WriteTextKeepingType(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  Key key(root, path, KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (!key) return false;
  DWORD type = REG_NONE;
  // A missing value, or a value of any type except REG_EXPAND_SZ, is written as REG_SZ. A
  // REG_DWORD value, for example, is replaced by text. The size written includes the terminating
  // NUL.
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) type = REG_SZ;
  if (type != REG_EXPAND_SZ) type = REG_SZ;
  return RegSetValueExW(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  Key key(root, path, KEY_QUERY_VALUE | KEY_SET_VALUE);
  // A key that cannot be opened counts as success only when it does not exist; an existing key
  // that denies access is a failure.
  if (!key) return !KeyExists(root, path);
  LONG r = RegDeleteValueW(key.get(), name.c_str());
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

bool DeleteKey(HKEY root, const std::wstring& path) {
  if (NamesRoot(path)) return false;
  // If the key still has subkeys, this call fails and KeyExists keeps the result false. A key that
  // was already gone gives true.
  LONG r = RegDeleteKeyExW(root, path.c_str(), kView, 0);
  return r == ERROR_SUCCESS || !KeyExists(root, path);
}

bool DeleteKeyTree(HKEY root, const std::wstring& path) {
  if (NamesRoot(path)) return false;
  if (!KeyExists(root, path)) return true;
  {
    // A key that cannot be opened with full access is not descended into. The inner scope closes
    // this handle before DeleteKey runs, and a subkey left behind makes that final delete fail.
    Key key(root, path, KEY_ALL_ACCESS);
    if (!key) return false;
    // Deepest first: a key goes only once it has no subkeys left.
    for (const std::wstring& name : SubKeyNames(root, path)) DeleteKeyTree(root, path + L"\\" + name);
  }
  return DeleteKey(root, path);
}

std::wstring GetRootLabel(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return L"HKLM";
  if (root == HKEY_CURRENT_USER) return L"HKCU";
  return {};
}

}  // namespace regtools
