// The options window's two long lists: the Cookies tab listing 5,000, 10,000
// and 20,000 cookie files (walk, file data, rows, sort), and the Unnecessary
// files tab loading 1,250, 2,500 and 5,000 patterns (read, duplicate check,
// checked rows). Each is measured against the bare platform work on the same
// data in the same process: a FindFirstFileExW walk with rows put straight into
// a plain report list view, and a plain ReadFile of the list file with rows put
// straight into a list view with check boxes. Paired rounds, the order rotated
// each round; prints the medians per row (flat figures mean linear growth) and
// each round's ratio with the median, min and max; a fill that did not give
// every row is reported. Asserts nothing.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "common/AppEnv.h"
#include "common/TextFile.h"
#include "options/FrmOptions.h"
#include "options/UnnecessaryTypes.h"

namespace {
using bench::Median;

constexpr int kRounds = bench::kMinRounds;
constexpr wchar_t kBenchKey[] = L"Software\\SweeporaBench\\HKCU";

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A plain report list view of the bare runs, made once and emptied each time.
HWND BareList(HWND parent, bool checkBoxes) {
  HWND h = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 600, 400, parent, nullptr,
                           nullptr, nullptr);
  if (checkBoxes) SendMessageW(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  for (int c = 0; c < 4; ++c) {
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH;
    col.cx = 100;
    SendMessageW(h, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }
  return h;
}

int BareRow(HWND list, const std::vector<std::wstring>& texts) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<wchar_t*>(texts[0].c_str());
  int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  for (size_t c = 1; c < texts.size(); ++c) {
    LVITEMW sub{};
    sub.iSubItem = static_cast<int>(c);
    sub.pszText = const_cast<wchar_t*>(texts[c].c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
  }
  return row;
}

void BareWalk(const std::wstring& folder, HWND list) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    SYSTEMTIME st{};
    FileTimeToSystemTime(&d.ftLastWriteTime, &st);
    BareRow(list, {d.cFileName, std::to_wstring(d.nFileSizeLow), std::to_wstring(st.wYear), folder});
  } while (FindNextFileW(h, &d));
  FindClose(h);
}

void BarePatterns(const std::wstring& path, HWND list) {
  std::vector<std::wstring> lines;
  ReadAnsiLines(path, lines);
  for (const auto& line : lines) {
    size_t a = line.find(L'\x01'), b = line.find(L'\x01', a + 1);
    int row = BareRow(list, {line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    LVITEMW st{};
    st.stateMask = LVIS_STATEIMAGEMASK;
    st.state = INDEXTOSTATEIMAGEMASK(line[0] == L'1' ? 2 : 1);
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&st));
  }
}

void MakeCookies(const std::wstring& folder, int count) {
  CreateDirectoryW(folder.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    std::wstring name = folder + L"user@site" + std::to_wstring((i * 7919) % count) + L".txt";
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, "cookie", 6, &written, nullptr);
    CloseHandle(h);
  }
}

