/*
 * Checks for a newer program version by fetching a version file from the update server, parsing it
 * and the installed version into dotted number lists, and comparing them. The outcome (newer,
 * older or same) picks the page to show, which FetchUpdatePage then loads. Server and publisher
 * come from the Updates settings, with built-in defaults when blank. Tests can replace the time
 * limits of both the check and the download.
 */
#include "app/UpdateCheck.h"

#include <algorithm>
#include <string_view>

#include "app/HttpClient.h"
#include "common/Settings.h"

namespace {
std::wstring Trim(const std::wstring& s) {
  const wchar_t* blanks = L" \t\r\n\f\v";
  size_t a = s.find_first_not_of(blanks);
  if (a == std::wstring::npos) return {};
  size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}

// The most the version file may send. A longer answer is judged unreadable and is not treated as a
// failure to connect.
constexpr size_t kMaxVersionBody = 4096;

std::optional<HttpLimits> gCheckLimitsForTest, gDownloadLimitsForTest;
}  // namespace

HttpLimits UpdateCheckLimits() {
  if (gCheckLimitsForTest) return *gCheckLimitsForTest;
  HttpLimits l;
  l.connectMs = 15000;
  l.sendMs = 15000;
  l.receiveMs = 20000;
  l.totalMs = 30000;
  return l;
}

HttpLimits UpdateDownloadLimits() {
  if (gDownloadLimitsForTest) return *gDownloadLimitsForTest;
  // Without its own test override, the download takes the check's limits, including any test
  // override of them. Only the total is widened, to 900000 ms.
  HttpLimits l = UpdateCheckLimits();
  l.totalMs = 15 * 60 * 1000;
  return l;
}

void SetUpdateLimitsForTest(std::optional<HttpLimits> check, std::optional<HttpLimits> download) {
  gCheckLimitsForTest = check;
  gDownloadLimitsForTest = download;
}

std::wstring UpdateServer() {
  std::wstring s = Trim(ReadSetting(L"Updates", L"Server", L""));
  while (!s.empty() && s.back() == L'/') s.pop_back();
  return s.empty() ? std::wstring(kDefaultUpdateServer) : s;
}

std::wstring UpdatePublisher() {
  std::wstring p = Trim(ReadSetting(L"Updates", L"Publisher", L""));
  return p.empty() ? std::wstring(kDefaultUpdatePublisher) : p;
}

std::wstring UpdateUrl(const wchar_t* path) { return UpdateServer() + path; }

// Accepts one to four decimal fields split by single dots, with leading zeros allowed ("06.0"
// gives 6, 0). An empty text, a leading, trailing or doubled dot, any other character, or a field
// above 4294967295 gives nullopt.
std::optional<std::vector<unsigned>> ParseVersion(const std::wstring& text) {
  std::vector<unsigned> fields;
  size_t i = 0;
  for (;;) {
    size_t start = i;
    unsigned long long value = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
      value = value * 10 + (text[i] - L'0');
      // Checked after each digit, so the running value never gets far enough past the 32-bit range
      // to wrap.
      if (value > 0xFFFFFFFFull) return std::nullopt;
      ++i;
    }
    if (i == start) return std::nullopt;
    fields.push_back(static_cast<unsigned>(value));
    if (i == text.size()) break;
    if (text[i] != L'.') return std::nullopt;
    ++i;
  }
  if (fields.size() > 4) return std::nullopt;
  return fields;
}

