// A small HTTP server on 127.0.0.1 for tests: it records the exact bytes of
// every request and answers with canned bytes or a callback's bytes. It can
// wait before answering, never answer, speak TLS, and relay CONNECT tunnels
// to other loopback ports, so it also stands in for a proxy. It runs in its
// own threads, stops when destroyed, and stops by itself after its lifetime.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct LoopbackServerOptions {
  std::chrono::milliseconds delay{0};        // wait before each answer
  bool answer = true;                        // false: read requests, never answer
  // Set: each answer goes out in pieces of trickle_bytes with this pause
  // between them, like a slow download that keeps moving.
  std::chrono::milliseconds trickle{0};
  std::size_t trickle_bytes = 1;
  bool tunnel = false;                       // relay "CONNECT 127.0.0.1:port" requests
  // Hostile pages. Set: header lines of this many bytes in all go out right
  // after each answer's status line, made as they are sent.
  std::size_t padding_head_bytes = 0;
  // Set: each answer is cut after this many bytes by a connection reset.
  std::size_t reset_after_bytes = 0;
  // Set: every n-th connection (n, 2n, ...) is closed on its first request,
  // unanswered.
  int drop_every_nth_connection = 0;
  std::string tls_cert_file{}, tls_key_file{};  // both set: connections speak TLS
  std::chrono::milliseconds lifetime{60000};  // stops by itself after this
};

class LoopbackServer {
public:
  // Gets the raw request and its 0-based number among all requests; returns
  // the raw response bytes. A response holding "Connection: close" closes the
  // connection after it; otherwise the connection waits for the next request.
  using Handler = std::function<std::string(const std::string& request, int index)>;

  explicit LoopbackServer(std::string canned_response, LoopbackServerOptions options = {});
  explicit LoopbackServer(Handler handler, LoopbackServerOptions options = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const;
  // "127.0.0.1:<port>"
  std::string address() const;
  // "http://127.0.0.1:<port><path>" ("https://" with TLS)
  std::string url(std::string_view path = "/") const;

  // Each request's bytes as received (head and body), in arrival order.
  std::vector<std::string> requests() const;
  // The last request, or empty when none came.
  std::string last_request() const;
  // TCP connections accepted so far, and the most open at one moment.
  int connections() const;
  int most_open_connections() const;
  // Bytes of answers written so far.
  std::size_t bytes_sent() const;

  // Closes the listening socket and every connection, and joins the threads.
  void stop();

private:
  struct State;
  std::shared_ptr<State> state_;
};

// "HTTP/1.1 <status> <reason>" with the header lines given (each without CR LF),
// a Content-Length for the body unless the headers hold one, and the body.
std::string http_response(int status, std::string_view reason, const std::vector<std::string>& headers = {},
                          std::string_view body = {});

// The header lines of a raw request (after the request line, before the empty
// line), in order; and the request line itself.
std::vector<std::string> request_header_lines(const std::string& request);
std::string request_line(const std::string& request);
// The header lines as the caller's own: WinHTTP writes Host after the
// caller's headers, then a "Connection: Keep-Alive" of its own, and writes an
// empty value with a blank after the colon. Here Host comes first and those
// two are undone, so both builds compare with the same lists.
std::vector<std::string> sent_header_lines(const std::string& request);
// The value of the first header of that name (any case), or empty.
std::string request_header(const std::string& request, std::string_view name);

// A temporary directory that is removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// Writes a self-signed certificate for 127.0.0.1 and its key into dir
// (cert.pem, key.pem) with the openssl command; false when that failed.
bool make_self_signed_certificate(const std::string& dir, std::string& cert_file, std::string& key_file);

}  // namespace test_support
