#include "common/FileScanner.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <unordered_map>

#include "common/ExclusionLists.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "ui/UiHost.h"

namespace {

constexpr wchar_t kAbortedByUser[] = L"Aborted by User";
constexpr wchar_t kScanningStatus[] = L"Scanning system... ";

// ------------------------------------------------------------------ listing

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsDirectory(const WIN32_FIND_DATAW& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

std::wstring_view EntryName(const WIN32_FIND_DATAW& fd) {
  return std::wstring_view(fd.cFileName, wcsnlen(fd.cFileName, MAX_PATH));
}

// Lists `pattern` in the order the file system returns the entries and hands
// each one to `onEntry` until it returns false. The listing is always closed.
// False when the folder cannot be listed.
template <class OnEntry>
bool ForEachEntry(const std::wstring& pattern, OnEntry&& onEntry) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    if (!onEntry(fd)) break;
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return true;
}

// The file pattern, checked again against the long name of every listed
// entry. The file system also matches a pattern against generated 8.3 names,
// so "*.lnk" would list "notes.lnkx" (short name NOTES~1.LNK): a cleaner must
// not take such a file for the kind it looks for.
class SpecMatcher {
 public:
  explicit SpecMatcher(const std::wstring& spec) : spec_(spec) {
    everything_ = (spec == L"*.*" || spec == L"*");
    UpperCaseInPlace(spec_);
  }
  bool MatchesEverything() const { return everything_; }
  bool Matches(std::wstring_view name) {
    if (everything_) return true;
    name_.assign(name);
    UpperCaseInPlace(name_);
    size_t s = 0, n = 0, starS = std::wstring::npos, starN = 0;
    while (n < name_.size()) {
      if (s < spec_.size() && spec_[s] == L'*') {
        starS = s++;
        starN = n;
      } else if (s < spec_.size() && (spec_[s] == L'?' || spec_[s] == name_[n])) {
        ++s;
        ++n;
      } else if (starS != std::wstring::npos) {
        s = starS + 1;
        n = ++starN;
      } else {
        return false;
      }
    }
    while (s < spec_.size() && spec_[s] == L'*') ++s;
    return s == spec_.size();
  }

 private:
  std::wstring spec_;
  std::wstring name_;
  bool everything_ = false;
};

// Folders walked in this scan, by volume serial number and file index, so a
// folder reached a second time (through a link the platform does not mark) is
// not walked again. Asking for the volume serial number is costly on some
// platforms (under Wine it is a round trip to the mount manager, several times
// the cost of listing a folder), while the file index alone is cheap; so the
// index is taken for every folder, and the full identity only for the rare
// folders whose index was seen before.
class VisitedFolders {
 public:
  bool FirstVisit(const std::wstring& folder) {
    HANDLE h = OpenFolder(folder);
    if (h == INVALID_HANDLE_VALUE) return true;  // no identity to compare; the listing decides
    uint64_t index = 0;
    bool known = QueryIndex(h, index) && index != 0;  // 0: a file system without ids
    bool first = true;
    if (known) {
      auto it = seen_.find(index);
      if (it == seen_.end()) {
        seen_.emplace(index, std::vector<Seen>{{folder, 0, false}});
      } else {
        DWORD volume = 0;
        if (QueryVolume(h, volume)) {
          for (Seen& earlier : it->second) {
            if (!earlier.volumeKnown) {
              HANDLE e = OpenFolder(earlier.path);
              if (e != INVALID_HANDLE_VALUE) {
                earlier.volumeKnown = QueryVolume(e, earlier.volume);
                CloseHandle(e);
              }
            }
            if (earlier.volumeKnown && earlier.volume == volume) first = false;
          }
        }
        if (first) it->second.push_back({folder, volume, true});
      }
    }
    CloseHandle(h);
    return first;
  }

 private:
  struct Seen {
    std::wstring path;
    DWORD volume;
    bool volumeKnown;
  };

  static HANDLE OpenFolder(const std::wstring& folder) {
    return CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }

  // The file index alone (FileInternalInformation), where ntdll offers it.
  static bool QueryIndex(HANDLE h, uint64_t& index) {
    using QueryFn = LONG(NTAPI*)(HANDLE, void*, void*, ULONG, int);
    static const QueryFn query =
        reinterpret_cast<QueryFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile"));
    constexpr int kFileInternalInformation = 6;
    if (query) {
      struct {
        union {
          LONG status;
          void* pointer;
        };
        ULONG_PTR information;
      } ioStatus{};
      LARGE_INTEGER value{};
      if (query(h, &ioStatus, &value, sizeof value, kFileInternalInformation) >= 0) {
        index = static_cast<uint64_t>(value.QuadPart);
        return true;
      }
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }

  static bool QueryVolume(HANDLE h, DWORD& volume) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    volume = info.dwVolumeSerialNumber;
    return true;
  }

