/*
 * Accepts only an address with an http, https or ftp prefix and something after it.
 */
#include "ietools/WebAddress.h"

#include <windows.h>

#include "common/TextHelpers.h"

bool IsWebAddress(const std::wstring& address) {
  for (const wchar_t* scheme : {L"http://", L"https://", L"ftp://"})
    if (StartsWithNoCase(address, scheme) && address.size() > static_cast<size_t>(lstrlenW(scheme))) return true;
  return false;
}
