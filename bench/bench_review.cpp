// The review window with many rows: fills it through the scanner's row call and
// removes every row with "Delete all", against a bare DeleteFileW loop and a
// plain loop of the program's own removal (RemoveFile with what the scan saw)
// over as many files, in the same process. For each row count, paired rounds
// with the order of the three turned each round; every variant gets a fresh
// folder made and walked outside the timing. Prints medians of the time per
// row (flat figures mean linear growth) and of the per-round ratios.
// Asserts nothing.
//
//   bench_review.exe [rows ...]      (default 5000 10000 20000; 5 rounds each)
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "app/FrmDeletetion.h"
#include "common/AppEnv.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"

namespace {
using bench::Now;
using bench::Median;

constexpr int kRounds = 5;

void MakeFiles(const std::wstring& dir, int count) {
  CreateDirectoryW(dir.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    HANDLE h = CreateFileW((dir + L"f" + std::to_wstring(i) + L".tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, "data", 4, &written, nullptr);
    CloseHandle(h);
  }
}

// Rows as the unnecessary-file check makes them, with what the walk saw.
std::vector<ReviewRow> ScanRows(const std::wstring& dir) {
  std::vector<ReviewRow> rows;
  files::WalkTree(dir, [&](const files::Listed& e) {
    ReviewRow row{std::wstring(e.name), L"4", L"1/2/2024 3:04:05 PM", L"A", dir, L"TMP", L"Unnecessary Files"};
    row.Seen = e.seen;
    rows.push_back(std::move(row));
    return files::Visit::Continue;
  });
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {5000, 10000, 20000};
  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  const std::wstring root = L"C:\\swbench_review\\";
  CreateDirectoryW(root.c_str(), nullptr);
  SetAppPathForTest(root.substr(0, root.size() - 1));
  State().removal.DeleteMethod = 1;

  std::printf("%7s %12s %12s %12s %12s %10s %10s\n", "rows", "fill us/row", "delete us/r", "remove us/f",
              "bare us/f", "del/bare", "del/remove");
  for (int count : counts) {
    if (count <= 0) continue;
    std::vector<double> fill, del, remove, bare, delBare, delRemove;
    int listed = 0, left = 0;
    long long removedByWindow = 0;
    bool faults = false;
    for (int round = 0; round < kRounds; ++round) {
      double t[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k) {  // the order turns each round
        const int v = (k + round) % 3;
        const std::wstring dir = root + L"v" + std::to_wstring(v) + L"\\";
        MakeFiles(dir, count);
        std::vector<ReviewRow> rows = ScanRows(dir);
        if (v == 0) {
          std::vector<std::wstring> paths;
          for (const auto& r : rows) paths.push_back(r.Path + r.Name);
          const double start = Now();
          for (const auto& p : paths) DeleteFileW(p.c_str());
          t[0] = Now() - start;
        } else if (v == 1) {
          std::vector<std::wstring> paths;
          for (const auto& r : rows) paths.push_back(r.Path + r.Name);
          const double start = Now();
          for (size_t i = 0; i < paths.size(); ++i) RemoveFile(paths[i], &rows[i].Seen, true);
          t[1] = Now() - start;
        } else {
          ReviewDiscard();
          double start = Now();
          for (const auto& r : rows) ReviewAddRow(r);
          fill.push_back((Now() - start) * 1e6 / count);
          listed = ReviewRowCount();
          start = Now();
          frmDeletetion().mnuDeleteAll_Click();
          t[2] = Now() - start;
          left = ReviewRowCount();
          removedByWindow = frmDeletetion().DeletedCount;
          ReviewDiscard();
        }
        // An empty folder is the proof that every file went.
        if (!RemoveDirectoryW(dir.c_str())) faults = true;
      }
      if (listed != count || removedByWindow != count || left != 0) faults = true;
      bare.push_back(t[0] * 1e6 / count);
      remove.push_back(t[1] * 1e6 / count);
      del.push_back(t[2] * 1e6 / count);
      delBare.push_back(t[2] / t[0]);
      delRemove.push_back(t[2] / t[1]);
    }
    std::printf("%7d %12.2f %12.2f %12.2f %12.2f %10.2f %10.2f   (listed %d, removed %lld, rows left %d)\n", count,
                Median(fill), Median(del), Median(remove), Median(bare), Median(delBare), Median(delRemove), listed,
                removedByWindow, left);
    bench::PrintRatios("window delete / bare delete:", delBare);
    bench::PrintRatios("window delete / RemoveFile loop:", delRemove);
    if (faults) std::printf("  A RUN LEFT FILES OR ROWS: the figures do not count\n");
    std::fflush(stdout);
  }
  std::printf("(medians of %d rounds; ratios are medians of the per-round ratios)\n", kRounds);
  RemoveDirectoryW(root.c_str());
  CoUninitialize();
  return 0;
}
