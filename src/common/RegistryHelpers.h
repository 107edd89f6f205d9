#pragma once
// Registry read, list, write and delete. Each opens the key it needs and closes
// it again; none creates a key. Failures are silent (empty result, no effect).
#include <windows.h>

#include <string>

// The value's text (cut at its first NUL), or empty when missing or too long
// for the 260-character buffer.
std::wstring RegReadString(HKEY root, const std::wstring& subkey, const std::wstring& name);
// Value names separated by single NUL characters (no NUL after the last).
std::wstring RegEnumValueNames(HKEY root, const std::wstring& subkey);
// One value name, or a NUL-separated list of names.
void RegDeleteValues(HKEY root, const std::wstring& names, const std::wstring& subkey);
void RegDeleteSubKey(HKEY root, const std::wstring& subkey);
// Writes REG_SZ into an existing key; a missing key is not created.
void RegWriteString(HKEY root, const std::wstring& subkey, const std::wstring& name, const std::wstring& text);
// Deletes every subkey below the key, deepest first; keeps the key and its values.
bool DeleteSubKeysTree(HKEY root, const std::wstring& path);
// "HKEY_CLASSES_ROOT" .. "HKEY_DYN_DATA" to the predefined root; nullptr otherwise.
HKEY RegRootFromName(const std::wstring& name);
