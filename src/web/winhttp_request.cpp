#include "web/winhttp_request.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <string_view>

#include "text/codepage.h"

namespace {

// One session for the process, and one connection handle per server in it:
// WinHTTP keeps its connections per session, so sharing them lets
// consecutive requests reuse one connection. No proxy unless a request names
// one; a named proxy gets a session of its own, as a proxy set on a single
// request is not honoured everywhere (Wine ignores it). No User-Agent of
// WinHTTP's own. Never closed: the connections simply end with the process.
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
    const HINTERNET h = proxy.empty() ? WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                                    WINHTTP_NO_PROXY_BYPASS, 0)
                                      : WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (h != nullptr) sessions_.emplace(proxy, h);
    return h;
  }

  std::mutex lock_;
  std::map<std::wstring, HINTERNET> sessions_;
  std::map<std::wstring, HINTERNET> connections_;
};

Sessions& sessions() {
  static Sessions* s = new Sessions();
  return *s;
}

HINTERNET session() { return sessions().direct(); }

std::wstring widen(std::string_view utf8) {
  std::wstring out;
  if (utf8.empty() || utf8.size() > 0x7FFFFFFF) return out;
  const int n = static_cast<int>(utf8.size());
  const int len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  if (len <= 0) return out;
  out.resize(static_cast<std::size_t>(len));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, out.data(), len);
  return out;
}

std::wstring to_wide(const Text& t) { return widen(text_to_utf8(t)); }

// WinHTTP hands header bytes on as characters of the same value; the bytes
// are taken back one for one, so UTF-8 on the wire reads as UTF-8 here.
std::string header_bytes(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) out += static_cast<char>(c <= 0xFF ? c : '?');
  return out;
}


bool holds_line_break_or_zero(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return c > 0x20 && c < 0x7F && std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) ==
                                       std::string_view::npos;
  });
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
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

}  // namespace

std::shared_ptr<HttpRequestObject> create_http_request_object() {
  try {
    if (!WinHttpRequestObject::available()) return nullptr;
    return std::make_shared<WinHttpRequestObject>();
  } catch (...) {
    return nullptr;
  }
}

bool WinHttpRequestObject::available() { return session() != nullptr; }

void WinHttpRequestObject::set_timeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms) {
  resolve_ms_ = resolve_ms;
  connect_ms_ = connect_ms;
  send_ms_ = send_ms;
  receive_ms_ = receive_ms;
}

void WinHttpRequestObject::set_proxy(int setting, const Text& proxy) {
  if (setting == kProxySettingNamed) {
    const std::string address = text_to_utf8(proxy);
    if (holds_line_break_or_zero(address)) return;
    proxy_ = widen(address);
  } else if (setting == 0 || setting == 1) {
    proxy_.clear();
  }
}

void WinHttpRequestObject::open(const Text& method, const Text& url, bool async) {
  opened_ = false;
  request_headers_.clear();
  server_credentials_ = {};
  proxy_credentials_ = {};
  clear_response();
  const std::string m = text_to_utf8(method);
  const std::string u = text_to_utf8(url);
  if (async || !is_token(m) || u.empty() || holds_line_break_or_zero(u)) return;
  method_ = widen(m);
  url_ = widen(u);
  opened_ = true;
}

void WinHttpRequestObject::set_option(int option, int value) {
  if (option == kOptionFollowRedirects) follow_redirects_ = value != 0;
}

void WinHttpRequestObject::set_credentials(const Text& user, const Text& password, int target) {
  if (!opened_ || (target != 0 && target != 1)) return;
  Credentials& c = target == 0 ? server_credentials_ : proxy_credentials_;
  c.user = to_wide(user);
  c.password = to_wide(password);
  c.set = true;
}

void WinHttpRequestObject::set_request_header(const Text& name, const Text& value) {
  if (!opened_) return;
  std::string n = text_to_utf8(name);
  std::string v = text_to_utf8(value);
  // A line break would let the text add header lines of its own.
  if (n.empty() || n.find(':') != std::string::npos || holds_line_break_or_zero(n) ||
      holds_line_break_or_zero(v))
    return;
  for (auto& [set_name, set_value] : request_headers_) {
    if (same_name(set_name, n)) {
      set_value = std::move(v);
      return;
    }
  }
  request_headers_.emplace_back(std::move(n), std::move(v));
}

void WinHttpRequestObject::send(const Text& body) { perform(text_to_utf8(body)); }

void WinHttpRequestObject::send(const Bytes& body) { perform(std::string(body.begin(), body.end())); }

void WinHttpRequestObject::abort() {
  aborted_ = true;
  // Closing the handle is how a synchronous WinHTTP call is cancelled from
  // another thread; the lock keeps send() from closing it a second time.
  std::lock_guard<std::mutex> guard(handle_lock_);
  if (request_ != nullptr) {
    WinHttpCloseHandle(static_cast<HINTERNET>(request_));
    request_ = nullptr;
  }
}

bool WinHttpRequestObject::take_request(void* request) {
  std::lock_guard<std::mutex> guard(handle_lock_);
  if (aborted_) {
    WinHttpCloseHandle(static_cast<HINTERNET>(request));
    return false;
  }
  request_ = request;
  return true;
}