  std::unordered_map<uint64_t, std::vector<Seen>> seen_;
};

// Only a full path ending in "\" names a folder to scan: an empty or relative
// text would list the current folder, and "C:" without "\" its current folder.
bool IsScannableFolder(const std::wstring& f) {
  if (f.size() < 3 || f.back() != L'\\') return false;
  wchar_t d = f[0] | 0x20;
  bool drive = d >= L'a' && d <= L'z' && f[1] == L':' && f[2] == L'\\';
  bool unc = f.size() >= 5 && f[0] == L'\\' && f[1] == L'\\' && f[2] != L'\\';
  return drive || unc;
}

std::wstring Join(const std::wstring& folder, std::wstring_view name, bool asFolder) {
  std::wstring p;
  p.reserve(folder.size() + name.size() + 1);
  p.append(folder);
  p.append(name);
  if (asFolder) p.push_back(L'\\');
  return p;
}

// ------------------------------------------------------------------ scan state

struct ScanContext {
  int16_t mode;  // 0 to 3, or 4 for every other value
  SpecMatcher spec;
  const std::wstring& specText;
  VisitedFolders visited;
};

// A subfolder noted during the files' listing, with its position in it.
struct SubEntry {
  size_t position;
  std::wstring name;
  DWORD attributes;
};

void YieldTwice() {
  ui::DoEvents();
  ui::DoEvents();
}

bool StopSeen() { return State().found.StopRequested; }

void StopSteps() {
  MainLink().ReleaseReviewWindow();
  MainLink().stopOperation(kAbortedByUser);
}

uint64_t EntrySize(const WIN32_FIND_DATAW& e) {
  return (static_cast<uint64_t>(e.nFileSizeHigh) << 32) | e.nFileSizeLow;
}

// ------------------------------------------------------------------ review checks

// The file date of the review checks: the last-write time as local time, to the second.
SYSTEMTIME FileDate(const WIN32_FIND_DATAW& e) {
  SYSTEMTIME st = FileTimeToLocalSystemTime(e.ftLastWriteTime);
  st.wMilliseconds = 0;
  return st;
}

long DayNumber(const SYSTEMTIME& st) { return st.wYear * 10000L + st.wMonth * 100L + st.wDay; }

// Passes when the file's day is strictly after the first day and not after the second.
bool PassesDateFilter(const SYSTEMTIME& fileDate) {
  const ListState& l = State().lists;
  if (!l.DateFilterOn) return true;
  long day = DayNumber(fileDate);
  return day > DayNumber(OleDateToSystemTime(l.DateFilterFirst)) &&
         day <= DayNumber(OleDateToSystemTime(l.DateFilterSecond));
}

bool PassesAttributeFilter(DWORD a) {
  const ListState& l = State().lists;
  if (l.SkipReadOnly && (a & FILE_ATTRIBUTE_READONLY)) return false;
  if (l.SkipHidden && (a & FILE_ATTRIBUTE_HIDDEN)) return false;
  if (l.SkipSystem && (a & FILE_ATTRIBUTE_SYSTEM)) return false;
  return true;
}

void AddReviewRow(const WIN32_FIND_DATAW& e, const std::wstring& folder, std::wstring_view name,
                  std::wstring dateTime, const wchar_t* category) {
  ReviewRow row;
  row.Name.assign(name);
  row.Bytes = std::to_wstring(EntrySize(e));
  row.DateTime = std::move(dateTime);
  row.Attribute = AttributesToString(e.dwFileAttributes);
  row.Path = folder;
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring_view::npos) {
    row.FileType.assign(name.substr(dot + 1));
    UpperCaseInPlace(row.FileType);
  }
  row.Category = category;
  MainLink().AddReviewRow(row);
}

void AddFoundFile(const std::wstring& folder, std::wstring_view name) {
  State().found.FoundFiles.push_back(Join(folder, name, false));
}

void AddFoundFileFiltered(const std::wstring& folder, std::wstring_view name) {
  State().found.FoundFiles.push_back(Join(folder, name, false));
}

void CheckUnnecessaryFile(const WIN32_FIND_DATAW& e, const std::wstring& folder, std::wstring_view name) {
  if (!PassesAttributeFilter(e.dwFileAttributes)) return;
  if (!IsUnnecessaryFile(name)) return;
  SYSTEMTIME date = FileDate(e);
  if (!PassesDateFilter(date)) return;
  AddReviewRow(e, folder, name, FormatGeneralDate(date), L"Unnecessary Files");
}

