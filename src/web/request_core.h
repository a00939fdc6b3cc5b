// The request core: everything about an HTTP request object that is not the
// platform's. It keeps the prepared request (method, URL, headers,
// credentials by target, time-outs, proxy, redirects), checks what callers
// give it, and turns a transport's answer into the object's response. A
// platform object (libcurl, WinHTTP) derives from it and supplies only its
// transport: perform one prepared exchange, and cancel one under way.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/request_object.h"

// Header syntax, on UTF-8 (or raw header) bytes.
// Whether s holds CR, LF or a zero byte: any of them would let a text end a
// header line early and add lines of its own.
bool holds_line_break_or_zero(std::string_view s);
// Whether s is an HTTP token (a method or header name): visible ASCII
// without separators, and not empty.
bool is_token(std::string_view s);
// Header names compare without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b);

// One exchange as the transport is to perform it; all texts are UTF-8.
struct PreparedRequest {
  using Clock = std::chrono::steady_clock;
  struct Credentials {
    std::string user, password;
    bool set = false;
  };

  std::string method;  // a token
  std::string url;     // not empty, no line break or zero byte
  // In the order first set, names unique without regard to case; neither
  // holds a line break or zero byte, the name no ":". A value may be empty.
  std::vector<std::pair<std::string, std::string>> headers;
  Credentials server_credentials, proxy_credentials;
  std::string proxy;  // host:port; empty: direct
  bool follow_redirects = true;
  // Milliseconds per phase; 0: no limit for that phase. Name resolution and
  // connecting each have their own limit (also for the new connection after
  // a redirect); sending and receiving fail once no byte has moved for their
  // limit.
  int resolve_ms = 0, connect_ms = 0, send_ms = 0, receive_ms = 0;
  // Set when all four limits are: however slowly bytes trickle, the exchange
  // ends by then.
  std::optional<Clock::time_point> deadline;
};

// What a transport got: the final response (after redirects and 1xx).
struct TransportResponse {
  int status = 0;
  std::string headers;  // header lines as received, each ended by CR LF, no status line
  Bytes body;
};

class RequestCore : public HttpRequestObject {
public:
  void set_timeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms) final;
  void set_proxy(int setting, const Text& proxy) final;
  void open(const Text& method, const Text& url, bool async) final;
  void set_option(int option, int value) final;
  void set_credentials(const Text& user, const Text& password, int target) final;
  void set_request_header(const Text& name, const Text& value) final;
  void send(const Text& body) final;
  void send(const Bytes& body) final;
  Bytes response_body() final { return body_; }
  Text all_response_headers() final { return headers_; }
  int status() final { return status_; }
  void abort() final;

protected:
  // A fresh object's time-outs: no limit for the name lookup, 60 s to
  // connect, 30 s each to send and to receive.
  RequestCore() {
    prepared_.connect_ms = 60000;
    prepared_.send_ms = 30000;
    prepared_.receive_ms = 30000;
  }
  ~RequestCore() override = default;
  RequestCore(const RequestCore&) = delete;
  RequestCore& operator=(const RequestCore&) = delete;

  // The transport's part. perform runs one exchange on the calling thread
  // and returns its response, or nothing when it failed, timed out or was
  // cancelled. It keeps to the request's limits and deadline; sends
  // "Proxy-Authorization" to the proxy only, never to the server, also not
  // through a tunnel; adds no headers of its own beyond what HTTP needs;
  // handles no cookies and decompresses nothing. It is never called after
  // an abort.
  virtual std::optional<TransportResponse> perform(const PreparedRequest& request, std::string_view body) = 0;
  // Called from any thread after aborted() became true: a perform under way
  // returns promptly. Must not wait for the transport's own waits (a name
  // lookup, a connection) to end.
  virtual void cancel() = 0;
  bool aborted() const { return aborted_.load(); }

private:
  void run(std::string_view body);
  void clear_response();

  std::atomic<bool> aborted_{false};
  // Kept from one request to the next.
  PreparedRequest prepared_;
  bool opened_ = false;

  Bytes body_;
  Text headers_;
  int status_ = 0;
};
