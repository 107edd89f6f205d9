// Removal with every check against a bare DeleteFileW loop over as many files,
// in the same process: paired rounds, the order of the variants turned each
// round, each variant on a tree of its own (folders of 250 files) made outside
// the timing, and walked there too where the variant needs what a scan saw.
// After each timed part the tree is walked again: every file must be gone.
// Prints each round's ratio to the bare loop, then per variant the median time
// per file and the median, min and max of the ratios. Asserts nothing.
//
//   bench_delete.exe [files per variant [rounds [tree]]]     (defaults 3000 and 7)
//
// `tree` (for example C:\swbench_delete\) names trees made beforehand outside
// Wine by bench/bench_delete.sh: tree\r<round>\v<variant>\d<k>\f<i>.tmp. Files
// made through Wine just before a timed part slow the deletes of both sides
// (the host is still writing them back), so the script's trees are the fair
// figure; without one the bench makes its trees itself and says so.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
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
using bench::Median;
using bench::Now;

constexpr int kFilesPerFolder = 250;

std::wstring FolderName(int k) { return L"d" + std::to_wstring(k) + L"\\"; }
std::wstring FileName(int i) { return L"f" + std::to_wstring(i) + L".tmp"; }

// Every file path of a variant's tree, in the order the folders hold them.
std::vector<std::wstring> TreePaths(const std::wstring& dir, int count) {
  std::vector<std::wstring> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(dir + FolderName(i / kFilesPerFolder) + FileName(i));
  return out;
}

void MakeTree(const std::wstring& dir, int count) {
  CreateDirectoryW(dir.c_str(), nullptr);
  for (int k = 0; k * kFilesPerFolder < count; ++k) CreateDirectoryW((dir + FolderName(k)).c_str(), nullptr);
  for (const std::wstring& p : TreePaths(dir, count)) {
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD w = 0;
    WriteFile(h, "data", 4, &w, nullptr);
    CloseHandle(h);
  }
}

// What a scan of the tree saw, in the order of TreePaths.
void Scan(const std::wstring& dir, std::vector<std::wstring>& paths, std::vector<files::Seen>& seen) {
  paths.clear();
  seen.clear();
  files::WalkTree(dir, [&](const files::Listed& e) {
    if (!e.IsFolder()) {
      paths.push_back(e.path);
      seen.push_back(e.seen);
    }
    return files::Visit::Continue;
  });
}

// Files left below `dir`.
int FilesLeft(const std::wstring& dir) {
  int left = 0;
  files::WalkTree(dir, [&](const files::Listed& e) {
    if (!e.IsFolder()) ++left;
    return files::Visit::Continue;
  });
  return left;
}

void RemoveFolders(const std::wstring& dir, int count) {
  for (int k = 0; k * kFilesPerFolder < count; ++k) RemoveDirectoryW((dir + FolderName(k)).c_str());
  RemoveDirectoryW(dir.c_str());
}

