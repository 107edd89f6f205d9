// The folder scanner against a bare FindFirstFileExW walk of the same tree, in
// the same process: 100,000 empty files in 500 folders (a third of them
// unnecessary-file matches), built in the temp folder and removed afterwards. Prints times and ratios; asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "BenchTree.h"
#include "common/ExclusionLists.h"
#include "common/AppEnv.h"
#include "common/FileScanner.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"

namespace {
using bench::BareWalk;
using bench::BuildTree;
using bench::RemoveTree;
using bench::Now;

constexpr int kRounds = 7;  // at least bench::kMinRounds

// A third of the files match the unnecessary-file patterns (".tmp"), a quarter
// of the rest the ".txt" scans.
std::wstring FileName(int i) {
  return L"file" + std::to_wstring(i) + (i % 3 == 0 ? L".tmp" : i % 4 == 1 ? L".txt" : L".dat");
}

// What the scanner adds per folder to tell a folder reached twice: one open and
// the file index. The volume serial number, which it asks only when an index
// repeats, is timed beside it to show why it is not asked for every folder.
LONG(NTAPI* gQueryInformationFile)(HANDLE, void*, void*, ULONG, int) = nullptr;

void IdentityCheck(const std::wstring& folder, size_t& folders, bool withVolume) {
  HANDLE f = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  if (withVolume) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(f, &info)) ++folders;
  } else {
    struct {
      void* status;
      ULONG_PTR information;
    } io{};
    LARGE_INTEGER index{};
    if (gQueryInformationFile && gQueryInformationFile(f, &io, &index, sizeof index, 6 /* FileInternalInformation */) >= 0)
      ++folders;
  }
  CloseHandle(f);
}

// Counts the review rows the unnecessary-file check hands on (as the main
// window would receive them), so the bench shows that the scan found its matches.
class CountingLink final : public IMainLink {
 public:
  size_t rows = 0;
  void SetStatus(const std::wstring&) override {}
  void stopOperation(const std::wstring&) override {}
  void AddReviewRow(const ReviewRow&) override { ++rows; }
  void ReleaseReviewWindow() override {}
};

struct Timing {
  double min = 1e30;
  std::vector<double> all;
  void Add(double t) {
    all.push_back(t);
    min = std::min(min, t);
  }
};

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"sweepora_bench_scan\\";
  gQueryInformationFile = reinterpret_cast<decltype(gQueryInformationFile)>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile"));
  RemoveTree(root);

  double t0 = Now();
  int made = BuildTree(root, &FileName);
  std::printf("tree: %d files in %d folders, built in %.2f s\n", made, bench::kTopFolders * (1 + bench::kSubFolders), Now() - t0);

  // The unnecessary-files scan uses the shipped default patterns.
  {
    std::wstring prog = root.substr(0, root.size() - 1) + L"_prog";
    CreateDirectoryW(prog.c_str(), nullptr);
    SetAppPathForTest(prog);
    const char* lines[] = {"1\x01*.tmp\x01", "1\x01*.temp\x01", "1\x01~*.*\x01", "1\x01*.~*\x01",
                           "1\x01*.$$$\x01", "1\x01*.---\x01", "1\x01file????.chk\x01", "1\x01*.gid\x01",
                           "1\x01*.fts\x01", "1\x01*.ftg\x01", "1\x01*.dmp\x01"};
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\r\n";
    HANDLE h = CreateFileW((prog + L"\\DefUNFI.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD w = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &w, nullptr);
    CloseHandle(h);
    LoadUnnecessaryPatterns();
    LoadSearchOptions();
  }
  std::vector<std::wstring> folders;
  std::function<void(const std::wstring&)> collect = [&](const std::wstring& f) {
    folders.push_back(f);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((f + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
      std::wstring n = fd.cFileName;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && n != L"." && n != L"..") collect(f + n + L"\\");
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  };
  collect(root);

  struct Variant {
    const char* label;
    std::function<size_t()> run;
    Timing timing;
  };
  std::vector<std::wstring> own;
  CountingLink link;
  SetMainLink(&link);
  std::vector<Variant> variants = {
      {"bare FindFirstFileExW walk", [&] {
         size_t files = 0;
         BareWalk(root, files);
         return files;
       }},
      {"ScanFolder mode 0, *.*", [&] {
         ClearFoundLists();
         ScanFolder(root, L"*.*", 0);
         return State().found.FoundFiles.size();
       }},
      {"ScanFolder mode 4, *.*", [&] {
         ClearFoundLists();
         ScanFolder(root, L"*.*", 4);
         return State().found.FoundFiles.size();
       }},
      {"ScanFolder mode 1 (unnecessary), default patterns", [&] {
         ClearFoundLists();
         link.rows = 0;
         ScanFolder(root, L"*.*", 1);
         return link.rows;
       }},
      {"ScanFolder mode 0, *.txt (two listings)", [&] {
         ClearFoundLists();
         ScanFolder(root, L"*.txt", 0);
         return State().found.FoundFiles.size();
       }},
      {"own-list walk, *.*", [&] {
         own.clear();
         ScanFolderOwnList(root, L"*.*", own);
         return own.size();
       }},
      {"per-folder identity: open + file index", [&] {
         size_t n = 0;
         for (const auto& f : folders) IdentityCheck(f, n, false);
         return n;
       }},
      {"(not per folder: open + volume serial)", [&] {
         size_t n = 0;
         for (const auto& f : folders) IdentityCheck(f, n, true);
         return n;
       }},
  };

  for (auto& v : variants) v.run();  // warm the caches once
  // What each variant must find every round: the bare walk every file made,
  // the unnecessary-files scan every third one (".tmp"); the others what they
  // found the first time.
  std::vector<size_t> expected(variants.size(), 0);
  expected[0] = static_cast<size_t>(made);
  expected[3] = static_cast<size_t>((made + 2) / 3);
  bool faults = false;
  std::vector<std::vector<double>> ratios(variants.size());
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double> t(variants.size());
    for (size_t k = 0; k < variants.size(); ++k) {  // the order turns each round
      const size_t i = static_cast<size_t>(bench::Rotated(round, static_cast<int>(k), static_cast<int>(variants.size())));
      auto& v = variants[i];
      double start = Now();
      size_t n = v.run();
      t[i] = Now() - start;
      v.timing.Add(t[i]);
      if (round == 0) std::printf("  %-42s found %zu\n", v.label, n);
      if (round == 0 && !expected[i]) expected[i] = n;
      if (n != expected[i] || n == 0) {
        std::printf("  round %d: %s found %zu, not %zu\n", round, v.label, n, expected[i]);
        faults = true;
      }
    }
    for (size_t i = 0; i < variants.size(); ++i) ratios[i].push_back(t[i] / t[0]);
  }

  std::printf("\ntimes: median [min - max] over %d rounds; ratios to the bare walk of the same round\n", kRounds);
  for (size_t i = 0; i < variants.size(); ++i) {
    std::printf("  %-42s %s s\n", variants[i].label, bench::Spread(variants[i].timing.all, "%.4f").c_str());
    if (i) bench::PrintRatios("", ratios[i], i == 1 ? 1.3 : i == 3 ? 1.5 : 0);
  }
  if (faults) std::printf("SOME RUNS DID NOT FIND WHAT THEY SHOULD: the figures do not count\n");

  SetMainLink(nullptr);
  ClearFoundLists();
  own.clear();
  t0 = Now();
  RemoveTree(root);
  std::printf("tree removed in %.2f s\n", Now() - t0);
  return 0;
}
