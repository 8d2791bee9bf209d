#pragma once
// Test servers on the loopback interface only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test/support/harness.h"

namespace vmtest {

using namespace std::chrono_literals;

// An HTTP/1.1 server on 127.0.0.1 that answers every request the same way. Each connection
// is served on its own thread, so a request is read and counted as soon as it arrives, even
// while an earlier one still waits for its answer. While held, it reads each request and then
// waits with its answer until released (a reply that is late by as long as the test wants,
// with no timing in the test).
class LoopbackServer {
 public:
  // port 0: any free port.
  LoopbackServer(int status, std::string body, std::chrono::milliseconds delay = 0ms, int port = 0)
      : status_(status), body_(std::move(body)), delay_(delay) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    for (std::thread& t : answering_) t.join();
    ::close(fd_);
  }
  std::string url(const std::string& path = "/form") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string last_request() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  // Requests read so far, whether answered yet or not.
  int requests() const { return count_; }
  // Waits until more than `n` requests have been read; false after `bound` of real time. A
  // request the app has sent may still be on its way to this server's thread.
  bool requests_above(int n, std::chrono::milliseconds bound = 10s) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (count_ <= n) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void hold() { held_ = true; }
  void release() { held_ = false; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      answering_.emplace_back([this, c] { answer(c); });
    }
  }
  void answer(int c) {
    std::string req = read_request(c);
    {
      std::lock_guard lock(mutex_);
      last_ = req;
    }
    ++count_;
    for (auto waited = 0ms; waited < delay_ && !stop_; waited += 10ms)
      std::this_thread::sleep_for(10ms);
    while (held_ && !stop_) std::this_thread::sleep_for(5ms);
    std::string head = "HTTP/1.1 " + std::to_string(status_) +
                       " X\r\nContent-Length: " + std::to_string(body_.size()) +
                       "\r\nConnection: close\r\n\r\n";
    std::string out = head + (req.starts_with("HEAD") ? std::string() : body_);
    for (std::size_t sent = 0; sent < out.size();) {
      ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(c);
  }
  static std::string read_request(int c) {
    std::string req;
    char buf[4096];
    std::size_t need = std::string::npos;
    while (req.size() < need) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, static_cast<std::size_t>(n));
      auto end = req.find("\r\n\r\n");
      if (end != std::string::npos && need == std::string::npos) {
        std::size_t length = 0;
        auto cl = req.find("Content-Length: ");
        if (cl != std::string::npos && cl < end) length = std::stoul(req.substr(cl + 16));
        need = end + 4 + length;
      }
    }
    return req;
  }

  int fd_ = -1;
  int port_ = 0;
  int status_;
  std::string body_;
  std::chrono::milliseconds delay_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> held_{false};
  std::atomic<int> count_{0};
  std::mutex mutex_;
  std::string last_;
  std::vector<std::thread> answering_;  // touched by the accepting thread only
  std::thread thread_;
};

// A port with nobody listening.
inline int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Steps frames until cond() holds, waiting a little real time between frames so that replies
// of the real transport come in; false after 10 s of real time.
inline bool frames_until(Harness& h, const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    h.frames(1);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace vmtest
