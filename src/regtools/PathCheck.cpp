#include "regtools/PathCheck.h"

#include <vector>

#include "common/FileLayer.h"
#include "common/RegistryHelpers.h"
#include "common/ShellHelpers.h"
#include "common/TextHelpers.h"
#include "regtools/FrmInvalidAppPath.h"

namespace regtools {

namespace {

constexpr size_t kMaxPathChars = 32767;

// Where the candidate paths of an unquoted command line end, longest first: the
// whole text, then the text before each blank, right to left, each without its
// trailing blanks. A run of blanks gives one candidate, so a long run costs
// nothing more than one blank.
std::vector<size_t> CandidateEnds(const std::wstring& text) {
  std::vector<size_t> ends;
  auto add = [&](size_t end) {
    while (end > 0 && text[end - 1] == L' ') --end;
    if (end > 0 && (ends.empty() || ends.back() != end)) ends.push_back(end);
  };
  add(text.size());
  for (size_t i = text.size(); i-- > 0;)
    if (text[i] == L' ' && (i == 0 || text[i - 1] != L' ')) add(i);
  return ends;
}

std::wstring Trimmed(const std::wstring& text) {
  size_t b = text.find_first_not_of(L" \t");
  if (b == std::wstring::npos) return {};
  return text.substr(b, text.find_last_not_of(L" \t") - b + 1);
}

bool AllDigits(std::wstring_view s) {
  if (s.empty()) return false;
  for (wchar_t c : s)
    if (c < L'0' || c > L'9') return false;
  return true;
}

// The text without an icon index (",N" or ",-N") or a type-library suffix
// ("\N") at its end; empty when it has neither.
std::wstring WithoutIndex(const std::wstring& text) {
  const size_t comma = text.rfind(L',');
  if (comma != std::wstring::npos && comma > 0) {
    std::wstring_view n = std::wstring_view(text).substr(comma + 1);
    if (!n.empty() && n[0] == L'-') n.remove_prefix(1);
    if (AllDigits(n)) return Trimmed(text.substr(0, comma));
  }
  const size_t slash = text.rfind(L'\\');
  if (slash != std::wstring::npos && slash > 2 && AllDigits(std::wstring_view(text).substr(slash + 1)))
    return text.substr(0, slash);
  return {};
}

// True when the text still holds a "%NAME%" the environment did not know.
bool HoldsUnexpandedVariable(const std::wstring& text) {
  size_t open = text.find(L'%');
  while (open != std::wstring::npos) {
    size_t close = text.find(L'%', open + 1);
    if (close == std::wstring::npos) return false;
    std::wstring_view name = std::wstring_view(text).substr(open + 1, close - open - 1);
    if (!name.empty() && name.find_first_of(L"\\ ") == std::wstring_view::npos) return true;
    open = close;
  }
  return false;
}

bool HasVariable(const wchar_t* name) { return GetEnvironmentVariableW(name, nullptr, 0) > 0; }

// Replaces every `from` (any case) by `to`.
void ReplaceNoCase(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  for (size_t at = FindNoCase(text, from); at != std::wstring::npos; at = FindNoCase(text, from, at + to.size()))
    text.replace(at, from.size(), to);
}

// True when `path` is `folder` or lies below it.
bool IsAtOrBelow(const std::wstring& path, const std::wstring& folder) {
  return !folder.empty() && path.size() >= folder.size() && StartsWithNoCase(path, folder) &&
         (path.size() == folder.size() || path[folder.size()] == L'\\');
}

std::wstring Wow64SystemDir() {
  wchar_t buf[MAX_PATH + 1] = {};
  UINT n = GetSystemWow64DirectoryW(buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

// The folders below the system folder that a 32-bit program reaches as they
// are: the file system does not send them to the 32-bit system folder.
constexpr const wchar_t* kNotRedirected[] = {L"catroot", L"catroot2", L"drivers\\etc", L"logfiles", L"spool"};
// Sent there on some versions and not on others: a 32-bit program may reach either.
constexpr const wchar_t* kRedirectedOnSomeVersions[] = {L"driverstore"};

template <size_t N>
bool BelowAnyOf(const std::wstring& system, const std::wstring& path, const wchar_t* const (&names)[N]) {
  for (const wchar_t* name : names)
    if (IsAtOrBelow(path, system + L"\\" + name)) return true;
  return false;
}

// The places a 32-bit program may reach by this name: its "system32" is the
// 32-bit system folder (but for the exempt folders) and "Sysnative" the real
// system folder. Empty when the 32-bit folder is unknown and the path lies in
// the system folder (nothing to test).
std::vector<std::wstring> Wow32Places(const std::wstring& path) {
  const std::wstring system = GetSystemDir();
  if (IsAtOrBelow(path, system)) {
    if (BelowAnyOf(system, path, kNotRedirected)) return {path};
    const std::wstring wow = Wow64SystemDir();
    if (wow.empty()) return {};
    const std::wstring mapped = wow + path.substr(system.size());
    if (BelowAnyOf(system, path, kRedirectedOnSomeVersions))
      return {path, mapped};
    return {mapped};
  }
  const std::wstring sysnative = GetWindowsDir() + L"\\Sysnative";
  if (IsAtOrBelow(path, sysnative)) return {system + path.substr(sysnative.size())};
  return {path};
}

std::vector<std::wstring> PlacesFor(const std::wstring& path, bool wow32) {
  return wow32 ? Wow32Places(path) : std::vector<std::wstring>{path};
}

// The full path the platform makes of a full path: trailing blanks and dots
// trimmed where it trims them, "." and ".." resolved. Empty when it cannot.
std::wstring AsPlatformReads(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0 || n > kMaxPathChars + 1) return {};
  std::wstring out(n, L'\0');
  DWORD m = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  if (m == 0 || m >= n) return {};
  out.resize(m);
  return out;
}

bool IsBareName(const std::wstring& text) {
  return !text.empty() && text.find_first_of(L"\\/:") == std::wstring::npos && text.find_first_not_of(L". ") != std::wstring::npos;
}

// What is at one full path: Unknown, Missing, or there (a folder or not).
struct Look {
  PathState state = PathState::Unknown;
  bool folder = false;
};

// A drive that will answer the same tomorrow: a fixed (or RAM) drive that is
// there now. A share, a removable or network drive, a letter naming no drive:
// a file not found there may only be out of reach.
bool OnSettledDrive(const std::wstring& path) {
  std::wstring_view p = path;
  if (p.starts_with(L"\\\\?\\")) p.remove_prefix(4);
  if (p.size() < 3 || p[1] != L':' || p[2] != L'\\') return false;
  const wchar_t letter = p[0];
  if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))) return false;
  const wchar_t root[] = {letter, L':', L'\\', L'\0'};
  const UINT type = GetDriveTypeW(root);
  return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

Look LookAt(const std::wstring& path) {
  if (path.empty()) return {};
  std::wstring literal = files::Literal(path);
  const std::wstring& asked = literal.empty() ? path : literal;
  const DWORD attributes = GetFileAttributesW(asked.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return {PathState::Exists, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
  const DWORD error = GetLastError();
  if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && OnSettledDrive(path))
    return {PathState::Missing};
  return {};
}

// One full path as the views read it. `complete`: the candidate is a whole
// item of the data (not a prefix before a blank, not a form without its index,
// not a lookup's answer); only a complete item may name a folder, and only when
// the target allows it. A folder where a file must be is no file: that form is
// missing. A complete item naming a folder where a file is wanted proves nothing.
Probe ProbeFull(const std::wstring& candidate, bool wow32, bool complete, Target target) {
  if (!files::CheckPath(candidate, files::PathUse::Name)) return {};
  const std::wstring path = AsPlatformReads(candidate);
  if (path.empty() || !files::CheckPath(path, files::PathUse::Name)) return {};
  const std::vector<std::wstring> places = PlacesFor(path, wow32);
  if (places.empty()) return {};
  Probe missing;
  bool allMissing = true;
  for (const std::wstring& place : places) {
    Look look = LookAt(place);
    if (look.state == PathState::Exists && look.folder) {
      if (!complete) look.state = PathState::Missing;
      else if (target == Target::FileOrFolder) return {PathState::Exists, place};
      else look.state = PathState::Unknown;
    }
    if (look.state == PathState::Exists) return {PathState::Exists, place};
    if (look.state != PathState::Missing) allMissing = false;
    else if (missing.file.empty()) missing = {PathState::Missing, place};
  }
  return allMissing ? missing : Probe{};
}

// A bare name as the platform finds a program: on the search path, or under
// App Paths. What a lookup finds must be a file. Not found is no proof of
// anything: Unknown.
Probe ResolveBareNameUnmarked(const std::wstring& name, bool wow32) {
  wchar_t found[MAX_PATH] = {};
  DWORD n = SearchPathW(nullptr, name.c_str(), L".exe", MAX_PATH, found, nullptr);
  if (n > 0 && n < MAX_PATH) {
    Probe p = ProbeFull(found, wow32, /*complete*/ false, Target::File);
    if (p.state == PathState::Exists) return p;
  }
  std::vector<std::wstring> names{name};
  if (name.find(L'.') == std::wstring::npos) names.push_back(name + L".exe");
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const std::wstring& each : names) {
      std::wstring target = Trimmed(reg::ReadPathText(root, std::wstring(kAppPathsKey) + L"\\" + each, L""));
      if (target.size() > 1 && target.front() == L'"') {
        size_t close = target.find(L'"', 1);
        target = target.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
      }
      // Only a full path is followed: App Paths never leads on to another name.
      Probe p = ProbeFull(target, wow32, /*complete*/ false, Target::File);
      if (p.state == PathState::Exists) return p;
    }
  }
  return {};
}

