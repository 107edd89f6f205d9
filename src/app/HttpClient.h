#pragma once
// A plain HTTP(S) GET through WinINet for the update check and the installer
// download. Every call blocks, so it runs off the user-interface thread; Abort
// may be called from any thread and ends a call that is waiting on the network.
//
// No server can hold a call forever: each request handle gets its own connect,
// send and receive limits (a session's limits do not reach its requests
// everywhere), every wait is cut to what is left of the request's overall
// deadline, and at the deadline a watchdog closes the handles as well.
// Redirects are followed only within the first address's scheme, host and
// port; any other is a failure that names where it pointed.
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Time limits of one request, in milliseconds.
struct HttpLimits {
  DWORD connectMs = 15000;  // each connection attempt
  DWORD sendMs = 15000;     // each send
  DWORD receiveMs = 20000;  // each wait for data, the answer's head included
  DWORD totalMs = 0;        // from Open to the last Read; 0: no overall deadline
};

enum class HttpFailure { None, BadAddress, Unreachable, NoAnswer, Redirected, Cancelled, Broken };

class HttpGet {
 public:
  HttpGet() = default;
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;
  ~HttpGet();

  // Sends the request (totalMs of limits counts from here) and reads the
  // response head, following redirects within the same server. False, with
  // the reason in plain words in error and Failure(), when the address is not
  // an http or https URL, the server cannot be reached or does not answer in
  // time, a redirect points elsewhere or the request was aborted.
  bool Open(const std::wstring& url, const HttpLimits& limits, std::wstring& error);
  DWORD Status() const { return status_; }
  // The "Content-Length" header as a whole number, when present and readable.
  std::optional<long long> ContentLength() const { return contentLength_; }
  // Reads up to size bytes of the body: the count read, 0 at its end, -1 when
  // the read failed, timed out or the request was aborted (see Error()).
  long Read(void* buffer, DWORD size);
  // Reads the whole body, at most limit bytes; false on a failed read. A body
  // longer than the limit is cut there and tooLong set.
  bool ReadAll(std::string& body, size_t limit, bool& tooLong);
  // Ends the request from any thread; later calls fail at once.
  void Abort();
  bool Aborted() const { return aborted_; }
  HttpFailure Failure() const { return failure_; }
  // Why the last call failed, in plain words (a sentence).
  const std::wstring& Error() const { return error_; }

 private:
  bool Fail(HttpFailure failure, const std::wstring& error);
  bool FailCall(DWORD code, DWORD appliedMs, DWORD elapsedMs);
  // What is left of the overall deadline, capped at cap (cap when there is none).
  DWORD Remaining(DWORD cap) const;
  void StartWatchdog();
  void StopWatchdog();
  void CloseAll();
  std::mutex mutex_;
  std::atomic<bool> aborted_{false}, timedOut_{false};
  HINTERNET session_ = nullptr, connection_ = nullptr, request_ = nullptr;
  DWORD status_ = 0;
  std::optional<long long> contentLength_;
  HttpLimits limits_;
  ULONGLONG deadline_ = 0;  // tick count; 0: none
  HttpFailure failure_ = HttpFailure::None;
  std::wstring error_;
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool watchStop_ = false;
  std::thread watchdog_;
};

// Parses a decimal "Content-Length" value: digits only (blanks around them
// allowed), at most 2^63 - 1; nothing otherwise.
std::optional<long long> ParseContentLength(const std::wstring& text);

// A time limit as the messages give it: "20 s", "1.5 s".
std::wstring SecondsText(DWORD ms);

// True when b has a's scheme, host (letter case aside) and port.
bool SameServer(const std::wstring& a, const std::wstring& b);
