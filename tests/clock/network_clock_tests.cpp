// The clock's tick against time pages served on the loopback address: the
// query runs on the clock's own thread, and its answer comes back through the
// window's task queue, which these tests drain as the GUI thread would.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "clock/clock.h"
#include "clock/network_time.h"
#include "support/default_headers.h"
#ifndef _WIN32
#include "support/hanging_resolver.h"
#endif
#include "support/loopback_server.h"
#include "support/memory_window.h"
#include "support/platform.h"
#include "text/codepage.h"

namespace {

using namespace std::chrono_literals;
using test_support::http_response;
using test_support::LoopbackServer;
using test_support::LoopbackServerOptions;
using test_support::MemoryWindow;

// This test program's own time page setting, pointed at each test's server.
Text g_time_page_url;

std::string status_utf8(const MemoryWindow& w) { return text_to_utf8(w.status); }

const std::string kPrefix = "     当前北京时间为：";
const std::string kZeroTime = kPrefix + "100年1月1日8时";

// A port on 127.0.0.1 where nothing listens.
int closed_port() {
  LoopbackServer gone(std::string{});
  const int port = gone.port();
  gone.stop();
  return port;
}

// One tick, and the answer handled as the GUI thread would.
void tick_and_answer(NetworkClock& clock, MemoryWindow& w) {
  clock.show_network_time(w);
  ASSERT_TRUE(w.wait_and_run_tasks());
}

std::string head(const std::vector<std::string>& headers) { return http_response(200, "OK", headers); }

TEST(NetworkClock, ServerAnswerGivesTheStatusText) {
  struct Case {
    const char* what;
    std::string answer;  // empty: nothing listens, the connection is refused
    LoopbackServerOptions options;
    std::string status;
    // Set where Wine's WinHTTP reads more of a hostile answer than Windows'
    // does: the case runs there too, without the check of the bytes read.
    const char* wine_difference = nullptr;
  };
  const std::string date_line = "Date: Tue, 05 Mar 2024 01:07:00 GMT";
  const std::string that_time = kPrefix + "2024年3月5日9时7分";
  std::string trickled_lines;  // after the 17 bytes of the status line
  for (int i = 0; i < 200; ++i) trickled_lines += "X:1\r\n";
  // Every time-out of these queries is 1 s: no query outlives the sum of the four.
  const Case cases[] = {
      {"the time plus 8 hours", head({"Server: x", "Date: Sun, 31 Dec 2023 16:30:00 GMT"}), {},
       kPrefix + "2024年1月1日0时30分"},
      {"an error status", http_response(500, "Internal Server Error", {date_line}), {}, that_time},
      {"a lower-case name", head({"date: Tue, 05 Mar 2024 01:07:00 GMT"}), {}, that_time},
      {"an upper-case name", head({"DATE: Tue, 05 Mar 2024 01:07:00 GMT"}), {}, that_time},
      {"no Date header", head({"Server: x"}), {}, kZeroTime},
      {"an unreadable date", head({"Date: yesterday"}), {}, kZeroTime},
      {"a refused connection", "", {}, kZeroTime},
      {"a page that never answers", head({date_line}), {.answer = false}, kZeroTime},
      // Hostile pages: the query fails silently and shows the zero time.
      // A line every 200 ms never stalls for 1 s, but the query still ends.
      {"a trickle of short lines", head({date_line, "X:1", "X:1", "X:1"}).insert(17, trickled_lines),
       {.trickle = 200ms, .trickle_bytes = 5}, kZeroTime},
      {"a 100 MB head", head({date_line}), {.padding_head_bytes = 100u << 20}, kZeroTime,
       "Wine's WinHttpReceiveResponse reads a response head of any size until the total limit closes the "
       "request; Windows stops at WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, 64 KiB by default"},
      {"a reset in the middle of the head", head({date_line, "Server: x"}), {.reset_after_bytes = 30}, kZeroTime},
      {"a 1 MB Date header", head({"Date: " + std::string(1000000, '7')}), {}, kZeroTime},
      {"bytes valid in no code page", head({"Date: \xFF\xFE\x80 05 Mar \xC0\xAF 2024 01:07:00 GMT\x81"}), {},
       kZeroTime},
  };
  for (const Case& c : cases) {
    std::optional<LoopbackServer> server;
    if (c.answer.empty()) {
      g_time_page_url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
    } else {
      server.emplace(c.answer, c.options);
      g_time_page_url = server->url("/");
    }
    MemoryWindow w;
    w.status = "old";
    NetworkClock clock({.timeout_seconds = 1});
    const auto start = std::chrono::steady_clock::now();
    tick_and_answer(clock, w);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, 4s + 500ms) << c.what;
    if (c.status == kZeroTime && test_support::running_under_wine()) {
      // Wine difference: Wine's date reader takes any text, an empty one too,
      // for a date and fills what it cannot read from the current clock, so
      // the status bar shows the time of now where Windows leaves the zero time.
      EXPECT_EQ(status_utf8(w).rfind(kPrefix, 0), 0u) << c.what;
    } else {
      EXPECT_EQ(status_utf8(w), c.status) << c.what;
    }
    if (server && c.wine_difference != nullptr && test_support::running_under_wine()) {
      std::cout << "Wine difference, bytes read not checked: " << c.what << ": " << c.wine_difference << "\n";
    } else if (server) {
      EXPECT_LT(server->bytes_sent(), 16u << 20) << c.what;  // the client stopped reading
    }
  }
}

