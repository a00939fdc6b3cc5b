#include "support/loopback_server.h"

#include "support/socket_compat.h"

#if LANQILU_LOOPBACK_TLS
#include <openssl/err.h>
#include <openssl/ssl.h>
#else
using SSL = void;  // no TLS in this build: connections stay plain
using SSL_CTX = void;
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;
// Upper bound on one wait in poll or in a plain read, and so roughly how late an idle thread
// notices a stop.
constexpr int kPollMs = 20;

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through as they are.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One accepted connection, plain or TLS. Reads time out every kPollMs so
// that the loops above can see a stop.
struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;

  ~Connection() {
#if LANQILU_LOOPBACK_TLS
    // SSL_set_fd leaves the descriptor with its caller, so SSL_free does not close it and the
    // close below is the only one.
    if (ssl != nullptr) SSL_free(ssl);
#endif
    if (fd >= 0) close_socket(fd);
  }

  // > 0 bytes read; 0 closed or failed; -1 nothing yet.
  long read_some(char* buf, std::size_t len) {
#if LANQILU_LOOPBACK_TLS
    if (ssl != nullptr) {
      const int n = SSL_read(ssl, buf, static_cast<int>(len));
      if (n > 0) return n;
      const int err = SSL_get_error(ssl, n);
      // The receive timeout on the socket shows up here as WANT_READ: the connection is still good
      // and the caller may try again.
      return err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? -1 : 0;
    }
#endif
    const long n = ::recv(native(fd), buf, static_cast<int>(len), 0);
    if (n > 0) return n;
    if (n < 0 && would_block()) return -1;
    return 0;
  }

  // Repeats until the whole of data has gone, since one send may take only part of it. Empty data
  // succeeds without touching the connection, which relay() relies on when nothing is pending.
  bool write_all(std::string_view data) {
    while (!data.empty()) {
      long n;
#if LANQILU_LOOPBACK_TLS
      if (ssl != nullptr) {
        n = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
        if (n <= 0) return false;
      } else
#endif
      {
        n = ::send(native(fd), data.data(), static_cast<int>(data.size()), kNoSigPipe);
        if (n < 0 && interrupted()) continue;
        if (n <= 0) return false;
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
};

void set_read_timeout(int fd) {
  set_receive_timeout(fd, kPollMs);
  // Sends small writes at once; otherwise the system could join trickled pieces into one packet.
  set_int_option(fd, IPPROTO_TCP, TCP_NODELAY, 1);
}

// The body length told by the first Content-Length line, its name matched in any case; 0 when
// there is none or its value has no digits. The head must still hold the CRLF that ends its last
// line, or request_header_lines would leave that line out.
std::size_t content_length(std::string_view head) {
  for (const std::string& line : request_header_lines(std::string(head))) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || lower(line.substr(0, colon)) != "content-length") continue;
    return static_cast<std::size_t>(std::strtoull(line.c_str() + colon + 1, nullptr, 10));
  }
  return 0;
}

}  // namespace

// What the acceptor, the workers and the public methods share. The lock guards requests and
// workers; the counters are atomic. Handler, options, deadline, port, listening socket and TLS
// context are set before the acceptor starts, so the threads read them without the lock, and
// stop() changes the last two only after joining them.
struct LoopbackServer::State {
  Handler handler;
  LoopbackServerOptions options;
  Clock::time_point deadline;
  int listen_fd = -1;
  int port = 0;
  SSL_CTX* tls = nullptr;
  std::atomic<bool> stopping{false};
  std::atomic<int> connections{0};
  std::atomic<int> open_connections{0}, most_open{0};
  std::atomic<std::size_t> sent{0};

  mutable std::mutex lock;
  std::vector<std::string> requests;
  std::vector<std::thread> workers;
  std::thread acceptor;
  std::once_flag stopped;

  // The deadline ends the threads even if nobody calls stop(); the listening socket stays open
  // until stop() all the same.
  bool should_stop() const { return stopping.load() || Clock::now() >= deadline; }

