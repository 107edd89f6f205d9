/*
 * Runs the test HTTP server. The constructor binds a listener to a loopback port the system picks
 * and starts Serve on its own thread. Serve polls for connections and hands each accepted socket
 * to a new thread that runs Answer. Answer reads the request head, counts the hit and copies the
 * route under mutex_, then replies as the Route says; Set and Hits use the same maps from the
 * test's thread. The destructor sets stop_, which every thread reads; Serve then joins all
 * connection threads, and only after that is the listener closed.
 */
#include "LoopbackServer.h"

#include <ws2tcpip.h>

namespace app_tests {
namespace {
bool StartWinsock() {
  // Winsock is started once per process through a function-local static. A failed start is cached,
  // so later calls return false without trying again.
  static bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

// Waits up to ms, or until the server stops or the client has gone.
void Hold(SOCKET s, DWORD ms, const std::atomic<bool>& stop) {
  // The wait is counted in 20 ms steps rather than measured. For example, ms = 50 steps at 0, 20
  // and 40, so about 60 ms.
  for (DWORD waited = 0; waited < ms && !stop; waited += 20) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tick{0, 20000};
    if (select(0, &set, nullptr, nullptr, &tick) > 0) {
      char c;
      // A peek that yields 0 or an error means the client closed the connection. Data that is
      // waiting makes select return at once, so the Sleep keeps each step near 20 ms.
      if (recv(s, &c, 1, MSG_PEEK) <= 0) return;
      Sleep(20);
    }
  }
}

bool SendAll(SOCKET s, const char* data, size_t size) {
  while (size > 0) {
    // Chunks of at most 64 KiB keep the count within send's int, and partial sends are resumed.
    int n = send(s, data, static_cast<int>(std::min<size_t>(size, 65536)), 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

LoopbackServer::LoopbackServer() {
  if (!StartWinsock()) return;
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener_ == INVALID_SOCKET) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname reads the chosen port back.
  a.sin_port = 0;
  int len = sizeof a;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    closesocket(listener_);
    listener_ = INVALID_SOCKET;
    return;
  }
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  // Serve notices stop_ within one 50 ms tick.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
}

std::wstring LoopbackServer::Address() const { return L"http://127.0.0.1:" + std::to_wstring(port_); }

void LoopbackServer::Set(const std::string& path, const Route& route) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = route;
}

int LoopbackServer::Hits(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

int LoopbackServer::ClosedPort() {
  if (!StartWinsock()) return 1;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  // Binding to port 0 and closing at once yields a port that was just free and has no listener.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  closesocket(s);
  return ntohs(a.sin_port);
}

// Polls for connections so the destructor never waits longer than a tick.
void LoopbackServer::Serve() {
  while (!stop_) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener_, &set);
    timeval tick{0, 50000};
    if (select(0, &set, nullptr, nullptr, &tick) <= 0) continue;
    SOCKET s = accept(listener_, nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    connections_.emplace_back([this, s] {
      Answer(s);
      closesocket(s);
    });
  }
  for (std::thread& t : connections_) t.join();
}

void LoopbackServer::Answer(SOCKET s) {
  DWORD timeout = 3000;
  // The 3 s receive timeout ends a client that never finishes its head.
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  std::string request;
  char buf[2048];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    int n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<size_t>(n));
  }
  // "GET /a HTTP/1.1" gives sp1 = 3, sp2 = 6 and path "/a".
  size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return;
  std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  Route route;
  bool known;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unknown paths are counted too.
    ++hits_[path];
    auto it = routes_.find(path);
    known = it != routes_.end();
    if (known) route = it->second;
  }
  if (!known) {
    route.status = 404;
    route.body = "<html><body>Not Found</body></html>";
  }
  Hold(s, route.silentMs, stop_);
  if (stop_) return;
  std::string head = "HTTP/1.1 " + std::to_string(route.status) + (route.status == 200 ? " OK" : " Error") + "\r\n";
  head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
  if (route.sendLength)
    head += "Content-Length: " +
            std::to_string(route.announce >= 0 ? static_cast<size_t>(route.announce) : route.body.size()) + "\r\n";
  if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
  head += "\r\n";
  // cutAfter defaults to npos, so n is the whole body unless a cut is asked for.
  size_t n = std::min(route.body.size(), route.cutAfter);
  if (route.holdMs == 0) {
    // Head and body in one piece, so the client finds all of it at once.
    std::string all = head + route.body.substr(0, n);
    if (!SendAll(s, all.data(), all.size())) return;
  } else {
    if (!SendAll(s, head.data(), head.size())) return;
    Hold(s, route.holdMs, stop_);
    SendAll(s, route.body.data(), n);
  }
  if (n < route.body.size()) {
    // An abrupt end: reset rather than a tidy close.
    linger l{1, 0};
    // A zero linger time turns the closesocket after Answer into a reset.
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  } else {
    // Only the sending side is shut, so the client sees the body end before the socket closes.
    shutdown(s, SD_SEND);
  }
}

}  // namespace app_tests
