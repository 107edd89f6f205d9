// An unattended unnecessary-files clean, program start included: the real
// sweepora.exe -h with only "Unnecessary files" ticked over a drive holding
// 100,000 files of which 33,334 match, against a small program doing a bare
// FindFirstFileExW walk with DeleteFileW of the matching names over the same
// drive. Both are whole processes started and waited for by this bench, in
// paired rounds with the order rotated; the matches are made again before each
// run, outside the timing. Also the program's start alone (sweepora.exe -h with
// nothing ticked) and the peak working set of each hidden run.
// Prints medians; asserts nothing.
//
//   bench_hidden_clean.exe [files [rounds [build folder]]]
//
// The program and its data files come from the build folder above the bench's
// own folder. A folder given third is another build (a Windows path), run in
// the same rounds as a fifth variant, so two builds are compared pair by pair.
//
// The drive is X:, a link in the prefix's dosdevices folder to a folder this
// bench makes under C:\ (made and removed by the bench with the host's ln/rm).
#include <windows.h>
#include "BenchTiming.h"
#include "BenchTree.h"
#include "WineUnix.h"
#include <psapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
using bench::Now;
using bench::Median;
using wine_unix::RunHostProgram;
using wine_unix::UnixName;

constexpr int kTopFolders = 20;
constexpr int kSubFolders = 24;  // 20 * (1 + 24) = 500 folders
// The patterns the bare loop matches: the shipped list's enabled ones.
constexpr wchar_t kPatterns[] = L"*.tmp;*.temp;~*.*;*.~*;*.$$$;*.---;file????.chk;*.gid;*.fts;*.ftg;*.dmp";


// Runs a command line and waits; returns the seconds from start to end, and
// the process's peak working set when the platform still reports it.
double RunProcess(const std::wstring& exe, const std::wstring& args, const std::wstring& folder, SIZE_T* peak) {
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  double t = Now();
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    std::printf("cannot start %ls (%lu)\n", exe.c_str(), GetLastError());
    std::exit(1);
  }
  if (peak) {
    // The platform may not report an ended process: ask while it runs (the
    // peak is kept by the system, so the last answer holds the highest).
    *peak = 0;
    do {
      PROCESS_MEMORY_COUNTERS pmc{};
      pmc.cb = sizeof pmc;
      if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) *peak = std::max(*peak, pmc.PeakWorkingSetSize);
    } while (WaitForSingleObject(pi.hProcess, 25) == WAIT_TIMEOUT);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  t = Now() - t;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return t;
}


void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD w = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &w, nullptr);
  CloseHandle(h);
}

std::vector<std::wstring> Folders(const std::wstring& root) {
  std::vector<std::wstring> out;
  for (int t = 0; t < kTopFolders; ++t) {
    std::wstring top = root + L"top" + std::to_wstring(t) + L"\\";
    out.push_back(top);
    for (int s = 0; s < kSubFolders; ++s) out.push_back(top + L"sub" + std::to_wstring(s) + L"\\");
  }
  return out;
}

// File i of the tree: every third one (0, 3, 6, ...) is a match.
std::wstring FileName(int i) { return L"file" + std::to_wstring(i) + (i % 3 == 0 ? L".tmp" : L".dat"); }

