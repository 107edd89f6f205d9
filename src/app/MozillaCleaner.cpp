#include "app/MozillaCleaner.h"

#include <windows.h>

#include <cstdint>
#include <vector>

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

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

 private:
  HANDLE h_;
};

bool SameTextNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The device path a handle really refers to, every link on the way resolved.
// The device form exists for every volume, drive letter or not.
std::wstring FinalDevicePath(HANDLE h) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), VOLUME_NAME_NT);
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.assign(n + 1, L'\0');
  }
  return {};
}

// Where a walked folder really lies, ending in "\"; worked out on the first
// file that is to be deleted in it. Empty when it cannot be told.
class FolderLocation {
 public:
  explicit FolderLocation(const std::wstring& folder) : folder_(folder) {}
  const std::wstring& Get() {
    if (!known_) {
      known_ = true;
      Handle h(CreateFileW(folder_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      if (h.valid()) location_ = FinalDevicePath(h.get());
      if (!location_.empty() && location_.back() != L'\\') location_.push_back(L'\\');
    }
    return location_;
  }

 private:
  const std::wstring& folder_;
  std::wstring location_;
  bool known_ = false;
};

// Deletes the file of this name in the folder, and only that file: a name that
// is a reparse point, a folder, or that leads to a file elsewhere (a link the
// file system does not report as one) is left alone. The check and the delete
// go through one handle, so the name cannot change in between. A read-only
// file, a file in use or one without access stays.
bool DeleteOwnFile(const std::wstring& folder, const std::wstring& name, FolderLocation& folderLocation) {
  Handle h(CreateFileW((folder + name).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const std::wstring& expected = folderLocation.Get();
  if (expected.empty() || !SameTextNoCase(FinalDevicePath(h.get()), expected + name)) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(h.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool IsDotEntry(const std::wstring& name) { return name == L"." || name == L".."; }

// Lists `search` and hands each entry's name (dot entries left out) and find
// data to `onEntry`. A folder that cannot be listed yields nothing.
template <class OnEntry>
void ForEachEntry(const std::wstring& search, OnEntry&& onEntry) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(search.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = StripNulls(std::wstring(fd.cFileName, MAX_PATH));
    if (!IsDotEntry(name)) onEntry(name, fd);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

void Walk(std::wstring folder, const std::wstring& pattern, bool cacheOnly) {
  if (!IsFullPath(folder)) return;
  if (folder.back() != L'\\') folder.push_back(L'\\');

  // Subfolders first, remembered in the order listed. A folder that is a
  // reparse point leads into another tree: it is neither remembered nor walked.
  std::vector<std::wstring> subfolders;
  ForEachEntry(folder + L"*", [&](const std::wstring& name, const WIN32_FIND_DATAW& fd) {
    ui::DoEvents();
    DWORD attributes = GetFileAttributesW((folder + name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    if ((attributes | fd.dwFileAttributes) & FILE_ATTRIBUTE_REPARSE_POINT) return;
    subfolders.push_back(name);
  });

  const bool deleteHere =
      !cacheOnly || (folder.size() >= 7 && folder.compare(folder.size() - 7, 7, kCacheFolderEnd) == 0);
  FolderLocation location(folder);
  RunState& run = State().run;
  ForEachEntry(folder + pattern, [&](const std::wstring& name, const WIN32_FIND_DATAW& fd) {
    const bool isFile = !(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (isFile && deleteHere && DeleteOwnFile(folder, name, location)) {
      uint64_t size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
      run.MozDeletedCount += 1;
      run.MozDeletedBytes += static_cast<double>(size);
    }
    ui::DoEvents();
  });

  for (const std::wstring& name : subfolders) {
    Walk(folder + name + L"\\", pattern, cacheOnly);
    ui::DoEvents();
  }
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
  if (!IsFullPath(path)) return {};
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
