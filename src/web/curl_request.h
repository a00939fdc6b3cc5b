// The HTTP request object on libcurl. HTTP/1.1 only; every object shares one
// process-wide cache of connections, DNS answers and TLS sessions, so that
// consecutive requests to one server reuse one connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "web/request_object.h"

class CurlRequestObject final : public HttpRequestObject {
public:
  CurlRequestObject();
  ~CurlRequestObject() override;
  CurlRequestObject(const CurlRequestObject&) = delete;
  CurlRequestObject& operator=(const CurlRequestObject&) = delete;

  // False when libcurl could not give this object a handle.
  bool valid() const { return handle_ != nullptr; }
  // Trusts the certificates in this PEM file in place of the system's; for
  // talking to a test server with a certificate of its own.
  void set_ca_file(const std::string& path) { ca_file_ = path; }

  void set_timeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms) override;
  void set_proxy(int setting, const Text& proxy) override;
  void open(const Text& method, const Text& url, bool async) override;
  void set_option(int option, int value) override;
  void set_credentials(const Text& user, const Text& password, int target) override;
  void set_request_header(const Text& name, const Text& value) override;
  void send(const Text& body) override;
  void send(const Bytes& body) override;
  Bytes response_body() override { return body_; }
  Text all_response_headers() override { return headers_; }
  int status() override { return status_; }
  void abort() override;

  // A response head (status line and header lines) larger than this fails
  // the exchange, so that a hostile server cannot fill the memory.
  static constexpr std::size_t kMaxHeadBytes = 1 << 20;

private:
  struct Credentials {
    std::string user, password;  // UTF-8
    bool set = false;
  };

  void perform(const std::string& body);
  void clear_response();

  // CURL* and CURLM*, taken from and given back to a shared pool.
  void* handle_ = nullptr;
  void* multi_ = nullptr;
  std::string ca_file_;
  std::atomic<bool> aborted_{false};

  // Kept from one request to the next (defaults of a fresh object).
  int resolve_ms_ = 0, connect_ms_ = 60000, send_ms_ = 30000, receive_ms_ = 30000;
  std::string proxy_;  // UTF-8; empty: direct
  bool follow_redirects_ = true;

  // Dropped by open.
  bool opened_ = false;
  std::string method_, url_;  // UTF-8
  std::vector<std::pair<std::string, std::string>> request_headers_;  // UTF-8, in order set
  Credentials server_credentials_, proxy_credentials_;

  // The response.
  Bytes body_;
  Text headers_;
  int status_ = 0;
};
