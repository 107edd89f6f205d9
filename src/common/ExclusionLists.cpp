#include "common/ExclusionLists.h"

#include <windows.h>
#include <oleauto.h>

#include <utility>

#include "common/AppEnv.h"
#include "common/ProgramState.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"

namespace {

constexpr size_t kMaxListEntries = 32768;
constexpr wchar_t kFieldSeparator = L'\x01';

// Plain list: the first of the candidate files that exists; lines of length 0
// are skipped, every other line is taken unchanged. A file that exists but
// cannot be read leaves the list empty and its path in `unreadable`.
void LoadPlainList(std::vector<std::wstring>& list, std::wstring& unreadable, const wchar_t* fileName,
                   const wchar_t* defaultFileName) {
  list.clear();
  unreadable.clear();
  std::wstring path = AppFile(fileName);
  if (!PathExists(path)) {
    if (!defaultFileName) return;
    path = AppFile(defaultFileName);
    if (!PathExists(path)) return;
  }
  const bool read = ReadAnsiLines(path, [&](std::wstring&& line) {
    if (line.empty()) return true;
    list.push_back(std::move(line));
    return list.size() < kMaxListEntries;
  });
  if (!read) {
    list.clear();
    unreadable = path;
  }
}

// A field read as a number, by the platform's own text-to-number conversion in
// the user's locale. A field with a NUL in it is no number.
bool ReadNumber(std::wstring_view field, double& out) {
  if (field.find(L'\0') != std::wstring_view::npos) return false;
  std::wstring text(field);
  return SUCCEEDED(VarR8FromStr(text.data(), LOCALE_USER_DEFAULT, 0, &out));
}

bool ReadDate(std::wstring_view field, double& out) {
  if (field.empty() || field.find(L'\0') != std::wstring_view::npos) return false;
  SYSTEMTIME st{};
  if (!ParseLocaleDate(std::wstring(field), st)) return false;
  out = SystemTimeToOleDate(st);
  return true;
}

// Splits at every single blank: two blanks in a row give an empty field, and
// an empty line gives no field at all.
std::vector<std::wstring_view> SplitAtBlanks(std::wstring_view line) {
  std::vector<std::wstring_view> fields;
  if (line.empty()) return fields;
  size_t start = 0;
  for (;;) {
    size_t blank = line.find(L' ', start);
    if (blank == std::wstring_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
}

void SetSearchDefaults(ListState& l) {
  l.IgnoreEmptyTarget = true;
  l.IgnoreEmptyWorkingDir = true;
  l.DateFilterOn = false;
  l.SkipReadOnly = true;
  l.SkipHidden = true;
  l.SkipSystem = true;
}

// Reads one line of "srch.txt" into the options. A field that cannot be read
// takes its own default and the rest of the line and file are still read, so
// one damaged value never switches the other options back.
void ReadSearchLine(int lineNo, std::wstring_view line, ListState& l) {
  if (lineNo < 2 || lineNo > 5) return;
  std::vector<std::wstring_view> f = SplitAtBlanks(line);
  double v = 0;
  auto number = [&](size_t i) { return i < f.size() && ReadNumber(f[i], v); };
  switch (lineNo) {
    case 2:
      l.IgnoreEmptyTarget = number(0) ? v == 1 : true;
      l.IgnoreEmptyWorkingDir = number(1) ? v == 1 : true;
      return;
    case 3: {
      // The filter needs both dates: without them it stays off.
      double first = 0, second = 0;
      bool on = number(0) && v != 0;
      bool dates = f.size() >= 3 && ReadDate(f[1], first) && ReadDate(f[2], second);
      l.DateFilterOn = on && dates;
      if (l.DateFilterOn) {
        l.DateFilterFirst = first;
        l.DateFilterSecond = second;
      }
      return;
    }
    case 4:
      // The size filter: no scan uses it.
      return;
    case 5: {
      bool* targets[3] = {&l.SkipReadOnly, &l.SkipHidden, &l.SkipSystem};
      for (size_t i = 0; i < 3; ++i) *targets[i] = number(i) ? v != 0 : true;
      return;
    }
  }
}

// The compiled form of the pattern list, rebuilt whenever the list in the
// program state differs from the one it was built from.
struct PatternCache {
  std::vector<std::wstring> source;
  std::vector<WildcardPattern> compiled;
  bool built = false;
};

PatternCache& Patterns() {
  static PatternCache cache;
  return cache;
}

const PatternCache& CurrentPatterns() {
  PatternCache& c = Patterns();
  const auto& list = State().lists.UnnecessaryPatterns;
  if (!c.built || c.source != list) {
    c.source = list;
    c.compiled.clear();
    c.compiled.reserve(list.size());
    for (const auto& p : list) c.compiled.emplace_back(p);
    c.built = true;
  }
  return c;
}

// Reusable upper-case buffers: the tests run once per file or folder scanned
// and must not allocate each time.
std::wstring& UpperBuffer(int which) {
  static std::wstring buffers[2];
  return buffers[which];
}

void AssignUpper(std::wstring& buffer, std::wstring_view text) {
  buffer.assign(text);
  UpperCaseInPlace(buffer);
}

}  // namespace

// ------------------------------------------------------------------ pattern

void UpperCaseInPlace(std::wstring& text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
}

WildcardPattern::WildcardPattern(std::wstring_view pattern) {
  std::wstring p(pattern);
  UpperCaseInPlace(p);
  for (size_t i = 0; i < p.size(); ++i) {
    wchar_t c = p[i];
    switch (c) {
      case L'*':
        if (tokens_.empty() || tokens_.back().kind != Kind::Star) tokens_.push_back({Kind::Star, false, 0, 0, 0});
        break;
      case L'?':
        tokens_.push_back({Kind::AnyOne, false, 0, 0, 0});
        break;
      case L'#':
        tokens_.push_back({Kind::Digit, false, 0, 0, 0});
        break;
      case L'[': {
        size_t close = p.find(L']', i + 1);
        if (close == std::wstring::npos) {
          valid_ = false;
          tokens_.clear();
          ranges_.clear();
          return;
        }
        std::wstring_view body(p.data() + i + 1, close - i - 1);
        Token t{Kind::Set, false, 0, static_cast<unsigned>(ranges_.size()), 0};
        if (!body.empty() && body[0] == L'!') {
          t.negate = true;
          body.remove_prefix(1);
        }
        // A hyphen between two characters makes a range; first or last it is itself.
        for (size_t k = 0; k < body.size();) {
          if (k + 2 < body.size() && body[k + 1] == L'-') {
            ranges_.emplace_back(body[k], body[k + 2]);
            k += 3;
          } else {
            ranges_.emplace_back(body[k], body[k]);
            k += 1;
          }
        }
        t.setEnd = static_cast<unsigned>(ranges_.size());
        tokens_.push_back(t);
        i = close;
        break;
      }
      default:
        tokens_.push_back({Kind::Literal, false, c, 0, 0});
        break;
    }
  }
}

bool WildcardPattern::MatchOne(const Token& t, wchar_t c) const {
  switch (t.kind) {
    case Kind::AnyOne:
      return true;
    case Kind::Digit:
      return c >= L'0' && c <= L'9';
    case Kind::Literal:
      return c == t.ch;
    case Kind::Set: {
      bool in = false;
      for (unsigned r = t.setBegin; r < t.setEnd && !in; ++r) in = (c >= ranges_[r].first && c <= ranges_[r].second);
      return in != t.negate;
    }
    case Kind::Star:
      break;
  }
  return false;
}

bool WildcardPattern::Matches(std::wstring_view name) const {
  if (!valid_) return false;
  // Every token but "*" takes exactly one character, so one remembered star
  // position is enough: on a mismatch the last star takes one more character.
  const size_t tokenCount = tokens_.size();
  size_t t = 0, n = 0;
  size_t starToken = SIZE_MAX, starName = 0;
  while (n < name.size()) {
    if (t < tokenCount && tokens_[t].kind == Kind::Star) {
      starToken = t++;
      starName = n;
      continue;
    }
    if (t < tokenCount && MatchOne(tokens_[t], name[n])) {
      ++t;
      ++n;
      continue;
    }
    if (starToken == SIZE_MAX) return false;
    t = starToken + 1;
    n = ++starName;
  }
  while (t < tokenCount && tokens_[t].kind == Kind::Star) ++t;
  return t == tokenCount;
}

// ------------------------------------------------------------------ loaders

void LoadIgnoredFiles() {
  LoadPlainList(State().lists.IgnoredFiles, State().lists.IgnoredFilesUnreadable, L"IFI.txt", L"DefIFI.txt");
}

void LoadExcludedFolders() {
  LoadPlainList(State().lists.ExcludedFolders, State().lists.ExcludedFoldersUnreadable, L"UDIFO.txt", nullptr);
}

void LoadIgnoredExtensions() {
  LoadPlainList(State().lists.IgnoredExtensions, State().lists.IgnoredExtensionsUnreadable, L"IE.txt",
                L"DefIE.txt");
}

void LoadUnnecessaryPatterns() {
  auto& list = State().lists.UnnecessaryPatterns;
  list.clear();
  std::wstring path = AppFile(L"UNFI.txt");
  if (!PathExists(path)) path = AppFile(L"DefUNFI.txt");
  if (PathExists(path)) {
    ReadAnsiLines(path, [&](std::wstring&& line) {
      if (line.empty()) return true;
      std::wstring_view view(line);
      size_t sep1 = view.find(kFieldSeparator);
      double enabled = 0;
      if (!ReadNumber(view.substr(0, sep1), enabled)) return false;  // damaged: keep what was read
      if (enabled != 1) return true;
      if (sep1 == std::wstring_view::npos) return false;              // ticked line without a pattern
      size_t sep2 = view.find(kFieldSeparator, sep1 + 1);
      size_t len = (sep2 == std::wstring_view::npos) ? std::wstring_view::npos : sep2 - sep1 - 1;
      list.emplace_back(view.substr(sep1 + 1, len));
      return list.size() < kMaxListEntries;
    });
  }
  CurrentPatterns();  // compile now, not at the first file of a scan
}

void LoadSearchOptions() {
  ListState& l = State().lists;
  std::wstring path = AppFile(L"srch.txt");
  if (!PathExists(path)) {
    SetSearchDefaults(l);
    return;
  }
  int lineNo = 0;
  ReadAnsiLines(path, [&](std::wstring&& line) {
    ReadSearchLine(++lineNo, line, l);
    return lineNo < 5;
  });
}

// ------------------------------------------------------------------ tests

std::vector<std::wstring> UnreadableLists() {
  std::vector<std::wstring> out;
  for (const std::wstring* path : {&State().lists.IgnoredFilesUnreadable, &State().lists.IgnoredExtensionsUnreadable,
                                   &State().lists.ExcludedFoldersUnreadable})
    if (!path->empty()) out.push_back(*path);
  return out;
}

bool IsIgnoredFile(std::wstring_view name) {
  if (!State().lists.IgnoredFilesUnreadable.empty()) return true;
  for (const auto& entry : State().lists.IgnoredFiles)
    if (SameTextNoCase(entry, name)) return true;
  return false;
}

bool IsIgnoredExtension(std::wstring_view name) {
  if (!State().lists.IgnoredExtensionsUnreadable.empty()) return true;
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos) return false;
  std::wstring_view ext = name.substr(dot + 1);
  for (const auto& entry : State().lists.IgnoredExtensions)
    if (SameTextNoCase(entry, ext)) return true;
  return false;
}

bool IsExcludedFolder(std::wstring_view path) {
  if (!State().lists.ExcludedFoldersUnreadable.empty()) return true;
  const auto& list = State().lists.ExcludedFolders;
  if (list.empty()) return false;
  std::wstring& upperPath = UpperBuffer(0);
  std::wstring& upperEntry = UpperBuffer(1);
  AssignUpper(upperPath, path);
  for (const auto& entry : list) {
    AssignUpper(upperEntry, entry);
    if (upperPath.find(upperEntry) != std::wstring::npos) return true;
  }
  return false;
}

bool IsUnnecessaryFile(std::wstring_view name) {
  const PatternCache& c = CurrentPatterns();
  if (c.compiled.empty()) return false;
  std::wstring& upperName = UpperBuffer(0);
  AssignUpper(upperName, name);
  for (const auto& pattern : c.compiled) {
    if (!pattern.valid()) return false;
    if (pattern.Matches(upperName)) return true;
  }
  return false;
}
