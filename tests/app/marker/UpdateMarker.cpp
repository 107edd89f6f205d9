// A harmless stand-in for an update installer: when started it writes its own
// full path into the file that SWEEPORA_UPDATE_MARKER names, and ends. Without
// that variable it does nothing at all.
#include <windows.h>

int main() {
  wchar_t marker[4096];
  DWORD n = GetEnvironmentVariableW(L"SWEEPORA_UPDATE_MARKER", marker, 4096);
  if (n == 0 || n >= 4096) return 0;
  wchar_t self[4096];
  DWORD len = GetModuleFileNameW(nullptr, self, 4096);
  HANDLE h = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(h, self, len * sizeof(wchar_t), &written, nullptr);
  CloseHandle(h);
  return 0;
}
