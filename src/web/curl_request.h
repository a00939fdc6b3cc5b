// The HTTP request object on libcurl: the transport under the request core.
// HTTP/1.1 only; every object shares one process-wide cache of connections,
// DNS answers and TLS sessions, so that consecutive requests to one server
// reuse one connection.
#pragma once

#include <cstddef>
#include <string>

#include "web/request_core.h"

class CurlRequestObject final : public RequestCore {
public:
  CurlRequestObject();
  ~CurlRequestObject() override;

  // False when libcurl could not give this object a handle.
  bool valid() const { return handle_ != nullptr; }
  // Trusts the certificates in this PEM file in place of the system's; for
  // talking to a test server with a certificate of its own.
  void set_ca_file(const std::string& path) { ca_file_ = path; }

  // A response head (status line and header lines) larger than this fails
  // the exchange, so that a hostile server cannot fill the memory.
  static constexpr std::size_t kMaxHeadBytes = 1 << 20;

private:
  std::optional<TransportResponse> perform(const PreparedRequest& request, std::string_view body) override;
  void cancel() override;

  // CURL* and CURLM*, taken from and given back to a shared pool.
  void* handle_ = nullptr;
  void* multi_ = nullptr;
  std::string ca_file_;
};
