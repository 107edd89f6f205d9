#pragma once
// Small helpers the category cleaners share.
#include <string>

// The path with one trailing "\" (added only when missing).
std::wstring WithSlash(std::wstring path);

// A folder the cleaners may empty: a full path that names something below a
// drive (or share) root. An empty, relative or root path would turn a bad
// registry value into the deletion of a whole drive or of the current folder.
// When it is not, `why` says so.
bool IsSafeCleanTarget(const std::wstring& folder, std::wstring& why);
