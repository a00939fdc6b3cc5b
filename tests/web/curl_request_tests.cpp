// The libcurl request object on its own: TLS, tunnels and refused headers.
#include <gtest/gtest.h>

#include "support/loopback_server.h"
#include "web/curl_request.h"
#include "web/web_request.h"

namespace {

using namespace test_support;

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

TEST(CurlRequestObjectHeaders, RefusedAndReplacedHeaders) {
  LoopbackServer server(http_response(200, "OK"));
  CurlRequestObject o;
  o.open("GET", server.url(), false);
  o.set_request_header("X-A", "1");
  o.set_request_header("x-a", "2");  // same name: replaces, keeps its place
  o.set_request_header("", "empty name");
  o.set_request_header("X-B", "a\rb");
  o.set_request_header("X-C\n", "c");
  o.set_request_header("X-D:E", "d");
  o.set_request_header("X-F", "");
  o.send(Text{});
  EXPECT_EQ(o.status(), 200);
  EXPECT_EQ(request_header_lines(server.last_request()),
            (std::vector<std::string>{"Host: " + server.address(), "X-A: 2", "X-F:"}));

  // Nothing works before open, and an asynchronous open is not supported.
  CurlRequestObject closed;
  closed.send(Text{});
  EXPECT_EQ(closed.status(), 0);
  closed.open("GET", server.url(), true);
  closed.send(Text{});
  EXPECT_EQ(closed.status(), 0);
  closed.open("BAD METHOD", server.url(), false);
  closed.send(Text{});
  EXPECT_EQ(closed.status(), 0);
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