TEST(NetworkClock, TicksSendHeadWithDefaultHeadersOverOneConnection) {
  LoopbackServer server(head({"Date: Tue, 05 Mar 2024 01:07:00 GMT"}));
  g_time_page_url = server.url("/time");
  MemoryWindow w;
  NetworkClock clock;
  for (int i = 0; i < 10; ++i) tick_and_answer(clock, w);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 10u);
  // Wine's WinHTTP opens a new connection after each HEAD request.
  EXPECT_EQ(server.connections(), test_support::running_under_wine() ? 10 : 1);
  for (const auto& r : requests) {
    EXPECT_EQ(test_support::request_line(r), "HEAD /time HTTP/1.1");
    std::vector<std::string> ours;
    for (const auto& line : test_support::sent_header_lines(r))
      if (line.rfind("Host:", 0) != 0) ours.push_back(line);
    EXPECT_EQ(ours, test_support::default_header_lines(server.url("/time")));
  }
}

TEST(NetworkClock, TicksWhileAQueryRunsStartNone) {
  LoopbackServer server(head({"Date: Tue, 05 Mar 2024 01:07:00 GMT"}), {.delay = 2s});
  g_time_page_url = server.url("/");
  MemoryWindow w;
  NetworkClock clock;
  clock.show_network_time(w);
  EXPECT_TRUE(clock.query_running());
  for (int i = 0; i < 5; ++i) clock.show_network_time(w);  // each returns at once
  EXPECT_EQ(w.status, "");
  ASSERT_TRUE(w.wait_and_run_tasks());
  EXPECT_EQ(status_utf8(w), kPrefix + "2024年3月5日9时7分");
  EXPECT_EQ(w.queued_tasks(), 0);
  EXPECT_EQ(server.requests().size(), 1u);

  // Once the answer is in, the next tick asks again.
  for (int i = 0; i < 100 && clock.query_running(); ++i) std::this_thread::sleep_for(10ms);
  tick_and_answer(clock, w);
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(NetworkClock, DestroyedDuringAHungQueryEndsAtOnceAndPostsNothing) {
  LoopbackServer server(head({}), {.answer = false});
  g_time_page_url = server.url("/");
  MemoryWindow w;
  auto clock = std::make_unique<NetworkClock>();  // the full 15 s time-outs
  clock->show_network_time(w);
  for (int i = 0; i < 500 && server.requests().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.requests().size(), 1u);
  const auto start = std::chrono::steady_clock::now();
  clock.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(w.run_posted_tasks(), 0);
  EXPECT_EQ(w.status, "");
}

#ifndef _WIN32
// A time page whose host name the name server never answers (Linux: the
// test program's own getaddrinfo, see support/hanging_resolver.h).
TEST(NetworkClock, HangingNameLookupEndsAtItsLimitOrWhenTheClockGoes) {
  g_time_page_url = std::string("http://") + test_support::kHangingHost + "/";
  {
    MemoryWindow w;
    NetworkClock clock({.timeout_seconds = 1});  // the lookup's 15 s, shortened
    const auto start = std::chrono::steady_clock::now();
    tick_and_answer(clock, w);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 1500ms);
    EXPECT_EQ(status_utf8(w), kZeroTime);
  }
  MemoryWindow w;
  auto clock = std::make_unique<NetworkClock>();  // the full 15 s time-outs
  const int before = test_support::hanging_lookups_started();
  clock->show_network_time(w);
  for (int i = 0; i < 500 && test_support::hanging_lookups_started() == before; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_GT(test_support::hanging_lookups_started(), before);
  const auto start = std::chrono::steady_clock::now();
  clock.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(w.run_posted_tasks(), 0);
  EXPECT_EQ(w.status, "");
}
#endif

TEST(NetworkClock, ToggleStopsAndResumesTheTimer) {
  MemoryWindow w;
  toggle_clock(w);
  EXPECT_EQ(w.periods["时钟"], 0);
  toggle_clock(w);
  EXPECT_EQ(w.periods["时钟"], 900);
  w.periods["时钟"] = 500;  // anything but 900 counts as stopped
  toggle_clock(w);
  EXPECT_EQ(w.periods["时钟"], 900);
}

// The seconds after an answer: written by the timer 时钟_秒 at each turn,
// once each; a timer that fires early only aims again.
TEST(NetworkClock, AnswerIsShownAtOnceThenEachSecondAtItsTurn) {
  LoopbackServer server(head({"Date: Tue, 05 Mar 2024 01:07:59 GMT"}));
  g_time_page_url = server.url("/");
  MemoryWindow w;
  NetworkClock clock({.aim_queries = false});
  tick_and_answer(clock, w);
  EXPECT_EQ(status_utf8(w), kPrefix + "2024年3月5日9时7分59秒");
  // One answer: the turn lies up to a second and the round trip ahead
  // (under Wine a new connection's round trip takes up to a tenth of that).
  const std::string tip = text_to_utf8(w.status_tip);
  EXPECT_EQ(tip.rfind("正在校准，误差暂不超过 ±1.", 0), 0u) << tip;
  EXPECT_TRUE(tip.ends_with(" 秒")) << tip;
  const int aimed = w.periods["时钟_秒"];
  EXPECT_GE(aimed, 900);
  EXPECT_LE(aimed, 1100);

  const int writes = w.status_writes;
  clock.show_next_second(w);  // early
  EXPECT_EQ(w.status_writes, writes);
  EXPECT_GT(w.periods["时钟_秒"], 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(w.periods["时钟_秒"]));
  clock.show_next_second(w);
  EXPECT_EQ(status_utf8(w), kPrefix + "2024年3月5日9时8分");  // the minute turns with it
  EXPECT_EQ(w.status_writes, writes + 1);
  clock.show_next_second(w);  // at once again: that second is shown already
  EXPECT_EQ(w.status_writes, writes + 1);
  EXPECT_GE(w.periods["时钟_秒"], 900);
}

TEST(NetworkClock, FailedQueryShowsTheZeroTimeUntilTheNextAnswer) {
  LoopbackServer server(head({"Date: Tue, 05 Mar 2024 01:07:00 GMT"}));
  g_time_page_url = server.url("/");
  MemoryWindow w;
  NetworkClock clock({.timeout_seconds = 1, .aim_queries = false});
  tick_and_answer(clock, w);
  EXPECT_GT(w.periods["时钟_秒"], 0);

  g_time_page_url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  tick_and_answer(clock, w);
  if (!test_support::running_under_wine()) {
    EXPECT_EQ(status_utf8(w), kZeroTime);  // Wine: see ServerAnswerGivesTheStatusText
  }
  EXPECT_EQ(text_to_utf8(w.status_tip), "未能从网页读到时间");
  EXPECT_EQ(w.periods["时钟_秒"], 0);
  const int writes = w.status_writes;
  clock.show_next_second(w);  // a tick already on its way
  EXPECT_EQ(w.status_writes, writes);

  // The next answer shows the time again; the estimate kept its answers.
  g_time_page_url = server.url("/");
  for (int i = 0; i < 100 && clock.query_running(); ++i) std::this_thread::sleep_for(10ms);
  tick_and_answer(clock, w);
  EXPECT_EQ(status_utf8(w).rfind(kPrefix + "2024年3月5日9时7分", 0), 0u);
  EXPECT_GT(w.periods["时钟_秒"], 0);
}

TEST(NetworkClock, StoppedClockShowsTheAnswerUnderWayButNoMoreSeconds) {
  LoopbackServer server(head({"Date: Tue, 05 Mar 2024 01:07:00 GMT"}), {.delay = 300ms});
  g_time_page_url = server.url("/");
  MemoryWindow w;
  NetworkClock clock({.aim_queries = false});
  clock.show_network_time(w);
  toggle_clock(w);  // stopped while the query runs
  EXPECT_EQ(w.periods["时钟"], 0);
  EXPECT_EQ(w.periods["时钟_秒"], 0);
  ASSERT_TRUE(w.wait_and_run_tasks());
  EXPECT_EQ(status_utf8(w), kPrefix + "2024年3月5日9时7分");
  EXPECT_EQ(w.periods["时钟_秒"], 0);
  toggle_clock(w);  // resumed: the seconds go on at once
  EXPECT_EQ(w.periods["时钟"], 900);
  EXPECT_EQ(w.periods["时钟_秒"], 1);
}

TEST(NetworkClock, TooltipTellsHowSureTheTimeIs) {
  PageClockEstimate e;
  EXPECT_EQ(text_to_utf8(clock_status_tip(e)), "");
  e.add({10s, 10s + 1ms, 100});
  EXPECT_EQ(text_to_utf8(clock_status_tip(e)), "正在校准，误差暂不超过 ±1.00 秒");  // 0.991, rounded up
  // Read 1 ms before and just after the turn: settled, split evenly.
  e.add({11s - 2ms, 11s - 1ms, 100});
  e.add({11s, 11s + 1ms, 101});
  EXPECT_TRUE(e.settled());
  EXPECT_EQ(text_to_utf8(clock_status_tip(e)), "误差不超过 ±0.01 秒");
}

TEST(DateHeaderText, ValueOfTheFirstDateLineUpToItsCrLf) {
  const std::pair<const char*, const char*> cases[] = {
      {"Server: x\r\nDate: Tue, 05 Mar 2024 01:07:00 GMT\r\n", " Tue, 05 Mar 2024 01:07:00 GMT"},
      {"date: a\r\n", " a"},  // header names are case-insensitive
      {"DaTe:b\r\nDate: c\r\n", "b"},
      {"Date: Tue, 05 Mar 2024 01:07:00 GMT", ""},       // no CR LF after it
      {"X-Last-Date: a\r\nDate: b\r\n", " b"},           // a longer name is another header
      {"X-Note: see Date: a\r\nDate: b\r\n", " b"},      // so is a value
      {"Date : a\r\n", ""},
      {"", ""},
  };
  for (const auto& [headers, text] : cases) EXPECT_EQ(date_header_text(headers), text) << headers;
}

}  // namespace

Text time_page_url() { return g_time_page_url; }
