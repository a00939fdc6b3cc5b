#include "web/winhttp_request.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string_view>

#include "text/codepage_win32.h"

namespace {

unsigned long ask_for_modern_tls(HINTERNET session);
std::atomic<unsigned long> direct_session_tls{0};
std::atomic<SessionOptionSetter> session_option_setter{nullptr};

// One session for the process, and one connection handle per server in it:
// WinHTTP keeps its connections per session, so sharing them lets
// consecutive requests reuse one connection. Sessions are asynchronous:
// only then does closing a request handle cancel what runs on it. No proxy
// unless a request names one; a named proxy gets a session of its own, as a
// proxy set on a single request is not honoured everywhere (Wine ignores
// it). No User-Agent of WinHTTP's own. Never closed: the connections simply
// end with the process.
class Sessions {
public:
  HINTERNET direct() {
    std::lock_guard<std::mutex> guard(lock_);
    return session_for(L"");
  }

  // A connection handle for host:port, through proxy when one is named.
  HINTERNET connection(const std::wstring& proxy, const std::wstring& host, INTERNET_PORT port) {
    std::lock_guard<std::mutex> guard(lock_);
    const std::wstring key = proxy + L"|" + host + L"|" + std::to_wstring(port);
    const auto found = connections_.find(key);
    if (found != connections_.end()) return found->second;
    const HINTERNET session = session_for(proxy);
    if (session == nullptr) return nullptr;
    const HINTERNET c = WinHttpConnect(session, host.c_str(), port, 0);
    if (c != nullptr) connections_.emplace(key, c);
    return c;
  }

private:
  HINTERNET session_for(const std::wstring& proxy) {
    const auto found = sessions_.find(proxy);
    if (found != sessions_.end()) return found->second;
    const HINTERNET h =
        proxy.empty() ? WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC)
                      : WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(), WINHTTP_NO_PROXY_BYPASS,
                                    WINHTTP_FLAG_ASYNC);
    if (h != nullptr) {
      const unsigned long taken = ask_for_modern_tls(h);
      if (proxy.empty()) direct_session_tls = taken;
      sessions_.emplace(proxy, h);
    }
    return h;
  }

  std::mutex lock_;
  std::map<std::wstring, HINTERNET> sessions_;
  std::map<std::wstring, HINTERNET> connections_;
};

unsigned long ask_for_modern_tls(HINTERNET session) {
  return choose_tls_protocols([session](unsigned long protocols) {
    DWORD value = protocols;
    if (const SessionOptionSetter setter = session_option_setter.load())
      return setter(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &value, sizeof value) != 0;
    return WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &value, sizeof value) != FALSE;
  });
}

Sessions& sessions() {
  static Sessions* s = new Sessions();
  return *s;
}

// WinHTTP hands header bytes on as characters of the same value; the bytes
// are taken back one for one, so UTF-8 on the wire reads as UTF-8 here.
std::string header_bytes(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) out += static_cast<char>(c <= 0xFF ? c : '?');
  return out;
}

// WinHTTP's time-outs: -1 waits without limit.
int limit(int ms) { return ms > 0 ? ms : -1; }

bool set_dword_option(HINTERNET h, DWORD option, DWORD value) {
  return WinHttpSetOption(h, option, &value, sizeof value) != FALSE;
}

bool set_text_option(HINTERNET h, DWORD option, const std::wstring& value) {
  return WinHttpSetOption(h, option, const_cast<wchar_t*>(value.c_str()), static_cast<DWORD>(value.size())) !=
         FALSE;
}

// One exchange's state, shared by the thread that performs it and WinHTTP's
// status callback. WinHTTP may still write into the buffers, or call back,
// until it reports the request handle closing; so the exchange has two
// owners, the performing thread and the callback, and goes when both have
// let go: the callback lets go on WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING,
// its last call for the handle. The performing thread need not wait for
// that, which WinHTTP may put off until a name lookup it cannot cancel ends.
struct Exchange {
  HANDLE completed = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // set by each completion
  std::atomic<int> owners{2};
  // Written by the callback before it sets `completed`.
  DWORD status = 0;  // the WINHTTP_CALLBACK_STATUS_* of the last completion
  DWORD error = 0;   // of WINHTTP_CALLBACK_STATUS_REQUEST_ERROR
  DWORD count = 0;   // bytes available, or bytes read
  // Buffers WinHTTP works on while a call is pending.
  std::string sent;
  Bytes received;

