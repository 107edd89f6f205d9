// The review window with many rows, from a drive scan's first row to the first
// paint of the shown list: how long that takes, and the longest time the
// program's thread goes without answering a message meanwhile. A second thread
// sends WM_NULL to a window of the program's thread every 2 ms
// (SendMessageTimeoutW) and notes when each send began and was answered; the
// longest wait within a stretch of time is the longest part of one send that
// falls inside it.
//
// Three variants in each round, over the same files (made once per row count,
// outside the timing):
//   ours   the rows added as the scanner adds them (with the scanner's yield
//          after each file), then what the drive scan does before it shows the
//          window (ReviewPrepareToShow), then the window shown and painted;
//   eager  the same rows, then every row's shell icon asked for and every row
//          ticked at once before showing, as the window did before it asked for
//          icons as rows are drawn and ticked in batches with yields (run up to
//          kEagerRows rows only: at 2 ms per icon, 50,000 rows take minutes a round);
//   bare   a bare report list view with check boxes: the same rows inserted with
//          their texts, drawing off, then shown and painted, without a yield.
// "after" is the time from the last row to the first paint (what the user waits
// for once the scan has ended; for bare, its whole fill); "total" includes the
// rows. The longest wait is given for the rows (while the scan would add them)
// and for "after". Paired rounds, the order turned each round; medians, and the
// per-round ratios ours / bare. Asserts nothing.
//
//   bench_review_answer.exe [rows ...]      (default 10000 50000; 5 rounds each)
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "app/FrmDeletetion.h"
#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "ui/UiHost.h"

