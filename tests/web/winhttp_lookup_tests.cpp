// The WinHTTP object while the name server never answers. Run under Wine
// with support/hanging_resolver.cpp preloaded into Wine itself (built for the
// host), so that Wine's own name lookup for names under ".hang.test" hangs;
// see CMakeLists.txt. The libcurl object has the same cases in
// curl_request_tests.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "web/request_object.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const Text kHangingUrl = "http://time.hang.test:1/";

TEST(WinHttpLookup, HangingLookupEndsAtItsOwnLimit) {
  const auto object = create_http_request_object();
  ASSERT_TRUE(object);
  object->set_timeouts(1000, 3000, 3000, 3000);
  object->open("GET", kHangingUrl, false);
  const auto start = Clock::now();
  object->send(Text{});
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(object->status(), 0);
  EXPECT_GE(elapsed, 900ms);  // the lookup did hang
  EXPECT_LT(elapsed, 1500ms);
}

TEST(WinHttpLookup, AbortDuringAHangingLookupReturnsAtOnce) {
  const auto object = create_http_request_object();
  ASSERT_TRUE(object);
  object->set_timeouts(15000, 15000, 15000, 15000);
  object->open("GET", kHangingUrl, false);
  std::thread sender([&] { object->send(Text{}); });
  std::this_thread::sleep_for(300ms);  // well inside the lookup
  const auto start = Clock::now();
  object->abort();
  sender.join();
  EXPECT_LT(Clock::now() - start, 100ms);
  EXPECT_EQ(object->status(), 0);
}

}  // namespace
