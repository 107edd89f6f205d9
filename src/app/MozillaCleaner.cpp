#include "app/MozillaCleaner.h"

#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/FileLayer.h"
#include "common/FileScanner.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "ui/UiHost.h"

namespace {

std::optional<OSVERSIONINFOW> g_versionForTest;

constexpr wchar_t kProfilesBelowRoot[] = L"\\Application Data\\Mozilla\\Firefox\\Profiles\\";
constexpr wchar_t kCacheFolderEnd[] = L"\\Cache\\";

// The patterns of each category, one walk each, in this order.
std::vector<const wchar_t*> PatternsOf(MozillaCategory category) {
  switch (category) {
    case MozillaCategory::Cache:
      return {L"*.*"};
    case MozillaCategory::History:
      return {L"history.dat"};
    case MozillaCategory::Downloads:
      return {L"downloads.rdf"};
    case MozillaCategory::Passwords:
      return {L"*.s", L"signons.txt", L"ac-weights.txt"};
    case MozillaCategory::Forms:
      return {L"*.w", L"formhistory.dat"};
    case MozillaCategory::Cookies:
      return {L"cookies.txt", L"cookperm.txt"};
  }
  return {};
}

std::wstring EnvironmentValue(const wchar_t* name) {
  std::wstring value(64, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.assign(n, L'\0');  // n counts the terminating NUL when the buffer was too small
  }
  return {};
}

// Deletes the files matching `pattern` in `folder` and below, through the file
// layer's walk (no link is entered, no name is ever joined that a path cannot
// carry) and its delete (one handle on the name, never through a link). A link
// and a read-only file are left as they are. With `cacheOnly`, only files lying
// directly in a folder whose path ends in "\Cache\" (exact letter case) go.
void Walk(std::wstring folder, const std::wstring& pattern, bool cacheOnly) {
  if (!files::CheckPath(folder, files::PathUse::Clean)) return;
  if (folder.back() != L'\\') folder.push_back(L'\\');
  RunState& run = State().run;
  files::WalkTree(folder, [&](const files::Listed& e) {
    ui::DoEvents();
    if (e.IsFolder()) return files::Visit::Continue;
    if (e.IsLink() || (e.seen.attributes & FILE_ATTRIBUTE_READONLY)) return files::Visit::Continue;
    if (!MatchesFilePattern(pattern, e.name)) return files::Visit::Continue;
    if (cacheOnly) {
      const std::wstring_view parent(e.path.data(), e.path.size() - e.name.size());
      const size_t n = sizeof kCacheFolderEnd / sizeof(wchar_t) - 1;
      if (parent.size() < n || parent.substr(parent.size() - n) != kCacheFolderEnd) return files::Visit::Continue;
    }
    if (files::DeleteFileNow(e.path)) {
      run.MozDeletedCount += 1;
      run.MozDeletedBytes += static_cast<double>(e.seen.size);
    }
    return files::Visit::Continue;
  });
}

}  // namespace

void SetOsVersionForTest(std::optional<OSVERSIONINFOW> version) { g_versionForTest = version; }

std::wstring GetOSName() {
  OSVERSIONINFOW v{};
  if (g_versionForTest) {
    v = *g_versionForTest;
  } else {
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExW(&v)) return {};
  }
  switch (v.dwMajorVersion) {
    case 4:
      if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) return L"NT";
      return v.dwMinorVersion == 0 ? L"95" : L"98";
    case 5:
      if (v.dwMinorVersion == 0) return L"2K";
      if (v.dwMinorVersion == 1) return L"XP";
      return {};
    case 6:
      if (v.dwMinorVersion == 0) return L"Vista";
      if (v.dwMinorVersion == 1) return L"Win7";
      return {};
    default:
      return {};
  }
}

std::wstring GetFirefoxProfilesPath() {
  const std::wstring os = GetOSName();
  const wchar_t* variable = nullptr;
  if (os == L"Vista" || os == L"Win7" || os == L"2K" || os == L"XP" || os == L"NT")
    variable = L"USERPROFILE";
  else if (os == L"98" || os == L"95")
    variable = L"WINDIR";
  else
    return {};
  std::wstring path = EnvironmentValue(variable) + kProfilesBelowRoot;
  // An unset or relative variable would anchor the walk at the current drive
  // or folder: that is no profiles folder.
  if (!files::CheckPath(path, files::PathUse::Name)) return {};
  return path;
}

void FindMozillaFiles(const std::wstring& folder, const std::wstring& pattern) { Walk(folder, pattern, false); }

void FindMozillaCacheFiles(const std::wstring& folder, const std::wstring& pattern) { Walk(folder, pattern, true); }

std::wstring StripNulls(std::wstring text) {
  size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

void CleanMozillaCategory(MozillaCategory category) {
  for (const wchar_t* pattern : PatternsOf(category)) {
    const std::wstring profiles = GetFirefoxProfilesPath();
    if (profiles.empty()) continue;
    if (category == MozillaCategory::Cache)
      FindMozillaCacheFiles(profiles, pattern);
    else
      FindMozillaFiles(profiles, pattern);
  }
}
