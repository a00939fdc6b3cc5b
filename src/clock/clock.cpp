#include "clock/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "clock/network_time.h"
#include "text/codepage.h"

namespace {

using namespace std::chrono_literals;

// A query may wait this long into its period for its moment: the last
// 100 ms are left for the answer, so that the next tick finds it done.
constexpr auto kAimSpan = 800ms;

SteadyTime steady_now() { return std::chrono::steady_clock::now().time_since_epoch(); }

}  // namespace

struct NetworkClock::Face {
  struct Answer {
    SteadyTime sent, received;
    std::optional<DateTime> time;  // nothing: the query failed
  };

  PageClockEstimate estimate;
  // The page's second written last, while the estimate drives the status bar.
  std::optional<long long> shown;
  Text tip;

  void take(Window& w, const Answer& a) {
    if (!a.time) {
      // As before the first answer: the zero time, until the next answer.
      // The estimate stays; a failure says nothing about the page's clock.
      shown.reset();
      w.set_timer_period(kSecondTimer, 0);
      w.set_status_text(clock_status_text(zero_network_time()));
      set_tip(w, utf8_to_text("未能从网页读到时间"));
      return;
    }
    // A page clock that was set shows its new time, whatever came before.
    if (!estimate.add({a.sent, a.received, datetime_to_seconds(*a.time)})) shown.reset();
    const SteadyTime now = steady_now();
    const long long current = estimate.second_at(now);
    // A second already shown is not shown again, nor an earlier one: when
    // the estimate moves later, the next second waits for its turn.
    if (!shown || current > *shown) write(w, current);
    set_tip(w, clock_status_tip(estimate));
    if (w.timer_period(kClockTimer) != 0)
      aim(w, now);
    else
      w.set_timer_period(kSecondTimer, 0);  // stopped: the answer of a query under way, and no more
  }

  void turn(Window& w) {
    const SteadyTime now = steady_now();
    // After a long stop the answers are too old to go by: wait for the next.
    if (!shown || !estimate.known() || now - estimate.last_answer() > PageClockEstimate::kMemory) {
      w.set_timer_period(kSecondTimer, 0);
      return;
    }
    // A timer that fires before the turn (the system rounds its periods)
    // only aims again.
    if (now >= estimate.turn_of(*shown + 1)) write(w, std::max(*shown + 1, estimate.second_at(now)));
    aim(w, now);
  }

  void aim(Window& w, SteadyTime now) const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(estimate.turn_of(*shown + 1) - now);
    w.set_timer_period(kSecondTimer, static_cast<int>(std::clamp<long long>(left.count(), 1, 2000)));
  }

  void write(Window& w, long long second) {
    w.set_status_text(clock_status_text(datetime_from_seconds(second)));
    shown = second;
  }

  void set_tip(Window& w, const Text& text) {
    if (text == tip) return;
    tip = text;
    w.set_status_tip(text);
  }
};

NetworkClock::NetworkClock(NetworkClockSettings settings)
    : settings_(settings), object_(create_http_request_object()), face_(std::make_shared<Face>()) {}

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

const PageClockEstimate& NetworkClock::estimate() const { return face_->estimate; }

void NetworkClock::show_network_time(Window& window) {
  if (running_.exchange(true)) return;
  const SteadyTime now = steady_now();
  const SteadyTime send_at = settings_.aim_queries ? face_->estimate.next_send_time(now, now + kAimSpan) : now;
  {
    std::lock_guard<std::mutex> guard(lock_);
    next_ = Query{&window, time_page_url(), send_at};
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
}

void NetworkClock::show_next_second(Window& window) { face_->turn(window); }

void NetworkClock::work() {
  const std::weak_ptr<Face> face = face_;
  while (true) {
    Query query;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || next_.has_value(); });
      if (stopping_) return;
      query = *next_;
      next_.reset();
      // The query's moment; the clock's end cuts the wait short.
      const std::chrono::steady_clock::time_point at(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(query.send_at));
      wake_.wait_until(guard, at, [this] { return stopping_; });
      if (stopping_) return;
    }
    Face::Answer answer;
    answer.sent = steady_now();
    answer.time = query_network_time(query.url, object_, settings_.timeout_seconds);
    answer.received = steady_now();
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    // Free before the answer is handed back: a tick that handles the answer
    // may start the next query.
    running_ = false;
    query.window->post_task([face, answer](Window& w) {
      if (const auto f = face.lock()) f->take(w, answer);
    });
  }
}

Text clock_status_text(const DateTime& t) {
  static const Text kPrefix = utf8_to_text("     当前北京时间为：");
  return text_concat(kPrefix, datetime_to_text(t));
}

Text clock_status_tip(const PageClockEstimate& estimate) {
  if (!estimate.known()) return {};
  // In hundredths of a second, rounded up: the bound is never understated.
  const long long hundredths = std::max<long long>(
      1, std::chrono::ceil<std::chrono::duration<long long, std::centi>>(estimate.error_bound()).count());
  char bound[48];
  std::snprintf(bound, sizeof bound, "±%lld.%02lld 秒", hundredths / 100, hundredths % 100);
  return utf8_to_text(estimate.settled() ? std::string("误差不超过 ") + bound
                                         : std::string("正在校准，误差暂不超过 ") + bound);
}

void toggle_clock(Window& window) {
  if (window.timer_period(kClockTimer) == kClockPeriodMs) {
    window.set_timer_period(kClockTimer, 0);
    window.set_timer_period(kSecondTimer, 0);
  } else {
    window.set_timer_period(kClockTimer, kClockPeriodMs);
    // The seconds go on at once from the estimate, or with the next answer.
    window.set_timer_period(kSecondTimer, 1);
  }
}
