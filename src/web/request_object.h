// The HTTP request object that web_request drives: the operations it needs,
// with the platform's implementation behind them (libcurl here).
#pragma once

#include <memory>
#include "text/text.h"

class HttpRequestObject {
public:
  virtual ~HttpRequestObject() = default;
  // Every operation fails silently; a value read after a failure is empty or 0.
  virtual void set_timeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms) = 0;
  virtual void set_proxy(int setting, const Text& proxy) = 0;
  virtual void open(const Text& method, const Text& url, bool async) = 0;
  virtual void set_option(int option, int value) = 0;
  virtual void set_credentials(const Text& user, const Text& password, int target) = 0;
  virtual void set_request_header(const Text& name, const Text& value) = 0;
  virtual void send_text(const Text& body) = 0;
  virtual void send_bytes(const Bytes& body) = 0;
  virtual Bytes response_body() = 0;
  virtual Text all_response_headers() = 0;
  virtual int status() = 0;
};

// A new object from the platform; null when it cannot be created.
std::shared_ptr<HttpRequestObject> create_http_request_object();