  ~Exchange() {
    if (completed != nullptr) CloseHandle(completed);
  }
  void release() {
    if (owners.fetch_sub(1) == 1) delete this;
  }
};

std::atomic<long> callbacks_without_exchange{0};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* x = reinterpret_cast<Exchange*>(context);
  if (x == nullptr) {
    ++callbacks_without_exchange;  // every wait of that exchange would run to its deadline
    return;
  }
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      x->release();
      return;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      x->count = info != nullptr ? *static_cast<const DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      x->count = length;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      x->error = info != nullptr ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    default:
      return;
  }
  x->status = status;
  SetEvent(x->completed);
}

}  // namespace

std::shared_ptr<HttpRequestObject> create_http_request_object() {
  try {
    if (!WinHttpRequestObject::available()) return nullptr;
    auto object = std::make_shared<WinHttpRequestObject>();
    if (!object->valid()) return nullptr;
    return object;
  } catch (...) {
    return nullptr;
  }
}

bool WinHttpRequestObject::available() { return sessions().direct() != nullptr; }

WinHttpRequestObject::WinHttpRequestObject() : abort_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WinHttpRequestObject::~WinHttpRequestObject() {
  if (abort_event_ != nullptr) CloseHandle(static_cast<HANDLE>(abort_event_));
}

void WinHttpRequestObject::cancel() {
  // The performing thread wakes and closes the request handle itself, so
  // that no thread ever calls WinHTTP with a handle another has closed.
  if (abort_event_ != nullptr) SetEvent(static_cast<HANDLE>(abort_event_));
}

