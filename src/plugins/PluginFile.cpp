/*
 * Reads and writes the plug-in text format. PluginText writes each entry as its kind letter
 * followed by separator-led fields, and ParsePlugin, through SplitFields, turns such lines back
 * into the model; the round trip holds only for fields that IsStorableField accepts.
 * ReadPluginLines numbers every line and gathers what it refused. SavePlugin writes the text,
 * first making the Plugins folder when the file sits directly in it.
 */
#include "plugins/PluginFile.h"

#include <cwctype>

#include "common/AppEnv.h"
#include "common/FileLayer.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"

namespace plugins {
namespace {
constexpr wchar_t kCrLf[] = L"\r\n";

// Each field is led by the separator, so an empty field still keeps its place: F, "Yes", "" gives
// F, separator, Yes, separator, separator.
void AppendLine(std::wstring& out, wchar_t kind, std::initializer_list<const std::wstring*> fields) {
  out += kind;
  for (const std::wstring* f : fields) {
    out += kFieldSeparator;
    out += *f;
  }
  out += kCrLf;
}

// A field that a line lacks reads as an empty string that outlives the call.
const std::wstring& Field(const std::vector<std::wstring>& fields, size_t i) {
  static const std::wstring kEmpty;
  return i < fields.size() ? fields[i] : kEmpty;
}
}  // namespace

// Always at least one element: an empty line gives one empty field, and "a" followed by two
// separators gives "a", "" and "".
std::vector<std::wstring> SplitFields(std::wstring_view line) {
  std::vector<std::wstring> out;
  size_t start = 0;
  for (;;) {
    size_t end = line.find(kFieldSeparator, start);
    if (end == std::wstring_view::npos) {
      out.emplace_back(line.substr(start));
      return out;
    }
    out.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
}

std::wstring PluginText(const Plugin& p) {
  std::wstring out;
  AppendLine(out, L'D', {&p.description});
  for (const FileEntry& e : p.files) AppendLine(out, L'F', {&e.recurse, &e.deleteSubfolders, &e.location});
  for (const RegistryEntry& e : p.registry)
    AppendLine(out, L'R', {&e.deleteSubkey, &e.recurseDelete, &e.keyPath, &e.valueName});
  for (const IniEntry& e : p.ini)
    AppendLine(out, L'I', {&e.fileName, &e.section, &e.eraseSection, &e.key, &e.folder});
  return out;
}

Plugin ParsePlugin(const std::vector<std::wstring>& lines) {
  Plugin p;
  for (const std::wstring& line : lines) {
    // A field holding a NUL cannot name a file, key or value: the platform would
    // cut it there and act on another one. The entry is not taken in at all.
    if (line.find(kFieldSeparator) == std::wstring::npos || line.find(L'\0') != std::wstring::npos) continue;
    std::vector<std::wstring> f = SplitFields(line);
    // Compared exactly, so "d" or "F " is ignored; a later D line replaces an earlier description.
    const std::wstring& kind = f[0];
    if (kind == L"D") {
      p.description = Field(f, 1);
    } else if (kind == L"F") {
      p.files.push_back({Field(f, 1), Field(f, 2), Field(f, 3)});
    } else if (kind == L"R") {
      p.registry.push_back({Field(f, 1), Field(f, 2), Field(f, 3), Field(f, 4)});
    } else if (kind == L"I") {
      p.ini.push_back({Field(f, 1), Field(f, 2), Field(f, 3), Field(f, 4), Field(f, 5)});
    }
  }
  return p;
}

PluginLines ReadPluginLines(const std::wstring& path) {
  PluginLines out;
  // number counts every line, empty and too-long ones too, so reported numbers match the file;
  // withText counts only non-empty lines, for the NUL ratio.
  size_t number = 0, withText = 0;
  std::vector<size_t> withNul;
  std::vector<std::wstring> taken;
  out.readable = ReadAnsiLinesSkippingLong(
      path,
      [&](std::wstring&& line) {
        ++number;
        if (line.empty()) return true;
        ++withText;
        if (line.find(L'\0') != std::wstring::npos) {
          withNul.push_back(number);
          return true;
        }
        taken.push_back(std::move(line));
        return true;
      },
      [&] {
        ++number;
        ++withText;
        out.problems.push_back(L"line " + std::to_wstring(number) +
                               L" is longer than 32,767 characters; it was skipped");
      });
  if (!out.readable) {
    out.problems.push_back(L"the file could not be read");
    return out;
  }
  // A file saved as UTF-16 has a NUL beside nearly every character: no line of it reads as text.
  if (!withNul.empty() && withNul.size() * 2 > withText) {
    out.text = false;
    // assign replaces any too-long reports with this one message, and lines stays empty.
    out.problems.assign(1, L"it is not an ANSI text file (it holds NUL characters throughout, as a UTF-16 or "
                           L"binary file does); nothing in it was carried out");
    return out;
  }
  for (size_t n : withNul)
    out.problems.push_back(L"line " + std::to_wstring(n) + L" holds a NUL character; it was skipped");
  out.lines = std::move(taken);
  return out;
}

Plugin LoadPlugin(const std::wstring& path) {
  if (path.empty() || !PathExists(path)) return {};
  return ParsePlugin(ReadPluginLines(path).lines);
}

bool SavePlugin(const std::wstring& path, const Plugin& plugin, std::wstring* why) {
  // The Plugins folder is the one folder made here (a fresh program folder lacks
  // it); a plug-in is never written into a folder made up along the way.
  const std::wstring plugins = PluginsFolder();
  // A case-insensitive prefix with no further backslash: Plugins\a.spg makes the folder first,
  // Plugins\sub\a.spg does not.
  if (path.size() > plugins.size() && SameTextNoCase(std::wstring_view(path).substr(0, plugins.size()), plugins) &&
      path.find(L'\\', plugins.size()) == std::wstring::npos) {
    std::wstring reason;
    if (!files::MakeFolder(plugins.substr(0, plugins.size() - 1), reason)) {
      if (why) *why = reason;
      return false;
    }
  }
  // Cleared so that a failure setting no error code gets the generic message rather than a stale
  // code.
  SetLastError(ERROR_SUCCESS);
  if (WriteAnsiFile(path, PluginText(plugin))) return true;
  const DWORD error = GetLastError();
  if (why) *why = error == ERROR_SUCCESS ? L"the file could not be written" : files::SystemReason(error);
  return false;
}

bool IsStorableField(std::wstring_view text) {
  for (wchar_t c : text)
    if (c == kFieldSeparator || c == L'\r' || c == L'\n' || c == L'\0') return false;
  return true;
}

bool ReadEnabledFlag(std::wstring_view text, long long& value) {
  size_t b = text.find_first_not_of(L' ');
  if (b == std::wstring_view::npos) return false;
  size_t e = text.find_last_not_of(L' ');
  std::wstring_view t = text.substr(b, e - b + 1);
  bool negative = false;
  // t is not empty, since a non-blank was found; one sign is allowed, so "  -42 " gives -42.
  if (t[0] == L'-' || t[0] == L'+') {
    negative = t[0] == L'-';
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  long long v = 0;
  for (wchar_t c : t) {
    // Refusing once v passes 10^9 keeps v * 10 + 9 well inside long long; inner blanks, as in "1
    // 2", are refused as non-digits.
    if (c < L'0' || c > L'9' || v > 1000000000LL) return false;
    v = v * 10 + (c - L'0');
  }
  value = negative ? -v : v;
  return true;
}

std::wstring PluginsFolder() { return AppFile(L"Plugins") + L"\\"; }

bool IsPlainPluginName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c < 32 || c == L'\\' || c == L'/' || c == L':' || c == L'<' || c == L'>' || c == L'"' || c == L'|' ||
        c == L'?' || c == L'*')
      return false;
  }
  // The platform strips a trailing blank or dot from file names.
  if (name.back() == L' ' || name.back() == L'.') return false;
  return !files::IsDeviceName(name);
}

}  // namespace plugins
