#include "common/FileScanner.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <unordered_map>

#include "common/AppEnv.h"
#include "common/ExclusionLists.h"
#include "common/Handle.h"
#include "common/FileLayer.h"
#include "common/MainLink.h"
#include "common/ProgramState.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"
#include "ui/UiHost.h"

namespace {

constexpr wchar_t kAbortedByUser[] = L"Aborted by User";
constexpr wchar_t kScanningStatus[] = L"Scanning system... ";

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

// A folder to scan is a full path ending in "\" (how every caller names one).
bool IsScannableFolder(const std::wstring& f) {
  return !f.empty() && f.back() == L'\\' && files::CheckPath(f, files::PathUse::List);
}


// ------------------------------------------------------------------ scan state

struct ScanContext {
  int16_t mode;  // 0 to 3, or 4 for every other value
  SpecMatcher spec;
  uint64_t programFolder = 0;  // the program folder's file index, for the review modes
};

// A folder's file index and final path, by its name; false when it cannot be opened.
bool FolderIdentity(const std::wstring& folder, uint64_t& index, std::wstring& finalPath) {
  std::wstring literal = files::Literal(folder);
  while (literal.size() > 7 && literal.back() == L'\\') literal.pop_back();
  if (literal.empty()) return false;
  Handle h(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid() || !files::QueryFileIndex(h.get(), index)) return false;
  finalPath = files::FinalPath(h.get());
  while (!finalPath.empty() && finalPath.back() == L'\\') finalPath.pop_back();
  return true;
}

// The drive scans offer files for removal: never the program's own (its lists,
// settings, help, plug-ins and backups; an empty list file means something
// else than a missing one). False when the scan root is the program folder or
// lies inside it; otherwise `programFolder` is the index to pass over in the walk.
bool ReviewRootAllowed(const std::wstring& root, uint64_t& programFolder) {
  programFolder = 0;
  std::wstring programFinal, rootFinal;
  uint64_t rootIndex = 0;
  if (!FolderIdentity(AppPath(), programFolder, programFinal)) return true;
  if (!FolderIdentity(root, rootIndex, rootFinal)) return true;  // nothing to walk
  if (rootIndex == programFolder) return false;
  return programFinal.empty() || rootFinal.size() <= programFinal.size() ||
         !SameTextNoCase(std::wstring_view(rootFinal).substr(0, programFinal.size()), programFinal) ||
         rootFinal[programFinal.size()] != L'\\';
}

void YieldTwice() {
  ui::DoEvents();
  ui::DoEvents();
}

bool StopSeen() { return State().found.StopRequested; }

void StopSteps() {
  MainLink().ReleaseReviewWindow();
  MainLink().stopOperation(kAbortedByUser);
}

// ------------------------------------------------------------------ review checks

// The file date of the review checks: the last-write time as local time, to the second.
SYSTEMTIME FileDate(const files::Seen& e) {
  SYSTEMTIME st = FileTimeToLocalSystemTime(e.lastWrite);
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

std::wstring FolderOf(const files::Listed& e) { return e.path.substr(0, e.path.size() - e.name.size()); }

// `dateTime` is made only when the row will be shown.
template <class DateText>
void AddReviewRow(const files::Listed& e, const DateText& dateTime, const wchar_t* category) {
  ReviewRow row;
  row.Name.assign(e.name);
  row.Category = category;
  row.Seen = e.seen;
  if (State().found.ReviewUnshown) {  // removed unattended: only the path and what the scan saw are needed
    row.Path = FolderOf(e);
    MainLink().AddReviewRow(row);
    return;
  }
  row.Bytes = std::to_wstring(e.seen.size);
  row.DateTime = dateTime();
  row.Attribute = AttributesToString(e.seen.attributes);
  row.Path = FolderOf(e);
  size_t dot = e.name.rfind(L'.');
  if (dot != std::wstring_view::npos) {
    row.FileType.assign(e.name.substr(dot + 1));
    UpperCaseInPlace(row.FileType);
  }
  MainLink().AddReviewRow(row);
}

// The date filter; `date` is the file's date when a filter or a shown row needs
// it (a hidden run without a filter never works it out).
bool PassesDateOf(const files::Listed& e, SYSTEMTIME& date) {
  if (!State().lists.DateFilterOn && State().found.ReviewUnshown) return true;
  date = FileDate(e.seen);
  return PassesDateFilter(date);
}

void CheckUnnecessaryFile(const files::Listed& e) {
  if (!PassesAttributeFilter(e.seen.attributes)) return;
  if (!IsUnnecessaryFile(e.name)) return;
  SYSTEMTIME date{};
  if (!PassesDateOf(e, date)) return;
  AddReviewRow(e, [&] { return FormatGeneralDate(date); }, L"Unnecessary Files");
}

void CheckEmptyFile(const files::Listed& e) {
  if (e.seen.size != 0 || !PassesAttributeFilter(e.seen.attributes)) return;
  SYSTEMTIME date{};
  if (!PassesDateOf(e, date)) return;
  AddReviewRow(e, [&] { return FormatGeneralDate(date); }, L"Empty Files");
}

void CheckDeadShortcut(const files::Listed& e) {
  if (!IsDeadShortcut(e.path)) return;
  AddReviewRow(e, [&] { return FormatFileTime(e.seen.lastWrite); }, L"Dead Shortcuts");
}

// ------------------------------------------------------------------ the walk

void HandleFile(ScanContext& ctx, const files::Listed& e) {
  if (ctx.mode == 0) {
    AddFoundFile(e.path, e.seen);
    return;
  }
  if (IsIgnoredFile(e.name) || IsIgnoredExtension(e.name)) return;
  switch (ctx.mode) {
    case 1:
      CheckUnnecessaryFile(e);
      break;
    case 2:
      CheckEmptyFile(e);
      break;
    case 3:
      CheckDeadShortcut(e);
      break;
    default:
      AddFoundFile(e.path, e.seen);
      break;
  }
}

// What the walk hands on for one subfolder: walk into it or not.
files::Visit HandleFolder(ScanContext& ctx, const files::Listed& e) {
  if (ctx.mode == 0) {
    // A folder link is recorded, so it can be removed as a link, but never walked.
    State().found.FoundFolders.push_back(e.path);
    return files::Visit::Continue;
  }
  if (e.IsLink() || IsExcludedFolder(e.path)) return files::Visit::SkipFolder;
  if (ctx.programFolder != 0 && e.seen.fileId == ctx.programFolder) return files::Visit::SkipFolder;
  MainLink().SetStatus(kScanningStatus + e.path);
  return files::Visit::Continue;
}

// Names the walk could not join into a path stay where they are; the run's
// detailed log says so once per scan.
void NoteUnjoinable(const std::wstring& folder, size_t count) {
  if (count == 0) return;
  NoteNotCleaned(folder, L"holds " + std::to_wstring(count) +
                             L" name(s) that cannot be addressed on this system; they were left alone");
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
  return SameTextNoCase(t, L"A:\\") || SameTextNoCase(t, L"B:\\");
}

}  // namespace

// ------------------------------------------------------------------ public

void ClearFoundLists() {
  State().found.FoundFiles.clear();
  State().found.FoundFolders.clear();
  State().found.FoundSeen.clear();
}

void ScanFolder(const std::wstring& folder, const std::wstring& spec, int16_t mode) {
  ScanContext ctx{static_cast<int16_t>(mode >= 0 && mode <= 3 ? mode : 4), SpecMatcher(spec)};
  YieldTwice();
  if (StopSeen()) {
    StopSteps();
    return;
  }
  if (!IsScannableFolder(folder) || spec.empty()) return;
  if (ctx.mode >= 1 && ctx.mode <= 3 && !ReviewRootAllowed(folder, ctx.programFolder)) return;
  size_t unjoinable = 0;
  std::vector<std::wstring> mountPoints;
  bool stopped = false;
  files::WalkTree(
      folder,
      [&](const files::Listed& e) {
        // The flag is tested at folder entries only: the files of one folder are
        // taken together.
        if (!e.IsFolder()) {
          ui::DoEvents();
          if (ctx.spec.Matches(e.name)) HandleFile(ctx, e);
          return files::Visit::Continue;
        }
        YieldTwice();
        if (StopSeen()) {
          stopped = true;
          return files::Visit::Stop;
        }
        return HandleFolder(ctx, e);
      },
      &unjoinable, &mountPoints);
  NoteUnjoinable(folder, unjoinable);
  for (const std::wstring& point : mountPoints) NoteNotCleaned(point, files::RefusalText(files::Refusal::MountPoint));
  // A stop pressed while the last folder was walked is seen here, as at the
  // start of every folder.
  if (stopped || StopSeen()) StopSteps();
}

void ScanFolderOwnList(const std::wstring& folder, const std::wstring& spec, std::vector<std::wstring>& out) {
  if (!IsScannableFolder(folder) || spec.empty()) return;
  SpecMatcher matcher(spec);
  files::WalkTree(folder, [&](const files::Listed& e) {
    if (!e.IsFolder() && matcher.Matches(e.name)) out.push_back(e.path);
    return files::Visit::Continue;
  });
}

bool MatchesFilePattern(const std::wstring& pattern, std::wstring_view name) {
  SpecMatcher matcher(pattern);
  return matcher.Matches(name);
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
