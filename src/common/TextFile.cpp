#include "common/TextFile.h"

#include <windows.h>
#include <shlwapi.h>

#include "common/FileLayer.h"

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring FromAnsi(const std::string& bytes) {
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

namespace {
// No line of the program's files holds more than the longest path there is;
// a longer one is damage, and the file is refused rather than half taken.
constexpr size_t kMaxLineChars = 32767;
}  // namespace

namespace {
// The one line reader. A line longer than kMaxLineChars fails the read, or,
// with `onTooLong`, is handed there instead and skipped up to its line end.
bool ReadLines(const std::wstring& path, const std::function<bool(std::wstring&& line)>& onLine,
               const std::function<void()>* onTooLong) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string pending;
  char buf[65536];
  bool more = true;
  bool ok = true;
  bool afterCr = false;
  bool skipping = false;  // inside a line already refused for its length
  auto tooLong = [&] {
    if (!onTooLong) return false;
    (*onTooLong)();
    return true;
  };
  while (more) {
    DWORD got = 0;
    if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    for (DWORD i = 0; i < got && more; ++i) {
      char c = buf[i];
      if (c == '\n' && afterCr) {  // the LF of a CR LF
        afterCr = false;
        continue;
      }
      afterCr = (c == '\r');
      if (c == '\r' || c == '\n') {
        if (skipping) {
          skipping = false;
          continue;
        }
        std::wstring line = FromAnsi(pending);
        pending.clear();
        if (line.size() > kMaxLineChars) {
          if (!tooLong()) {
            ok = false;
            break;
          }
          continue;
        }
        more = onLine(std::move(line));
      } else if (!skipping) {
        // A character takes at most two bytes in an ANSI code page.
        if (pending.size() >= 2 * kMaxLineChars) {
          if (!tooLong()) {
            ok = false;
            break;
          }
          pending.clear();
          skipping = true;
          continue;
        }
        pending.push_back(c);
      }
    }
    if (!ok) break;
  }
  if (ok && more && !pending.empty() && !skipping) {
    std::wstring line = FromAnsi(pending);
    if (line.size() <= kMaxLineChars) onLine(std::move(line));
    else if (!tooLong()) ok = false;
  }
  CloseHandle(h);
  return ok;
}
}  // namespace

bool ReadAnsiLines(const std::wstring& path, const std::function<bool(std::wstring&& line)>& onLine) {
  return ReadLines(path, onLine, nullptr);
}

bool ReadAnsiLinesSkippingLong(const std::wstring& path, const std::function<bool(std::wstring&& line)>& onLine,
                               const std::function<void()>& onTooLong) {
  return ReadLines(path, onLine, &onTooLong);
}

bool ReadAnsiLines(const std::wstring& path, std::vector<std::wstring>& lines) {
  lines.clear();
  const bool ok = ReadAnsiLines(path, [&lines](std::wstring&& line) {
    lines.push_back(std::move(line));
    return true;
  });
  if (!ok) lines.clear();
  return ok;
}

bool WriteAnsiFile(const std::wstring& path, const std::wstring& text) {
  // Through a new file that then replaces the old one: a failed write leaves the old list whole.
  return files::WriteFileReplacing(path, ToAnsi(text));
}

bool PathExists(const std::wstring& path) { return !path.empty() && PathFileExistsW(path.c_str()); }

long long FileLength(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return -1;
  return (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

bool ReadLocalPage(const std::wstring& address, std::string& bytes, std::wstring& why) {
  constexpr DWORD kMaxPageBytes = 4u << 20;
  std::wstring path = address;
  if (path.rfind(L"file:///", 0) == 0) {
    path = path.substr(8);
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
  }
  const std::wstring literal = files::Literal(path);
  if (literal.empty()) {
    why = L"it is not a page on this computer, and web pages need the browser engine";
    return false;
  }
  HANDLE h = CreateFileW(literal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = files::SystemReason(GetLastError());
    return false;
  }
  bytes.clear();
  char buf[65536];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
      why = files::SystemReason(GetLastError());
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes.append(buf, got);
    if (bytes.size() >= kMaxPageBytes) break;  // the rest of an oversized page is left out
  }
  CloseHandle(h);
  return ok;
}
