// The URL-cache viewer with many entries: lists the cache with Refresh and
// removes every row with "Delete all", against a bare loop that lists the cache
// with FindFirstUrlCacheEntryW/FindNextUrlCacheEntryW and deletes each entry
// with DeleteUrlCacheEntryW. Each round fills the cache with the same number
// of entries before each side; the two sides alternate which goes first.
// Prints per entry counts the medians of each side and of their ratio, for
// 5,000, 10,000 and 20,000 entries unless given (flat figures mean linear
// growth); "(listing)" is the listing alone of each side. BENCH_ROUNDS sets the
// number of rounds (5). Asserts nothing.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ietools/FrmIECache.h"

namespace {
using bench::Median;

int kRounds = 5;
const std::wstring kPrefix = L"http://bench.sweepora.test/";

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool IsBenchEntry(const wchar_t* url) { return url && std::wstring(url).rfind(kPrefix, 0) == 0; }

// Adds `count` entries without local files; returns how many went in.
int Fill(int count) {
  FILETIME none{};
  int added = 0;
  for (int i = 0; i < count; ++i) {
    const std::wstring url = kPrefix + std::to_wstring(i) + L".html";
    added += CommitUrlCacheEntryW(url.c_str(), nullptr, none, none, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr,
                                  nullptr) != FALSE;
  }
  return added;
}

double gBareListSeconds = 0;
// The bare platform work: list every entry, then delete those of the bench.
int BareListAndDelete() {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::wstring> urls;
  std::vector<ULONGLONG> buffer(4096 / 8);
  DWORD size = static_cast<DWORD>(buffer.size() * 8);
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  HANDLE find = FindFirstUrlCacheEntryW(nullptr, entry, &size);
  if (find) {
    do {
      if (entry->lpszSourceUrlName) urls.emplace_back(entry->lpszSourceUrlName);
      size = static_cast<DWORD>(buffer.size() * 8);
    } while (FindNextUrlCacheEntryW(find, entry, &size));
    FindCloseUrlCache(find);
  }
  gBareListSeconds = Seconds(start);
  int deleted = 0;
  for (const std::wstring& url : urls)
    if (IsBenchEntry(url.c_str())) deleted += DeleteUrlCacheEntryW(url.c_str()) != FALSE;
  return deleted;
}

// The viewer: Refresh lists the cache; only the bench's rows are kept (the
// cache may hold entries of its own), then "Delete all".
double gListSeconds = 0;
int ViewerListAndDelete(FrmIECache& viewer) {
  auto start = std::chrono::steady_clock::now();
  viewer.cmdRefresh_Click();
  gListSeconds = Seconds(start);
  ui::ListView& list = viewer.lstvCache;
  for (int i = list.ListItems.Count() - 1; i >= 0; --i)
    if (!IsBenchEntry(list.Text(i).c_str())) list.ListItems.Remove(i);
  const int listed = list.ListItems.Count();
  viewer.cmdClear_Click();
  return listed - list.ListItems.Count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {5000, 10000, 20000};
  if (const char* rounds = std::getenv("BENCH_ROUNDS")) kRounds = std::max(bench::kMinRounds, std::atoi(rounds));
  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  BareListAndDelete();  // leftovers of an interrupted run
  FrmIECache& viewer = frmIECache();
  viewer.Show();

  std::printf("%8s %12s %12s %12s %12s %8s   %s\n", "entries", "viewer us/e", "(listing)", "bare us/e",
              "(listing)", "ratio", "(median of rounds)");
  for (int count : counts) {
    if (count <= 0) continue;
    std::vector<double> ours, bare, ratio, listing, bareListing;
    int oursDeleted = 0, bareDeleted = 0, filled = 0;
    bool faults = false;
    for (int round = 0; round < kRounds; ++round) {
      double t[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        const bool viewerTurn = (round + k) % 2 == 0;
        filled = Fill(count);
        auto start = std::chrono::steady_clock::now();
        if (viewerTurn)
          oursDeleted = ViewerListAndDelete(viewer);
        else
          bareDeleted = BareListAndDelete();
        t[viewerTurn ? 0 : 1] = Seconds(start);
        // Each side must take every entry the fill made.
        if ((viewerTurn ? oursDeleted : bareDeleted) != filled || filled < count) faults = true;
      }
      ours.push_back(t[0] * 1e6 / count);
      listing.push_back(gListSeconds * 1e6 / count);
      bareListing.push_back(gBareListSeconds * 1e6 / count);
      bare.push_back(t[1] * 1e6 / count);
      ratio.push_back(t[0] / t[1]);
    }
    std::printf("%8d %12.1f %12.1f %12.1f %12.1f %8.2f   (filled %d, viewer deleted %d, bare deleted %d)\n", count,
                Median(ours), Median(listing), Median(bare), Median(bareListing), Median(ratio), filled, oursDeleted,
                bareDeleted);
    bench::PrintRatios("viewer / bare:", ratio);
    if (faults) std::printf("  A RUN DID NOT TAKE EVERY ENTRY: the figures do not count\n");
    std::fflush(stdout);
  }
  ui::FormInstance<FrmIECache>::Release();
  CoUninitialize();
  return 0;
}
