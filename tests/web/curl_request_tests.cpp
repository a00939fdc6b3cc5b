// The libcurl request object on its own: its limits, name lookups that
// hang, TLS and tunnels.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/hanging_resolver.h"
#include "support/loopback_server.h"
#include "web/curl_request.h"
#include "web/web_request.h"

namespace {

using namespace test_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A loopback port where connecting hangs: its listen queue holds one
// connection (backlog 0), a first connection that is never accepted fills
// it, and the kernel drops every later handshake.
class HangingConnectPort {
public:
  HangingConnectPort() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) port_ = ntohs(addr.sin_port);
  }
  ~HangingConnectPort() {
    if (filler_ >= 0) ::close(filler_);
    if (listener_ >= 0) ::close(listener_);
  }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
  int listener_ = -1, filler_ = -1, port_ = 0;
};

// One GET on a fresh object with these time-outs; the seconds it took.
double timed_get(const std::string& url, int resolve_ms, int connect_ms, int send_ms, int receive_ms,
                 int& status) {
  CurlRequestObject o;
  o.set_timeouts(resolve_ms, connect_ms, send_ms, receive_ms);
  o.open("GET", url, false);
  const auto start = Clock::now();
  o.send(Text{});
  status = o.status();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(CurlRequestLimits, ConnectingHasItsOwnLimitAlsoAfterARedirect) {
  HangingConnectPort hanging;
  ASSERT_NE(hanging.port(), 0);
  int status = -1;
  // Name resolution's limit is not added to connecting's.
  double seconds = timed_get(hanging.url(), 3000, 1000, 3000, 3000, status);
  EXPECT_EQ(status, 0);
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 2.0);

  LoopbackServer redirect(http_response(302, "Found", {"Location: " + hanging.url()}));
  seconds = timed_get(redirect.url(), 3000, 1000, 3000, 3000, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(redirect.requests().size(), 1u);
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 2.0);
}

TEST(CurlRequestLimits, HeadOverOneMebibyteFails) {
  for (const auto& [padding, fails] : {std::pair{std::size_t{200} << 10, false}, {std::size_t{2} << 20, true}}) {
    LoopbackServer server(http_response(200, "OK", {"Connection: close"}), {.padding_head_bytes = padding});
    CurlRequestObject o;
    o.open("GET", server.url(), false);
    o.send(Text{});
    EXPECT_EQ(o.status(), fails ? 0 : 200) << padding;
  }
}

// A name server that never answers: libcurl's threaded lookup cannot be
// cancelled, so the transfer must leave it behind rather than wait for it.
const std::string kHangingUrl = std::string("http://") + kHangingHost + ":1/";

TEST(CurlRequestLookup, AbortDuringAHangingLookupReturnsAtOnce) {
  CurlRequestObject o;
  o.set_timeouts(15000, 15000, 15000, 15000);
  o.open("GET", kHangingUrl, false);
  const int before = hanging_lookups_started();
  std::thread sender([&o] { o.send(Text{}); });
  for (int i = 0; i < 500 && hanging_lookups_started() == before; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GT(hanging_lookups_started(), before);
  const auto start = Clock::now();
  o.abort();
  sender.join();
  EXPECT_LT(Clock::now() - start, 100ms);
  EXPECT_EQ(o.status(), 0);
}

TEST(CurlRequestLookup, HangingLookupEndsAtItsOwnLimit) {
  int status = -1;
  const double seconds = timed_get(kHangingUrl, 1000, 3000, 3000, 3000, status);
  EXPECT_EQ(status, 0);
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 1.5);
}

struct Certificate {
  TempDir dir;
  std::string cert, key;
  bool made = make_self_signed_certificate(dir.path(), cert, key);
};

TEST(CurlRequestTls, SelfSignedServerIsRefused) {
  Certificate c;
  ASSERT_TRUE(c.made);
  LoopbackServer server(http_response(200, "OK", {}, "secret"), {.tls_cert_file = c.cert, .tls_key_file = c.key});
  Text headers = "old";
  int status = -1;
  const Bytes body = web_request({.url = server.url(), .response_headers = &headers, .status_code = &status});
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(headers, "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(server.requests().empty());

  // The same server once its certificate is trusted: the refusal above was
  // about the certificate, not the server.
  auto object = std::make_shared<CurlRequestObject>();
  object->set_ca_file(c.cert);
  std::shared_ptr<HttpRequestObject> given = object;
  web_request({.url = server.url(), .status_code = &status, .request_object = &given});
  EXPECT_EQ(status, 200);
}

TEST(CurlRequestTls, ProxyCredentialsStayWithTheProxyThroughATunnel) {
  Certificate c;
  ASSERT_TRUE(c.made);
  LoopbackServer origin(http_response(200, "OK", {"Set-Cookie: s=1"}, "through"),
                        {.tls_cert_file = c.cert, .tls_key_file = c.key});
  LoopbackServer proxy(std::string{}, {.tunnel = true});
  auto object = std::make_shared<CurlRequestObject>();
  object->set_ca_file(c.cert);
  std::shared_ptr<HttpRequestObject> given = object;
  Text cookies = "a=1", headers;
  int status = 0;
  const Bytes body = web_request({.url = origin.url("/t"),
                                  .cookies = &cookies,
                                  .request_headers = "Proxy-Authorization: Basic c3RyYXk=",
                                  .response_headers = &headers,
                                  .status_code = &status,
                                  .proxy = proxy.address(),
                                  .proxy_user = "user",
                                  .proxy_password = "secret",
                                  .request_object = &given});
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Text(body.begin(), body.end()), "through");
  EXPECT_EQ(headers, "Set-Cookie: s=1\r\nContent-Length: 7\r\n");  // not the proxy's answer
  EXPECT_EQ(cookies, "s=1; a=1");

  ASSERT_EQ(proxy.requests().size(), 1u);
  const std::string connect = proxy.requests()[0];
  EXPECT_EQ(request_line(connect), "CONNECT " + origin.address() + " HTTP/1.1");
  // Set last, the caller's own line wins; either way it is the proxy's.
  EXPECT_EQ(request_header(connect, "Proxy-Authorization"), "Basic c3RyYXk=");
  EXPECT_EQ(request_header(connect, "Cookie"), "");

  ASSERT_EQ(origin.requests().size(), 1u);
  const std::string request = origin.requests()[0];
  EXPECT_EQ(request_line(request), "GET /t HTTP/1.1");
  EXPECT_EQ(request_header(request, "Proxy-Authorization"), "");
  EXPECT_EQ(request_header(request, "Cookie"), "a=1");
}

}  // namespace
