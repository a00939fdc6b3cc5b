/*
 * Carries out one synchronous HTTP exchange on the caller's request object or a new one. Omitted
 * parameters get their defaults, the object is configured, opened and given its headers, and the
 * body is sent. Body, headers and status are then read back, and the cookies found in those
 * headers are merged with the caller's unless that is switched off. An outer wrapper turns an
 * exception into an empty result.
 */
#include "web/web_request.h"

#include <climits>

#include "text/cookies.h"
#include "web/request_headers.h"
#include "web/response_cookies.h"

namespace {

// Stands in for a caller's object reference that holds no object: every
// operation does nothing and every value read is empty.
class NoRequestObject final : public HttpRequestObject {
public:
  void set_timeouts(int, int, int, int) override {}
  void set_proxy(int, const Text&) override {}
  void open(const Text&, const Text&, bool) override {}
  void set_option(int, int) override {}
  void set_credentials(const Text&, const Text&, int) override {}
  void set_request_header(const Text&, const Text&) override {}
  void send(const Text&) override {}
  void send(const Bytes&) override {}
  Bytes response_body() override { return {}; }
  Text all_response_headers() override { return {}; }
  int status() override { return 0; }
  void abort() override {}
};

const char* const kMethodNames[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};

int timeout_ms(int seconds) {
  // An omitted time-out arrives as 0 and gets 15 seconds too; 30 gives 30000.
  if (seconds < 1) return 15000;
  // Beyond about 24 days the product no longer fits; the longest time-out that
  // does is as good as unlimited.
  const long long ms = static_cast<long long>(seconds) * 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

Bytes run_request(const WebRequestOptions& o) {
  const bool cookie_merge = o.cookie_merge.value_or(true);
  const bool complete_headers = o.complete_headers.value_or(true);
  const bool normalize_headers = o.normalize_headers.value_or(true);

  int method = o.method.value_or(0);
  // Falling back to GET keeps the index inside kMethodNames.
  if (method < 0 || method > 7) method = 0;

  std::shared_ptr<HttpRequestObject> object;
  if (o.request_object != nullptr) {
    object = *o.request_object;
    if (!object) object = std::make_shared<NoRequestObject>();
  } else {
    object = create_http_request_object();
    if (!object) return {};
  }
  HttpRequestObject& req = *object;

  const int timeout_seconds = o.timeout_seconds.value_or(0);
  // With -1 the object keeps the limits it has, such as those an earlier request left on it.
  if (timeout_seconds != -1) {
    const int ms = timeout_ms(timeout_seconds);
    req.set_timeouts(ms, ms, ms, ms);
  }
  const Text proxy = o.proxy.value_or(Text{});
  if (!proxy.empty()) req.set_proxy(kProxySettingNamed, proxy);
  // Opening drops the previous request's headers and credentials, so both must be set after it;
  // time-outs and proxy survive it.
  req.open(kMethodNames[method], o.url, false);
  if (o.no_redirect.value_or(false)) req.set_option(kOptionFollowRedirects, 0);

  Text block = o.request_headers.value_or(Text{});
  // Defaults go in before the re-casing, so that added and given lines both pass through it.
  if (complete_headers) block = add_default_headers(block, method, o.url);
  if (normalize_headers) block = normalize_header_names(block);
  apply_proxy_credentials(req, proxy, o.proxy_user.value_or(Text{}), o.proxy_password.value_or(Text{}),
                          o.credentials_target);
  apply_cookie_header(req, o.cookies);
  // Set last: a name already set above, such as Cookie, takes the block's value instead.
  apply_header_block(req, block);

  // Non-empty bytes win over the text; empty ones count as not given.
  if (o.request_bytes && !o.request_bytes->empty())
    req.send(*o.request_bytes);
  else
    req.send(o.request_data.value_or(Text{}));

  Bytes body = req.response_body();
  const Text headers = req.all_response_headers();
  if (o.response_headers != nullptr) *o.response_headers = headers;
  if (o.status_code != nullptr) *o.status_code = req.status();

  Text collected = collect_response_cookies(headers);
  if (cookie_merge && o.cookies != nullptr) collected = merge_cookies(*o.cookies, collected);
  if (o.response_cookies != nullptr) *o.response_cookies = collected;
  return body;
}

}  // namespace

Bytes web_request(const WebRequestOptions& options) {
  // Failures are silent for the caller: whatever goes wrong below ends as an
  // empty result, never as an exception.
  try {
    return run_request(options);
  } catch (...) {
    try {
      // The exception may have come after some results were stored, so they are emptied again.
      if (options.response_headers != nullptr) options.response_headers->clear();
      if (options.status_code != nullptr) *options.status_code = 0;
      if (options.response_cookies != nullptr) options.response_cookies->clear();
    } catch (...) {
    }
    return {};
  }
}
