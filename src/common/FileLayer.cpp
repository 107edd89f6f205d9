#include "common/FileLayer.h"

#include <shlobj.h>
#include <winternl.h>

#include "common/AppEnv.h"
#include "common/FileLayerMounts.h"
#include "common/Handle.h"
#include "common/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace files {
namespace {

// The object name of a handle as the platform's native layer gives it, without
// a length limit: under Wine "\??\C:\...", which is the final path in its native
// form. Empty on failure.
std::wstring NativeNameOf(HANDLE h) {
  using QueryFn = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const QueryFn query =
      reinterpret_cast<QueryFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject"));
  if (!query) return {};
  constexpr int kObjectNameInformation = 1;
  std::vector<unsigned char> buf(sizeof(UNICODE_STRING) + 70000);
  ULONG got = 0;
  if (query(h, kObjectNameInformation, buf.data(), static_cast<ULONG>(buf.size()), &got) < 0) return {};
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buf.data());
  if (!name->Buffer || name->Length == 0) return {};
  return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

// The path a handle really refers to, in literal DOS form ("\\?\C:\..."; Wine
// gives "\\?\unix\..." for an object outside every drive), or the NT form for a
// volume without a drive letter. Empty on failure. Where the platform's
// final-path query fails for a long path (Wine: past about 260 characters,
// whatever the buffer), the native object name gives the same path when it is in
// one of those forms; `tooLong` (optional) tells that the query refused only for
// the length.
std::wstring FinalPathOf(HANDLE h, DWORD flags, bool* tooLong = nullptr) {
  if (tooLong) *tooLong = false;
  std::wstring buf(MAX_PATH, L'\0');
  DWORD error = 0;
  for (int tries = 0; tries < 3; ++tries) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), flags);
    if (n == 0) {
      error = GetLastError();
      break;
    }
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.assign(n + 1, L'\0');
  }
  if (flags != VOLUME_NAME_DOS) return {};
  std::wstring native = NativeNameOf(h);
  if (native.size() > 6 && native.compare(0, 4, L"\\??\\") == 0 && native[5] == L':') return L"\\\\?\\" + native.substr(4);
  if (native.size() > 8 && native.compare(0, 8, L"\\??\\UNC\\") == 0) return L"\\\\?\\" + native.substr(4);
  if (native.size() > 9 && native.compare(0, 9, L"\\??\\unix\\") == 0) return L"\\\\?\\" + native.substr(4);
  if (tooLong) *tooLong = error == ERROR_MORE_DATA || error == ERROR_NOT_ENOUGH_MEMORY;
  return {};
}

void Say(Refusal* why, Refusal value) {
  if (why) *why = value;
}

// A literal path without its final "\" (a folder is opened by its bare name);
// the root of a literal drive ("\\?\C:\") keeps it.
std::wstring WithoutFinalSlash(std::wstring literal) {
  while (literal.size() > 7 && literal.back() == L'\\') literal.pop_back();
  return literal;
}

Refusal FromError(DWORD e) {
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Refusal::Missing;
  if (e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION || e == ERROR_ACCESS_DENIED) return Refusal::InUse;
  if (e == ERROR_INVALID_NAME || e == ERROR_BAD_PATHNAME || e == ERROR_FILENAME_EXCED_RANGE) return Refusal::BadName;
  return Refusal::Failed;
}

// `literal` with the trailing dots and blanks of every segment taken off: the form
// in which some platforms (Wine) report a handle's final path.
std::wstring StripSegmentEnds(const std::wstring& literal) {
  std::wstring out;
  out.reserve(literal.size());
  for (size_t i = 0; i < literal.size(); ++i) {
    wchar_t c = literal[i];
    if (c == L'\\') {
      while (!out.empty() && (out.back() == L'.' || out.back() == L' ') && out.size() > 4 && out[out.size() - 2] != L'\\')
        out.pop_back();
    }
    out.push_back(c);
  }
  while (!out.empty() && (out.back() == L'.' || out.back() == L' ') && out.size() > 4 && out[out.size() - 2] != L'\\')
    out.pop_back();
  return out;
}

bool SameObject(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!GetFileInformationByHandle(a, &ia) || !GetFileInformationByHandle(b, &ib)) return true;  // unsure: same
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

// True when the handle opened by `literal` is the object of that name in its
// folder, not something a link leads to.
}  // namespace