void CheckEmptyFile(const WIN32_FIND_DATAW& e, const std::wstring& folder, std::wstring_view name) {
  if (EntrySize(e) != 0 || !PassesAttributeFilter(e.dwFileAttributes)) return;
  SYSTEMTIME date = FileDate(e);
  if (!PassesDateFilter(date)) return;
  AddReviewRow(e, folder, name, FormatGeneralDate(date), L"Empty Files");
}

void CheckDeadShortcut(const WIN32_FIND_DATAW& e, const std::wstring& folder, std::wstring_view name) {
  if (!IsDeadShortcut(Join(folder, name, false))) return;
  AddReviewRow(e, folder, name, FormatFileTime(e.ftLastWriteTime), L"Dead Shortcuts");
}

// ------------------------------------------------------------------ the walk

void HandleFile(ScanContext& ctx, const std::wstring& folder, const WIN32_FIND_DATAW& fd, std::wstring_view name) {
  if (ctx.mode == 0) {
    AddFoundFile(folder, name);
    return;
  }
  if (IsIgnoredFile(name) || IsIgnoredExtension(name)) return;
  switch (ctx.mode) {
    case 1:
      CheckUnnecessaryFile(fd, folder, name);
      break;
    case 2:
      CheckEmptyFile(fd, folder, name);
      break;
    case 3:
      CheckDeadShortcut(fd, folder, name);
      break;
    default:
      AddFoundFileFiltered(folder, name);
      break;
  }
}

// One folder's own files, yielding once after each entry; the stop flag is not
// tested here. With spec "*.*" the same listing also notes the subfolders for
// the folder loop (`subfolders`), and the number of entries is returned so that
// the loop can keep its yields and stop checks at every entry.
size_t ScanFolderFiles(ScanContext& ctx, const std::wstring& folder, std::vector<SubEntry>* subfolders) {
  size_t count = 0;
  ForEachEntry(folder + ctx.specText, [&](const WIN32_FIND_DATAW& fd) {
    std::wstring_view name = EntryName(fd);
    if (!name.empty() && !IsDotEntry(fd.cFileName)) {
      if (IsDirectory(fd)) {
        if (subfolders) subfolders->push_back({count, std::wstring(name), fd.dwFileAttributes});
      } else if (ctx.spec.Matches(name)) {
        HandleFile(ctx, folder, fd, name);
      }
    }
    ++count;
    ui::DoEvents();
    return true;
  });
  return count;
}

void ScanLevel(ScanContext& ctx, const std::wstring& folder);

void FollowSubfolder(ScanContext& ctx, const std::wstring& folder, std::wstring_view name, DWORD attributes) {
  std::wstring sub = Join(folder, name, true);
  if (ctx.mode == 0) {
    // A folder link is recorded, so it can be removed as a link, but never walked.
    State().found.FoundFolders.push_back(sub);
    if (!IsLink(attributes)) ScanLevel(ctx, sub);
    return;
  }
  if (IsLink(attributes) || IsExcludedFolder(sub)) return;
  MainLink().SetStatus(kScanningStatus + sub);
  ScanLevel(ctx, sub);
}

void ScanLevel(ScanContext& ctx, const std::wstring& folder) {
  YieldTwice();
  if (StopSeen()) {
    StopSteps();
    return;
  }
  if (!ctx.visited.FirstVisit(folder)) return;

  if (ctx.spec.MatchesEverything()) {
    std::vector<SubEntry> subs;
    size_t count = ScanFolderFiles(ctx, folder, &subs);
    size_t next = 0;
    for (size_t i = 0; i < count; ++i) {
      YieldTwice();
      if (StopSeen()) {
        StopSteps();
        return;
      }
      if (next < subs.size() && subs[next].position == i) {
        FollowSubfolder(ctx, folder, subs[next].name, subs[next].attributes);
        ++next;
      }
    }
    return;
  }

  ScanFolderFiles(ctx, folder, nullptr);
  bool stopped = false;
  ForEachEntry(folder + L"*.*", [&](const WIN32_FIND_DATAW& fd) {
    YieldTwice();
    if (StopSeen()) {
      stopped = true;
      return false;
    }
    if (IsDirectory(fd) && !IsDotEntry(fd.cFileName) && fd.cFileName[0] != L'\0')
      FollowSubfolder(ctx, folder, EntryName(fd), fd.dwFileAttributes);
    return true;
  });
  if (stopped) StopSteps();
}

// ------------------------------------------------------------------ own-list walk

