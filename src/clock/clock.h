// The network clock in the status bar.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "text/text.h"
#include "web/request_object.h"
#include "window/window.h"

// The page whose Date header gives the time. Fixed at build time: each
// executable links exactly one definition (see time_page_url.cpp).
Text time_page_url();

// Test seam of the clock.
struct NetworkClockSettings {
  // Seconds for each phase of a query; omitted: web_request's 15 seconds.
  std::optional<int> timeout_seconds{};
};

// The clock's query runs off the GUI thread so that a slow or silent time
// page never freezes the window: one worker thread, one query at a time, and
// one request object for all queries, so that the connection is reused. The
// result comes back to the GUI thread through Window::post_task, and only
// there is the status bar written. The owner (the window's event table)
// destroys it on the GUI thread before the window goes: the running transfer
// is aborted and the thread joined, and nothing is posted after that.
class NetworkClock {
public:
  explicit NetworkClock(NetworkClockSettings settings = {});
  ~NetworkClock();
  NetworkClock(const NetworkClock&) = delete;
  NetworkClock& operator=(const NetworkClock&) = delete;

  // Tick handler of the timer 时钟. Starts a query of time_page_url() unless
  // one is still running, in which case this tick starts none: ticks never
  // queue up. Returns at once.
  void show_network_time(Window& window);
  bool query_running() const { return running_.load(); }

private:
  struct Query {
    Window* window;
    Text url;
  };
  void work();

  const NetworkClockSettings settings_;
  std::shared_ptr<HttpRequestObject> object_;  // null: every query fails
  std::atomic<bool> running_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<Query> next_;  // guarded by lock_
  bool stopping_ = false;      // guarded by lock_
  std::thread worker_;         // started by the first tick
};

// The status bar text for a time: the prefix "     当前北京时间为：" and the time.
Text clock_status_text(const DateTime& t);

// Click handler of 按钮_显示_关闭: stops a running clock, resumes a stopped
// one. A query already running still writes its answer.
void toggle_clock(Window& window);
