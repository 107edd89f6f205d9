/*
 * Reads and writes the search settings in "srch.txt" as five blank-separated lines: the selected
 * drives, the file and path reference checks, the date check with two dates, the size check with
 * its three modes and size text, and the three attribute checks. LoadSearchSettings starts from
 * today's date and the current drive list, selecting only the Windows drive when the file is
 * absent. ApplySearchLines then overwrites each field the file holds in a valid form and leaves
 * the rest. SearchFileLines builds the same five lines back, and SaveSearchSettings writes them
 * with CRLF endings.
 */
#include "options/SearchSettings.h"

#include <cwctype>

#include "common/AppEnv.h"
#include "common/ShellHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"

namespace {

// Splits at every single blank, so adjacent blanks give empty fields: "1  2" gives "1", "" and
// "2". An empty line gives no fields.
std::vector<std::wstring> SplitAtBlanks(const std::wstring& line) {
  std::vector<std::wstring> fields;
  if (line.empty()) return fields;
  size_t start = 0;
  for (;;) {
    size_t blank = line.find(L' ', start);
    if (blank == std::wstring::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
}

// A check-box value field: "0", "1" or "2".
void ReadCheck(const std::vector<std::wstring>& f, size_t i, int& out) {
  // Only a one-character field from 0 to 2 is taken; anything else leaves out, and so its default,
  // unchanged.
  if (i < f.size() && f[i].size() == 1 && f[i][0] >= L'0' && f[i][0] <= L'2') out = f[i][0] - L'0';
}

void ReadCheckChar(const std::wstring& line, size_t i, int& out) {
  if (i < line.size() && line[i] >= L'0' && line[i] <= L'2') out = line[i] - L'0';
}

void ReadTrueFalse(const std::vector<std::wstring>& f, size_t i, bool& out) {
  if (i >= f.size()) return;
  if (f[i] == L"True") out = true;
  else if (f[i] == L"False") out = false;
}

void ReadDate(const std::vector<std::wstring>& f, size_t i, SYSTEMTIME& out) {
  SYSTEMTIME st{};
  if (i < f.size() && !f[i].empty() && ParseLocaleDate(f[i], st)) {
    // Only the day is kept; the time is set to midnight, like the defaults built in
    // LoadSearchSettings.
    st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
    out = st;
  }
}

std::wstring LocaleInfo(LCID locale, LCTYPE type, const wchar_t* fallback) {
  wchar_t buf[16] = {};
  // On failure, for instance a value that does not fit the 16-character buffer, the fallback is
  // returned.
  if (GetLocaleInfoW(locale, type, buf, 16) <= 0) return fallback;
  return buf;
}

std::wstring TrueFalse(bool on) { return on ? L"True" : L"False"; }

}  // namespace

std::wstring DriveItemText(const std::wstring& root) {
  // Everything before the first backslash, upper-cased, then a blank and the drive type name:
  // "c:\" gives "C:" plus the name.
  std::wstring letter = root.substr(0, root.find(L'\\'));
  for (auto& c : letter) c = static_cast<wchar_t>(towupper(c));
  return letter + L" " + GetDriveTypeName(root);
}

void ApplySearchLines(const std::vector<std::wstring>& lines, SearchSettings& s) {
  // Only the first five lines are read; extra lines are ignored, and a missing line leaves its
  // fields as loaded.
  for (size_t n = 0; n < lines.size() && n < 5; ++n) {
    const std::wstring& line = lines[n];
    std::vector<std::wstring> f = SplitAtBlanks(line);
    switch (n + 1) {
      case 1:
        for (size_t d = 0; d < s.drives.size(); ++d)
          s.selected[d] = line.find(s.drives[d].substr(0, 3)) != std::wstring::npos;
        break;
      case 2:
        ReadCheckChar(line, 0, s.fileReference);
        ReadCheckChar(line, 2, s.pathReference);
        break;
      case 3:
        ReadCheck(f, 0, s.dateReference);
        ReadDate(f, 1, s.first);
        ReadDate(f, 2, s.second);
        break;
      case 4:
        ReadCheck(f, 0, s.sizeOn);
        ReadTrueFalse(f, 1, s.sizeEquals);
        ReadTrueFalse(f, 2, s.sizeAtLeast);
        ReadTrueFalse(f, 3, s.sizeAtMost);
        // The size text is replaced only by a whole number that fits an int; otherwise the loaded
        // text stays.
        if (f.size() > 4 && IsWholeSizeText(f[4])) s.sizeText = f[4];
        break;
      case 5:
        ReadCheck(f, 0, s.readOnly);
        ReadCheck(f, 1, s.hidden);
        ReadCheck(f, 2, s.system);
        break;
    }
  }
}

SearchSettings LoadSearchSettings() {
  SearchSettings s;
  SYSTEMTIME today = NowLocal();
  // Both dates default to today at midnight.
  today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
  s.first = s.second = today;
  std::wstring windir = GetWindowsDir();
  std::wstring windowsDrive = windir.substr(0, windir.find(L'\\'));
  std::wstring path = AppFile(L"srch.txt");
  bool haveFile = PathExists(path);
  for (const auto& root : GetDriveList()) {
    // Roots without a backslash are skipped, since DriveItemText cuts the letter at the first
    // backslash.
    if (root.empty() || root.find(L'\\') == std::wstring::npos) continue;
    std::wstring item = DriveItemText(root);
    s.drives.push_back(item);
    bool select = false;
    if (!haveFile && !windowsDrive.empty()) {
      select = FindNoCase(item, windowsDrive) != std::wstring::npos;
    }
    s.selected.push_back(select);
  }
  if (!haveFile) return s;
  std::vector<std::wstring> lines;
  // If the file exists but cannot be read, the defaults stay with no drive selected.
  if (ReadAnsiLines(path, lines)) ApplySearchLines(lines, s);
  return s;
}

std::wstring SearchDateText(const SYSTEMTIME& date, LCID locale) {
  std::wstring sep;
  for (wchar_t c : LocaleInfo(locale, LOCALE_SDATE, L"/"))
    if (!iswspace(c)) sep += c;
  if (sep.empty()) sep = L"/";
  std::wstring d = std::to_wstring(date.wDay), m = std::to_wstring(date.wMonth), y = std::to_wstring(date.wYear);
  // LOCALE_IDATE "1" gives day-month-year, "2" year-month-day, and anything else month-day-year;
  // the numbers are not zero-padded.
  std::wstring order = LocaleInfo(locale, LOCALE_IDATE, L"0");
  if (order == L"1") return d + sep + m + sep + y;
  if (order == L"2") return y + sep + m + sep + d;
  return m + sep + d + sep + y;
}

std::vector<std::wstring> SearchFileLines(const SearchSettings& s) {
  std::vector<std::wstring> lines(5);
  for (size_t d = 0; d < s.drives.size(); ++d)
    if (d < s.selected.size() && s.selected[d]) lines[0] += L" " + s.drives[d];
  lines[1] = std::to_wstring(s.fileReference) + L" " + std::to_wstring(s.pathReference);
  lines[2] = std::to_wstring(s.dateReference) + L" " + SearchDateText(s.first) + L" " + SearchDateText(s.second);
  // The size text is written as it stands; on loading, only a whole number is taken back.
  lines[3] = std::to_wstring(s.sizeOn) + L" " + TrueFalse(s.sizeEquals) + L" " + TrueFalse(s.sizeAtLeast) + L" " +
             TrueFalse(s.sizeAtMost) + L" " + s.sizeText;
  lines[4] = std::to_wstring(s.readOnly) + L" " + std::to_wstring(s.hidden) + L" " + std::to_wstring(s.system);
  return lines;
}

bool SaveSearchSettings(const SearchSettings& s) {
  std::wstring text;
  for (const auto& line : SearchFileLines(s)) text += line + L"\r\n";
  return WriteAnsiFile(AppFile(L"srch.txt"), text);
}

bool IsWholeSizeText(const std::wstring& text) {
  // At most 10 digits, so the value cannot overflow long long; leading zeros are allowed, and
  // "2147483648" is rejected by the int limit below.
  if (text.empty() || text.size() > 10) return false;
  long long v = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + (c - L'0');
  }
  return v <= 2147483647LL;
}
