#include "app/CleanerSupport.h"

#include <windows.h>

#include <vector>

#include "common/ShellHelpers.h"

std::wstring WithSlash(std::wstring path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}

bool IsSafeCleanTarget(const std::wstring& folder, std::wstring& why) {
  if (!IsFullPath(folder)) {
    why = L"The folder \"" + folder + L"\" is not a full path.";
    return false;
  }
  std::vector<wchar_t> full(32768);
  DWORD n = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size() || IsDriveRoot(full.data())) {
    why = L"The folder \"" + folder + L"\" is a drive root.";
    return false;
  }
  return true;
}
