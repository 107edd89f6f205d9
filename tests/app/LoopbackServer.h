#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 that a test starts and stops itself: it
// serves the routes the test sets, each connection on a thread of its own (a
// held answer never blocks the next request), and can leave out
// the length or announce another, cut the connection in the middle of a body,
// hold the answer or the body back, or redirect.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace app_tests {

struct Route {
  int status = 200;
  std::string body;
  bool sendLength = true;            // send "Content-Length"
  size_t cutAfter = std::string::npos;  // close the connection after this many body bytes
  DWORD holdMs = 0;                  // wait this long (or until stopped) before the body
  long long announce = -1;           // the "Content-Length" sent instead of the body's size
  std::string location;              // a "Location" header (for a redirect status)
  DWORD silentMs = 0;                // accept, then say nothing this long (or until stopped or the client leaves)
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool Started() const { return listener_ != INVALID_SOCKET; }
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::wstring Address() const;
  void Set(const std::string& path, const Route& route);
  // How many requests for the path arrived.
  int Hits(const std::string& path);

  // A port on 127.0.0.1 that nobody listens on (bound, then closed).
  static int ClosedPort();

 private:
  void Serve();
  void Answer(SOCKET s);
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> connections_;  // joined when the server stops
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> hits_;
};

}  // namespace app_tests