// Missing fields count as zero, so "6.0" equals "6.0.0". Comparing 6.0.1 with 6.1 stops at the
// second field, where 0 < 1 gives -1.
int CompareVersions(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::wstring UnreachableMessage(const std::wstring& cause) {
  std::wstring text = L"Sweepora was unable to connect to the update server (Quorvent).\nPlease try again later.";
  if (!cause.empty()) text += L"\n" + cause;
  return text;
}

UpdateCheckResult JudgeVersionAnswer(DWORD status, const std::string& body, const std::wstring& installed) {
  UpdateCheckResult r;
  if (status != 200) {
    r.message = L"The update server (Quorvent) answered with an error (HTTP status " + std::to_wstring(status) +
                L").\nPlease try again later.";
    return r;
  }
  // The version file holds digits and dots; any other byte makes it unreadable,
  // so the bytes map one to one onto the text compared below.
  // A UTF-8 byte-order mark some editors put in front is not part of it.
  const size_t skip = body.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  std::wstring text;
  text.reserve(body.size());
  for (unsigned char c : std::string_view(body).substr(skip)) {
    // A NUL or non-ASCII byte replaces the whole text with "?", which ParseVersion rejects.
    if (c >= 0x80 || c == 0) {
      text = L"?";
      break;
    }
    text.push_back(static_cast<wchar_t>(c));
  }
  std::wstring latest = Trim(text);
  auto latestVersion = ParseVersion(latest);
  auto installedVersion = ParseVersion(installed);
  if (!latestVersion) {
    r.message = L"The update server (Quorvent) did not send a version number.\nPlease try again later.";
    return r;
  }
  if (!installedVersion) {
    r.message = L"The installed version \"" + installed + L"\" could not be read.";
    return r;
  }
  r.latest = latest;
  // Installed comes first, so a negative result means the server's version is the newer one.
  int c = CompareVersions(*installedVersion, *latestVersion);
  r.outcome = c < 0 ? UpdateOutcome::Newer : c > 0 ? UpdateOutcome::Older : UpdateOutcome::Same;
  return r;
}

UpdateCheckResult RunUpdateCheck(HttpGet& http, const std::wstring& installed) {
  UpdateCheckResult r;
  std::wstring error;
  std::string body;
  bool tooLong = false;
  // Not reached, silent, sent elsewhere, or the connection ended inside the
  // body: the server could not be used.
  if (!http.Open(UpdateUrl(kLatestVersionPath), UpdateCheckLimits(), error)) {
    r.message = UnreachableMessage(error);
    return r;
  }
  // Only a 200 answer has its body read. Any other status goes on with an empty body, and
  // JudgeVersionAnswer reports that status.
  if (http.Status() == 200 && !http.ReadAll(body, kMaxVersionBody, tooLong)) {
    r.message = UnreachableMessage(http.Error());
    return r;
  }
  // A body shorter than announced was cut off on the way.
  if (http.Status() == 200 && !tooLong && http.ContentLength() &&
      static_cast<unsigned long long>(*http.ContentLength()) != body.size()) {
    r.message = UnreachableMessage(L"The answer's size differs from the announced one (" +
                                   std::to_wstring(*http.ContentLength()) + L" bytes announced, " +
                                   std::to_wstring(body.size()) + L" arrived).");
    return r;
  }
  if (tooLong) body.assign(1, '?');  // far longer than any version number
  return JudgeVersionAnswer(http.Status(), body, installed);
}

std::wstring UpdatePageFor(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::Newer: return UpdateUrl(kNewerPagePath);
    case UpdateOutcome::Older: return UpdateUrl(kBetaPagePath);
    case UpdateOutcome::Same: return UpdateUrl(kNoUpdatePagePath);
    default: return {};
  }
}

// Uses the check's limits and caps the page at 1 MiB. The body is cleared first, so a failed open
// or a non-200 answer leaves it empty.
bool FetchUpdatePage(HttpGet& http, const std::wstring& url, std::string& body, std::wstring& error) {
  constexpr size_t kMaxPageBody = 1u << 20;
  body.clear();
  if (!http.Open(url, UpdateCheckLimits(), error)) return false;
  if (http.Status() != 200) {
    error = L"The server answered with status " + std::to_wstring(http.Status()) + L".";
    return false;
  }
  bool tooLong = false;
  if (!http.ReadAll(body, kMaxPageBody, tooLong)) {
    error = http.Error();
    return false;
  }
  return true;
}
