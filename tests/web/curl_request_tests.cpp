// The libcurl request object on its own: TLS and tunnels.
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

}  // namespace