struct Variant {
  const char* label;
  // Makes what the timed part needs (outside the timing), then returns the timed part.
  std::function<std::function<void()>(const std::wstring& dir, int count)> prepare;
  std::vector<double> perFile;
  std::vector<double> ratio;
  int notGone = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(kFilesPerFolder, std::atoi(argv[1])) : 3000;
  const int rounds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 7;
  std::wstring premade;
  if (argc > 3) {
    for (const char* p = argv[3]; *p; ++p) premade.push_back(static_cast<unsigned char>(*p));
    if (!premade.empty() && premade.back() != L'\\') premade.push_back(L'\\');
  }
  CoInitialize(nullptr);
  const std::wstring root = premade.empty() ? L"C:\\swbench_delete\\" : premade;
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
         paths = TreePaths(dir, n);
         return [&] {
           for (const auto& p : paths) DeleteFileW(p.c_str());
         };
       }},
      {"RemoveFile, scan's record (identity)",
       [&](const std::wstring& dir, int) -> std::function<void()> {
         Scan(dir, paths, seen);
         return [&] {
           for (size_t i = 0; i < paths.size(); ++i) RemoveFile(paths[i], &seen[i]);
         };
       }},
      {"RemoveFile, review row (size and time too)",
       [&](const std::wstring& dir, int) -> std::function<void()> {
         Scan(dir, paths, seen);
         return [&] {
           for (size_t i = 0; i < paths.size(); ++i) RemoveFile(paths[i], &seen[i], true);
         };
       }},
      {"deleteFiles (found list of a scan)",
       [&](const std::wstring& dir, int) -> std::function<void()> {
         Scan(dir, paths, seen);
         State().found.FoundFiles = paths;
         State().found.FoundSeen = seen;
         State().run.TotalFilesDeleted = 0;
         return [&] {
           main.deleteFiles();
           counted = State().run.TotalFilesDeleted;
         };
       }},
      {"RemoveFile, no record (name checks only)",
       [&](const std::wstring& dir, int n) -> std::function<void()> {
         paths = TreePaths(dir, n);
         return [&] {
           for (const auto& p : paths) RemoveFile(p);
         };
       }},
      // Not our code: the platform calls a removal by handle with a link check
      // cannot do without (open, one attribute query, final path, delete,
      // close), to show where the floor of such a removal lies.
      {"bare handle delete with final path (floor)",
       [&](const std::wstring& dir, int n) -> std::function<void()> {
         paths = TreePaths(dir, n);
         for (auto& p : paths) p = L"\\\\?\\" + p;
         return [&] {
           std::wstring finalPath(1024, L'\0');
           for (const auto& p : paths) {
             HANDLE h = CreateFileW(p.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
             FILE_STANDARD_INFO standard{};
             GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
             GetFinalPathNameByHandleW(h, finalPath.data(), static_cast<DWORD>(finalPath.size()), VOLUME_NAME_DOS);
             FILE_DISPOSITION_INFO disposition{TRUE};
             SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
             CloseHandle(h);
           }
         };
       }},
      // The same without the final path: the difference is what the link check costs.
      {"bare handle delete, no final path",
       [&](const std::wstring& dir, int n) -> std::function<void()> {
         paths = TreePaths(dir, n);
         for (auto& p : paths) p = L"\\\\?\\" + p;
         return [&] {
           for (const auto& p : paths) {
             HANDLE h = CreateFileW(p.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
             FILE_STANDARD_INFO standard{};
             GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
             FILE_DISPOSITION_INFO disposition{TRUE};
             SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
             CloseHandle(h);
           }
         };
       }},
  };

  std::printf("%d files per variant and round in folders of %d, %d rounds, trees made %s\n", count, kFilesPerFolder,
              rounds, premade.empty() ? "through Wine (outside the timing)" : "outside Wine beforehand");
  std::printf("\nround");
  for (size_t v = 1; v < variants.size(); ++v) std::printf("  ratio v%zu", v);
  std::printf("   (v0 = bare loop)\n");
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> took(variants.size());
    for (size_t k = 0; k < variants.size(); ++k) {  // the order turns each round
      const size_t v = (k + static_cast<size_t>(round)) % variants.size();
      const std::wstring dir = premade.empty()
                                   ? root + L"v" + std::to_wstring(v) + L"\\"
                                   : root + L"r" + std::to_wstring(round) + L"\\v" + std::to_wstring(v) + L"\\";
      if (premade.empty()) MakeTree(dir, count);
      // A tree that is not all there (a bench run twice on the script's trees)
      // would time nothing: say so.
      const int there = FilesLeft(dir);
      if (there != count)
        std::printf("  round %d, %s: only %d of %d files there before the run\n", round, variants[v].label, there,
                    count);
      std::function<void()> timed = variants[v].prepare(dir, count);
      const double t = Now();
      timed();
      took[v] = Now() - t;
      const int left = FilesLeft(dir);
      if (left != 0) {
        variants[v].notGone += left;
        std::printf("  round %d, %s: %d file(s) NOT removed\n", round, variants[v].label, left);
      }
      RemoveFolders(dir, count);
    }
    std::printf("%5d", round);
    for (size_t v = 0; v < variants.size(); ++v) {
      variants[v].perFile.push_back(took[v] * 1e6 / count);
      variants[v].ratio.push_back(took[v] / took[0]);
      if (v > 0) std::printf("  %8.2f", took[v] / took[0]);
    }
    std::printf("\n");
  }
  std::printf("\n%-4s %-44s %12s %8s %8s %8s %10s\n", "", "variant", "us per file", "median", "min", "max",
              "not gone");
  for (size_t v = 0; v < variants.size(); ++v) {
    const Variant& x = variants[v];
    std::printf("v%-3zu %-44s %12.1f %8.2f %8.2f %8.2f %10d\n", v, x.label, Median(x.perFile), Median(x.ratio),
                *std::min_element(x.ratio.begin(), x.ratio.end()), *std::max_element(x.ratio.begin(), x.ratio.end()),
                x.notGone);
  }
  std::printf("(ratio: our time over the bare loop's in the same round; budget 1.5)\n");
  std::printf("files counted by deleteFiles in its last round: %d of %d\n", counted, count);
  for (int round = 0; round < rounds && !premade.empty(); ++round)
    RemoveDirectoryW((root + L"r" + std::to_wstring(round)).c_str());
  RemoveDirectoryW(root.c_str());
  ui::FormInstance<FrmMain>::Release();
  return 0;
}
