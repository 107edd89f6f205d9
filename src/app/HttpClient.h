#pragma once
// A plain HTTP(S) GET through WinINet for the update check and the installer
// download. Every call blocks, so it runs off the user-interface thread; Abort
// may be called from any thread and ends a call that is waiting on the network.
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

class HttpGet {
 public:
  HttpGet() = default;
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;
  ~HttpGet();

  // Sends the request and reads the response head. False, with the reason in
  // error, when the address is not an http or https URL, the server cannot be
  // reached or the request was aborted.
  bool Open(const std::wstring& url, std::wstring& error);
  DWORD Status() const { return status_; }
  // The "Content-Length" header as a whole number, when present and readable.
  std::optional<long long> ContentLength() const { return contentLength_; }
  // Reads up to size bytes of the body: the count read, 0 at its end, -1 when
  // the read failed or the request was aborted.
  long Read(void* buffer, DWORD size);
  // Reads the whole body, at most limit bytes; false on a failed read. A body
  // longer than the limit is cut there and tooLong set.
  bool ReadAll(std::string& body, size_t limit, bool& tooLong);
  // Ends the request from any thread; later calls fail at once.
  void Abort();
  bool Aborted() const { return aborted_; }

  // Time-outs for connecting and for each send and receive, in milliseconds.
  static void SetTimeouts(DWORD connectMs, DWORD receiveMs);

 private:
  void CloseAll();
  std::mutex mutex_;
  std::atomic<bool> aborted_{false};
  HINTERNET session_ = nullptr, connection_ = nullptr, request_ = nullptr;
  DWORD status_ = 0;
  std::optional<long long> contentLength_;
};

// Parses a decimal "Content-Length" value: digits only (blanks around them
// allowed), at most 2^63 - 1; nothing otherwise.
std::optional<long long> ParseContentLength(const std::wstring& text);