Placement WhereIs(HANDLE h, const std::wstring& literal, std::wstring* finalOut) {
  bool tooLong = false;
  std::wstring finalPath = FinalPathOf(h, VOLUME_NAME_DOS, &tooLong);
  if (finalOut) *finalOut = finalPath;
  if (!finalPath.empty() && SameTextNoCase(finalPath, literal)) return Placement::Named;
  if (!finalPath.empty()) {
    // Wine reports final paths without trailing dots and blanks. Such a name is its
    // own object only when the look-alike without them is not that same object
    // (a link from "ledger." to "ledger" is).
    const std::wstring stripped = StripSegmentEnds(literal);
    if (stripped != literal && SameTextNoCase(finalPath, stripped)) {
      Handle twin(CreateFileW(stripped.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (!twin.valid())
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? Placement::Named
                                                                                              : Placement::Elsewhere;
      return SameObject(h, twin.get()) ? Placement::Elsewhere : Placement::Named;
    }
  }
  // The names differ (a short name on the way, a substituted drive, a mount point
  // above the scan): compare with where the folder leads plus the name itself.
  size_t slash = literal.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 >= literal.size()) return Placement::Elsewhere;
  DWORD flags = finalPath.empty() ? VOLUME_NAME_NT : VOLUME_NAME_DOS;
  if (finalPath.empty()) finalPath = FinalPathOf(h, flags);
  if (finalPath.empty()) return tooLong ? Placement::TooLong : Placement::Unknown;
  Handle folder(CreateFileW(literal.substr(0, slash + 1).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return Placement::Unknown;
  std::wstring expected = FinalPathOf(folder.get(), flags);
  if (expected.empty()) return Placement::Unknown;
  if (expected.back() != L'\\') expected.push_back(L'\\');
  return SameTextNoCase(finalPath, expected + literal.substr(slash + 1)) ? Placement::Named : Placement::Elsewhere;
}

bool IsWhereNamed(HANDLE h, const std::wstring& literal) { return WhereIs(h, literal) == Placement::Named; }

std::wstring FinalPath(HANDLE h) { return FinalPathOf(h, VOLUME_NAME_DOS); }

bool UnderWine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

uint64_t VolumeOf(HANDLE h, const std::wstring& finalPath, uint64_t openedAt, bool* mountPoint) {
  if (mountPoint) *mountPoint = false;
  if (UnderWine()) {
    // Wine's volume serial is the drive letter's, and 0 for every file system
    // that is not its drive's own: the mount table tells them apart.
    if (finalPath.empty()) return 0;
    const MountPlace place = PlaceOf(finalPath, openedAt);
    if (mountPoint) *mountPoint = place.mountPoint;
    return place.volume;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return 0;
  return (1ull << 32) | info.dwVolumeSerialNumber;
}

namespace {

bool MarkForDelete(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool ClearReadOnly(HANDLE h, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  FILE_BASIC_INFO basic{};  // zero times: unchanged
  basic.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                                                  : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

}  // namespace

namespace {

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// How a path is anchored: by a drive letter and "\", by a server and share, or
// not at all; `prefix` is the length of a "\\?\", "\??\" or "\\.\" form's
// prefix ("UNC\" included), `rest` where the part below the root begins.
enum class RootKind { None, DriveRelative, Drive, Unc, Unix };
struct PathRoot {
  RootKind kind = RootKind::None;
  size_t prefix = 0;
  size_t rest = 0;
};

PathRoot SplitRoot(std::wstring_view s) {
  size_t start = 0;
  bool unc = false;
  const bool prefixed = s.size() >= 4 && IsSep(s[0]) && IsSep(s[3]) &&
                        ((IsSep(s[1]) && (s[2] == L'?' || s[2] == L'.')) || (s[1] == L'?' && s[2] == L'?'));
  if (prefixed) {
    start = 4;
    if (s.size() >= 8 && SameTextNoCase(s.substr(4, 3), L"UNC") && IsSep(s[7])) {
      unc = true;
      start = 8;
    }
  } else if (s.size() >= 2 && IsSep(s[0]) && IsSep(s[1])) {
    unc = true;
    start = 2;
  }
  if (unc) {
    size_t i = start;
    while (i < s.size() && !IsSep(s[i])) ++i;
    if (i == start || i == s.size()) return {};  // no server, or no share
    size_t shareStart = i + 1;
    size_t j = shareStart;
    while (j < s.size() && !IsSep(s[j])) ++j;
    if (j == shareStart) return {};
    auto isDots = [](std::wstring_view part) { return part == L"." || part == L".."; };
    if (isDots(s.substr(start, i - start)) || isDots(s.substr(shareStart, j - shareStart))) return {};
    return {RootKind::Unc, prefixed ? start : 0, j};
  }
  // Wine names a Unix folder outside every drive "\\?\unix\..." (the user's
  // trash, for one); on Windows no such object exists.
  if (prefixed && s.compare(0, 4, L"\\\\.\\") != 0 && s.size() >= start + 5 &&
      SameTextNoCase(s.substr(start, 4), L"unix") && IsSep(s[start + 4]))
    return {RootKind::Unix, start, start + 4};
  if (s.size() >= start + 2 && IsLetter(s[start]) && s[start + 1] == L':') {
    if (s.size() >= start + 3 && IsSep(s[start + 2])) return {RootKind::Drive, start, start + 2};
    return {RootKind::DriveRelative, start, start + 2};
  }
  return {};
}

// Calls `each` with every non-empty segment of `rest`, separated by "\\" or "/".
template <class F>
void ForEachSegment(std::wstring_view rest, F each) {
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSep(rest[i])) ++i;
    const size_t begin = i;
    while (i < rest.size() && !IsSep(rest[i])) ++i;
    if (i > begin) each(rest.substr(begin, i - begin));
  }
}

// The segments below a root, resolved as the platform would resolve a plain
// path: empty segments, "." and names made only of dots and blanks vanish, ".."
// goes up one level (never above the root). True when nothing is left.
bool ResolvesToRoot(std::wstring_view rest) {
  int depth = 0;
  ForEachSegment(rest, [&](std::wstring_view seg) {
    if (seg == L"..") {
      if (depth > 0) --depth;
    } else if (seg.find_first_not_of(L". ") != std::wstring_view::npos) {
      ++depth;
    }
  });
  return depth == 0;
}

bool HasDotSegment(std::wstring_view rest) {
  bool found = false;
  ForEachSegment(rest, [&](std::wstring_view seg) { found = found || seg == L"." || seg == L".."; });
  return found;
}

bool IsFull(const PathRoot& r) {
  return r.kind == RootKind::Drive || r.kind == RootKind::Unc || r.kind == RootKind::Unix;
}

constexpr size_t kLongNameQueryLimit = 1000;

// A full path in the form two paths are compared in: where the folder really
// is (a folder emptied as a root is walked through a link, so a link to the
// profile is the profile), by its long names ("C:\PROGRA~1" is "C:\Program
// Files"), without the literal prefix and without a final separator.
std::wstring Comparable(const std::wstring& path) {
  std::wstring p = Literal(path);
  if (p.empty()) return {};
  Handle h(CreateFileW(WithoutFinalSlash(p).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const std::wstring finalPath = h.valid() ? FinalPathOf(h.get(), VOLUME_NAME_DOS) : std::wstring();
  if (!finalPath.empty()) p = finalPath;
  if (p.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    p = L"\\\\" + p.substr(8);
  else if (p.compare(0, 4, L"\\\\?\\") == 0 || p.compare(0, 4, L"\\??\\") == 0)
    p = p.substr(4);
  // A folder that is not there yet: its plain form is asked for its long name,
  // as not every platform expands short names in a literal path. A name it
  // rewrites can only make the rule refuse more.
  // The platform's long-name query copies the path into a buffer of its own
  // (Wine: 1,024 characters, unchecked), so a longer path is not handed to it.
  // Such a path is never a protected folder nor above one: those exist, and
  // have final paths.
  if (finalPath.empty() && p.size() < kLongNameQueryLimit) {
    if (DWORD n = GetLongPathNameW(p.c_str(), nullptr, 0); n > 0) {
      std::wstring longName(n, L'\0');
      DWORD m = GetLongPathNameW(p.c_str(), longName.data(), n);
      if (m > 0 && m < n) p = longName.substr(0, m);
    }
  }
  while (!p.empty() && p.back() == L'\\') p.pop_back();
  return p;
}

// The folders no cleaner may empty, nor any folder above them: the Windows
// folder, both system folders (the 32-bit one where the platform has it), the
// profile, the program-files folders and this program's own folder.
std::vector<std::wstring> ProtectedFolders() {
  std::vector<std::wstring> out;
  wchar_t buf[MAX_PATH + 1] = {};
  if (UINT n = GetWindowsDirectoryW(buf, MAX_PATH); n > 0 && n < MAX_PATH) out.emplace_back(buf, n);
  if (UINT n = GetSystemDirectoryW(buf, MAX_PATH); n > 0 && n < MAX_PATH) out.emplace_back(buf, n);
  if (UINT n = GetSystemWow64DirectoryW(buf, MAX_PATH); n > 0 && n < MAX_PATH) out.emplace_back(buf, n);
  for (int csidl : {CSIDL_PROFILE, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON}) {
    buf[0] = L'\0';
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)) && buf[0]) out.emplace_back(buf);
  }
  out.push_back(AppPath());
  return out;
}

// What a folder is, whatever path reached it: the file index, and the volume
// where the volume tells file systems apart.
//
// What Wine gives (Wine 8): the file index is the Unix inode, the same through
// every drive letter, link and bind mount that leads to the folder. The volume
// serial is not the file system's: it follows the drive letter Wine names the
// folder under (C: gives 0x43000000; the profile gives 0x46000000 by every
// spelling once F: maps onto it), one folder reached through two letters may
// show two serials, and a folder on a file system that is not its drive's own
// (a tmpfs mounted inside drive C:) gives 0. Wine hands out no Unix device number.
// So under Wine only the index is compared. Every tmpfs numbers its inodes from
// 1, so a folder on another file system can share an index with a protected
// folder: the rule then refuses a folder it could have emptied, never the other
// way round, and no folder that is a protected one goes unrecognised. VolumeOf
// tells the file systems apart under Wine (by the handle's final path and the
// mount table); this comparison does not ask it, so those few refusals too
// many remain.
// On Windows the serial belongs to the volume (a substituted or mapped drive
// letter, a junction and a mounted folder all show the one volume's serial),
// so the serial and the 128-bit file id are compared, or the serial and the
// 64-bit index where the file system gives no 128-bit id.
struct FolderIdentity {
  uint64_t volume = 0;
  uint64_t high = 0;
  uint64_t low = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// The identity of what `literal` (no final "\" but at a root) opens, through a
// link at its end as a folder to empty is walked. False when it cannot be
// opened or gives no index.
bool IdentityOf(const std::wstring& literal, FolderIdentity& out) {
  Handle h(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) return false;
  out = {};
  // Under Wine the serial follows the drive letter (above): the index alone.
  if (UnderWine()) return QueryFileIndex(h.get(), out.low) && out.low != 0;
  // FileIdInfo (Windows 8 and later; the headers for Windows 7 do not name it).
  constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
  struct {
    ULONGLONG volumeSerialNumber;
    BYTE fileId[16];
  } id{};
  if (GetFileInformationByHandleEx(h.get(), kFileIdInfo, &id, sizeof id)) {
    out.volume = id.volumeSerialNumber;
    std::memcpy(&out.low, id.fileId, sizeof out.low);
    std::memcpy(&out.high, id.fileId + sizeof out.low, sizeof out.high);
  } else {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.get(), &info)) return false;
    out.volume = info.dwVolumeSerialNumber;
    out.low = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  return out.low != 0 || out.high != 0;
}

// `path` and every folder above it up to its drive or share root, as literal
// paths (without a final "\", but a root keeps it).
std::vector<std::wstring> LevelsOf(const std::wstring& path) {
  std::vector<std::wstring> out;
  std::wstring p = Literal(path);
  const PathRoot r = SplitRoot(p);
  if (p.empty() || !IsFull(r)) return out;
  const size_t rootEnd = r.rest + 1;  // the root's length with its "\"
  for (;;) {
    while (p.size() > rootEnd && IsSep(p.back())) p.pop_back();
    if (p.size() <= rootEnd) break;
    out.push_back(p);
    p.resize(p.find_last_of(L"\\/") + 1);
  }
  out.push_back(p.substr(0, r.rest) + L'\\');
  return out;
}

// What the rule holds: the comparable form of each protected folder, and the
// identities of each protected folder and of every folder above it. The levels
// are those of the folder's own spelling and of its final path: a drive letter
// mapped onto the profile makes Wine give the profile's final path as "F:\",
// which shows nothing above it, so the spelling is walked too.
struct ProtectedSet {
  std::vector<std::wstring> comparable;
  std::vector<FolderIdentity> identities;
};

ProtectedSet CurrentProtectedSet() {
  ProtectedSet set;
  std::vector<std::wstring> levels;
  for (const std::wstring& folder : ProtectedFolders()) {
    const std::wstring c = Comparable(folder);
    if (!c.empty()) set.comparable.push_back(c);
    const std::wstring finalSpelling = c.empty() ? c : c + L'\\';
    for (const std::wstring* spelling : {&folder, &finalSpelling})
      for (std::wstring& level : LevelsOf(*spelling))
        if (std::none_of(levels.begin(), levels.end(), [&](const std::wstring& l) { return SameTextNoCase(l, level); }))
          levels.push_back(std::move(level));
  }
  for (const std::wstring& level : levels) {
    FolderIdentity id;
    if (IdentityOf(level, id) && std::find(set.identities.begin(), set.identities.end(), id) == set.identities.end())
      set.identities.push_back(id);
  }
  return set;
}

}  // namespace

bool HoldsProtectedFolder(const std::wstring& folder) {
  const std::wstring outer = Comparable(folder);
  if (outer.empty()) return false;
  const ProtectedSet set = CurrentProtectedSet();
  // By spelling: a folder that does not exist yet, or whose identity cannot be
  // read, is still judged by where its path leads.
  for (const std::wstring& inner : set.comparable) {
    if (inner.size() >= outer.size() && SameTextNoCase(std::wstring_view(inner).substr(0, outer.size()), outer) &&
        (inner.size() == outer.size() || inner[outer.size()] == L'\\'))
      return true;
  }
  // By what it is: another drive letter, a mount or a link onto a protected
  // folder or a folder above one is that folder.
  FolderIdentity id;
  return IdentityOf(WithoutFinalSlash(Literal(folder)), id) &&
         std::find(set.identities.begin(), set.identities.end(), id) != set.identities.end();
}

PathCheck CheckPath(const std::wstring& path, PathUse use) {
  const PathRoot r = SplitRoot(path);
  PathCheck out;
  auto refuse = [&](PathCheck::Fault fault, const wchar_t* what) {
    out.fault = fault;
    out.why = (use == PathUse::Name ? L"The path \"" : L"The folder \"") + path + L"\" " + what;
    return out;
  };
  if (!IsFull(r)) return refuse(PathCheck::NotFull, L"is not a full path.");
  if (use == PathUse::Name) return out;
  const std::wstring_view rest = std::wstring_view(path).substr(r.rest);
  if (use != PathUse::List && ResolvesToRoot(rest)) return refuse(PathCheck::Root, L"is a drive root.");
  if (HasDotSegment(rest)) return refuse(PathCheck::DotSegment, L"holds a \".\" or \"..\" segment.");
  if (use == PathUse::Empty && HoldsProtectedFolder(path))
    return refuse(PathCheck::Protected, L"is a system, program or profile folder, or holds one.");
  return out;
}

std::wstring Literal(const std::wstring& p) {
  const PathRoot r = SplitRoot(p);
  if (!IsFull(r)) return {};
  // Taken as it is when already literal; "\\.\" names devices, not files.
  if (r.prefix) return p.compare(0, 4, L"\\\\?\\") == 0 || p.compare(0, 4, L"\\??\\") == 0 ? p : std::wstring();
  if (r.kind == RootKind::Drive) return p[2] == L'\\' ? L"\\\\?\\" + p : std::wstring();
  if (p[0] != L'\\' || p[1] != L'\\') return {};
  return L"\\\\?\\UNC\\" + p.substr(2);
}

bool IsDeviceName(std::wstring_view part) {
  std::wstring_view base = part.substr(0, part.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (SameTextNoCase(base, device)) return true;
  if (base.size() == 4 && (StartsWithNoCase(base, L"COM") || StartsWithNoCase(base, L"LPT"))) {
    const wchar_t d = base[3];
    return (d >= L'0' && d <= L'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
  }
  return false;
}

bool IsJoinableName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c == L'\\' || c == L'/' || c < 32) return false;
  return true;
}

const wchar_t* RefusalText(Refusal why) {
  switch (why) {
    case Refusal::None: return L"removed";
    case Refusal::Missing: return L"it no longer exists";
    case Refusal::InUse: return L"it is locked or in use";
    case Refusal::Link: return L"it is a link to another place and was left in place";
    case Refusal::Changed: return L"it changed after the scan";
    case Refusal::BadName: return L"its name cannot be addressed";
    case Refusal::NoBackup: return L"the backup failed (the backup folder is missing or not writable)";
    case Refusal::NotRecycled: return L"the recycle bin could not take it";
    case Refusal::TooLongForBin: return L"its path is too long for the recycle bin";
    case Refusal::CaseTwin:
      return L"another file in its folder has the same name in other letter case, so the recycle bin could not tell them apart";
    case Refusal::Stopped: return L"the overwrite was stopped";
    case Refusal::MountPoint: return L"a mount point left in place";
    case Refusal::Failed: break;
  }
  return L"it could not be removed";
}

namespace {

// One removal by handle of a file (folder false) or an empty folder (folder
// true). A link of either kind loses only its own name; anything else must be
// what was asked for and be where it is named.
bool RemoveName(const std::wstring& literal, bool folder, Refusal* why) {
  if (literal.empty()) return Say(why, Refusal::BadName), false;
  Handle h(CreateFileW(literal.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return Say(why, FromError(GetLastError())), false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag))
    return Say(why, Refusal::Failed), false;
  const bool isFolder = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool isLink = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (folder ? !isFolder : isFolder && !isLink) return Say(why, Refusal::Failed), false;
  if (!isLink) {
    const uint64_t openedAt = MountClock();
    // A Unix link that the platform does not mark: the handle is the target,
    // and deleting through it would remove the target.
    std::wstring finalPath;
    const Placement where = WhereIs(h.get(), literal, &finalPath);
    if (where == Placement::Elsewhere) return Say(why, Refusal::Link), false;
    if (where != Placement::Named) return Say(why, Refusal::Failed), false;
    // A mount the platform does not mark: what is mounted there is not ours.
    bool mountPoint = false;
    VolumeOf(h.get(), finalPath, openedAt, &mountPoint);
    if (mountPoint) return Say(why, Refusal::MountPoint), false;
    if (!ClearReadOnly(h.get(), tag.FileAttributes)) return Say(why, Refusal::InUse), false;
  }
  // A folder that still holds anything refuses the delete itself.
  if (!MarkForDelete(h.get())) return Say(why, FromError(GetLastError())), false;
  h.Close();
  Say(why, Refusal::None);
  return true;
}

}  // namespace

bool SeekTo(HANDLE h, uint64_t pos) {
  LARGE_INTEGER li;
  li.QuadPart = static_cast<LONGLONG>(pos);
  return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != 0;
}

bool ReadExact(HANDLE h, void* buffer, size_t len) {
  auto* p = static_cast<char*>(buffer);
  while (len > 0) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(len, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(h, p, want, &got, nullptr) || got == 0) return false;
    p += got;
    len -= got;
  }
  return true;
}

bool ReadAt(HANDLE h, uint64_t pos, void* buffer, size_t len) { return SeekTo(h, pos) && ReadExact(h, buffer, len); }

bool WriteAll(HANDLE h, const void* buffer, size_t len) {
  const auto* p = static_cast<const char*>(buffer);
  while (len > 0) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(len, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(h, p, want, &put, nullptr) || put == 0) return false;
    p += put;
    len -= put;
  }
  return true;
}

bool DeleteFileNow(const std::wstring& fullPath, Refusal* why) { return RemoveName(Literal(fullPath), false, why); }

bool RemoveEmptyFolder(const std::wstring& fullPath, Refusal* why) {
  return RemoveName(WithoutFinalSlash(Literal(fullPath)), true, why);
}

bool WriteFileReplacing(const std::wstring& fullPath, std::string_view bytes) {
  const std::wstring literal = Literal(fullPath);
  if (literal.empty()) return false;
  // The old file, if any, must be a plain file of that name: never replace through a link.
  {
    Handle old(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (old.valid()) {
      FILE_ATTRIBUTE_TAG_INFO tag{};
      if (!GetFileInformationByHandleEx(old.get(), FileAttributeTagInfo, &tag, sizeof tag)) return false;
      if (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
      if (!IsWhereNamed(old.get(), literal)) return false;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      return false;
    }
  }
  const std::wstring temp = literal + L".new~";
  {
    // The new text goes into a file of its own, never through a name already
    // there. A file left by a write that ended early gives way; a link put in
    // its place that cannot lose just its own name (a Unix link under Wine)
    // makes the write fail.
    auto create = [&] {
      return CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE made = create();
    if (made == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileNow(temp)) made = create();
    Handle h(made);
    if (!h.valid()) return false;
    if (!WriteAll(h.get(), bytes.data(), bytes.size()) || !FlushFileBuffers(h.get())) {
      MarkForDelete(h.get());
      return false;
    }
  }
  if (!MoveFileExW(temp.c_str(), literal.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileNow(temp);  // only our own file: never a link's target
    return false;
  }
  return true;
}

}  // namespace files

// ------------------------------------------------------------------ walk
namespace files {
namespace {

// The file index alone (FileInternalInformation): cheap where a full identity
// query is a round trip to the mount manager (under Wine).
}  // namespace

bool QueryFileIndex(HANDLE h, uint64_t& index) {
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

namespace {

struct Entry {
  std::wstring name;
  Seen seen;
};

// Opens a folder for listing by its literal path and checks, on that handle, that
// it is a real folder of that name: not a reparse point, not a name that leads
// elsewhere. Lists its entries into `files` and `folders` (dot entries left out,
// unjoinable names counted).
// The walk's root may lie behind a link (a junction on the way to a profile
// folder is common); every folder met during the walk may not.
bool ListFolder(const std::wstring& folderLiteral, bool isRoot, uint64_t& index, uint64_t& volume,
                std::vector<Entry>& files, std::vector<Entry>& folders, size_t& unjoinable) {
  const std::wstring name = WithoutFinalSlash(folderLiteral);
  Handle h(CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (isRoot ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
  if (!h.valid()) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) return false;
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::wstring finalPath;
  if (!isRoot && ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || WhereIs(h.get(), name, &finalPath) != Placement::Named))
    return false;
  if (isRoot) finalPath = FinalPathOf(h.get(), VOLUME_NAME_DOS);
  if (!QueryFileIndex(h.get(), index)) index = 0;
  // Every entry is on the folder's own volume: a mount point among them is an
  // edge the walk never hands on. 0 when it is not known (no final path): a
  // removal given such a record then refuses the file as one it cannot check.
  volume = VolumeOf(h.get(), finalPath, 0);

  std::vector<unsigned char> buf(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS cls = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(h.get(), cls, buf.data(), static_cast<DWORD>(buf.size()))) {
      DWORD e = GetLastError();
      return e == ERROR_NO_MORE_FILES || e == ERROR_FILE_NOT_FOUND;
    }
    cls = FileIdBothDirectoryInfo;
    size_t offset = 0;
    for (;;) {
      auto* info = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(buf.data() + offset);
      std::wstring_view entryName(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (entryName != L"." && entryName != L"..") {
        if (!IsJoinableName(entryName)) {
          ++unjoinable;
        } else {
          Entry e;
          e.name.assign(entryName);
          e.seen.fileId = static_cast<uint64_t>(info->FileId.QuadPart);
          e.seen.volume = volume;
          e.seen.size = static_cast<uint64_t>(info->EndOfFile.QuadPart);
          e.seen.lastWrite.dwLowDateTime = info->LastWriteTime.LowPart;
          e.seen.lastWrite.dwHighDateTime = static_cast<DWORD>(info->LastWriteTime.HighPart);
          e.seen.attributes = info->FileAttributes;
          e.seen.known = true;
          ((info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files).push_back(std::move(e));
        }
      }
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
  }
}

}  // namespace

bool WalkTree(const std::wstring& root, const std::function<Visit(const Listed&)>& visit, size_t* unjoinable,
              std::vector<std::wstring>* mountPoints) {
  size_t ignoredNames = 0;
  size_t& badNames = unjoinable ? *unjoinable : ignoredNames;
  if (root.empty() || root.back() != L'\\') return false;
  const std::wstring rootLiteral = Literal(root);
  if (rootLiteral.empty()) return false;
  // The walk hands out paths in the caller's form; the platform sees the literal form.
  const bool callerLiteral = rootLiteral == root;
  const bool unc = !callerLiteral && rootLiteral.compare(0, 8, L"\\\\?\\UNC\\") == 0;
  auto toCaller = [&](std::wstring& out, const std::wstring& literal) {
    if (callerLiteral) {
      out = literal;
    } else if (unc) {
      out.assign(L"\\\\");
      out.append(literal, 8, std::wstring::npos);
    } else {
      out.assign(literal, 4, std::wstring::npos);
    }
  };

  struct Frame {
    std::wstring folder;  // literal, ends in "\"
    std::vector<Entry> subfolders;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  std::vector<std::pair<uint64_t, uint64_t>> visited;  // (volume, index), kept sorted
  auto enter = [&](const std::wstring& folderLiteral, bool isRoot) -> int {  // 1 entered, 0 not walkable, -1 stopped
    uint64_t index = 0, volume = 0;
    std::vector<Entry> files, folders;
    if (!ListFolder(folderLiteral, isRoot, index, volume, files, folders, badNames)) return 0;
    if (index != 0) {
      const std::pair<uint64_t, uint64_t> id{volume, index};
      auto it = std::lower_bound(visited.begin(), visited.end(), id);
      if (it != visited.end() && *it == id) return 0;
      visited.insert(it, id);
    }
    std::wstring path;
    // A mount point is an edge like a link: never handed on, never walked into.
    auto isMount = [&](const Entry& e) {
      if (!MayBeMountPoint(e.seen.fileId) || !IsMountEntry(e.seen.fileId, index, e.name)) return false;
      if (mountPoints) {
        toCaller(path, folderLiteral);
        mountPoints->push_back(path + e.name);
      }
      return true;
    };
    for (Entry& f : files) {
      if (isMount(f)) continue;
      toCaller(path, folderLiteral);
      path += f.name;
      Listed l{f.name, path, f.seen};
      if (visit(l) == Visit::Stop) return -1;
    }
    folders.erase(std::remove_if(folders.begin(), folders.end(), isMount), folders.end());
    stack.push_back({folderLiteral, std::move(folders), 0});
    return 1;
  };
  if (enter(rootLiteral, true) == 0) return false;
  if (stack.empty()) return true;  // stopped among the root's files
  std::wstring path;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.subfolders.size()) {
      stack.pop_back();
      continue;
    }
    Entry& sub = top.subfolders[top.next++];
    std::wstring subLiteral = top.folder + sub.name + L'\\';
    toCaller(path, subLiteral);
    Listed l{sub.name, path, sub.seen};
    Visit v = visit(l);
    if (v == Visit::Stop) return true;
    if (v == Visit::SkipFolder || l.IsLink()) continue;
    if (enter(subLiteral, false) < 0) return true;  // `top` may be gone now: only the stack is touched after this
  }
  return true;
}

bool KeepsNameAsPlainPath(const std::wstring& fullPath) {
  const std::wstring literal = Literal(fullPath);
  return !literal.empty() && StripSegmentEnds(literal) == literal;
}

bool LeadsElsewhere(const std::wstring& fullPath) {
  const std::wstring literal = WithoutFinalSlash(Literal(fullPath));
  if (literal.empty()) return true;
  Handle h(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) {
    const DWORD err = GetLastError();
    return err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) return true;
  if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  return !IsWhereNamed(h.get(), literal);
}

std::wstring SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring why = text ? text : L"";
  if (text) LocalFree(text);
  while (!why.empty() && (why.back() == L'\n' || why.back() == L'\r' || why.back() == L' ' || why.back() == L'.'))
    why.pop_back();
  return why.empty() ? L"error " + std::to_wstring(error) : why;
}

bool MakeFolder(const std::wstring& fullPath, std::wstring& why) {
  const std::wstring literal = WithoutFinalSlash(Literal(fullPath));
  if (literal.empty()) {
    why = RefusalText(Refusal::BadName);
    return false;
  }
  if (CreateDirectoryW(literal.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS) {
    why = SystemReason(error);
    return false;
  }
  // Something of that name is there: it is used only as the plain folder it says it is.
  Handle h(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) {
    why = SystemReason(GetLastError());
    return false;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    why = SystemReason(GetLastError());
    return false;
  }
  std::wstring finalPath;
  const Placement where = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Placement::Elsewhere
                                                                             : WhereIs(h.get(), literal, &finalPath);
  if (where == Placement::Elsewhere) {
    why = fullPath + L" is a link to another place";
    return false;
  }
  // No final path at all: nothing shows where the folder is, so it is not used.
  if (where != Placement::Named) {
    why = fullPath + L" could not be checked: where it leads is not known";
    return false;
  }
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = fullPath + L" is a file, not a folder";
    return false;
  }
  bool mountPoint = false;
  VolumeOf(h.get(), finalPath, MountClock(), &mountPoint);
  if (mountPoint) {
    why = fullPath + L" is a mount point";
    return false;
  }
  return true;
}

bool RenameFile(const std::wstring& fromFullPath, const std::wstring& toFullPath) {
  const std::wstring from = Literal(fromFullPath), to = Literal(toFullPath);
  if (from.empty() || to.empty() || to.compare(0, 4, L"\\\\?\\") != 0) return false;
  Handle h(CreateFileW(from.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) return false;
  if (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  if (!IsWhereNamed(h.get(), from)) return false;
  return RenameOpenFile(h.get(), to);
}

bool RenameOpenFile(HANDLE h, const std::wstring& toLiteral) {
  if (toLiteral.compare(0, 4, L"\\\\?\\") != 0) return false;
  // "\\?\X" becomes the native "\??\X", which the rename takes as a full path.
  const std::wstring target = L"\\??\\" + toLiteral.substr(4);
  std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t), 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.c_str(), target.size() * sizeof(wchar_t));
  return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buf.size())) != 0;
}

}  // namespace files