Probe ResolveBareName(const std::wstring& name, bool wow32) {
  Probe p = ResolveBareNameUnmarked(name, wow32);
  p.searched = true;
  return p;
}

// One candidate: a bare name, or a full path as it stands and without an index.
// `complete`: the candidate is a whole item of the data (see ProbeFull).
Probe ProbeCandidate(const std::wstring& candidate, bool wow32, bool complete, Target target) {
  if (IsBareName(candidate)) return ResolveBareName(candidate, wow32);
  Probe p = ProbeFull(candidate, wow32, complete, target);
  if (p.state == PathState::Exists) return p;
  const std::wstring bare = WithoutIndex(candidate);
  if (bare.empty()) return p;
  // An index belongs to a file: the form without it must be one.
  Probe q = IsBareName(bare) ? ResolveBareName(bare, wow32) : ProbeFull(bare, wow32, /*complete*/ false, target);
  if (q.state == PathState::Exists) return q;
  // Missing only when both forms are.
  if (p.state == PathState::Missing && q.state == PathState::Missing) return p;
  return {};
}

// One part of the data (no ";" list): a quoted path, or a command line whose
// leading runs before a blank count only as files.
Probe ProbePart(const std::wstring& part, bool wow32, Target target) {
  if (part.empty()) return {};
  if (part[0] == L'"') {
    size_t close = part.find(L'"', 1);
    if (close == std::wstring::npos) return {};
    return ProbeCandidate(part.substr(1, close - 1), wow32, /*complete*/ true, target);
  }
  Probe firstMissing;
  bool allMissing = true;
  for (size_t end : CandidateEnds(part)) {
    // No path is that long: the platform could only answer "bad name".
    if (end > kMaxPathChars) {
      allMissing = false;
      continue;
    }
    Probe p = ProbeCandidate(part.substr(0, end), wow32, /*complete*/ end == part.size(), target);
    if (p.state == PathState::Exists) return p;
    if (p.state != PathState::Missing) allMissing = false;
    else if (firstMissing.file.empty()) firstMissing = p;
  }
  return allMissing && firstMissing.state == PathState::Missing ? firstMissing : Probe{};
}

