/*
 * Each input reads its function-local optional override first and asks Windows only while that
 * override is empty.
 */
#include "common/AppEnv.h"

namespace {
std::optional<std::wstring>& AppPathOverride() {
  static std::optional<std::wstring> v;
  return v;
}
std::optional<SYSTEMTIME>& NowOverride() {
  static std::optional<SYSTEMTIME> v;
  return v;
}
std::optional<std::wstring>& ArgsOverride() {
  static std::optional<std::wstring> v;
  return v;
}
}  // namespace

std::wstring AppPath() {
  if (AppPathOverride()) return *AppPathOverride();
  // 32768 characters fits the longest extended path; the returned count trims the buffer, and a
  // failed call returns 0, which leads to ".".
  std::wstring buf(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  size_t slash = buf.find_last_of(L'\\');
  if (slash == std::wstring::npos) return L".";
  buf.resize(slash);
  return buf;
}

void SetAppPathForTest(std::optional<std::wstring> path) { AppPathOverride() = std::move(path); }

SYSTEMTIME NowLocal() {
  if (NowOverride()) return *NowOverride();
  SYSTEMTIME st;
  GetLocalTime(&st);
  return st;
}

void SetNowForTest(std::optional<SYSTEMTIME> now) { NowOverride() = now; }

std::wstring CommandArgs() {
  if (ArgsOverride()) return *ArgsOverride();
  const wchar_t* p = GetCommandLineW();
  if (!p) return L"";
  // Skip the program token (quoted or not), then the blanks that separate it.
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

void SetCommandArgsForTest(std::optional<std::wstring> args) { ArgsOverride() = std::move(args); }

std::wstring AppFile(const std::wstring& name) { return AppPath() + L"\\" + name; }
