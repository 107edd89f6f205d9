// Removal with every check against a bare DeleteFileW loop over as many files,
// in the same process: paired rounds, the order of the variants turned each
// round, each variant on a fresh folder of its own made (and walked, where the
// variant needs what a scan saw) outside the timing. Prints the median time
// per file of each variant and the median of the per-round ratios to the bare
// loop. Asserts nothing.
//
//   bench_delete.exe [files per round [rounds]]     (defaults 3000 and 7)
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "app/FrmMain.h"
#include "common/AppEnv.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"

namespace {
using bench::Now;
using bench::Median;

std::wstring FileName(int i) { return L"f" + std::to_wstring(i) + L".tmp"; }

void MakeFiles(const std::wstring& dir, int count) {
  CreateDirectoryW(dir.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    HANDLE h = CreateFileW((dir + FileName(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD w = 0;
    WriteFile(h, "data", 4, &w, nullptr);
    CloseHandle(h);
  }
}

// What a scan of `dir` saw, in file order.
std::vector<files::Seen> Scan(const std::wstring& dir, int count, std::vector<std::wstring>& paths) {
  std::vector<files::Seen> seen(static_cast<size_t>(count));
  paths.assign(static_cast<size_t>(count), std::wstring());
  files::WalkTree(dir, [&](const files::Listed& e) {
    const std::wstring name(e.name);
    const int i = name.size() > 1 ? static_cast<int>(std::wcstol(name.c_str() + 1, nullptr, 10)) : -1;
    if (i >= 0 && i < count) {
      seen[static_cast<size_t>(i)] = e.seen;
      paths[static_cast<size_t>(i)] = e.path;
    }
    return files::Visit::Continue;
  });
  return seen;
}

struct Variant {
  const char* label;
  // Makes what the timed part needs (outside the timing), then returns the timed part.
  std::function<std::function<void()>(const std::wstring& dir, int count)> prepare;
  std::vector<double> perFile;
  std::vector<double> ratio;
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
  const int rounds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 7;
  CoInitialize(nullptr);
  const std::wstring root = L"C:\\swbench_delete\\";
  CreateDirectoryW(root.c_str(), nullptr);
  SetAppPathForTest(root.substr(0, root.size() - 1));
  FrmMain& main = frmMain();
  State().removal.DeleteMethod = 1;

  std::vector<std::wstring> paths;
  std::vector<files::Seen> seen;
  int counted = 0;
  std::vector<Variant> variants = {
      {"bare DeleteFileW loop",
       [&](const std::wstring& dir, int n) -> std::function<void()> {
         paths.clear();
         for (int i = 0; i < n; ++i) paths.push_back(dir + FileName(i));
         return [&] {
           for (const auto& p : paths) DeleteFileW(p.c_str());
         };
       }},
      {"RemoveFile, scan's record (identity)",
       [&](const std::wstring& dir, int n) -> std::function<void()> {
         seen = Scan(dir, n, paths);
         return [&] {
           for (size_t i = 0; i < paths.size(); ++i) RemoveFile(paths[i], &seen[i]);
         };
       }},
      {"RemoveFile, review row (size and time too)",
       [&](const std::wstring& dir, int n) -> std::function<void()> {
         seen = Scan(dir, n, paths);
         return [&] {
           for (size_t i = 0; i < paths.size(); ++i) RemoveFile(paths[i], &seen[i], true);
         };
       }},
      {"deleteFiles (found list of a scan)",
       [&](const std::wstring& dir, int n) -> std::function<void()> {
         seen = Scan(dir, n, paths);
         State().found.FoundFiles = paths;
         State().found.FoundSeen = seen;
         State().run.TotalFilesDeleted = 0;
         return [&] {
           main.deleteFiles();
           counted = State().run.TotalFilesDeleted;
         };
       }},
      {"DeleteFileNow (name checks only)",
       [&](const std::wstring& dir, int n) -> std::function<void()> {
         paths.clear();
         for (int i = 0; i < n; ++i) paths.push_back(dir + FileName(i));
         return [&] {
           for (const auto& p : paths) files::DeleteFileNow(p);
         };
       }},
  };

  std::printf("%d files per variant and round, %d rounds\n", count, rounds);
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> took(variants.size());
    for (size_t k = 0; k < variants.size(); ++k) {  // the order turns each round
      const size_t v = (k + static_cast<size_t>(round)) % variants.size();
      const std::wstring dir = root + L"v" + std::to_wstring(v) + L"\\";
      MakeFiles(dir, count);
      std::function<void()> timed = variants[v].prepare(dir, count);
      const double t = Now();
      timed();
      took[v] = Now() - t;
      RemoveDirectoryW(dir.c_str());
    }
    for (size_t v = 0; v < variants.size(); ++v) {
      variants[v].perFile.push_back(took[v] * 1e6 / count);
      variants[v].ratio.push_back(took[v] / took[0]);
    }
  }
  std::printf("\n%-44s %14s %12s\n", "median over the rounds", "us per file", "ratio");
  for (const Variant& v : variants)
    std::printf("%-44s %14.1f %12.2f\n", v.label, Median(v.perFile), Median(v.ratio));
  std::printf("(ratio: the median of the per-round ratios to the bare loop; budget 1.3)\n");
  std::printf("files counted by deleteFiles in its last round: %d of %d\n", counted, count);
  RemoveDirectoryW(root.c_str());
  ui::FormInstance<FrmMain>::Release();
  return 0;
}