void WinHttpRequestObject::close_request() {
  std::lock_guard<std::mutex> guard(handle_lock_);
  if (request_ != nullptr) WinHttpCloseHandle(static_cast<HINTERNET>(request_));
  request_ = nullptr;
}

void WinHttpRequestObject::clear_response() {
  body_.clear();
  headers_.clear();
  status_ = 0;
}

void WinHttpRequestObject::perform(const std::string& body) {
  clear_response();
  if (!opened_ || aborted_ || session() == nullptr) return;
  if (body.size() > 0xFFFFFFFEu) return;

  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url_.c_str(), static_cast<DWORD>(url_.size()), 0, &parts)) return;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return;
  if (parts.dwHostNameLength == 0) return;
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  const HINTERNET connection = sessions().connection(proxy_, host, parts.nPort);
  if (connection == nullptr) return;
  const HINTERNET request = WinHttpOpenRequest(connection, method_.c_str(), path.c_str(), nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                               secure ? WINHTTP_FLAG_SECURE : 0);
  if (request == nullptr || !take_request(request)) return;
  struct Closer {
    WinHttpRequestObject* self;
    ~Closer() { self->close_request(); }
  } closer{this};

  // WinHTTP's limits hold per phase only; a server that trickles a byte now
  // and then would keep the exchange alive for ever. However slowly bytes
  // come, no exchange outlives the sum of the four limits when all are set:
  // a watch closes the request then, which ends every call on it at once.
  struct Watch {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
    ~Watch() {
      {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
      }
      finished.notify_all();
      if (thread.joinable()) thread.join();
    }
  } watch;
  if (resolve_ms_ > 0 && connect_ms_ > 0 && send_ms_ > 0 && receive_ms_ > 0) {
    const auto total = std::chrono::milliseconds(static_cast<long long>(resolve_ms_) + connect_ms_ + send_ms_ +
                                                 receive_ms_);
    watch.thread = std::thread([this, &watch, total] {
      std::unique_lock<std::mutex> guard(watch.lock);
      if (!watch.finished.wait_for(guard, total, [&watch] { return watch.done; })) close_request();
    });
  }

  // Name resolution, connecting, sending and receiving, each with its own
  // limit. Cookies are this program's business, not WinHTTP's, and bodies
  // come as the server sent them: decompression stays off.
  if (!WinHttpSetTimeouts(request, resolve_ms_ > 0 ? resolve_ms_ : 0, limit(connect_ms_), limit(send_ms_),
                          limit(receive_ms_)))
    return;
  // The wait for the response head is a receive like any other.
  set_dword_option(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(limit(receive_ms_)));
  DWORD disabled = WINHTTP_DISABLE_COOKIES;
  if (!follow_redirects_) disabled |= WINHTTP_DISABLE_REDIRECTS;
  if (!set_dword_option(request, WINHTTP_OPTION_DISABLE_FEATURE, disabled)) return;
  if (follow_redirects_) set_dword_option(request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, 10);

  const bool proxied = !proxy_.empty();
  if (server_credentials_.set) {
    set_text_option(request, WINHTTP_OPTION_USERNAME, server_credentials_.user);
    set_text_option(request, WINHTTP_OPTION_PASSWORD, server_credentials_.password);
  }
  if (proxied && proxy_credentials_.set) {
    set_text_option(request, WINHTTP_OPTION_PROXY_USERNAME, proxy_credentials_.user);
    set_text_option(request, WINHTTP_OPTION_PROXY_PASSWORD, proxy_credentials_.password);
  }

  // Proxy-Authorization is for the proxy only: on a plain request the proxy
  // receives the request itself; through an HTTPS tunnel the header would
  // reach the server, so there the credentials go to WinHTTP's own proxy
  // authentication instead; without a proxy it goes nowhere.
  for (const auto& [name, value] : request_headers_) {
    if (same_name(name, "Proxy-Authorization") && (!proxied || secure)) continue;
    const std::wstring line = widen(value.empty() ? name + ":" : name + ": " + value);
    if (!WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()), WINHTTP_ADDREQ_FLAG_ADD))
      return;
  }

  const DWORD length = static_cast<DWORD>(body.size());
  if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          length == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()), length, length,
                          0))
    return;
  if (!WinHttpReceiveResponse(request, nullptr)) return;

  DWORD code = 0, size = sizeof code;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
    return;

  DWORD header_size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &header_size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
  std::wstring raw(header_size / sizeof(wchar_t) + 1, L'\0');
  header_size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                           &header_size, WINHTTP_NO_HEADER_INDEX))
    return;
  raw.resize(header_size / sizeof(wchar_t));

  Bytes received;
  while (true) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) return;
    if (available == 0) break;
    const std::size_t at = received.size();
    received.resize(at + available);
    DWORD got = 0;
    if (!WinHttpReadData(request, received.data() + at, available, &got)) return;
    received.resize(at + got);
    if (got == 0) break;
  }
  if (aborted_) return;

  // Without the status line and the empty line that ends the block.
  std::string headers = header_bytes(raw);
  const std::size_t first_end = headers.find("\r\n");
  headers = first_end == std::string::npos ? std::string() : headers.substr(first_end + 2);
  while (headers.ends_with("\r\n\r\n")) headers.resize(headers.size() - 2);
  if (headers == "\r\n") headers.clear();
  body_ = std::move(received);
  headers_ = utf8_to_text(headers);
  status_ = static_cast<int>(code);
}