std::optional<TransportResponse> WinHttpRequestObject::perform(const PreparedRequest& p, std::string_view body) {
  if (abort_event_ == nullptr || body.size() > 0xFFFFFFFEu) return std::nullopt;
  const std::wstring url = utf8_to_wide(p.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  if (parts.dwHostNameLength == 0) return std::nullopt;
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  const std::wstring proxy = utf8_to_wide(p.proxy);

  const HINTERNET connection = sessions().connection(proxy, host, parts.nPort);
  if (connection == nullptr) return std::nullopt;
  const std::wstring method = utf8_to_wide(p.method);
  const HINTERNET request =
      WinHttpOpenRequest(connection, method.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
  if (request == nullptr) return std::nullopt;

  auto* x = new (std::nothrow) Exchange();
  if (x == nullptr || x->completed == nullptr) {
    delete x;
    WinHttpCloseHandle(request);
    return std::nullopt;
  }
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(x);
  if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
      WinHttpSetStatusCallback(request, &on_status,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    // No callback will come for this handle: both owners let go here.
    WinHttpCloseHandle(request);
    delete x;
    return std::nullopt;
  }
  // Every way out closes the request (which cancels a call pending on it)
  // and lets go of the exchange; WinHTTP's callback lets go of it as well.
  struct Closer {
    HINTERNET request;
    Exchange* x;
    ~Closer() {
      WinHttpCloseHandle(request);
      x->release();
    }
  } closer{request, x};

  // Waits for the completion of the call just made; false when it failed,
  // or the exchange was aborted or ran out of its total time first.
  const HANDLE abort_event = static_cast<HANDLE>(abort_event_);
  const auto completed = [&](DWORD expected) {
    DWORD wait_ms = INFINITE;
    if (p.deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*p.deadline - PreparedRequest::Clock::now());
      wait_ms = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, INFINITE - 1));
    }
    const HANDLE handles[2] = {x->completed, abort_event};
    return WaitForMultipleObjects(2, handles, FALSE, wait_ms) == WAIT_OBJECT_0 && x->status == expected;
  };

  // Name resolution, connecting, sending and receiving, each with its own
  // limit; the total limit is the wait above. Cookies are this program's
  // business, not WinHTTP's, and bodies come as the server sent them:
  // decompression stays off.
  if (!WinHttpSetTimeouts(request, p.resolve_ms, limit(p.connect_ms), limit(p.send_ms), limit(p.receive_ms)))
    return std::nullopt;
  // The wait for the response head is a receive like any other.
  set_dword_option(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(limit(p.receive_ms)));
  DWORD disabled = WINHTTP_DISABLE_COOKIES;
  if (!p.follow_redirects) disabled |= WINHTTP_DISABLE_REDIRECTS;
  if (!set_dword_option(request, WINHTTP_OPTION_DISABLE_FEATURE, disabled)) return std::nullopt;
  if (p.follow_redirects) set_dword_option(request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, 10);

  const bool proxied = !proxy.empty();
  if (p.server_credentials.set) {
    set_text_option(request, WINHTTP_OPTION_USERNAME, utf8_to_wide(p.server_credentials.user));
    set_text_option(request, WINHTTP_OPTION_PASSWORD, utf8_to_wide(p.server_credentials.password));
  }
  if (proxied && p.proxy_credentials.set) {
    set_text_option(request, WINHTTP_OPTION_PROXY_USERNAME, utf8_to_wide(p.proxy_credentials.user));
    set_text_option(request, WINHTTP_OPTION_PROXY_PASSWORD, utf8_to_wide(p.proxy_credentials.password));
  }

  // Proxy-Authorization is for the proxy only: on a plain request the proxy
  // receives the request itself; through an HTTPS tunnel the header would
  // reach the server, so there the credentials go to WinHTTP's own proxy
  // authentication instead; without a proxy it goes nowhere.
  for (const auto& [name, value] : p.headers) {
    if (same_name(name, "Proxy-Authorization") && (!proxied || secure)) continue;
    const std::wstring line = utf8_to_wide(value.empty() ? name + ":" : name + ": " + value);
    if (!WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()), WINHTTP_ADDREQ_FLAG_ADD))
      return std::nullopt;
  }

  x->sent.assign(body);
  const DWORD length = static_cast<DWORD>(x->sent.size());
  // The exchange goes as the send's context too: the option above and this
  // argument are both documented ways to set it, and a 0 here might win.
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          length == 0 ? WINHTTP_NO_REQUEST_DATA : x->sent.data(), length, length, context) ||
      !completed(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE))
    return std::nullopt;
  if (!WinHttpReceiveResponse(request, nullptr) || !completed(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE))
    return std::nullopt;

  DWORD code = 0, size = sizeof code;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  DWORD header_size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &header_size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring raw(header_size / sizeof(wchar_t) + 1, L'\0');
  header_size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                           &header_size, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  raw.resize(header_size / sizeof(wchar_t));

  while (true) {
    if (!WinHttpQueryDataAvailable(request, nullptr) || !completed(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE))
      return std::nullopt;
    const DWORD available = x->count;
    if (available == 0) break;
    const std::size_t at = x->received.size();
    x->received.resize(at + available);
    if (!WinHttpReadData(request, x->received.data() + at, available, nullptr) ||
        !completed(WINHTTP_CALLBACK_STATUS_READ_COMPLETE))
      return std::nullopt;
    x->received.resize(at + x->count);
    if (x->count == 0) break;
  }

  // Without the status line and the empty line that ends the block.
  TransportResponse response;
  response.status = static_cast<int>(code);
  response.headers = header_bytes(raw);
  const std::size_t first_end = response.headers.find("\r\n");
  response.headers = first_end == std::string::npos ? std::string() : response.headers.substr(first_end + 2);
  while (response.headers.ends_with("\r\n\r\n")) response.headers.resize(response.headers.size() - 2);
  if (response.headers == "\r\n") response.headers.clear();
  response.body = std::move(x->received);
  return response;
}

unsigned long choose_tls_protocols(const std::function<bool(unsigned long protocols)>& offer) {
  for (const DWORD protocols : {DWORD{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3},
                                DWORD{WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2}})
    if (offer(protocols)) return protocols;
  return 0;
}

void set_session_option_setter(SessionOptionSetter setter) { session_option_setter = setter; }

long winhttp_callbacks_without_exchange() { return callbacks_without_exchange.load(); }

SessionTls winhttp_session_tls() {
  SessionTls tls;
  const HINTERNET session = sessions().direct();
  if (session == nullptr) return tls;
  tls.taken = direct_session_tls.load();
  DWORD value = 0, size = sizeof value;
  tls.read_back_known = WinHttpQueryOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &value, &size) != FALSE;
  if (tls.read_back_known) tls.read_back = value;
  return tls;
}
