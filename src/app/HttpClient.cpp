/*
 * Wraps a WinINet GET in HttpGet. Open cracks the URL, starts a watchdog thread when an overall
 * deadline is set, then loops sending the request, following same-server redirects by hand, and
 * reads the status and Content-Length; Read and ReadAll then pull the body. mutex_ guards the
 * three handles, and CloseAll closes them from Abort, the watchdog or the destructor so that a
 * send or read blocked in another thread returns early. Each failure goes through Fail or
 * FailCall, which record an HttpFailure and a sentence, and FailCall tells the deadline, a cancel,
 * a per-call limit and a network error apart.
 */
#include "app/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <vector>

namespace {
// hop starts at 0 and is checked before a redirect is followed, so hops 0 to 4 follow five
// redirects and a sixth fails.
constexpr int kMaxRedirects = 5;

// Searches wininet.dll's messages as well as the system's when that module is loaded, and falls
// back to "error N" when there is no text.
std::wstring LastErrorText(DWORD code) {
  wchar_t* text = nullptr;
  HMODULE wininet = GetModuleHandleW(L"wininet.dll");
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM |
                               (wininet ? FORMAT_MESSAGE_FROM_HMODULE : 0),
                           wininet, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  // Trailing line breaks, blanks and full stops are removed because callers append their own ".".
  while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' ' || out.back() == L'.'))
    out.pop_back();
  return out;
}

struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  std::wstring host, object;
  INTERNET_PORT port = 0;
};

bool Crack(const std::wstring& url, UrlParts& out) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  std::vector<wchar_t> host(256), path(2048), extra(2048);
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = static_cast<DWORD>(host.size());
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  // Only http and https URLs with a non-empty host pass.
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || host[0] == 0)
    return false;
  out.scheme = parts.nScheme;
  out.host = host.data();
  // The host is lowered so that SameServer compares hosts without regard to letter case.
  for (wchar_t& c : out.host) c = static_cast<wchar_t>(std::towlower(c));
  out.port = parts.nPort;
  out.object = std::wstring(path[0] ? path.data() : L"/") + extra.data();
  return true;
}

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void SetLimit(HINTERNET h, DWORD option, DWORD ms) { InternetSetOptionW(h, option, &ms, sizeof ms); }
}  // namespace

std::optional<long long> ParseContentLength(const std::wstring& text) {
  size_t a = text.find_first_not_of(L" \t");
  // Empty or all-blank text gives nothing.
  if (a == std::wstring::npos) return std::nullopt;
  size_t b = text.find_last_not_of(L" \t");
  long long value = 0;
  // Only the span between the outer blanks is read, so an inner blank, a sign or any other
  // non-digit fails, as in "1 2" or "+5".
  for (size_t i = a; i <= b; ++i) {
    wchar_t c = text[i];
    if (c < L'0' || c > L'9') return std::nullopt;
    // Checked before multiplying: "9223372036854775807" parses, while "9223372036854775808" fails
    // at its last digit.
    if (value > (0x7FFFFFFFFFFFFFFFLL - (c - L'0')) / 10) return std::nullopt;
    value = value * 10 + (c - L'0');
  }
  return value;
}

std::wstring SecondsText(DWORD ms) {
  std::wstring s = std::to_wstring(ms / 1000);
  if (ms % 1000) {
    // Tenths are rounded up: 1500 gives "1.5 s", 1501 gives "1.6 s" and 20000 gives "20 s".
    DWORD tenths = (ms % 1000 + 99) / 100;  // never shows less than was waited
    // A remainder above 900 would give 10 tenths, so the whole seconds go up instead: 1950 gives
    // "2 s".
    if (tenths == 10)
      s = std::to_wstring(ms / 1000 + 1);
    else
      s += L"." + std::to_wstring(tenths);
  }
  return s + L" s";
}

bool SameServer(const std::wstring& a, const std::wstring& b) {
  UrlParts x, y;
  return Crack(a, x) && Crack(b, y) && x.scheme == y.scheme && x.host == y.host && x.port == y.port;
}

// The watchdog thread is stopped and joined first because it uses this object's members.
HttpGet::~HttpGet() {
  StopWatchdog();
  CloseAll();
}

void HttpGet::CloseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Children first; closing a handle also ends a call waiting on it in another thread.
  if (request_) InternetCloseHandle(request_);
  if (connection_) InternetCloseHandle(connection_);
  if (session_) InternetCloseHandle(session_);
  // Nulled so that a later Read sees no request and fails, and no handle is closed twice.
  request_ = connection_ = session_ = nullptr;
}

void HttpGet::Abort() {
  // Set before closing, so a send or read that returns because its handle closed is reported as a
  // cancel and not as a network error.
  aborted_ = true;
  CloseAll();
}

