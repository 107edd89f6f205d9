// The file and path reference scan over a sandbox hive: 100,000 string values
// (unless a count is given) in keys of 100 values, a third naming missing
// files, a third naming files that exist and a third plain text. HKCU and HKLM
// are redirected onto keys of the bench's own for the whole run.
//
// Compares, in paired rounds in one process with the order rotated:
//   bare    a RegEnumKeyExW / RegEnumValueW walk with one GetFileAttributesW
//           per value that starts like a path;
//   walk    the scanner's own walk (the references it would list);
//   window  the scanner window's whole scan: walk, status line, yields, rows
//           and the final sort.
// Each kind must find the same every round. Prints each round's ratio to the
// bare walk with the median, min and max. Asserts nothing.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "common/AppEnv.h"
#include "regtools/FrmInvalidFile.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

const std::wstring kDir = L"C:\\swbench_refs\\";
constexpr int kPerKey = 100;

void MakeHive(HKEY root, int values) {
  CreateDirectoryW(kDir.c_str(), nullptr);
  CreateDirectoryW((kDir + L"here").c_str(), nullptr);
  for (int i = 0; i < kPerKey; ++i) {
    HANDLE h = CreateFileW((kDir + L"here\\f" + std::to_wstring(i) + L".txt").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(h);
  }
  for (int k = 0; k * kPerKey < values; ++k) {
    HKEY key = nullptr;
    std::wstring path = L"Software\\Bench\\Group" + std::to_wstring(k / 10) + L"\\K" + std::to_wstring(k);
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      continue;
    for (int i = 0; i < kPerKey && k * kPerKey + i < values; ++i) {
      std::wstring data;
      switch (i % 3) {
        case 0: data = kDir + L"gone\\f" + std::to_wstring(i) + L".txt"; break;
        case 1: data = kDir + L"here\\f" + std::to_wstring(i) + L".txt"; break;
        default: data = L"some text " + std::to_wstring(i); break;
      }
      std::wstring name = L"V" + std::to_wstring(i);
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
  }
}

// The bare platform work: every key, every value, one attribute query per path.
void BareWalk(HKEY key, long long& missing) {
  wchar_t name[16384];
  BYTE data[4096];
  for (DWORD i = 0;; ++i) {
    DWORD nameLen = 16384, dataLen = sizeof data - 2, type = 0;
    if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    data[dataLen] = data[dataLen + 1] = 0;
    auto* text = reinterpret_cast<const wchar_t*>(data);
    if (text[0] && text[1] == L':' && GetFileAttributesW(text) == INVALID_FILE_ATTRIBUTES) ++missing;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t sub[256];
    DWORD len = 256;
    if (RegEnumKeyExW(key, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, sub, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    BareWalk(child, missing);
    RegCloseKey(child);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int values = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const int rounds = std::max(bench::kMinRounds, argc > 2 ? std::atoi(argv[2]) : 0);
  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  SetAppPathForTest(kDir.substr(0, kDir.size() - 1));

  const std::wstring base = L"Software\\SweeporaBench\\" + std::to_wstring(GetCurrentProcessId());
  HKEY cu = nullptr, lm = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\HKCU").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cu, nullptr);
  RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\HKLM").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lm, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, cu);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, lm);
  MakeHive(HKEY_CURRENT_USER, values);
  const std::vector<std::wstring> drives = {L"C:\\"};

  std::vector<double> bare, walk, window;
  long long bareMissing = 0;
  size_t walkFound = 0;
  int windowRows = 0;
  bool faults = false;
  for (int r = 0; r < rounds; ++r) {
    for (int step = 0; step < 3; ++step) {
      switch ((r + step) % 3) {
        case 0: {
          long long missing = 0;
          auto t = std::chrono::steady_clock::now();
          BareWalk(HKEY_CURRENT_USER, missing);
          BareWalk(HKEY_LOCAL_MACHINE, missing);
          bare.push_back(Seconds(t));
          if (bareMissing && missing != bareMissing) faults = true;
          bareMissing = missing;
          break;
        }
        case 1: {
          std::vector<regtools::FrmInvalidFile::Reference> found;
          auto t = std::chrono::steady_clock::now();
          regtools::FrmInvalidFile::CollectReferences(HKEY_CURRENT_USER, drives, found);
          regtools::FrmInvalidFile::CollectReferences(HKEY_LOCAL_MACHINE, drives, found);
          walk.push_back(Seconds(t));
          if (walkFound && found.size() != walkFound) faults = true;
          walkFound = found.size();
          break;
        }
        default: {
          auto& w = ui::FormInstance<regtools::FrmInvalidFile>::Get();
          w.tmrScan.Enabled(false);
          auto t = std::chrono::steady_clock::now();
          w.tmrScan_Timer();
          window.push_back(Seconds(t));
          if (windowRows && w.lstvInvalid.ListItems.Count() != windowRows) faults = true;
          windowRows = w.lstvInvalid.ListItems.Count();
          ui::FormInstance<regtools::FrmInvalidFile>::Release();
          break;
        }
      }
    }
  }
  std::printf("values %d, rounds %d; missing: bare %lld, walk %zu, window rows %d\n", values, rounds, bareMissing,
              walkFound, windowRows);
  std::printf("  bare   %s s\n  walk   %s s\n  window %s s\n", bench::Spread(bare, "%.3f").c_str(),
              bench::Spread(walk, "%.3f").c_str(), bench::Spread(window, "%.3f").c_str());
  std::vector<double> walkRatio, windowRatio;
  for (size_t i = 0; i < bare.size(); ++i) {
    walkRatio.push_back(walk[i] / bare[i]);
    windowRatio.push_back(window[i] / bare[i]);
  }
  bench::PrintRatios("walk / bare:", walkRatio);
  bench::PrintRatios("window / bare:", windowRatio);
  // Every run of a kind must find as much as the others of its kind, and each kind something.
  if (faults || bareMissing == 0 || walkFound == 0 || windowRows == 0)
    std::printf("SOME RUNS FOUND NOTHING OR NOT WHAT THE OTHERS OF THEIR KIND FOUND: the figures do not count\n");

  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegCloseKey(cu);
  RegCloseKey(lm);
  RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
  for (int i = 0; i < kPerKey; ++i) DeleteFileW((kDir + L"here\\f" + std::to_wstring(i) + L".txt").c_str());
  RemoveDirectoryW((kDir + L"here").c_str());
  RemoveDirectoryW(kDir.c_str());
  CoUninitialize();
  return 0;
}