// Makes the files of the tree (all of them, or only the matches).
int MakeFiles(const std::vector<std::wstring>& folders, int files, bool matchesOnly) {
  int made = 0;
  for (int i = 0; i < files; ++i) {
    if (matchesOnly && i % 3 != 0) continue;
    const std::wstring& folder = folders[static_cast<size_t>(i) % folders.size()];
    HANDLE h = CreateFileW((folder + FileName(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    DWORD w = 0;
    WriteFile(h, "junk", 4, &w, nullptr);
    CloseHandle(h);
    ++made;
  }
  return made;
}

// The bare loop: one listing per folder, each matching file deleted by name.
void BareWalkAndDelete(const std::wstring& folder, size_t& deleted) {
  bench::BareWalk(folder, [&deleted](const std::wstring& in, const WIN32_FIND_DATAW& fd) {
    if (PathMatchSpecExW(fd.cFileName, kPatterns, PMSF_MULTIPLE) == S_OK)
      deleted += DeleteFileW((in + fd.cFileName).c_str()) != 0;
  });
}

size_t CountMatches(const std::vector<std::wstring>& folders) {
  size_t n = 0;
  for (const auto& f : folders) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((f + L"*.tmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  return n;
}

std::wstring States(int tickedPosition) {
  std::wstring s;
  for (int pos = 1; pos <= 30; ++pos) s += std::wstring(pos > 1 ? L"," : L"") + (pos == tickedPosition ? L"1" : L"0");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--bare") {  // the bare program itself
    std::wstring root(argv[2], argv[2] + std::strlen(argv[2]));
    size_t deleted = 0;
    BareWalkAndDelete(root, deleted);
    return deleted > 0 ? 0 : 1;
  }
  if (argc >= 2 && std::string(argv[1]) == "--nothing") return 0;  // process start alone
  // A hidden window keeps this bench on the desktop, so the platform's desktop
  // process stays up between the runs, as it does for a person at a desktop;
  // otherwise each start of the program would pay for starting it again.
  HWND desktopHold = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = std::max(5, argc > 2 ? std::atoi(argv[2]) : 5);

  wchar_t selfPath[MAX_PATH];
  GetModuleFileNameW(nullptr, selfPath, MAX_PATH);
  std::wstring self = selfPath;
  if (self.rfind(L"unix\\", 0) == 0) self = L"\\\\?\\" + self;  // a host path under Wine
  std::wstring buildDir = self;
  buildDir.resize(buildDir.find_last_of(L'\\'));  // .../build/bench
  buildDir.resize(buildDir.find_last_of(L'\\') + 1);

  const std::wstring base = L"C:\\swbench_hidden\\";
  const std::wstring prog = base + L"prog\\";
  const std::wstring driveFolder = base + L"drive";
  CreateDirectoryW(base.c_str(), nullptr);
  CreateDirectoryW(prog.c_str(), nullptr);
  CreateDirectoryW(driveFolder.c_str(), nullptr);
  const wchar_t* const kProgramFiles[] = {L"sweepora.exe", L"DefUNFI.txt", L"DefIE.txt", L"DefIFI.txt", L"tips.txt"};
  for (const wchar_t* f : kProgramFiles) CopyFileW((buildDir + f).c_str(), (prog + f).c_str(), FALSE);
  const std::wstring otherProg = base + L"other\\";
  const bool other = argc > 3;
  if (other) {
    std::wstring otherBuild(argv[3], argv[3] + std::strlen(argv[3]));
    if (otherBuild.back() != L'\\') otherBuild.push_back(L'\\');
    CreateDirectoryW(otherProg.c_str(), nullptr);
    for (const wchar_t* f : kProgramFiles) CopyFileW((otherBuild + f).c_str(), (otherProg + f).c_str(), FALSE);
  }
  const std::wstring exe = prog + L"sweepora.exe";
  if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("no sweepora.exe beside the bench folder (%ls)\n", buildDir.c_str());
    return 1;
  }
  // Drive X: is the bench's folder.
  std::string dosdevices = UnixName(L"C:\\");
  if (dosdevices.empty()) {
    std::printf("this bench needs Wine (it maps a drive through the prefix's dosdevices)\n");
    return 1;
  }
  while (!dosdevices.empty() && dosdevices.back() == '/') dosdevices.pop_back();
  dosdevices = dosdevices.substr(0, dosdevices.find_last_of('/')) + "/x:";  // C:\ is ".../dosdevices/c:"
  RunHostProgram(L"\\\\?\\unix\\bin\\ln", "-sfn " + UnixName(driveFolder) + " " + dosdevices);
  const std::wstring root = L"X:\\";
  for (int i = 0; i < 100 && GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);

  for (const std::wstring& folder : {prog, otherProg}) {
    if (folder == otherProg && !other) continue;
    WriteText(folder + L"srch.txt", "X: Hard drive\r\n");
    WriteText(folder + L"settings.ini", "[General]\r\nDelMethod=D\r\n");
  }
  if (other) {
    std::wstring s = States(7);  // the other build always runs "Unnecessary files" only
    WriteText(otherProg + L"chkItems.txt", std::string(s.begin(), s.end()) + "\r\n");
  }
  const std::vector<std::wstring> folders = Folders(root);
  for (const auto& f : folders) CreateDirectoryW(f.c_str(), nullptr);
  double t0 = Now();
  int made = MakeFiles(folders, files, false);
  std::printf("tree: %d files (%zu matches) in %zu folders on X:, built in %.1f s\n", made, CountMatches(folders),
              folders.size(), Now() - t0);
  std::fflush(stdout);

  auto ticked = [&](int position) {
    std::wstring s = States(position);
    WriteText(prog + L"chkItems.txt", std::string(s.begin(), s.end()) + "\r\n");
  };
  std::vector<double> ours, bare, start, nothing, ratios, otherRuns, otherRatios;
  std::vector<SIZE_T> peaks, basePeaks;
  for (int round = 0; round < rounds; ++round) {
    double o = 0, b = 0, x = 0;
    const int variants = other ? 5 : 4;
    for (int k = 0; k < variants; ++k) {
      switch ((k + round) % variants) {
        case 0: {
          MakeFiles(folders, files, true);
          ticked(7);  // "Unnecessary files" only
          SIZE_T peak = 0;
          o = RunProcess(exe, L"-h", prog, &peak);
          ours.push_back(o);
          peaks.push_back(peak);
          size_t left = CountMatches(folders);
          if (left) std::printf("  round %d: the hidden run left %zu matches\n", round, left);
          break;
        }
        case 1: {
          MakeFiles(folders, files, true);
          b = RunProcess(self, L"--bare " + root, base, nullptr);
          bare.push_back(b);
          size_t left = CountMatches(folders);
          if (left) std::printf("  round %d: the bare loop left %zu matches\n", round, left);
          break;
        }
        case 2: {
          ticked(0);  // nothing ticked: the program's start and end alone
          SIZE_T peak = 0;
          start.push_back(RunProcess(exe, L"-h", prog, &peak));
          basePeaks.push_back(peak);
          break;
        }
        case 3:
          nothing.push_back(RunProcess(self, L"--nothing", base, nullptr));
          break;
        case 4: {
          MakeFiles(folders, files, true);
          x = RunProcess(otherProg + L"sweepora.exe", L"-h", otherProg, nullptr);
          otherRuns.push_back(x);
          size_t left = CountMatches(folders);
          if (left) std::printf("  round %d: the other build left %zu matches\n", round, left);
          break;
        }
      }
    }
    ratios.push_back(o / b);
    if (other) {
      otherRatios.push_back(x / b);
      std::printf("  round %d: the other build %.2f s, ratio %.2f\n", round, x, x / b);
    }
    std::printf("  round %d: hidden clean %.2f s, bare %.2f s, ratio %.2f; start %.3f s; empty process %.3f s\n",
                round, o, b, o / b, start.back(), nothing.back());
    std::fflush(stdout);
  }
  std::printf("\nmedians over %d rounds:\n", rounds);
  std::printf("  sweepora.exe -h, unnecessary files only:   %.2f s\n", Median(ours));
  std::printf("  bare walk-and-delete program:              %.2f s\n", Median(bare));
  std::printf("  ratio (per round, median):                 %.2f   (budget 1.5)\n", Median(ratios));
  std::printf("  sweepora.exe -h, nothing ticked (start):   %.3f s  (budget 0.3)\n", Median(start));
  std::printf("  an empty process of this bench:            %.3f s\n", Median(nothing));
  if (other)
    std::printf("  the other build, same clean:                %.2f s, ratio %.2f\n", Median(otherRuns),
                Median(otherRatios));
  std::sort(peaks.begin(), peaks.end());
  std::sort(basePeaks.begin(), basePeaks.end());
  const double peak = static_cast<double>(peaks[peaks.size() / 2]);
  const double basePeak = static_cast<double>(basePeaks[basePeaks.size() / 2]);
  const double matches = static_cast<double>((files + 2) / 3);
  if (peak > 0 && basePeak > 0) {
    std::printf("  peak working set of the hidden clean:      %.1f MiB\n", peak / 1048576.0);
    std::printf("  peak working set with nothing ticked:      %.1f MiB\n", basePeak / 1048576.0);
    std::printf("  the clean's own share per match:           %.0f bytes (budget 1024)\n", (peak - basePeak) / matches);
  } else {
    std::printf("  peak working set: not reported on this platform\n");
  }

  RunHostProgram(L"\\\\?\\unix\\bin\\rm", "-rf " + UnixName(base) + " " + dosdevices);
  if (desktopHold) DestroyWindow(desktopHold);
  return 0;
}
