// The network clock in the status bar.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "clock/page_clock.h"
#include "text/text.h"
#include "web/request_object.h"
#include "window/window.h"

// The page whose Date header gives the time. Fixed at build time: each
// executable links exactly one definition (see time_page_url.cpp).
Text time_page_url();

// The timers of the clock: 时钟 ticks every 900 ms and starts a query;
// 时钟_秒 is aimed at the next turn of the page's second and writes it.
inline constexpr std::string_view kClockTimer = "时钟";
inline constexpr std::string_view kSecondTimer = "时钟_秒";
inline constexpr int kClockPeriodMs = 900;

// Test seam of the clock.
struct NetworkClockSettings {
  // Seconds for each phase of a query; omitted: web_request's 15 seconds.
  std::optional<int> timeout_seconds{};
  // Whether a tick's query waits for the moment of its period that narrows
  // the estimate most; off, it goes at once (tests that count ticks).
  bool aim_queries = true;
};

// The clock's query runs off the GUI thread so that a slow or silent time
// page never freezes the window: one worker thread, one query at a time, and
// one request object for all queries, so that the connection is reused. The
// answer, with the steady-clock times it was sent and received, comes back to
// the GUI thread through Window::post_task; there it narrows the estimate of
// where the page's second turns (PageClockEstimate), and only there is the
// status bar written: at each turn, by the timer 时钟_秒 aimed at it. The
// owner (the window's event table) destroys it on the GUI thread before the
// window goes: the running transfer is aborted and the thread joined, and
// nothing is posted after that.
class NetworkClock {
public:
  explicit NetworkClock(NetworkClockSettings settings = {});
  ~NetworkClock();
  NetworkClock(const NetworkClock&) = delete;
  NetworkClock& operator=(const NetworkClock&) = delete;

  // Tick handler of the timer 时钟. Starts a query of time_page_url() unless
  // one is still running, in which case this tick starts none: ticks never
  // queue up. The query goes at the moment of the coming 800 ms that narrows
  // the estimate most. Returns at once.
  void show_network_time(Window& window);
  // Tick handler of the timer 时钟_秒: writes the page's second that has just
  // begun and aims the timer at the next turn. Every second is written once,
  // in order; the timer stops while no answer stands behind the estimate.
  void show_next_second(Window& window);
  bool query_running() const { return running_.load(); }
  // The estimate as the GUI thread holds it.
  const PageClockEstimate& estimate() const;

  struct Face;  // the GUI thread's part

private:
  struct Query {
    Window* window;
    Text url;
    SteadyTime send_at;
  };
  void work();

  const NetworkClockSettings settings_;
  std::shared_ptr<HttpRequestObject> object_;  // null: every query fails
  std::shared_ptr<Face> face_;                 // GUI thread only; answers posted hold it weakly
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<Query> next_;  // guarded by lock_
  bool stopping_ = false;      // guarded by lock_
  std::thread worker_;         // started by the first tick
};

// The status bar text for a time: the prefix "     当前北京时间为：" and the time.
Text clock_status_text(const DateTime& t);
// The status bar's tooltip: how sure the time shown is.
Text clock_status_tip(const PageClockEstimate& estimate);

// Click handler of 按钮_显示_关闭: stops a running clock (its queries and the
// seconds), resumes a stopped one. A query already running still writes its
// answer.
void toggle_clock(Window& window);
