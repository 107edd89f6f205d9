#pragma once
// "settings.ini" of the program folder, read and written key by key.
#include <optional>
#include <string>

std::wstring SettingsPath();
// The key's text (cut at its first NUL), or the default when the key is missing.
std::wstring ReadSetting(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue);
bool WriteSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value);
// A whole number, or nothing when the text is not one (blanks around it allowed).
std::optional<long long> ParseWholeNumber(const std::wstring& text);
// A key read as a whole number; its default when missing or not a number, so
// one damaged key never changes how the others are read.
long long ReadSettingNumber(const std::wstring& section, const std::wstring& key, long long defaultValue);
