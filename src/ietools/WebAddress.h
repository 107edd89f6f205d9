#pragma once
// Which addresses the Internet Explorer tools hand to a browser or the shell.
#include <string>

// True for an address that begins with "http://", "https://" or "ftp://" (letter
// case ignored). Everything else (file:, javascript:, res:, a bare path, a
// leading blank) is never opened or previewed: a cache entry or a shortcut
// file can name anything.
bool IsWebAddress(const std::wstring& address);
