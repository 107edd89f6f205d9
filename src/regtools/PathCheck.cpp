#include "regtools/PathCheck.h"

#include <vector>

#include "common/FileLayer.h"
#include "common/ShellHelpers.h"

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
    if (ends.empty() || ends.back() != end) ends.push_back(end);
  };
  add(text.size());
  for (size_t i = text.size(); i-- > 0;)
    if (text[i] == L' ' && (i == 0 || text[i - 1] != L' ')) add(i);
  return ends;
}

}  // namespace

PathState ProbePath(const std::wstring& path) {
  if (path.empty()) return PathState::Unknown;
  std::wstring literal = files::Literal(path);
  const std::wstring& asked = literal.empty() ? path : literal;
  if (GetFileAttributesW(asked.c_str()) != INVALID_FILE_ATTRIBUTES) return PathState::Present;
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

PathState ProbeCommandPath(const std::wstring& data) {
  if (!data.empty() && data[0] == L'"') {
    size_t close = data.find(L'"', 1);
    return ProbePath(data.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
  }
  // Longest first: the whole text, then the text before each blank, right to left.
  bool allMissing = true;
  for (size_t end : CandidateEnds(data)) {
    // No path is that long: the platform could only answer "bad name".
    if (end > kMaxPathChars) {
      allMissing = false;
      continue;
    }
    if (end < 3) continue;
    PathState s = ProbePath(data.substr(0, end));
    if (s == PathState::Present) return PathState::Present;
    if (s != PathState::Missing) allMissing = false;
  }
  return allMissing ? PathState::Missing : PathState::Unknown;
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
    if (end == 0 || end > kMaxPathChars) continue;
    std::wstring found = findFile(text.substr(0, end));
    if (found.empty()) continue;
    split.program = found;
    split.parameters = rest(text.substr(end));
    return split;
  }
  return split;
}

}  // namespace regtools
