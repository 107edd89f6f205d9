/*
 * Reads and writes single keys of the program's settings file through the Windows profile-string
 * calls, with every call asking SettingsPath for the file again. ReadSetting grows its buffer
 * until the whole value fits. ReadSettingNumber passes that text through ParseWholeNumber, so a
 * missing or non-numeric key gives the caller's default.
 */
#include "common/Settings.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "common/AppEnv.h"

std::wstring SettingsPath() { return AppFile(L"settings.ini"); }

std::wstring ReadSetting(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue) {
  // The whole value, however long: a backup folder cut short would be another folder.
  std::wstring buf(512, L'\0');
  for (;;) {
    DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buf.data(),
                                       static_cast<DWORD>(buf.size()), SettingsPath().c_str());
    // A value cut short comes back with n equal to the buffer size minus one, so only n + 1 below
    // the size proves it fitted. For example, 511 in a 512 buffer doubles it to 1024. Growth stops
    // at 65536 characters.
    if (n + 1 < buf.size() || buf.size() >= 65536) {
      buf.resize(std::min<size_t>(n, buf.size() - 1));
      break;
    }
    buf.assign(buf.size() * 2, L'\0');
  }
  return buf.substr(0, buf.find(L'\0'));
}

bool WriteSetting(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), SettingsPath().c_str()) != 0;
}

std::optional<long long> ParseWholeNumber(const std::wstring& text) {
  size_t i = 0, n = text.size();
  while (i < n && iswspace(text[i])) ++i;
  bool neg = false;
  // A sign with no digit after it leaves digits at 0 and is refused. "-0" gives 0.
  if (i < n && (text[i] == L'-' || text[i] == L'+')) neg = text[i++] == L'-';
  size_t digits = 0;
  long long v = 0;
  while (i < n && text[i] >= L'0' && text[i] <= L'9') {
    // Checking before multiplying keeps v * 10 + 9 inside long long, so anything above about 10^15
    // is refused instead of overflowing.
    if (v > 100000000000000LL) return std::nullopt;
    v = v * 10 + (text[i++] - L'0');
    ++digits;
  }
  while (i < n && iswspace(text[i])) ++i;
  if (!digits || i != n) return std::nullopt;
  return neg ? -v : v;
}

long long ReadSettingNumber(const std::wstring& section, const std::wstring& key, long long defaultValue) {
  // The default goes in as text, so a missing key parses back to the same number.
  auto v = ParseWholeNumber(ReadSetting(section, key, std::to_wstring(defaultValue)));
  return v ? *v : defaultValue;
}
