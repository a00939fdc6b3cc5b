// The clock's tick against a time page served on the loopback address.
#include <gtest/gtest.h>

#include <string>

#include "clock/clock.h"
#include "clock/network_time.h"
#include "support/loopback_server.h"
#include "support/memory_window.h"
#include "support/platform.h"
#include "text/codepage.h"

namespace {

// This test program's own time page setting, pointed at each test's server.
Text g_time_page_url;

std::string status_utf8(const test_support::MemoryWindow& w) { return text_to_utf8(w.status); }

const char* const kPrefix = "     当前北京时间为：";

// The zero time where nothing could be read. Wine's date reader takes any
// text, an empty one too, for a date and fills it from the current clock: the
// status bar is written there as well, with the time of now.
void expect_zero_time(const test_support::MemoryWindow& w, const std::string& what) {
  const std::string status = status_utf8(w);
  if (test_support::running_under_wine())
    EXPECT_EQ(status.rfind(kPrefix, 0), 0u) << what;
  else
    EXPECT_EQ(status, std::string(kPrefix) + "100年1月1日8时") << what;
}

std::string head_response(const std::vector<std::string>& headers) {
  return test_support::http_response(200, "OK", headers);
}

TEST(NetworkClock, TickShowsTheServersTimePlusEightHours) {
  test_support::LoopbackServer server(head_response({"Server: x", "Date: Sun, 31 Dec 2023 16:30:00 GMT"}));
  g_time_page_url = server.url("/");
  test_support::MemoryWindow w;
  show_network_time(w);
  EXPECT_EQ(status_utf8(w), std::string(kPrefix) + "2024年1月1日0时30分");
}

TEST(NetworkClock, UnreadableAnswersShowTheZeroTime) {
  const std::vector<std::vector<std::string>> answers = {
      {"Server: x"},                                    // no Date header
      {"date: Tue, 05 Mar 2024 01:07:00 GMT"},          // the name is matched case-sensitively
      {"DATE: Tue, 05 Mar 2024 01:07:00 GMT"},
      {"Date: yesterday"},
  };
  for (const auto& headers : answers) {
    test_support::LoopbackServer server(head_response(headers));
    g_time_page_url = server.url("/");
    test_support::MemoryWindow w;
    show_network_time(w);
    expect_zero_time(w, headers[0]);
  }
}

TEST(NetworkClock, ErrorStatusStillGivesTheTime) {
  test_support::LoopbackServer server(
      test_support::http_response(500, "Internal Server Error", {"Date: Tue, 05 Mar 2024 01:07:00 GMT"}));
  g_time_page_url = server.url("/");
  test_support::MemoryWindow w;
  show_network_time(w);
  EXPECT_EQ(status_utf8(w), std::string(kPrefix) + "2024年3月5日9时7分");
}

TEST(NetworkClock, NoServerStillWritesTheStatusBar) {
  int port;
  {
    test_support::LoopbackServer closed("");
    port = closed.port();
  }  // nothing listens there any more: the connection is refused
  g_time_page_url = "http://127.0.0.1:" + std::to_string(port) + "/";
  test_support::MemoryWindow w;
  w.status = "old";
  show_network_time(w);
  expect_zero_time(w, "no server");
}

TEST(NetworkClock, TicksSendHeadWithDefaultHeadersOverOneConnection) {
  test_support::LoopbackServer server(head_response({"Date: Tue, 05 Mar 2024 01:07:00 GMT"}));
  g_time_page_url = server.url("/time");
  test_support::MemoryWindow w;
  for (int i = 0; i < 10; ++i) show_network_time(w);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 10u);
  // Wine's WinHTTP opens a new connection after each HEAD request.
  EXPECT_EQ(server.connections(), test_support::running_under_wine() ? 10 : 1);
  for (const auto& r : requests) {
    EXPECT_EQ(test_support::request_line(r), "HEAD /time HTTP/1.1");
    std::vector<std::string> ours;
    for (const auto& line : test_support::sent_header_lines(r))
      if (line.rfind("Host:", 0) != 0) ours.push_back(line);
    EXPECT_EQ(ours, (std::vector<std::string>{
                        "Accept: */*", "Referer: " + server.url("/time"), "Accept-Language: zh-cn",
                        "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"}));
  }
}

TEST(NetworkClock, ToggleStopsAndResumesTheTimer) {
  test_support::MemoryWindow w;
  toggle_clock(w);
  EXPECT_EQ(w.periods["时钟"], 0);
  toggle_clock(w);
  EXPECT_EQ(w.periods["时钟"], 900);
  w.periods["时钟"] = 500;  // anything but 900 counts as stopped
  toggle_clock(w);
  EXPECT_EQ(w.periods["时钟"], 900);
}

TEST(DateHeaderText, FirstDateUpToTheNextCrLf) {
  const std::pair<const char*, const char*> cases[] = {
      {"Server: x\r\nDate: Tue, 05 Mar 2024 01:07:00 GMT\r\n", " Tue, 05 Mar 2024 01:07:00 GMT"},
      {"Date: Tue, 05 Mar 2024 01:07:00 GMT", ""},  // no CR LF after it
      {"X-Last-Date: a\r\nDate: b\r\n", " a"},      // the first "Date:", even inside a longer name
      {"", ""},
  };
  for (const auto& [headers, text] : cases) EXPECT_EQ(date_header_text(headers), text) << headers;
}

}  // namespace

Text time_page_url() { return g_time_page_url; }
