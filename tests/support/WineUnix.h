#pragma once
// Wine's Unix side, for the set-up of tests and benches (never the program's):
// the Unix name of a Windows path, and a program of the Linux host run from
// inside the prefix.
#include <windows.h>

#include <string>

namespace wine_unix {

// The Unix name of `path`; empty outside Wine or for a name Wine cannot map.
inline std::string UnixName(const std::wstring& path) {
  using Fn = char*(CDECL*)(LPCWSTR);
  auto fn = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
  if (!fn) return {};
  char* p = fn(path.c_str());
  if (!p) return {};
  std::string out = p;
  HeapFree(GetProcessHeap(), 0, p);
  return out;
}

// Starts a program of the host (its "\\?\unix\..." path) with `args`; true when
// it started. It does not wait: Wine starts such a program without a Windows
// process, and its handles tell nothing, so callers wait for what it does.
inline bool RunHostProgram(const std::wstring& program, const std::string& args) {
  std::string cmd = "program " + args;
  std::wstring wcmd(cmd.begin(), cmd.end());
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), wcmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Wine may hand back stale handle values here: closing them blindly would
  // close whatever then holds those values.
  if (pi.hProcess && GetProcessId(pi.hProcess) != 0) CloseHandle(pi.hProcess);
  if (pi.hThread && GetThreadId(pi.hThread) != 0) CloseHandle(pi.hThread);
  return true;
}

}  // namespace wine_unix