  // Waits in small steps so that a stop is not held up.
  void wait(std::chrono::milliseconds how_long) const {
    const auto until = Clock::now() + how_long;
    while (!should_stop() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  void accept_loop() {
    while (!should_stop()) {
      pollfd p{native(listen_fd), POLLIN, 0};
      if (poll_sockets(&p, 1, kPollMs) <= 0) continue;
      const NativeSocket accepted = ::accept(native(listen_fd), nullptr, nullptr);
      // Compared in the system's own socket type, before the value is narrowed to int.
      const int fd = accepted == native(-1) ? -1 : static_cast<int>(accepted);
      if (fd < 0) continue;
      const int number = connections.fetch_add(1) + 1;
      const int open = open_connections.fetch_add(1) + 1;
      // Raises the maximum without a lock: a failed exchange reloads most, and the loop ends once
      // the stored value is at least open.
      for (int most = most_open.load(); open > most && !most_open.compare_exchange_weak(most, open);) {
      }
      set_read_timeout(fd);
      auto conn = std::make_unique<Connection>();
      conn->fd = fd;
      std::lock_guard<std::mutex> guard(lock);
      // The worker owns its connection. A finished thread stays in the list until stop() joins it.
      workers.emplace_back([this, number, c = std::move(conn)]() mutable {
        serve(*c, number);
        // Closes the socket before the count goes down, so a connection is not counted as gone
        // while its socket is still open.
        c.reset();
        open_connections.fetch_sub(1);
      });
    }
  }

#if LANQILU_LOOPBACK_TLS
  // Each read timeout brings SSL_accept back with WANT_READ, which gives the loop its chance to
  // see a stop. On failure the SSL object is left to the destructor of Connection.
  bool tls_handshake(Connection& c) {
    c.ssl = SSL_new(tls);
    if (c.ssl == nullptr || SSL_set_fd(c.ssl, c.fd) != 1) return false;
    while (!should_stop()) {
      const int r = SSL_accept(c.ssl);
      if (r == 1) return true;
      const int err = SSL_get_error(c.ssl, r);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
    }
    return false;
  }
#else
  // Lets serve() compile without TLS; tls stays null in such a build, so the call is not reached.
  bool tls_handshake(Connection&) { return false; }
#endif

  // Reads one whole request (head and Content-Length body) out of pending
  // and the connection; false when the connection ends first.
  bool read_request(Connection& c, std::string& pending, std::string& request) {
    char buf[16384];
    while (!should_stop()) {
      const auto head_end = pending.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        // The + 2 keeps the CRLF of the last header line for content_length. For "GET / HTTP/1.1",
        // "Content-Length: 5" and the body "hello", head_end is 33 and total is 33 + 4 + 5 = 42.
        const std::size_t total = head_end + 4 + content_length(std::string_view(pending).substr(0, head_end + 2));
        if (pending.size() >= total) {
          request = pending.substr(0, total);
          // Bytes beyond this request stay in pending: they begin the next one, or the tunnelled
          // data after a CONNECT.
          pending.erase(0, total);
          return true;
        }
      }
      const long n = c.read_some(buf, sizeof buf);
      if (n == 0) return false;
      if (n > 0) pending.append(buf, static_cast<std::size_t>(n));
    }
    return false;
  }

  // Answers the requests of one connection in turn until the client leaves, the response says
  // close, sending fails or the server stops. Returning is what closes the connection.
  void serve(Connection& c, int number) {
    if (tls != nullptr && !tls_handshake(c)) return;
    std::string pending, request;
    const int drop = options.drop_every_nth_connection;
    while (read_request(c, pending, request)) {
      int index;
      {
        std::lock_guard<std::mutex> guard(lock);
        // Counts from 0 in order of arrival over all connections, not per connection.
        index = static_cast<int>(requests.size());
        requests.push_back(request);
      }
      if (options.tunnel && request.rfind("CONNECT ", 0) == 0) {
        relay(c, request, pending);
        return;
      }
      // Connections are numbered from 1, so a value of 3 drops the 3rd, 6th and so on. The request
      // has been read and recorded by then, but gets no answer.
      if (drop > 0 && number % drop == 0) return;
      // Without answers the connection stays open and later requests are still recorded.
      if (!options.answer) continue;
      wait(options.delay);
      if (should_stop()) return;
      std::string response;
      try {
        // Called without the lock, so a handler may use requests(), but handlers of several
        // connections can run at the same time. It must not call stop(), which would join this
        // very thread.
        response = handler(request, index);
      } catch (...) {
        // An exception that left the thread function would end the whole test program; here it
        // only closes the connection.
        return;
      }
      if (!send_response(c, response)) return;
      const std::string head = lower(response.substr(0, response.find("\r\n\r\n")));
      if (head.find("connection: close") != std::string::npos) return;
    }
  }

  // True when the connection may serve another request; false after a planned reset, a failed
  // write or a stop during trickling.
  bool send_response(Connection& c, std::string_view response) {
    if (options.reset_after_bytes > 0) {
      // A limit beyond the end of the response sends all of it, and the reset still follows.
      write_counted(c, response.substr(0, options.reset_after_bytes));
      const linger abort_on_close{1, 0};  // close() sends a reset
      setsockopt(c.fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_on_close), sizeof abort_on_close);
      return false;
    }
    if (options.padding_head_bytes > 0) {
      // The padding goes in as header lines right after the status line, which must stay first. A
      // response without a CRLF has no such place and ends the connection.
      const std::size_t line_end = response.find("\r\n");
      if (line_end == std::string_view::npos || !write_counted(c, response.substr(0, line_end + 2))) return false;
      response.remove_prefix(line_end + 2);
      std::string chunk;
      while (chunk.size() < 65536) chunk += "X-Padding: " + std::string(1000, 'a') + "\r\n";
      // The chunk is 65 lines of 1013 bytes, 65845 in all. A padding of 100000 bytes thus goes out
      // as 65845 and then 34155.
      for (std::size_t left = options.padding_head_bytes; left > 0 && !should_stop();) {
        const std::size_t n = std::min(left, chunk.size());
        if (!write_counted(c, std::string_view(chunk).substr(0, n))) return false;
        left -= n;
      }
    }
    if (options.trickle.count() == 0) return write_counted(c, response);
    // At least 1, since a piece of 0 bytes would never shorten the response. A piece of 4 sends 10
    // bytes as 4, 4 and 2, with a wait after the first two.
    const std::size_t piece = std::max<std::size_t>(options.trickle_bytes, 1);
    while (!response.empty()) {
      const std::size_t n = std::min(piece, response.size());
      if (!write_counted(c, response.substr(0, n))) return false;
      response.remove_prefix(n);
      if (!response.empty()) wait(options.trickle);
      if (should_stop()) return false;
    }
    return true;
  }

