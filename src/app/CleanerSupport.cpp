/*
 * Gives a path exactly one trailing backslash; an empty path becomes a lone backslash.
 */
#include "app/CleanerSupport.h"

#include <windows.h>

#include <vector>

#include "common/ShellHelpers.h"

std::wstring WithSlash(std::wstring path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}
