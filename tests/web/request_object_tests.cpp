// The platform's request object on its own (libcurl or WinHTTP): header
// rules and the abort.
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

  // Nothing works before open, and an asynchronous open is not supported.
  const auto closed_object = create_http_request_object();
  HttpRequestObject& closed = *closed_object;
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
  object->abort();
  sender.join();
  // Not the 5 s time-out. Under Wine, closing a WinHTTP request handle does
  // not end a call in progress on it: the send ends at its time-out there.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(running_under_wine() ? 9000 : 4000));
  EXPECT_EQ(object->status(), 0);

  LoopbackServer answering(http_response(200, "OK"));
  object->open("GET", answering.url(), false);
  object->send(Text{});
  EXPECT_EQ(object->status(), 0);
  EXPECT_EQ(answering.connections(), 0);
}

}  // namespace