void HttpGet::StartWatchdog() {
  StopWatchdog();
  {
    std::lock_guard<std::mutex> lock(watchMutex_);
    watchStop_ = false;
  }
  const ULONGLONG deadline = deadline_;
  // The thread sleeps on watchWake_ until the deadline or until StopWatchdog, and it checks the
  // time again after each wake.
  watchdog_ = std::thread([this, deadline] {
    std::unique_lock<std::mutex> lock(watchMutex_);
    while (!watchStop_) {
      ULONGLONG now = GetTickCount64();
      if (now >= deadline) {
        // watchMutex_ is released before closing, so StopWatchdog is not kept waiting for it while
        // the handles close.
        lock.unlock();
        // Setting timedOut_ along with aborted_ makes FailCall report No answer with totalMs
        // rather than a cancel.
        timedOut_ = true;
        aborted_ = true;
        CloseAll();
        return;
      }
      watchWake_.wait_for(lock, std::chrono::milliseconds(deadline - now));
    }
  });
}

void HttpGet::StopWatchdog() {
  {
    std::lock_guard<std::mutex> lock(watchMutex_);
    watchStop_ = true;
  }
  watchWake_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
}

// With the deadline 3000 ms away and a cap of 20000 this gives 3000; past the deadline it gives 0,
// which Open and Read treat as a time-out.
DWORD HttpGet::Remaining(DWORD cap) const {
  if (!deadline_) return cap;
  ULONGLONG now = GetTickCount64();
  if (now >= deadline_) return 0;
  return static_cast<DWORD>(std::min<ULONGLONG>(cap, deadline_ - now));
}

bool HttpGet::Fail(HttpFailure failure, const std::wstring& error) {
  failure_ = failure;
  error_ = error;
  return false;
}

// A call that failed (or returned while the request was being ended): the
// deadline, a cancel, a limit of its own that ran out, or the network.
bool HttpGet::FailCall(DWORD code, DWORD appliedMs, DWORD elapsedMs) {
  // Within 100 ms of the deadline counts as past it, so a wait that was cut to the time left and
  // ended just short of it is still put down to the deadline.
  const bool pastDeadline = deadline_ && GetTickCount64() + 100 >= deadline_;
  auto noAnswer = [&](DWORD ms) {
    return Fail(HttpFailure::NoAnswer, L"No answer from the server within " + SecondsText(ms) + L".");
  };
  // The watchdog sets both flags, so timedOut_ is checked first, and a deadline that passes after
  // a user's Abort still counts as a cancel.
  if (timedOut_ || (pastDeadline && !aborted_)) return noAnswer(limits_.totalMs);
  if (aborted_) return Fail(HttpFailure::Cancelled, L"The request was cancelled.");
  // WinINet's own time-out, the socket's as some versions pass it on, or any
  // failure that came only when the wait's whole limit was used up.
  if (code == ERROR_INTERNET_TIMEOUT || code == WSAETIMEDOUT || (appliedMs && elapsedMs + 100 >= appliedMs))
    return noAnswer(appliedMs);
  // A status already read means the head arrived, so the failure is Broken; before that it is
  // Unreachable.
  return Fail(status_ ? HttpFailure::Broken : HttpFailure::Unreachable,
              (status_ ? L"The connection to the server was lost: " : L"The server could not be reached: ") +
                  LastErrorText(code) + L".");
}

