#include "options/CookieLists.h"

#include <windows.h>

#include <unordered_set>

#include "common/AppEnv.h"
#include "common/FileLayer.h"
#include "common/FileScanner.h"
#include "common/RegistryHelpers.h"
#include "common/TextFile.h"
#include "common/TextHelpers.h"

namespace {
constexpr wchar_t kSeparator = L'\x01';
}

KeptCookie SplitCookiePath(const std::wstring& fullPath) {
  size_t slash = fullPath.rfind(L'\\');
  if (slash == std::wstring::npos) return {fullPath, L""};
  return {fullPath.substr(slash + 1), fullPath.substr(0, slash + 1)};
}

std::vector<KeptCookie> LoadKeepCookies(bool* damaged) {
  if (damaged) *damaged = false;
  std::vector<KeptCookie> kept;
  std::wstring path = AppFile(L"ck.txt");
  std::vector<std::wstring> lines;
  if (!PathExists(path) || !ReadAnsiLines(path, lines)) return kept;
  // The file is one text; its pieces are separated by SOH and the last piece
  // (the line end) is no cookie.
  std::wstring text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += L"\r\n";
    text += lines[i];
  }
  std::unordered_set<std::wstring> names;
  size_t start = 0;
  for (size_t sep = text.find(kSeparator); sep != std::wstring::npos; sep = text.find(kSeparator, start)) {
    KeptCookie k = SplitCookiePath(text.substr(start, sep - start));
    start = sep + 1;
    std::wstring key = k.name;
    if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    if (!names.insert(key).second) {
      if (damaged) *damaged = true;
      return kept;
    }
    kept.push_back(std::move(k));
  }
  if (damaged) *damaged = text.find_first_not_of(L"\r\n", start) != std::wstring::npos;
  return kept;
}

std::wstring KeepCookiesText(const std::vector<KeptCookie>& kept) {
  std::wstring text;
  for (const auto& k : kept) {
    text += k.path + k.name;
    text += kSeparator;
  }
  return text + L"\r\n";
}

bool SaveKeepCookies(const std::vector<KeptCookie>& kept) {
  std::wstring path = AppFile(L"ck.txt");
  if (kept.empty()) {
    if (!PathExists(path)) return true;
    files::Refusal why = files::Refusal::None;
    return files::DeleteFileNow(path, &why) || why == files::Refusal::Missing;
  }
  return WriteAnsiFile(path, KeepCookiesText(kept));
}

std::wstring CookieFolder() {
  std::wstring folder = RegReadString(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", L"Cookies");
  if (folder.empty() || !PathExists(folder)) return {};
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::vector<CookieFileRow> ListCookieFiles(const std::wstring& folder) {
  std::vector<CookieFileRow> rows;
  if (folder.empty()) return rows;
  std::vector<std::wstring> found;
  ScanFolderOwnList(folder, L"*.txt", found);
  rows.reserve(found.size());
  for (const auto& full : found) {
    KeptCookie parts = SplitCookiePath(full);
    CookieFileRow row{parts.name, L"", L"", parts.path};
    WIN32_FILE_ATTRIBUTE_DATA d{};
    std::wstring literal = files::Literal(full);
    if (GetFileAttributesExW(literal.empty() ? full.c_str() : literal.c_str(), GetFileExInfoStandard, &d)) {
      row.bytes = std::to_wstring((static_cast<unsigned long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
      row.date = FormatGeneralDate(FileTimeToLocalSystemTime(d.ftLastWriteTime));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}
