#include "app/HttpClient.h"

#include <vector>

namespace {
DWORD gConnectTimeout = 15000;
DWORD gReceiveTimeout = 30000;

std::wstring LastErrorText(DWORD code) {
  wchar_t* text = nullptr;
  HMODULE wininet = GetModuleHandleW(L"wininet.dll");
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM |
                               (wininet ? FORMAT_MESSAGE_FROM_HMODULE : 0),
                           wininet, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' ')) out.pop_back();
  return out;
}
}  // namespace

std::optional<long long> ParseContentLength(const std::wstring& text) {
  size_t a = text.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return std::nullopt;
  size_t b = text.find_last_not_of(L" \t");
  long long value = 0;
  for (size_t i = a; i <= b; ++i) {
    wchar_t c = text[i];
    if (c < L'0' || c > L'9') return std::nullopt;
    if (value > (0x7FFFFFFFFFFFFFFFLL - (c - L'0')) / 10) return std::nullopt;
    value = value * 10 + (c - L'0');
  }
  return value;
}

void HttpGet::SetTimeouts(DWORD connectMs, DWORD receiveMs) {
  gConnectTimeout = connectMs;
  gReceiveTimeout = receiveMs;
}

HttpGet::~HttpGet() { CloseAll(); }

void HttpGet::CloseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Children first; closing a handle also ends a call waiting on it in another thread.
  if (request_) InternetCloseHandle(request_);
  if (connection_) InternetCloseHandle(connection_);
  if (session_) InternetCloseHandle(session_);
  request_ = connection_ = session_ = nullptr;
}

void HttpGet::Abort() {
  aborted_ = true;
  CloseAll();
}

bool HttpGet::Open(const std::wstring& url, std::wstring& error) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256] = {}, path[2048] = {}, extra[2048] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 2048;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || host[0] == 0) {
    error = L"The address \"" + url + L"\" is not an http or https address.";
    return false;
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  std::wstring object = std::wstring(path[0] ? path : L"/") + extra;

  HINTERNET session = nullptr, connection = nullptr, request = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_) {
      error = L"The request was cancelled.";
      return false;
    }
    session = session_ = InternetOpenW(L"Sweepora", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session) {
      InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &gConnectTimeout, sizeof gConnectTimeout);
      InternetSetOptionW(session, INTERNET_OPTION_SEND_TIMEOUT, &gReceiveTimeout, sizeof gReceiveTimeout);
      InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &gReceiveTimeout, sizeof gReceiveTimeout);
      connection = connection_ =
          InternetConnectW(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    }
    if (connection) {
      DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                    INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_KEEP_CONNECTION;
      if (secure) flags |= INTERNET_FLAG_SECURE;
      request = request_ = HttpOpenRequestW(connection, L"GET", object.c_str(), nullptr, nullptr, nullptr, flags, 0);
    }
  }
  if (!request) {
    error = LastErrorText(GetLastError());
    return false;
  }
  // The send waits on the network: no lock held, so Abort can close the handles.
  if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) {
    DWORD code = GetLastError();
    error = aborted_ ? L"The request was cancelled." : LastErrorText(code);
    return false;
  }
  if (aborted_) {
    error = L"The request was cancelled.";
    return false;
  }
  DWORD status = 0, size = sizeof status, index = 0;
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index)) {
    error = LastErrorText(GetLastError());
    return false;
  }
  status_ = status;
  wchar_t length[64] = {};
  size = sizeof length - sizeof(wchar_t);
  index = 0;
  if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, length, &size, &index))
    contentLength_ = ParseContentLength(std::wstring(length, size / sizeof(wchar_t)));
  return true;
}

long HttpGet::Read(void* buffer, DWORD size) {
  HINTERNET request;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_ || !request_) return -1;
    request = request_;
  }
  DWORD got = 0;
  if (!InternetReadFile(request, buffer, size, &got) || aborted_) return -1;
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
    if (body.size() + static_cast<size_t>(n) > limit) {
      tooLong = true;
      return true;
    }
    body.append(chunk.data(), static_cast<size_t>(n));
  }
}
