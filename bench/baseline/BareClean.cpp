// The bare walk-and-delete program: one FindFirstFileExW listing per folder,
// each file whose name matches the enabled unnecessary-file patterns deleted
// by name with DeleteFileW. No window, no checks: what the platform itself
// costs for the same clean. Ends with 0 when it deleted something.
//
//   bench_bare_clean.exe ROOT   (a folder ending in "\")
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <string>

namespace {
// The shipped list's enabled patterns.
constexpr wchar_t kPatterns[] = L"*.tmp;*.temp;~*.*;*.~*;*.$$$;*.---;file????.chk;*.gid;*.fts;*.ftg;*.dmp";

void WalkAndDelete(const std::wstring& folder, size_t& deleted) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (fd.cFileName[0] == L'.' && (fd.cFileName[1] == 0 || (fd.cFileName[1] == L'.' && fd.cFileName[2] == 0)))
        continue;
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) WalkAndDelete(folder + fd.cFileName + L"\\", deleted);
    } else if (PathMatchSpecExW(fd.cFileName, kPatterns, PMSF_MULTIPLE) == S_OK) {
      deleted += DeleteFileW((folder + fd.cFileName).c_str()) != 0;
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  size_t deleted = 0;
  WalkAndDelete(argv[1], deleted);
  return deleted > 0 ? 0 : 1;
}
