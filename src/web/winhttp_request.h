// The HTTP request object on WinHTTP. HTTP/1.1 only; every object shares one
// WinHTTP session for the whole process, so that consecutive requests to one
// server reuse one connection.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "web/request_object.h"

class WinHttpRequestObject final : public HttpRequestObject {
public:
  WinHttpRequestObject() = default;
  ~WinHttpRequestObject() override = default;
  WinHttpRequestObject(const WinHttpRequestObject&) = delete;
  WinHttpRequestObject& operator=(const WinHttpRequestObject&) = delete;

  // False when WinHTTP could not give the process its session.
  static bool available();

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

private:
  struct Credentials {
    std::wstring user, password;
    bool set = false;
  };

  void perform(const std::string& body);
  void clear_response();
  // The request handle of the exchange under way, shared with abort().
  bool take_request(void* request);
  void close_request();

  // Kept from one request to the next (defaults of a fresh object).
  int resolve_ms_ = 0, connect_ms_ = 60000, send_ms_ = 30000, receive_ms_ = 30000;
  std::wstring proxy_;  // empty: direct
  bool follow_redirects_ = true;

  // Dropped by open.
  bool opened_ = false;
  std::wstring method_, url_;
  std::vector<std::pair<std::string, std::string>> request_headers_;  // UTF-8, in order set
  Credentials server_credentials_, proxy_credentials_;

  // The response.
  Bytes body_;
  Text headers_;
  int status_ = 0;

  std::mutex handle_lock_;
  void* request_ = nullptr;  // HINTERNET; closed by whichever of send and abort comes first
  std::atomic<bool> aborted_{false};
};