  // Adds to the total only when the whole piece was written; a failed write counts nothing, even
  // if part of it left.
  bool write_counted(Connection& c, std::string_view data) {
    const bool ok = c.write_all(data);
    if (ok) sent.fetch_add(data.size());
    return ok;
  }

  // Joins the client to 127.0.0.1:<port> of "CONNECT host:port"; any other
  // host is refused, so no test can reach beyond this machine.
  void relay(Connection& c, const std::string& request, const std::string& pending) {
    const std::string target = request_line(request).substr(8, request_line(request).find(' ', 8) - 8);
    const auto colon = target.rfind(':');
    const std::string host = colon == std::string::npos ? "" : target.substr(0, colon);
    const int port = colon == std::string::npos ? 0 : std::atoi(target.c_str() + colon + 1);
    if ((host != "127.0.0.1" && host != "localhost") || port <= 0 || port > 65535) {
      c.write_all(http_response(403, "Forbidden", {"Connection: close"}));
      return;
    }
    const int up = open_socket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (up < 0 || ::connect(native(up), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (up >= 0) close_socket(up);
      c.write_all(http_response(502, "Bad Gateway", {"Connection: close"}));
      return;
    }
    Connection upstream;
    upstream.fd = up;
    set_read_timeout(up);
    // The client may have sent data right behind its CONNECT; read_request left it in pending, and
    // it must go ahead of anything read later.
    if (!c.write_all("HTTP/1.1 200 Connection established\r\n\r\n") || !upstream.write_all(pending)) return;
    char buf[16384];
    while (!should_stop()) {
      pollfd p[2] = {{native(c.fd), POLLIN, 0}, {native(up), POLLIN, 0}};
      if (poll_sockets(p, 2, kPollMs) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (p[i].revents == 0) continue;
        Connection& from = i == 0 ? c : upstream;
        Connection& to = i == 0 ? upstream : c;
        const long n = from.read_some(buf, sizeof buf);
        // When either side ends, the tunnel ends: upstream closes on return, and the client's side
        // when its worker finishes.
        if (n == 0) return;
        if (n > 0 && !to.write_all(std::string_view(buf, static_cast<std::size_t>(n)))) return;
      }
    }
  }
};

LoopbackServer::LoopbackServer(std::string canned_response, LoopbackServerOptions options)
    : LoopbackServer(Handler([canned = std::move(canned_response)](const std::string&, int) { return canned; }),
                     std::move(options)) {}

LoopbackServer::LoopbackServer(Handler handler, LoopbackServerOptions options) : state_(std::make_shared<State>()) {
  State& s = *state_;
  s.handler = std::move(handler);
  s.options = std::move(options);
  s.deadline = Clock::now() + s.options.lifetime;
#if LANQILU_LOOPBACK_TLS
  if (!s.options.tls_cert_file.empty()) {
    s.tls = SSL_CTX_new(TLS_server_method());
    if (s.tls == nullptr ||
        SSL_CTX_use_certificate_chain_file(s.tls, s.options.tls_cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(s.tls, s.options.tls_key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      // The error queue belongs to the thread, and an entry left in it could mislead a later
      // SSL_get_error on this thread.
      ERR_clear_error();
    }
  }
#endif
  s.listen_fd = open_socket();
#ifndef _WIN32
  // On Windows this option would let another program take the port as well.
  set_int_option(s.listen_fd, SOL_SOCKET, SO_REUSEADDR, 1);
#endif
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;  // an ephemeral port
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port 0 let the system choose, so getsockname must tell the number. If any of the three calls
  // fails, port stays 0 and no acceptor is started.
  if (::bind(native(s.listen_fd), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::listen(native(s.listen_fd), 64) == 0 &&
      ::getsockname(native(s.listen_fd), reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    s.port = ntohs(addr.sin_port);
  if (s.port != 0) s.acceptor = std::thread([&s] { s.accept_loop(); });  // else every request is refused
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
  State& s = *state_;
  // A second call, such as the destructor's after an explicit stop(), does nothing.
  std::call_once(s.stopped, [&s] {
    s.stopping = true;
    // The acceptor goes first: once it has ended, no new worker can be added to the list.
    if (s.acceptor.joinable()) s.acceptor.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      // Taken out under the lock but joined without it, because a worker may still need the lock
      // to record a request. A handler that blocks holds up the join.
      workers.swap(s.workers);
    }
    for (std::thread& w : workers) w.join();
    if (s.listen_fd >= 0) close_socket(s.listen_fd);
    s.listen_fd = -1;
#if LANQILU_LOOPBACK_TLS
    if (s.tls != nullptr) SSL_CTX_free(s.tls);
#endif
    s.tls = nullptr;
  });
}

int LoopbackServer::port() const { return state_->port; }

std::string LoopbackServer::address() const { return "127.0.0.1:" + std::to_string(port()); }

// The scheme follows the TLS context, which stop() clears, so take the address of a TLS server
// before stopping it.
std::string LoopbackServer::url(std::string_view path) const {
  return (state_->tls != nullptr ? "https://" : "http://") + address() + std::string(path);
}

// Returns a copy, since workers may be adding to the list meanwhile.
std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->requests;
}

std::string LoopbackServer::last_request() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->requests.empty() ? std::string() : state_->requests.back();
}

int LoopbackServer::connections() const { return state_->connections.load(); }

int LoopbackServer::most_open_connections() const { return state_->most_open.load(); }

// Counts response bytes before encryption, padding included; what relay() sends is left out.
std::size_t LoopbackServer::bytes_sent() const { return state_->sent.load(); }

// Headers come without CRLF. A Content-Length among them, in any case, is kept even if it
// disagrees with the body; otherwise the true size is added, so 200, "OK" and the body "hi" give
// "Content-Length: 2".
std::string http_response(int status, std::string_view reason, const std::vector<std::string>& headers,
                          std::string_view body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  bool has_length = false;
  for (const std::string& h : headers) {
    out += h + "\r\n";
    has_length = has_length || lower(h).rfind("content-length:", 0) == 0;
  }
  if (!has_length) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

std::string request_line(const std::string& request) { return request.substr(0, request.find("\r\n")); }

// Here pos stands on the CRLF before the line being taken. The walk ends at the empty line, where
// the next CRLF follows directly, or at a line with no CRLF, which is left out.
std::vector<std::string> request_header_lines(const std::string& request) {
  std::vector<std::string> lines;
  std::size_t pos = request.find("\r\n");
  while (pos != std::string::npos) {
    const std::size_t next = request.find("\r\n", pos + 2);
    if (next == std::string::npos || next == pos + 2) break;
    lines.push_back(request.substr(pos + 2, next - pos - 2));
    pos = next;
  }
  return lines;
}

// Makes header lists comparable between systems: on Windows it undoes differences in order and
// form, elsewhere it returns the lines as they came.
std::vector<std::string> sent_header_lines(const std::string& request) {
  std::vector<std::string> lines = request_header_lines(request);
#ifdef _WIN32
  if (!lines.empty() && lines.back() == "Connection: Keep-Alive") lines.pop_back();
  const auto host = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Host: ", 0) == 0; });
  // Brings Host to the front and keeps the order of the others.
  if (host != lines.end()) std::rotate(lines.begin(), host, host + 1);
  // An empty value loses its trailing space, so "X-A: " becomes "X-A:". The first colon must be
  // the one at the end, which leaves "X: a: " alone.
  for (std::string& l : lines)
    if (l.size() > 2 && l.ends_with(": ") && l.find(':') == l.size() - 2) l.pop_back();
#endif
  return lines;
}

// The value of the first line with that name, in any case, without leading spaces. A missing
// header and an empty one both give an empty string.
std::string request_header(const std::string& request, std::string_view name) {
  const std::string wanted = lower(name);
  for (const std::string& line : request_header_lines(request)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || lower(line.substr(0, colon)) != wanted) continue;
    const auto start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

TempDir::TempDir() {
  // A new directory of a random name, made by this call and no other.
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::error_code ec;
  const auto base = std::filesystem::temp_directory_path(ec);
  for (int attempt = 0; attempt < 100 && !ec; ++attempt) {
    const auto dir = base / ("lanqilu-test-" + std::to_string(random() % 1000000000));
    // False without an error means the name was taken, and another is tried; an error ends the
    // loop and leaves path_ unassigned.
    if (std::filesystem::create_directory(dir, ec)) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);  // keys may go in here
      path_ = dir.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// Both paths are filled in even when the result is false. The key is written without a passphrase,
// so the server can load it unattended, and the address is also given as an alternative name,
// where TLS clients look for an IP address.
bool make_self_signed_certificate(const std::string& dir, std::string& cert_file, std::string& key_file) {
  cert_file = dir + "/cert.pem";
  key_file = dir + "/key.pem";
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout '" + key_file + "' -out '" + cert_file + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(cert_file);
}

}  // namespace test_support
