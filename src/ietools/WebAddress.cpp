#include "ietools/WebAddress.h"

#include <windows.h>

namespace {
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  const int n = lstrlenW(prefix);
  if (text.size() < static_cast<size_t>(n)) return false;
  return CompareStringOrdinal(text.c_str(), n, prefix, n, TRUE) == CSTR_EQUAL;
}
}  // namespace

bool IsWebAddress(const std::wstring& address) {
  for (const wchar_t* scheme : {L"http://", L"https://", L"ftp://"})
    if (StartsWithNoCase(address, scheme) && address.size() > static_cast<size_t>(lstrlenW(scheme))) return true;
  return false;
}
