/*
 * Turns an Internet Explorer cookie text file into CookieRecord values. ReadCookieFile reads the
 * whole file only when its size is between one byte and kLargestCookieFile, converts the ANSI
 * bytes with FromAnsi and hands the text to ParseCookieText. The parser gathers lines until one
 * that is exactly "*", and AddRecord turns each group into a record.
 */
#include "ietools/CookieFile.h"

#include <windows.h>

#include "common/FileLayer.h"
#include "common/TextFile.h"

namespace {
// Cookie files are a few kilobytes; anything far larger is not one.
constexpr LONGLONG kLargestCookieFile = 16LL * 1024 * 1024;

std::wstring SecureText(const std::wstring& flags) {
  // Flag text other than exactly "0" or "1", such as "01" or "1 ", gives an empty Secure cell.
  if (flags == L"0") return L"False";
  if (flags == L"1") return L"True";
  return {};
}

void AddRecord(const std::vector<std::wstring>& lines, std::vector<CookieRecord>& out) {
  // A group of fewer than three lines is dropped, as is one with an empty domain line; the empty
  // group left after a final "*" line falls under the first case.
  if (lines.size() < 3 || lines[2].empty()) return;
  CookieRecord r;
  r.name = lines[0];
  r.value = lines[1];
  r.domain = lines[2];
  if (lines.size() > 3) r.secure = SecureText(lines[3]);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) r.source += L"\r\n";
    r.source += lines[i];
  }
  out.push_back(std::move(r));
}
}  // namespace

std::vector<CookieRecord> ParseCookieText(const std::wstring& text) {
  std::vector<CookieRecord> records;
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    const bool last = end == std::wstring::npos;
    if (last) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // On the last line start jumps to the end so the loop stops; text ending in LF, such as "a\n",
    // ends here without producing an extra empty line.
    start = last ? text.size() : end + 1;
    if (line == L"*") {
      AddRecord(lines, records);
      lines.clear();
    } else {
      lines.push_back(std::move(line));
    }
  }
  AddRecord(lines, records);
  return records;
}

std::vector<CookieRecord> ReadCookieFile(const std::wstring& path) {
  const std::wstring literal = files::Literal(path);
  if (literal.empty()) return {};
  HANDLE h = CreateFileW(literal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  LARGE_INTEGER size{};
  std::string bytes;
  // An empty file, a failed size query or a file above the limit leaves bytes empty, and empty
  // text parses to no records.
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart <= kLargestCookieFile) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    bytes.resize(read);
  }
  CloseHandle(h);
  return ParseCookieText(FromAnsi(bytes));
}
