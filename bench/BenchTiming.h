#pragma once
// What every bench shares: a monotonic clock in seconds, the median of a set
// of figures, and the one way a bench prints a paired figure: each round's
// ratio, then the median with the smallest and largest over all rounds (a
// median alone hides a noisy machine).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double Now() {
  static const LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(freq.QuadPart);
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
inline double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// The fewest rounds a bench runs: fewer cannot give a median worth printing.
constexpr int kMinRounds = 5;

// "median [min - max]" of a set of figures, with the given printf format for each.
inline std::string Spread(const std::vector<double>& v, const char* format = "%.2f") {
  char a[32], b[32], c[32];
  std::snprintf(a, sizeof a, format, Median(v));
  std::snprintf(b, sizeof b, format, Min(v));
  std::snprintf(c, sizeof c, format, Max(v));
  return std::string(a) + " [" + b + " - " + c + "]";
}

// Prints one paired figure: "label: r1 r2 ... -> median 1.23 [1.10 - 1.40] over N
// rounds", and the budget when one is given (> 0).
inline void PrintRatios(const char* label, const std::vector<double>& ratios, double budget = 0) {
  std::printf("  %-34s", label);
  for (double r : ratios) std::printf(" %.2f", r);
  std::printf("  -> median %s over %zu rounds", Spread(ratios).c_str(), ratios.size());
  if (budget > 0) std::printf(" (budget %.2f)", budget);
  std::printf("\n");
  std::fflush(stdout);
}

// The variant a paired round runs at turn `turn` of `variants`: the order is
// rotated each round, so no variant always runs first (cold) or last.
inline int Rotated(int round, int turn, int variants) { return (turn + round) % variants; }

// Seconds from a FILETIME duration.
inline double FileTimeSeconds(const FILETIME& ft) {
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  return static_cast<double>(u.QuadPart) / 1e7;
}

// A whole process started and waited for: wall seconds, and the CPU seconds
// (user and kernel) it reports. Under Wine the CPU time is the Windows side's
// only: the wineserver's share of each request is not in it.
struct ProcessRun {
  double wall = 0;
  double cpu = 0;
  DWORD exitCode = 0;
  bool started = false;
};

inline ProcessRun RunProcess(const std::wstring& exe, const std::wstring& args, const std::wstring& folder) {
  ProcessRun r;
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  double t = Now();
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi))
    return r;
  r.started = true;
  WaitForSingleObject(pi.hProcess, INFINITE);
  r.wall = Now() - t;
  FILETIME created, ended, kernel, user;
  if (GetProcessTimes(pi.hProcess, &created, &ended, &kernel, &user))
    r.cpu = FileTimeSeconds(kernel) + FileTimeSeconds(user);
  GetExitCodeProcess(pi.hProcess, &r.exitCode);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return r;
}

}  // namespace bench
