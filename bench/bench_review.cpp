// The review window with many rows: fills it through the scanner's row call and
// removes every row with "Delete all", for 10,000, 20,000 and 50,000 files.
// Prints the time per row of each step (flat figures mean linear growth), and
// beside them the time per file of a plain loop of the program's own removal
// (length, then RemoveFile) and of a bare DeleteFileW loop over as many files
// in the same process, with the ratio of "Delete all" to the removal loop (the
// window's own share). Asserts nothing.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/FrmDeletetion.h"
#include "common/AppEnv.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::wstring FileName(int i) { return L"f" + std::to_wstring(i) + L".tmp"; }

void MakeFiles(const std::wstring& dir, int count) {
  CreateDirectoryW(dir.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    HANDLE h = CreateFileW((dir + FileName(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, "data", 4, &written, nullptr);
    CloseHandle(h);
  }
}

// A row as the unnecessary-file check makes it.
ReviewRow RowFor(const std::wstring& dir, int i) {
  return {FileName(i), L"4", L"1/2/2024 3:04:05 PM", L"A", dir, L"TMP", L"Unnecessary Files"};
}

}  // namespace

int main(int argc, char** argv) {
  // The row counts to measure; 10,000, 20,000 and 50,000 unless given.
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10000, 20000, 50000};
  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  const std::wstring root = L"C:\\swbench_review\\";
  CreateDirectoryW(root.c_str(), nullptr);
  SetAppPathForTest(root.substr(0, root.size() - 1));
  State().removal.DeleteMethod = 1;

  std::printf("%7s %12s %12s %12s %12s %8s\n", "rows", "fill us/row", "delete us/row", "remove us/f",
              "bare us/f", "ratio");
  for (int count : counts) {
    if (count <= 0) continue;
    const std::wstring bareDir = root + L"bare\\";
    MakeFiles(bareDir, count);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) DeleteFileW((bareDir + FileName(i)).c_str());
    const double bare = Seconds(t0);
    RemoveDirectoryW(bareDir.c_str());

    const std::wstring loopDir = root + L"loop\\";
    MakeFiles(loopDir, count);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      const std::wstring path = loopDir + FileName(i);
      if (FileLength(path) >= 0) RemoveFile(path);
    }
    const double loop = Seconds(t1);
    RemoveDirectoryW(loopDir.c_str());

    const std::wstring dir = root + L"rows\\";
    MakeFiles(dir, count);
    ReviewDiscard();
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) ReviewAddRow(RowFor(dir, i));
    const double fill = Seconds(t2);
    const int listed = ReviewRowCount();

    auto t3 = std::chrono::steady_clock::now();
    frmDeletetion().mnuDeleteAll_Click();
    const double del = Seconds(t3);
    const int left = ReviewRowCount();
    const long long removed = frmDeletetion().DeletedCount;
    ReviewDiscard();
    RemoveDirectoryW(dir.c_str());

    std::printf("%7d %12.2f %12.2f %12.2f %12.2f %8.2f   (listed %d, removed %lld, rows left %d)\n", count,
                fill * 1e6 / count, del * 1e6 / count, loop * 1e6 / count, bare * 1e6 / count, del / loop, listed,
                removed, left);
    std::fflush(stdout);
  }
  RemoveDirectoryW(root.c_str());
  CoUninitialize();
  return 0;
}
