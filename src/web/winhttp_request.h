// The HTTP request object on WinHTTP: the transport under the request core.
// HTTP/1.1 only; every object shares one asynchronous WinHTTP session for
// the whole process, so that consecutive requests to one server reuse one
// connection. send() stays synchronous for its callers: the object waits
// for WinHTTP's completions itself.
#pragma once

#include <functional>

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

// Windows 7's WinHTTP offers only TLS 1.0 unless asked, which most https
// pages refuse. Each session is offered TLS 1.2 and 1.3; where the system
// refuses that set, TLS 1.2 alone; where it refuses that too, it keeps its
// own choice. Returns the set taken (WINHTTP_FLAG_SECURE_PROTOCOL_*), 0 for
// none. Certificates are checked as always.
unsigned long choose_tls_protocols(const std::function<bool(unsigned long protocols)>& offer);

// For tests: the call that hands a new session its TLS versions goes
// through setter, in place of WinHttpSetOption, which a test's setter calls
// after noting what it was handed. Null restores the direct call.
using SessionOptionSetter = int (*)(void* session, unsigned long option, void* buffer, unsigned long length);
void set_session_option_setter(SessionOptionSetter setter);

// For tests: status callbacks that came without their exchange as context
// (each would leave a wait to its deadline); 0 when every one had it.
long winhttp_callbacks_without_exchange();
// For tests: the TLS versions of the process's direct session: the set it
// was given (0: none, the system's own choice) and, where WinHTTP reads the
// option back, what it reads.
struct SessionTls {
  unsigned long taken = 0;
  bool read_back_known = false;
  unsigned long read_back = 0;
};
SessionTls winhttp_session_tls();
