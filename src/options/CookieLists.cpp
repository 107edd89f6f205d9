/*
 * Builds the Cookies tab's two lists and stores the keep list. The keep list is a single text in
 * ck.txt, split by SOH characters: LoadKeepCookies cuts it into pieces and uses SplitCookiePath to
 * divide each into a name and a folder, and KeepCookiesText rebuilds the same form for
 * SaveKeepCookies. The list of current cookies comes from walking the folder that the
 * shell-folders registry value names; the rows are then sorted once by a locale sort key, so the
 * window can show them in order without sorting them itself.
 */
#include "options/CookieLists.h"

#include <windows.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_set>

#include "common/AppEnv.h"
#include "common/FileLayer.h"
#include "common/FileScanner.h"
#include "common/RegistryHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"

namespace {
// The character that follows each kept path in the file.
constexpr wchar_t kSeparator = L'\x01';
}

KeptCookie SplitCookiePath(const std::wstring& fullPath) {
  size_t slash = fullPath.rfind(L'\\');
  // When there is no backslash, the whole text is the name and the folder is empty; "C:\a\b.txt"
  // gives the name "b.txt" and the path "C:\a\".
  if (slash == std::wstring::npos) return {fullPath, L""};
  return {fullPath.substr(slash + 1), fullPath.substr(0, slash + 1)};
}

std::vector<KeptCookie> LoadKeepCookies(bool* damaged) {
  if (damaged) *damaged = false;
  std::vector<KeptCookie> kept;
  std::wstring path = AppFile(L"ck.txt");
  std::vector<std::wstring> lines;
  // A file that is missing or cannot be read gives an empty list, and damaged stays false.
  if (!PathExists(path) || !ReadAnsiLines(path, lines)) return kept;
  // The file is one text; its pieces are separated by SOH and the last piece
  // (the line end) is no cookie.
  std::wstring text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The lines are joined again with CR LF, so a piece that spans a line end is read whole; the
    // file's final line end is left over as the last piece.
    if (i) text += L"\r\n";
    text += lines[i];
  }
  std::unordered_set<std::wstring> names;
  size_t start = 0;
  // Each separator found closes one piece, so text after the last separator never becomes an
  // entry.
  for (size_t sep = text.find(kSeparator); sep != std::wstring::npos; sep = text.find(kSeparator, start)) {
    KeptCookie k = SplitCookiePath(text.substr(start, sep - start));
    start = sep + 1;
    std::wstring key = k.name;
    // Names are made upper case first, so two names that differ only in letter case count as
    // duplicates.
    if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    // A repeated name stops the reading: the entries before it are returned and damaged is set.
    if (!names.insert(key).second) {
      if (damaged) *damaged = true;
      return kept;
    }
    kept.push_back(std::move(k));
  }
  // Only CR and LF may follow the last separator. For example, "a", then SOH, then CR LF is clean,
  // but "a", then SOH, then "b" is damaged.
  if (damaged) *damaged = text.find_first_not_of(L"\r\n", start) != std::wstring::npos;
  return kept;
}

std::wstring KeepCookiesText(const std::vector<KeptCookie>& kept) {
  std::wstring text;
  for (const auto& k : kept) {
    text += k.path + k.name;
    text += kSeparator;
  }
  // Every path, the last one included, is followed by a separator, and the text ends with CR LF.
  return text + L"\r\n";
}

bool SaveKeepCookies(const std::vector<KeptCookie>& kept) {
  std::wstring path = AppFile(L"ck.txt");
  if (kept.empty()) {
    if (!PathExists(path)) return true;
    files::Refusal why = files::Refusal::None;
    // An empty list means the file should not exist, so a delete that finds the file already gone
    // still counts as success.
    return files::DeleteFileNow(path, &why) || why == files::Refusal::Missing;
  }
  return WriteAnsiFile(path, KeepCookiesText(kept));
}

std::wstring CookieFolder() {
  std::wstring folder = RegReadString(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", L"Cookies");
  if (folder.empty() || !PathExists(folder)) return {};
  // The backslash is added so that callers can append file names directly.
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

void SortCookieRowsByName(std::vector<CookieFileRow>& rows) {
  // Each name's sort key is made once, and keys compare byte by byte: the
  // same order as comparing the names themselves (CompareStringW, letter case
  // ignored), without a locale comparison for each of the n log n steps.
  const size_t n = rows.size();
  std::vector<std::string> keys(n);
  bool keyed = true;
  for (size_t i = 0; i < n && keyed; ++i) {
    const std::wstring& name = rows[i].name;
    const int len = static_cast<int>(name.size());
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    // An empty name is given a size of 1 without calling LCMapStringW, so its key is a single zero
    // byte, which sorts before any other key.
    int size = len ? LCMapStringW(LOCALE_USER_DEFAULT, flags, name.data(), len, nullptr, 0) : 1;
    // One failure switches the whole sort to the comparison below, so keys are never mixed with
    // direct comparisons.
    if (size <= 0) {
      keyed = false;
      break;
    }
    keys[i].resize(static_cast<size_t>(size));
    // With LCMAP_SORTKEY the output is bytes and the size counts bytes, even though the parameter
    // is typed LPWSTR; this is why the buffer is a std::string.
    if (len && LCMapStringW(LOCALE_USER_DEFAULT, flags, name.data(), len, reinterpret_cast<LPWSTR>(keys[i].data()),
                            size) != size)
      keyed = false;
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  if (keyed) {
    // A stable sort keeps the walk's order for names whose keys are equal.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  } else {
    // No key for some name: the locale comparison itself (ordinal where it fails).
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const std::wstring& x = rows[a].name;
      const std::wstring& y = rows[b].name;
      int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, x.data(), static_cast<int>(x.size()), y.data(),
                             static_cast<int>(y.size()));
      // A result of 0 means the call failed, and the names are then compared ordinally.
      return r == 0 ? x < y : r == CSTR_LESS_THAN;
    });
  }
  std::vector<CookieFileRow> sorted;
  sorted.reserve(n);
  // The rows are moved into their sorted positions, so nothing is copied.
  for (size_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

std::vector<CookieFileRow> ListCookieFiles(const std::wstring& folder) {
  std::vector<CookieFileRow> rows;
  // The folder must end in a backslash and pass the listing check, or the result is empty.
  if (folder.empty() || folder.back() != L'\\' || !files::CheckPath(folder, files::PathUse::List)) return rows;
  // One walk gives each file's name, size and date: no second query per file.
  files::WalkTree(folder, [&](const files::Listed& e) {
    if (e.IsFolder() || !MatchesFilePattern(L"*.txt", e.name)) return files::Visit::Continue;
    KeptCookie parts = SplitCookiePath(e.path);
    // Bytes and date start empty and are filled from the walk's own data below.
    CookieFileRow row{std::move(parts.name), L"", L"", std::move(parts.path)};
    row.bytes = std::to_wstring(e.seen.size);
    row.date = FormatGeneralDate(FileTimeToLocalSystemTime(e.seen.lastWrite));
    rows.push_back(std::move(row));
    return files::Visit::Continue;
  });
  SortCookieRowsByName(rows);
  return rows;
}
