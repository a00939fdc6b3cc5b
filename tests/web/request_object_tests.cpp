// The request core's rules, through the platform's request object (libcurl
// or WinHTTP): one table each, run by both builds, so that both transports
// keep them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/loopback_server.h"
#include "support/platform.h"
#include "web/request_object.h"

namespace {

using namespace test_support;

TEST(RequestObjectHeaders, RefusedAndReplacedHeaders) {
  LoopbackServer server(http_response(200, "OK"));
  const auto object = create_http_request_object();
  ASSERT_TRUE(object);
  HttpRequestObject& o = *object;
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
  EXPECT_EQ(sent_header_lines(server.last_request()),
            (std::vector<std::string>{"Host: " + server.address(), "X-A: 2", "X-F:"}));

}

TEST(RequestObjectOpen, MethodAndAddressChecks) {
  LoopbackServer server(http_response(200, "OK"));
  struct Case {
    const char* what;
    std::string method, url;
    bool async, sent;
  };
  const Case cases[] = {
      {"a token method", "PROPFIND", server.url(), false, true},
      {"a method with a blank", "BAD METHOD", server.url(), false, false},
      {"a method with a separator", "GE(T", server.url(), false, false},
      {"an empty method", "", server.url(), false, false},
      {"a method beyond ASCII", "G\xD6\xD0T", server.url(), false, false},
      {"an empty address", "GET", "", false, false},
      {"an address with a line break", "GET", server.url("/a\r\nX-Evil: 1"), false, false},
      {"an asynchronous open", "GET", server.url(), true, false},
  };
  for (const Case& c : cases) {
    const auto object = create_http_request_object();
    ASSERT_TRUE(object);
    const std::size_t before = server.requests().size();
    object->open(c.method, c.url, c.async);
    object->send(Text{});
    EXPECT_EQ(object->status(), c.sent ? 200 : 0) << c.what;
    EXPECT_EQ(server.requests().size(), before + (c.sent ? 1 : 0)) << c.what;
  }
  // Nothing works before open, and a failed open leaves the last one's
  // request behind: open starts afresh each time.
  const auto object = create_http_request_object();
  object->send(Text{});
  object->open("GET", server.url("/kept"), false);
  object->set_request_header("X-A", "1");
  object->open("BAD METHOD", server.url(), false);
  object->send(Text{});
  EXPECT_EQ(object->status(), 0);
  object->open("GET", server.url("/fresh"), false);
  object->send(Text{});
  EXPECT_EQ(object->status(), 200);
  EXPECT_EQ(request_line(server.last_request()), "GET /fresh HTTP/1.1");
  EXPECT_EQ(request_header(server.last_request(), "X-A"), "");
}

// Credentials go to the target named, after the server's challenge: 0 the
// server, 1 the proxy (without a proxy, nowhere); any other target is
// refused.
TEST(RequestObjectCredentials, ByTarget) {
  LoopbackServer server([](const std::string& request, int) {
    if (request_header(request, "Authorization").empty())
      return http_response(401, "Unauthorized", {"WWW-Authenticate: Basic realm=\"t\""});
    return http_response(200, "OK");
  });
  // A new open drops them.
  {
    const auto object = create_http_request_object();
    object->open("GET", server.url(), false);
    object->set_credentials("user", "secret", 0);
    object->open("GET", server.url(), false);
    object->send(Text{});
    EXPECT_EQ(object->status(), 401);
  }
  // The server's own come last: once the server took them, Wine's WinHTTP
  // offers them to it again unasked.
  const std::pair<int, int> cases[] = {{1, 401}, {2, 401}, {-1, 401}, {0, 200}};
  for (const auto& [target, status] : cases) {
    const auto object = create_http_request_object();
    ASSERT_TRUE(object);
    object->open("GET", server.url(), false);
    object->set_credentials("user", "secret", target);
    object->send(Text{});
    EXPECT_EQ(object->status(), status) << target;
    if (status == 200) {
      EXPECT_EQ(request_header(server.last_request(), "Authorization"), "Basic dXNlcjpzZWNyZXQ=") << target;
    }
  }
}

TEST(RequestObjectAbort, EndsARunningSendAndEveryLaterOne) {
  LoopbackServer server(http_response(200, "OK"), {.answer = false});
  const auto object = create_http_request_object();
  ASSERT_TRUE(object);
  object->set_timeouts(0, 5000, 5000, 5000);
  object->open("GET", server.url(), false);
  const auto start = std::chrono::steady_clock::now();
  std::thread sender([&] { object->send(Text{}); });
  while (server.requests().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto aborted_at = std::chrono::steady_clock::now();
  object->abort();
  sender.join();
  // At once, not at the 5 s time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - aborted_at, std::chrono::seconds(1));
  EXPECT_EQ(object->status(), 0);

  LoopbackServer answering(http_response(200, "OK"));
  object->open("GET", answering.url(), false);
  object->send(Text{});
  EXPECT_EQ(object->status(), 0);
  EXPECT_EQ(answering.connections(), 0);
}

}  // namespace