namespace {
using bench::Median;
using bench::Now;

constexpr int kRounds = bench::kMinRounds;
constexpr int kFilesPerFolder = 1000;
constexpr int kEagerRows = 20000;
const wchar_t* const kColumns[] = {L"Name", L"Bytes", L"Date/Time", L"Attribute", L"Path", L"File Type", L"Category"};
// A temp folder's mix: mostly .tmp, some others.
const wchar_t* const kExtensions[] = {L".tmp", L".log", L".tmp", L".bak", L".tmp", L".old", L".chk", L".tmp"};

// Sends WM_NULL to `target` every 2 ms from its own thread and notes when each
// send began and when it was answered.
class AnswerWatch {
 public:
  explicit AnswerWatch(HWND target) : target_(target), thread_([this] { Run(); }) {}
  ~AnswerWatch() {
    quit_ = true;
    thread_.join();
  }
  // The longest part of one wait for an answer that falls between `from` and
  // `to`. Lets a send still waiting be answered first.
  double LongestWithin(double from, double to) {
    const double until = Now() + 0.03;
    while (Now() < until) {
      ui::PumpPendingMessages();
      Sleep(1);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    double longest = 0;
    for (const auto& [begun, answered] : sends_)
      longest = std::max(longest, std::min(answered, to) - std::max(begun, from));
    return longest;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    sends_.clear();
  }

 private:
  void Run() {
    while (!quit_) {
      const double begun = Now();
      DWORD_PTR result = 0;
      SendMessageTimeoutW(target_, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &result);
      const double answered = Now();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        sends_.push_back({begun, answered});
      }
      Sleep(2);
    }
  }
  HWND target_;
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::vector<std::pair<double, double>> sends_;
  std::thread thread_;
};

std::vector<ReviewRow> MakeFiles(const std::wstring& root, int count) {
  std::vector<ReviewRow> rows;
  CreateDirectoryW(root.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    const std::wstring dir = root + L"d" + std::to_wstring(i / kFilesPerFolder) + L"\\";
    if (i % kFilesPerFolder == 0) CreateDirectoryW(dir.c_str(), nullptr);
    const wchar_t* ext = kExtensions[i % (sizeof kExtensions / sizeof kExtensions[0])];
    const std::wstring name = L"~df" + std::to_wstring(i) + ext;
    HANDLE h = CreateFileW((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    CloseHandle(h);
    std::wstring type = std::wstring(ext + 1);
    for (auto& c : type) c = static_cast<wchar_t>(towupper(c));
    rows.push_back({name, L"0", L"1/2/2024 3:04:05 PM", L"A", dir, type, L"Unnecessary Files"});
  }
  return rows;
}

void RemoveFiles(const std::vector<ReviewRow>& rows) {
  std::wstring lastDir;
  for (const ReviewRow& r : rows) {
    if (!lastDir.empty() && r.Path != lastDir) RemoveDirectoryW(lastDir.c_str());
    DeleteFileW((r.Path + r.Name).c_str());
    lastDir = r.Path;
  }
  if (!lastDir.empty()) RemoveDirectoryW(lastDir.c_str());
}

struct Figures {
  double total = 0, after = 0;
  double longestRows = 0, longestAfter = 0;  // longest wait for an answer in each stretch
};

// The rows as the scanner adds them: one yield per file.
void AddRowsAsTheScanDoes(const std::vector<ReviewRow>& rows) {
  for (const ReviewRow& r : rows) {
    ReviewAddRow(r);
    ui::DoEvents();
  }
}

void PaintShown(FrmDeletetion& review) {
  review.Show();
  UpdateWindow(review.hwnd());
  UpdateWindow(review.lstvDeletion.hwnd());
}

Figures Ours(const std::vector<ReviewRow>& rows, AnswerWatch& watch) {
  Figures f;
  ReviewDiscard();
  watch.Forget();
  const double start = Now();
  AddRowsAsTheScanDoes(rows);
  const double rowsIn = Now();
  if (ReviewPrepareToShow(L"Files Found: " + std::to_wstring(rows.size()))) PaintShown(frmDeletetion());
  const double painted = Now();
  f.longestRows = watch.LongestWithin(start, rowsIn);
  f.longestAfter = watch.LongestWithin(rowsIn, painted);
  f.total = painted - start;
  f.after = painted - rowsIn;
  ReviewDiscard();
  return f;
}

Figures Eager(const std::vector<ReviewRow>& rows, AnswerWatch& watch) {
  Figures f;
  ReviewDiscard();
  watch.Forget();
  const double start = Now();
  AddRowsAsTheScanDoes(rows);
  const double rowsIn = Now();
  FrmDeletetion& review = frmDeletetion();
  ui::ListView& list = review.lstvDeletion;
  review.lblTotalFiles.Caption(L"Files Found: " + std::to_wstring(rows.size()));
  SHFILEINFOW info{};
  auto system = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (system) list.SmallIcons(system);
  for (int i = 0; i < list.ListItems.Count(); ++i) {
    SHFILEINFOW fi{};
    if (system && SHGetFileInfoW(review.RowPath(i).c_str(), 0, &fi, sizeof fi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
      list.Icon(i, fi.iIcon);
  }
  list.CheckAll(true);
  review.EndHiddenFill();
  PaintShown(review);
  const double painted = Now();
  f.longestRows = watch.LongestWithin(start, rowsIn);
  f.longestAfter = watch.LongestWithin(rowsIn, painted);
  f.total = painted - start;
  f.after = painted - rowsIn;
  ReviewDiscard();
  return f;
}

Figures Bare(const std::vector<ReviewRow>& rows, AnswerWatch& watch) {
  Figures f;
  HWND frame = CreateWindowExW(0, L"STATIC", L"bare", WS_OVERLAPPEDWINDOW, 0, 0, 720, 380, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 8, 8, 700, 330,
                              frame, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  for (int c = 0; c < 7; ++c) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<wchar_t*>(kColumns[c]);
    col.cx = 100;
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }
  watch.Forget();
  const double start = Now();
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    const ReviewRow& r = rows[i];
    const std::wstring* texts[] = {&r.Name, &r.Bytes, &r.DateTime, &r.Attribute, &r.Path, &r.FileType, &r.Category};
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = static_cast<int>(i);
    it.pszText = const_cast<wchar_t*>(r.Name.c_str());
    const int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    for (int c = 1; c < 7; ++c) {
      LVITEMW sub{};
      sub.iSubItem = c;
      sub.pszText = const_cast<wchar_t*>(texts[c]->c_str());
      SendMessageW(list, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&sub));
    }
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ShowWindow(frame, SW_SHOW);
  UpdateWindow(frame);
  UpdateWindow(list);
  const double painted = Now();
  f.longestAfter = watch.LongestWithin(start, painted);
  f.total = f.after = painted - start;
  DestroyWindow(frame);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10000, 50000};
  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  const std::wstring root = L"C:\\swbench_review_answer\\";
  CreateDirectoryW(root.c_str(), nullptr);
  SetAppPathForTest(root.substr(0, root.size() - 1));
  // The window whose answers are waited for: any window of this thread answers
  // only when the thread gets to its message loop.
  HWND target = CreateWindowExW(0, L"STATIC", L"answers", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  AnswerWatch watch(target);

  std::printf("%7s %-6s %10s %11s %15s %15s   (seconds, medians of %d rounds)\n", "rows", "", "total",
              "after rows", "wait in rows", "wait after rows", kRounds);
  for (int count : counts) {
    if (count <= 0) continue;
    const std::vector<ReviewRow> rows = MakeFiles(root + L"files\\", count);
    std::vector<Figures> figures[3];
    std::vector<double> afterRatio, longestRatio, eagerAfterRatio;
    const bool eager = count <= kEagerRows;
    for (int round = 0; round < kRounds; ++round) {
      Figures f[3];
      for (int turn = 0; turn < 3; ++turn) {
        const int v = bench::Rotated(round, turn, 3);
        if (v == 1 && !eager) continue;
        f[v] = v == 0 ? Ours(rows, watch) : v == 1 ? Eager(rows, watch) : Bare(rows, watch);
        figures[v].push_back(f[v]);
      }
      afterRatio.push_back(f[0].after / f[2].after);
      longestRatio.push_back(std::max(f[0].longestRows, f[0].longestAfter) / f[2].longestAfter);
      if (eager) eagerAfterRatio.push_back(f[1].after / f[2].after);
    }
    const char* names[] = {"ours", "eager", "bare"};
    for (int v = 0; v < 3; ++v) {
      if (figures[v].empty()) continue;
      std::vector<double> total, after, longestRows, longestAfter;
      for (const Figures& f : figures[v]) {
        total.push_back(f.total);
        after.push_back(f.after);
        longestRows.push_back(f.longestRows);
        longestAfter.push_back(f.longestAfter);
      }
      std::printf("%7d %-6s %10.3f %11.3f %15.3f %15.3f\n", count, names[v], Median(total), Median(after),
                  Median(longestRows), Median(longestAfter));
    }
    bench::PrintRatios("ours / bare, rows to first paint:", afterRatio);
    bench::PrintRatios("ours / bare, longest wait (any):", longestRatio);
    if (eager) bench::PrintRatios("eager / bare, rows to first paint:", eagerAfterRatio);
    RemoveFiles(rows);
    RemoveDirectoryW((root + L"files\\").c_str());
  }
  DestroyWindow(target);
  RemoveDirectoryW(root.c_str());
  CoUninitialize();
  return 0;
}