void OwnListLevel(SpecMatcher& spec, const std::wstring& specText, VisitedFolders& visited,
                  const std::wstring& folder, std::vector<std::wstring>& out) {
  if (!visited.FirstVisit(folder)) return;
  std::vector<std::wstring> subs;
  auto noteSubfolder = [&](const WIN32_FIND_DATAW& fd, std::wstring_view name) {
    if (!IsLink(fd.dwFileAttributes)) subs.emplace_back(name);
  };
  ForEachEntry(folder + specText, [&](const WIN32_FIND_DATAW& fd) {
    std::wstring_view name = EntryName(fd);
    if (name.empty() || IsDotEntry(fd.cFileName)) return true;
    if (IsDirectory(fd)) {
      if (spec.MatchesEverything()) noteSubfolder(fd, name);
    } else if (spec.Matches(name)) {
      out.push_back(Join(folder, name, false));
    }
    return true;
  });
  if (!spec.MatchesEverything()) {
    ForEachEntry(folder + L"*.*", [&](const WIN32_FIND_DATAW& fd) {
      std::wstring_view name = EntryName(fd);
      if (IsDirectory(fd) && !name.empty() && !IsDotEntry(fd.cFileName)) noteSubfolder(fd, name);
      return true;
    });
  }
  for (const auto& sub : subs) OwnListLevel(spec, specText, visited, Join(folder, sub, true), out);
}

// ------------------------------------------------------------------ shortcuts

// The shortcut reader: a class factory for shell links, so that every shortcut
// is read into an object of its own and nothing of one shortcut can show in
// the next. The last shortcut object read is kept until the next read.
IClassFactory* gShortcutShell = nullptr;
IShellLinkW* gLastShortcut = nullptr;

void ReleaseLastShortcut() {
  if (gLastShortcut) {
    gLastShortcut->Release();
    gLastShortcut = nullptr;
  }
}

bool ReadShortcut(const std::wstring& path, std::wstring& target, std::wstring& workingDir) {
  ReleaseLastShortcut();
  if (!gShortcutShell) return false;
  IShellLinkW* link = nullptr;
  if (FAILED(gShortcutShell->CreateInstance(nullptr, IID_IShellLinkW, reinterpret_cast<void**>(&link))) || !link)
    return false;
  gLastShortcut = link;
  IPersistFile* file = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) || !file) return false;
  HRESULT hr = file->Load(path.c_str(), STGM_READ);
  file->Release();
  if (FAILED(hr)) return false;
  std::vector<wchar_t> buf(32768, L'\0');
  if (FAILED(link->GetPath(buf.data(), static_cast<int>(buf.size()), nullptr, 0))) return false;
  target.assign(buf.data(), wcsnlen(buf.data(), buf.size()));
  buf[0] = L'\0';
  if (FAILED(link->GetWorkingDirectory(buf.data(), static_cast<int>(buf.size())))) return false;
  workingDir.assign(buf.data(), wcsnlen(buf.data(), buf.size()));
  return true;
}

bool IsFloppyRoot(const std::wstring& t) {
  return t.size() == 3 && (t[0] == L'A' || t[0] == L'a' || t[0] == L'B' || t[0] == L'b') && t[1] == L':' &&
         t[2] == L'\\';
}

}  // namespace

// ------------------------------------------------------------------ public

void ClearFoundLists() {
  State().found.FoundFiles.clear();
  State().found.FoundFolders.clear();
}

void ScanFolder(const std::wstring& folder, const std::wstring& spec, int16_t mode) {
  ScanContext ctx{static_cast<int16_t>(mode >= 0 && mode <= 3 ? mode : 4), SpecMatcher(spec), spec, {}};
  if (!IsScannableFolder(folder) || spec.empty()) {
    YieldTwice();
    if (StopSeen()) StopSteps();
    return;
  }
  ScanLevel(ctx, folder);
}

void ScanFolderOwnList(const std::wstring& folder, const std::wstring& spec, std::vector<std::wstring>& out) {
  if (!IsScannableFolder(folder) || spec.empty()) return;
  SpecMatcher matcher(spec);
  VisitedFolders visited;
  OwnListLevel(matcher, spec, visited, folder, out);
}

void InitShortcutShell(bool create) {
  ReleaseLastShortcut();
  if (gShortcutShell) {
    gShortcutShell->Release();
    gShortcutShell = nullptr;
  }
  if (!create) return;
  IClassFactory* factory = nullptr;
  if (SUCCEEDED(CoGetClassObject(CLSID_ShellLink, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory))))
    gShortcutShell = factory;
}

bool IsDeadShortcut(const std::wstring& path) {
  std::wstring target, workingDir;
  if (!ReadShortcut(path, target, workingDir)) return false;
  const ListState& l = State().lists;
  if (l.IgnoreEmptyWorkingDir && workingDir.empty()) return false;
  if (l.IgnoreEmptyTarget && target.empty()) return false;
  if (target != workingDir) return !(PathExists(target) || IsFloppyRoot(target));
  return !PathExists(workingDir);
}
