// The clock in the real window on the offscreen platform: the 900 ms timer
// ticks into the status bar, and the stop/resume button stops the ticks.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "app/events.h"
#include "app/qt/main_window.h"
#include "support/loopback_server.h"

namespace {

Text g_time_page_url;

QString prefixed(const char* time_text) {
  return QStringLiteral("     当前北京时间为：") + QString::fromUtf8(time_text);
}

TEST(ClockWindow, TimerTicksWriteTheStatusBarAndTheButtonStopsAndResumesThem) {
  test_support::LoopbackServer server(
      test_support::http_response(200, "OK", {"Date: Tue, 05 Mar 2024 01:07:00 GMT"}));
  g_time_page_url = server.url("/");
  MainWindow window(main_window_events());
  EXPECT_EQ(window.timer_period("时钟"), 900);
  EXPECT_TRUE(window.status_text().isEmpty());

  EXPECT_TRUE(QTest::qWaitFor([&] { return window.status_text() == prefixed("2024年3月5日9时7分"); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= 2; }, 5000));

  auto* toggle = window.findChild<QPushButton*>(QStringLiteral("按钮_显示_关闭"));
  ASSERT_NE(toggle, nullptr);
  toggle->click();
  EXPECT_EQ(window.timer_period("时钟"), 0);
  const auto stopped_at = server.requests().size();
  QTest::qWait(2000);  // more than two periods
  EXPECT_EQ(server.requests().size(), stopped_at);
  EXPECT_EQ(window.status_text(), prefixed("2024年3月5日9时7分"));  // the last time stays

  toggle->click();
  EXPECT_EQ(window.timer_period("时钟"), 900);
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > stopped_at; }, 5000));
  EXPECT_EQ(server.connections(), 1);
}

TEST(ClockWindow, RefusedConnectionShowsTheZeroTime) {
  int port;
  {
    test_support::LoopbackServer closed("");
    port = closed.port();
  }
  g_time_page_url = "http://127.0.0.1:" + std::to_string(port) + "/";
  MainWindow window(main_window_events());
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.status_text() == prefixed("100年1月1日8时"); }, 5000));
}

}  // namespace

Text time_page_url() { return g_time_page_url; }
