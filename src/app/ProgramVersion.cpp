/*
 * Reads the running exe's fixed file version from its version resource and turns it into the text
 * the user sees, giving an empty string whenever any step fails. A test-set version replaces the
 * whole lookup.
 */
#include "app/ProgramVersion.h"

#include <windows.h>

#include <vector>

namespace {
std::optional<std::wstring> gVersionForTest;
}

void SetProgramVersionForTest(std::optional<std::wstring> version) { gVersionForTest = std::move(version); }

std::wstring ProgramVersionText() {
  if (gVersionForTest) return *gVersionForTest;
  wchar_t exe[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // A return of MAX_PATH means the path was cut short, so the name could not be trusted and no
  // version is read.
  if (!n || n >= MAX_PATH) return {};
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
  if (!size) return {};
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(exe, 0, size, data.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  // The root query "\\" yields the fixed-size record that holds the four-part file version.
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info) return {};
  // The file version's fields are major, minor, build and revision; the user
  // sees the first two and the revision.
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
         L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
}
