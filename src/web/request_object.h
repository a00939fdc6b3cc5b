// The HTTP request object that web_request drives: the operations it needs,
// with the platform's implementation behind them (libcurl here).
#pragma once

#include <memory>
#include "text/text.h"

class HttpRequestObject {
public:
  virtual ~HttpRequestObject() = default;
  // Every operation fails silently; a value read after a failure is empty or 0.

  // Milliseconds for name resolution, connecting, sending and receiving;
  // 0 or less means no limit for that step. Each phase has its own limit
  // (also the new connection after a redirect); sending and receiving fail
  // once no byte has moved for that long. However slowly bytes trickle in,
  // no exchange outlives the sum of the four limits when all four are set.
  virtual void set_timeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms) = 0;
  // Setting 2 sends the requests through the proxy server named (host:port);
  // setting 0 or 1 goes direct.
  virtual void set_proxy(int setting, const Text& proxy) = 0;
  // Starts a new request: the headers, credentials and response of the last
  // one are dropped; time-outs, proxy and options stay. Only synchronous
  // requests are supported (async must be false).
  virtual void open(const Text& method, const Text& url, bool async) = 0;
  // Option 6: follow redirects (non-zero, the default) or not (0).
  virtual void set_option(int option, int value) = 0;
  // Target 0: the server's credentials; 1: the proxy's.
  virtual void set_credentials(const Text& user, const Text& password, int target) = 0;
  // Setting a name again replaces its value. A name or value holding CR, LF
  // or a zero byte is refused, as is an empty name.
  virtual void set_request_header(const Text& name, const Text& value) = 0;
  // Returns when the response is complete or the exchange has failed. A text
  // body goes on the wire as UTF-8, a byte body as it is.
  virtual void send(const Text& body) = 0;
  virtual void send(const Bytes& body) = 0;
  virtual Bytes response_body() = 0;
  // The final response's header lines, each ended by CR LF, without the
  // status line.
  virtual Text all_response_headers() = 0;
  virtual int status() = 0;
  // Callable from any thread: a send() running on another thread ends at
  // once as a failed exchange, and every later send() fails at once.
  virtual void abort() = 0;
};

// Option index of set_option: whether redirects are followed.
inline constexpr int kOptionFollowRedirects = 6;
// Setting of set_proxy: use the named proxy server.
inline constexpr int kProxySettingNamed = 2;

// A new object from the platform; null when it cannot be created.
std::shared_ptr<HttpRequestObject> create_http_request_object();
