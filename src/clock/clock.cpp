#include "clock/clock.h"

#include "clock/network_time.h"
#include "text/codepage.h"

namespace {

constexpr std::string_view kTimer = "时钟";
constexpr int kPeriodMs = 900;

}  // namespace

NetworkClock::NetworkClock(NetworkClockSettings settings)
    : settings_(settings), object_(create_http_request_object()) {}

NetworkClock::~NetworkClock() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // A hanging query ends now rather than at its time-out.
  if (object_) object_->abort();
  if (worker_.joinable()) worker_.join();
}

void NetworkClock::show_network_time(Window& window) {
  if (running_.exchange(true)) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    next_ = Query{&window, time_page_url()};
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
}

void NetworkClock::work() {
  while (true) {
    Query query;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || next_.has_value(); });
      if (stopping_) return;
      query = *next_;
      next_.reset();
    }
    const DateTime t = fetch_network_time(query.url, object_, settings_.timeout_seconds);
    Text text = clock_status_text(t);
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    // Free before the answer is handed back: a tick that handles the answer
    // may start the next query.
    running_ = false;
    query.window->post_task([text = std::move(text)](Window& w) { w.set_status_text(text); });
  }
}

Text clock_status_text(const DateTime& t) {
  static const Text kPrefix = utf8_to_text("     当前北京时间为：");
  return text_concat(kPrefix, datetime_to_text(t));
}

void toggle_clock(Window& window) {
  window.set_timer_period(kTimer, window.timer_period(kTimer) == kPeriodMs ? 0 : kPeriodMs);
}
