// The HTTP request object on WinHTTP: the transport under the request core.
// HTTP/1.1 only; every object shares one asynchronous WinHTTP session for
// the whole process, so that consecutive requests to one server reuse one
// connection. send() stays synchronous for its callers: the object waits
// for WinHTTP's completions itself.
#pragma once

#include "web/request_core.h"

class WinHttpRequestObject final : public RequestCore {
public:
  WinHttpRequestObject();
  ~WinHttpRequestObject() override;

  // False when WinHTTP could not give the process its session.
  static bool available();
  // False when the object could not get what it waits with.
  bool valid() const { return abort_event_ != nullptr; }

private:
  std::optional<TransportResponse> perform(const PreparedRequest& request, std::string_view body) override;
  void cancel() override;

  void* abort_event_ = nullptr;  // HANDLE; set once aborted, never reset
};