void RemoveCookies(const std::wstring& folder) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((folder + L"*.txt").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do DeleteFileW((folder + d.cFileName).c_str());
    while (FindNextFileW(h, &d));
    FindClose(h);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

int main() {
  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&icc);
  const std::wstring root = L"C:\\swbench_options\\";
  CreateDirectoryW(root.c_str(), nullptr);
  SetAppPathForTest(root.substr(0, root.size() - 1));
  // The cookie folder is read from the shell folders: point HKEY_CURRENT_USER at a key of our own.
  HKEY sandbox = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kBenchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sandbox, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, sandbox);
  const std::wstring cookies = root + L"Cookies\\";
  HKEY shell = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &shell, nullptr);
  RegSetValueExW(shell, L"Cookies", 0, REG_SZ, reinterpret_cast<const BYTE*>(cookies.c_str()),
                 static_cast<DWORD>((cookies.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(shell);

  FrmOptions options;
  options.Load();
  // The bare lists sit on a hidden window of their own, as ours sit on the hidden options window.
  HWND bareParent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                    nullptr);
  HWND bareCookies = BareList(bareParent, false);
  HWND barePatterns = BareList(bareParent, true);

  std::printf("Cookies tab (walk, file data, rows, sort)\n%7s %14s %14s %8s\n", "files", "ours us/row", "bare us/row",
              "ratio");
  for (int count : {5000, 10000, 20000}) {
    MakeCookies(cookies, count);
    std::vector<double> ours, bare, ratio;
    bool faults = false;
    for (int round = 0; round < kRounds; ++round) {
      double o = 0, b = 0;
      for (int turn = 0; turn < 2; ++turn) {
        if (bench::Rotated(round, turn, 2) == 0) {
          // Both sides start from an empty list: the bare one is emptied outside its timing too.
          options.lstvCurrentCookies.ListItems.Clear();
          auto t = std::chrono::steady_clock::now();
          options.LoadCookieLists();
          o = Seconds(t);
          if (options.lstvCurrentCookies.ListItems.Count() != count) faults = true;
        } else {
          SendMessageW(bareCookies, LVM_DELETEALLITEMS, 0, 0);
          auto t = std::chrono::steady_clock::now();
          SendMessageW(bareCookies, WM_SETREDRAW, FALSE, 0);
          BareWalk(cookies, bareCookies);
          SendMessageW(bareCookies, WM_SETREDRAW, TRUE, 0);
          b = Seconds(t);
          if (SendMessageW(bareCookies, LVM_GETITEMCOUNT, 0, 0) != count) faults = true;
        }
      }
      ours.push_back(o * 1e6 / count);
      bare.push_back(b * 1e6 / count);
      ratio.push_back(o / b);
    }
    std::printf("%7d %14.2f %14.2f %8.2f   (rows %d)\n", count, Median(ours), Median(bare), Median(ratio),
                options.lstvCurrentCookies.ListItems.Count());
    bench::PrintRatios("per round:", ratio, count == 20000 ? 1.3 : 0);
    if (faults) std::printf("  A FILL DID NOT GIVE %d ROWS: the figures do not count\n", count);
    std::fflush(stdout);
    RemoveCookies(cookies);
  }

  std::printf("Unnecessary files tab (read, duplicate check, checked rows)\n%7s %14s %14s %8s\n", "types",
              "ours us/row", "bare us/row", "ratio");
  for (int count : {1250, 2500, 5000}) {
    std::wstring text;
    for (int i = 0; i < count; ++i)
      text += std::wstring(i % 3 ? L"1" : L"0") + L"\x01*." + std::to_wstring(i) + L"x\x01Type " + std::to_wstring(i) +
              L"\r\n";
    WriteAnsiFile(AppFile(L"UNFI.txt"), text);
    std::vector<double> ours, bare, ratio;
    bool faults = false;
    for (int round = 0; round < kRounds; ++round) {
      double o = 0, b = 0;
      for (int turn = 0; turn < 2; ++turn) {
        if (bench::Rotated(round, turn, 2) == 0) {
          options.lstvUnnecessaryFiles.ListItems.Clear();  // emptied outside the timing, as the bare list is
          auto t = std::chrono::steady_clock::now();
          options.UnnecessaryToControls(LoadUnnecessaryFileTypes());
          o = Seconds(t);
          if (options.lstvUnnecessaryFiles.ListItems.Count() != count) faults = true;
        } else {
          SendMessageW(barePatterns, LVM_DELETEALLITEMS, 0, 0);
          auto t = std::chrono::steady_clock::now();
          SendMessageW(barePatterns, WM_SETREDRAW, FALSE, 0);
          BarePatterns(AppFile(L"UNFI.txt"), barePatterns);
          SendMessageW(barePatterns, WM_SETREDRAW, TRUE, 0);
          b = Seconds(t);
          if (SendMessageW(barePatterns, LVM_GETITEMCOUNT, 0, 0) != count) faults = true;
        }
      }
      ours.push_back(o * 1e6 / count);
      bare.push_back(b * 1e6 / count);
      ratio.push_back(o / b);
    }
    std::printf("%7d %14.2f %14.2f %8.2f   (rows %d)\n", count, Median(ours), Median(bare), Median(ratio),
                options.lstvUnnecessaryFiles.ListItems.Count());
    bench::PrintRatios("per round:", ratio);
    if (faults) std::printf("  A FILL DID NOT GIVE %d ROWS: the figures do not count\n", count);
    std::fflush(stdout);
  }
  DeleteFileW(AppFile(L"UNFI.txt").c_str());
  options.Discard();
  DestroyWindow(bareParent);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegCloseKey(sandbox);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SweeporaBench");
  RemoveDirectoryW(root.c_str());
  CoUninitialize();
  return 0;
}
