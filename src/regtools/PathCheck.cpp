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

// The path a 32-bit program reaches by this name: its "system32" is the 32-bit
// system folder and "Sysnative" the real system folder. Empty when the 32-bit
// folder is unknown and the path lies in the system folder (nothing to test).
std::wstring ForView(const std::wstring& path, bool wow32) {
  if (!wow32) return path;
  const std::wstring system = GetSystemDir();
  if (IsAtOrBelow(path, system)) {
    const std::wstring wow = Wow64SystemDir();
    return wow.empty() ? std::wstring() : wow + path.substr(system.size());
  }
  const std::wstring sysnative = GetWindowsDir() + L"\\Sysnative";
  if (IsAtOrBelow(path, sysnative)) return system + path.substr(sysnative.size());
  return path;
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

Probe ProbeFull(const std::wstring& candidate, bool wow32) {
  if (!files::CheckPath(candidate, files::PathUse::Name)) return {};
  std::wstring path = AsPlatformReads(candidate);
  if (path.empty() || !files::CheckPath(path, files::PathUse::Name)) return {};
  path = ForView(path, wow32);
  if (path.empty()) return {};
  PathState state = ProbePath(path);
  if (state == PathState::Unknown) return {};
  return {state, path};
}

// A bare name as the platform finds a program: on the search path, or under
// App Paths. Not found is no proof of anything: Unknown.
Probe ResolveBareNameUnmarked(const std::wstring& name, bool wow32) {
  wchar_t found[MAX_PATH] = {};
  DWORD n = SearchPathW(nullptr, name.c_str(), L".exe", MAX_PATH, found, nullptr);
  if (n > 0 && n < MAX_PATH) {
    Probe p = ProbeFull(found, wow32);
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
      Probe p = ProbeFull(target, wow32);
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
Probe ProbeCandidate(const std::wstring& candidate, bool wow32) {
  if (IsBareName(candidate)) return ResolveBareName(candidate, wow32);
  Probe p = ProbeFull(candidate, wow32);
  if (p.state == PathState::Exists) return p;
  const std::wstring bare = WithoutIndex(candidate);
  if (bare.empty()) return p;
  Probe q = IsBareName(bare) ? ResolveBareName(bare, wow32) : ProbeFull(bare, wow32);
  if (q.state == PathState::Exists) return q;
  // Missing only when both forms are.
  if (p.state == PathState::Missing && q.state == PathState::Missing) return p;
  return {};
}

// One part of the data (no ";" list): a quoted path, or a command line.
Probe ProbePart(const std::wstring& part, bool wow32) {
  if (part.empty()) return {};
  if (part[0] == L'"') {
    size_t close = part.find(L'"', 1);
    if (close == std::wstring::npos) return {};
    return ProbeCandidate(part.substr(1, close - 1), wow32);
  }
  Probe firstMissing;
  bool allMissing = true;
  for (size_t end : CandidateEnds(part)) {
    // No path is that long: the platform could only answer "bad name".
    if (end > kMaxPathChars) {
      allMissing = false;
      continue;
    }
    Probe p = ProbeCandidate(part.substr(0, end), wow32);
    if (p.state == PathState::Exists) return p;
    if (p.state != PathState::Missing) allMissing = false;
    else if (firstMissing.file.empty()) firstMissing = p;
  }
  return allMissing && firstMissing.state == PathState::Missing ? firstMissing : Probe{};
}

}  // namespace

PathState ProbePath(const std::wstring& path) {
  if (path.empty()) return PathState::Unknown;
  std::wstring literal = files::Literal(path);
  const std::wstring& asked = literal.empty() ? path : literal;
  if (GetFileAttributesW(asked.c_str()) != INVALID_FILE_ATTRIBUTES) return PathState::Exists;
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return PathState::Missing;
  return PathState::Unknown;
}

bool OnRemovableOrRemoteDrive(const std::wstring& path) {
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return true;
  if (path.size() < 2 || path[1] != L':') return false;
  std::wstring root = path.substr(0, 2) + L"\\";
  UINT type = GetDriveTypeW(root.c_str());
  return type == DRIVE_REMOVABLE || type == DRIVE_CDROM || type == DRIVE_REMOTE;
}

std::wstring ExpandRegistryText(const std::wstring& data, bool wow32) {
  std::wstring text = data;
  if (wow32) {
    if (HasVariable(L"ProgramFiles(x86)")) ReplaceNoCase(text, L"%ProgramFiles%", L"%ProgramFiles(x86)%");
    if (HasVariable(L"CommonProgramFiles(x86)"))
      ReplaceNoCase(text, L"%CommonProgramFiles%", L"%CommonProgramFiles(x86)%");
  }
  return reg::ExpandEnvironment(text);
}

Probe ProbeRegistryPath(const std::wstring& data, bool wow32) {
  const std::wstring text = Trimmed(ExpandRegistryText(data, wow32));
  if (text.empty() || HoldsUnexpandedVariable(text)) return {};
  if (text[0] == L'"' || text.find(L';') == std::wstring::npos) return ProbePart(text, wow32);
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
    Probe p = ProbePart(part, wow32);
    if (p.state == PathState::Exists) return p;
    if (p.state != PathState::Missing) allMissing = false;
    else if (firstMissing.file.empty()) firstMissing = p;
  }
  return allMissing && firstMissing.state == PathState::Missing ? firstMissing : Probe{};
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
