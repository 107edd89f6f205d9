#pragma once
// Registry access for the registry tools: values read whole (no fixed buffer),
// text written back in the type it had, deletions that say whether they
// worked, and the 32-bit twin of a machine key on 64-bit Windows.
//
// The program is 64-bit, so every open sees the 64-bit view; the 32-bit twin is reached by its own path
// (Software\Wow6432Node\...), which names exactly the key the 32-bit programs
// see and which a test can build under a sandbox root.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace regtools {

// One registry key: a root and a path below it.
struct KeyRef {
  HKEY root = nullptr;
  std::wstring path;
  bool wow32 = false;  // this is the 32-bit twin of the key asked for
};

// The key itself, followed by its 32-bit twin when the key lies below
// HKLM\Software and that twin exists.
std::vector<KeyRef> KeyAndTwin(HKEY root, const std::wstring& path);

bool KeyExists(HKEY root, const std::wstring& path);
// Subkey and value names in enumeration order; empty when the key cannot be opened.
std::vector<std::wstring> SubKeyNames(HKEY root, const std::wstring& path);
std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& path);
std::vector<std::wstring> ValueNames(HKEY key);

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};
// The whole value, however long.
std::optional<RawValue> ReadValue(HKEY key, const std::wstring& name);
std::optional<RawValue> ReadValue(HKEY root, const std::wstring& path, const std::wstring& name);

// The text of a REG_SZ or REG_EXPAND_SZ value (cut at its first NUL), read
// whole; nothing for a missing value or one of another type.
std::optional<std::wstring> ReadText(HKEY root, const std::wstring& path, const std::wstring& name);
std::optional<std::wstring> TextOf(const RawValue& value);
// ReadText, or empty.
std::wstring ReadTextOrEmpty(HKEY root, const std::wstring& path, const std::wstring& name);
// The value's type, or REG_NONE when it does not exist.
DWORD ValueType(HKEY root, const std::wstring& path, const std::wstring& name);

// Writes text into an existing key (a missing key is not created), keeping
// the value's type when it is REG_EXPAND_SZ and using REG_SZ otherwise.
bool WriteTextKeepingType(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text);

// True when the value is gone afterwards (also when it was not there).
bool DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name);
// Deletes the key when it has no subkeys; true when it is gone afterwards.
bool DeleteKey(HKEY root, const std::wstring& path);
// Deletes the key with everything below it; true when it is gone afterwards.
// An empty path (the root itself) is refused.
bool DeleteKeyTree(HKEY root, const std::wstring& path);

// "HKLM" for HKEY_LOCAL_MACHINE, "HKCU" for HKEY_CURRENT_USER, empty otherwise.
std::wstring GetRootLabel(HKEY root);

}  // namespace regtools