// True when `file` is what the expanded text names as it stands: the whole
// text (or the whole of an enclosing pair of quotes) a full path the platform
// reads unchanged, reaching that one file in this view.
bool IsEntireText(const std::wstring& expanded, bool wow32, const std::wstring& file) {
  std::wstring own = expanded;
  if (own.size() >= 2 && own.front() == L'"' && own.back() == L'"') own = own.substr(1, own.size() - 2);
  if (own.empty() || own.find(L'"') != std::wstring::npos) return false;
  if (!files::CheckPath(own, files::PathUse::Name) || AsPlatformReads(own) != own) return false;
  const std::vector<std::wstring> places = PlacesFor(own, wow32);
  return places.size() == 1 && places[0] == file;
}

// The data as one view reads it.
Probe ProbeInView(const std::wstring& data, bool wow32, Target target) {
  const std::wstring expanded = ExpandRegistryText(data, wow32);
  const std::wstring text = Trimmed(expanded);
  if (text.empty() || HoldsUnexpandedVariable(text)) return {};
  Probe result;
  if (text[0] == L'"' || text.find(L';') == std::wstring::npos) {
    result = ProbePart(text, wow32, target);
  } else {
    // A list: one living part keeps the whole value.
    Probe firstMissing;
    bool allMissing = true;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find(L';', start);
      if (end == std::wstring::npos) end = text.size();
      const std::wstring part = Trimmed(text.substr(start, end - start));
      start = end + 1;
      if (part.empty()) continue;
      Probe p = ProbePart(part, wow32, target);
      if (p.state == PathState::Exists) {
        result = p;
        break;
      }
      if (p.state != PathState::Missing) allMissing = false;
      else if (firstMissing.file.empty()) firstMissing = p;
    }
    if (result.state != PathState::Exists && allMissing && firstMissing.state == PathState::Missing)
      result = firstMissing;
  }
  result.entire = !result.searched && !result.file.empty() && IsEntireText(expanded, wow32, result.file);
  return result;
}

}  // namespace

PathState ProbePath(const std::wstring& path) { return LookAt(path).state; }

