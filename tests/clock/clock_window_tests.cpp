// The clock in the real window on the offscreen platform: the 900 ms timer
// ticks into the status bar, the stop/resume button stops the ticks, and a
// page that is slow or silent never holds up the window's event loop.
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/events.h"
#include "app/qt/main_window.h"
#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;

Text g_time_page_url;

QString prefixed(const char* time_text) {
  return QStringLiteral("     当前北京时间为：") + QString::fromUtf8(time_text);
}

const std::string kDateAnswer = test_support::http_response(200, "OK", {"Date: Tue, 05 Mar 2024 01:07:00 GMT"});

QPushButton* toggle_button(MainWindow& window) {
  return window.findChild<QPushButton*>(QStringLiteral("按钮_显示_关闭"));
}

// Runs the event loop for ms milliseconds; returns the longest time it went
// without running a 10 ms timer, which a blocked GUI thread would stretch.
qint64 longest_stall_while_running(int ms) {
  QElapsedTimer since_last;
  qint64 longest = 0;
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    longest = std::max(longest, since_last.restart());
  });
  since_last.start();
  probe.start();
  QTest::qWait(ms);
  return std::max(longest, since_last.elapsed());
}

TEST(ClockWindow, PostedTasksRunOnTheGuiThreadInOrderAndDieWithTheWindow) {
  auto window = std::make_unique<MainWindow>(main_window_events());
  window->set_timer_period("时钟", 0);
  std::vector<int> ran;
  std::thread::id ran_on;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i)
      window->post_task([&ran, &ran_on, i](Window&) {
        ran.push_back(i);
        ran_on = std::this_thread::get_id();
      });
  });
  poster.join();
  EXPECT_TRUE(ran.empty());  // later, from the event loop
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 2000));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  bool ran_after_destruction = false;
  window->post_task([&](Window&) { ran_after_destruction = true; });
  window.reset();
  QTest::qWait(100);
  EXPECT_FALSE(ran_after_destruction);
}

TEST(ClockWindow, TimerTicksWriteTheStatusBarAndTheButtonStopsAndResumesThem) {
  test_support::LoopbackServer server(kDateAnswer);
  g_time_page_url = server.url("/");
  MainWindow window(main_window_events());
  EXPECT_EQ(window.timer_period("时钟"), 900);
  EXPECT_TRUE(window.status_text().isEmpty());

  EXPECT_TRUE(QTest::qWaitFor([&] { return window.status_text() == prefixed("2024年3月5日9时7分"); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= 2; }, 5000));

  auto* toggle = toggle_button(window);
  ASSERT_NE(toggle, nullptr);
  toggle->click();
  EXPECT_EQ(window.timer_period("时钟"), 0);
  QTest::qWait(300);  // an answer on its way still comes in
  const auto stopped_at = server.requests().size();
  QTest::qWait(2000);  // more than two periods
  EXPECT_EQ(server.requests().size(), stopped_at);
  EXPECT_EQ(window.status_text(), prefixed("2024年3月5日9时7分"));  // the last time stays

  toggle->click();
  EXPECT_EQ(window.timer_period("时钟"), 900);
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > stopped_at; }, 5000));
  EXPECT_EQ(server.connections(), 1);
}

TEST(ClockWindow, SilentPageNeverHoldsUpTheEventLoop) {
  test_support::LoopbackServer server(kDateAnswer, {.answer = false});
  g_time_page_url = server.url("/");
  MainWindow window(main_window_events({.timeout_seconds = 2}));
  // A tick blocked on the page would stall the loop for 2 s at a time.
  EXPECT_LT(longest_stall_while_running(5000), 500);
  // Each query waited out its time-out alone: the first ended at about 2.9 s
  // and wrote the zero time; the second started with the next tick after it.
  EXPECT_EQ(window.status_text(), prefixed("100年1月1日8时"));
  EXPECT_LE(server.requests().size(), 3u);
  EXPECT_EQ(server.most_open_connections(), 1);
}

TEST(ClockWindow, SlowPageIsShownAndTheButtonActsAtOnceMeanwhile) {
  test_support::LoopbackServer server(kDateAnswer, {.delay = 2s});
  g_time_page_url = server.url("/");
  MainWindow window(main_window_events());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));

  // Stopped while the query runs: at once, and its answer is still written.
  toggle_button(window)->click();
  EXPECT_EQ(window.timer_period("时钟"), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.status_text() == prefixed("2024年3月5日9时7分"); }, 5000));
  EXPECT_EQ(server.requests().size(), 1u);  // the ticks during the query asked nothing

  toggle_button(window)->click();
  QTest::qWait(4000);  // a query takes 2 s, and a tick comes every 0.9 s
  EXPECT_GE(server.requests().size(), 2u);
  EXPECT_LE(server.requests().size(), 3u);
  EXPECT_EQ(server.connections(), 1);
}

TEST(ClockWindow, ClosedDuringAHungQueryWithoutWaitingForIt) {
  test_support::LoopbackServer server(kDateAnswer, {.answer = false});
  g_time_page_url = server.url("/");
  auto window = std::make_unique<MainWindow>(main_window_events());  // the full 15 s time-outs
  window->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
  QElapsedTimer closing;
  closing.start();
  window->close();
  window.reset();
  EXPECT_LT(closing.elapsed(), 1000);
  QTest::qWait(100);  // a task of the query, had one been posted, would run here
}

}  // namespace

Text time_page_url() { return g_time_page_url; }