bool HttpGet::Open(const std::wstring& url, const HttpLimits& limits, std::wstring& error) {
  limits_ = limits;
  status_ = 0;
  contentLength_.reset();
  failure_ = HttpFailure::None;
  error_.clear();
  // totalMs 0 leaves deadline_ at 0, which Remaining and FailCall read as no overall deadline.
  deadline_ = limits.totalMs ? GetTickCount64() + limits.totalMs : 0;
  auto done = [&](bool ok) {
    if (!ok) error = error_;
    return ok;
  };
  UrlParts first;
  if (!Crack(url, first))
    return done(Fail(HttpFailure::BadAddress, L"The address \"" + url + L"\" is not an http or https address."));
  if (deadline_) StartWatchdog();

  std::wstring current = url;
  UrlParts parts = first;
  for (int hop = 0;; ++hop) {
    HINTERNET request = nullptr;
    DWORD connectMs = Remaining(limits_.connectMs), sendMs = Remaining(limits_.sendMs),
          receiveMs = Remaining(limits_.receiveMs);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (aborted_) return done(FailCall(0, 0, 0));
      // The session and connection are made once, for the first host; redirects are only followed
      // to that same scheme, host and port, so the connection still fits.
      if (!session_) {
        session_ = InternetOpenW(L"Sweepora", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (session_) connection_ = InternetConnectW(session_, parts.host.c_str(), parts.port, nullptr, nullptr,
                                                     INTERNET_SERVICE_HTTP, 0, 0);
      }
      // The previous hop's request is closed before the next one is opened.
      if (request_) {
        InternetCloseHandle(request_);
        request_ = nullptr;
      }
      if (connection_) {
        // Redirects are answered here, not inside WinINet, so each is checked.
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_KEEP_CONNECTION |
                      INTERNET_FLAG_NO_AUTO_REDIRECT;
        if (parts.scheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
        request = request_ =
            HttpOpenRequestW(connection_, L"GET", parts.object.c_str(), nullptr, nullptr, nullptr, flags, 0);
      }
      if (request) {
        // On the request itself: a session's limits are not passed on to it everywhere.
        SetLimit(request, INTERNET_OPTION_CONNECT_TIMEOUT, connectMs);
        SetLimit(request, INTERNET_OPTION_SEND_TIMEOUT, sendMs);
        SetLimit(request, INTERNET_OPTION_RECEIVE_TIMEOUT, receiveMs);
      }
    }
    // A null request means the session, connection or request could not be opened, and the last
    // error code is passed on.
    if (!request) return done(FailCall(GetLastError(), 0, 0));
    // With nothing left of the deadline the request is not sent and is reported as No answer.
    if (deadline_ && (connectMs == 0 || receiveMs == 0)) {
      timedOut_ = true;
      return done(FailCall(0, 0, 0));
    }
    // The send waits on the network: no lock held, so Abort can close the handles.
    ULONGLONG started = GetTickCount64();
    BOOL sent = HttpSendRequestW(request, nullptr, 0, nullptr, 0);
    DWORD code = sent ? 0 : GetLastError();
    if (!sent || aborted_) {
      // Connecting or waiting for the head: say the limit that could have run out.
      DWORD elapsed = static_cast<DWORD>(GetTickCount64() - started);
      // With receiveMs 20000 and connectMs 15000, a failure after 19800 ms names the receive limit
      // and one after 15010 ms names the connect limit.
      DWORD applied = elapsed + 250 >= receiveMs ? receiveMs : connectMs;
      return done(FailCall(code, applied, elapsed));
    }
    DWORD status = 0, size = sizeof status, index = 0;
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index))
      return done(Fail(HttpFailure::Broken, L"The server's answer could not be read: " + LastErrorText(GetLastError()) + L"."));
    status_ = status;
    if (IsRedirect(status)) {
      std::vector<wchar_t> location(4096);
      // The size is in bytes and one character short of the buffer, so the zero-filled last
      // character keeps the text terminated.
      size = static_cast<DWORD>((location.size() - 1) * sizeof(wchar_t));
      index = 0;
      if (HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &size, &index) && location[0]) {
        std::vector<wchar_t> next(8192);
        DWORD n = static_cast<DWORD>(next.size());
        std::wstring target = location.data();
        // A relative Location is resolved against the current URL; if combining fails, the raw
        // value is used and must crack on its own.
        if (InternetCombineUrlW(current.c_str(), location.data(), next.data(), &n, ICU_NO_ENCODE)) target = next.data();
        UrlParts nextParts;
        // Compared with the first url and not with the current hop, so a chain of redirects cannot
        // drift to another server.
        if (!Crack(target, nextParts) || !SameServer(url, target))
          return done(Fail(HttpFailure::Redirected,
                           L"The request was redirected elsewhere (to \"" + target + L"\")."));
        if (hop >= kMaxRedirects)
          return done(Fail(HttpFailure::Redirected, L"The request was redirected more than " +
                                                        std::to_wstring(kMaxRedirects) + L" times."));
        current = target;
        parts = nextParts;
        // Cleared so that a failure on the next hop counts as Unreachable, not Broken.
        status_ = 0;
        continue;
      }
      // A redirect that names no address is answered like any other status.
    }
    wchar_t length[64] = {};
    size = sizeof length - sizeof(wchar_t);
    index = 0;
    if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, length, &size, &index))
      contentLength_ = ParseContentLength(std::wstring(length, size / sizeof(wchar_t)));
    return true;
  }
}

long HttpGet::Read(void* buffer, DWORD size) {
  HINTERNET request;
  DWORD receiveMs = Remaining(limits_.receiveMs);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_ || !request_) {
      // An earlier reason in error_ is kept, so the first failure is the one reported.
      if (error_.empty()) FailCall(0, 0, 0);
      return -1;
    }
    request = request_;
    if (deadline_ && receiveMs == 0) {
      timedOut_ = true;
      FailCall(0, 0, 0);
      return -1;
    }
    // Each read gets only the time left, so a string of slow reads cannot outlast the overall
    // deadline.
    SetLimit(request, INTERNET_OPTION_RECEIVE_TIMEOUT, receiveMs);
  }
  DWORD got = 0;
  const ULONGLONG started = GetTickCount64();
  BOOL ok = InternetReadFile(request, buffer, size, &got);
  DWORD code = ok ? 0 : GetLastError();
  // A call ended by the watchdog or a cancel may look like the body's end.
  if (!ok || aborted_) {
    FailCall(code, receiveMs, static_cast<DWORD>(GetTickCount64() - started));
    return -1;
  }
  return static_cast<long>(got);
}

bool HttpGet::ReadAll(std::string& body, size_t limit, bool& tooLong) {
  body.clear();
  tooLong = false;
  std::vector<char> chunk(4096);
  for (;;) {
    long n = Read(chunk.data(), static_cast<DWORD>(chunk.size()));
    if (n < 0) return false;
    if (n == 0) return true;
    // The chunk that would cross the limit is dropped whole: with a limit of 10000 and full
    // 4096-byte chunks, body keeps 8192 bytes, tooLong is set and the rest stays unread.
    if (body.size() + static_cast<size_t>(n) > limit) {
      tooLong = true;
      return true;
    }
    body.append(chunk.data(), static_cast<size_t>(n));
  }
}