std::wstring ExpandRegistryText(const std::wstring& data, bool wow32) {
  std::wstring text = data;
  if (wow32) {
    if (HasVariable(L"ProgramFiles(x86)")) ReplaceNoCase(text, L"%ProgramFiles%", L"%ProgramFiles(x86)%");
    if (HasVariable(L"CommonProgramFiles(x86)"))
      ReplaceNoCase(text, L"%CommonProgramFiles%", L"%CommonProgramFiles(x86)%");
  }
  return reg::ExpandEnvironment(text);
}

Probe ProbeRegistryPath(const std::wstring& data, View view, Target target) {
  if (view != View::Both) return ProbeInView(data, view == View::Wow32, target);
  // A key both views share: its data is read by 64-bit and 32-bit programs
  // alike, and is gone only when it is gone for both.
  const Probe native = ProbeInView(data, false, target);
  const Probe wow = ProbeInView(data, true, target);
  const bool oneFile = native.entire && wow.entire && native.file == wow.file;
  Probe result;
  if (native.state == PathState::Exists) result = native;
  else if (wow.state == PathState::Exists) result = wow;
  else if (native.state == PathState::Missing && wow.state == PathState::Missing) result = native;
  else return {};
  result.searched = native.searched || wow.searched;
  // "Delete the file also" may only take a file both readers name alike.
  result.entire = oneFile;
  return result;
}

View ViewOfKey(HKEY root, const std::wstring& path) {
  if (reg::InWow32View(path)) return View::Wow32;
  // A user's keys are read and written by 32-bit programs as much as by
  // 64-bit ones: their data is gone only when gone as both read it.
  if (root == HKEY_CURRENT_USER || root == HKEY_USERS) return View::Both;
  static const std::wstring kSoftware = L"Software\\";
  if (root != HKEY_LOCAL_MACHINE || !StartsWithNoCase(path, kSoftware)) return View::Native;
  const std::wstring twin = L"Software\\Wow6432Node\\" + path.substr(kSoftware.size());
  return reg::SameKey(root, path, root, twin) ? View::Both : View::Native;
}

bool DeleteNamedFile(const std::wstring& fullPath) {
  if (fullPath.size() < 3 || !files::CheckPath(fullPath, files::PathUse::Name)) return false;
  // Only a plain file that is where its name says: never a folder, never a
  // link, never reached through a folder link on the way (the file layer's own
  // check on the handle does not see every such link under Wine).
  const Look look = LookAt(fullPath);
  if (look.state != PathState::Exists || look.folder || files::LeadsElsewhere(fullPath)) return false;
  for (size_t slash = fullPath.find(L'\\', 3); slash != std::wstring::npos; slash = fullPath.find(L'\\', slash + 1))
    if (files::LeadsElsewhere(fullPath.substr(0, slash))) return false;
  return files::DeleteFileNow(fullPath);
}

std::wstring FindProgramFile(const std::wstring& candidate) {
  if (candidate.empty()) return {};
  if (files::CheckPath(candidate, files::PathUse::Name)) {
    std::wstring literal = files::Literal(candidate);
    DWORD a = GetFileAttributesW((literal.empty() ? candidate : literal).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) ? candidate : std::wstring();
  }
  // A bare name only; a relative path with folders is not looked up.
  if (candidate.find_first_of(L"\\/:") != std::wstring::npos) return {};
  wchar_t found[MAX_PATH] = {};
  DWORD n = SearchPathW(nullptr, candidate.c_str(), L".exe", MAX_PATH, found, nullptr);
  if (n == 0 || n >= MAX_PATH) return {};
  DWORD a = GetFileAttributesW(found);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) ? std::wstring(found) : std::wstring();
}

CommandSplit SplitCommandLine(const std::wstring& line,
                              const std::function<std::wstring(const std::wstring&)>& findFile) {
  CommandSplit split;
  size_t start = line.find_first_not_of(L' ');
  if (start == std::wstring::npos) return split;
  std::wstring text = line.substr(start);
  auto rest = [](const std::wstring& s) {
    size_t p = s.find_first_not_of(L' ');
    return p == std::wstring::npos ? std::wstring() : s.substr(p);
  };
  if (text[0] == L'"') {
    size_t close = text.find(L'"', 1);
    std::wstring program = text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    split.program = findFile(program);
    if (!split.program.empty() && close != std::wstring::npos) split.parameters = rest(text.substr(close + 1));
    return split;
  }
  for (size_t end : CandidateEnds(text)) {
    if (end > kMaxPathChars) continue;
    std::wstring found = findFile(text.substr(0, end));
    if (found.empty()) continue;
    split.program = found;
    split.parameters = rest(text.substr(end));
    return split;
  }
  return split;
}

}  // namespace regtools
