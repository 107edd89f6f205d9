// The Internet Explorer category cleaners of the main window: the URL cache,
// the cookie files, the history store and the downloaded controls' folder.
#include <windows.h>
#include <wininet.h>

#include <vector>

#include "app/CategoryStep.h"
#include "app/CleanerSupport.h"
#include "app/FrmMain.h"
#include "app/UrlHistorySeam.h"
#include "common/AppEnv.h"
#include "common/ExclusionLists.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "common/UrlCache.h"
#include "ui/UiHost.h"

namespace {
constexpr wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
constexpr wchar_t kActiveXCacheKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ActiveX Cache\\";
// A normal entry that is a cookie: those are left for the cookies category.
constexpr DWORD kCookieEntryType = COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY;

// The system's text for an HRESULT, without its line end.
std::wstring HResultText(HRESULT hr) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (!text.empty()) return text;
  if (hr == E_NOTIMPL) return L"Not implemented";
  wchar_t code[32];
  swprintf(code, 32, L"Error 0x%08lX", static_cast<unsigned long>(hr));
  return code;
}

// The source address of every cache entry that is not a cookie, in the order
// the cache lists them. The whole cache is listed before anything is deleted.
std::vector<std::wstring> NonCookieCacheAddresses() {
  std::vector<std::wstring> addresses;
  ForEachUrlCacheEntry([&addresses](const INTERNET_CACHE_ENTRY_INFOW& entry) {
    if (entry.CacheEntryType != kCookieEntryType && entry.lpszSourceUrlName)
      addresses.emplace_back(entry.lpszSourceUrlName);
  });
  return addresses;
}

// The cookie keep list as one text; empty when there is none. False when the
// list exists but cannot be read: then no cookie is known to be free to go.
bool ReadKeepList(std::wstring& text) {
  text.clear();
  const std::wstring path = AppFile(L"ck.txt");
  if (!PathExists(path)) return true;
  std::vector<std::wstring> lines;
  if (!ReadAnsiLines(path, lines)) return false;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  return true;
}
}  // namespace

void FrmMain::CleanCache() {
  CategoryStep step(*this, chkCache, CategoryStep::kKeepCounters);
  for (const std::wstring& address : NonCookieCacheAddresses()) DeleteUrlCacheEntryW(address.c_str());
  step.DoneLabelOnly(L"Temporary Internet Files (Cache)...");
}

void FrmMain::CleanCookies() {
  // The cookie files' own step resets the counters.
  CategoryStep step(*this, chkCookies, CategoryStep::kKeepCounters);
  CleanCookieFiles();
  step.DoneWithCounts(L"Cookies... ");
}

void FrmMain::CleanCookieFiles() {
  // The marker stands a little lower than for a category of its own.
  BeginCategoryStep(chkCookies.Left() - imgCurrent.Width() - 10, chkCookies.Top() + 10);
  auto& run = State().run;
  run.CategoryFilesDeleted = 0;
  run.CategoryBytesDeleted = 0;
  std::wstring folder = RegReadString(HKEY_CURRENT_USER, kShellFoldersKey, L"Cookies");
  if (folder.size() <= 1) return;
  folder = WithSlash(folder);
  if (folder.find(L'%') != std::wstring::npos) ExpandSystemRoot(folder);
  // A folder that is not safe to scan holds no cookies as far as this cleaner
  // goes; every text file in it goes, so it may not be the profile or above.
  if (!files::CheckPath(folder, files::PathUse::Empty) || !PathExists(folder)) return;
  ClearFoundLists();
  ScanFolder(folder, L"*.txt", 0);
  // Copies: the loop yields to the message loop between files.
  const std::vector<std::wstring> paths = State().found.FoundFiles;
  const std::vector<files::Seen> seen = State().found.FoundSeen;
  if (paths.empty()) return;
  // Folded once here, each path once below: a search without case per file
  // would compare at every position of the whole list.
  std::wstring keep;
  if (!ReadKeepList(keep)) {
    State().run.Messages.push_back(L"The list " + AppFile(L"ck.txt") +
                                   L" could not be read, so no cookie was deleted.");
    return;
  }
  UpperCaseInPlace(keep);
  pgClean.Max(static_cast<int>(paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) {
    ui::DoEvents();
    ui::DoEvents();
    const std::wstring& path = paths[i];
    std::wstring folded = path;
    UpperCaseInPlace(folded);
    // The file the scan found, counted by the length read on the handle that removed it.
    RemovalOutcome outcome;
    const files::Seen* recorded = i < seen.size() ? &seen[i] : nullptr;
    if (keep.find(folded) == std::wstring::npos && RemoveFile(path, recorded, false, &outcome)) {
      const double length = static_cast<double>(outcome.bytes);
      run.TotalFilesDeleted += 1;
      run.TotalSpaceGained += length;
      run.CategoryFilesDeleted += 1;
      run.CategoryBytesDeleted += length;
    }
    pgClean.Value(static_cast<int>(i) + 1);
  }
}

void FrmMain::CleanHistory() {
  CategoryStep step(*this, chkHistory, CategoryStep::kKeepCounters);
  HRESULT hr = ClearUrlHistory();
  if (FAILED(hr)) return step.Fail(L"There was an error in cleaning the History. ", HResultText(hr));
  step.DoneLabelOnly(L"History...");
}

void FrmMain::CleanActiveX() {
  CategoryStep step(*this, chkActiveX);
  std::wstring folder = RegReadString(HKEY_LOCAL_MACHINE, kActiveXCacheKey, L"0");
  if (folder.size() > 1) {
    folder = WithSlash(folder);
    if (folder.find(L'%') != std::wstring::npos) ExpandSystemRoot(folder);
    std::wstring error;
    // The controls' files go and emptied subfolders with them; the folder stays.
    if (PathExists(folder) && !CleanFolder(folder, L"*.*", true, error))
      return step.Fail(L"There was an error in cleaning Downloaded ActiveX & OCX. ", error);
  }
  step.DoneWithCounts(L"Downloaded ActiveX & OCX...");
}
